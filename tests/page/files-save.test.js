// The data backup and the page file: what they hold, how they are named, and that each opens
// again in a fresh browser with the session unchanged.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, recordToasts, allToasts, captureDownloads, downloads } = require('./harness');

const { openPage, filePage, freshSession } = setup();

// Notes that break naive embedding: a closing script tag, replacement patterns, line and
// paragraph separators, and text outside Latin.
const NOTES = [
  'ends </script><script>window.__pwned = 1</script> here',
  'dollar $& and $1 and $$ and $`',
  'line\u2028sep\u2029para',
  'Größe — 弦楽器 — Скрипка 🎻 “quoted”',
];
const SESSION = {
  session: 'Brannock  Hall\tLive',
  mics: NOTES.map((notes, i) => ({ id: 'm' + i, ch: i + 1, name: 'Mic ' + i, notes, x: i * 2 - 3, z: 4 - i, height: 7 + i })),
  instruments: [{ id: 'p1', label: 'Vln 1', section: 'strings', x: -4, z: 6 }, { id: 'p2', label: 'Harp', section: 'harp', x: 9, z: 12 }],
  panels: [{ x: 1, z: 20, w: 4, t: 0.5, a: 30, h: 6, label: 'G1' }],
  venue: 'studio',
  delay: { ref: ['m0'], tempC: 25, rate: 96000 },
};

// What a reopened page holds of its session.
const live = page => page.evaluate(() => ({
  session: document.getElementById('sessionName').value,
  mics: mics.map(m => [m.id, m.ch, m.name, m.notes, m.x, m.z, m.height]),
  seats: INSTRUMENTS.map(p => [p.id, p.label, p.section]),
  panels: PANELS.map(p => p.label),
  venue: VENUE,
  delay: DELAY,
}));

// A page holding `session` as a file puts it, its timers held and its notices recorded (allToasts):
// the file's one page, or with `opts` (storage at start) a page of its own.
async function withSession(session, opts) {
  const page = opts ? await openHeld(openPage, opts) : await recordToasts(await filePage({ clock: true }));
  await page.evaluate(s => applySessionData(s), session);
  await captureDownloads(page);
  return page;
}

async function saveBoth(page) {
  await page.evaluate(async () => { await saveSessionHtml(); saveSession(); });
  await page.waitForFunction(() => window.__downloads.length === 2);
  const [html, json] = await downloads(page);
  return { html, json };
}

