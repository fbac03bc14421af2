// The live session and the selection that every part of the page shares. Each name is declared
// here once, and only the session folder assigns it: the folders above read these names and
// change them through the functions below (the page build refuses an assignment to another
// folder's state). Nothing here records a change: an edit's commit (commit.js) saves the session
// and tells the screen what changed; setSelection alone tells the screen of a new selection.

import { deviceUnits, showUnits } from '../00-base/units.js';
import { DEFAULT_OFFSTAGE, sanitizeOffstage } from '../model/hearing.js';
import { sanitizeDynamic } from '../model/instruments.js';
import { DEFAULT_FORMAT, DEFAULT_STAGE, sanitizePassage, sanitizePassages } from '../model/records.js';
import { services } from './slots.js';

// The session's records are frozen as they enter the state, and so are its lists: a write from
// outside (a record member, a list's push, a nested record such as a chair's riser) throws. The
// session folder changes the state by putting new records and lists in place (copied, changed,
// frozen), never by writing into them. A record already frozen is taken as frozen through.
export function _frozen(value) {
  if (value === null || typeof value !== 'object' || Object.isFrozen(value)) return value;
  Object.freeze(value);
  for (const k of Object.keys(value)) _frozen(value[k]);
  return value;
}

// Whether a record is held as the state holds its records: frozen, with the records it holds
// (a chair's riser) frozen too, so that what is worked out from it may be kept with it. Anything
// but an object counts as frozen.
export function frozenRecord(value) {
  if (value === null || typeof value !== 'object') return true;
  if (!Object.isFrozen(value)) return false;
  for (const k of Object.keys(value)) {
    const v = value[k];
    if (v !== null && typeof v === 'object' && !Object.isFrozen(v)) return false;
  }
  return true;
}

export let mics = _frozen([]);                  // the microphones, in list order
export let PANELS = _frozen([]);                // gobos and diffusers
export let VENUE = 'hall';             // "hall" or "studio"
export let STAGE = _frozen({ w: DEFAULT_STAGE.w, d: DEFAULT_STAGE.d });   // the stage's width and depth, ft (see _sanitizeStage)
export let DELAY = _frozen({ ref: [], tempC: 20 });   // time-alignment settings
export let FORMAT = _frozen({ rate: DEFAULT_FORMAT.rate, bits: DEFAULT_FORMAT.bits });   // the recording format: sample rate (Hz) and bit depth
export let UNITS = 'ft';               // the units the plan is written in: "m" or "ft" (a new plan takes the device's)
export let PAIRS = _frozen([]);                 // stereo pairs: [[idA, idB], …], ids of microphones in `mics`
export let ROOM = null;                // the hall as the hearing model reads it: { volume m³, rt60 s }, or null (no acoustics)
export let BALANCE = _frozen({});               // each section's level moved by hand, dB: { sectionKey: dB } (see _sanitizeBalance)
export let DYNAMIC = 'ff';             // the dynamic the hearing model's orchestra plays at: 'pp', 'mf' or 'ff'
export let OFFSTAGE = DEFAULT_OFFSTAGE;   // how offstage players are heard: { lossDb, door } (see _sanitizeOffstage)
export let PASSAGES = _frozen([]);   // the passages recorded: [{ name, dynamic, plays, chairs? }] (see sanitizePassages)
export let PASSAGE = '';               // the passage the hearing reads, by name; '' for everyone at DYNAMIC
export let SESSION_NAME = '';          // the session's name as the user typed it; '' when unnamed

// Selection.
export let selectedId = null;          // the microphone shown in the edit form
export let selectedInstId = null;      // the selected chair
export let selectedPanel = null;       // the selected gobo: the record of PANELS itself, or null
export let editingId = null;           // id of the microphone shown in the edit form
export let multiMicIds = new Set();    // group selection of microphones
export let multiInstIds = new Set();   // group selection of chairs

// Reset points of the stage-plot tab: the microphones and the seating as last loaded.
export let micsLoadedSnapshot = [];
export let instrumentsSnapshot = [];

// True while a shared plot is viewed: nothing is autosaved.
export let viewOnly = false;

