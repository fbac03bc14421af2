// The linter's knowledge of the page's modules: an exported name counts as used when another
// module, the frame, the host bridge or a test reaches it, and not otherwise; a command that no
// markup names, a local that hides an import, an import nothing uses, an import from a folder
// above and a name that nothing declares or imports are found. The repository's own configuration runs over a small page.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const ROOT = path.resolve(__dirname, '../..');
const ESLINT = path.join(ROOT, 'node_modules', 'eslint', 'bin', 'eslint.js');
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

function lint(files) {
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
  const r = spawnSync(process.execPath, [ESLINT, '-f', 'json', '.'], { cwd: dir, encoding: 'utf8' });
  assert.equal(r.stderr, '');
  const findings = [];
  for (const f of JSON.parse(r.stdout)) {
    for (const m of f.messages) {
      const name = (/'([^']+)'/.exec(m.message) || [])[1];
      findings.push(`${path.relative(dir, f.filePath)} ${m.ruleId} ${name}`);
    }
  }
  return { status: r.status, findings: findings.sort() };
}

test('what the linter finds in the page, and what it knows is used from outside a file', () => {
  const r = lint(PAGE);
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
test('what the linter refuses of a change of the session outside its edits', () => {
  const r = lint({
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
