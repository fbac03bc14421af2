// How the test suite's work grows when test files run side by side, as ctest -j runs them.
//
//   node bench/suite/side-by-side.js [test file] [copies…]
//     (default tests/page/session-keep.test.js, copies 1 2 4 8)
//
// Runs the file alone and then several copies of it at once, and prints for each the wall time,
// the CPU time of a copy (every process it starts, the browser's orphans included: each run is
// counted in a cpuacct group of its own, so run it as root on a machine with cgroup v1), its page
// faults and the copies finished a minute. Then one copy on two cores of its own, alone and beside
// processes on the other cores that only copy memory (nothing of Quorvel's in them): on a machine
// whose cores share little, the second takes the CPU time of the first.
// Before all that, with nothing of Quorvel's: how the machine itself bears three kinds of work run
// on one core and then on every core at once, each a few seconds of plain Node: arithmetic, copying
// a buffer it holds, and memory touched for the first time (64 MB taken, a byte written to each of
// its pages, given back). On a machine whose cores are its own, every core does the work of one.
// Needs the built page (tools/build-www --expose) and the Chromium the page tests use.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const { loadWatch, Goals } = require('../report');
const { read } = require('../procs');

const ROOT = path.resolve(__dirname, '../..');
const file = path.resolve(ROOT, process.argv[2] || 'tests/page/session-keep.test.js');
const counts = process.argv.slice(3).map(Number).filter(n => n > 0);
if (!counts.length) counts.push(1, 2, 4, 8);
const CORES = os.cpus().length;
const CPUACCT = '/sys/fs/cgroup/cpuacct';

const faultsNow = () => Number((/^pgfault (\d+)/m.exec(read('/proc/vmstat')) || [])[1] || 0);

// A cpuacct group of this benchmark's own, or null where there is none to make.
function cpuGroup(name) {
  const dir = path.join(CPUACCT, `quorvel-bench-${process.pid}-${name}`);
  try {
    fs.mkdirSync(dir);
    return {
      dir,
      seconds: () => Number(read(path.join(dir, 'cpuacct.usage'))) / 1e9,
      remove: () => { try { fs.rmdirSync(dir); } catch (_) { /* a process may still be leaving */ } },
    };
  } catch (_) { return null; }
}

// Runs `n` copies of the test file at once (on `cpus`, a taskset list, when given); resolves
// with wall seconds, CPU seconds of all of them (NaN without a group), page faults of the
// machine meanwhile and whether every copy passed.
function runCopies(n, cpus) {
  const group = cpuGroup(`copies-${n}-${Date.now()}`);
  const enter = group ? `echo $$ > '${group.dir}/tasks'; ` : '';
  const pin = cpus ? `taskset -c ${cpus} ` : '';
  // The test file goes to the shell as its argument, never into the command's text.
  const cmd = `${enter}pids=; for i in $(seq ${n}); do ${pin}node --test "$1" >/dev/null 2>&1 & pids="$pids $!"; done; ` +
    'ok=0; for p in $pids; do wait $p || ok=1; done; exit $ok';
  const f0 = faultsNow(), t0 = process.hrtime.bigint();
  return new Promise(resolve => {
    const child = spawn('sh', ['-c', cmd, 'sh', file], { cwd: ROOT, stdio: 'ignore',
      env: { ...process.env, QUORVEL_WWW: process.env.QUORVEL_WWW || path.join(ROOT, 'www') } });
    child.on('exit', code => {
      const wall = Number(process.hrtime.bigint() - t0) / 1e9;
      // The browser's last processes may still be leaving the group.
      setTimeout(() => {
        const cpu = group ? group.seconds() : NaN;
        if (group) group.remove();
        resolve({ wall, cpu, faults: faultsNow() - f0, ok: code === 0 });
      }, 1000);
    });
  });
}

