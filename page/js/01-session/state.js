// The live session and the view state that several parts of the page share.
// Each name is declared here once; the code that owns its behaviour lives elsewhere.

let mics = [];                  // the microphones, in list order
let PANELS = [];                // gobos and diffusers
let VENUE = 'hall';             // "hall" or "studio"
let DELAY = { ref: [], tempC: 20, rate: 48000 };   // time-alignment settings

// Selection.
let selectedId = null;          // the microphone shown in the edit form
let selectedInstId = null;      // the selected chair
let selectedPanel = null;       // the selected gobo: the record of PANELS itself, or null
let multiMicIds = new Set();    // group selection of microphones
let multiInstIds = new Set();   // group selection of chairs

// Reset points of the stage-plot tab: the microphones and the seating as last loaded.
let _micsLoadedSnapshot = [];
let _instrumentsSnapshot = [];

// True while a shared plot is viewed: nothing is autosaved.
let _viewOnly = false;

// Display units: metres when true. A device setting, never part of a session.
let useMetric = false;
let showInstruments = true;    // the seating layer is drawn and can be picked
