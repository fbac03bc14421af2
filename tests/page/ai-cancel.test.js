// Cancellation and the worker pool: every wait ends on a cancel, a request in flight is aborted,
// a cancelled run stays cancelled when another starts, and the pool keeps order and pauses.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');
const { okReply } = require('../standin/model-service');
const { standinFor, openAi, startCall } = require('./ai-support');

const { openPage } = setup();
const standin = standinFor();

const callDone = page => page.waitForFunction(() => window.__call.done).then(() => page.evaluate(() => window.__call));

test('the pool runs tasks in order with a pause between them and records failures', async () => {
  const page = await openAi(openPage, standin);
  await page.evaluate(() => {
    window.__starts = [];
    const task = (i, fail) => async () => { window.__starts.push([i, Date.now()]); if (fail) throw new Error('bad ' + i); return i; };
    window.__pool = runWithConcurrency([task(1), task(2, true), task(3)], 1).then(r => r.map(x => x.status + ':' + (x.value || x.reason.message)));
  });
  await page.waitForFunction(() => window.__sleeping === 1);
  await page.clock.runFor(1500);
  await page.waitForFunction(() => window.__starts.length === 2 && window.__sleeping === 1);
  await page.clock.runFor(1500);
  assert.deepEqual(await page.evaluate(() => window.__pool), ['fulfilled:1', 'rejected:bad 2', 'fulfilled:3']);
  const starts = await page.evaluate(() => window.__starts.map(([, t]) => t - window.__starts[0][1]));
  assert.deepEqual(starts, [0, 1500, 3000]);
  assert.deepEqual(await page.evaluate(() => window.__sleeps.map(s => s.ms)), [1500, 1500]);
  assert.deepEqual(await page.evaluate(() => runWithConcurrency([], 1)), []);
});

test('with two workers at most two tasks run at once and results keep task order', async () => {
  const page = await openAi(openPage, standin);
  await page.evaluate(() => {
    window.__active = 0; window.__peak = 0;
    const task = (i, ms) => () => new Promise(resolve => {
      window.__active++; window.__peak = Math.max(window.__peak, window.__active);
      setTimeout(() => { window.__active--; resolve(i); }, ms);
    });
    window.__pool = runWithConcurrency([task(1, 40), task(2, 10), task(3, 5), task(4, 1)], 2).then(r => r.map(x => x.value));
  });
  for (let i = 0; i < 20 && !(await page.evaluate(() => window.__pool && window.__active === 0 && window.__sleeping === 0 && window.__sleeps.length >= 3)); i++) {
    await page.clock.runFor(500);
  }
  assert.deepEqual(await page.evaluate(() => window.__pool), [1, 2, 3, 4]);
  assert.equal(await page.evaluate(() => window.__peak), 2);
});

test('a cancel ends each cancellable wait at once and the call fails as cancelled', async () => {
  const cases = [
    ['demo delay', { quorvel_ai_mode: 'demo' }, []],
    ['back-off', {}, [{ status: 500, json: { error: { message: 'x' } } }]],
    ['retry-after', {}, [{ status: 429, headers: { 'retry-after': '20' }, json: {} }]],
    ['pause after a transport failure', {}, [{ cut: true, json: okReply('{}') }]],
  ];
  for (const [name, storage, plan] of cases) {
    standin.server.reset();
    standin.server.plan(...plan, { json: okReply('should not be asked') });
    const page = await openAi(openPage, standin, { storage });
    await startCall(page);
    await page.waitForFunction(() => window.__sleeping === 1);
    await page.evaluate(() => cancelAnalysis());
    const call = await callDone(page);
    assert.deepEqual(call.error, { name: 'CancelledError', message: 'Cancelled' }, name);
    assert.equal(await page.evaluate(() => window.__fetches.length), plan.length, name);
    await page.context().close();
  }
});

