// A fault thrown where the page goes on: told once a kind of work, in words about what failed,
// the plan kept; told again once the user acts.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, recordToasts, allToasts, putSession } = require('./harness');

const { filePage } = setup();
const held = async () => recordToasts(await filePage({ clock: true }));

const plan = { session: 'Kept', mics: [{ id: 'k1', ch: 1 }, { id: 'k2', ch: 2 }] };
const backup = JSON.stringify({ session: 'Other', mics: [{ id: 'o1', ch: 1 }] });

// Each fault: the page function a stand-in replaces with one that throws, how the work is started
// (as a script, not the user's hand), and the notice.
const FAULTS = [
  ['a file\'s reader', 'readLiveSessionRecord', `_openNativeAnswer(Promise.resolve({ name: 'plan.json', text: ${JSON.stringify(backup)} }))`,
    'Something went wrong reading plan.json; your plan is kept'],
  ['the data backup\'s writer', '_backupRecord', "_runCommand('saveSession', null, null)",
    'Something went wrong saving the data backup; your plan is kept'],
  ['a command (print)', 'printChecked', "_runCommand('printOpenTab', null, null)",
    'Something went wrong with “Print”; your plan is kept'],
  ['a redraw', 'drawStage', 'draw()', 'Something went wrong drawing the stage; your plan is kept'],
];

const planNow = page => page.evaluate(() => currentSessionJson().replace(/"_savedAt":\d+,?/, ''));

async function run(page, start) {
  await page.evaluate(code => Promise.resolve((0, eval)(code)), start);
  await page.clock.runFor(100);   // a redraw waits for a frame
}

test('each fault is told once, in words about what failed, and the plan is kept', async () => {
  const page = await held();
  await putSession(page, plan);
  const before = await planNow(page);
  for (const [, name, start] of FAULTS) {
    await page.evaluate(n => { globalThis[n] = () => { throw new Error('injected in ' + n); }; }, name);
    await run(page, start);
    await run(page, start);   // the same fault again, the user not having acted
  }
  const told = await allToasts(page);
  assert.deepEqual(told, FAULTS.map(([, , , text]) => ({ kind: 'err', text })));
  assert.equal(await planNow(page), before);
  assert.deepEqual(await page.evaluate(() => document.body.innerText.match(/no Quorvel session|Uncaught|autosaved/g)), null);
  // Each reached the page's errors too (the console and the tests see it).
  for (const [, name] of FAULTS) assert.ok(page.errors.some(e => String(e.message || e).includes('injected in ' + name)), name);
  page.errors.length = 0;
});

test('once the user acts, a fault told before is told again', async () => {
  const page = await held();
  await page.evaluate(() => { globalThis.printChecked = () => { throw new Error('no printer'); }; });
  const print = "_runCommand('printOpenTab', null, null)";
  const count = async () => (await allToasts(page)).filter(t => t.text.includes('“Print”')).length;
  await run(page, print);
  await run(page, print);
  assert.equal(await count(), 1);
  for (const [act, want] of [[() => page.keyboard.press('Shift'), 2], [() => page.mouse.click(5, 5), 3], [() => page.evaluate(() => menuCommand('no-such-item')), 4]]) {
    await act();
    await run(page, print);
    await run(page, print);
    assert.equal(await count(), want);
  }
  page.errors.length = 0;
});

// The page's general notice: what no guard caught, in plain words.
test('a fault no guard caught: its words without the engine\'s prefix, each different one told once until the user acts', async () => {
  const page = await held();
  const told = await page.evaluate(() => {
    const fire = (message, error) => window.dispatchEvent(new ErrorEvent('error', { message, error }));
    const reject = reason => window.dispatchEvent(new PromiseRejectionEvent('unhandledrejection', { promise: Promise.resolve(), reason }));
    fire('Uncaught Error: boom', new Error('boom'));
    fire('Uncaught Error: boom');
    fire('Uncaught TypeError: x is not a function');
    fire('Script error.');
    reject(new Error('boom'));
    reject(undefined);
    reject(undefined);
    return window.__toasts.map(t => t.text);
  });
  assert.deepEqual(told, [
    'Something went wrong (boom); your plan is kept',
    'Something went wrong (x is not a function); your plan is kept',
    'Something went wrong; your plan is kept',
  ]);
  await page.keyboard.press('Shift');
  await page.evaluate(() => window.dispatchEvent(new ErrorEvent('error', { message: 'Uncaught Error: boom' })));
  assert.equal((await allToasts(page)).at(-1).text, 'Something went wrong (boom); your plan is kept');
});
