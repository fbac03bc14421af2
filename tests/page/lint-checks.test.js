// The linter's knowledge of the page's modules: an exported name counts as used when another
// module, the frame, the host bridge or a test reaches it, and not otherwise; a command that no
// markup names, a local that hides an import, an import nothing uses, an import from a folder
// above, an import assigned and a name that nothing declares or imports are found. The
// repository's own configuration runs over a small page, in this process, as `npm run lint` would.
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
  const findings = [];
  for (const f of results) {
    for (const m of f.messages) {
      const name = (/'([^']+)'/.exec(m.message) || [])[1];
      findings.push(`${path.relative(dir, f.filePath)} ${m.ruleId} ${name}`);
    }
  }
  return { status: results.some(f => f.errorCount + f.warningCount > 0) ? 1 : 0, findings: findings.sort() };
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
// entry may stand alone).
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
      "import { INSTRUMENTS, removeChair } from '../01-session/sections.js';",
      "import { _setSeating, pushUndo } from '../01-session/undo.js';",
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
      "import { draw } from '../02-stage/view.js';\nexport function save() { setTimeout(draw); }\n", ['no-restricted-imports ../02-stage/view.js']],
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
  const files = {
    'page/mic-plot.html': '<html><body><script>const _EMBEDDED_SESSION = null;</script><script>/*@SCRIPT@*/</script></body></html>',
    'page/native-bridge.js': '(function () { window.QuorvelNative = {}; })();\n',
    'page/js/01-session/state.js': 'export let mics = [];\nexport function setMics(list) { mics = list; }\n',
    'page/js/01-session/store.js': 'export function commit() {}\n',
    'page/js/02-stage/view.js': 'export const zoom = 1;\nexport function draw() {}\n',
    'page/js/start.js': "import { draw } from './02-stage/view.js';\ndraw();\n",
  };
  for (const [, file, text] of rows) files[file] = text;
  const { findings } = await lint(files);
  const shown = findings.filter(f => !f.includes(' page/no-unused-top-level '));
  for (const [label, file, , expected] of rows) {
    assert.deepEqual(shown.filter(f => f.startsWith(file + ' ')), expected.map(f => `${file} ${f}`), label);
  }
  assert.deepEqual(shown.filter(f => !rows.some(([, file]) => f.startsWith(file + ' '))), []);
});
