// The host bridge script (page/native-bridge.js) against a stand-in of the host's script object.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const SOURCE = fs.readFileSync(path.join(__dirname, '../../page/native-bridge.js'), 'utf8');

// Loads the bridge into a fresh window. `host` is the global script object (or undefined).
function load({ host, userAgent = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15' } = {}) {
  const window = { __QUORVEL__: host, navigator: { userAgent }, Promise, Uint8Array, TextDecoder, Error, TypeError };
  window.window = window;
  const elements = { shortcutsModal: { classes: [], classList: { add(c) { elements.shortcutsModal.classes.push(c); } } } };
  window.document = { getElementById: (id) => elements[id] || null };
  vm.runInNewContext(SOURCE, window);
  return { window, elements };
}

// Objects made inside the page's realm, as plain values of this one.
const plain = (v) => JSON.parse(JSON.stringify(v));

// A host object that records calls; dialogs answer from `answers`.
function fakeHost(answers = {}) {
  const calls = [];
  const listeners = {};
  const host = {
    dialog: {
      save: (o) => { calls.push(['save', plain(o)]); return answers.save instanceof Error ? Promise.reject(answers.save) : Promise.resolve(answers.save); },
      open: (o) => { calls.push(['open', plain(o)]); return answers.open instanceof Error ? Promise.reject(answers.open) : Promise.resolve(answers.open); },
    },
    fs: {
      writeFile: (p, bytes) => { calls.push(['write', p, Array.from(bytes)]); return answers.write instanceof Error ? Promise.reject(answers.write) : Promise.resolve(); },
      readTextFile: (p) => {
        calls.push(['read', p]);
        return answers.text instanceof Error ? Promise.reject(answers.text) : Promise.resolve(answers.text);
      },
    },
    opener: { openUrl: (u) => { calls.push(['openUrl', u]); return Promise.resolve(); } },
    event: { listen: (name, h) => { calls.push(['listen', name]); listeners[name] = h; return Promise.resolve(() => {}); } },
  };
  const fire = (name, payload) => listeners[name] && listeners[name]({ event: name, id: 1, payload });
  return { host, calls, fire, menu: (payload) => fire('menu', payload) };
}

const blob = (text) => ({ arrayBuffer: () => Promise.resolve(new TextEncoder().encode(text).buffer) });

test('the bridge is absent without a complete host object', () => {
  assert.equal(load().window.QuorvelNative, undefined);
  assert.equal(load({ host: { dialog: {} } }).window.QuorvelNative, undefined);
  assert.equal(load({ host: { fs: {} } }).window.QuorvelNative, undefined);
  const { window } = load({ host: { dialog: {}, fs: {} } });
  assert.deepEqual(Object.keys(window.QuorvelNative).sort(),
    ['onOpenFile', 'onStorageChange', 'openExternal', 'openFile', 'platform', 'saveFile', 'storage', 'storageMemoryOnly']);
});

test('the bridge passes on where the host keeps what the page stores, and whether it lasts', () => {
  for (const [app, storage, memoryOnly] of [
    [undefined, 'device', false],
    [{ storage: 'device' }, 'device', false],
    [{ storage: 'read-only' }, 'read-only', true],
    [{ storage: 'in-use' }, 'in-use', true],
    [{ storage: 'memory' }, 'memory', true],
    [{ storage: 'elsewhere' }, 'memory', true],
  ]) {
    const { QuorvelNative } = load({ host: { dialog: {}, fs: {}, app } }).window;
    assert.deepEqual([QuorvelNative.storage, QuorvelNative.storageMemoryOnly], [storage, memoryOnly], JSON.stringify(app));
  }
});

test('platform comes from the user agent', () => {
  for (const [ua, platform] of [
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 'macos'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) Edg/120', 'windows'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'linux'],
    ['macintosh windows', 'linux'],
  ]) {
    assert.equal(load({ host: fakeHost().host, userAgent: ua }).window.QuorvelNative.platform, platform, ua);
  }
});

