// ⬆ Load: which texts hold a session, what opening one changes, and that every refusal leaves
// the plot, the seating and the earlier versions exactly as they were.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, recordToasts, allToasts, putSession } = require('./harness');

const { openPage, filePage } = setup();
// The file's one page at its start, its timers held and its notices recorded (allToasts).
const held = async () => recordToasts(await filePage({ clock: true }));
const H = 'const _EMBEDDED_SESSION = ';
const sess = (name, n) => ({ session: name, mics: Array.from({ length: n }, (_, i) => ({ id: name.replace(/\W/g, '') + i, ch: i + 1 })) });
const lit = v => JSON.stringify(JSON.stringify(v)).replace(/</g, '\\u003c');

// The whole state a refused file must leave alone.
const state = page => page.evaluate(() => ({
  session: currentSessionJson().replace(/"_savedAt":\d+,?/, ''),
  history: deviceStore.get('quorvel_history'),
}));

async function pickFile(page, name, text) {
  const chooser = page.waitForEvent('filechooser');
  await page.evaluate(() => loadSession());
  await (await chooser).setFiles({ name, mimeType: 'application/octet-stream', buffer: Buffer.from(text) });
}

test('which texts hold a session', async () => {
  const page = await held();
  const shipped = await page.evaluate(() => fetch('/index.html').then(r => r.text()));
  const A = sess('A', 1), B = sess('B', 2);
  const cases = [
    ['backup', JSON.stringify(A, null, 2), 'A'],
    ['page file', '<html><script>' + H + lit(A) + ';</script></html>', 'A'],
    ['newest declaration wins', '<script>' + H + lit(A) + ';</script><script>' + H + lit(B) + ';</script>', 'B'],
    ['a declaration that does not decode is skipped', '<script>' + H + lit(A) + ';</script><script>' + H + '"\\x41";</script>', 'A'],
    ['older object form', '<script>\n' + H + JSON.stringify(A) + ';\n</script>', 'A'],
    ['older object form run on', '<script>' + H + JSON.stringify(A) + ';var x;</script>', null],
    ['only a seating', JSON.stringify({ instruments: [] }), ''],
    ['shipped page', shipped, null],
    ['JSON array', '[{"mics":[]}]', null],
    ['JSON value', '"mics"', null],
    ['object without lists', '{"session":"x","mics":{}}', null],
    ['backup with text after it', JSON.stringify(A) + '\nthanks!', null],
    ['truncated', JSON.stringify(A).slice(0, 20), null],
    ['empty', '', null],
  ];
  const got = await page.evaluate(list => list.map(([label, text]) => {
    try { const s = parseSessionText(text); return [label, s.session === undefined ? '' : s.session]; } catch (e) { return [label, e.message]; }
  }), cases);
  assert.deepEqual(got, cases.map(([label, , want]) => [label, want === null ? 'no session found' : want]));
});

test('damaged and foreign files are refused with the file name and change nothing', async () => {
  const page = await held();
  await page.evaluate(h => localStorage.setItem('quorvel_history', h), JSON.stringify([{ t: 1, at: 1, name: 'old', n: 1, why: '', data: '{"mics":[{}]}' }]));
  const before = await state(page);
  const files = [
    ['truncated.json', JSON.stringify(sess('T', 3)).slice(0, -7)],
    ['empty.json', ''],
    ['array.json', '[1,2,3]'],
    ['notes.html', '<!DOCTYPE html><p>Rehearsal notes</p>'],
    ['photo.json', '\u0089PNG\r\n\u001a\n\u0000\u0000'],
  ];
  for (const [name, text] of files) {
    await pickFile(page, name, text);
    await page.waitForFunction(n => window.__toasts.some(t => t.text.includes(n)), name);
  }
  assert.deepEqual((await allToasts(page)).map(t => [t.kind, t.text]), files.map(([name]) => ['err',
    'Could not load ' + name + ': no Quorvel session in it. Load a Quorvel .json backup or a saved App file (.html); your current plot is unchanged.']));
  assert.deepEqual(await state(page), before);
  assert.equal(await page.evaluate(() => document.querySelectorAll('body > input[type=file]').length), 0);
});

