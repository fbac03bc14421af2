// What every benchmark prints beside its figures: the machine's load while it ran, medians, and its
// goals with one verdict line. Run on its own it prints the load line (bench/host/run does).
//
//   const { loadWatch, median, Goals } = require('../report');
//   const load = loadWatch();            // before the measuring starts
//   ...
//   const goals = new Goals();
//   goals.check('save, × its floor at 5000', ratio, 1.5);
//   goals.verdict(load);                  // "verdict: …", with the load from start to end
'use strict';
const os = require('os');

// The median of the finite numbers of `values` (the mean of the two middle ones for an even count);
// NaN for none.
function median(values) {
  const v = values.filter(Number.isFinite).sort((a, b) => a - b);
  if (!v.length) return NaN;
  const h = v.length >> 1;
  return v.length % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// How busy a load of `perCore` runnable tasks per core is. "idle" is kept for a machine that is
// close to it: a load above a fifth of the cores is not.
function loadWord(perCore) {
  return perCore <= 0.2 ? 'idle' : perCore <= 1 ? 'partly busy' : 'busy';
}

// The one-minute load average now, on this machine's cores.
function loadNow() {
  const cores = os.cpus().length;
  const one = os.loadavg()[0];
  return { one, cores, perCore: one / cores };
}

// The load from now until `text()` is asked for: the one-minute average at both ends (the
// benchmark's own processes count in the second), and the word for the busier of the two.
function loadWatch() {
  const start = loadNow();
  return {
    start,
    text() {
      const end = loadNow();
      const worst = Math.max(start.perCore, end.perCore);
      return `load ${start.one.toFixed(1)} at the start, ${end.one.toFixed(1)} at the end on ${start.cores} cores ` +
        `(${worst.toFixed(2)} per core at most: ${loadWord(worst)})`;
    },
  };
}

// A figure with at most `digits` decimals.
const figure = (v, digits) => (Number.isFinite(v) ? v.toFixed(digits) : String(v));

// A benchmark's goals: each is a figure that should be at most its limit. `check` prints the
// goal's line and gives whether it is met; `verdict` prints the line that says whether all are.
class Goals {
  constructor() { this.list = []; }

  check(what, value, limit, { unit = ' ×', digits = 2 } = {}) {
    const met = Number.isFinite(value) && value <= limit;
    this.list.push({ what, value, limit, unit, digits, met });
    console.log(`goal: ${what}: ${figure(value, digits)}${unit} (goal ≤ ${limit}${unit}) ${met ? 'met' : 'MISSED'}`);
    return met;
  }

  verdict(load) {
    const missed = this.list.filter(g => !g.met);
    const where = load ? ' at ' + load.text() : '';
    if (!this.list.length) console.log(`verdict: no goal measured${where}`);
    else if (!missed.length) console.log(`verdict: every goal met (${this.list.length})${where}`);
    else {
      console.log(`verdict: ${missed.length} of ${this.list.length} goals MISSED${where}: ` +
        missed.map(g => `${g.what} ${figure(g.value, g.digits)}${g.unit} (goal ≤ ${g.limit}${g.unit})`).join('; '));
    }
    return !missed.length;
  }
}

module.exports = { median, loadWatch, loadNow, loadWord, Goals };

if (require.main === module) {
  const now = loadNow();
  console.log(`load ${now.one.toFixed(1)} on ${now.cores} cores (${now.perCore.toFixed(2)} per core: ${loadWord(now.perCore)})`);
}
