// View-only plot links: making and copying them, opening them in another browser, what view-only
// mode keeps off the device, and the address fragments the page answers to.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const zlib = require('node:zlib');
const { setup, openHeld, recordToasts, allToasts, toasts } = require('./harness');

const { openPage, filePage, freshSession } = setup();
const b64url = buf => Buffer.from(buf).toString('base64url');

// The clipboard takes the text into window.__copied, or refuses when window.__noCopy is set
// (and so does the copy command).
const CLIPBOARD = () => {
  window.__copied = [];
  const accept = t => { if (window.__noCopy) return Promise.reject(new Error('denied')); window.__copied.push(t); return Promise.resolve(); };
  Object.defineProperty(Navigator.prototype, 'clipboard', { get: () => ({ writeText: accept }) });
  const exec = Document.prototype.execCommand;
  Document.prototype.execCommand = function (c, ...rest) { return c === 'copy' && window.__noCopy ? false : exec.call(this, c, ...rest); };
};
const NO_STREAMS = () => { delete window.CompressionStream; delete window.DecompressionStream; };

const PLOT = {
  session: 'Gala “Opening” Night',
  mics: [{ id: 'l', ch: 1, name: 'Tree L', notes: 'Größe' }, { id: 'r', ch: 2, name: 'Tree R' }],
  instruments: [{ id: 'v', label: 'Vln 1' }],
  panels: [{ x: 0, z: 20, w: 4, label: 'G' }],
  venue: 'studio',
  camera: { azimuth: 123, elevation: 40, zoom: 9 },
};
const OWN = JSON.stringify({ session: 'Mine', mics: [{ id: 'own', name: 'My Spot' }], venue: 'hall', panels: [], _savedAt: 1, _v: 4 });

// The file's one page at its start, with the clipboard above, its timers held and its notices
// recorded (allToasts).
async function held() {
  const page = await recordToasts(await filePage({ clock: true, init: CLIPBOARD }));
  await page.evaluate(() => { window.__copied = []; });
  return page;
}

// Puts `session` on a page and shares it: { page, link copied, toasts shown }: the file's page, or
// without the compression streams one of its own. `on`: the page of an earlier link, which makes
// this one with the settings it was opened with (noStreams).
async function makeLink(session, opts = {}) {
  const page = opts.on || (opts.noStreams ? await openHeld(openPage, { init: `(${CLIPBOARD})();(${NO_STREAMS})();` }) : await held());
  if (opts.on) await page.evaluate(() => { window.__toasts = []; window.__copied = []; });
  await page.evaluate(s => applySessionData(s), session);
  await page.evaluate(() => shareViewLink());
  await page.waitForFunction(() => window.__toasts.length > 0);
  return { page, link: await page.evaluate(() => window.__copied[0]), toasts: await allToasts(page) };
}

const viewer = page => page.evaluate(() => ({
  viewOnly: viewOnly,
  banner: document.getElementById('viewBanner').hidden ? null : document.getElementById('viewBannerText').textContent,
  mics: mics.map(m => m.name),
  seats: INSTRUMENTS.map(p => p.label),
  venue: VENUE,
  hash: location.hash.slice(0, 6),
}));

test('a link in either format opens the plot in another browser, and nothing reaches its storage', async () => {
  for (const noStreams of [false, true]) {
    const made = await makeLink(PLOT, { noStreams });
    const { link, toasts } = made;
    // Pages done with go back to the file's shared ones, to be reset for the next.
    await made.page.context().close();
    assert.equal(link.slice(0, link.indexOf('#view=') + 7), 'http://127.0.0.1:' + new URL(link).port + '/index.html#view=' + (noStreams ? 'j' : 'z'));
    assert.deepEqual(toasts, [{ kind: 'ok', text: 'View-only link copied. Paste it into a message or email; it opens this plot in any browser.' }]);

    const page = await openPage({ hash: link.slice(link.indexOf('#')), clock: true, storage: { quorvel_autosave: OWN } });
    await page.waitForFunction(() => !document.getElementById('viewBanner').hidden);
    assert.deepEqual(await viewer(page), {
      viewOnly: true, banner: 'Viewing “Gala “Opening” Night” · 2 mics. Changes aren’t saved.',
      mics: ['Tree L', 'Tree R'], seats: ['Vln 1'], venue: 'studio', hash: '#view=',
    });
    assert.notEqual(await page.evaluate(() => azimuth), 123, 'a link carries no camera');
    // Edits, timers and leaving the page write nothing while the plot is only viewed.
    await page.evaluate(() => { commitEdit(editMicEdit(mics[0].id, m => { m.name = 'edited'; })); autosaveNow(); flushAutosave(); window.dispatchEvent(new Event('pagehide')); });
    await page.clock.runFor(11 * 60000);
    assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_autosave')), OWN);
    assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_history')), null);
    await page.context().close();
  }
});

