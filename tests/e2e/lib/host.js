// Drives the real host under Xvfb: WebKitWebDriver sessions, direct launches, xdotool keys.
'use strict';
const { spawn, execFile } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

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

// A fresh folder standing in for the user's home and data folders; removed when the test ends.
const homes = [];
function tempHome() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-e2e-'));
  fs.mkdirSync(path.join(dir, 'data'));
  homes.push(dir);
  return dir;
}
process.on('exit', () => {
  for (const dir of homes) {
    try { fs.rmSync(dir, { recursive: true, force: true }); } catch (_) { /* best effort */ }
  }
});

// The environment of a host with `home` as its home and data folders; a variable given as
// undefined in `extra` is left out.
function hostEnv(home, extra = {}) {
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    GSETTINGS_BACKEND: 'memory',
    NO_AT_BRIDGE: '1',
    ...extra,
  };
  for (const [k, v] of Object.entries(env)) if (v === undefined) delete env[k];
  return env;
}

class Driver {
  constructor(env) { this.env = env; }

  async start() {
    this.port = await freePort();
    this.proc = spawn('WebKitWebDriver', [`--port=${this.port}`], { env: this.env, stdio: ['ignore', 'pipe', 'pipe'] });
    this.log = '';
    this.proc.stdout.on('data', (d) => { this.log += d; });
    this.proc.stderr.on('data', (d) => { this.log += d; });
    for (let i = 0; i < 100; i++) {
      try {
        const r = await fetch(`http://127.0.0.1:${this.port}/status`);
        if (r.ok) return this;
      } catch (_) { /* not up yet */ }
      await sleep(50);
    }
    throw new Error('WebKitWebDriver did not start:\n' + this.log);
  }

  async request(method, url, body) {
    const r = await fetch(`http://127.0.0.1:${this.port}${url}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await r.json();
    if (!r.ok) {
      const err = new Error(`${method} ${url}: ${json.value && json.value.message}`);
      err.webdriver = json.value;
      throw err;
    }
    return json.value;
  }

  async newSession(args = []) {
    const value = await this.request('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          browserName: 'quorvel',
          'webkitgtk:browserOptions': { binary: HOST_BINARY, args: ['--automation', ...args] },
          timeouts: { script: 30000, pageLoad: 30000 },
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

  async stop() {
    const running = (p) => p && p.exitCode === null && p.signalCode === null;
    if (running(this.proc)) {
      const exited = new Promise((r) => this.proc.once('exit', r));
      this.proc.kill('SIGTERM');
      await exited;
    }
    // A driver that went away leaves its host behind: end it too.
    if (this.host) {
      try { process.kill(this.host, 'SIGTERM'); } catch (_) { /* already gone */ }
    }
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
  // Polls until the script gives a true value. A document that goes away under the script
  // (the start page replacing the first empty one) counts as "not yet".
  async waitFor(script, timeoutMs = 10000, ...args) {
    const end = Date.now() + timeoutMs;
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
  close() { return this.driver.request('DELETE', `/session/${this.id}`); }
}

// Starts a driver and one session on the host with a fresh (or given) home folder; `args` follow
// the automation switch on the host's command line (files to open, for example).
async function openHost({ home = tempHome(), env = {}, args = [] } = {}) {
  const driver = await new Driver(hostEnv(home, env)).start();
  let session;
  try {
    session = await driver.newSession(args);
    await session.waitFor('return document.readyState !== "loading" && location.href.startsWith("quorvel://")' +
      ' && typeof window.QuorvelNative === "object"', 60000);
  } catch (e) {
    await driver.stop();
    e.message += '\n' + driver.log;
    throw e;
  }
  return {
    home, driver, session,
    async close() {
      try { await session.close(); } catch (_) { /* already gone */ }
      await driver.stop();
    },
  };
}

// Starts the program directly, as a user or the desktop entry does (`quorvel FILE`), with a fresh
// (or given) home folder. Its standard error is collected; `exited` resolves to {code, signal}.
function launchHost({ home = tempHome(), env = {}, args = [] } = {}) {
  const proc = spawn(HOST_BINARY, args, { env: hostEnv(home, env), stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal })));
  return {
    home, proc, exited,
    stderr: () => stderr,
    // Waits until the standard error matches `pattern`.
    async waitForLog(pattern, timeoutMs = 60000) {
      for (const end = Date.now() + timeoutMs; !pattern.test(stderr); await sleep(100)) {
        if (Date.now() > end || proc.exitCode !== null) throw new Error(`no ${pattern} in:\n${stderr}`);
      }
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
  homes.push(dir);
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
  for (const end = Date.now() + 10000; !out.includes('\n'); await sleep(50)) {
    if (Date.now() > end || proc.exitCode !== null) throw new Error('the session bus did not start');
  }
  return {
    address: out.trim(),
    stop() { if (proc.exitCode === null) proc.kill('SIGTERM'); },
  };
}

function run(cmd, args, opts = {}) {
  return new Promise((resolve, reject) => {
    execFile(cmd, args, opts, (err, stdout, stderr) => {
      if (err) { err.message += `\n${stderr}`; reject(err); } else resolve(stdout.trim());
    });
  });
}

// Sends a key press to the host's window the way a user would (through the X server).
async function pressKey(pid, keys) {
  let win = '';
  for (let i = 0; i < 50 && !win; i++) {
    win = (await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)]).catch(() => '')).split('\n')[0];
    if (!win) await sleep(100);
  }
  if (!win) throw new Error('no window of process ' + pid);
  await run('xdotool', ['mousemove', '--window', win, '400', '400']);
  await run('xdotool', ['windowfocus', '--sync', win]).catch(() => run('xdotool', ['windowfocus', win]));
  for (let i = 0; i < 100 && (await run('xdotool', ['getwindowfocus']).catch(() => '')) !== win; i++) await sleep(20);
  await run('xdotool', ['key', '--clearmodifiers', keys]);
}

// The first visible window of the host other than its main window (a native dialog), waiting up
// to ten seconds for it to appear.
async function dialogWindow(pid) {
  for (let i = 0; i < 100; i++) {
    const wins = (await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)]).catch(() => '')).split('\n').filter(Boolean);
    for (const w of wins) {
      const name = await run('xdotool', ['getwindowname', w]).catch(() => '');
      if (name !== 'Quorvel') return w;
    }
    await sleep(100);
  }
  throw new Error('no dialog appeared');
}

module.exports = {
  HOST_BINARY, openHost, launchHost, sessionBus, tempHome, hostEnv, pressKey, sleep, freePort, run, dialogWindow,
};
