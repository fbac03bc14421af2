// The file hand-off: the host's save dialog, the share sheet, the browser download, and what the
// user is told on each route.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, recordToasts, allToasts, captureDownloads } = require('./harness');

const { openPage, filePage } = setup();
// The file's one page at its start, its timers held and its notices recorded (allToasts).
const held = async () => recordToasts(await filePage({ clock: true }));
const CONFIRM = 'Data backup saved (.json) — restore it anytime with ⬆ Load';

// A stand-in host bridge whose saveFile answers from window.__saveAnswer ("saved", "cancelled"
// or "reject:<message>"), recording what it was handed.
function bridge() {
  window.__saved = [];
  window.__saveAnswer = 'saved';
  window.QuorvelNative = {
    platform: 'linux',
    saveFile: f => {
      window.__saved.push({ name: f.name, mime: f.mime, isBlob: f.blob instanceof Blob });
      const a = window.__saveAnswer;
      if (a.startsWith('reject:')) return Promise.reject(new Error(a.slice(7)));
      if (a.startsWith('refuse:')) return Promise.reject(a.slice(7));          // the host's plain-text rejection
      return Promise.resolve(a);
    },
    openFile: () => Promise.resolve(null),
    openExternal: () => Promise.resolve(),
  };
}

// Runs one hand-off to its end and reports the result, what the user saw and what was downloaded.
const handOff = (page, answer, type = 'application/json', confirm = CONFIRM) => page.evaluate(async ([a, t, c]) => {
  window.__toasts.length = 0;
  window.__downloads.length = 0;
  if (window.QuorvelNative) window.__saveAnswer = a;
  const result = await downloadBlob(new Blob(['{}'], t ? { type: t } : {}), 'Gala_quorvel.json', c);
  return { result, toasts: window.__toasts.map(x => [x.kind, x.text]), downloaded: window.__downloads.map(d => d.name) };
}, [answer, type, confirm]);

test('inside the host: saved, cancelled, and a failed write that is never called saved', async () => {
  const page = await openHeld(openPage, { init: bridge });
  await captureDownloads(page);
  assert.deepEqual(await handOff(page, 'saved'), { result: 'saved', toasts: [['ok', CONFIRM]], downloaded: [] });
  assert.deepEqual(await handOff(page, 'cancelled', 'text/csv', undefined),
    { result: 'cancelled', toasts: [['info', 'Save cancelled — nothing saved']], downloaded: [] });
  assert.deepEqual(await handOff(page, 'reject:Permission denied'), {
    result: 'downloaded',
    toasts: [['err', 'Couldn’t save Gala_quorvel.json there (Permission denied). Trying a download instead.'], ['ok', CONFIRM]],
    downloaded: ['Gala_quorvel.json'],
  });
  assert.deepEqual((await handOff(page, 'refuse:forbidden path')).toasts[0],
    ['err', 'Couldn’t save Gala_quorvel.json there (forbidden path). Trying a download instead.']);
  await handOff(page, 'saved', '');
  assert.deepEqual(await page.evaluate(() => window.__saved.map(s => [s.mime, s.isBlob])), [
    ['application/json', true], ['text/csv', true], ['application/json', true], ['application/json', true], ['application/octet-stream', true]]);
});

test('inside the host a download after a failed write is confirmed only when the host stored it', async () => {
  const page = await openHeld(openPage, {
    init: () => {
      // window.__emit reports a download, window.__emitTo[name] any event.
      window.__emitTo = {};
      window.__emit = p => window.__emitTo.download(p);
      window.__QUORVEL__ = { event: { listen: (name, cb) => { window.__emitTo[name] = p => cb({ event: name, payload: p }); return Promise.resolve(1); } } };
    },
  });
  await page.evaluate(bridge);
  await captureDownloads(page);
  const failed = await handOff(page, 'reject:disk full');
  assert.deepEqual(failed.toasts, [['err', 'Couldn’t save Gala_quorvel.json there (disk full). Trying a download instead.']]);
  assert.deepEqual(failed.downloaded, ['Gala_quorvel.json']);
  const after = report => page.evaluate(r => { window.__toasts.length = 0; window.__emit(r); return window.__toasts.map(x => [x.kind, x.text]); }, report);
  assert.deepEqual(await after({ name: 'Gala_quorvel (1).json', ok: true, error: null }), [['ok', CONFIRM]]);

  await handOff(page, 'reject:disk full', 'text/csv', undefined);
  assert.deepEqual(await after({ name: 'Gala_quorvel.json', ok: false, error: 'No space left on device' }),
    [['err', 'The download of Gala_quorvel.json failed: No space left on device. Nothing was saved.']]);
  // A reason behind a long path keeps what it says: the middle of the path gives way, not its end.
  const deep = '/home/u/' + 'Concerts 2026/'.repeat(12) + 'Gala_quorvel.json: the folder was removed';
  const told = await page.evaluate(d => [saveFailureText('Gala_quorvel.json', new Error(d)), saveFailureText('x.json', d.slice(0, 150))], deep);
  assert.equal(told[1], 'Couldn’t save x.json there (' + deep.slice(0, 150) + '). Trying a download instead.');
  // A printout the host could not write is told the same way.
  assert.deepEqual(await page.evaluate(() => {
    window.__toasts.length = 0;
    window.__emitTo.print({ ok: false, error: 'Permission denied' });
    return window.__toasts.map(x => [x.kind, x.text]);
  }), [['err', 'The printout failed: Permission denied. Nothing was printed.']]);
  const long = deep.repeat(3);
  const cut = await page.evaluate(d => saveFailureText('Gala_quorvel.json', d), long);
  assert.ok(told[0].endsWith('(' + deep + '). Trying a download instead.'), told[0]);
  assert.ok(cut.endsWith(' the folder was removed). Trying a download instead.') && cut.length < 700, cut);
});

