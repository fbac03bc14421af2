// The linter: ESLint's recommended rules and the project's own, over every script of the
// repository. `npm run lint` runs it, and tools/test before the test suites; any finding fails.
//
// The page's scripts (page/js/) are ES modules that tools/build-www bundles into one script:
// whether an exported name is used at all is asked of the whole page and of everything that
// reaches it by name; what a module runs as the page loads, and whether the model reaches the
// browser, of each module (tools/lint-page.js). The layers are the imports' rule (PAGE_LAYERS,
// MODEL_LAYER).
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const js = require('@eslint/js');
const globals = require('globals');
const { pageModuleGlobals, pageGlobals, elementIdGlobals, plugin } = require('./tools/lint-page');

// A caught error may go unused: `catch (e) { /* why nothing follows */ }` is the idiom here; so
// may the members left out of a copy by `{ dropped, ...kept }`.
const UNUSED = { caughtErrors: 'none', ignoreRestSiblings: true };

const OWN_RULES = {
  'no-unused-vars': ['error', UNUSED],
  'no-shadow': 'error',
  'no-unreachable-loop': 'error',
  'no-useless-assignment': 'error',
  'no-useless-call': 'error',
  'no-useless-computed-key': 'error',
  'no-useless-concat': 'error',
  'no-useless-constructor': 'error',
  'no-useless-rename': 'error',
  'no-useless-return': 'error',
};

const PAGE_NAMES = pageGlobals();

// The page's folders are its layers, bottom to top in the order of their numbers: a module
// imports from its own folder and the folders below it, never from one above it or from start.js,
// which wires them all together. (A folder below that must reach one above, to redraw what it
// shows, takes a hook that start.js fills: js/00-base/screen.js.) Below them all lies the model,
// page/js/model/ (MODEL_LAYER), which every folder may import.
const PAGE_FOLDERS = fs.readdirSync(path.join(__dirname, 'page', 'js'), { withFileTypes: true })
  .filter(d => d.isDirectory() && /^\d+-/.test(d.name)).map(d => d.name)
  .sort((a, b) => parseInt(a, 10) - parseInt(b, 10));
//
// The session's state changes only by its edits (js/01-session/edits.js, applied and recorded by
// applyEdit or commitEdit): the functions that put the state in place, which record nothing, are
// the session folder's own.
const SESSION_SETTERS = {
  '**/01-session/state.js': ['setMics', 'appendMic', 'removeMics', 'replaceMic', 'sortMics', 'setPanels', 'setPairs', 'setDelay',
    'setStage', 'setRoom', 'setBalance', 'setDynamic', 'setPassages', '_putVenue', '_putAcoustics', 'setSessionName', 'replacePanel', 'setUnits', 'setFormat'],
  // the plan's units as the screen reads them follow setUnits of the session's state alone
  '**/00-base/units.js': ['showUnits'],
  '**/01-session/sections.js': ['setSeating', '_setSeating', 'addChair', 'removeChair', 'replaceChair'],
  '**/01-session/undo.js': ['_putItemsAt', '_applyEntry', '_applyStep', 'pushUndo'],
};
// An import() is held to the same layers (page/no-dynamic-import-above).
const LAYER_MESSAGE = folder => `${folder} imports only from itself and the folders below it: take a hook that start.js fills instead (js/00-base/screen.js).`;
const PAGE_LAYERS = PAGE_FOLDERS.map((folder, i) => ({
  files: [`page/js/${folder}/**/*.js`],
  rules: {
    'page/no-dynamic-import-above': ['error', { above: [...PAGE_FOLDERS.slice(i + 1), 'start.js'], message: LAYER_MESSAGE(folder) }],
    'no-restricted-imports': ['error', {
      patterns: [{
        group: [...PAGE_FOLDERS.slice(i + 1).map(above => `**/${above}/**`), '**/start.js'],
        message: LAYER_MESSAGE(folder),
      }, ...(folder === '01-session' ? [] : Object.entries(SESSION_SETTERS).map(([file, importNames]) => ({
        group: [file], importNames,
        message: 'the session changes by its edits (js/01-session/edits.js, recorded by applyEdit or commitEdit), not by the functions that put its state in place.',
      })))],
    }],
  },
}));