test('sharing refuses an empty plot and a plot too large for a link', async () => {
  const empty = await makeLink({ session: '', mics: [] });
  assert.deepEqual(empty.toasts, [{ kind: 'info', text: 'Add some mics first, then share the plot.' }]);
  assert.equal(empty.link, undefined);

  const TOO_LARGE = 'This plot is too large to travel in a link: it would not open on the other side. Use ⬇ Save → App file and send that instead.';
  // Over the receiver's 4 MiB inflate cap, however well it compresses.
  const big = { session: 'Big', mics: Array.from({ length: 5000 }, (_, i) => ({ id: 'm' + i, notes: 'n'.repeat(900) })) };
  const over = await makeLink(big, { on: empty.page });
  assert.equal(over.link, undefined);
  assert.deepEqual(over.toasts, [{ kind: 'err', text: TOO_LARGE }]);
  // Uncompressed, an address over a megabyte that some browsers would cut.
  const mid = { session: 'Mid', mics: Array.from({ length: 1000 }, (_, i) => ({ id: 'm' + i, notes: 'n'.repeat(900) })) };
  const long = await makeLink(mid, { noStreams: true });
  assert.equal(long.link, undefined);
  assert.deepEqual(long.toasts, [{ kind: 'err', text: TOO_LARGE }]);
  // Long but fine: a warning sentence, and the link is copied.
  const some = { session: 'Some', mics: Array.from({ length: 40 }, (_, i) => ({ id: 'm' + i, notes: String(i).repeat(200).slice(0, 300) })) };
  const ok = await makeLink(some, { on: long.page });
  const k = Math.round(ok.link.length / 1000);
  assert.ok(ok.link.length > 12000);
  assert.deepEqual(ok.toasts, [{ kind: 'ok', text: 'View-only link copied. Paste it into a message or email; it opens this plot in any browser. ' +
    'It’s long (' + k + 'k characters), so if a chat app cuts it off, email it or send the app file.' }]);
});

