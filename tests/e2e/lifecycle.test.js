// The process's exit statuses.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { launchHost, pressKey } = require('./lib/host');

test('closing the window ends the process with status 0', async () => {
  const host = launchHost({ env: { QUORVEL_REPORT_LOAD: '1' } });
  try {
    await host.waitForLog(/load finished/);
    await pressKey(host.proc.pid, 'alt+F4');  // File ▸ Close
    assert.deepEqual(await host.exited, { code: 0, signal: null });
  } finally {
    await host.stop();
  }
});

test('a failing start-up ends the process with status 101', async () => {
  // No display of any kind.
  const host = launchHost({ env: { DISPLAY: undefined, WAYLAND_DISPLAY: undefined } });
  const { code } = await host.exited;
  assert.equal(code, 101);
  assert.match(host.stderr(), /^error while running Quorvel: /m);
});