test('in a browser a spreadsheet table picked in ⬆ Load goes to the table import', async () => {
  const page = await held();
  const before = await state(page);
  const csv = require('node:fs').readFileSync(require('node:path').join(__dirname, 'fixtures/files-input-list.csv'));
  const chooser = page.waitForEvent('filechooser');
  await page.evaluate(() => loadSession());
  await (await chooser).setFiles({ name: 'Gala_input_list.csv', mimeType: 'text/csv', buffer: csv });
  await page.waitForFunction(() => document.getElementById('photoModal').classList.contains('active'));
  assert.deepEqual(await state(page), before, 'nothing changes until the import');
  assert.deepEqual((await allToasts(page)).filter(t => t.kind === 'err'), []);
  assert.equal(await page.evaluate(() => document.querySelectorAll('body > input[type=file]').length), 0);
});

test('a document of another kind picked in ⬆ Load is refused with the kinds that open, not read as a damaged workbook', async () => {
  const page = await held();
  const before = await state(page);
  const { zipped } = require('./sheet-claims');
  const files = [['Brief.docx', zipped([['[Content_Types].xml', '<Types/>'], ['word/document.xml', '<w:document/>']])], ['notes.txt', 'Tree at 3.2 m']];
  for (const [name, bytes] of files) {
    await pickFile(page, name, bytes);
    await page.waitForFunction(n => window.__toasts.some(t => t.text.includes(n)), name);
  }
  assert.deepEqual((await allToasts(page)).map(t => [t.kind, t.text]), files.map(([name]) => ['err', 'Could not open ' + name
    + ': Quorvel opens a Quorvel session (.json, .html), an input list (.csv, .tsv, .tab) or a workbook (.xlsx, .xlsm, .xlsb, .xls, .ods). Your current plot is unchanged.']));
  assert.deepEqual(await state(page), before);
});

test('a reader that fails part-way leaves the plot and the earlier versions untouched', async () => {
  const page = await held();
  const before = await state(page);
  await page.evaluate(() => { sanitizeDelay = () => { throw new Error('bad delay'); }; });
  await pickFile(page, 'late-fault.json', JSON.stringify({ ...sess('Late', 4), instruments: [], panels: [] }));
  await page.waitForFunction(() => window.__toasts.length === 1);
  assert.equal((await allToasts(page))[0].kind, 'err');
  assert.deepEqual(await state(page), before);
});

test('a file that cannot be read is named in a notice and changes nothing', async () => {
  const page = await held();
  const before = await state(page);
  await page.evaluate(() => { _readFileText = () => Promise.reject(new DOMException('gone', 'NotReadableError')); });
  await pickFile(page, 'moved away.json', JSON.stringify(sess('Gone', 2)));
  await page.waitForFunction(() => window.__toasts.length === 1);
  assert.deepEqual(await allToasts(page), [{ kind: 'err', text: 'Could not read moved away.json — your current plot is unchanged.' }]);
  assert.deepEqual(await state(page), before);
  assert.equal(await page.evaluate(() => document.querySelectorAll('body > input[type=file]').length), 0);
});

test('a file past the desktop program\'s 64 MB bound is refused before it is read', async () => {
  const page = await held();
  const before = await state(page);
  const reads = await page.evaluate(async () => {
    window.__reads = 0;
    const read = _readFileText;
    _readFileText = f => { window.__reads++; return read(f); };
    for (const n of [SESSION_FILE_MAX_BYTES + 1, 300 * 1048576]) {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(n)], 'huge.json', { type: 'application/json' }));
      document.getElementById('stage3d').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }
    _readFileText = read;
    return window.__reads;
  });
  await page.waitForFunction(() => window.__toasts.length === 2);
  assert.equal(reads, 0);
  assert.deepEqual((await allToasts(page)).map(t => t.text), [64, 300].map(mb =>
    'Could not load huge.json: it is ' + mb + ' MB, and session files of up to 64 MB are opened — your current plot is unchanged.'));
  assert.deepEqual(await state(page), before);
  assert.deepEqual(page.errors, []);
});

