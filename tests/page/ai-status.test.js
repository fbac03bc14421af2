// The analysis status panel of each import tab: its states, texts, buttons and badges.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, allToasts } = require('./harness');

const { openPage } = setup();

const NO_KEY = 'No API key — enter your Anthropic API key (Settings → AI import access), or switch to Quorvel Cloud / Demo.';

const panel = (page, tab) => page.evaluate(tab => {
  const el = base => document.getElementById(base + '-' + tab);
  const badge = document.getElementById({ mics: 'micTabBadge', layout: 'layoutTabBadge', docs: 'docsTabBadge', sketch: 'sketchTabBadge', brief: 'briefTabBadge' }[tab]);
  const cancel = el('aiStatus').querySelector('.ai-cancel-btn');
  return {
    cls: el('aiStatus').className,
    spinner: !el('aiSpinner').hidden,
    title: el('aiStatusText').textContent,
    body: el('aiStatusBody').firstChild ? el('aiStatusBody').firstChild.textContent : '',
    buttons: [...el('aiStatusBody').querySelectorAll('button')].map(b => b.textContent),
    cancel: cancel ? [cancel.type, cancel.className, cancel.textContent, cancel.title] : null,
    analyse: !el('btnAnalyse').disabled,
    import: !el('btnImport').disabled,
    passes: el('passIndicator') ? el('passIndicator').style.display : null,
    dots: el('passDot1') ? [el('passDot1').className, el('passDot2').className] : null,
    results: el('aiResults').innerHTML,
    badge: [badge.className, badge.title],
  };
}, tab);

test('a run: working with its cancel button and passes, then done; the next run without passes hides them', async () => {
  const page = await openPage();
  await page.evaluate(() => {
    document.getElementById('btnImport-layout').disabled = false;
    document.getElementById('aiResults-layout').innerHTML = '<p>old</p>';
    document.getElementById('passDot1-layout').className = 'pass-dot done';
    showAnalysing('Analysing stage layout', 'Pass 1 of 2', true, 'layout');
  });
  assert.deepEqual(await panel(page, 'layout'), {
    cls: 'ai-status active thinking', spinner: true, title: 'Analysing stage layout', body: 'Pass 1 of 2', buttons: [],
    cancel: ['button', 'btn ai-cancel-btn', '✕ Cancel', 'Stop the analysis (nothing is imported until you press Import)'],
    analyse: false, import: false, passes: 'flex', dots: ['pass-dot', 'pass-dot'], results: '', badge: ['running-badge', 'Analysing…'],
  });
  await page.evaluate(() => { setBodyText('Pass 2 of 2', 'layout'); showDone('Found 12 players', '', 'layout'); });
  const done = await panel(page, 'layout');
  assert.deepEqual([done.cls, done.spinner, done.title, done.body, done.cancel, done.analyse, done.import, done.badge],
    ['ai-status active done', false, 'Found 12 players', '', null, true, false, ['done-badge', 'Analysis complete']]);
  await page.evaluate(() => showAnalysing('Again', undefined, false, 'layout'));
  const again = await panel(page, 'layout');
  assert.deepEqual([again.passes, again.body, again.badge[0]], ['none', '', 'running-badge']);
  // Only one cancel button however often the panel is set working.
  await page.evaluate(() => _setCancelBtn('layout', true));
  assert.equal(await page.locator('#aiStatus-layout .ai-cancel-btn').count(), 1);
});

