// Runs a command on an X server of its own: `node own-display.js COMMAND ARGS...`. Each
// end-to-end test file gets one, so that the files run side by side without one file's key
// presses and window focus reaching another's windows. Xvfb picks a free display number itself
// (-displayfd), so servers started at the same moment never collide. Ends with the command's
// status; the server ends with it.
'use strict';
const { spawn } = require('node:child_process');

const [cmd, ...args] = process.argv.slice(2);
if (!cmd) {
  process.stderr.write('usage: own-display.js COMMAND [ARGS...]\n');
  process.exit(2);
}

const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'],
  { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
let xlog = '';
xvfb.stderr.on('data', (d) => { xlog += d; });
const stopServer = () => { if (xvfb.exitCode === null && xvfb.signalCode === null) xvfb.kill('SIGTERM'); };
process.on('exit', stopServer);

let number = '';
let started = false;
xvfb.stdio[3].on('data', (d) => {
  number += d;
  if (started || !number.includes('\n')) return;
  started = true;
  const child = spawn(cmd, args, { stdio: 'inherit', env: { ...process.env, DISPLAY: `:${number.trim()}` } });
  for (const sig of ['SIGINT', 'SIGTERM']) process.on(sig, () => child.kill(sig));
  child.on('exit', (code, signal) => {
    stopServer();
    process.exitCode = code === null ? 128 + (require('node:os').constants.signals[signal] || 0) : code;
  });
});
xvfb.on('exit', (code, signal) => {
  if (started) return;
  process.stderr.write(`Xvfb ended before it gave a display (${signal || code}):\n${xlog}`);
  process.exitCode = 1;
});
