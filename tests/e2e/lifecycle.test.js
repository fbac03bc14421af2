// The process's exit statuses.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launchHost, pressKey, run, hostEnv, tempHome, HOST_BINARY } = require('./lib/host');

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

test('-h, --help and --version answer without a display and end with status 0', async () => {
  const cmake = fs.readFileSync(path.join(__dirname, '../../CMakeLists.txt'), 'utf8');
  const version = /project\(quorvel VERSION ([\d.]+)/.exec(cmake)[1];
  const date = /set\(QUORVEL_RELEASE_DATE (\S+)\)/.exec(cmake)[1];
  const env = hostEnv(tempHome(), { DISPLAY: undefined, WAYLAND_DISPLAY: undefined });
  // run() fails on any status but 0.
  assert.equal(await run(HOST_BINARY, ['--version'], { env }), `Quorvel ${version} (released ${date})`);
  for (const args of [['--help', 'plot.json'], ['-h']]) {
    const help = await run(HOST_BINARY, args, { env });
    assert.match(help, /^Usage: quorvel /, args.join(' '));
    for (const option of ['-h, --help', '--version', '--automation', '--']) assert.match(help, new RegExp(`^  ${option} `, 'm'));
  }
});
