// The process's exit statuses.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { HOST_BINARY, tempHome, hostEnv, pressKey, until } = require('./lib/host');

function launch(env) {
  const proc = spawn(HOST_BINARY, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal, stderr: () => stderr })));
  return { proc, exited, stderr: () => stderr };
}

test('closing the window ends the process with status 0', async () => {
  const host = launch(hostEnv(tempHome(), { QUORVEL_REPORT_LOAD: '1' }));
  try {
    await until(() => /load finished/.test(host.stderr()), 'the page load');
    await pressKey(host.proc.pid, 'alt+F4');  // File ▸ Close
    const { code, signal } = await host.exited;
    assert.deepEqual({ code, signal }, { code: 0, signal: null });
  } finally {
    if (host.proc.exitCode === null) host.proc.kill('SIGKILL');
  }
});

test('a failing start-up ends the process with status 101', async () => {
  const env = hostEnv(tempHome());
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const host = launch(env);
  const { code, stderr } = await host.exited;
  assert.equal(code, 101);
  assert.match(stderr(), /^error while running Quorvel: /m);
});
