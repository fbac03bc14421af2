// Runs a command on an X server of its own: `node own-display.js COMMAND ARGS...`. Each
// end-to-end test file gets one, so that the files run side by side without one file's key
// presses and window focus reaching another's windows. Xvfb picks a free display number itself
// (-displayfd), so servers started at the same moment never collide. The command starts once the
// server answers a client as the programs under test open it (xdpyinfo), within the suite's time
// limit. The server never resets (-noreset): a reset, when its last client leaves, drops a client
// that is connecting at that moment, and a program started then could not open its display. Ends
// with the command's status; the server ends with it.
'use strict';
const { spawn, execFile } = require('node:child_process');
const { TIME_LIMIT } = require('../../time-limit');

const [cmd, ...args] = process.argv.slice(2);
if (!cmd) {
  process.stderr.write('usage: own-display.js COMMAND [ARGS...]\n');
  process.exit(2);
}

const xvfb = spawn('Xvfb', ['-displayfd', '3', '-noreset', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'],
  { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
let xlog = '';
xvfb.stderr.on('data', (d) => { xlog += d; });
const stopServer = () => { if (xvfb.exitCode === null && xvfb.signalCode === null) xvfb.kill('SIGTERM'); };
process.on('exit', stopServer);

// Resolves once a client opens `display` and reads its description; rejects when the server has
// ended or the time limit has passed. Each try is one client start, a refused one tried again
// 50 ms after it failed.
async function answering(display) {
  const end = Date.now() + TIME_LIMIT;
  let why = '';
  while (xvfb.exitCode === null && xvfb.signalCode === null) {
    const answered = await new Promise((resolve) => {
      execFile('xdpyinfo', ['-display', display], (err, _out, stderr) => {
        why = err ? String(stderr || err.message).trim() : '';
        resolve(!err);
      });
    });
    if (answered) return;
    if (Date.now() > end) throw new Error(`the X server ${display} did not answer within ${TIME_LIMIT} ms: ${why}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`Xvfb ended before it answered on ${display}`);
}

let number = '';
let started = false;
xvfb.stdio[3].on('data', (d) => {
  number += d;
  if (started || !number.includes('\n')) return;
  started = true;
  const display = `:${number.trim()}`;
  answering(display).then(() => {
    const child = spawn(cmd, args, { stdio: 'inherit', env: { ...process.env, DISPLAY: display } });
    for (const sig of ['SIGINT', 'SIGTERM']) process.on(sig, () => child.kill(sig));
    child.on('exit', (code, signal) => {
      stopServer();
      process.exitCode = code === null ? 128 + (require('node:os').constants.signals[signal] || 0) : code;
    });
  }, (err) => {
    process.stderr.write(`${err.message}\n${xlog}`);
    process.exitCode = 1;
    stopServer();
  });
});
xvfb.on('exit', (code, signal) => {
  if (started) return;
  process.stderr.write(`Xvfb ended before it gave a display (${signal || code}):\n${xlog}`);
  process.exitCode = 1;
});