test('failures: the message, the cancelled state, and the access buttons for key and relay errors', async () => {
  const page = await openPage({ storage: { quorvel_ai_mode: 'key' } });
  const cases = [
    ['Network error — check your connection and try again. (x)', 'ai-status active error', 'Analysis failed', 'Network error — check your connection and try again. (x)', []],
    ['', 'ai-status active error', 'Analysis failed', 'Unknown error — try again.', []],
    ['Cancelled', 'ai-status active', 'Analysis cancelled', 'Nothing was changed — press Analyse to run again.', []],
    [NO_KEY, 'ai-status active error', 'Analysis failed', NO_KEY, ['AI import access…', 'Try Demo mode']],
    ['Quorvel Cloud did not accept this device (401) — try again or use your own key.', 'ai-status active error', 'Analysis failed',
      'Quorvel Cloud did not accept this device (401) — try again or use your own key.', ['AI import access…', 'Try Demo mode']],
  ];
  for (const [message, cls, title, body, buttons] of cases) {
    await page.evaluate(m => { showAnalysing('W', '', false, 'sketch'); showError(m, 'sketch'); }, message);
    const p = await panel(page, 'sketch');
    assert.deepEqual([p.cls, p.title, p.body, p.buttons, p.spinner, p.analyse, p.badge[0]], [cls, title, body, buttons, false, true, ''], message);
  }
  await page.evaluate(() => { onAiModeChange('demo'); showError('API key rejected (401) — check the key at console.anthropic.com.', 'brief'); });
  assert.deepEqual((await panel(page, 'brief')).buttons, ['AI import access…']);
});

test('the cancel button stops the run; a failure that arrives afterwards shows as cancelled', async () => {
  const page = await openHeld(openPage);
  await page.evaluate(() => showAnalysing('Reading', '', false, 'docs'));
  await page.evaluate(() => openPhotoModal('docs'));
  await page.click('#aiStatus-docs .ai-cancel-btn');
  await page.evaluate(() => showError('Bad response from API (not JSON). Try again.', 'docs'));
  const p = await panel(page, 'docs');
  assert.deepEqual([p.cls, p.title, p.cancel], ['ai-status active', 'Analysis cancelled', null]);
  assert.deepEqual((await allToasts(page)).map(t => t.text), ['Cancelling analysis…']);
  // A later problem reported without a new run is not taken for a cancel.
  await page.evaluate(() => showError('Attach a document first', 'docs'));
  assert.equal((await panel(page, 'docs')).title, 'Analysis failed');
});

test('"Try Demo mode" switches to demo and resets the tab, and the next analysis gets the sample', async () => {
  const page = await openHeld(openPage, { storage: { quorvel_ai_mode: 'key' } });
  await page.evaluate(m => { openPhotoModal('mics'); showAnalysing('W', '', true, 'mics'); showError(m, 'mics'); }, NO_KEY);
  await page.click('#aiStatusBody-mics >> text=Try Demo mode');
  const p = await panel(page, 'mics');
  assert.deepEqual([p.cls, p.badge[0], p.import, p.passes], ['ai-status', '', false, 'none']);
  assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_ai_mode')), 'demo');
  assert.equal(await page.evaluate(() => document.getElementById('photoModal').classList.contains('demo-mode')), true);
  assert.deepEqual((await allToasts(page)).at(-1), { kind: 'info', text: 'Demo mode — press Analyse again for a sample result' });
  await page.evaluate(() => { window.__r = askModel([], '', { schema: SCHEMA_SKETCH }); });
  await page.clock.runFor(700);
  assert.equal(JSON.parse(await page.evaluate(() => window.__r)).notes, 'DEMO — sample reading of a sketch');
});

test('a reset without a tab resets only the two photo tabs; an unknown badge falls back to the first tab', async () => {
  const page = await openPage();
  await page.evaluate(() => {
    for (const t of ['mics', 'layout', 'sketch']) { showAnalysing('W', '', true, t); showDone('D', 'b', t); document.getElementById('btnImport-' + t).disabled = false; }
    resetAiStatus();
  });
  for (const tab of ['mics', 'layout']) {
    const p = await panel(page, tab);
    assert.deepEqual([p.cls, p.import, p.passes, p.badge[0], p.title], ['ai-status', false, 'none', '', 'D'], tab);
  }
  const sketch = await panel(page, 'sketch');
  assert.deepEqual([sketch.cls, sketch.import], ['ai-status active done', true]);
  await page.evaluate(() => setTabBadge('nowhere', 'running'));
  assert.equal((await panel(page, 'mics')).badge[0], 'running-badge');
});