// A new session: the device's units, everything else empty or as a new plan has it.
function _freshState() {
  return {
    mics: _frozen([]), PANELS: _frozen([]), VENUE: 'hall', STAGE: _frozen({ w: DEFAULT_STAGE.w, d: DEFAULT_STAGE.d }),
    DELAY: _frozen({ ref: [], tempC: 20 }), FORMAT: _frozen({ rate: DEFAULT_FORMAT.rate, bits: DEFAULT_FORMAT.bits }),
    UNITS: deviceUnits(), PAIRS: _frozen([]), ROOM: null, BALANCE: _frozen({}), DYNAMIC: 'ff', OFFSTAGE: DEFAULT_OFFSTAGE,
    PASSAGES: _frozen([]), PASSAGE: '', SESSION_NAME: '',
    selectedId: null, selectedInstId: null, selectedPanel: null, editingId: null, multiMicIds: new Set(), multiInstIds: new Set(),
    micsLoadedSnapshot: [], instrumentsSnapshot: [], viewOnly: false,
  };
}

export const stateSlot = {
  take: () => ({
    mics, PANELS, VENUE, STAGE, DELAY, FORMAT, UNITS, PAIRS, ROOM, BALANCE, DYNAMIC, OFFSTAGE, PASSAGES, PASSAGE, SESSION_NAME,
    selectedId, selectedInstId, selectedPanel, editingId, multiMicIds, multiInstIds, micsLoadedSnapshot, instrumentsSnapshot, viewOnly,
  }),
  put: v => {
    ({
      mics, PANELS, VENUE, STAGE, DELAY, FORMAT, UNITS, PAIRS, ROOM, BALANCE, DYNAMIC, OFFSTAGE, PASSAGES, PASSAGE, SESSION_NAME,
      selectedId, selectedInstId, selectedPanel, editingId, multiMicIds, multiInstIds, micsLoadedSnapshot, instrumentsSnapshot, viewOnly,
    } = v);
    showUnits(UNITS === 'm');
  },
  fresh: _freshState,
};


// The room kind from now on ("studio", else "hall"); the user's own choice is an edit (changeVenue
// of edits.js).
export function _putVenue(kind) {
  VENUE = kind === 'studio' ? 'studio' : 'hall';
}

/** The session's name from now on (a text; anything else is no name); a change of the user's is changeName of edits.js. */
export function setSessionName(name) {
  SESSION_NAME = typeof name === 'string' ? name : '';
}

/** The stage's width and depth from now on ({ w, d } feet, as _sanitizeStage gives them). */
export function setStage(stage) {
  STAGE = _frozen(stage);
}

/** The stage's width, ft: x runs from −width/2 (the audience's left) to +width/2 across it. */
export function getStageW() {
  return STAGE.w;
}

/** The stage's depth, ft: z runs from 0 (its front edge) to the depth (its back wall). */
export function getStageD() {
  return STAGE.d;
}

/**
 * The units the plan is written in from now on ("m" or "ft", as _sanitizeUnits gives them); the
 * screen's lengths follow them (useMetric of 00-base/units.js). A change of the user's is
 * changeUnits of edits.js.
 */
export function setUnits(units) {
  UNITS = units === 'm' ? 'm' : 'ft';
  showUnits(UNITS === 'm');
}

/** The recording format from now on ({ rate, bits }, as _sanitizeFormat gives it). */
export function setFormat(format) {
  FORMAT = _frozen(format);
}

/** The time-alignment settings from now on (a sanitised record). */
export function setDelay(value) {
  DELAY = _frozen(value);
}

/** The microphones from now on (the list itself is kept, not copied, and frozen with its records). */
export function setMics(list) {
  mics = _frozen(list);
}

/** Adds a microphone (the record itself, frozen) at the end of the list. */
export function appendMic(mic) {
  setMics(mics.concat([mic]));
}

/** Takes the microphones whose ids are among `ids` out of the list. */
export function removeMics(ids) {
  const gone = new Set(ids);
  setMics(mics.filter(m => !gone.has(m.id)));
}

/** Puts `rec` (the record itself, frozen) in the place of the microphone with its id, if there is one. */
export function replaceMic(rec) {
  const i = mics.findIndex(m => m.id === rec.id);
  if (i >= 0) setMics(mics.map((m, k) => (k === i ? rec : m)));
}