test('opening applies the file by its rules', async () => {
  const page = await held();
  const open = rec => page.evaluate(r => {
    window.__toasts.length = 0;
    const n = _openSessionText(JSON.stringify(r));
    return { n, seats: INSTRUMENTS.length, panels: PANELS.length, name: document.getElementById('sessionName').value, venue: VENUE, cam: [azimuth, elevation, zoom] };
  }, rec);
  await putSession(page, { panels: [{ x: 0, z: 10, w: 4, d: 0.5, a: 0, h: 6, label: 'old' }] }, { keep: true });
  const seats = await page.evaluate(() => INSTRUMENTS.length);
  assert.ok(seats > 10);

  // The microphone in the form is let go, though the file holds one of its id.
  await putSession(page, { mics: [{ id: 'a', name: 'Old' }] }, { keep: true });
  await page.evaluate(() => selectMic('a'));
  await open({ mics: [{ id: 'a', name: 'New' }] });
  assert.deepEqual(await page.evaluate(() => [selectedId, editingId, document.getElementById('editForm').style.display,
    document.querySelectorAll('.mic-card.selected').length]), [null, null, 'none', 0], 'the selection is cleared');
  // A missing seating keeps the current one; a file without gobos removes them.
  let r = await open({ session: 'Untitled Session', mics: [{ id: 'a' }], venue: 'nowhere' });
  assert.deepEqual([r.n, r.seats, r.panels, r.name, r.venue], [1, seats, 0, '', 'hall']);
  // An empty seating empties it.
  r = await open({ mics: [{ id: 'a' }], instruments: [], venue: 'studio', camera: { azimuth: 400, elevation: 5, zoom: 50 } });
  assert.deepEqual([r.seats, r.venue, r.cam], [0, 'studio', [40, 10, 30]]);

  // The caps, counted over the entries as they stand in the file.
  r = await open({ mics: Array.from({ length: 5000 }, (_, i) => ({ id: 'm' + i })), instruments: Array.from({ length: 2000 }, () => ({})),
    panels: Array.from({ length: 60 }, (_, i) => ({ x: i, z: 10, w: 4 })) });
  assert.deepEqual([r.n, r.seats, r.panels], [5000, 2000, 60], 'at the caps');
  const mics = Array.from({ length: 6000 }, (_, i) => (i % 1000 === 0 ? 'not a mic' : { id: 'm' + i }));
  const instruments = Array.from({ length: 2500 }, (_, i) => ({ id: 'p' + i }));
  const panels = [null, 'x', ...Array.from({ length: 70 }, (_, i) => ({ x: i, z: 10, w: 4 }))];
  r = await open({ mics, instruments, panels });
  assert.deepEqual([r.n, r.seats, r.panels], [4995, 2000, 60]);

  // Through ⬆ Load: a seating without microphones is a session too.
  await page.evaluate(() => { window.__toasts.length = 0; });
  await pickFile(page, 'seating.json', JSON.stringify({ instruments: [{ id: 'solo', label: 'Solo' }] }));
  await page.waitForFunction(() => window.__toasts.length === 1);
  assert.deepEqual(await allToasts(page), [{ kind: 'ok', text: 'Session loaded · 0 mics. Undo brings back the plot it replaced, which is also in Settings → Earlier versions.' }]);
  assert.deepEqual(await page.evaluate(() => [mics.length, INSTRUMENTS.map(p => p.label)]), [0, ['Solo']]);

  // A value held within its range or put back is named in the notice.
  await page.evaluate(() => { window.__toasts.length = 0; });
  await pickFile(page, 'held.json', JSON.stringify({ session: 'Held', stage: { w: 1e308, d: 46 }, dynamic: 'fff', mics: [{ id: 'a', ch: 1, name: 'Tree', gain: 300 }] }));
  await page.waitForFunction(() => window.__toasts.length === 1);
  assert.deepEqual(await allToasts(page), [{ kind: 'info', text: 'Session loaded · 1 mic · the file’s stage width 1e308 ft is more than 200 ft; kept 200 ft' +
    ' · the file’s dynamic "fff" is none of pp, mf, ff; kept ff · CH1 Tree: the file’s gain 300 dB is more than 100 dB; kept 100 dB.' +
    ' Undo brings back the plot it replaced.' }]);
  assert.deepEqual(await page.evaluate(() => [getStageW(), DYNAMIC, mics[0].gain]), [200, 'ff', 100]);
});

test('the plot being replaced is kept among the earlier versions', async () => {
  const page = await held();
  const versions = () => page.evaluate(() => storedVersions().map(h => [h.why, h.n, JSON.parse(h.data).session]));
  await page.evaluate(() => renameSession('Mine'));
  const n = await page.evaluate(() => mics.length);
  await page.evaluate(() => _openSessionText(JSON.stringify({ session: 'Empty', mics: [] })));
  assert.deepEqual(await versions(), [['load', n, 'Mine']]);
  // With no microphones on the plot nothing is stored.
  await page.evaluate(() => _openSessionText(JSON.stringify({ session: 'Next', mics: [{ id: 'n' }] })));
  assert.deepEqual(await versions(), [['load', n, 'Mine']]);
});

