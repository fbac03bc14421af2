// Floods of calls, and calls too large to read, against one host: each is
// refused or answered with the host's memory and descriptors bounded and its page responsive.
// Then the socket on which later starts hand their files over: flooded, and with things planted
// at its name. Everything is written inside the test's own temporary folder.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { openHost, launchHost, tempHome, dialogSeam, noBus, dataFolder, socketPath, sessionFile, until } = require('./lib/host');
const { settle, hostCall, processFigures, treeRssKb, peakGrowthKb, aliveCheck } = require('./lib/probes');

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

// The most calls the host holds on its socket at once, and the most bytes it reads of one.
const MAX_CALLS = 16;
const MAX_CALL_BYTES = 64 * 1024;

// Floods the socket at `socket` with calls opened `batch` at a time (each batch connected, or
// turned away by a full queue, before the next): first `senders` calls that each send `bytes` of a
// message that never ends, then `idle` calls that say nothing. Resolves once every sender has been
// closed by the host or has sent all; gives the calls still open (a Set the host empties as it
// closes them), how many connected and how many the full queue turned away. destroyAll() ends
// every call.
async function floodSocket(socket, { senders, bytes, idle, batch }) {
  const open = new Set();
  const all = [];
  let connected = 0, turnedAway = 0;
  const connect = () => new Promise((resolve) => {
    const c = net.createConnection({ path: socket });
    all.push(c);
    c.on('connect', () => { connected++; open.add(c); resolve(c); });
    c.on('error', () => {});
    c.on('close', () => { if (!open.delete(c)) turnedAway++; resolve(null); });
  });
  const batches = async (n, each) => {
    for (let done = 0; done < n; done += batch) {
      await Promise.all(Array.from({ length: Math.min(batch, n - done) }, () => connect().then(each)));
    }
  };
  const chunk = Buffer.alloc(1 << 20, 'a');
  const sending = [];
  const send = (c) => {
    if (!c) return;
    sending.push(new Promise((resolve) => {
      c.on('close', resolve);
      let sent = 0;
      const more = () => {
        while (!c.destroyed && sent < bytes) {
          sent += chunk.length;
          if (!c.write(sent === chunk.length ? Buffer.concat([Buffer.from('quorvel-open 1\n'), chunk]) : chunk)) return;
        }
        if (sent >= bytes) resolve();
      };
      c.on('drain', more);
      more();
    }));
  };
  await batches(senders, send);
  await batches(idle, () => {});
  await Promise.all(sending);
  return { open, connected, turnedAway, destroyAll: () => { for (const c of all) c.destroy(); } };
}

const literal = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

