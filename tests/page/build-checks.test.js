// The page build refuses what would only fail when it runs (a markup include that names no file,
// a name two modules export, a name beginning with `_` imported from outside its folder, command declarations that do not fit the command table, a symbol that
// the page's symbol font lacks), modules that import each other round a circle, code held as an
// event handler instead of a command, a command that nothing names, and what the modules' imports
// do not show: a change in place of another folder's state, the page's own names reached as
// members of the global object, and an undo entry built outside the session folder's edits. Each module keeps its own scope: private names alike
// in two modules build. It prints who calls whom, and the folder graph, on request. (A name
// nothing declares, an import from a folder above, an import assigned and code that runs at load
// outside start.js are the linter's: tests/page/lint-checks.test.js; the bundler refuses an import
// assigned too.)
// Each page is built in this process (tools/build-www's buildWww), as the command would.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const BUILD = path.resolve(__dirname, '../../tools/build-www');
const { buildWww } = require(BUILD);
const { securityPolicy, scriptHash } = require('../../tools/security-policy');
const { startStaticServer } = require('../../tools/static-server');
let tmp;
before(() => { tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-build-')); });
after(() => { fs.rmSync(tmp, { recursive: true, force: true }); });

const FRAME = `<html><head><style id="fontFaces">/*@FONTS@*/</style><style id="fontFacesMore">/*@FONTS_MORE@*/</style><style>/*@STYLE@*/</style><meta name="b" content="@BUILD_ID@"></head><body>
<!--@include bar.html-->
<script>const _EMBEDDED_SESSION = null;</script>
<script>/*@SCRIPT@*/</script></body></html>`;

// The commands of the small page: save, with a key, a menu item and a line in the shortcuts
// dialog. `change` edits a copy: a command's `run` is the text of its runner (none when null),
// `raw` a member written as it stands; `more` are further entries of the table as written.
function declarations(change = () => {}) {
  const d = {
    commands: [{ id: 'save', label: 'Save', keys: [{ key: 's', mod: true, prevent: 'always' }], menu: { id: 'save', accelerator: 'CmdOrCtrl+S' } }],
    more: [],
    menuBar: [{ title: 'File', items: ['save', '-', 'close-window'] }],
    shortcutsDialog: [[{ keys: 'Ctrl/Cmd + S', text: 'save', commands: ['save'] }]],
  };
  change(d);
  const entry = ({ id, run = '() => save()', raw, ...fields }) => `  ${id}: {${run === null ? '' : ` run: ${run},`}` +
    Object.entries(fields).map(([k, v]) => ` ${k}: ${JSON.stringify(v)},`).join('') + (raw ? ` ${raw},` : '') + ' },\n';
  return {
    'js/10-shell/commands.js': "import { save } from '../01-session/store.js';\nexport const COMMANDS = Object.freeze({\n" +
      d.commands.map(entry).join('') + d.more.map(e => `  ${e},\n`).join('') + '});',
    'menus.json': JSON.stringify({ menuBar: d.menuBar, shortcutsDialog: d.shortcutsDialog }),
  };
}

// The print documents of the small page.
const PRINT_DOCUMENTS = JSON.stringify([{ name: 'plot', orientation: 'landscape' }, { name: 'list', orientation: 'portrait' }]);

// A small page: a session folder, a stage folder and start.js, each file overridable.
function writePage(name, files) {
  const dir = path.join(tmp, name);
  const all = Object.assign({
    'mic-plot.html': FRAME,
    'parts/bar.html': '<button data-command="save">Save</button>',
    'native-bridge.js': '(function () { window.QuorvelNative = { platform: "linux" }; })();',
    'js/01-session/store.js': 'export function save() { commit(); }\nexport function commit() { _notify(); }\nfunction _notify() {}',
    'js/02-stage/view.js': "import { commit } from '../01-session/store.js';\nexport function draw() { commit(); setTimeout(draw, 0); new ResizeObserver(() => {}); }",
    'js/start.js': "import { draw } from './02-stage/view.js';\nimport { COMMANDS } from './10-shell/commands.js';\ndraw();\nconst later = (f) => f();\nlater(function inner() { inner; });\nlater(() => COMMANDS.save.run());",
    ...declarations(),
    'print-documents.json': PRINT_DOCUMENTS,
    'security-policy.txt': "# notes\ndefault-src 'self'\n\nconnect-src 'self' https://service.example\n",
  }, files);
  // The page's symbol font as it stands.
  fs.cpSync(path.join(__dirname, '../../page/fonts'), path.join(dir, 'fonts'), { recursive: true });
  for (const [rel, text] of Object.entries(all)) {
    if (text === null) continue;
    fs.mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    fs.writeFileSync(path.join(dir, rel), text);
  }
  return dir;
}

// The page in `dir` built into dir/out: { status, out, err }, as the command prints them.
const build = (dir, ...extra) => buildWww(['--page', dir, ...extra, path.join(dir, 'out')]);
// The same by the command itself.
function command(dir, ...extra) {
  const r = spawnSync(process.execPath, [BUILD, '--page', dir, ...extra, path.join(dir, 'out')], { encoding: 'utf8' });
  return { status: r.status, out: r.stdout, err: r.stderr };
}

test('a sound page builds, and --calls lists who calls whom across files; the command says a fault and fails', async () => {
  const dir = writePage('sound');
  const r = command(dir, '--calls');
  assert.equal(r.err, '');
  assert.equal(r.status, 0);
  assert.match(r.out, /^js\/02-stage\/view\.js\n {2}draw → commit \(js\/01-session\/store\.js\), draw$/m);
  assert.match(r.out, /^ {2}save → commit$/m);
  assert.match(r.out, /^ {2}\(top level\) → draw \(js\/02-stage\/view\.js\)$/m);
  assert.match(r.out, /^folders \(references\):\n {2}02-stage → 01-session 1\n {2}10-shell → 01-session 1\n {2}js\/start\.js → 02-stage 1$/m);
  assert.ok(fs.existsSync(path.join(dir, 'out', 'index.html')));
  // The fonts go with the page: the letters' files beside it, the symbols inline.
  const html = fs.readFileSync(path.join(dir, 'out', 'index.html'), 'utf8');
  assert.match(html, /font-family: 'Quorvel Symbols';[^}]*src: url\(data:font\/woff2;base64,[A-Za-z0-9+/]+=*\)/);
  assert.match(html, /url\(fonts\/dm-mono-latin-400-normal\.woff2\)/);
  for (const f of ['dm-mono-latin-400-normal.woff2', 'dm-mono.LICENSE.txt', 'symbols.LICENSE.txt', 'site.css']) {
    assert.ok(fs.existsSync(path.join(dir, 'out', 'fonts', f)), f);
  }
  // The modules bundled into one classic script from start.js, minified: every module start.js
  // reaches, as its source map beside it names them; the script carries no link to the map (a
  // saved page file carries the script inline).
  const app = fs.readFileSync(path.join(dir, 'out', 'app.js'), 'utf8');
  // Strict code, as the modules are: a write to a frozen record throws instead of being lost.
  assert.match(app, /^"use strict";\n\(\(\)=>\{/);
  const map = JSON.parse(fs.readFileSync(path.join(dir, 'out', 'app.js.map'), 'utf8'));
  for (const f of ['01-session/store.js', '02-stage/view.js', '10-shell/commands.js', 'start.js']) assert.ok(map.sources.some(s => s.endsWith('js/' + f)), f);
  assert.doesNotMatch(app, /sourceMappingURL/);
  assert.doesNotMatch(app, /^\s*(import|export)\b/m);
  assert.ok(app.split('\n').length < 5, 'minified');
  // The desktop program's menu description, made from the command table and the layout.
  const description = path.join(dir, 'menu-description.json');
  assert.equal((await build(dir, '--declarations', description)).status, 0);
  const { menuBar, shortcutsDialog } = JSON.parse(declarations()['menus.json']);
  assert.deepEqual(JSON.parse(fs.readFileSync(description, 'utf8')), {
    commands: [{ id: 'save', label: 'Save', keys: [{ key: 's', mod: true, prevent: 'always' }], menu: { id: 'save', accelerator: 'CmdOrCtrl+S' } }],
    menuBar, shortcutsDialog,
  });
  const refused = command(writePage('refused', { 'parts/bar.html': null }));
  assert.deepEqual(refused, { status: 1, out: '', err: 'build-www: page/mic-plot.html includes parts that do not exist in page/parts/: bar.html\n' });
});

// The session's state as the session folder declares it, and a stage function doing `body` (module
// texts for the build's checks, not the page's state).
const SESSION_STATE = {
  'js/01-session/state.js': 'export let mics = [];\nexport let multiMicIds = new Set();\nexport let DELAY = { ref: [], rate: 48000 };\nexport function appendMic(m) { mics.push(m); }',
  'js/01-session/sections.js': 'export const INSTRUMENTS = [];\nexport function addChair(c) { INSTRUMENTS.push(c); }',
};
const STAGE_IMPORTS = "import { commit } from '../01-session/store.js';\nimport { mics, multiMicIds, DELAY, appendMic } from '../01-session/state.js';\n" +
  "import { INSTRUMENTS, addChair } from '../01-session/sections.js';\n";
const inStage = body => ({ ...SESSION_STATE, 'js/02-stage/view.js': `${STAGE_IMPORTS}export function draw() { commit(); ${body}; }` });

test('what the build refuses, and where it says the fault is', async () => {
  const rows = [
    // [case, files changed, message]
    ['an include that names no file', { 'parts/bar.html': null }, /includes parts that do not exist in page\/parts\/: bar\.html/],
    ['a symbol that the symbol font lacks', { 'parts/bar.html': '<button data-command="save">\u2603 Save</button>' },
      /the page shows symbols that its symbol font lacks \(run tools\/make-symbol-font\):\n {2}U\+2603 \u2603 \(parts\/bar\.html\)/],
    ['a symbol in a script\'s text', { 'js/02-stage/view.js': 'function draw() { commit(); return "\u{1F3B7}"; }' },
      /U\+1F3B7 \u{1F3B7} \(js\/02-stage\/view\.js\)/u],
    ['an inline handler in markup', { 'parts/bar.html': '<b onclick="save()">x</b>' }, /inline event handlers \(name a command instead\):\n {2}onclick= in the page markup, line \d+/],
    ['an inline handler the script writes', { 'js/02-stage/view.js': 'function draw() { return \'<b onchange="save()">\'; }' }, /onchange= in markup the script writes/],
    ['an unquoted inline handler', { 'parts/bar.html': '<b data-command="save" onclick=save()>x</b>' }, /onclick= in the page markup, line \d+/],
    ['an inline handler in capitals', { 'parts/bar.html': '<b data-command="save" ONCLICK="save()">x</b>' }, /onCLICK= in the page markup/],
    ['an unquoted handler in a template the script writes', { 'js/02-stage/view.js': 'function draw(f) { return `<b onInput=${f}>`; }' },
      /onInput= in markup the script writes/],
    ['a handler in a script of the frame', { 'mic-plot.html': FRAME.replace('const _EMBEDDED_SESSION = null;', 'const _EMBEDDED_SESSION = null; document.body.onclick = null;') },
      /\.onclick = in a script of the frame, line 3/],
    ['a handler property set by the script', { 'js/02-stage/view.js': 'function draw(el) { el.onclick = save; el[\'onkeydown\'] = save; }' },
      /\.onclick = in the script, js\/02-stage\/view\.js\n {2}\.onkeydown = in the script/],
    ['a handler attribute set by the script', { 'js/02-stage/view.js': 'function draw(el) { el.setAttribute(\'onclick\', \'save()\'); }' },
      /setAttribute\('onclick'\) in the script/],
    ['a command that only an unrelated string names', {
      ...declarations(d => d.more.push('hall: () => save()')),
      'js/02-stage/view.js': 'function draw() { commit(); return \'hall\'; }',
    }, /commands that no data-command\/-change\/-input\/-keydown\/-outside attribute, declaration or _runCommand call names: hall$/m],
    ['a runner call naming a command the table lacks', { 'js/02-stage/view.js': 'function draw() { _runCommand(\'nope\'); }\nfunction _runCommand() {}' },
      /markup names commands that the command table does not have: nope/],
    ['a deferred part nothing makes', { 'mic-plot.html': FRAME.replace('@include', '@part') }, /deferred parts that no ensurePart call makes: bar/],
    ['a part made that is not deferred', { 'js/02-stage/view.js': 'function draw() { ensurePart(\'bar\'); }\nfunction ensurePart() {}' },
      /ensurePart names parts that page\/mic-plot\.html does not defer: bar/],
    ['a part deferred twice', { 'mic-plot.html': FRAME.replace('<!--@include bar.html-->', '<!--@part bar.html--><!--@part bar.html-->') }, /defers a part twice: bar/],
    ['a command the table does not have', { 'parts/bar.html': '<b data-command="nope">x</b>' }, /markup names commands that the command table does not have: nope/],
    ['a name two modules export', { 'js/02-stage/view.js': "import { commit } from '../01-session/store.js';\nexport function draw() { commit(); }\nexport const save = 1;" },
      /names that two modules export \(give one its own name\): save \(js\/01-session\/store\.js, js\/02-stage\/view\.js\)$/m],
    ['a default export', { 'js/02-stage/view.js': 'export default function draw() {}' }, /js\/02-stage\/view\.js: name what a module exports \(no default export, no export \*\)/],
    // Modules that import each other, however far round, and by a re-export too; each circle named.
    ['two modules that import each other', {
      'js/01-session/store.js': "import { later } from './queue.js';\nexport function save() { commit(); }\nexport function commit() { later(); }",
      'js/01-session/queue.js': "import { commit } from './store.js';\nexport function later() { return commit; }",
    }, /modules that import each other round a circle \([^)]*\):\n {2}js\/01-session\/queue\.js → js\/01-session\/store\.js → js\/01-session\/queue\.js$/m],
    ['a circle of three closed by a re-export', {
      'js/02-stage/view.js': "import { commit } from '../01-session/store.js';\nimport { frame } from './frame.js';\nexport function draw() { commit(); frame(); }",
      'js/02-stage/frame.js': "import { paint } from './paint.js';\nexport function frame() { paint(); }",
      'js/02-stage/paint.js': "export { draw as redraw } from './view.js';\nexport function paint() {}",
    }, /\n {2}js\/02-stage\/frame\.js → js\/02-stage\/paint\.js → js\/02-stage\/view\.js → js\/02-stage\/frame\.js$/m],
    // The linter refuses it too (tests/page/lint-checks.test.js); the bundler stops the build.
    ['an import assigned', { 'js/02-stage/view.js': "import { commit } from '../01-session/store.js';\nexport function draw() { commit = null; }" },
      /js\/02-stage\/view\.js:2:\d+: ERROR: Cannot assign to import "commit"/],
    // Changes in place of another folder's state, and the session's state outside its file.
    ['a folder emptying the session\'s microphones in place', inStage('mics.length = 0'),
      /js\/02-stage\/view\.js draw changes mics in place \(mics\.length =\): the session's state changes only through js\/01-session\/state\.js/],
    ['the session folder splicing the microphones outside their owner', {
      ...SESSION_STATE, 'js/01-session/store.js': "import { mics } from './state.js';\nexport function save() { commit(); }\nexport function commit() { mics.splice(0); }",
    }, /js\/01-session\/store\.js commit changes mics in place \(mics\.splice\(\)\): the session's state changes only through js\/01-session\/state\.js/],
    ['a folder clearing the group selection', inStage('multiMicIds.clear()'), /draw changes multiMicIds in place \(multiMicIds\.clear\(\)\): the session's state/],
    ['a folder replacing a member of the time-alignment settings', inStage('DELAY.ref = []'), /draw changes DELAY in place \(DELAY\.ref =\): the session's state/],
    ['a folder emptying the seating', inStage('INSTRUMENTS.length = 0'),
      /js\/02-stage\/view\.js draw changes INSTRUMENTS in place \(INSTRUMENTS\.length =\), which js\/01-session\/sections\.js owns/],
    ['the other spellings of a change in place', inStage("mics[0] = 1; DELAY.rate += 1; --DELAY.rate; delete DELAY.ref; INSTRUMENTS['sort']()"),
      /\(mics\[…\] =\).*\n.*\(DELAY\.rate \+=\).*\n.*\(--DELAY\.rate\).*\n.*\(delete DELAY\.ref\).*\n.*\(INSTRUMENTS\['sort'\]\(\)\)/],
    // A record of the session reached through a chain, the library's writers or a target.
    ['a member of a record of the session written from another folder', inStage('mics[0].x = 5; mics.find(m => m.id).name = \'\'; INSTRUMENTS[0].z = 3; DELAY.ref.push(1)'),
      /draw changes mics in place \(mics….x =\): the session's state.*\n.*draw changes mics in place \(mics….name =\).*\n.*draw changes INSTRUMENTS in place \(INSTRUMENTS….z =\).*\n.*draw changes DELAY in place \(DELAY….push\(\)\)/],
    ['a record of the session written by the library', inStage('Object.assign(mics[0], { x: 1 }); Reflect.set(mics[0], \'x\', 1); Object.assign({}, mics[0])'),
      /draw changes mics in place \(Object\.assign\(mics…\)\).*\n.*draw changes mics in place \(Reflect\.set\(mics…\)\)[^\n]*$/m],
    ['a record of the session reached by an import under another name or a namespace', {
      ...SESSION_STATE,
      'js/02-stage/view.js': "import { mics as list } from '../01-session/state.js';\nimport * as seating from '../01-session/sections.js';\n" +
        'export function draw() { list.push(1); seating.INSTRUMENTS[0].z = 3; }',
    }, /draw changes mics in place \(list\.push\(\)\): the session's state.*\n.*draw changes seating in place \(seating….z =\), which js\/01-session\/sections\.js owns/],
    ['a record\'s member as a destructuring or for-of target', inStage('[mics[0].x] = [1]; ({ a: mics[0].z } = { a: 1 }); for (mics[0].x of [1]) {}'),
      /\(mics….x =\).*\n.*\(mics….z =\).*\n.*\(for \(mics….x of…\)\)/],
    // The page's own names reached as members of the global object, which no other check sees.
    ['a folder calling one above it through window', { 'js/01-session/store.js': 'function save() { commit(); }\nfunction commit() { window.draw(); }' },
      /js\/01-session\/store\.js commit reaches draw through window: use the name itself/],
    ['a name computed on the global object', { 'js/01-session/store.js': 'function save() { commit(); }\nfunction commit(name) { globalThis[name](); }' },
      /js\/01-session\/store\.js commit reaches globalThis\[…\]: name what it uses/],
    ['a function put on the global object at run time', inStage('self.redraw = draw'), /js\/02-stage\/view\.js draw puts redraw on self: declare it at the top level of its file/],
    // A table of records named by their ids (the input list's columns, …) names each id once.
    ['a table naming one id twice', {
      'js/02-stage/view.js': "import { commit } from '../01-session/store.js';\nconst COLUMNS = [{ id: 'ch', head: 'Ch' }, { id: 'name', head: 'Source' },\n  { id: 'name', head: 'Name' }];\nexport function draw() { commit(); return COLUMNS; }",
    }, /a table names a record by an id it already gave another \(give the record an id of its own, or change the first\):\n {2}js\/02-stage\/view\.js, line 3: id 'name'$/m],
    // An undo entry (a kind of the table `_APPLIERS` of undo.js) built outside the session folder's edits; other
    // objects with a `type` pass.
    ['an undo entry built by hand', {
      'js/01-session/undo.js': "const _APPLIERS = { 'move': e => e, 'layout-set': e => e };",
      'js/02-stage/view.js': "function draw() { commit(); return [{ type: 'move', id: 1 }, { type: 'text' }]; }",
    }, /undo entries built outside js\/01-session\/ \(take them from its edit functions\):\n {2}js\/02-stage\/view\.js: \{ type: 'move' \}$/m],
    ['an undo entry whose key is computed', {
      'js/01-session/undo.js': "const _APPLIERS = { 'move': e => e, 'layout-set': e => e };",
      'js/02-stage/view.js': "function draw() { commit(); return [{ ['type']: 'move' }, { [`type`]: 'layout-set' }, { 'type': 'move' }]; }",
    }, /js\/02-stage\/view\.js: \{ type: 'move' \}\n {2}js\/02-stage\/view\.js: \{ type: 'layout-set' \}\n {2}js\/02-stage\/view\.js: \{ type: 'move' \}$/m],
  ];
  for (const [label, files, message] of rows) {
    const r = await build(writePage(label.replace(/\W+/g, '-'), files));
    assert.equal(r.status, 1, label);
    assert.match(r.err, message, label);
  }
});

test('what the build refuses in the command table and the menus', async () => {
  const rows = [
    // [case, files changed, message]
    ['no layout of the menus', { 'menus.json': null }, /page\/menus\.json is missing/],
    ['a layout that is not JSON', { 'menus.json': '{ menuBar: [] }' }, /page\/menus\.json: .*JSON/],
    ['a command declared without a runner', declarations(d => d.commands.push({ id: 'print', run: null, keys: [{ key: 'p', mod: true }] })),
      /command print has no runner in the command table/],
    ['a key\'s command that reads the element it does not get', declarations(d => { d.commands[0].run = 'el => save(el.dataset.arg)'; }),
      /command save reads the element, which a key or the menu does not give/],
    ['a key\'s command naming a function that takes the element', {
      ...declarations(d => { d.commands[0].run = 'save'; }),
      'js/01-session/store.js': 'export function save(kind) { commit(kind); }\nexport function commit() {}',
    }, /command save reads the element, which a key or the menu does not give/],
    // The runner is the function the command module imports, not another module's of that name.
    ['a key\'s command naming an imported function that takes the element, another module keeping one that does not', {
      ...declarations(d => { d.commands[0].run = 'save'; }),
      'js/01-session/store.js': 'export function save(kind) { commit(kind); }\nexport function commit() {}',
      'js/02-stage/view.js': "import { commit } from '../01-session/store.js';\nexport function draw() { commit(); save(); }\nfunction save() {}",
    }, /command save reads the element, which a key or the menu does not give/],
    ['a label not written as a literal', declarations(d => { delete d.commands[0].label; d.commands[0].raw = "label: 'Sa' + 've'"; }),
      /command save: its label is not written as a literal/],
    ['a misspelt member of an entry', declarations(d => { d.commands[0].raw = 'lable: \'Save\''; }), /command save has an unknown member "lable"/],
    ['a misspelt member', declarations(d => { d.commands[0].keys[0].shfit = true; }), /command save: key 1 has an unknown member "shfit"/],
    ['a key named by nothing', declarations(d => { d.commands[0].keys[0].key = []; }), /command save: key 1 names no key/],
    ['a prevention that means nothing', declarations(d => { d.commands[0].keys[0].prevent = 'yes'; }), /prevent is not "always" or "run"/],
    ['a menu item without a label', declarations(d => { delete d.commands[0].label; }), /command save is in the menu without a label/],
    ['an accelerator the program cannot read', declarations(d => { d.commands[0].menu.accelerator = 'Ctrl+Banana'; }),
      /command save: the accelerator "Ctrl\+Banana" cannot be read/],
    ['one accelerator for two items', declarations(d => {
      d.commands.push({ id: 'load', label: 'Open', menu: { id: 'open', accelerator: 'CmdOrCtrl+S' } });
      d.menuBar[0].items.push('load');
    }), /command load: the accelerator CmdOrCtrl\+S is taken/],
    ['a menu item in no menu', declarations(d => { d.menuBar[0].items = ['close-window']; }), /command save has a menu item in no menu/],
    // A check item's tick comes from its command's checked(): one without the other shows a wrong tick or none.
    ['a check item whose command says nothing of its tick', declarations(d => { d.commands[0].menu.check = true; }),
      /command save: its check item has no checked\(\)/],
    ['a tick for an item that is no check item', declarations(d => { d.commands[0].raw = 'checked: () => true'; }),
      /command save: checked\(\) belongs to a check item/],
    ['a check mark that is not true or false', declarations(d => { d.commands[0].menu.check = 'yes'; d.commands[0].raw = 'checked: () => true'; }),
      /command save: check is not true or false/],
    ['a menu holding what no command puts there', declarations(d => { d.menuBar[0].items.push('print', 'save'); }),
      /menu File: print is not a command declared with a menu item\n {2}menu File: save is in the menu twice/],
    ['keys the shortcuts dialog does not show', declarations(d => { d.shortcutsDialog[0][0].commands = []; }),
      /command save has keys that the shortcuts dialog does not show/],
    ['a dialog line naming a command without keys', declarations(d => { delete d.commands[0].keys; }),
      /the shortcuts dialog's entry "Ctrl\/Cmd \+ S" names save, which has no keys/],
    ['a dialog line of no edition', declarations(d => { d.shortcutsDialog[0][0].edition = 'mobile'; }),
      /the shortcuts dialog's entry "Ctrl\/Cmd \+ S": edition is not "web" or "desktop"/],
  ];
  for (const [label, files, message] of rows) {
    const r = await build(writePage('decl-' + label.replace(/\W+/g, '-'), files));
    assert.equal(r.status, 1, label);
    assert.match(r.err, message, label);
  }
});

// The desktop program's table is made from the same file (src/host/print_documents.cmake).
test('what the build refuses in the print documents', async () => {
  const docs = list => ({ 'print-documents.json': JSON.stringify(list) });
  const rows = [
    // [case, files changed, message]
    ['no print documents', { 'print-documents.json': null }, /page\/print-documents\.json is missing/],
    ['print documents that are not JSON', { 'print-documents.json': '[{ name: "plot" }]' }, /page\/print-documents\.json: .*JSON/],
    ['an object in place of the list', docs({ plot: 'landscape' }), /not a list of documents/],
    ['an orientation of no page', docs([{ name: 'plot', orientation: 'sideways' }]), /document 1 is neither landscape nor portrait/],
    ['a name the program cannot take', docs([{ name: 'Mic Plot', orientation: 'landscape' }]), /document 1 has no name of lower-case letters/],
    ['one document twice', docs([{ name: 'plot', orientation: 'landscape' }, { name: 'plot', orientation: 'portrait' }]),
      /document plot is listed twice/],
    ['a misspelt member', docs([{ name: 'plot', orientaton: 'landscape' }]), /document 1 has an unknown member "orientaton"/],
  ];
  for (const [label, files, message] of rows) {
    const r = await build(writePage('docs-' + label.replace(/\W+/g, '-'), files));
    assert.equal(r.status, 1, label);
    assert.match(r.err, message, label);
  }
});

// The desktop program sends the same file's policy (src/host/security_policy.cmake reads it as the
// build does); tools/serve-www sends it whole as a header.
test('the page holds its security policy before anything it governs, what only a header carries left to the header', async () => {
  const dir = writePage('policy', { 'security-policy.txt': "default-src 'self'\n# the frames that may hold the page\nframe-ancestors 'none'\nimg-src 'self' data:\n" });
  const r = await build(dir);
  assert.equal(r.err, '');
  const html = fs.readFileSync(path.join(dir, 'out', 'index.html'), 'utf8');
  assert.match(html, /^(<!DOCTYPE html>)?\s*<html[^>]*>\s*<head>\n<meta http-equiv="Content-Security-Policy" content="default-src 'self'; img-src 'self' data:">/);
  const server = await startStaticServer(path.join(dir, 'out'), 0, { policy: securityPolicy(dir).header });
  try {
    const base = `http://127.0.0.1:${server.address().port}`;
    assert.equal((await fetch(base + '/index.html')).headers.get('content-security-policy'), "default-src 'self'; frame-ancestors 'none'; img-src 'self' data:");
    assert.equal((await fetch(base + '/native-bridge.js')).headers.get('content-security-policy'), null);
  } finally { server.close(); }

  // Scripts let through by their hashes: the frame's inline script, and in the meta element the
  // main script as a saved page file carries it.
  const hashed = writePage('policy-hashed', { 'security-policy.txt': `script-src 'self' ${scriptHash('const _EMBEDDED_SESSION = null;')}\n` });
  assert.equal((await build(hashed)).err, '');
  const app = fs.readFileSync(path.join(hashed, 'out', 'app.js'), 'utf8');
  assert.match(fs.readFileSync(path.join(hashed, 'out', 'index.html'), 'utf8'), new RegExp(`<meta http-equiv="Content-Security-Policy" content="script-src 'self' ${
    [scriptHash('const _EMBEDDED_SESSION = null;'), scriptHash('\n' + app + '\n')].join(' ').replace(/[+/]/g, '\\$&')}">`));

  const rows = [
    // [case, policy file, message]
    ['no policy', null, /page\/security-policy\.txt is missing/],
    ['only notes', '# nothing yet\n', /page\/security-policy\.txt: no directive/],
    ['two directives on a line', "default-src 'self'; img-src data:\n", /"default-src 'self'; img-src data:" is not a directive and its sources/],
    ['a quote that would end the attribute', 'default-src "self"\n', /is not a directive and its sources/],
    ['one directive twice', "img-src 'self'\nimg-src data:\n", /img-src is given twice/],
    ['scripts without the hash of the frame\'s inline script', "script-src 'self'\n",
      new RegExp(`script-src must list the hashes of the page's inline scripts, in their order:\\n {2}script-src 'self' ${scriptHash('const _EMBEDDED_SESSION = null;').replace(/[+/]/g, '\\$&')}\n`)],
    ['a hash of no script of the frame', `script-src 'self' ${scriptHash('const _EMBEDDED_SESSION = null;')} ${scriptHash('gone();')}\n`,
      /script-src must list the hashes of the page's inline scripts/],
  ];
  for (const [label, policy, message] of rows) {
    const r = await build(writePage('policy-' + label.replace(/\W+/g, '-'), { 'security-policy.txt': policy }));
    assert.equal(r.status, 1, label);
    assert.match(r.err, message, label);
  }
});

test('the architecture notes beside the page folder map every script folder, and their routes and links name files that exist', async () => {
  // The map links to its pages; "Where things are" lists the folders and the routes.
  const map = link => ['# How it is built', '', `See [the tests](${link}) and [where things are](architecture/layout.md).`].join('\n');
  const layout = (folders, route, routes = 'Where to change') => ['# Where things are', '', '    page/',
    ...folders.map(f => `      js/${f}/      what it holds`), '', `## ${routes}`, '', `- saving: \`${route}\`;`, '', '## Next'].join('\n');
  const notes = (folders, route, link, pages = {}) => ({
    '../docs/architecture.md': map(link), '../docs/architecture/layout.md': layout(folders, route), ...pages,
  });
  const all = ['01-session', '02-stage', '10-shell'];
  const store = 'page/js/01-session/store.js', frame = '../page/mic-plot.html';
  const rows = [
    // [case, files, fault or null]
    ['a true map', notes(all, store, frame + '#top', { '../docs/architecture/build.md': `[The map](../architecture.md#top), [the frame](../../page/mic-plot.html).` }), null],
    ['a folder left out', notes(['01-session', '10-shell'], store, frame), /docs\/architecture\/layout\.md:\n {2}page\/js\/02-stage\/ is not in the map/],
    ['a folder that is not there', notes([...all, '08-photo'], store, frame), /the map lists js\/08-photo\/, which is not there/],
    ['a route to a missing file', notes(all, 'page/js/01-session/saving.js', frame), /a route names page\/js\/01-session\/saving\.js, which is not there/],
    ['a link to a missing file', notes(all, store, '../tests/README.md'), /docs\/architecture\.md:\n {2}a link leads to \.\.\/tests\/README\.md, which is not there/],
    ['a page beside the map linking to a missing file', notes(all, store, frame, { '../docs/architecture/host.md': '[the bridge](../../page/bridge.js)' }),
      /docs\/architecture\/host\.md:\n {2}a link leads to \.\.\/\.\.\/page\/bridge\.js, which is not there/],
    ['a map without its "Where things are"', { '../docs/architecture.md': map(frame) }, /docs\/architecture\/layout\.md:\n {2}the map of the folders \("Where things are"\) is missing/],
    ['"Where things are" without its routes', { ...notes(all, store, frame), '../docs/architecture/layout.md': layout(all, store, 'Elsewhere') }, /there is no "Where to change"/],
  ];
  for (const [label, files, fault] of rows) {
    const r = await build(writePage(label.replace(/\W+/g, '-') + '/page', files));
    if (fault) {
      assert.equal(r.status, 1, label);
      assert.match(r.err, fault, label);
    } else {
      assert.equal(r.err, '', label);
      assert.equal(r.status, 0, label);
    }
  }
  // A README beside the page is no map: it is not read.
  const r = await build(writePage('readme-beside/page', { '../README.md': '    page/\n      js/08-photo/   gone' }));
  assert.equal(r.err, '');
  assert.equal(r.status, 0);
});

test('each module keeps its own scope: private names alike in two modules build, and the checks read each on its own', async () => {
  // Tables alike in two modules, and records of two tables, keep their ids apart.
  const dir = writePage('private-names', {
    'js/01-session/store.js': "const seen = new Set();\nconst ROWS = [{ id: 'a' }, { id: 'b', rows: [{ id: 'a' }, { id: 'b' }] }];\n" +
      'function num(v) { return +v; }\nexport function save() { commit(num(seen.size), ROWS); }\nexport function commit() {}',
    'js/02-stage/view.js': "import { commit } from '../01-session/store.js';\nlet seen = 0;\nconst ROWS = [{ id: 'a' }, { id: 'b' }];\n" +
      "function num(v) { return Number(v); }\nexport function draw() { commit(ROWS); seen += num('1'); }",
  });
  const r = await build(dir);
  assert.equal(r.err, '');
  assert.equal(r.status, 0);
});

// A name beginning with `_` is its folder's own: a module of that folder (a numbered one or the
// model) imports it; another folder, or start.js, calls only names without the underscore.
const QUEUE = {
  'js/01-session/queue.js': 'export function _drain() {}\nexport function _pending() { return 0; }',
  'js/01-session/store.js': "import { _drain } from './queue.js';\nexport function save() { commit(); }\nexport function commit() { _drain(); }",
  'js/model/rows.js': 'export function _rowsOf(list) { return list; }\nexport function rowCount(list) { return _rowsOf(list).length; }',
  'js/model/table.js': "import { _rowsOf } from './rows.js';\nexport function table(list) { return _rowsOf(list); }",
};
const VIEW_IMPORTS = "import { commit } from '../01-session/store.js';\n";

test('a name beginning with "_" is imported only within its folder, and the build names each import from outside', async () => {
  const sound = await build(writePage('underscore-own-folder', QUEUE));
  assert.equal(sound.err, '');
  assert.equal(sound.status, 0);
  const rows = [
    // [case, files changed, the imports named]
    ['another folder imports it', { 'js/02-stage/view.js': `${VIEW_IMPORTS}import { _drain } from '../01-session/queue.js';\nexport function draw() { commit(); _drain(); }` },
      ['js/02-stage/view.js imports _drain (js/01-session/queue.js, 01-session/)']],
    ['under a name of its own', { 'js/02-stage/view.js': `${VIEW_IMPORTS}import { _pending as pending } from '../01-session/queue.js';\nexport function draw() { commit(pending()); }` },
      ['js/02-stage/view.js imports _pending (js/01-session/queue.js, 01-session/)']],
    ['a re-export by another folder', { 'js/02-stage/view.js': `${VIEW_IMPORTS}export { _drain as drain } from '../01-session/queue.js';\nexport function draw() { commit(); }` },
      ['js/02-stage/view.js imports _drain (js/01-session/queue.js, 01-session/)']],
    ['a folder importing the model\'s', { 'js/02-stage/view.js': `${VIEW_IMPORTS}import { _rowsOf } from '../model/rows.js';\nexport function draw() { commit(_rowsOf([])); }` },
      ['js/02-stage/view.js imports _rowsOf (js/model/rows.js, model/)']],
    ['start.js, which is outside every folder', {
      'js/start.js': "import { draw } from './02-stage/view.js';\nimport { _drain, _pending } from './01-session/queue.js';\nimport { COMMANDS } from './10-shell/commands.js';\ndraw(); _drain(); _pending(COMMANDS);",
    }, ['js/start.js imports _drain (js/01-session/queue.js, 01-session/)', 'js/start.js imports _pending (js/01-session/queue.js, 01-session/)']],
  ];
  for (const [label, files, imports] of rows) {
    const r = await build(writePage('underscore-' + label.replace(/\W+/g, '-'), { ...QUEUE, ...files }));
    assert.equal(r.status, 1, label);
    assert.equal(r.err, 'build-www: names that begin with "_" imported outside their folder (a name other folders call goes without the underscore):\n  ' +
      imports.join('\n  ') + '\n', label);
  }
});

test('a deferred part travels as a template named after it, its commands checked like the rest', async () => {
  const dir = writePage('deferred', {
    'mic-plot.html': FRAME.replace('@include', '@part'),
    'js/02-stage/view.js': 'function draw() { ensurePart("bar"); }\nfunction ensurePart() {}',
  });
  const r = await build(dir);
  assert.equal(r.err, '');
  assert.equal(r.status, 0);
  assert.match(fs.readFileSync(path.join(dir, 'out', 'index.html'), 'utf8'),
    /<template data-part="bar"><button data-command="save">Save<\/button><\/template>/);
  fs.writeFileSync(path.join(dir, 'parts', 'bar.html'), '<b data-command="openPhoto">x</b>');
  assert.match((await build(dir)).err, /markup names commands that the command table does not have: openPhoto/);
});

test('a folder changes its own state in place, the others through its functions; the store and the browser\'s members are no state', async () => {
  const r = await build(writePage('in-place', {
    ...SESSION_STATE,
    'js/00-base/store.js': 'export const deviceStore = { set() {}, delete() {} };',
    'js/02-stage/view.js': STAGE_IMPORTS + "import { deviceStore } from '../00-base/store.js';\n" + [
      'let marks = [];',
      'const seen = new Set();',
      'export function draw() {',
      '  commit(); marks.push(1); marks.length = 0; marks[0] = 2; seen.add(1); seen.clear(); delete marks.x;',
      '  appendMic({ n: mics.length }); addChair({ at: INSTRUMENTS.length }); if (multiMicIds.has(1)) DELAY.rate.toFixed();',
      '  deviceStore.set("k", 1); deviceStore.delete("k"); window.addEventListener("resize", draw); window.QuorvelNative.open();',
      '  const self = { all: [] }; self.all.push(1); self.draw = draw;',
      '}',
    ].join('\n'),
  }));
  assert.equal(r.err, '');
  assert.equal(r.status, 0);
});

// The web app's screenshots are made from the page itself when the page is built for serving: the
// manifest names each, at its size, and each is that size; a tests' page (--expose) and
// --no-screenshots name none.
test('a build of the page for serving makes the manifest\'s screenshots from the app, wide and narrow', async () => {
  const { decodePng } = require('../../tools/png');
  const out = fs.mkdtempSync(path.join(tmp, 'shots-'));
  try {
    const r = await buildWww([out]);
    assert.equal(r.status, 0, r.err);
    const shots = JSON.parse(fs.readFileSync(path.join(out, 'manifest.webmanifest'), 'utf8')).screenshots;
    assert.deepEqual(shots.map(s => [s.form_factor, s.sizes, s.type]), [['wide', '1600x1000', 'image/png'], ['narrow', '390x844', 'image/png']]);
    for (const s of shots) {
      const png = decodePng(fs.readFileSync(path.join(out, s.src)));
      assert.equal(png.width + 'x' + png.height, s.sizes, s.src);
      // The app drawn, not an empty page: many colours.
      const colours = new Set();
      for (let i = 0; i < png.data.length; i += png.channels * 97) colours.add(png.data.readUIntBE(i, 3));
      assert.ok(colours.size > 50, s.src + ' ' + colours.size);
    }
    for (const flag of ['--expose', '--no-screenshots']) {
      fs.rmSync(out, { recursive: true, force: true });
      assert.equal((await buildWww([flag, out])).status, 0, flag);
      assert.equal(JSON.parse(fs.readFileSync(path.join(out, 'manifest.webmanifest'), 'utf8')).screenshots, undefined, flag);
      assert.equal(fs.existsSync(path.join(out, 'screenshots')), false, flag);
    }
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
});
