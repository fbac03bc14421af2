// The whole suite of two trees side by side: each a clean clone of its commit, set up and built
// once, then `tools/test` of each run in turn, alternately, so that both meet the same machine.
//
//   node bench/suite/compare.js BASE [NEW] [--rounds N] [--busy] [--cores LIST]
//     (NEW defaults to HEAD; N to 2; --busy runs two busy loops per core beside every run;
//      --cores runs each under taskset on those cores, e.g. 0,1)
//
// For each run: the wall time of `tools/test` (set-up and build done beforehand, so the run is the
// lint, the build's check and ctest) and ctest's summed test time (the sum of every entry's own
// time, as ctest prints them). Reports the medians and the new tree's multiples of the base's.
// The clones go in a temporary folder of their own, removed at the end.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');
const { loadWatch, median, Goals } = require('../report');

const ROOT = path.resolve(__dirname, '../..');
const args = process.argv.slice(2);
const opt = (name, fallback) => { const i = args.indexOf(name); return i < 0 ? fallback : args.splice(i, 2)[1]; };
const flag = name => { const i = args.indexOf(name); if (i >= 0) args.splice(i, 1); return i >= 0; };
const rounds = Number(opt('--rounds', 2));
const cores = opt('--cores', null);
const busy = flag('--busy');
const [base, head = 'HEAD'] = args;
if (!base) {
  console.error('usage: node bench/suite/compare.js BASE [NEW] [--rounds N] [--busy] [--cores LIST]');
  process.exit(2);
}

const git = (...a) => spawnSync('git', a, { cwd: ROOT, encoding: 'utf8' }).stdout.trim();
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-suite-'));
const trees = [['base', git('rev-parse', base)], ['new', git('rev-parse', head)]].map(([name, commit]) => {
  const dir = path.join(work, name);
  spawnSync('git', ['clone', '-q', ROOT, dir], { stdio: 'inherit' });
  spawnSync('git', ['checkout', '-q', commit], { cwd: dir, stdio: 'inherit' });
  // Set up and built once, as tools/test would do it on its first run.
  const r = spawnSync('bash', ['-c', 'tools/setup >/dev/null && cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_EXPOSE_PAGE=ON >/dev/null && cmake --build build -j"$(nproc)" >/dev/null'],
    { cwd: dir, stdio: 'inherit' });
  if (r.status !== 0) throw new Error(`${name} (${commit}) does not build`);
  return { name, commit, dir, wall: [], summed: [], failed: 0 };
});

function run(tree) {
  return new Promise(resolve => {
    const cmd = cores ? 'taskset' : 'tools/test';
    const argv = cores ? ['-c', cores, 'tools/test'] : [];
    const t0 = process.hrtime.bigint();
    const p = spawn(cmd, argv, { cwd: tree.dir, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    p.stdout.on('data', d => { out += d; });
    p.stderr.on('data', d => { out += d; });
    p.on('close', code => {
      const wall = Number(process.hrtime.bigint() - t0) / 1e9;
      const summed = [...out.matchAll(/(?:Passed|Failed)\s+([0-9.]+) sec/g)].reduce((s, m) => s + Number(m[1]), 0);
      if (code !== 0) {
        tree.failed++;
        fs.writeFileSync(path.join(work, `${tree.name}-failed-${tree.failed}.log`), out);
      }
      resolve({ wall, summed });
    });
  });
}

(async () => {
  const load = loadWatch();
  const loops = busy ? Array.from({ length: 2 * os.cpus().length }, () => spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' })) : [];
  try {
    for (let k = 0; k < rounds; k++) {
      for (const tree of k % 2 ? [...trees].reverse() : trees) {
        const { wall, summed } = await run(tree);
        tree.wall.push(wall);
        tree.summed.push(summed);
        console.log(`round ${k + 1}, ${tree.name}: tools/test ${wall.toFixed(0)} s, summed test time ${summed.toFixed(0)} s`);
      }
    }
  } finally {
    for (const l of loops) l.kill();
  }
  const [b, n] = trees;
  console.log(`\nsuite, medians of ${rounds} alternate rounds${busy ? ', beside two busy loops a core' : ''}${cores ? ', on cores ' + cores : ''}:`);
  for (const t of trees) {
    console.log(`  ${t.name} ${t.commit.slice(0, 9)}: tools/test ${median(t.wall).toFixed(0)} s, summed ${median(t.summed).toFixed(0)} s` +
      (t.failed ? ` (${t.failed} red run${t.failed > 1 ? 's' : ''}: logs in ${work})` : ''));
  }
  const goals = new Goals();
  goals.check('summed test time, × the base\'s', median(n.summed) / median(b.summed), 0.5);
  goals.check('tools/test wall time, × the base\'s', median(n.wall) / median(b.wall), 0.6);
  goals.verdict(load);
  if (!trees.some(t => t.failed)) fs.rmSync(work, { recursive: true, force: true });
})();
