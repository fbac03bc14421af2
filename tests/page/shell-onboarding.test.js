// The welcome dialog of a first visit: when it shows, and what each way out of it does.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { setup, allToasts, pickTableForReview } = require('./harness');

const { openPage, filePage } = setup();

// Records the notices the page shows from now on.
const recordToasts = page => page.evaluate(() => {
  window.__toasts = [];
  const show = toast;
  window.toast = (m, k = 'info', ms = 3000, a) => { window.__toasts.push({ kind: k, text: String(m) }); return show(m, k, ms, a); };
});

// A page loaded as on a first visit, once the start has had its time to show the welcome.
async function firstVisit(opts = {}) {
  const page = await openPage({ human: true, clock: true, ...opts });
  await recordToasts(page);
  await page.clock.runFor(350);
  return page;
}

// The file's one page of a first visit, back at its start with `storage` stored, and the welcome
// shown as the start shows it (the load's own showing is the first test's; the storage read at
// the start, the last tests'): the ways out of it are rows on this one page.
async function welcome(storage = {}) {
  const page = await filePage({ human: true, clock: true });
  await page.evaluate(items => { for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v); }, storage);
  await recordToasts(page);
  assert.equal(await page.evaluate(() => showOnboarding()), true, 'the welcome shows');
  return page;
}
const shown = page => page.evaluate(() => onboardingModal.classList.contains('active'));

test('a first visit shows the welcome with the focus on the sample set-up; a mouse gets mouse wording', async () => {
  const page = await firstVisit();
  assert.equal(await shown(page), true);
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Start with the sample setup');
  assert.equal(await page.isVisible('#onboardingModal .t-mouse'), true);
  assert.equal(await page.isVisible('#onboardingModal .t-touch'), false);
});

test('each way out marks the welcome as seen and does its own part', async () => {
  const cases = [
    { how: 'Start with the sample setup', check: p => p.evaluate(() => mics.length > 0) },
    { how: 'Start from a template', check: p => p.evaluate(() => templatesModal.classList.contains('active')) },
    { how: 'Try AI import (demo)', check: p => p.evaluate(() => localStorage.getItem('quorvel_ai_mode') === 'demo' && _demoReturnMode === '' &&
      photoModal.classList.contains('active') && visionMode === 'mics') },
    { how: 'Escape', check: async p => (await allToasts(p)).length === 0 && await p.evaluate(() => mics.length > 0) },
  ];
  for (const c of cases) {
    const page = await welcome();
    if (c.how === 'Escape') await page.keyboard.press('Escape');
    else await page.click(`#onboardingModal button:has-text("${c.how}")`);
    assert.equal(await shown(page), false, c.how);
    assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_onboarded')), '1', c.how);
    assert.equal(await c.check(page), true, c.how);
    // What the start asks (a load with the mark stored: 'seen before' below).
    assert.equal(await page.evaluate(() => showOnboarding()), false, c.how + ': never again on this device');
  }
});

test('"Start blank" keeps the seating and empties the microphones in one step that Undo takes back', async () => {
  const page = await welcome();
  const chairs = await page.evaluate(() => INSTRUMENTS.length);
  const sample = await page.evaluate(() => mics.map(m => m.id));
  await page.click('#onboardingModal button:has-text("Start blank")');
  assert.deepEqual(await page.evaluate(() => [mics.length, INSTRUMENTS.length, micsLoadedSnapshot.length]), [0, chairs, 0]);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#micList .mic-card').length), 0);
  assert.deepEqual(await allToasts(page), [{ kind: 'info', text: 'Blank session — the seating of ' + chairs + ' players is kept (Stage Plot ▸ ✕ Clear empties the stage); double-click the stage or press Add Mic' }]);
  await page.clock.runFor(800);
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('quorvel_autosave'))).mics.length, 0);
  assert.equal(await page.evaluate(() => btnUndo.disabled), false);
  await page.keyboard.press('Control+z');
  assert.deepEqual(await page.evaluate(() => mics.map(m => m.id)), sample);
  await page.clock.runFor(800);
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('quorvel_autosave'))).mics.length, sample.length);
});

