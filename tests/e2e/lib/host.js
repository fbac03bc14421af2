// Drives the real host under Xvfb: WebKitWebDriver sessions, direct launches, xdotool keys.
'use strict';
const test = require('node:test');
const { spawn, execFile } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { TIME_LIMIT } = require('../../time-limit');

const HOST_BINARY = process.env.QUORVEL_HOST_BINARY ||
  path.resolve(__dirname, '../../../build/src/host/quorvel');

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls check() (which may return a promise) every `every` ms until it gives a true value, which
// it returns; fails once the time limit has passed. `what` names the awaited thing in the error.
async function until(check, what, every = 50) {
  const end = Date.now() + TIME_LIMIT;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out after ${TIME_LIMIT} ms waiting for ${what}`);
    await sleep(every);
  }
}

// A fresh folder of the test's own; removed when the test ends. `parent` puts it elsewhere than
// the system's temporary folder (memoryFolder()).
const temps = [];
function tempDir(parent = os.tmpdir()) {
  const dir = fs.mkdtempSync(path.join(parent, 'quorvel-e2e-'));
  temps.push(dir);
  return dir;
}
// The shared-memory folder where there is one, else the temporary folder: for scratch trees of
// many small files that tools write with an fsync each (update-mime-database), which on a
// disk shared with other busy jobs waits seconds.
const memoryFolder = () => (fs.existsSync('/dev/shm') && fs.statSync('/dev/shm').isDirectory() ? '/dev/shm' : os.tmpdir());
// A fresh folder standing in for the user's home and data folders.
function tempHome() {
  const dir = tempDir();
  fs.mkdirSync(path.join(dir, 'data'));
  return dir;
}
process.on('exit', () => {
  for (const dir of temps) {
    try { fs.rmSync(dir, { recursive: true, force: true }); } catch (_) { /* best effort */ }
  }
});

// The environment that keeps a host off any session bus (the address leads nowhere): a later
// start then finds the program holding the data folder through the folder's lock and socket.
const noBus = (home) => ({ DBUS_SESSION_BUS_ADDRESS: 'unix:path=' + path.join(home, 'no-bus') });

// The data folder of a host with `home` as its home.
const dataFolder = (home) => path.join(home, 'data', 'com.velmarsund.quorvel');

// The socket on which the host holding the data folder of `home` takes later starts' files: in
// `folder` (by default the program's folder in the host's $XDG_RUNTIME_DIR, which hostEnv puts in
// `home`), named after what the data folder is (its device and inode), which must exist.
function socketPath(home, folder = path.join(home, 'run', 'quorvel')) {
  const { dev, ino } = fs.statSync(dataFolder(home), { bigint: true });
  return path.join(folder, `data-${dev.toString(16)}-${ino.toString(16)}.socket`);
}

// Writes a data backup holding one named microphone to `file`, and gives `file`.
function sessionFile(file, session, micName = 'Harp spot') {
  fs.writeFileSync(file, JSON.stringify({ session, mics: [{ id: 'm1', ch: 1, name: micName, stand: 'Tall', x: 0, z: 10, height: 10 }] }));
  return file;
}

// Makes the folder `dir` and everything in it read-only to everybody, root included; undone by
// the returned function (which the test must call before its folders are removed).
async function readOnly(dir) {
  // Folders and files only: a socket or a link takes no such mark.
  const mark = (flag) => run('find', [dir, '(', '-type', 'd', '-o', '-type', 'f', ')', '-exec', 'chattr', flag, '{}', '+']);
  try {
    await mark('+i');
    return () => mark('-i').catch(() => {});
  } catch (_) {
    // Without the right to mark it immutable we are not root either.
    await run('chmod', ['-R', 'a-w', dir]);
    return () => run('chmod', ['-R', 'u+w', dir]).catch(() => {});
  }
}

// The dialog seam of a host under automation: `env` goes to openHost, and `pick(p)` answers the
// next save or open dialog with the path `p` ('' for cancelled).
function dialogSeam(home) {
  const file = path.join(home, 'dialog-answer');
  fs.writeFileSync(file, '');
  return { env: { QUORVEL_TEST_DIALOG_ANSWER: file }, pick: (p) => fs.writeFileSync(file, p) };
}

// The environment of a host with `home` as its home and data folders; a variable given as
// undefined in `extra` is left out.
function hostEnv(home, extra = {}) {
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_RUNTIME_DIR: path.join(home, 'run'),
    GSETTINGS_BACKEND: 'memory',
    NO_AT_BRIDGE: '1',
    ...extra,
  };
  for (const [k, v] of Object.entries(env)) if (v === undefined) delete env[k];
  return env;
}

// The start time of a process (clock ticks since boot), or null once it has ended or is a zombie.
function startTime(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return fields[0] === 'Z' ? null : fields[19];
  } catch (_) { return null; }
}

// A process and every process it started, as [pid, start time] pairs.
function processTree(pid) {
  const out = [];
  const visit = (p) => {
    const started = startTime(p);
    if (started === null) return;
    out.push([p, started]);
    let tasks;
    try { tasks = fs.readdirSync(`/proc/${p}/task`); } catch (_) { return; }
    for (const t of tasks) {
      let kids;
      try { kids = fs.readFileSync(`/proc/${p}/task/${t}/children`, 'utf8'); } catch (_) { continue; }
      for (const k of kids.trim().split(/\s+/).filter(Boolean)) visit(Number(k));
    }
  };
  visit(pid);
  return out;
}

// `request` (a fetch to the driver), or a failure naming `what` once `ms` have passed without an
// answer. The timer holds the test's event loop: a request the driver never answers is told as
// such, where alone it would leave the test pending on nothing and cancelled without a word.
function answered(request, what, ms) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`WebKitWebDriver did not answer ${what} within ${ms} ms`)), ms);
  });
  return Promise.race([request, late]).finally(() => clearTimeout(timer));
}

class Driver {
  constructor(env) { this.env = env; }

  async start() {
    this.port = await freePort();
    this.proc = spawn('WebKitWebDriver', [`--port=${this.port}`], { env: this.env, stdio: ['ignore', 'pipe', 'pipe'] });
    this.log = '';
    this.proc.stdout.on('data', (d) => { this.log += d; });
    this.proc.stderr.on('data', (d) => { this.log += d; });
    // A status asked before the driver listens, or lost, is asked again.
    const up = () => answered(fetch(`http://127.0.0.1:${this.port}/status`), 'its status', 5000).then((r) => r.ok, () => false);
    await until(up, 'WebKitWebDriver to start').catch((e) => { e.message += '\n' + this.log; throw e; });
    return this;
  }

  async request(method, url, body) {
    // The driver answers a script or a page load that takes too long at TIME_LIMIT itself.
    const { ok, value } = await answered(fetch(`http://127.0.0.1:${this.port}${url}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    }).then(async (r) => ({ ok: r.ok, value: (await r.json()).value })), `${method} ${url}`, TIME_LIMIT + 30000);
    if (!ok) {
      const err = new Error(`${method} ${url}: ${value && value.message}`);
      err.webdriver = value;
      throw err;
    }
    return value;
  }

  // binary: the program to start (the built one unless given); args: its arguments after the
  // automation switch.
  async newSession({ binary = HOST_BINARY, args = [] } = {}) {
    const value = await this.request('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          browserName: 'quorvel',
          'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
          timeouts: { script: TIME_LIMIT, pageLoad: TIME_LIMIT },
          // Refused navigations never finish loading; the tests wait for the page themselves.
          pageLoadStrategy: 'none',
        },
      },
    });
    this.host = this.hostPid();
    return new Session(this, value.sessionId);
  }

  // The host process the driver started (its child).
  hostPid() {
    try {
      const kids = fs.readFileSync(`/proc/${this.proc.pid}/task/${this.proc.pid}/children`, 'utf8').trim().split(/\s+/);
      return kids.filter(Boolean).map(Number)[0];
    } catch (_) { return undefined; }
  }

  // The host's processes now, the host's own among them (none once it has gone).
  hostTree() { return this.host ? processTree(this.host) : []; }

  // Ends the driver and the host, and waits until the host's web and network processes have
  // ended too: a host started next on the same data folder must not meet them still at work.
  // `tree` is the host's processes as taken before its session ended: once the host has gone,
  // what it started is no longer its children and cannot be found from it.
  async stop(tree = this.hostTree()) {
    const running = (p) => p && p.exitCode === null && p.signalCode === null;
    if (running(this.proc)) {
      const exited = new Promise((r) => this.proc.once('exit', r));
      this.proc.kill('SIGTERM');
      await exited;
    }
    // A driver that went away leaves its host behind: end it too.
    if (this.host && startTime(this.host) === (tree[0] || [])[1]) {
      try { process.kill(this.host, 'SIGTERM'); } catch (_) { /* already gone */ }
    }
    await until(() => tree.every(([pid, started]) => startTime(pid) !== started), 'the host\'s processes to end');
  }
}

class Session {
  constructor(driver, id) { this.driver = driver; this.id = id; }
  req(method, sub, body) { return this.driver.request(method, `/session/${this.id}${sub}`, body); }
  title() { return this.req('GET', '/title'); }
  url() { return this.req('GET', '/url'); }
  windowRect() { return this.req('GET', '/window/rect'); }
  navigate(url) { return this.req('POST', '/url', { url }); }
  // Runs a function body in the page; a returned promise is awaited.
  exec(script, ...args) { return this.req('POST', '/execute/sync', { script, args }); }
  // Polls until the script (given args as arguments) gives a true value, within the time limit.
  // A document that goes away under the script (the start page replacing the first empty one)
  // counts as "not yet".
  async waitFor(script, ...args) {
    const end = Date.now() + TIME_LIMIT;
    let lastError = null;
    for (;;) {
      try {
        const v = await this.exec(script, ...args);
        if (v) return v;
      } catch (e) {
        if (!e.webdriver || !/no such frame|unload|javascript error|timeout/.test(`${e.webdriver.error} ${e.webdriver.message}`)) throw e;
        lastError = e;
      }
      if (Date.now() > end) throw lastError || new Error('timed out waiting for: ' + script);
      await sleep(100);
    }
  }
  // Gives a file input of the page the file at `file`, as the engine does with a file the user
  // picked in its chooser: `script` returns the input.
  async pickFileFor(script, file, ...args) {
    const element = Object.values(await this.exec(script, ...args))[0];
    return this.req('POST', `/element/${element}/value`, { text: file });
  }
  close() { return this.driver.request('DELETE', `/session/${this.id}`); }
}

// Starts a driver and one session on the host with a fresh (or given) home folder; binary and
// args as for newSession.
async function openHost({ home = tempHome(), env = {}, binary, args } = {}) {
  const driver = await new Driver(hostEnv(home, env)).start();
  let session;
  try {
    session = await driver.newSession({ binary, args });
    await session.waitFor('return document.readyState !== "loading" && location.href.startsWith("quorvel://")' +
      ' && typeof window.QuorvelNative === "object"');
  } catch (e) {
    await driver.stop();
    e.message += '\n' + driver.log;
    throw e;
  }
  return {
    home, driver, session,
    async close() {
      const tree = driver.hostTree();
      try { await session.close(); } catch (_) { /* already gone */ }
      await driver.stop(tree);
    },
  };
}

// Starts the program directly, as a user or the desktop entry does (`quorvel FILE`), with a fresh
// (or given) home folder. Its standard error is collected; `exited` resolves to {code, signal}.
function launchHost({ home = tempHome(), env = {}, args = [], binary = HOST_BINARY } = {}) {
  const proc = spawn(binary, args, { env: hostEnv(home, env), stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal })));
  return {
    home, proc, exited,
    stderr: () => stderr,
    // Waits until the standard error matches `pattern`.
    waitForLog(pattern) {
      return until(() => {
        if (pattern.test(stderr)) return true;
        if (proc.exitCode !== null) throw new Error(`no ${pattern} in:\n${stderr}`);
        return false;
      }, `${pattern} on standard error`, 100);
    },
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) {
        proc.kill('SIGKILL');
        await exited;
      }
    },
  };
}

// A session bus of the test's own (in its temporary folder), on which a started program finds the
// one already running for the same data folder. Hosts started without one each run alone.
async function sessionBus() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-bus-'));
  temps.push(dir);
  const socket = path.join(dir, 'bus');
  const config = path.join(dir, 'bus.conf');
  fs.writeFileSync(config, `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=${socket}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>`);
  const proc = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  proc.stdout.on('data', (d) => { out += d; });
  await until(() => {
    if (proc.exitCode !== null) throw new Error('the session bus did not start');
    return out.includes('\n');
  }, 'the session bus');
  return {
    address: out.trim(),
    stop() { if (proc.exitCode === null) proc.kill('SIGTERM'); },
  };
}

// A home with a Documents folder and a session bus of the test's own, stopped after `t`:
// { home, docs, env } (env for openHost and launchHost).
async function homeOnBus(t) {
  const bus = await sessionBus();
  t.after(() => bus.stop());
  const home = tempHome();
  const docs = path.join(home, 'Documents');
  fs.mkdirSync(docs);
  return { home, docs, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } };
}

function run(cmd, args, opts = {}) {
  return new Promise((resolve, reject) => {
    execFile(cmd, args, opts, (err, stdout, stderr) => {
      if (err) { err.message += `\n${stderr}`; err.stdout = stdout; reject(err); } else resolve(stdout.trim());
    });
  });
}

// The X windows that match xdotool's search criteria (`--onlyvisible`, `--pid N`, `--name RE` …).
// The search walks the window tree; a window that closes during the walk makes it fail with
// BadWindow, and then the walk is taken again. No match is an empty list.
async function findWindows(...criteria) {
  return until(async () => {
    try {
      return (await run('xdotool', ['search', ...criteria.map(String)])).split('\n').filter(Boolean);
    } catch (err) {
      if (/BadWindow|BadDrawable/.test(err.message)) return null;
      if (err.code === 1 && !String(err.stdout || '').trim() && !/Error/.test(err.message)) return [];
      throw err;
    }
  }, 'a settled window list for ' + criteria.join(' '), 20);
}

// The visible windows of process `pid`.
function visibleWindows(pid) {
  return findWindows('--onlyvisible', '--pid', pid);
}

// Gives the keyboard focus to an X window (after moving the pointer into it, with `pointer`) and
// waits until the server reports it there. Each xdotool run costs a program start and a
// connection to the server: the steps go in one run, which reads back where the focus went, and
// only when that is not the window yet are they taken one by one.
async function focusWindow(win, { pointer = false } = {}) {
  const move = pointer ? ['mousemove', '--window', win, '400', '400'] : [];
  if (await run('xdotool', [...move, 'windowfocus', '--sync', win, 'getwindowfocus']).catch(() => '') === win) return;
  if (pointer) await run('xdotool', move);
  await run('xdotool', ['windowfocus', '--sync', win]).catch(() => run('xdotool', ['windowfocus', win]));
  await until(async () => (await run('xdotool', ['getwindowfocus']).catch(() => '')) === win, 'the focus on window ' + win, 20);
}

// Sends a key press to the X window `win` the way a user would (through the X server).
async function pressKeyOn(win, keys) {
  await focusWindow(win, { pointer: true });
  await run('xdotool', ['key', '--clearmodifiers', keys]);
}

// Sends a key press to the host's window the way a user would.
async function pressKey(pid, keys) {
  await pressKeyOn(await until(async () => (await visibleWindows(pid))[0], 'a window of process ' + pid, 100), keys);
}

// Chooses a menu item by keyboard once only the main window shows: F10 opens the menu bar; once
// its first menu is on screen (a second window of the process) the menus hold the keyboard, so
// the rest can follow at once: `rights` steps right reach the menu, and each of `downs` steps
// down moves one item (separators are stepped over; the first step reaches the first item).
async function chooseMenuItem(pid, rights, downs) {
  const windows = async () => (await visibleWindows(pid)).length;
  const [main] = await until(async () => { const shown = await visibleWindows(pid); return shown.length === 1 && shown; }, 'only the main window');
  await pressKeyOn(main, 'F10');
  await until(async () => await windows() >= 2, 'the menu to open');
  await run('xdotool', ['key', ...Array(rights).fill('Right'), ...Array(downs).fill('Down'), 'Return']);
}

// The id of the first visible window of process `pid` whose name matches `name`, once there is one.
async function windowNamed(pid, name) {
  return until(async () => {
    for (const w of await visibleWindows(pid)) {
      if (name.test(await run('xdotool', ['getwindowname', w]).catch(() => ''))) return w;
    }
    return null;
  }, `a window named ${name}`, 100);
}

// The first visible window of the host other than its main window (a native dialog), once it
// has appeared.
async function dialogWindow(pid) {
  return until(async () => {
    for (const w of await visibleWindows(pid)) {
      const name = await run('xdotool', ['getwindowname', w]).catch(() => '');
      // The main window: "Quorvel", or "NAME — Quorvel" once the session has a name.
      if (name !== 'Quorvel' && !name.endsWith(' — Quorvel')) return w;
    }
    return null;
  }, 'a dialog of process ' + pid, 100);
}

// An X server of its own with one screen of `width` × `height`, for a host that must fit it:
// resolves to { display, stop }.
function screenOfSize(width, height) {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    let number = '', log = '';
    xvfb.stderr.on('data', (d) => { log += d; });
    const stop = () => { if (xvfb.exitCode === null && xvfb.signalCode === null) xvfb.kill('SIGTERM'); };
    process.on('exit', stop);
    xvfb.stdio[3].on('data', (d) => {
      number += d;
      if (number.includes('\n')) resolve({ display: `:${number.trim()}`, stop });
    });
    xvfb.on('exit', (code, signal) => reject(new Error(`Xvfb ended (${signal || code}): ${log}`)));
  });
}

// Tests that run side by side: `const side = sideBySide()`, then `side.test(name, fn)` for each
// and, after the last, `side.run(name)`, which runs them as one suite of that name once the
// file's earlier tests have run. For tests whose hosts press no keys (a key reaches whichever
// window holds the focus, and a window or dialog of another test may take it); a test that needs
// another's result awaits a promise the other settles.
function sideBySide() {
  const tests = [];
  return {
    test: (name, fn) => { tests.push([name, fn]); },
    run: (name) => test.describe(name, { concurrency: true }, () => {
      for (const [each, fn] of tests) test(each, fn);
    }),
  };
}

module.exports = {
  screenOfSize, noBus, dataFolder, socketPath, sessionFile, dialogSeam, readOnly, HOST_BINARY, TIME_LIMIT, openHost, launchHost, sessionBus, tempDir, tempHome, homeOnBus, memoryFolder, hostEnv, pressKey, focusWindow,
  sleep, until, freePort, run, findWindows, visibleWindows, windowNamed, dialogWindow, chooseMenuItem, sideBySide };
