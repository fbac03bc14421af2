// What the benchmarks read of a process in /proc: the tree of processes it started, a figure of
// its memory, its name and the CPU time it used. A process that is gone reads as nothing.
'use strict';
const fs = require('fs');

const read = file => { try { return fs.readFileSync(file, 'utf8'); } catch (_) { return ''; } };

// `pid` and every process below it.
function processTree(pid) {
  const out = [], todo = [pid];
  while (todo.length) {
    const p = todo.pop();
    out.push(p);
    let tasks;
    try { tasks = fs.readdirSync(`/proc/${p}/task`); } catch (_) { continue; }
    for (const t of tasks) todo.push(...read(`/proc/${p}/task/${t}/children`).split(/\s+/).filter(Boolean).map(Number));
  }
  return out;
}

// A line of the process's smaps_rollup ("Pss", "Anonymous"…), in MiB.
const memoryMiB = (pid, key) => Number((new RegExp(`^${key}:\\s+(\\d+)`, 'm').exec(read(`/proc/${pid}/smaps_rollup`)) || [])[1] || 0) / 1024;

const processName = pid => read(`/proc/${pid}/comm`).trim();

// The web processes of WebKitGTK below `pid`.
const webkitProcesses = pid => processTree(pid).filter(p => processName(p).startsWith('WebKitWebProces'));

// User and system CPU time the process has used, in ms (clock ticks of 10 ms).
function cpuMs(pid) {
  const f = read(`/proc/${pid}/stat`).split(')').pop().trim().split(/\s+/);
  return f.length > 12 ? (Number(f[11]) + Number(f[12])) * 10 : 0;
}

module.exports = { read, processTree, memoryMiB, processName, webkitProcesses, cpuMs };