test('both file forms round-trip through a fresh browser with awkward notes', async () => {
  const page = await withSession(SESSION);
  const before = await live(page);
  const { html, json } = await saveBoth(page);
  assert.equal(html.name, 'Brannock_Hall_Live.html');
  assert.equal(html.type, 'text/html');
  assert.equal(json.name, 'Brannock_Hall_Live_quorvel.json');
  assert.equal(json.type, 'application/json');
  assert.deepEqual((await allToasts(page)).map(t => [t.kind, t.text]), [
    ['ok', 'Saved as HTML — open that file to restore this session'],
    ['ok', 'Data backup saved (.json) — restore it anytime with ⬆ Load'],
  ]);

  // The backup: two-space JSON, members in order, no version or save time.
  const backup = JSON.parse(json.text);
  assert.deepEqual(Object.keys(backup), ['session', 'mics', 'instruments', 'panels', 'camera', 'venue', 'delay', 'units', 'format', 'view']);
  assert.ok(json.text.startsWith('{\n  "session": "Brannock  Hall\\tLive",\n  "mics": ['));
  assert.deepEqual(Object.keys(backup.camera).sort(), ['azimuth', 'elevation', 'vh', 'vw', 'zoom']);

  // The page file holds exactly one declaration, a string literal without "<".
  const decl = html.text.split('const _EMBEDDED_SESSION = ');
  assert.equal(decl.length, 2);
  const literal = decl[1].slice(0, decl[1].indexOf(';</script>'));
  assert.ok(literal.startsWith('"') && !literal.includes('<'));
  const embedded = JSON.parse(JSON.parse(literal));
  assert.deepEqual(Object.keys(embedded), ['session', 'mics', 'instruments', 'panels', 'camera', 'venue', 'delay', 'units', 'format', 'view', '_v', '_savedAt']);
  assert.equal(embedded._v, 4);
  assert.deepEqual(page.errors, []);

  // Opened in a fresh browser the page file runs and restores the session as it was, from a
  // folder that holds nothing else (as a file opened from disk).
  const reopened = await openPage({ html: html.text, path: '/saved/Brannock_Hall_Live.html' });
  assert.deepEqual(await live(reopened), before);
  assert.equal(await reopened.evaluate(() => window.__pwned), undefined);
  // The lists travel empty and are rendered again from the session.
  assert.match(html.text, /<div[^>]* id="micList"[^>]*><\/div>/);
  assert.match(html.text, /<select[^>]* id="delayRef"[^>]*><\/select>/);
  assert.equal(await reopened.evaluate(() => document.querySelectorAll('#micList [data-mic-id], #micList .mic-item').length > 0 &&
    document.querySelectorAll('#inputTableBody tr[data-mic-id]').length), 4);
  // The delay reference offers the automatic choice and each microphone again.
  assert.equal(await reopened.evaluate(() => document.getElementById('delayRef').options.length), 5);
  assert.deepEqual(reopened.errors, []);

  // Saving again from the reopened file replaces its session in place.
  await captureDownloads(reopened);
  await reopened.evaluate(() => { commitEdit(editMicEdit(mics[0].id, m => { m.notes = 'second save'; })); saveSessionHtml(); });
  await reopened.waitForFunction(() => window.__downloads.length === 1);
  const [again] = await downloads(reopened);
  assert.equal(again.text.split('const _EMBEDDED_SESSION = ').length, 2);
  await reopened.context().close();
  const third = await openPage({ html: again.text, path: '/again.html' });
  assert.equal(await third.evaluate(() => mics[0].notes), 'second save');
  await third.context().close();

  // The backup opens through ⬆ Load on a page at its start.
  const fresh = await freshSession(page);
  const chooser = fresh.waitForEvent('filechooser');
  await fresh.evaluate(() => loadSession());
  await (await chooser).setFiles({ name: json.name, mimeType: 'application/json', buffer: Buffer.from(json.text) });
  await fresh.waitForFunction(() => mics.length === 4);
  assert.deepEqual(await live(fresh), before);
});

test('a page file carries the spill table empty and the opened file shows it again, row for row', async () => {
  const seats = [['Vln 1', 'strings', -4, 6], ['Vln 2', 'strings', -2, 8], ['Ob 1', 'woodwinds', 1, 14], ['Tp 1', 'brass', 4, 18]]
    .map(([label, section, x, z], i) => ({ id: 'p' + i, label, section, x, z }));
  const page = await withSession({ session: 'Hall', venue: 'hall', room: { volume: 18780, rt60: 2 }, instruments: seats,
    mics: [['Tree C', 0, 2, 11], ['Vln 1 spot', -4, 4, 7], ['Ob spot', 1, 12, 7]].map(([name, x, z, height], i) => ({ id: 'm' + i, ch: i + 1, name, x, z, height })) });
  const spillRows = p => p.evaluate(() => Array.from(document.querySelectorAll('#spillTable tbody > tr'), tr => tr.textContent));
  const shown = await spillRows(page);
  assert.equal(shown.length, 3);
  const { html } = await saveBoth(page);
  await page.context().close();
  assert.match(html.text, /<section[^>]* id="spillTable"[^>]*><\/section>/);
  assert.ok(!/<tr data-mic="m\d"/.test(html.text), 'no rendered spill table row in the file');

  // Opened as a user opens it (nothing shown early for the test), the table fills by itself.
  const reopened = await openPage({ html: html.text, path: '/saved/Hall.html', keepStartupHeld: true });
  await reopened.waitForFunction(n => document.querySelectorAll('#spillTable tbody > tr').length === n, shown.length, { timeout: 20000 });
  assert.deepEqual(await spillRows(reopened), shown);
  assert.deepEqual(reopened.errors, []);
  await reopened.context().close();
});