test('saveFile: default name, filter and the outcome', async (t) => {
  const cases = [
    ['My_Hall_quorvel.json', 'My_Hall_quorvel.json', 'JSON', 'json'],
    ['a//b:c?.html', 'a_b_c_.html', 'HTML', 'html'],
    ['README', 'README', 'README', 'readme'],
    ['notes.', 'notes.', 'TXT', 'txt'],
    ['', 'Quorvel', 'TXT', 'txt'],
    ['tab\there\u0001.csv', 'tab_here_.csv', 'CSV', 'csv'],
    // A name the page made to fit the file systems (255 bytes with its ending) is kept whole.
    ['Ω'.repeat(121) + '_quorvel.json', 'Ω'.repeat(121) + '_quorvel.json', 'JSON', 'json'],
    ['Hall — Ü.json', 'Hall — Ü.json', 'JSON', 'json'],
  ];
  for (const [name, defaultPath, filterName, ext] of cases) {
    await t.test(JSON.stringify(name), async () => {
      const f = fakeHost({ save: '/tmp/picked' });
      const { window } = load({ host: f.host });
      assert.equal(await window.QuorvelNative.saveFile({ name, blob: blob('hi'), mime: 'x/y' }), 'saved');
      assert.deepEqual(f.calls[1], ['save', { defaultPath, filters: [{ name: filterName, extensions: [ext] }] }]);
      assert.deepEqual(f.calls[2], ['write', '/tmp/picked', [104, 105]]);
    });
  }

  await t.test('cancel writes nothing; failures pass through unchanged', async () => {
    const cancelled = fakeHost({ save: null });
    assert.equal(await load({ host: cancelled.host }).window.QuorvelNative.saveFile({ name: 'a.json', blob: blob('x') }), 'cancelled');
    assert.equal(cancelled.calls.filter((c) => c[0] === 'write').length, 0);
    const failure = new Error('forbidden path: /x');
    const refused = fakeHost({ save: '/x', write: failure });
    await assert.rejects(load({ host: refused.host }).window.QuorvelNative.saveFile({ name: 'a.json', blob: blob('x') }), (e) => e === failure);
    assert.throws(() => load({ host: fakeHost().host }).window.QuorvelNative.saveFile({ blob: blob('x') }), TypeError);
  });
});

test('saveFolder: only on a host that writes folders; the picked path and the files go to it', async () => {
  assert.equal(load({ host: fakeHost().host }).window.QuorvelNative.saveFolder, undefined);
  const made = (answers) => {
    const f = fakeHost(answers);
    f.host.fs.writeFolder = (p, files) => {
      f.calls.push(['writeFolder', p, files.map((x) => [x.name, Array.from(x.data)])]);
      return answers.write instanceof Error ? Promise.reject(answers.write) : Promise.resolve();
    };
    return f;
  };
  const files = [{ name: 'Hall: A.ardour', bytes: new Uint8Array([60, 62]) }];
  const f = made({ save: '/home/u/Hall A' });
  assert.equal(await load({ host: f.host }).window.QuorvelNative.saveFolder({ name: 'Hall: A', files }), 'saved');
  assert.deepEqual(f.calls.slice(1), [['save', { defaultPath: 'Hall_ A', filters: [] }], ['writeFolder', '/home/u/Hall A', [['Hall: A.ardour', [60, 62]]]]]);

  const cancelled = made({ save: null });
  assert.equal(await load({ host: cancelled.host }).window.QuorvelNative.saveFolder({ name: 'x', files }), 'cancelled');
  assert.equal(cancelled.calls.some((c) => c[0] === 'writeFolder'), false);
  const failure = new Error('not a folder (or a link to one): /x');
  await assert.rejects(load({ host: made({ save: '/x', write: failure }).host }).window.QuorvelNative.saveFolder({ name: 'x', files }),
    (e) => e === failure);
});

test('openFile: filter, first path, name and text', async () => {
  const cases = [
    [undefined, ['json', 'html'], '/home/u/Plots/hall.json', 'hall.json'],
    [{}, ['json', 'html'], 'C:\\Plots\\hall.json', 'hall.json'],
    [{ extensions: ['csv'] }, ['csv'], ['/a/first.csv', '/b/second.csv'], 'first.csv'],
  ];
  for (const [options, extensions, picked, name] of cases) {
    const f = fakeHost({ open: picked, text: 'content' });
    const result = await load({ host: f.host }).window.QuorvelNative.openFile(options);
    assert.deepEqual(JSON.parse(JSON.stringify(result)), { name, text: 'content' });
    assert.deepEqual(f.calls[1], ['open', { multiple: false, directory: false, filters: [{ name: 'Quorvel session', extensions }] }]);
    assert.deepEqual(f.calls[2], ['read', Array.isArray(picked) ? picked[0] : picked]);
  }
  for (const none of [null, undefined, []]) {
    const f = fakeHost({ open: none });
    assert.equal(await load({ host: f.host }).window.QuorvelNative.openFile(), null);
    assert.equal(f.calls.length, 2, 'nothing is read');
  }
});