test('a cancel aborts the request in flight; the pool stops before its next task', async () => {
  standin.server.plan({ stall: true });
  const page = await openAi(openPage, standin);
  await startCall(page);
  await standin.server.waitFor(1);
  await page.evaluate(() => cancelAnalysis());
  assert.deepEqual((await callDone(page)).error, { name: 'CancelledError', message: 'Cancelled' });

  await page.evaluate(() => {
    showAnalysing('Working', '', false, 'mics');
    window.__ran = [];
    window.__pool = runWithConcurrency([1, 2, 3].map(i => async () => { window.__ran.push(i); return i; }), 1)
      .then(() => 'resolved', e => e.name);
  });
  await page.waitForFunction(() => window.__sleeping === 1);
  await page.evaluate(() => cancelAnalysis());
  assert.equal(await page.evaluate(() => window.__pool), 'CancelledError');
  assert.deepEqual(await page.evaluate(() => window.__ran), [1]);
  // A task that fails as cancelled ends the pool at once.
  await page.evaluate(() => {
    showAnalysing('Working', '', false, 'mics');
    window.__ran = [];
    const tasks = [async () => { window.__ran.push(1); throw _cancelledError(); }, async () => { window.__ran.push(2); }];
    window.__pool = runWithConcurrency(tasks, 1).then(() => 'resolved', e => e.name);
  });
  assert.equal(await page.evaluate(() => window.__pool), 'CancelledError');
  assert.deepEqual(await page.evaluate(() => window.__ran), [1]);
});

test('a wait on a concurrency record is not shortened; the call fails when it runs out', async () => {
  standin.server.plan({ json: { error: { type: 'exceeded_limit', representativeClaim: 'concurrents' } } }, { json: okReply('late') });
  const page = await openAi(openPage, standin);
  await startCall(page);
  await page.waitForFunction(() => window.__reads === 1);
  await page.evaluate(() => cancelAnalysis());
  await page.clock.runFor(2999);
  assert.equal(await page.evaluate(() => window.__call.done), false);
  await page.clock.runFor(1);
  assert.deepEqual((await callDone(page)).error, { name: 'CancelledError', message: 'Cancelled' });
  assert.equal(await page.evaluate(() => window.__fetches.length), 1);
});

test('a cancelled run stays cancelled when another analysis starts, and its late reply lands nowhere', async () => {
  standin.server.plan({ json: { error: { type: 'overloaded_error' } } }, { json: okReply('second tab') }, { json: okReply('late') });
  const page = await openAi(openPage, standin);
  await page.evaluate(() => {
    window.__run = showAnalysing('Reading photos', '', true, 'mics');
  });
  await startCall(page, { run: true });
  await page.waitForFunction(() => window.__reads === 1);
  await page.evaluate(() => cancelAnalysis());
  // The user starts an analysis on another tab while the first waits out its timer.
  await page.evaluate(() => {
    const run = showAnalysing('Drafting', '', false, 'brief');
    window.__other = askModel([{ type: 'text', text: 'b' }], '', { run });
  });
  assert.equal(await page.evaluate(() => window.__other), 'second tab');
  await page.clock.runFor(5000);
  assert.deepEqual((await callDone(page)).error, { name: 'CancelledError', message: 'Cancelled' });
  assert.equal(standin.server.requests.length, 2);
  // Even a failure reported with another message shows as cancelled on the cancelled tab.
  await page.evaluate(() => showError('Network error — late', 'mics'));
  assert.equal(await page.textContent('#aiStatusText-mics'), 'Analysis cancelled');
});

test('pressing cancel twice shows the notice twice', async () => {
  const page = await openAi(openPage, standin);
  await page.evaluate(() => { showAnalysing('W', '', false, 'sketch'); cancelAnalysis(); cancelAnalysis(); });
  assert.deepEqual(await page.evaluate(() => window.__toasts.map(t => [t.text, t.kind, t.ms])),
    [['Cancelling analysis…', 'info', 1500], ['Cancelling analysis…', 'info', 1500]]);
});
