// Floods of calls, and calls too large to read, against one host: each is
// refused or answered with the host's memory and descriptors bounded and its page responsive.
// Everything is written inside the test's own temporary folder.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempHome, dialogSeam } = require('./lib/host');
const { settle, hostCall, processFigures, peakGrowthKb, aliveCheck } = require('./lib/probes');

// The most bytes the host takes in one call from the page.
const CALL_LIMIT = 89544024;

test('floods and oversized calls', async (t) => {
  const home = tempHome();
  const docs = path.join(home, 'Documents');
  fs.mkdirSync(docs);
  const seam = dialogSeam(home);
  const h = await openHost({ home, env: seam.env });
  t.after(() => h.close());
  const s = h.session;
  const pid = h.driver.hostPid();
  const alive = aliveCheck(s, pid);

  await t.test('floods: 10,000 calls leave the host as it was', async () => {
    const log = path.join(docs, 'log.txt');
    fs.writeFileSync(log, 'flood');
    seam.pick(log);
    await s.exec(settle(hostCall('dialog.save', {})));
    const before = processFigures(pid);
    // Ten rounds of one script with 1000 calls in flight at once, well inside the driver's script
    // limit: half read the picked file, half ask for an operation outside the grant.
    const calls = [];
    for (let round = 0; round < 10; round++) {
      calls.push(await s.exec(`return (async () => {
        let ok = 0, refused = 0;
        const batch = [];
        for (let i = 0; i < 1000; i++) {
          batch.push((i % 2 ? window.__QUORVEL__.fs.readTextFile(arguments[0]) : window.__QUORVEL__.core.invoke('fs|remove', { path: '/x' }))
            .then(() => ok++, () => refused++));
        }
        await Promise.all(batch);
        return { ok, refused }; })()`, log));
    }
    assert.deepEqual(calls.reduce((a, r) => ({ ok: a.ok + r.ok, refused: a.refused + r.refused })), { ok: 5000, refused: 5000 });
    const after = processFigures(pid);
    t.diagnostic(`host memory: ${before.rssKb} kB before, ${after.rssKb} kB after 10,000 calls`);
    t.diagnostic(`host descriptors: ${before.fds} before, ${after.fds} after`);
    assert.ok(after.rssKb - before.rssKb < 64 * 1024, 'memory stays bounded');
    assert.ok(after.fds - before.fds <= 8, `descriptors ${before.fds} -> ${after.fds}`);
    await alive('floods');
  });

  await t.test('oversized and keyless calls are refused before they are read', async () => {
    // Each call is just over the host's limit: a larger one shows nothing more. Three bytes a
    // character, fewer characters than the limit has bytes: the key, then the size in bytes,
    // before anything is copied out. The call as it arrives costs the host some six bytes a
    // character; copied out as UTF-8 and again into a string of the host's own, six more.
    const euros = Math.ceil(CALL_LIMIT / 3);
    const cases = [
      [`window.webkit.messageHandlers.quorvelIpc.postMessage('{"cmd":"event|listen","key":"wrong","args":"' +
        '\u20ac'.repeat(${euros}) + '"}').then(t => JSON.parse(t).error)`, /^invalid invoke key$/],
      [`window.__QUORVEL__.core.invoke('event|listen', { pad: '\u20ac'.repeat(${euros}) }).then(() => 'answered', e => String(e))`,
        new RegExp(`^call too large: \\d+ bytes, at most ${CALL_LIMIT}$`)],
    ];
    for (const [call, refusal] of cases) {
      let answer;
      const grew = await peakGrowthKb(pid, async () => {
        await s.exec(`window.__answer = undefined; ${call}.then(a => { window.__answer = a; });`);
        answer = await s.waitFor('return window.__answer');
      });
      assert.match(answer, refusal);
      t.diagnostic(`host memory rose ${grew} kB for ${answer}`);
      assert.ok(grew * 1024 < 9 * euros, `the host's memory rose ${grew} kB for ${euros} characters`);
    }
    // Last: the memory it leaves for the engine to collect would hide what the calls above cost.
    const r = await s.exec(`const text = '{"cmd":"event|listen","key":"wrong","args":"' + 'x'.repeat(arguments[0]) + '"}';
      return window.webkit.messageHandlers.quorvelIpc.postMessage(text).then(t => JSON.parse(t))`, CALL_LIMIT);
    assert.deepEqual(r, { ok: false, error: 'invalid invoke key' });
    const keyless = await s.exec(`return window.webkit.messageHandlers.quorvelIpc.postMessage(
      JSON.stringify({ cmd: 'event|listen', key: 'x'.repeat(20), args: {} })).then(t => JSON.parse(t))`);
    assert.deepEqual(keyless, { ok: false, error: 'invalid invoke key' });
    await alive('oversized calls');
  });
});