// The model (page/js/model/, when there is one) is the lowest layer: what the session is and what
// follows from it, which runs without a page (in Node as well). It imports only its own files,
// and reaches nothing of the browser: every global the browser defines is declared for it, so
// that page/no-browser-in-model names each one it uses (the language's own globals it may use).
const MODEL_FILES = ['page/js/model/**/*.js'];
const MODEL_LAYER = {
  files: MODEL_FILES,
  languageOptions: { globals: globals.browser },
  rules: {
    'no-restricted-imports': ['error', {
      patterns: [{
        regex: '^(?!\\./)|(^|/)\\.\\.(/|$)',
        message: 'the model is the lowest layer and imports only its own files (\'./name.js\'): what it needs of the page, take as an argument.',
      }],
    }],
    'page/no-browser-in-model': 'error',
    'page/no-dynamic-import-above': ['error', { within: 'model', message: 'the model is the lowest layer and imports only its own files (\'./name.js\').' }],
    // page/no-browser-in-model says storage there, once.
    'page/no-storage-outside-store': 'off',
  },
};

// No element holds the code of the user's hand (page/no-own-listener): a control names a command
// of COMMANDS, which the command table's one listener (commands.js) and the keyboard's (keys.js,
// the commands' key bindings) run. Pointers, touches, wheels, drags and drops, focus, resizes,
// scrolls, the window's errors and the events of files, media and workers are not the user's hand
// in this sense: the stage's gestures and the file drops read where they happen. The listeners of
// the user's hand that are no command, by file and event, each with why.
const OWN_LISTENERS = {
  owners: ['09-shell/commands.js', '09-shell/keys.js'],
  events: ['click', 'dblclick', 'auxclick', 'contextmenu', 'keydown', 'keyup', 'keypress', 'input', 'beforeinput', 'change', 'submit', 'paste'],
  exceptions: {
    '09-shell/links.js': { click: 'the desktop program\'s rule for every link that would open a new window, wherever it comes from: it runs the command openExternalLink' },
    '03-stage/placing.js': { dblclick: 'a double click on the stage places a microphone where the pointer is: a gesture of the stage, as its mouse and touch handling' },
    '03-stage/context-menu.js': { contextmenu: 'the stage\'s menu of the microphone under the pointer: a gesture of the stage, as its mouse and touch handling' },
    '08-files/open.js': { change: 'a file chooser made in code: its change is the chooser\'s answer, no control of the page' },
    '05-print/brand.js': { change: 'a file chooser made in code: its change is the chooser\'s answer, no control of the page' },
    '03-stage/view.js': { change: 'a media query of the device pixel ratio, no element' },
  },
};

// The browser's storage is the store's (page/no-storage-outside-store): what the page keeps on
// the device goes through deviceStore of js/00-base/store.js. The other owners, by file and name, each
// with why.
const STORAGE = {
  names: ['localStorage', 'sessionStorage', 'indexedDB'],
  owners: {
    '00-base/store.js': { localStorage: 'the store itself', indexedDB: 'the store itself: the session local storage has no room for' },
    '06-ai/credentials.js': { indexedDB: 'the vault of the secrets\' key, a key that cannot be exported, which no text store can hold' },
  },
};

// The session folder (page/js/01-session/) is a store: records in, records out, run in Node as
// the model is. It reaches no browser either (the same rule); what it shows, its timer, its
// storage and the page around it come through the hooks of js/00-base/ (screen.js, later.js,
// store.js, env.js), which start.js fills or which stand in for the browser.
const SESSION_NO_BROWSER = {
  files: ['page/js/01-session/**/*.js'],
  languageOptions: { globals: globals.browser },
  // page/no-browser-in-model says storage there, once, as in the model.
  rules: { 'page/no-browser-in-model': 'error', 'page/no-storage-outside-store': 'off' },
};