/** Sorts the microphones (stable: equal ones keep their order). */
export function sortMics(compare) {
  setMics(mics.slice().sort(compare));
}

/** The stereo pairs from now on (a list of [idA, idB]; see _sanitizePairs). */
export function setPairs(list) {
  PAIRS = _frozen(list);
}

/** The room from now on ({ volume, rt60 } as _sanitizeRoom gives it, or null: no acoustics). */
export function setRoom(room) {
  ROOM = _frozen(room);
}

/** The sections' levels moved by hand from now on (as _sanitizeBalance gives them). */
export function setBalance(balance) {
  BALANCE = _frozen(balance);
}

/** The dynamic the orchestra plays at from now on (as _sanitizeDynamic gives it). */
export function setDynamic(dynamic) {
  DYNAMIC = dynamic;
}

/** How offstage players are heard from now on (as _sanitizeOffstage gives it). */
export function setOffstage(offstage) {
  OFFSTAGE = _frozen(offstage);
}

/** The passages and the chosen one from now on (as _sanitizePassages and _sanitizePassage give them). */
export function setPassages(list, chosen) {
  PASSAGES = _frozen(list);
  PASSAGE = chosen;
}

// The room, the balance, the dynamic, the offstage loss and the passages from now on (an edit's step, or an undo step).
export function _putAcoustics(v) {
  setRoom(v.room);
  setBalance(v.balance);
  setDynamic(sanitizeDynamic(v.dynamic));
  setOffstage(sanitizeOffstage(v.offstage));
  const passages = sanitizePassages(v.passages);
  setPassages(passages, sanitizePassage(v.passage, passages));
}

/** The gobos and diffusers from now on (the list itself, frozen with its records). */
export function setPanels(list) {
  PANELS = _frozen(list);
}

/**
 * Puts `rec` (frozen) in the place of the gobo `panel` (a record of PANELS); the selection follows
 * it when it held that gobo. Gives the record now in PANELS (`panel` itself when it is not there).
 */
export function replacePanel(panel, rec) {
  const i = PANELS.indexOf(panel);
  if (i < 0) return panel;
  setPanels(PANELS.map((p, k) => (k === i ? rec : p)));
  if (selectedPanel === panel) selectedPanel = rec;
  return rec;
}

/**
 * Puts the selection in place, with nothing shown (setSelection of commit.js shows it): each member
 * given is set, the others stay as they are.
 *   mic      the selected microphone's id (selectedId)
 *   chair    the selected chair's id (selectedInstId)
 *   panel    the selected gobo's record (selectedPanel)
 *   editing  the id of the microphone the edit form shows (editingId)
 */
export function _putSelection(sel) {
  if ('mic' in sel) selectedId = sel.mic;
  if ('chair' in sel) selectedInstId = sel.chair;
  if ('panel' in sel) selectedPanel = sel.panel;
  if ('editing' in sel) editingId = sel.editing;
}

/**
 * Changes the selection (each member given, as _putSelection of state.js takes them) and tells
 * the screen, which shows it once the change is over.
 */
export function setSelection(sel) {
  _putSelection(sel);
  services().screen('selection');
}

/** No microphone or chair selected and none in the edit form (a selected gobo is its own code's). */
export function clearSelection() {
  setSelection({ mic: null, chair: null, editing: null });
}

/**
 * Changes the group selection: each member given (ids, any iterable) is the group from now on,
 * the other stays as it is.
 *   mics     the selected microphones (multiMicIds)
 *   chairs   the selected chairs (multiInstIds)
 */
export function setMultiSelection(sel) {
  const put = (set, ids) => { const list = Array.from(ids); set.clear(); for (const id of list) set.add(id); };
  if ('mics' in sel) put(multiMicIds, sel.mics);
  if ('chairs' in sel) put(multiInstIds, sel.chairs);
}

/** The stage-plot tab's reset point: `mics` and `seating` as loaded (each when given). */
export function setResetPoint({ mics: micsNow, seating }) {
  if (micsNow !== undefined) micsLoadedSnapshot = micsNow;
  if (seating !== undefined) instrumentsSnapshot = seating;
}

/** A shared plot is viewed (true): nothing is autosaved until it is closed. */
export function setViewOnly(on) {
  viewOnly = !!on;
}
