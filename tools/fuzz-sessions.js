#!/usr/bin/env node
// Seeded fuzzing of what the page reads from outside: the sample session as a data backup and as
// a view link, mutated deterministically from a seed, each run through the page in headless
// Chromium. Reports page errors, sessions that can no longer be saved, numbers out of range and
// records with unknown or inherited members (tests/page/harness.js, sessionFacts).
//
//   tools/build-www --expose && node tools/fuzz-sessions.js [--seed N] [--runs N]
//
// The same seed gives the same inputs. Prints one line per finding and a summary; exits with
// status 1 when anything was found. Not part of the test suite. Writes no files.
'use strict';
const { test } = require('node:test');
const zlib = require('node:zlib');
const { setup, sessionFacts } = require('../tests/page/harness');

const arg = (name, fallback) => {
  const i = process.argv.indexOf('--' + name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const SEED = arg('seed', 1) >>> 0;
const RUNS = arg('runs', 200);
const PER_PAGE = 20;   // inputs run through one page before a fresh one is opened

// mulberry32: the seeded generator of every choice below.
function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6D2B79F5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// A value that is written as the given JSON text (nesting too deep for JSON.stringify, own
// "__proto__" members).
const raw = text => ({ __raw: text });
function toJson(v) {
  if (v && typeof v === 'object' && typeof v.__raw === 'string') return v.__raw;
  if (Array.isArray(v)) return '[' + v.map(toJson).join(',') + ']';
  if (v && typeof v === 'object') return '{' + Object.keys(v).map(k => JSON.stringify(k) + ':' + toJson(v[k])).join(',') + '}';
  const s = JSON.stringify(v);
  return s === undefined ? 'null' : s;
}

// The replacement values a mutation picks from.
function hostileValue(r) {
  const depth = [10, 1000, 20000, 200000][Math.floor(r() * 4)];
  const values = [
    () => 1e9, () => -1e9, () => 1e308, () => -1, () => 0, () => 1e-300, () => '1e400', () => 'NaN', () => '',
    () => null, () => true, () => [], () => {}, () => [1, 2], () => 'x'.repeat(100000), () => '<img src=x onerror=alert(1)>',
    () => raw('['.repeat(depth) + ']'.repeat(depth)),
    () => raw('{"a":'.repeat(depth) + '1' + '}'.repeat(depth)),
    () => raw('{"__proto__":{"notes":"' + 'n'.repeat(5000) + '","ch":{"a":1},"riser":{"h":100},"polluted":1}}'),
    () => ({ key: 'choir', label: 'Choir', color: '#ff00aa' }),
  ];
  return values[Math.floor(r() * values.length)]();
}

// Every path to a member or list entry of a value: [[key, …], …].
function paths(v, at = [], out = []) {
  if (v && typeof v === 'object' && !v.__raw) {
    for (const k of Object.keys(v)) {
      out.push(at.concat(k));
      paths(v[k], at.concat(k), out);
    }
  }
  return out;
}

// A deep copy with 1 to 4 mutations: replace a value, drop a member, add a "__proto__" or an
// unknown member, turn a record into a list, or repeat a list entry.
function mutate(base, r) {
  const v = JSON.parse(JSON.stringify(base));
  const steps = [];
  const n = 1 + Math.floor(r() * 4);
  for (let i = 0; i < n; i++) {
    const all = paths(v);
    const p = all[Math.floor(r() * all.length)];
    const parent = p.slice(0, -1).reduce((o, k) => o[k], v);
    const key = p[p.length - 1];
    const kind = Math.floor(r() * 6);
    if (kind <= 1) { parent[key] = hostileValue(r); steps.push('set ' + p.join('.')); }
    else if (kind === 2 && !Array.isArray(parent)) { delete parent[key]; steps.push('drop ' + p.join('.')); }
    else if (kind === 3 && parent[key] && typeof parent[key] === 'object' && !Array.isArray(parent[key]) && !parent[key].__raw) {
      parent[key] = Object.assign({ zz: 1 }, parent[key]);
      parent[key][r() < 0.5 ? 'extra' : 'sections'] = hostileValue(r);
      steps.push('add member to ' + p.join('.'));
    } else if (kind === 4 && parent[key] && typeof parent[key] === 'object' && !parent[key].__raw) {
      parent[key] = Object.values(parent[key]);
      steps.push('list for ' + p.join('.'));
    } else if (Array.isArray(parent)) {
      for (let k = 0; k < 50; k++) parent.push(parent[key]);
      steps.push('repeat ' + p.join('.'));
    } else {
      parent[key] = raw('{"__proto__":' + toJson(parent[key]) + '}');
      steps.push('__proto__ at ' + p.join('.'));
    }
  }
  return { text: toJson(v), steps };
}

const packLink = text => 'z' + zlib.deflateRawSync(Buffer.from(text)).toString('base64')
  .replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

const { openPage } = setup();

test('fuzz sessions (seed ' + SEED + ', ' + RUNS + ' runs)', { timeout: 24 * 3600e3 }, async () => {
  let page = await openPage({ clock: true });
  const sample = await page.evaluate(() => JSON.parse(JSON.stringify(_sessionRecord({ savedAt: false, version: false }))));
  const r = rng(SEED);
  const findings = [];
  for (let i = 0; i < RUNS; i++) {
    if (i > 0 && i % PER_PAGE === 0) {
      await page.context().close();
      page = await openPage({ clock: true });
    }
    const way = r() < 0.5 ? 'backup' : 'link';
    const { text, steps } = mutate(sample, r);
    const errorsBefore = page.errors.length;
    let refused = false;
    try {
      if (way === 'backup') {
        refused = await page.evaluate(t => { try { _openSessionText(t); return false; } catch (e) { return String(e.message); } }, text);
      } else {
        refused = await page.evaluate(p => _openSharedView(p).then(ok => !ok), packLink(text));
      }
    } catch (e) {
      findings.push({ run: i, way, steps, problem: 'threw: ' + String(e.message).slice(0, 200) });
    }
    const f = await sessionFacts(page);
    const problems = f.problems.slice();
    if (f.saved !== true) problems.push('save throws: ' + f.saved);
    for (const e of page.errors.slice(errorsBefore)) problems.push('page error: ' + String(e).slice(0, 200));
    for (const problem of problems) findings.push({ run: i, way, steps, problem });
    if (process.env.FUZZ_VERBOSE) console.log(JSON.stringify({ run: i, way, steps, refused }));
    if (way === 'link') await page.evaluate(() => leaveView());
  }
  await page.context().close();
  for (const f of findings) console.log(JSON.stringify(f));
  console.log(`fuzz-sessions: seed ${SEED}, ${RUNS} runs, ${findings.length} finding${findings.length === 1 ? '' : 's'}`);
  if (findings.length) process.exitCode = 1;
});
