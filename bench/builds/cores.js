// The build on every core: a fresh build of the whole tree (the page, the host, its tests and its
// package's files, as tools/test builds them) made by make and by Ninja in turn, alternately, each
// in a build folder of its own on a clean clone of the commit.
//
//   node bench/builds/cores.js [COMMIT] [--rounds N]      (COMMIT defaults to HEAD; N to 1)
//
// For each build: its wall time, the CPU time of everything it ran (the compilers, the page's
// build, the asset packer) and the cores that kept busy on average (CPU / wall). The clone goes in
// a temporary folder of its own, removed at the end; node_modules is read from this checkout.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { loadWatch, median, Goals } = require('../report');

const ROOT = path.resolve(__dirname, '../..');
const args = process.argv.slice(2);
const opt = (name, fallback) => { const i = args.indexOf(name); return i < 0 ? fallback : args.splice(i, 2)[1]; };
const rounds = Number(opt('--rounds', 1));
const commit = spawnSync('git', ['rev-parse', args[0] || 'HEAD'], { cwd: ROOT, encoding: 'utf8' }).stdout.trim();
const cores = os.cpus().length;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-build-'));
const tree = path.join(work, 'tree');
spawnSync('git', ['clone', '-q', ROOT, tree], { stdio: 'inherit' });
spawnSync('git', ['checkout', '-q', commit], { cwd: tree, stdio: 'inherit' });
fs.symlinkSync(path.join(ROOT, 'node_modules'), path.join(tree, 'node_modules'));

// One fresh build with `generator`: { wall, cpu } in seconds, CPU of every process it waited for.
function build(generator, k) {
  const dir = path.join(work, `build-${generator.replace(/\W/g, '')}-${k}`);
  fs.rmSync(path.join(tree, 'www'), { recursive: true, force: true });
  const script = `cmake -S . -B '${dir}' -G '${generator}' -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_EXPOSE_PAGE=ON >/dev/null && ` +
    `/usr/bin/time -f '%e %U %S' -o '${dir}.time' cmake --build '${dir}' -j${cores} >/dev/null`;
  const r = spawnSync('bash', ['-c', script], { cwd: tree, stdio: ['ignore', 'inherit', 'inherit'] });
  if (r.status !== 0) throw new Error(`the build with ${generator} failed`);
  const [wall, user, sys] = fs.readFileSync(`${dir}.time`, 'utf8').trim().split('\n').pop().split(' ').map(Number);
  fs.rmSync(dir, { recursive: true, force: true });
  return { wall, cpu: user + sys };
}

const load = loadWatch();
const gens = [['make', 'Unix Makefiles'], ['ninja', 'Ninja']];
const figures = Object.fromEntries(gens.map(([name]) => [name, { wall: [], cpu: [], used: [] }]));
const ratios = [];
for (let k = 0; k < rounds; k++) {
  const round = {};
  for (const [name, generator] of k % 2 ? [...gens].reverse() : gens) {
    const { wall, cpu } = build(generator, k);
    round[name] = wall;
    Object.entries({ wall, cpu, used: cpu / wall }).forEach(([key, v]) => figures[name][key].push(v));
    console.log(`round ${k + 1}, ${name}: ${wall.toFixed(1)} s wall, ${cpu.toFixed(1)} s CPU, ${(cpu / wall).toFixed(2)} cores busy ` +
      `(load ${os.loadavg()[0].toFixed(1)})`);
  }
  ratios.push(round.ninja / round.make);
}
console.log(`\nfresh build of ${commit.slice(0, 9)} on ${cores} cores, medians of ${rounds} alternate round(s):`);
for (const [name] of gens) {
  const f = figures[name];
  console.log(`  ${name}: ${median(f.wall).toFixed(1)} s wall, ${median(f.cpu).toFixed(1)} s CPU, ${median(f.used).toFixed(2)} cores busy`);
}
const goals = new Goals();
goals.check('Ninja\'s wall time, × make\'s', median(ratios), 1);
// On an idle machine every core keeps busy for most of the build; on a loaded one the build gets
// its share of the cores, and the figure says so.
goals.check(`cores idle through Ninja's build, of ${cores}`, cores - median(figures.ninja.used), cores / 4, { digits: 1, unit: '' });
goals.verdict(load);
fs.rmSync(work, { recursive: true, force: true });