// Processes that only copy memory, one a core of `cpus`; gives a function that stops them.
function memoryCopiers(cpus, count) {
  const src = 'const a = Buffer.alloc(256 << 20), b = Buffer.alloc(256 << 20); for (;;) a.copy(b);';
  const kids = Array.from({ length: count }, () => spawn('taskset', ['-c', cpus, process.execPath, '-e', src], { stdio: 'ignore' }));
  return () => kids.forEach(k => k.kill('SIGKILL'));
}

// The machine alone: `count` processes at once, each doing `kind` of work for SPIN_MS; resolves
// with the units of work each did, on average.
const SPIN_MS = 4000;
// Each kind: what it holds before the clock starts, and one unit of its work.
const SPIN = {
  arithmetic: ['let x = 0;', 'for (let i = 0; i < 1e6; i++) x = (x * 1103515245 + 12345) | 0;'],
  'copying memory it holds': ['const b = Buffer.alloc(64 << 20, 1), c = Buffer.alloc(64 << 20);', 'b.copy(c);'],
  'touching fresh memory': ['', 'const d = Buffer.allocUnsafeSlow(64 << 20); for (let i = 0; i < d.length; i += 4096) d[i] = 1;'],
};
function spin(kind, count) {
  const [hold, unit] = SPIN[kind];
  const src = `${hold} let n = 0; const end = Date.now() + ${SPIN_MS};` +
    `while (Date.now() < end) { ${unit} n++; } process.stdout.write(String(n));`;
  return Promise.all(Array.from({ length: count }, () => new Promise(resolve => {
    let out = '';
    const kid = spawn(process.execPath, ['-e', src], { stdio: ['ignore', 'pipe', 'ignore'] });
    kid.stdout.on('data', d => { out += d; });
    kid.on('exit', () => resolve(Number(out) || 0));
  }))).then(done => done.reduce((a, b) => a + b, 0) / count);
}

(async () => {
  const load = loadWatch();
  console.log(`the machine alone, one process and then ${CORES} at once, ${SPIN_MS / 1000} s each:`);
  for (const kind of Object.keys(SPIN)) {
    const one = await spin(kind, 1), all = await spin(kind, CORES);
    console.log(`  ${kind.padEnd(24)} each of ${CORES} does ${(all / one).toFixed(2)} of what one alone does ` +
      `(${CORES} at once: the work of ${(CORES * all / one).toFixed(1)} cores)` +
      (kind === 'arithmetic' ? '' : `; one alone ${Math.round(one * 64 * 1000 / SPIN_MS)} MB/s`));
  }
  console.log(`${path.relative(ROOT, file)} on ${CORES} cores; CPU time ${fs.existsSync(CPUACCT) ? 'from cpuacct groups' : 'not measured (no cpuacct)'}`);
  const rows = [];
  for (const n of counts) {
    const r = await runCopies(n);
    rows.push({ n, ...r });
    const alone = rows[0];
    console.log(`${String(n).padStart(2)} side by side: ${r.wall.toFixed(1)} s, ${(r.cpu / n).toFixed(1)} s of CPU a copy ` +
      `(${(r.cpu / n / (alone.cpu / alone.n)).toFixed(2)} × alone), ${Math.round(r.faults / n / 1000)} k page faults a copy, ` +
      `${(60 * n / r.wall).toFixed(2)} copies a minute${r.ok ? '' : ' — A COPY FAILED'}`);
  }
  // Two cores of its own, alone and beside memory copies on the others.
  if (CORES >= 4) {
    const mine = '0,1', others = `2-${CORES - 1}`;
    const quiet = await runCopies(1, mine);
    const stop = memoryCopiers(others, CORES - 2);
    const busy = await runCopies(1, mine);
    stop();
    console.log(`one copy on cores ${mine}: ${quiet.wall.toFixed(1)} s, ${quiet.cpu.toFixed(1)} s of CPU alone; ` +
      `${busy.wall.toFixed(1)} s, ${busy.cpu.toFixed(1)} s of CPU (${(busy.cpu / quiet.cpu).toFixed(2)} ×) beside ` +
      `${CORES - 2} processes copying memory on cores ${others}`);
  }
  new Goals().verdict(load);
})();