test('inside the host ⬆ Load goes through the native open dialog', async () => {
  const page = await openHeld(openPage, {
    init: () => {
      window.__answers = [];
      window.__opened = [];
      window.QuorvelNative = {
        platform: 'linux',
        saveFile: () => Promise.resolve('saved'),
        openFile: opts => { window.__opened.push(opts); return window.__answers.shift()(); },
        openExternal: () => Promise.resolve(),
      };
    },
  });
  const before = await state(page);
  // The stand-in answers at once, so a few turns of the microtask queue settle the whole open.
  const run = answer => page.evaluate(async a => {
    window.__toasts.length = 0;
    window.__answers.push(a === 'reject' ? () => Promise.reject(new Error('portal gone')) : () => Promise.resolve(a));
    loadSession();
    for (let i = 0; i < 20; i++) await Promise.resolve();
    return window.__toasts.map(t => [t.kind, t.text]);
  }, answer);
  assert.deepEqual(await run(null), []);
  assert.deepEqual(await run('reject'), [['err', 'Could not open file: portal gone']]);
  assert.deepEqual(await run({ name: 'x.html', text: '<html></html>' }),
    [['err', 'Could not load that file: no Quorvel session in it — your current plot is unchanged.']]);
  assert.deepEqual(await state(page), before);
  assert.deepEqual(await run({ name: 'b.json', text: JSON.stringify(sess('Host', 2)) }), [['ok', 'Session loaded · 2 mics. Undo brings back the plot it replaced, which is also in Settings → Earlier versions.']]);
  assert.deepEqual(await page.evaluate(() => window.__opened), Array(4).fill({ extensions: ['json', 'html', 'xlsx', 'xlsm', 'xls', 'ods'] }));
  assert.equal(await page.evaluate(() => document.querySelectorAll('body > input[type=file]').length), 0);
});

// The desktop program names the file it was started with to the page, which then reads it through
// the host: until the read settles the window shows that name, never the session it starts with.
test('started with a file, the page shows the file\'s name until it is read', async () => {
  const NAME = 'Spring Hall "2".json';
  const host = () => {
    window.__QUORVEL__ = {
      app: { opening: 'Spring Hall "2".json' },
      dialog: {},
      fs: { readFile: () => new Promise((resolve, reject) => { window.__read = { resolve, reject }; }) },
      event: {
        listen: (name, handler) => {
          if (name === 'open-file') Promise.resolve().then(() => handler({ payload: { path: '/home/u/Spring Hall "2".json' } }));
          return Promise.resolve(() => Promise.resolve());
        },
      },
    };
  };
  const cases = [
    ['read', p => p.evaluate(t => window.__read.resolve(new TextEncoder().encode(t)), JSON.stringify(sess('Spring', 2))),
      { session: 'Spring', mics: 2, toast: 'Session loaded · 2 mics. Undo brings back the plot it replaced, which is also in Settings → Earlier versions.' }],
    ['refused by the host', p => p.evaluate(() => window.__read.reject('cannot read the file: No such file or directory')),
      { session: 'Host', mics: 1, toast: 'Could not open ' + NAME + ': cannot read the file: No such file or directory' }],
  ];
  for (const [what, settle, want] of cases) {
    const page = await openHeld(openPage, { init: host, embed: sess('Host', 1), keepStartupHeld: true });
    await page.waitForFunction(() => window.__read);
    const shown = await page.evaluate(() => ({
      opening: document.documentElement.classList.contains('opening-file'),
      over: getComputedStyle(document.body, '::after').content,
      name: getComputedStyle(document.getElementById('sessionName')).visibility,
      stage: getComputedStyle(document.getElementById('coordDisplay')).visibility,
    }));
    assert.equal(shown.opening, true, what);
    assert.match(shown.over, /Opening.*Spring Hall \\?"2\\?"\.json/, what);
    assert.deepEqual([shown.name, shown.stage], ['hidden', 'hidden'], `${what}: the session it starts with is hidden`);
    await page.evaluate(() => switchTab('stageplot'));
    await settle(page);
    await page.waitForFunction(() => !document.documentElement.classList.contains('opening-file'));
    assert.equal(await page.evaluate(() => liveSessionName()), want.session, what);
    assert.deepEqual((await allToasts(page)).map(t => t.text), [want.toast], what);
    assert.equal(await page.evaluate(() => document.documentElement.getAttribute('style')), null, `${what}: nothing of it stays`);
    // The Mic List's tab counts the plot handed over while another tab is open.
    assert.equal(await page.evaluate(() => document.querySelector('#tab-btn-mics .tab-count').textContent), String(want.mics), what);
  }
});

