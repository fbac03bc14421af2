// The linter's knowledge of the page's modules: an exported name counts as used when another
// module, the frame, the host bridge or a test reaches it, and not otherwise; a command that no
// markup names, a local that hides an import, an import nothing uses, an import from a folder
// above, an import assigned and a name that nothing declares or imports are found; the model
// (page/js/model/) imports only its own files and reaches nothing of the browser; no module but
// start.js runs code as the page loads; no catch holds only a comment. The repository's own
// configuration runs over a small page, in this process, as `npm run lint` would.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '../..');
const { ESLint } = require(path.join(ROOT, 'node_modules', 'eslint'));
let tmp;
before(() => { tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-lint-')); });
after(() => { fs.rmSync(tmp, { recursive: true, force: true }); });

const PAGE = {
  'page/mic-plot.html': `<html><body><!--@include bar.html-->
<script>const _EMBEDDED_SESSION = null; fromFrame();</script>
<script>/*@SCRIPT@*/</script></body></html>`,
  'page/parts/bar.html': '<button data-command="save">Save</button>',
  'page/native-bridge.js': '(function () { window.QuorvelNative = {}; window.fromBridge(); })();\n',
  'page/js/01-session/store.js': [
    "import { draw } from '../02-stage/view.js';",
    'export function save() { commit(); return draw; }',
    'export function commit() {}',
    'export function _unused() {}',
    'export function _selfOnly() { _selfOnly(); }',
    'export let _writtenOnly = 0;',
    'export function _write() { _writtenOnly = 1; }',
    'export function fromFrame() {}',
    'export function fromBridge() {}',
    'export function fromTest() {}',
    'export function fromTestText() {}',
    '',
  ].join('\n'),
  'page/js/02-stage/view.js': [
    "import { commit, save, _write } from '../01-session/store.js';",
    'export function draw(commit) { return [commit, _EMBEDDED_SESSION, QuorvelNative, notDeclared, \'orphan\']; }',
    'export function _touch() { commit(); _write(); }',
    '',
  ].join('\n'),
  'page/js/10-shell/commands.js': "import { commit, save } from '../01-session/store.js';\n" +
    'export const COMMANDS = Object.freeze({\n  save: () => save(),\n  orphan: () => commit(),\n  run: () => commit(),\n});\n' +
    'export function _runCommand(id) { COMMANDS[id](); }\n',
  'page/js/start.js': "import { draw, _touch } from './02-stage/view.js';\nimport { _runCommand } from './10-shell/commands.js';\n" +
    'draw(0);\n_touch();\n_runCommand(\'run\');\n',
  'tests/page/page.test.js': "'use strict';\nconst page = { evaluate() {} };\npage.evaluate(() => fromTest());\npage.evaluate('fromTestText()');\n",
};

async function lint(files) {
  const dir = fs.mkdtempSync(path.join(tmp, 'repo-'));
  const all = Object.assign({
    'eslint.config.js': fs.readFileSync(path.join(ROOT, 'eslint.config.js'), 'utf8'),
    'tools/lint-page.js': fs.readFileSync(path.join(ROOT, 'tools/lint-page.js'), 'utf8'),
    'tools/page-calls.js': fs.readFileSync(path.join(ROOT, 'tools/page-calls.js'), 'utf8'),
  }, files);
  for (const [rel, text] of Object.entries(all)) {
    fs.mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    fs.writeFileSync(path.join(dir, rel), text);
  }
  fs.symlinkSync(path.join(ROOT, 'node_modules'), path.join(dir, 'node_modules'), 'dir');
  const results = await new ESLint({ cwd: dir }).lintFiles(['.']);
  const findings = [], messages = [];
  for (const f of results) {
    for (const m of f.messages) {
      const name = (/'([^']+)'/.exec(m.message) || [])[1];
      findings.push(`${path.relative(dir, f.filePath)} ${m.ruleId} ${name}`);
      messages.push(`${path.relative(dir, f.filePath)}:${m.line} ${m.message}`);
    }
  }
  return { status: results.some(f => f.errorCount + f.warningCount > 0) ? 1 : 0, findings: findings.sort(), messages };
}

// Each row [case, file, text, findings] is a module of its own beside the small page `files`: the
// findings in each row's file are those the row expects, and there are none elsewhere; whether
// another module reads its exports (page/no-unused-top-level) is not what a row shows.
async function lintRows(rows, files) {
  const all = { ...files };
  for (const [, file, text] of rows) all[file] = text;
  const r = await lint(all);
  const shown = r.findings.filter(f => !f.includes(' page/no-unused-top-level '));
  for (const [label, file, , expected] of rows) {
    assert.deepEqual(shown.filter(f => f.startsWith(file + ' ')), expected.map(f => `${file} ${f}`), label);
  }
  assert.deepEqual(shown.filter(f => !rows.some(([, file]) => f.startsWith(file + ' '))), []);
  return r;
}

test('what the linter finds in the page, and what it knows is used from outside a file', async () => {
  const r = await lint(PAGE);
  assert.equal(r.status, 1);
  assert.deepEqual(r.findings, [
    'page/js/01-session/store.js no-restricted-imports ../02-stage/view.js',
    'page/js/01-session/store.js page/no-unused-top-level _selfOnly',
    'page/js/01-session/store.js page/no-unused-top-level _unused',
    'page/js/01-session/store.js page/no-unused-top-level _writtenOnly',
    'page/js/02-stage/view.js no-shadow commit',
    'page/js/02-stage/view.js no-undef notDeclared',
    'page/js/02-stage/view.js no-unused-vars save',
    'page/js/10-shell/commands.js page/no-unnamed-command orphan',
  ]);
});

// The session changes only by its edits: another folder neither imports the functions that put
// the state in place nor throws away the undo entry an edit gives (the edits that record their own
// entry may stand alone). The modules here and below are texts for the linter, not the page's state.
test('what the linter refuses of a change of the session outside its edits', async () => {
  const r = await lint({
    'page/mic-plot.html': '<html><body><script>/*@SCRIPT@*/</script></body></html>',
    'page/native-bridge.js': '',
    'page/js/01-session/state.js': 'export let mics = [];\nexport function setMics(list) { mics = list; }\n',
    'page/js/01-session/sections.js': 'export const INSTRUMENTS = [];\nexport function removeChair(id) { return id; }\n',
    'page/js/01-session/undo.js': 'export function _setSeating(list) { return list; }\nexport function pushUndo(entry) { return entry; }\n',
    'page/js/01-session/edits.js': "import { setMics } from './state.js';\n" +
      "export function changeMics(list) { setMics(list); return { type: 'mics-set' }; }\nexport function moveItems(moves) { return moves; }\n",
    'page/js/02-stage/view.js': [
      "import { mics, setMics } from '../01-session/state.js';",
      "import { INSTRUMENTS, _setSeating, removeChair } from '../01-session/sections.js';",
      "import { pushUndo } from '../01-session/undo.js';",
      "import { changeMics, moveItems } from '../01-session/edits.js';",
      'export function draw() { setMics([]); removeChair(INSTRUMENTS[0].id); _setSeating([]); changeMics(mics); moveItems([]); pushUndo(changeMics([])); }',
      '',
    ].join('\n'),
    'page/js/start.js': "import { draw } from './02-stage/view.js';\ndraw();\n",
  });
  assert.equal(r.status, 1);
  assert.deepEqual(r.findings, [
    'page/js/02-stage/view.js no-restricted-imports _setSeating',
    'page/js/02-stage/view.js no-restricted-imports pushUndo',
    'page/js/02-stage/view.js no-restricted-imports removeChair',
    'page/js/02-stage/view.js no-restricted-imports setMics',
    'page/js/02-stage/view.js page/no-dropped-edit changeMics',
  ]);
});

// An edit's undo entry goes to commitEdit, directly or handed on (to a helper that commits it, a
// list of entries, a member of another entry, the caller); one that is thrown away, only tested,
// or made in a function that commits null instead is refused, however the edit is imported.
test('what the linter refuses of an edit whose entry is dropped', async () => {
  const imports = "import { changeMics, moveItems, replaceSessionEdit } from '../01-session/edits.js';\n" +
    "import * as E from '../01-session/edits.js';\nimport { commitEdit, undoAction } from '../01-session/commit.js';\n";
  const rows = [
    // [case, file, text, findings]
    ['entries committed, handed on, kept or returned', 'page/js/02-stage/kept.js', imports + [
      'export function a() { commitEdit(changeMics([])); }',
      'export function b() { const step = replaceSessionEdit({}); commitEdit(step.entry, step.parts); }',
      'export function c(list) { const entries = [changeMics(list)]; entries.push(E.changeMics([])); const first = changeMics([]); first.more = changeMics(list); return commitEdit(first, entries); }',
      'export function d(ok) { let e = null; if (ok) e = changeMics([]); commitEdit(e || null); }',
      'export function f() { moveItems([]); return [undoAction(changeMics([])), changeMics([])]; }',
      '',
    ].join('\n'), []],
    ['entries thrown away as statements', 'page/js/02-stage/drops.js', imports +
      'export function a() { changeMics([]); E.changeMics([]); }\nexport function b(ok) { void changeMics([]); if (ok) ok(), changeMics([]); return [moveItems, commitEdit, undoAction, replaceSessionEdit]; }\n',
      ['changeMics', 'changeMics', 'changeMics', 'changeMics'].map(n => `page/no-dropped-edit ${n}`)],
    ['an entry dropped before a commit of null', 'page/js/02-stage/nulls.js', imports + [
      'export function clear() { const entry = changeMics([]); commitEdit(null, { mics: true }); return undoAction(entry); }',
      'export function reset() { const { entry } = replaceSessionEdit({}); if (!entry) return; commitEdit(); }',
      'export function named() { const e = E.changeMics([]); commitEdit(null, e); return moveItems; }',
      '',
    ].join('\n'), ['changeMics', 'changeMics', 'replaceSessionEdit'].map(n => `page/no-dropped-edit ${n}`)],
  ];
  const r = await lintRows(rows, {
    'page/mic-plot.html': '<html><body><script>/*@SCRIPT@*/</script></body></html>',
    'page/native-bridge.js': '',
    'page/js/01-session/edits.js': "export function changeMics(list) { return { type: 'mics-set', list }; }\n" +
      'export function moveItems(moves) { return moves; }\nexport function replaceSessionEdit(record) { return { entry: { record }, parts: {} }; }\n',
    'page/js/01-session/commit.js': 'export function commitEdit(entry, parts) { return [entry, parts]; }\nexport function undoAction(entry) { return entry; }\n',
    'page/js/start.js': '',
  });
  assert.ok(r.messages.includes("page/js/02-stage/nulls.js:4 'changeMics' changes the session and gives its undo entry, but this function commits null (commitEdit(null, …)): hand the entry to commitEdit, else the change cannot be undone."));
});

// A small page beside which each row of the tables below is a module of its own.
const SMALL_PAGE = {
  'page/mic-plot.html': '<html><body><script>const _EMBEDDED_SESSION = null;</script><script>/*@SCRIPT@*/</script></body></html>',
  'page/native-bridge.js': '(function () { window.QuorvelNative = {}; })();\n',
  'page/js/01-session/state.js': 'export let mics = [];\nexport function setMics(list) { mics = list; }\n',
  'page/js/01-session/store.js': 'export function commit() {}\n',
  'page/js/02-stage/view.js': 'export const zoom = 1;\nexport function draw() {}\n',
  'page/js/start.js': "import { draw } from './02-stage/view.js';\ndraw();\n",
};

// A module reaches another's names only by importing them: a name that nothing declares or
// imports, an import from a folder above and an import assigned are refused, each where the module
// does it; the names a function binds and those of the browser, the host bridge and the frame's
// other scripts are known. Each row is a module of its own beside a small page (whether another
// module reads its exports is not what it shows).
test('what the linter refuses of the names a module reaches', async () => {
  const rows = [
    // [case, file, text, findings]
    ['a call of a misspelt function', 'page/js/02-stage/misspelt.js',
      "import { commit } from '../01-session/store.js';\nexport function draw() { comit(); return commit; }\n", ['no-undef comit']],
    ['a constructor nothing defines', 'page/js/02-stage/widget.js', 'export function widget() { return new Widget(); }\n', ['no-undef Widget']],
    ['a call in a default value', 'page/js/02-stage/defaults.js',
      'export function placed({ at = where() } = {}) { const [k = key()] = []; return [at, k]; }\n', ['no-undef key', 'no-undef where']],
    ['a bare name the browser defines but the page does not reach', 'page/js/02-stage/browser-names.js',
      'export function halt() { stop(); scroll(0, 0); return find || status; }\n', ['no-undef find', 'no-undef scroll', 'no-undef status', 'no-undef stop']],
    ['a folder calling one above it', 'page/js/01-session/calls-up.js',
      "import { draw } from '../02-stage/view.js';\nexport function save() { setTimeout(draw); }\n",
      ['no-restricted-imports ../02-stage/view.js', 'page/no-browser-in-model setTimeout']],
    ['a folder loading one above it by import()', 'page/js/01-session/loads-up.js',
      "export function later() { return import('../02-stage/view.js'); }\n", ['page/no-dynamic-import-above ../02-stage/view.js']],
    ['an import() of start.js, or of a module named by no literal', 'page/js/02-stage/loads.js',
      "export function later(name) { return [import('../start.js'), import(name), import(`./view.js`), import('../01-session/store.js')]; }\n",
      ['page/no-dynamic-import-above ../start.js', 'page/no-dynamic-import-above name']],
    ['a folder calling one above it without the import', 'page/js/01-session/calls-up-unimported.js',
      'export function save() { draw(); }\n', ['no-undef draw']],
    ['a folder reading the state of one above it', 'page/js/01-session/reads-up.js',
      "import { zoom } from '../02-stage/view.js';\nexport function zoomed() { return zoom; }\n", ['no-restricted-imports ../02-stage/view.js']],
    ['a folder assigning the state of another', 'page/js/02-stage/assigns.js',
      "import { mics } from '../01-session/state.js';\nexport function clear() { mics = [1]; return mics.length; }\n", ['no-import-assign mics']],
    ['the session folder assigning the session\'s state outside its owner', 'page/js/01-session/assigns.js',
      "import { mics, setMics } from './state.js';\nexport function reset() { mics = []; setMics([]); return mics; }\n", ['no-import-assign mics']],
    ['a module assigning its own state', 'page/js/01-session/saved.js',
      'let saved = 0;\nexport function saveOnce() { saved++; }\nexport function savedCount() { return saved; }\n', []],
    ['names bound locally, by the browser, the bridge or another inline script', 'page/js/02-stage/scopes.js', [
      "import { commit } from '../01-session/store.js';",
      'export function run(cb, { pick } = {}) {',
      '  const local = () => 1; local(); cb(); pick();',
      '  try { commit(); } catch (fail) { fail(); }',
      '  for (const [k, go] of []) go(k);',
      '  requestAnimationFrame(run); new ResizeObserver(() => {}); QuorvelNative(); _EMBEDDED_SESSION();',
      '}',
      'export function hoisted() { return later(); function later() { return 1; } }',
      '',
    ].join('\n'), []],
  ];
  const files = { ...SMALL_PAGE };
  await lintRows(rows, files);
});

// The model (page/js/model/) is the lowest layer: it imports only its own files ('./name.js'),
// every folder may import it, and it runs without a page: any name of the browser (the document,
// the window or globalThis, storage, timers, microtasks, notices, the console, the network, random
// bytes…) is refused with one message, the language's own globals and the text encoder are not.
test('what the linter refuses of the model', async () => {
  const rows = [
    // [case, file, text, findings]
    ['the model importing the session', 'page/js/model/reads-session.js',
      "import { mics } from '../01-session/state.js';\nexport function count() { return mics.length; }\n",
      ['no-restricted-imports ../01-session/state.js']],
    ['the model importing a package, or leaving its folder by a path that starts in it', 'page/js/model/leaves.js',
      "import { a } from 'lodash';\nimport { b } from './../00-base/units.js';\nexport function both() { return [a, b]; }\n",
      ['no-restricted-imports ./../00-base/units.js', 'no-restricted-imports lodash']],
    ['the model reaching the browser', 'page/js/model/browser.js', [
      'export function keep(text) {',
      "  localStorage.setItem('k', text); sessionStorage.clear(); setTimeout(keep, 0); queueMicrotask(keep);",
      '  console.log(text); alert(text); fetch(text); requestAnimationFrame(keep);',
      '  return [document.title, window, globalThis.structuredClone, crypto.getRandomValues, performance.now(), navigator, status];',
      '}',
      '',
    ].join('\n'), ['alert', 'console', 'crypto', 'document', 'fetch', 'globalThis', 'localStorage', 'navigator', 'performance', 'queueMicrotask',
      'requestAnimationFrame', 'sessionStorage', 'setTimeout', 'status', 'window'].map(n => `page/no-browser-in-model ${n}`)],
    ['the model computing with the language\'s own names, importing its own files', 'page/js/model/pure.js', [
      "import { feet } from './units.js';",
      'export function record(m) {',
      '  const bytes = new TextEncoder().encode(JSON.stringify({ at: feet(m), when: Date.UTC(2020, 0), seed: Math.random() }));',
      '  return new Map([[1, new TextDecoder().decode(Uint8Array.from(bytes))]]);',
      '}',
      '',
    ].join('\n'), []],
    ['the model loading a module outside its folder by import()', 'page/js/model/loads.js',
      "export function later() { return [import('../01-session/state.js'), import('./units.js')]; }\n",
      ['page/no-dynamic-import-above ../01-session/state.js']],
    ['a name the model misspells stays undefined', 'page/js/model/units.js',
      'export function feet(m) { return m / 0.3048; }\nexport function metres(ft) { return fet(ft); }\n', ['no-undef fet']],
    // The session folder is a store that runs in Node as the model does: the browser (and the
    // frame's own scripts) is refused there too; it reaches the page through the bottom folder.
    ['the session folder reaching the browser', 'page/js/01-session/paints.js',
      "export function painted() { document.title = 'x'; return [localStorage, setTimeout, window.QuorvelNative, _EMBEDDED_SESSION]; }\n",
      ['_EMBEDDED_SESSION', 'document', 'localStorage', 'setTimeout', 'window'].map(n => `page/no-browser-in-model ${n}`)],
    ['the bottom folder importing the model', 'page/js/00-base/length.js',
      "import { feet } from '../model/units.js';\nexport function shown(m) { return feet(m) + document.title; }\n", []],
    ['a folder above importing the model', 'page/js/02-stage/sizes.js',
      "import { feet } from '../model/units.js';\nexport function size(m) { return feet(m); }\n", []],
  ];
  const r = await lintRows(rows, SMALL_PAGE);
  assert.ok(r.messages.includes("page/js/model/browser.js:4 'document' is the browser's: the model runs without a page: take it as an argument or move this to the view."));
  assert.ok(r.messages.some(m => m.startsWith('page/js/model/reads-session.js:1 ') && m.includes('the model is the lowest layer and imports only its own files')));
});

// No module but start.js runs code as the page loads: a top-level statement that does something,
// and a value made as the module loads that reaches the browser, changes another module's value
// in place or waits, are refused; what is made on first use, values made of values (a module's
// own factories and the callbacks handed to a call at load followed) and start.js are not. A read
// at load of a value from a module of the folder that imports this one back is refused: in the
// bundle one of the two runs first.
// The linter's configuration with one value exempt from page/no-load-time-effect (the page's own
// list is empty): what an exemption lets through, and an exemption that names nothing.
const EXEMPT_CONFIG = fs.readFileSync(path.join(ROOT, 'eslint.config.js'), 'utf8')
  .replace(/const LOAD_TIME_EXEMPT = \{\};/, "const LOAD_TIME_EXEMPT = { '03-stage/camera.js': ['canvas'] };");

test('what the linter refuses of what a module runs as the page loads', async () => {
  const rows = [
    // [case, file, text, findings]
    ['a listener added at the top level', 'page/js/02-stage/listens.js',
      "import { draw } from './view.js';\nwindow.addEventListener('resize', draw);\nif (draw) draw();\n",
      ['page/no-load-time-effect if', 'page/no-load-time-effect window.addEventListener(…)']],
    ['an element made and an observer started as the module loads', 'page/js/02-stage/made.js', [
      "const parser = document.createElement('template');",
      'export const watch = (function () { const mo = new MutationObserver(() => {}); return mo; })();',
      'export function parse(html) { parser.innerHTML = html; return [parser, watch]; }',
      '',
    ].join('\n'), ['page/no-load-time-effect MutationObserver', 'page/no-load-time-effect document']],
    ['the browser reached through the module\'s own function or a callback at load', 'page/js/02-stage/indirect.js', [
      'function stored() { return localStorage.getItem(\'k\'); }',
      'export const saved = stored();',
      'export const sizes = [1, 2].map(n => n * devicePixelRatio);',
      'export class Pane { static made = globalThis.performance; }',
      '',
    ].join('\n'), ['page/no-load-time-effect devicePixelRatio', 'page/no-load-time-effect globalThis', 'page/no-load-time-effect localStorage',
      'page/no-storage-outside-store localStorage']],
    ['another module\'s value changed in place at load, and a wait', 'page/js/02-stage/changes.js', [
      "import { mics } from '../01-session/state.js';",
      'export const count = mics.push({ id: 1 });',
      'export const cleared = Object.assign(mics, { length: 0 });',
      'export const ready = await Promise.resolve(1);',
      '',
    ].join('\n'), ['page/no-load-time-effect await', 'page/no-load-time-effect mics', 'page/no-load-time-effect mics']],
    ['made on first use, values made of values, a table of handlers', 'page/js/02-stage/lazy.js', [
      "import { mics } from '../01-session/state.js';",
      "import { zoom } from './view.js';",
      'let parser = null;',
      "export function rowParser() { if (!parser) parser = document.createElement('template'); return parser; }",
      'function twoPress(ms) { return { ms, timer: null }; }',
      'const own = new Map();',
      'export const PRESS = twoPress(3000);',
      "export const SIZES = Object.freeze({ zoom, text: `${zoom}px`, all: [1, 2].map(n => n * zoom), ids: new Set(['a']) });",
      'export const BY_ID = (() => { const m = new Map(); for (const x of mics) m.set(x.id, x); own.set(1, m); return m; })();',
      'export const HANDLERS = { click: () => document.body, key: e => window.scrollTo(0, e) };',
      'export class Pane { draw() { return document.title; } }',
      '',
    ].join('\n'), []],
    ['a value read at load from a module of the folder that imports this one back', 'page/js/03-hall/first.js', [
      "import { SECOND, second } from './second.js';",
      'export const FIRST = SECOND + 1;',
      'export const named = second;',
      'export const called = second();',
      'export function later() { return SECOND; }',
      '',
    ].join('\n'), ['page/no-load-time-effect SECOND']],
    ['its partner reading back only inside a function', 'page/js/03-hall/second.js',
      "import { FIRST } from './first.js';\nexport const SECOND = 2;\nexport function second() { return FIRST; }\n", []],
    ['a read at load from a folder above: the layers\' fault, said once', 'page/js/01-session/reads-up.js',
      "import { zoom } from '../02-stage/view.js';\nexport const twice = zoom * 2;\n", ['no-restricted-imports ../02-stage/view.js']],
    ['a value of the list of exemptions', 'page/js/03-stage/camera.js',
      "export const canvas = document.getElementById('stage3d');\nexport const ctx = canvas.getContext('2d');\n", []],
  ];
  const r = await lintRows(rows, {
    ...SMALL_PAGE,
    'eslint.config.js': EXEMPT_CONFIG,
    'page/js/02-stage/view.js': "import { twice } from '../01-session/reads-up.js';\nexport const zoom = 1;\nexport function draw() { return twice; }\n",
    'page/js/start.js': "import { draw } from './02-stage/view.js';\nwindow.addEventListener('resize', draw);\nconst el = document.createElement('p');\ndraw(el);\n",
  });
  assert.ok(r.messages.includes("page/js/02-stage/made.js:1 'document' is reached as the page loads: a module only makes values then; make it on first use, or in a function that start.js calls."));
  assert.ok(r.messages.some(m => m.startsWith("page/js/02-stage/indirect.js:1 'localStorage' is reached as the page loads (run by the call on line 2): ")));
  // An exemption that names nothing is said, so that the list keeps only what still needs it.
  const stale = await lint({ ...SMALL_PAGE, 'eslint.config.js': EXEMPT_CONFIG, 'page/js/03-stage/camera.js': "let canvas = null;\nexport function stage() { return canvas || (canvas = document.getElementById('stage3d')); }\n" });
  assert.deepEqual(stale.findings.filter(f => f.startsWith('page/js/03-stage/camera.js ') && !f.includes(' page/no-unused-top-level ')),
    ['page/js/03-stage/camera.js page/no-load-time-effect canvas']);
});

// No element holds the code of the user's hand: a click, a key, typing or a change is a command of
// the table, run by its one listener (and the keyboard's), but for the exceptions the
// configuration names with their reasons (an exception that no longer holds is said); the
// stage's pointers, the window's size, scrolls and errors, files and media keep their listeners.
// The browser's storage is the store's, and the owners' the configuration names.
test('what the linter refuses of a listener of the user\'s hand, and of storage outside the store', async () => {
  const rows = [
    // [case, file, text, findings]
    ['an element\'s own click, keys, typing, change, double click and menu', 'page/js/02-stage/own.js',
      "export function wire(el) { el.addEventListener('click', wire); document.addEventListener('keydown', wire); window.addEventListener('input', wire);\n" +
      "  el.addEventListener('dblclick', wire); el.addEventListener('contextmenu', wire); el.addEventListener(`change`, wire); }\n",
      ['change', 'click', 'contextmenu', 'dblclick', 'input', 'keydown'].map(e => `page/no-own-listener ${e}`)],
    ['a listener whose event is no literal', 'page/js/02-stage/any.js', 'export function wire(el, type) { el.addEventListener(type, wire); }\n',
      ['page/no-own-listener type']],
    ['the stage\'s pointers, the window\'s size, scrolls and errors, files and media', 'page/js/02-stage/gestures.js', [
      'export function wire(canvas, reader, video) {',
      "  canvas.addEventListener('mousedown', wire); canvas.addEventListener('touchstart', wire); canvas.addEventListener('wheel', wire);",
      "  window.addEventListener('resize', wire); window.addEventListener('scroll', wire); window.addEventListener('error', wire);",
      "  reader.addEventListener('load', wire); video.addEventListener('loadedmetadata', wire); window.addEventListener('drop', wire);",
      '}',
      '',
    ].join('\n'), []],
    ['the command table\'s one listener and the keyboard\'s', 'page/js/09-shell/commands.js',
      "export function _wireCommands(run) { for (const type of ['click', 'change']) document.documentElement.addEventListener(type, run); document.addEventListener('click', run); }\n", []],
    ['', 'page/js/09-shell/keys.js', "export function wireKeys(run) { document.addEventListener('keydown', run); }\n", []],
    ['an exception of the configuration, and a click beside it', 'page/js/03-stage/placing.js',
      "export function wirePlacing(f) { document.addEventListener('dblclick', f); document.addEventListener('click', f); }\n", ['page/no-own-listener click']],
    // (open.js's catch exempt from page/no-unnamed-catch is missing here too.)
    ['an exception that no longer holds', 'page/js/08-files/open.js', "export function wireFileDrop(f) { window.addEventListener('drop', f); }\n",
      ['page/no-own-listener change', 'page/no-unnamed-catch _openNativeAnswer']],
    ['storage reached outside the store', 'page/js/02-stage/keeps.js',
      "export function keep(v) { localStorage.setItem('k', v); window.sessionStorage.clear(); globalThis['indexedDB'].open('db'); return window['localStorage']; }\n",
      ['indexedDB', 'localStorage', 'localStorage', 'sessionStorage'].map(n => `page/no-storage-outside-store ${n}`)],
    ['the store', 'page/js/00-base/store.js',
      "export const deviceStore = { get(k) { return window.localStorage.getItem(k); }, kept() { return indexedDB.open('quorvel'); } };\n", []],
    ['an owner of one kind of storage reaching another', 'page/js/06-ai/credentials.js',
      "export function vault() { return indexedDB.open('v'); }\nexport function keep() { localStorage.setItem('k', 1); }\n",
      ['page/no-storage-outside-store localStorage']],
  ];
  const r = await lintRows(rows, SMALL_PAGE);
  assert.ok(r.messages.some(m => m.startsWith("page/js/02-stage/own.js:1 a listener of 'click' of its own: a control names a command of COMMANDS")));
  assert.ok(r.messages.includes("page/js/02-stage/keeps.js:1 'localStorage' is reached outside the store: keep what the page stores through deviceStore of js/00-base/store.js (get, set, del)."));
});

// A catch that holds only comments hides the fault it catches (page/no-silent-catch, in the
// folders eslint.config.js lists; an empty one is ESLint's no-empty everywhere); one that reports
// the fault, tests the error or gives what the user keeps passes.
test('what the linter refuses of a catch that hides a fault', async () => {
  const rows = [
    // [case, file, text, findings]
    ['a redraw\'s fault behind a comment', 'page/js/09-shell/show.js',
      'export function show(draw) {\n  try { draw(); } catch (e) { /* labels only */ }\n}\n', ['page/no-silent-catch catch (e)']],
    ['an empty catch without a binding, and one of line comments in a callback', 'page/js/02-mics/form.js', [
      'export function fill(read) {',
      '  try { read(); } catch { }',
      '  return [1].map(n => {',
      '    try { return read(n); } catch (_) {',
      '      // the default',
      '    }',
      '    return 0;',
      '  });',
      '}',
      '',
    ].join('\n'), ['no-empty undefined', 'page/no-silent-catch catch (_)']],
    ['the model and start.js are checked too', 'page/js/model/parse.js',
      'export function parsed(text) { let v = null; try { v = JSON.parse(text); } catch ({ message }) { /* none */ } return v; }\n',
      ['page/no-silent-catch catch ({ message })']],
    ['a fault handed on, an expected failure named, a fallback stated', 'page/js/08-files/kept.js', [
      'export function kept(read, report) {',
      "  try { read(); } catch (e) { report('drawing the Mic List', e); }",
      '  try { return JSON.parse(read()); } catch (e) {',
      '    if (!(e instanceof SyntaxError)) throw e;',
      '    return []; // a damaged list: none kept',
      '  }',
      '}',
      '',
    ].join('\n'), []],
  ];
  const r = await lintRows(rows, SMALL_PAGE);
  assert.ok(r.messages.includes("page/js/09-shell/show.js:2 'catch (e)' holds only a comment, which hides the fault from the user and the tests: " +
    'hand a fault of a redraw, a handler or a step to reportFault, or run it through guarded (js/00-base/faults.js); where a failure is expected, ' +
    'test the error (rethrow or report any other) or the condition before the call, and keep what the user had in code (a stated fallback, a notice).'));
});

// A catch that goes on names the failure it expects and hands any other on, or hands the error on
// itself (page/no-unnamed-catch); a `.catch` callback takes what it catches. The listed functions
// of eslint.config.js may go on whatever was thrown, and a listed one that holds no such catch is
// refused as stale.
test('what the linter refuses of a catch that goes on whatever was thrown', async () => {
  const rows = [
    // [case, file, text, findings]
    ['refused: a return of a fallback, a test that lets every other error by, a catch without a binding', 'page/js/04-ensemble/halls.js', [
      'export function read(text) { try { return JSON.parse(text); } catch (e) { return null; } }',
      "export function share(go) { try { return go(); } catch (e) { if (e.name === 'AbortError') return 0; } return 1; }",
      'export function seen(go) { try { go(); } catch { return false; } return true; }',
      'export function hidden(go, undo) { try { go(); } catch (e) { try { undo(); } catch (e2) { if (e2.name !== "QuotaExceededError") throw e2; } return -1; } return 0; }',
      '',
    ].join('\n'), ['page/no-unnamed-catch catch', ...Array(3).fill('page/no-unnamed-catch catch (e)')]],
    ['refused: a .catch callback that ignores what it catches', 'page/js/09-shell/offline.js', [
      'export function watch(p, q, r, fallBack) {',
      '  p.catch(() => {});',
      '  q.catch(() => null);',
      '  r.catch(e => 0);',
      '  return p.catch(fallBack);',
      '}',
      '',
    ].join('\n'), ['no-unused-vars e', ...['() => null', '() => {}', 'e => 0', 'fallBack'].map(c => `page/no-unnamed-catch .catch(${c})`)]],
    ['accepted: the failure named and any other thrown or reported, the error handed on, a catch that returns nothing', 'page/js/07-import/reader.js', [
      "import { reportFault, guarded } from '../00-base/faults.js';",
      'export function read(text) { try { return JSON.parse(text); } catch (e) { if (!(e instanceof SyntaxError)) throw e; return null; } }',
      "export function keep(set, refused) { try { set(); return true; } catch (e) { if (!refused(e)) reportFault('keeping it', e); return false; } }",
      'export function later(p, tell) { return p.then(() => 1, () => 0).catch(e => tell(e)); }',
      "export function run(go, report) { try { return go(); } catch (e) { report('running it', e); return guarded('again', go); } }",
      'export function each(list, go) { for (const x of list) { try { go(x); } catch (e) { go(null); } } }',
      "export function opened(p) { return p.catch(reportFault).catch(e => { if (e.name !== 'AbortError') throw e; }); }",
      '',
    ].join('\n'), []],
    ['a listed function may go on, another of its file not', 'page/js/08-files/backup.js',
      'export function _inlineFontFaces(p) { p.catch(() => {}); }\nexport function other(p) { p.catch(() => {}); }\n',
      ['page/no-unnamed-catch .catch(() => {})']],
    ['a listed function that holds no such catch is stale', 'page/js/00-base/env.js', 'export function openExternal() { return 1; }\n', ['page/no-unnamed-catch openExternal']],
  ];
  await lintRows(rows, SMALL_PAGE);
  // An exception whose reason is no words is refused.
  const config = fs.readFileSync(path.join(ROOT, 'eslint.config.js'), 'utf8');
  const said = /(openExternal: )'[^']*'/;
  assert.match(config, said);
  const r = await lint({ ...SMALL_PAGE, 'eslint.config.js': config.replace(said, "$1'host'"),
    'page/js/00-base/env.js': 'export function openExternal(p) { return p.catch(() => false); }\n' });
  assert.deepEqual(r.findings.filter(f => f.includes('no-unnamed-catch')), ['page/js/00-base/env.js page/no-unnamed-catch openExternal']);
  assert.ok(r.messages.includes("page/js/00-base/env.js:1 the exception of 'openExternal' from page/no-unnamed-catch says no reason: say in words why its catch may go on."));
});