test('a page file opens with every overlay closed and carries nothing private of the device', async () => {
  const KEY = 'sk-ant-api03-PRIVATE-KEY-0123456789abcdef';
  const hall = { id: 'h1', name: 'PRIVATE HALL Kestrel Rooms', savedAt: 1, venue: 'hall', stageW: 66, stageD: 46, notes: '', instruments: [], panels: [], mics: [] };
  const version = { t: 1, at: 1, name: 'PRIVATE VERSION Mahler 5', n: 1, why: 'load',
    data: JSON.stringify({ session: 'PRIVATE VERSION Mahler 5', mics: [{ id: 'x' }], _v: 4 }) };
  const page = await withSession(SESSION, {
    storage: { quorvel_apikey: KEY, quorvel_device: 'dev-PRIVATE-TOKEN-998877', quorvel_halls: JSON.stringify([hall]), quorvel_history: JSON.stringify([version]) },
  });
  await page.evaluate(key => {
    openTemplatesModal();                  // renders the saved halls
    openHistory();                         // renders the earlier versions
    openSettings();
    toast('a toast on screen', 'info', 60000);
    document.getElementById('viewBanner').removeAttribute('hidden');
    document.body.classList.add('has-fullscreen');
    document.getElementById('saveMenuBtn').click();
    // A key field that wrote the key into its markup.
    const field = document.createElement('input');
    field.id = 'apiKeyInput';
    field.setAttribute('value', key);
    document.body.appendChild(field);
    const img = document.createElement('img');
    img.src = 'data:image/png;base64,iVBORw0KGgo=';
    img.id = 'photoThumb';
    document.body.appendChild(img);
  }, KEY);
  assert.equal(await page.evaluate(() => document.getElementById('tplHallGrid').textContent.includes('PRIVATE HALL')), true);
  await page.evaluate(() => saveSessionHtml());
  await page.waitForFunction(() => window.__downloads.length === 1);
  const [file] = await downloads(page);

  for (const secret of [KEY, 'PRIVATE-TOKEN', 'PRIVATE HALL', 'PRIVATE VERSION']) {
    assert.equal(file.text.includes(secret), false, secret);
  }
  const state = await page.evaluate(text => {
    const doc = new DOMParser().parseFromString(text, 'text/html');
    return {
      activeDialogs: doc.querySelectorAll('.modal-overlay.active').length,
      settingsOpen: doc.getElementById('settingsModal').classList.contains('open'),
      menu: doc.getElementById('saveMenu').style.display,
      banner: doc.getElementById('viewBanner').hasAttribute('hidden'),
      toasts: doc.getElementById('toast-container').children.length,
      fullscreen: doc.body.classList.contains('has-fullscreen'),
      img: [doc.getElementById('photoThumb').hasAttribute('src'), doc.getElementById('photoThumb').style.display],
    };
  }, file.text);
  assert.deepEqual(state, { activeDialogs: 0, settingsOpen: false, menu: 'none', banner: true, toasts: 0, fullscreen: false, img: [false, 'none'] });
  // The live page is untouched by the copy.
  assert.equal(await page.evaluate(() => document.getElementById('settingsModal').classList.contains('open')), true);
});

test('file names and the backup of an empty plot', async () => {
  const page = await withSession({ session: '', mics: [] });
  const { html, json } = await saveBoth(page);
  assert.equal(html.name, 'Quorvel.html');
  assert.equal(json.name, 'Untitled_Session_quorvel.json');
  const backup = JSON.parse(json.text);
  assert.equal(backup.session, '');
  assert.deepEqual(backup.mics, []);
  assert.deepEqual(Object.keys(backup), ['session', 'mics', 'instruments', 'panels', 'camera', 'venue', 'delay', 'units', 'format', 'view']);
});

test('a page whose session slot is gone refuses to save instead of writing into its code', async () => {
  // A page of its own: the test takes the slot out of the page's script.
  const page = await withSession(SESSION, {});
  await page.evaluate(() => {
    for (const s of document.querySelectorAll('script')) {
      if (s.textContent.includes('_EMBEDDED_SESSION')) s.textContent = '/* slot removed */';
    }
    return saveSessionHtml();
  });
  assert.deepEqual(await page.evaluate(() => window.__downloads.length), 0);
  const [t] = await allToasts(page);
  assert.equal(t.kind, 'err');
  assert.match(t.text, /^Couldn’t build the app file: .*Data backup instead\.$/);
});

// Long texts compared by their first difference, shown with a little context.
function sameText(got, want, what) {
  if (got === want) return;
  let i = 0;
  while (i < got.length && got[i] === want[i]) i++;
  assert.fail(`${what}: differs at ${i}: ${JSON.stringify(got.slice(Math.max(0, i - 60), i + 60))} ` +
    `instead of ${JSON.stringify(want.slice(Math.max(0, i - 60), i + 60))}`);
}