test('a host that reads bytes gives them beside the text, so a workbook is not lost to UTF-8', async () => {
  const zip = [0x50, 0x4b, 0x03, 0x04, 0xff, 0xfe, 0x41];
  const f = fakeHost({ open: '/home/u/list.xlsx' });
  f.host.fs.readFile = (p) => { f.calls.push(['readBytes', p]); return Promise.resolve(new Uint8Array(zip)); };
  const { window } = load({ host: f.host });
  const result = await window.QuorvelNative.openFile({ extensions: ['json', 'xlsx'] });
  assert.deepEqual(f.calls.at(-1), ['readBytes', '/home/u/list.xlsx']);
  assert.equal(result.name, 'list.xlsx');
  assert.deepEqual(Array.from(result.bytes), zip);
  assert.equal(result.text, 'PK\u0003\u0004\ufffd\ufffdA');
  const opened = [];
  window.QuorvelNative.onOpenFile((pending) => opened.push(pending));
  f.fire('open-file', { path: '/tmp/book.ods' });
  assert.deepEqual((await opened[0]).name, 'book.ods');
});

test('files given to the program are read like picked ones, each time one arrives', async () => {
  const f = fakeHost({ text: 'content' });
  const { window } = load({ host: f.host });
  const opened = [];
  window.QuorvelNative.onOpenFile((pending) => opened.push(pending.then(plain, (e) => 'failed: ' + e.message)));
  assert.deepEqual(f.calls.at(-1), ['listen', 'open-file']);
  for (const payload of [{ path: '/home/u/Plots/hall.json' }, { path: '' }, {}, null, 'x', { path: 5 }]) f.fire('open-file', payload);
  f.host.fs.readTextFile = () => Promise.reject(new Error('forbidden path: /x'));
  f.fire('open-file', { path: '/x' });
  assert.deepEqual(await Promise.all(opened), [{ name: 'hall.json', text: 'content' }, 'failed: forbidden path: /x']);
});

test('print names the document and the paper to a host that prints', async () => {
  const f = fakeHost();
  assert.equal(load({ host: f.host }).window.QuorvelNative.print, undefined, 'no print without the host\'s');
  const asked = [];
  f.host.webview = { print: (args) => { asked.push(plain(args)); return Promise.resolve(null); } };
  const native = load({ host: f.host }).window.QuorvelNative;
  for (const [name, paper] of [['mic-plot', 'letter'], ['input-list', 'A4'], ['stage-plot'], [undefined]]) {
    await native.print(name, undefined, paper);
  }
  assert.deepEqual(asked, [{ document: 'mic-plot', paper: 'letter' }, { document: 'input-list', paper: 'A4' },
    { document: 'stage-plot' }, {}]);
});

test('storage reports from the host reach the page as true or false only', () => {
  const f = fakeHost();
  const seen = [];
  load({ host: f.host }).window.QuorvelNative.onStorageChange((persistent) => seen.push(persistent));
  for (const payload of [{ persistent: false }, { persistent: 'no' }, null, {}, { persistent: true }]) f.fire('storage', payload);
  assert.deepEqual(seen, [false, true]);
});

test('openExternal needs the opener', async () => {
  const f = fakeHost();
  await load({ host: f.host }).window.QuorvelNative.openExternal(new URL('https://quorvel.app/x'));
  assert.deepEqual(f.calls.at(-1), ['openUrl', 'https://quorvel.app/x']);
  const bare = { dialog: {}, fs: {} };
  await assert.rejects(load({ host: bare }).window.QuorvelNative.openExternal('https://quorvel.app/'), { message: 'shell plugin missing' });
});

test('a menu event hands its id, any text, to the page\'s menu command looked up on arrival', () => {
  const f = fakeHost();
  const { window } = load({ host: f.host });
  assert.deepEqual(f.calls[0], ['listen', 'menu']);
  const seen = [];
  window.menuCommand = (...args) => seen.push(args);   // defined after the bridge ran, as the page does
  for (const id of ['new', 'input-list-xlsx', 'toString', '__proto__', '', undefined, null, 7, { id: 'new' }]) f.menu(id);
  assert.deepEqual(seen, [['new'], ['input-list-xlsx'], ['toString'], ['__proto__'], ['']]);
});

test('the bridge swallows what the page\'s menu command throws, and a page without one', () => {
  const f = fakeHost();
  const { window } = load({ host: f.host });
  assert.doesNotThrow(() => f.menu('undo'));
  window.menuCommand = () => { throw new Error('boom'); };
  assert.doesNotThrow(() => f.menu('undo'));
});

// The host's operation table as its source lists it: {"module", "operation", handler}.
function operationTable() {
  const text = fs.readFileSync(path.join(__dirname, '../../src/host/framework/operations.cpp'), 'utf8');
  return [...text.matchAll(/\{"([a-z_]+)", "([a-z_]+)", [a-z_]+\}/g)].map((m) => `${m[1]}|${m[2]}`).sort();
}