// A phone: its user agent, touch points, and a share sheet answering from window.__shareAnswer.
const phone = (ua, touch) => `(() => {
  Object.defineProperty(Navigator.prototype, 'userAgent', { get: () => ${JSON.stringify(ua)} });
  Object.defineProperty(Navigator.prototype, 'maxTouchPoints', { get: () => ${touch} });
  window.__shared = [];
  window.__shareAnswer = 'ok';
  navigator.canShare = d => window.__shareAnswer !== 'refuse' && !!d.files;
  navigator.share = d => {
    window.__shared.push(d.title);
    const a = window.__shareAnswer;
    if (a === 'ok') return Promise.resolve();
    return Promise.reject(new DOMException('no', a === 'abort' ? 'AbortError' : 'NotAllowedError'));
  };
})();`;

test('phones and tablets use the share sheet, and fall back to a download', async () => {
  const IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 Version/17.4 Mobile Safari/604.1';
  const IPAD_AS_MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 Version/17.4 Safari/605.1.15';
  const ANDROID = 'Mozilla/5.0 (Linux; android 14; Pixel 8) AppleWebKit/537.36 Chrome/124.0 Mobile Safari/537.36';
  const cases = [
    [IPHONE, 0, 'ok', { result: 'shared', toasts: [['ok', CONFIRM]], downloaded: [] }],
    [IPHONE, 0, 'abort', { result: 'cancelled', toasts: [['info', 'Share cancelled — nothing saved']], downloaded: [] }],
    [IPHONE, 0, 'refuse', { result: 'downloaded', toasts: [['ok', CONFIRM]], downloaded: ['Gala_quorvel.json'] }],
    [IPHONE, 0, 'fail', { result: 'downloaded', toasts: [['ok', CONFIRM]], downloaded: ['Gala_quorvel.json'] }],
    [IPAD_AS_MAC, 5, 'ok', { result: 'shared', toasts: [['ok', CONFIRM]], downloaded: [] }],
    [IPAD_AS_MAC, 0, 'ok', { result: 'downloaded', toasts: [['ok', CONFIRM]], downloaded: ['Gala_quorvel.json'] }],
    [ANDROID, 5, 'ok', { result: 'shared', toasts: [['ok', CONFIRM]], downloaded: [] }],
  ];
  for (const [ua, touch, answer, want] of cases) {
    const page = await openHeld(openPage, { init: phone(ua, touch) });
    await captureDownloads(page);
    await page.evaluate(a => { window.__shareAnswer = a; }, answer);
    assert.deepEqual(await handOff(page, answer), want, ua.slice(13, 40) + ' ' + answer);
  }
});

test('a desktop browser downloads at once and cleans up after a second', async () => {
  const page = await held();
  const dl = page.waitForEvent('download');
  const result = await page.evaluate(() => {
    window.__toasts.length = 0;
    return downloadBlob(new Blob(['a,b\n']), 'Gala_input_list.csv');
  });
  const download = await dl;
  assert.equal(result, 'downloaded');
  assert.equal(download.suggestedFilename(), 'Gala_input_list.csv');
  assert.deepEqual(await allToasts(page), [], 'nothing to confirm without a confirmation text');
  assert.equal(await page.evaluate(() => document.querySelectorAll('a[download]').length), 1);
  await page.clock.runFor(1000);
  assert.equal(await page.evaluate(() => document.querySelectorAll('a[download]').length), 0);
  await download.delete();
});