test('when the clipboard refuses, the link waits behind a Copy link button', async () => {
  const page = await held();
  await page.evaluate(() => { window.__noCopy = true; shareViewLink(); });
  await page.waitForFunction(() => window.__toasts.length === 1);
  assert.deepEqual(await allToasts(page), [{ kind: 'info', text: 'Link ready.' }]);
  await page.evaluate(() => { window.__noCopy = false; });
  await page.click('#toast-container .toast button');
  await page.waitForFunction(() => window.__toasts.length === 2);
  assert.deepEqual((await allToasts(page))[1], { kind: 'ok', text: 'Link copied' });
  assert.match(await page.evaluate(() => window.__copied[0]), /#view=z[\w-]{8,}$/);
});

test('damaged, oversized and unsupported links give the device its own session back', async () => {
  const DAMAGED = 'This shared link is incomplete or damaged. Ask for it again, or for the saved app file.';
  const TOO_LARGE = 'This shared link is too large to open: it unpacks to more than 4 MiB. Ask for the saved app file instead.';
  const bomb = 'z' + b64url(zlib.deflateRawSync(Buffer.from('{"mics":[],"x":"' + ' '.repeat(4194304) + '"}')));
  const cases = [
    ['#view=jnotbase64!!', null],                                                  // not a view link at all
    ['#view=j' + b64url('{"mics":{}}'), DAMAGED],
    ['#view=j' + b64url('[1,2,3,4,5,6]'), DAMAGED],
    ['#view=z' + b64url(Buffer.from('garbage that does not inflate')), DAMAGED],
    ['#view=' + bomb, TOO_LARGE],
  ];
  for (const [hash, message] of cases) {
    // The clock stands still, so every notice stays on screen.
    const page = await openPage({ hash, storage: { quorvel_autosave: OWN }, clock: true });
    if (message) await page.waitForFunction(() => document.querySelector('#toast-container .toast-err'));
    const t = (await toasts(page)).filter(x => x.kind === 'err').map(x => x.text);
    assert.deepEqual(t, message ? [message] : [], hash.slice(0, 20));
    const v = await viewer(page);
    assert.deepEqual([v.viewOnly, v.banner, v.mics], [false, null, ['My Spot']], hash.slice(0, 20));
    await page.context().close();
  }
  // A plain link past the cap is longer than an address the browser takes: its unpacking refuses it as too large.
  const plain = await openPage({ storage: { quorvel_autosave: OWN }, clock: true });
  assert.equal(await plain.evaluate(body => unpackSession('j' + body).then(() => 'opened', e => e instanceof LinkTooLarge),
    b64url('{"mics":[],"x":"' + ' '.repeat(4194304) + '"}')), true);
  await plain.context().close();
  const old = await openPage({ hash: '#view=z' + b64url(zlib.deflateRawSync('{"mics":[]}')), storage: { quorvel_autosave: OWN },
    init: NO_STREAMS, clock: true });
  await old.waitForFunction(() => document.querySelector('#toast-container .toast-err'));
  assert.deepEqual((await toasts(old)).filter(x => x.kind === 'err').map(x => x.text),
    ['This browser is too old to open shared links (iOS 16.4 or newer, or a current Chrome). Ask for the saved app file instead.']);
});

test('Keep a copy keeps the previous session first, and asks when it cannot', async () => {
  const { link } = await makeLink({ ...PLOT, mics: PLOT.mics.slice(0, 1) });
  const hash = link.slice(link.indexOf('#'));
  const page = await openHeld(openPage, { hash, storage: { quorvel_autosave: OWN } });
  await page.waitForFunction(() => !document.getElementById('viewBanner').hidden);
  assert.match((await viewer(page)).banner, / · 1 mic\. /);
  await page.click('#viewBanner >> text=Keep a copy');
  assert.deepEqual(await allToasts(page), [{ kind: 'ok', text: 'Saved on this device. Your previous session is in Settings → Earlier versions.' }]);
  const after = await page.evaluate(() => ({
    hash: location.hash, viewOnly: viewOnly,
    stored: JSON.parse(localStorage.getItem('quorvel_autosave')).mics.map(m => m.name),
    versions: storedVersions().map(h => [h.why, JSON.parse(h.data).session]),
  }));
  assert.deepEqual(after, { hash: '', viewOnly: false, stored: ['Tree L'], versions: [['shared', 'Mine']] });

  // A storage that refuses the earlier versions: the previous session is not overwritten unasked.
  const full = await openHeld(openPage, { hash, storage: { quorvel_autosave: OWN },
    init: () => { const set = Storage.prototype.setItem; Storage.prototype.setItem = function (k, v) { if (k === 'quorvel_history') throw new DOMException('full', 'QuotaExceededError'); return set.call(this, k, v); }; } });
  await full.waitForFunction(() => !document.getElementById('viewBanner').hidden);
  await full.click('#viewBanner >> text=Keep a copy');
  const [ask] = await allToasts(full);
  assert.equal(ask.kind, 'err');
  assert.match(ask.text, /couldn’t be kept among the earlier versions/);
  assert.equal(await full.evaluate(() => localStorage.getItem('quorvel_autosave')), OWN);
  assert.equal(await full.evaluate(() => viewOnly), true);
  await full.click('#toast-container .toast >> text=Replace anyway');
  assert.deepEqual(await full.evaluate(() => [viewOnly, JSON.parse(localStorage.getItem('quorvel_autosave')).mics.map(m => m.name)]), [false, ['Tree L']]);
});

test('a pending edit reaches the device before a shared plot replaces it; opening a file ends the view', async () => {
  const made = await makeLink(PLOT);
  const hash = made.link.slice(made.link.indexOf('#'));
  const page = await recordToasts(await freshSession(made.page));
  await page.evaluate(() => renameSession('Pending edit'));
  await page.evaluate(h => { location.hash = h; }, hash);
  await page.waitForFunction(() => !document.getElementById('viewBanner').hidden);
  await page.evaluate(() => { window.__stored = () => JSON.parse(localStorage.getItem('quorvel_autosave')).session; });
  const stored = () => page.evaluate(() => window.__stored());
  assert.equal(await stored(), 'Pending edit');
  // A second link while viewing writes nothing.
  await page.evaluate(() => commitEdit(editMicEdit(mics[0].id, m => { m.name = 'changed'; })));
  await page.evaluate(h => { location.hash = ''; location.hash = h; }, hash);
  await page.waitForFunction(() => mics[0].name === 'Tree L');
  assert.equal(await stored(), 'Pending edit');
  // Opening a file: view-only ends, and the device's own session is the one kept.
  await page.evaluate(() => _openSessionText(JSON.stringify({ session: 'From file', mics: [{ id: 'f' }] })));
  assert.deepEqual(await page.evaluate(() => [viewOnly, document.getElementById('viewBanner').hidden, location.hash,
    storedVersions().map(h => [h.why, JSON.parse(h.data).session])[0]]), [false, true, '', ['load', 'Pending edit']]);

  // Restoring an earlier version ends the view too, and the restored session is stored.
  await page.evaluate(h => { location.hash = h; }, hash);
  await page.waitForFunction(() => !document.getElementById('viewBanner').hidden);
  await page.evaluate(() => restoreHistory(0));
  assert.deepEqual(await page.evaluate(() => [viewOnly, document.getElementById('viewBanner').hidden, location.hash, window.__stored()]),
    [false, true, '', 'Pending edit']);
});

test('links point at the published edition inside the host; the app fragments open their dialogs', async () => {
  const cases = [
    ['#view=z12345678', 'z12345678'], ['#view=z1234567', ''], ['#view=j-_aZ09-_', 'j-_aZ09-_'], ['#view=z1234567=', ''], ['#view=y12345678', ''], ['view=z12345678', ''],
  ];
  const page = await held();
  assert.deepEqual(await page.evaluate(c => c.map(([h]) => _viewHashFrom(h)), cases), cases.map(c => c[1]));
  assert.equal(await page.evaluate(() => shareBase()), await page.evaluate(() => location.origin + location.pathname));
  const host = await openPage({ init: () => { window.QuorvelNative = { platform: 'linux', saveFile() {}, openFile() {}, openExternal() {} }; } });
  assert.equal(await host.evaluate(() => shareBase()), 'https://quorvel.app/app');

  const tpl = await openPage({ hash: '#templates', clock: true });
  assert.deepEqual(await tpl.evaluate(() => [location.hash, arrivedViaLink]), ['', true]);
  // The dialog's markup is made when it first opens: before that there is nothing to show.
  const shown = () => tpl.evaluate(() => { const m = document.getElementById('templatesModal'); return !!m && m.classList.contains('active'); });
  await tpl.clock.runFor(299);
  assert.equal(await shown(), false);
  await tpl.clock.runFor(1);
  assert.equal(await shown(), true);
});

// A view link opened in the same tab while the microphone form holds typing asks as ⬆ Load does,
// changes nothing until the answer, and "Open anyway" opens the shared plot.
test('a view link opened in the same tab asks before it drops typing in the form', async () => {
  const { page, link } = await makeLink(PLOT);
  await page.evaluate(s => { applySessionData(s); window.__toasts.length = 0; }, { session: 'Mine', mics: [{ id: 'm1', ch: 1, name: 'Tree L' }] });
  await page.click('#micList .mic-card[data-mic-id="m1"]');
  await page.fill('#f_name', 'Tree L (typed)');
  const asked = await page.evaluate(() => unsavedWork());
  await page.evaluate(hash => { handleAppHash(hash, false); }, new URL(link).hash);
  await page.waitForFunction(() => window.__toasts.length > 0);
  const [question] = await allToasts(page);
  assert.equal(question.kind, 'err');
  assert.ok(question.text.startsWith(asked.slice(0, asked.indexOf('.') + 1) + ' Opening this shared plot loses them'), question.text);
  assert.deepEqual(await page.evaluate(() => [viewOnly, liveSessionName(), f_name.value]), [false, 'Mine', 'Tree L (typed)'], 'nothing changes until the answer');
  await page.click('#toast-container .toast button >> text=Open anyway');
  await page.waitForFunction(() => viewOnly && mics.length === 2);
  assert.deepEqual((await viewer(page)).mics, ['Tree L', 'Tree R']);
  assert.deepEqual(page.errors, []);
});
