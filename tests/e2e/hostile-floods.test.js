// Floods of calls and file handles, and calls too large to read, against one host: each is
// refused or answered with the host's memory and descriptors bounded and its page responsive.
// Everything is written inside the test's own temporary folder.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempHome, dialogSeam } = require('./lib/host');
const { settle, hostCall, processFigures, peakGrowthKb, aliveCheck } = require('./lib/probes');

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

  await t.test('floods: 10,000 calls and 30,000 file handles leave the host as it was', async () => {
    // Each round is one script of 1000 calls in flight at once, well inside the driver's script limit.
    const rounds = async (n, script, ...args) => {
      const out = [];
      for (let round = 0; round < n; round++) out.push(await s.exec(script, ...args));
      return out;
    };
    const before = processFigures(pid);
    const calls = await rounds(10, `return (async () => {
      let ok = 0, refused = 0;
      const batch = [];
      for (let i = 0; i < 1000; i++) {
        batch.push((i % 2 ? window.__QUORVEL__.app.getName() : window.__QUORVEL__.core.invoke('fs|remove', { path: '/x' }))
          .then(() => ok++, () => refused++));
      }
      await Promise.all(batch);
      return { ok, refused }; })()`);
    assert.deepEqual(calls.reduce((a, r) => ({ ok: a.ok + r.ok, refused: a.refused + r.refused })), { ok: 5000, refused: 5000 });
    const afterCalls = processFigures(pid);

    const log = path.join(docs, 'log.txt');
    seam.pick(log);
    await s.exec(settle(hostCall('dialog.save', {})));
    const opens = await rounds(30, `return (async () => {
      const out = { opened: 0, refused: 0, reasons: [] };
      const batch = [];
      for (let i = 0; i < 1000; i++) {
        batch.push(window.__QUORVEL__.fs.open(arguments[0], { append: true })
          .then(() => out.opened++, e => { out.refused++; out.reasons.push(String(e)); }));
      }
      await Promise.all(batch);
      out.reasons = [...new Set(out.reasons)];
      return out; })()`, log);
    assert.deepEqual(opens.reduce((a, r) => ({ opened: a.opened + r.opened, refused: a.refused + r.refused,
      reasons: [...new Set([...a.reasons, ...r.reasons])] })),
    { opened: 64, refused: 29936, reasons: ['too many open files: a page may hold 64'] });
    const afterOpens = processFigures(pid);

    // A reload closes the page's handles and the page loads again.
    await s.exec('window.__beforeReload = true; location.reload()');
    await s.waitFor('return document.readyState === "complete" && typeof window.QuorvelNative === "object" && !window.__beforeReload');
    await s.waitFor(`return window.__QUORVEL__.fs.open(arguments[0], { append: true }).then(() => true, () => false)`, log);
    const afterReload = processFigures(pid);
    t.diagnostic(`host memory: ${before.rssKb} kB before, ${afterCalls.rssKb} kB after 10,000 calls`);
    t.diagnostic(`host descriptors: ${before.fds} before, ${afterOpens.fds} after 30,000 opens, ${afterReload.fds} after a reload`);
    assert.ok(afterCalls.rssKb - before.rssKb < 64 * 1024, 'memory stays bounded');
    assert.ok(afterOpens.fds - before.fds <= 64 + 8, `descriptors ${before.fds} -> ${afterOpens.fds}`);
    assert.ok(afterReload.fds - before.fds <= 8, `descriptors after the reload ${afterReload.fds}`);
    await alive('floods');
  });

  await t.test('oversized and keyless calls are refused before they are read', async () => {
    const r = await s.exec(`const text = '{"cmd":"app|name","key":"wrong","args":"' + 'x'.repeat(100 * 1000 * 1000) + '"}';
      return window.webkit.messageHandlers.quorvelIpc.postMessage(text).then(t => JSON.parse(t))`);
    assert.deepEqual(r, { ok: false, error: 'invalid invoke key' });
    // Three bytes a character: the key, then the size in bytes, before anything is copied out.
    const cases = [
      [`window.webkit.messageHandlers.quorvelIpc.postMessage('{"cmd":"app|name","key":"wrong","args":"' +
        '\u20ac'.repeat(89e6) + '"}').then(t => JSON.parse(t).error)`, /^invalid invoke key$/],
      [`window.__QUORVEL__.core.invoke('app|name', { pad: '\u20ac'.repeat(30e6) }).then(() => 'answered', e => String(e))`,
        /^call too large: \d+ bytes, at most 89544024$/],
    ];
    for (const [call, refusal] of cases) {
      let answer;
      const grew = await peakGrowthKb(pid, async () => {
        await s.exec(`window.__answer = undefined; ${call}.then(a => { window.__answer = a; });`);
        answer = await s.waitFor('return window.__answer');
      });
      assert.match(answer, refusal);
      t.diagnostic(`host memory rose ${grew} kB for ${answer}`);
      assert.ok(grew < 600 * 1024, `the host's memory rose ${grew} kB`);
    }
    const keyless = await s.exec(`return window.webkit.messageHandlers.quorvelIpc.postMessage(
      JSON.stringify({ cmd: 'app|name', key: 'x'.repeat(20), args: {} })).then(t => JSON.parse(t))`);
    assert.deepEqual(keyless, { ok: false, error: 'invalid invoke key' });
    await alive('oversized calls');
  });
});