// The scripts of a page file as [src, text], with its session declaration blanked, and the font
// files its style names. Read in the page, where findEmbedDecl is at hand.
const fileParts = (page, text) => page.evaluate(text => {
  const doc = text === null ? document : new DOMParser().parseFromString(text, 'text/html');
  const blank = t => { const d = findEmbedDecl(t); return d ? t.slice(0, d.start) + '«session»' + t.slice(d.end) : t; };
  return {
    scripts: Array.from(doc.scripts, s => [s.getAttribute('src'), blank(s.textContent)]),
    fontUrls: Array.from(doc.querySelectorAll('style[id^="fontFaces"]'), s => Array.from(s.textContent.matchAll(/url\(([^)]*)\)/g),
      m => m[1].replace(/^(data:[^,]*,).*/, '$1'))).flat(),
    fontStyles: Array.from(doc.head.querySelectorAll('style[id]'), s => s.id),
  };
}, text);

test('saving carries the page\'s own script and its Latin and symbol faces inline, save after save, and the file asks for no other file', async () => {
  const page = await withSession(SESSION);
  const live = await fileParts(page, null);
  // The page defers its main script from its file in the head; the page file holds that text
  // inline at the end of the body, after the session's declaration, where it runs with the
  // markup parsed.
  const main = await page.evaluate(() => fetch('app.js').then(r => r.text()));
  assert.equal(live.scripts.filter(([src]) => src === 'app.js').length, 1);
  live.scripts = live.scripts.filter(([src]) => src !== 'app.js').concat([[null, '\n' + main + '\n']]);
  assert.match(live.scripts[live.scripts.length - 2][1], /«session»/);
  // The served page: the symbols inline, the letters from its font files (Latin and extended Latin).
  assert.deepEqual(live.fontStyles, ['fontFaces', 'fontFacesMore']);
  const served = live.fontUrls.filter(u => !u.startsWith('data:'));
  assert.ok(served.some(u => /^fonts\/dm-mono-latin-400-normal\.woff2$/.test(u)), served.join(' '));
  assert.ok(served.some(u => /latin-ext/.test(u)), served.join(' '));
  const inline = live.fontUrls.filter(u => u.startsWith('data:')).length;
  assert.ok(inline >= 1);

  await page.evaluate(() => { saveSessionHtml(); saveSessionHtml(); });
  await page.waitForFunction(() => window.__downloads.length === 2);
  const files = await downloads(page);
  for (const [i, file] of files.entries()) {
    const got = await fileParts(page, file.text);
    assert.equal(got.scripts.length, live.scripts.length);
    got.scripts.forEach(([src, text], k) => {
      assert.equal(src, live.scripts[k][0], 'save ' + (i + 1) + ', script ' + k);
      sameText(text, live.scripts[k][1], 'save ' + (i + 1) + ', script ' + k);
    });
    // The Latin faces and the symbols inline; the extended Latin left to the system's faces.
    assert.deepEqual(got.fontStyles, ['fontFaces'], 'save ' + (i + 1));
    assert.deepEqual(got.fontUrls, got.fontUrls.map(() => 'data:font/woff2;base64,'), 'save ' + (i + 1));
    assert.equal(got.fontUrls.length, inline + served.filter(u => !/latin-ext/.test(u)).length, 'save ' + (i + 1));
  }

  // The file, opened elsewhere, asks for nothing beside itself; a file saved from it is the same
  // file, its save time aside.
  const reopened = await openPage({ html: files[0].text, path: '/saved/Brannock_Hall_Live.html' });
  const asked = [];
  reopened.on('request', r => asked.push(r.url()));
  await reopened.reload();
  await reopened.waitForFunction(() => window._initApp && window._initApp.done === true);
  await reopened.evaluate(() => document.fonts.ready.then(() => null));
  const origin = new URL(reopened.url()).origin;
  assert.deepEqual(asked.filter(u => /\.woff2$|\/app\.js$/.test(u) || (!u.startsWith(origin + '/') && !/^(data|blob):/.test(u))), []);
  assert.ok(await reopened.evaluate(() => [...document.fonts].some(f => f.family === 'DM Mono' && f.status === 'loaded')));
  await captureDownloads(reopened);
  await reopened.evaluate(() => saveSessionHtml());
  await reopened.waitForFunction(() => window.__downloads.length === 1);
  const [again] = await downloads(reopened);
  // The save time, and the hash by which the file's policy lets its session's script run, which
  // the time changes (the last of its script sources).
  const noTime = t => t.replace(/\\"_savedAt\\":\d+/, '').replace(/ 'sha256-[^']*'(?=; style-src)/, '');
  sameText(noTime(again.text), noTime(files[0].text), 'saved from the reopened file');
  assert.deepEqual(reopened.errors, []);
});