// A module of the page only declares as it loads: start.js alone runs the page
// (page/no-load-time-effect). At its top level a module imports and exports, declares functions
// and classes, and makes values of values: literals, functions (not run), objects and lists,
// operators, reads of names and members, and calls, followed where the module writes what they run
// (a function called in place, one handed to the call, one of its own). Refused there: any other
// statement, a name of the browser (the document, window, storage, timers, observers…), a change
// in place of what another module holds, a wait, and a value of a module of its folder that
// imports it back. The top-level values it does not judge, by file, each with why (none now);
// the rule says when a name listed here is judged and found clean.
const LOAD_TIME_EXEMPT = {};

// The browser's names the page's modules may reach by their bare names: its functions and
// constructors, and the objects the page reads. Any other name the browser defines (`stop()`,
// `find()`, `scroll()`, `name`, `status`…) is refused as undefined: a bare call of one would
// otherwise stand in, unnoticed, for a page function that went away.
const PAGE_BROWSER_NAMES = `
  AbortController AggregateError Array ArrayBuffer BigInt Blob Boolean BroadcastChannel
  CanvasRenderingContext2D CompressionStream CSS CustomEvent DataView Date DecompressionStream
  DOMException DOMParser Error EvalError Event EventTarget File FileReader Float32Array
  Float64Array FormData Function Headers Image ImageData Int16Array Int32Array Int8Array
  IntersectionObserver KeyboardEvent Map MessageChannel MouseEvent MutationObserver Number Object
  OffscreenCanvas Path2D PointerEvent Promise Proxy RangeError ReferenceError RegExp Request
  ResizeObserver Response Set String Symbol SyntaxError TextDecoder TextEncoder TypeError
  Uint16Array Uint32Array Uint8Array Uint8ClampedArray URIError URL URLSearchParams WeakMap WeakRef
  WeakSet Worker XMLHttpRequest XMLSerializer alert atob btoa caches cancelAnimationFrame
  cancelIdleCallback clearInterval clearTimeout close confirm console createImageBitmap crypto
  decodeURI decodeURIComponent devicePixelRatio document encodeURI encodeURIComponent fetch
  getComputedStyle history indexedDB isFinite isNaN localStorage location matchMedia navigator open
  parseFloat parseInt performance postMessage print prompt queueMicrotask reportError
  requestAnimationFrame requestIdleCallback scrollTo sessionStorage setInterval setTimeout
  structuredClone window
`.split(/\s+/).filter(Boolean);
const PAGE_BROWSER_GLOBALS = Object.fromEntries(PAGE_BROWSER_NAMES.map(n => [n, n in globals.browser ? globals.browser[n] : 'readonly']));

// A page-wide name in a local scope hides the global the other files share; so does a name of
// the language's own (Map, Number, JSON…). The browser's long list of window members (name,
// status, top, open…) is left to the page's locals, unless the page declares that name itself.
const BROWSER_ONLY = Object.keys(globals.browser).filter(n => !(n in PAGE_NAMES));

// Scripts that run code in the page (the tests' page.evaluate callbacks, the benchmarks, the
// fuzzer) see the page's globals, its elements' ids and the browser's beside Node's.
const IN_AND_BESIDE_PAGE = { ...globals.node, ...globals.browser, ...elementIdGlobals(), ...PAGE_NAMES };

// A catch that goes on names the failure it expects or hands the error on (page/no-unnamed-catch):
// reportFault and guarded (js/00-base/faults.js) are the reporters. The catches that may go on
// whatever was thrown, by file and the function that holds them, each with why.
const UNNAMED_CATCH = {
  reporters: ['reportFault', 'guarded', 'tellUncaught'],
  exceptions: {
    '00-base/handoff.js': { watchHostDownloads: 'a desktop program that does not report printouts refuses the listener in its own form; its printouts are then told as before, by the printing itself' },
    '00-base/env.js': { openExternal: 'the desktop program refuses a link in its own form; whatever it is, the user is told the link could not be opened' },
    '05-print/layer.js': {
      openPrintWindow: 'the queue of printouts only waits for the one before; that printout\'s failure is its own caller\'s',
      _printLayer: 'the desktop program or the engine refuses to print in its own form; whatever it is, the printout goes to the browser or the user is told',
    },
    '07-import/docs-table.js': { openTableImport: 'the desktop program\'s open dialog refuses in its own form; the user is told the file could not be opened' },
    '08-files/backup.js': { _inlineFontFaces: 'a failed read of the fonts is forgotten so that the next save reads again; the save that waits for it tells the failure' },
    '08-files/open.js': { _openNativeAnswer: 'the desktop program refuses a file in its own form and words, which the user is told as they are' },
  },
};

