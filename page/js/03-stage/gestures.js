// Stage view: the gestures of the pointer under way on the stage: the camera dragged or panned,
// a microphone, chair or gobo dragged, a group dragged, the marquee drawn. The handlers of the
// mouse and of touch set them; the drawing and the read-out read them.

// Camera gestures of the mouse handlers.
export let isDragging = false;
export function setIsDragging(v) { isDragging = v; return v; }
export let lastMX = 0;
export function setLastMX(v) { lastMX = v; return v; }
export let lastMY = 0;
export function setLastMY(v) { lastMY = v; return v; }
export let isPanning = false;
export function setIsPanning(v) { isPanning = v; return v; }

// The marquee of the group tool, in canvas CSS pixels.
export let marqueeActive = false;
export function setMarqueeActive(v) { marqueeActive = v; return v; }
export let marqueeStartSX = 0, marqueeStartSY = 0, marqueeEndSX = 0, marqueeEndSY = 0;
export function setMarqueeEndSY(v) { marqueeEndSY = v; return v; }
export function setMarqueeStartSY(v) { marqueeStartSY = v; return v; }
export function setMarqueeEndSX(v) { marqueeEndSX = v; return v; }
export function setMarqueeStartSX(v) { marqueeStartSX = v; return v; }
export let multiDragActive = false;
export function setMultiDragActive(v) { multiDragActive = v; return v; }
export let multiDragLastPos = null;
export function setMultiDragLastPos(v) { multiDragLastPos = v; return v; }
export const multiDragStartPositions = new Map();

// Single drags (mouse) of a microphone, a chair or a gobo.
export let draggingMic = null, dragStartPos = null;
export function setDragStartPos(v) { dragStartPos = v; return v; }
export function setDraggingMic(v) { draggingMic = v; return v; }
export let draggingInst = null, instDragStart = null;
export function setInstDragStart(v) { instDragStart = v; return v; }
export function setDraggingInst(v) { draggingInst = v; return v; }
export let draggingPanel = null, panelDragStart = null, _panelsBeforeDrag = null;
export function _setPanelsBeforeDrag(v) { _panelsBeforeDrag = v; return v; }
export function setPanelDragStart(v) { panelDragStart = v; return v; }
export function setDraggingPanel(v) { draggingPanel = v; return v; }