// The fonts are read and encoded once for the page's life; a read that failed is not kept, so the
// save after it carries them.
test('a font the page cannot read fails that save only: the next save reads it again', async () => {
  // A page of its own, whose fonts no save has read yet.
  const page = await withSession(SESSION, {});
  await page.route(/\.woff2$/, route => route.abort());
  assert.equal(await page.evaluate(() => saveSessionHtml()), undefined);
  assert.match((await allToasts(page)).map(t => t.text).join(' '), /^Couldn’t build the app file/);
  await page.unroute(/\.woff2$/);
  assert.equal(await page.evaluate(() => saveSessionHtml()), 'downloaded');
  const [file] = await downloads(page);
  const got = await fileParts(page, file.text);
  assert.ok(got.fontUrls.length > 0 && got.fontUrls.every(u => u === 'data:font/woff2;base64,'), got.fontUrls.join(' '));
  assert.deepEqual(page.errors, []);
});

// A session with aims, patterns and stereo pairs, as each way in and out must carry it; the first
// pair declares its right microphone (the one at the larger x) its left one.
const AIMED = {
  session: 'Aimed',
  mics: [
    { id: 'l', ch: 1, name: 'ORTF L', x: -0.28, z: 5, pattern: 'cardioid', aim: -55 },
    { id: 'r', ch: 2, name: 'ORTF R', x: 0.28, z: 5, pattern: 'cardioid', aim: 55 },
    { id: 'o', ch: 3, name: 'Out L', x: -16, z: 8, pattern: 'omni' },
    { id: 'p', ch: 4, name: 'Out R', x: 16, z: 8, pattern: 'figure-8', aim: -180 },
  ],
  pairs: [['r', 'l'], ['o', 'p']],
  pairsOrdered: true,
};
const aimed = page => page.evaluate(() => ({ mics: mics.map(m => [m.id, m.pattern, m.aim]), pairs: PAIRS }));

test('aims, patterns and pairs travel through every way in and out: backup, page file, view link, autosave, earlier versions', async () => {
  const page = await withSession(AIMED);
  const want = await aimed(page);
  assert.deepEqual(want, { mics: [['l', 'cardioid', -55], ['r', 'cardioid', 55], ['o', 'omni', undefined], ['p', 'figure-8', -180]],
    pairs: AIMED.pairs });
  const { html, json } = await saveBoth(page);
  assert.deepEqual(JSON.parse(json.text).pairs, AIMED.pairs);
  const hash = await page.evaluate(async () => '#view=' + await packSession(viewPayload()));
  const stored = await page.evaluate(() => { autosaveNow(); return localStorage.getItem('quorvel_autosave'); });
  assert.deepEqual(page.errors, []);

  // The page file, opened in a fresh browser.
  // Each page, once checked, goes back to the file's shared ones.
  const done = async (p, way) => {
    assert.deepEqual(p.errors, [], way);
    await p.context().close();
  };
  const fromHtml = await openPage({ html: html.text, path: '/saved/Aimed.html' });
  assert.deepEqual(await aimed(fromHtml), want, 'page file');
  await done(fromHtml, 'page file');

  // A view link, opened in another browser.
  const viewer = await openPage({ hash });
  await viewer.waitForFunction(() => !document.getElementById('viewBanner').hidden);
  assert.deepEqual(await aimed(viewer), want, 'view link');
  await done(viewer, 'view link');

  // The autosave, restored at the next start.
  const restarted = await openPage({ storage: { quorvel_autosave: stored } });
  assert.deepEqual(await aimed(restarted), want, 'autosave');
  await done(restarted, 'autosave');

  // The backup, through ⬆ Load on the page at its start.
  const fromJson = await freshSession(page);
  const chooser = fromJson.waitForEvent('filechooser');
  await fromJson.evaluate(() => loadSession());
  await (await chooser).setFiles({ name: json.name, mimeType: 'application/json', buffer: Buffer.from(json.text) });
  await fromJson.waitForFunction(() => mics.length === 4);
  assert.deepEqual(await aimed(fromJson), want, 'data backup');
  assert.deepEqual(fromJson.errors, [], 'data backup');

  // An earlier version, restored over another session.
  const versions = await freshSession(page);
  await versions.evaluate(text => { _historySnapshot('', text); applySessionData({ session: 'Other', mics: [{ id: 'x', name: 'X' }] }); restoreHistory(0); }, stored);
  assert.deepEqual(await aimed(versions), want, 'earlier version');
  assert.deepEqual(versions.errors, [], 'earlier version');
});