// A catch block that holds only comments hides a fault from the user and the tests
// (page/no-silent-catch): a fault goes to js/00-base/faults.js, an expected failure is named in
// code. Every module of the page is checked.
const SILENT_CATCH = {
  files: ['page/js/**/*.js'],
  rules: { 'page/no-silent-catch': 'error', 'page/no-unnamed-catch': ['error', UNNAMED_CATCH] },
};

module.exports = [
  { ignores: ['www/', 'build/', '**/fixtures/'] },
  { linterOptions: { reportUnusedDisableDirectives: 'error' } },
  js.configs.recommended,
  { rules: OWN_RULES },
  {
    files: ['page/js/**/*.js'],
    languageOptions: { sourceType: 'module', globals: { ...PAGE_BROWSER_GLOBALS, ...pageModuleGlobals() } },
    plugins: { page: plugin },
    rules: {
      // An exported name is read by other modules: page/no-unused-top-level asks the whole page
      // and what lies outside it.
      'no-shadow': ['error', { builtinGlobals: true, allow: BROWSER_ONLY }],
      'page/no-unused-top-level': 'error',
      'page/no-unnamed-command': 'error',
      // The edits that record their own entry (or make none: a gesture's live steps).
      'page/no-dropped-edit': ['error', { module: '01-session/edits.js', records: ['moveItems', 'endMoveGesture', 'placeItems', 'placePanel'] }],
      'page/no-load-time-effect': ['error', { exempt: LOAD_TIME_EXEMPT }],
      'page/no-own-listener': ['error', OWN_LISTENERS],
      'page/no-storage-outside-store': ['error', STORAGE],
    },
  },
  { files: ['page/js/start.js'], rules: { 'page/no-load-time-effect': 'off' } },
  ...PAGE_LAYERS,
  MODEL_LAYER,
  SESSION_NO_BROWSER,
  SILENT_CATCH,
  {
    files: ['page/native-bridge.js', 'src/host/scripts/*.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  {
    // The host writes the run's values over these before it hands the script to the engine.
    files: ['src/host/scripts/internals.js'],
    languageOptions: {
      globals: { __INVOKE_KEY__: 'readonly', __WINDOW_LABEL__: 'readonly', __WEBVIEW_LABEL__: 'readonly', __ORIGIN__: 'readonly', __STORAGE__: 'readonly' },
    },
  },
  {
    // The spreadsheet worker loads the spreadsheet library (xlsx.js), which defines XLSX.
    files: ['page/static/sheet-worker.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.worker, XLSX: 'readonly' } },
  },
  {
    // The contact page's own script, a classic script of the information pages.
    files: ['page/static/contact.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  {
    files: ['page/static/sw.js'],
    languageOptions: { sourceType: 'script', globals: globals.serviceworker },
  },
  {
    files: ['eslint.config.js', 'tools/*.js', 'tools/build-www', 'tools/make-icons', 'tools/serve-www', 'tests/standin/*.js'],
    languageOptions: { sourceType: 'commonjs', globals: globals.node },
  },
  {
    files: ['tests/**/*.js', 'bench/**/*.js', 'tools/fuzz-sessions.js'],
    ignores: ['tests/standin/*.js'],
    languageOptions: { sourceType: 'commonjs', globals: IN_AND_BESIDE_PAGE },
    // A callback handed to page.evaluate runs in the page, cut off from the test's scope, and
    // takes what it needs as arguments, by the names the test gives them: a shadow there is
    // the rule, not a slip.
    rules: { 'no-shadow': 'off' },
  },
  {
    // The model's and the session folder's tests: ES modules that import those folders and run in
    // Node, with no page.
    files: ['tests/model/**/*.mjs', 'tests/session/**/*.mjs'],
    languageOptions: { sourceType: 'module', globals: globals.node },
  },
];
