// Stage view: which layers the stage shows. The seating is drawn and can be picked while the
// toolbar's toggle is on (toggleInstrumentLayer).

// The seating layer is drawn and can be picked (the toolbar's toggle).
export let showInstruments = true;
export function _setShowInstruments(v) { showInstruments = v; return v; }