test('a session the user opened is never covered by the welcome, before or after it shows', async () => {
  const file = JSON.stringify({ session: 'B', mics: ['a', 'b', 'c'].map((id, i) => ({ id, name: id, x: i, z: 5 })) });
  // The desktop program hands the page a file (command line or file manager) or a workbook.
  const native = `window.QuorvelNative = { saveFile() {}, openFile() {}, onOpenFile(cb) { window.__giveFile = cb; } };`;
  const give = (page, answer) => page.evaluate(a => window.__giveFile(Promise.resolve(a.bytes ? { name: a.name, bytes: new Uint8Array(a.bytes) } : a)), answer);
  const workbook = { name: 'inputs.xlsx', bytes: [0x50, 0x4b, 0x03, 0x04, 0, 0, 0, 0] };
  const cases = [
    ['a file', p => give(p, { name: 'B.json', text: file })],
    ['a workbook', p => give(p, workbook)],
    ['a view link', p => p.evaluate(async f => { await _openSharedView(await packSession(JSON.parse(f))); }, file)],
  ];
  for (const [what, open] of cases) {
    for (const when of ['before', 'after']) {
      const page = await openPage({ human: true, clock: true, init: native });
      if (when === 'after') {
        await page.clock.runFor(350);
        assert.equal(await shown(page), true, what + ': the welcome of a first visit');
      }
      await open(page);
      await page.clock.runFor(2000);
      assert.equal(await shown(page), false, what + ' opened ' + when + ' the welcome');
      if (what !== 'a workbook') assert.equal(await page.evaluate(() => mics.length), 3, what);
    }
  }
});

test('"Open a spreadsheet or CSV input list" takes the picked table to the review; the plot waits for Import', async () => {
  const page = await welcome();
  const before = await page.evaluate(() => mics.map(m => m.id));
  const got = await pickTableForReview(page, () => page.click('#onboardingModal button:has-text("Open a spreadsheet or CSV input list")'),
    { name: 'list.csv', mimeType: 'text/csv', buffer: fs.readFileSync(path.join(__dirname, '../fixtures/docs/excel-bom-crlf.csv')) });
  assert.deepEqual({ from: got.from, open: got.open, tab: got.tab, title: got.title, mics: got.mics },
    { from: 'tableFile', open: true, tab: 'docs', title: '5 channels from list.csv', mics: before });
  assert.equal(await shown(page), false);
  assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_onboarded')), '1');
});

test('the welcome stays away when the page was opened for a purpose or by a robot', async () => {
  const restored = JSON.stringify({ session: 'Mine', mics: [{ id: 'a', name: 'A', x: 0, z: 5 }], _v: 4, _savedAt: 1 });
  const cases = [
    ['seen before', { storage: { quorvel_onboarded: '1' } }],
    ['a restored session', { storage: { quorvel_autosave: restored } }],
    ['the install address', { hash: '#install' }],
    ['a templates link', { hash: '#templates' }],
    ['an import link', { hash: '#ai' }],
    ['automation', { human: false }],
  ];
  for (const [why, opts] of cases) {
    const page = await firstVisit(opts);
    await page.clock.runFor(2000);
    assert.equal(await shown(page), false, why);
  }
});

test('on a touch screen the welcome speaks of taps', async () => {
  const page = await firstVisit({ contextOptions: { hasTouch: true, isMobile: true }, viewport: { width: 390, height: 844 } });
  assert.equal(await page.isVisible('#onboardingModal .t-touch'), true);
  assert.equal(await page.isVisible('#onboardingModal .t-mouse'), false);
  await page.tap('#onboardingModal button:has-text("Start blank")');
  assert.match((await allToasts(page))[0].text, /^Blank session — the seating of \d+ players is kept \(Stage Plot ▸ ✕ Clear empties the stage\); double-tap the stage or press Add Mic$/);
});

test('the demo choice hands the access mode back when the import dialog closes', async () => {
  for (const [before, after] of [['key', 'key'], [null, null], ['demo', 'demo']]) {
    const page = await welcome(before ? { quorvel_ai_mode: before } : {});
    await page.click('#onboardingModal button:has-text("Try AI import (demo)")');
    assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_ai_mode')), 'demo');
    await page.evaluate(() => closePhotoModal());
    assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_ai_mode')), after, String(before));
  }
});
