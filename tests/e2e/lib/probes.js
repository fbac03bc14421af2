// Probes of a host under hostile input: calls whose outcome is kept whether they resolve or
// reject, the host process's memory and descriptors, whether the page still paints.
'use strict';
const fs = require('node:fs');
const assert = require('node:assert/strict');

// A script giving {ok, v} or {ok: false, e} for `call`, a promise-returning expression.
const settle = (call) => `return (${call}).then(v => ({ ok: true, v }), e => ({ ok: false, e: String(e) }))`;
// The expression calling the host object's `op` with `args`.
const hostCall = (op, ...args) => `window.__QUORVEL__.${op}(${args.map((a) => JSON.stringify(a)).join(', ')})`;

// The host process's resident memory (kB) and open descriptors.
function processFigures(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return { rssKb: Number(/VmRSS:\s+(\d+)/.exec(status)[1]), fds: fs.readdirSync(`/proc/${pid}/fd`).length };
}

// The resident memory (kB) of the processes [pid, start time] of `tree` that still run.
function treeRssKb(tree) {
  return tree.reduce((sum, [pid]) => {
    try { return sum + processFigures(pid).rssKb; } catch (_) { return sum; }
  }, 0);
}

// How far the host's resident memory rises above where it stood while `work` runs (kB).
async function peakGrowthKb(pid, work) {
  const before = processFigures(pid).rssKb;
  fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');  // the peak counts from here
  await work();
  return Number(/VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) - before;
}

// The page is alive and paints: a few animation frames come and a call is answered ("answered").
const RESPONSIVE = `return new Promise(r => { let n = 0; const f = () => (++n < 3 ? requestAnimationFrame(f) : r(n));
  requestAnimationFrame(f); }).then(() => window.__QUORVEL__.event.listen('responsive', () => {})).then(() => 'answered')`;

// A check that the host process `pid` is alive and its page in `session` answers and paints;
// `what` names the case just run in the failure message.
function aliveCheck(session, pid) {
  return async (what) => {
    assert.equal(await session.exec(RESPONSIVE), 'answered', `responsive after ${what}`);
    assert.equal(fs.existsSync(`/proc/${pid}`), true, `alive after ${what}`);
  };
}

// The host's web processes (children named by the engine).
function webProcesses(pid) {
  const kids = fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean);
  return kids.filter((k) => {
    try {
      // "PID (NAME) STATE …"; a process killed but not yet reaped by the host stays listed as a
      // zombie (Z): it runs no more.
      const stat = fs.readFileSync(`/proc/${k}/stat`, 'utf8');
      const end = stat.lastIndexOf(')');
      return stat.slice(stat.indexOf('(') + 1, end).startsWith('WebKitWebProces') && !'ZX'.includes(stat[end + 2]);
    } catch (_) { return false; }
  }).map(Number);
}

module.exports = { settle, hostCall, processFigures, treeRssKb, peakGrowthKb, RESPONSIVE, aliveCheck, webProcesses };