test('the socket later starts hand their files over on', async (t) => {
  // Without a session bus a later start finds the host through the data folder's socket; one
  // that runs on its own keeps its copy of the folder in the test's folder.
  const envFor = (home) => {
    fs.mkdirSync(path.join(home, 'tmp'), { recursive: true });
    return { ...noBus(home), TMPDIR: path.join(home, 'tmp') };
  };
  const SHOWN = 'return _initApp.done === true && liveSessionName() === arguments[0]';

  await t.test('flooded with calls that say nothing or never end, the host stays bounded and a real later start is taken beside them', async (t) => {
    const home = tempHome();
    const env = envFor(home);
    const h = await openHost({ home, env });
    t.after(() => h.close());
    const s = h.session;
    const pid = h.driver.hostPid();
    const socket = socketPath(home);
    await until(() => fs.existsSync(socket) && fs.lstatSync(socket).isSocket(), 'the host\'s socket');
    await s.waitFor('return _initApp.done === true');

    const before = processFigures(pid);
    const treeBefore = treeRssKb(h.driver.hostTree());
    const senders = 64, bytes = 2 << 20;
    let flood;
    const grew = await peakGrowthKb(pid, async () => {
      flood = await floodSocket(socket, { senders, bytes, idle: 2000, batch: 16 });
    });
    t.after(() => flood.destroyAll());
    t.diagnostic(`${flood.connected} calls connected, ${flood.turnedAway} turned away by the full queue; ` +
      `host memory rose ${grew} kB for ${senders} callers sending ${bytes >> 20} MiB each`);
    assert.ok(flood.connected > MAX_CALLS, `the flood reached the host: ${flood.connected} calls`);
    // Each call beyond the cap closed as the next came, each sender once it passed the limit.
    await until(() => flood.open.size <= MAX_CALLS, `at most ${MAX_CALLS} calls held (${flood.open.size})`);
    // What the host holds of the calls is at most their cap times what it reads of one (1 MiB);
    // its web and network processes never see them.
    assert.ok(grew * 1024 < 16 * MAX_CALLS * MAX_CALL_BYTES, `the host's memory rose ${grew} kB`);
    const treeGrew = treeRssKb(h.driver.hostTree()) - treeBefore;
    t.diagnostic(`the host's processes hold ${treeGrew} kB more than before`);
    assert.ok(treeGrew < 64 * 1024, `the host's processes hold ${treeGrew} kB more`);

    // A real later start, beside the calls the host still holds, hands its file over and ends
    // (it would open a window of its own, and not end, had it not been taken in its two minutes).
    // That it is taken at once, the held call giving way to it, is the socket's own test's, on a
    // stepped clock: here a machine under load may take seconds to start a program at all.
    const started = Date.now();
    const later = launchHost({ home, env, args: [sessionFile(path.join(home, 'handed.json'), 'Handed')] });
    t.after(() => later.stop());
    assert.deepEqual(await later.exited, { code: 0, signal: null }, later.stderr());
    t.diagnostic(`the later start ended after ${Date.now() - started} ms`);
    await s.waitFor(SHOWN, 'Handed');

    // The calls that said nothing are closed in their time, and the descriptors are as before.
    await until(() => flood.open.size === 0, 'the host to close the calls that said nothing');
    await until(() => processFigures(pid).fds <= before.fds + 8, 'the host\'s descriptors as before the flood');
    await aliveCheck(s, pid)('the flood');

    // Swapped for a folder while the host listens: a later start learns so at once, not after
    // waiting for a socket to come "yet".
    fs.rmSync(socket);
    fs.mkdirSync(socket);
    const alone = launchHost({ home, env, args: [path.join(home, 'handed.json')] });
    t.after(() => alone.stop());
    await alone.waitForLog(new RegExp(`cannot hand over to it \\(${literal(path.basename(socket))} is not a socket\\)`));
  });

  await t.test('what stands at the socket\'s name goes where that is safe; else later starts learn why at once', async (t) => {
    // [what is planted, why the host cannot take it away (null: it does, and listens)]
    const cases = [
      ['an empty folder', (place) => fs.mkdirSync(place), null],
      ['a link to a folder outside', (place, outside) => fs.symlinkSync(outside, place), null],
      ['a FIFO', (place) => require('node:child_process').execFileSync('mkfifo', [place]), null],
      ['a folder holding a file', (place) => { fs.mkdirSync(place); fs.writeFileSync(path.join(place, 'kept'), 'kept'); },
        'a folder that is not empty stands at '],
    ];
    for (const [what, plant, why] of cases) {
      await t.test(what, async (t) => {
        const home = tempHome();
        const env = envFor(home);
        const outside = path.join(home, 'outside');
        fs.mkdirSync(outside);
        fs.writeFileSync(path.join(outside, 'precious'), 'keep');
        fs.mkdirSync(dataFolder(home), { recursive: true });
        const place = socketPath(home);
        fs.mkdirSync(path.dirname(place), { recursive: true });
        plant(place, outside);
        const h = await openHost({ home, env });
        t.after(() => h.close());
        await h.session.waitFor('return _initApp.done === true');
        const later = launchHost({ home, env, args: [sessionFile(path.join(home, 'handed.json'), 'Handed')] });
        t.after(() => later.stop());
        if (why === null) {
          assert.deepEqual(await later.exited, { code: 0, signal: null }, later.stderr());
          await h.session.waitFor(SHOWN, 'Handed');
          assert.equal(fs.lstatSync(place).isSocket(), true);
        } else {
          // The host says why; a later start hears it from the host at once (one that waited for
          // nothing would say the socket is not there "yet").
          const because = literal(why + path.basename(place));
          const said = new RegExp(`quorvel: ${because} in the data folder`);
          await until(() => said.test(h.driver.log), `${said} on the host's standard error`);
          await later.waitForLog(new RegExp(`cannot hand over to it \\(the program running takes no files: ${because}\\)`));
          assert.equal(fs.readFileSync(path.join(place, 'kept'), 'utf8'), 'kept');
        }
        assert.deepEqual(fs.readdirSync(outside), ['precious']);
        assert.equal(fs.readFileSync(path.join(outside, 'precious'), 'utf8'), 'keep');
      });
    }
  });
});