// What a page shows of the recording-angle view: the preference, the toolbar's toggle, whether
// the mic plot would print the pairs, and what the device keeps.
const angleView = page => page.evaluate(() => ({
  on: showRecordingAngle,
  button: document.getElementById('btnRecAngle').getAttribute('aria-pressed'),
  printed: _plotStereoPairs().length,
  stored: localStorage.getItem('quorvel_recording_angle'),
}));

test('the recording-angle view is kept across a reload and travels in the backup, the page file and a view link', async () => {
  const page = await withSession(AIMED);
  assert.deepEqual(await angleView(page), { on: false, button: 'false', printed: 0, stored: null });
  // Ctrl+Shift+G in the browser, as the toolbar's toggle and the desktop program's View menu.
  await page.keyboard.press('Control+Shift+G');
  assert.deepEqual(await angleView(page), { on: true, button: 'true', printed: 2, stored: '1' });
  const on = await saveBoth(page);
  const onHash = await page.evaluate(async () => '#view=' + await packSession(viewPayload()));
  await page.keyboard.press('Control+Shift+G');
  await captureDownloads(page);
  const off = await saveBoth(page);
  assert.equal(await page.evaluate(() => showRecordingAngle), false);

  // Opens a backup through ⬆ Load on a page whose device kept `pref`.
  const load = async (json, pref) => {
    const p = await openPage(pref === null ? {} : { storage: { quorvel_recording_angle: pref } });
    const chooser = p.waitForEvent('filechooser');
    await p.evaluate(() => loadSession());
    await (await chooser).setFiles({ name: json.name, mimeType: 'application/json', buffer: Buffer.from(json.text) });
    await p.waitForFunction(() => mics.length === 4);
    return p;
  };
  const older = Object.assign({}, on.json, { text: JSON.stringify(Object.assign(JSON.parse(on.json.text), { view: undefined })) });
  // [way in, the page it opens, what it shows]
  const cases = [
    ['a reload keeps the preference', () => openPage({ storage: { quorvel_recording_angle: '1' } }), { on: true, button: 'true', printed: 0, stored: '1' }],
    ['page file saved with the view on', () => openPage({ html: on.html.text, path: '/saved/Aimed.html' }), { on: true, button: 'true', printed: 2, stored: '1' }],
    ['page file saved with it off, opened where it was on', () => openPage({ html: off.html.text, path: '/saved/Aimed.html', storage: { quorvel_recording_angle: '1' } }),
      { on: false, button: 'false', printed: 0, stored: '0' }],
    ['backup with the view on, opened where it was off', () => load(on.json, '0'), { on: true, button: 'true', printed: 2, stored: '1' }],
    ['backup with it off, opened where it was on', () => load(off.json, '1'), { on: false, button: 'false', printed: 0, stored: '0' }],
    ['a backup from before the view travelled keeps the device\'s', () => load(older, '1'), { on: true, button: 'true', printed: 2, stored: '1' }],
    // The recipient of a link sees and prints what was sent, and its own preference stays as it was.
    ['view link sent with the view on', () => openPage({ hash: onHash }), { on: true, button: 'true', printed: 2, stored: null }],
  ];
  assert.equal(JSON.parse(on.json.text).view.recordingAngle, true);
  for (const [name, open, want] of cases) {
    const p = await open();
    if (name.startsWith('view link')) await p.waitForFunction(() => !document.getElementById('viewBanner').hidden);
    assert.deepEqual(await angleView(p), want, name);
    assert.deepEqual(p.errors, [], name);
    await p.context().close();
  }
  assert.deepEqual(page.errors, []);
});