// The bridge over the host's own scripts (src/host/scripts/), the internal one filled in as the
// host fills it, whose calls reach a stand-in of the channel that records each
// "module|operation" and answers as the host would.
function loadOnHostScripts() {
  const invoked = new Set();
  const answers = { 'dialog|save': '/home/u/Hall', 'dialog|open': '/home/u/hall.json', 'fs|read_text_file': 'e30=' };
  const origin = 'quorvel://localhost';
  const channel = {
    postMessage: (text) => {
      const { cmd } = JSON.parse(text);
      invoked.add(cmd);
      return Promise.resolve(JSON.stringify({ ok: true, value: answers[cmd] === undefined ? null : answers[cmd] }));
    },
  };
  const window = { navigator: { userAgent: 'Mozilla/5.0 (X11; Linux x86_64)' }, TextDecoder, TextEncoder, URL, atob, btoa,
    location: { protocol: 'quorvel:', host: 'localhost' }, webkit: { messageHandlers: { quorvelIpc: channel } },
    addEventListener: () => {} };
  window.window = window;
  window.document = { documentElement: {} };
  const context = vm.createContext(window);
  const fill = { __ORIGIN__: origin, __INVOKE_KEY__: 'k'.repeat(20), __WINDOW_LABEL__: 'main', __WEBVIEW_LABEL__: 'main', __STORAGE__: 'device' };
  const internals = fs.readFileSync(path.join(__dirname, '../../src/host/scripts/internals.js'), 'utf8')
    .replace(/__[A-Z_]+__/g, (name) => (name in fill ? JSON.stringify(fill[name]) : name));
  vm.runInContext(internals, context);
  for (const name of ['core.js', 'dialog.js', 'fs.js', 'opener.js']) {
    vm.runInContext(fs.readFileSync(path.join(__dirname, '../../src/host/scripts', name), 'utf8'), context);
  }
  vm.runInContext(SOURCE, context);
  return { native: window.QuorvelNative, invoked, internals: window.__QUORVEL_INTERNALS__ };
}

// What the page can ask of the desktop program is exactly what the host offers: each function of
// the bridge, run once, calls among them every operation of the host's table and nothing else.
test('the page reaches every operation of the host\'s table, and no other', async () => {
  const { native, invoked } = loadOnHostScripts();
  const uses = {
    saveFile: (n) => n.saveFile({ name: 'hall.json', blob: blob('{}') }),
    saveFolder: (n) => n.saveFolder({ name: 'Hall', files: [{ name: 'Hall.ardour', bytes: new Uint8Array([60]) }] }),
    openFile: (n) => n.openFile(),
    onOpenFile: (n) => n.onOpenFile(() => {}),
    onStorageChange: (n) => n.onStorageChange(() => {}),
    openExternal: (n) => n.openExternal('https://quorvel.app/'),
    print: (n) => n.print('mic-plot'),
    keepSession: (n) => n.keepSession('{}'),
  };
  assert.deepEqual(Object.keys(native).filter((k) => typeof native[k] === 'function').sort(), Object.keys(uses).sort());
  for (const use of Object.values(uses)) await use(native);
  const table = operationTable();
  assert.ok(table.length > 0, 'the table is found in its source');
  assert.deepEqual([...invoked].sort(), table);
});

// The program prints once the page has said its document is in place: what the page gives with
// its print runs when the program is about to print (printStarts, just before the engine prints),
// once, and the program's answer waits for it to settle. A step that fails is the program's
// answer (which prints the page as it is and says so).
test('the page\'s step as its printing starts runs once, when the program is about to print', async () => {
  const { native, internals } = loadOnHostScripts();
  const steps = [];
  let layerInPlace;
  const placed = new Promise((resolve) => { layerInPlace = resolve; });
  await native.print('input-list', () => { steps.push('starts'); return placed; });
  assert.deepEqual(steps, [], 'nothing runs before the program prints');
  let answered = false;
  const answer = internals.printStarts().then((a) => { answered = true; return a; });
  await Promise.resolve();
  assert.deepEqual([steps, answered], [['starts'], false], 'the program waits for the page');
  layerInPlace(true);
  assert.equal(await answer, 'ready');
  assert.equal(await internals.printStarts(), 'ready', 'a print the page gave no step for');
  assert.deepEqual(steps, ['starts'], 'the step runs once');
  await native.print('mic-plot', () => { throw new Error('no layer'); });
  await assert.rejects(internals.printStarts(), /no layer/);
});