// A file opened while the microphone form holds typing that no save has taken asks first, with the
// question closing asks (unsavedWork), and changes nothing until the answer; "Open anyway" opens
// it as one step, the notice says where the plot it replaced is, and Undo brings that plot back.
// Each way a file comes in: ⬆ Load's file chooser, a file dropped on the page, and in the desktop
// program File ▸ Open and a file the host hands over (a second start with a file).
test('a file opened while the form holds typing asks first, and the plot it replaces comes back with Undo', async () => {
  const MINE = { session: 'Mine', mics: [{ id: 'm1', ch: 1, name: 'Tree L', x: -3, z: 8 }, { id: 'm2', ch: 2, name: 'Tree R', x: 3, z: 8 }] };
  const OTHER = JSON.stringify(sess('Other', 3));
  const host = () => {
    window.__QUORVEL__ = {
      dialog: { open: () => Promise.resolve('/home/u/other.json') },
      fs: { readFile: () => Promise.resolve(new TextEncoder().encode(window.__fileText)) },
      event: { listen: (name, handler) => { if (name === 'open-file') window.__handOver = handler; return Promise.resolve(() => {}); } },
    };
  };
  const drop = page => page.evaluate(text => {
    const data = new DataTransfer();
    data.items.add(new File([text], 'other.json', { type: 'application/json' }));
    const over = new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true });
    document.getElementById('stage3d').dispatchEvent(over);
    window.__overTaken = over.defaultPrevented;
    document.getElementById('stage3d').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, OTHER);
  const WAYS = [
    ['⬆ Load in a browser', null, page => pickFile(page, 'other.json', OTHER)],
    ['a file dropped on the page', null, drop],
    ['File ▸ Open in the desktop program', { init: host }, page => page.evaluate(t => { window.__fileText = t; loadSession(); }, OTHER)],
    ['a file the desktop program hands over', { init: host }, page => page.evaluate(t => { window.__fileText = t; window.__handOver({ payload: { path: '/home/u/other.json' } }); }, OTHER)],
  ];
  // The ways of a browser on the file's page, the desktop program's on pages of their own.
  for (const [way, opts, open] of WAYS) {
    const page = opts ? await openHeld(openPage, opts) : await held();
    await page.evaluate(s => { applySessionData(s); window.__toasts.length = 0; }, MINE);
    await page.click('#micList .mic-card[data-mic-id="m2"]');
    await page.fill('#f_name', 'Tree R (typed)');
    const asked = await page.evaluate(() => unsavedWork());
    await open(page);
    await page.waitForFunction(() => window.__toasts.length > 0);
    const [question] = await allToasts(page);
    assert.equal(question.kind, 'err', way);
    assert.ok(question.text.startsWith(asked.slice(0, asked.indexOf('.') + 1) + ' Opening other.json loses them'), `${way}: ${question.text}`);
    assert.deepEqual(await page.evaluate(() => [liveSessionName(), mics.length, f_name.value, storedVersions().length]), ['Mine', 2, 'Tree R (typed)', 0],
      `${way}: nothing changes until the answer`);
    if (way === 'a file dropped on the page') assert.equal(await page.evaluate(() => window.__overTaken), true, 'the engine does not open the dropped file');

    await page.evaluate(() => { window.__toasts.length = 0; });
    await page.click('#toast-container .toast button >> text=Open anyway');
    assert.deepEqual(await page.evaluate(() => [liveSessionName(), mics.length]), ['Other', 3], way);
    assert.deepEqual(await allToasts(page), [{ kind: 'ok',
      text: 'Session loaded · 3 mics. Undo brings back the plot it replaced, which is also in Settings → Earlier versions.' }], way);
    assert.deepEqual(await page.evaluate(() => storedVersions().map(h => [h.why, JSON.parse(h.data).session])), [['load', 'Mine']], way);

    // The notice's Undo, then the toolbar's Redo and Undo again.
    await page.click('#toast-container .toast button >> text=Undo');
    const back = () => page.evaluate(() => [liveSessionName(), mics.map(m => m.name), btnRedo.disabled]);
    assert.deepEqual(await back(), ['Mine', ['Tree L', 'Tree R'], false], way);
    await page.evaluate(() => redo());
    assert.deepEqual(await page.evaluate(() => [liveSessionName(), mics.length]), ['Other', 3], way);
    await page.evaluate(() => undo());
    assert.deepEqual(await back(), ['Mine', ['Tree L', 'Tree R'], false], way);
    assert.deepEqual(page.errors, [], way);
  }
});
