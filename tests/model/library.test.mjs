// The model as a library (page/js/model/index.js): the example of docs/architecture/model.md runs as it
// is written, and the entry's functions give what the modules they join give.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { delayRefPoint, delayTiming, micDelayOf } from '../../page/js/model/delays.js';
import { hearingSeating } from '../../page/js/model/hearing.js';
import { quorvelModel as model } from '../../page/js/model/index.js';
import { pairTarget } from '../../page/js/model/pair-target.js';
import { stereoPairAnalysis } from '../../page/js/model/stereo.js';
import { mahlerSecond } from './sessions.mjs';

const DOC = fileURLToPath(new URL('../../docs/architecture/model.md', import.meta.url));
const ENTRY = pathToFileURL(fileURLToPath(new URL('../../page/js/model/index.js', import.meta.url))).href;

test('the example of the model layer in docs/architecture/model.md runs', async () => {
  const doc = fs.readFileSync(DOC, 'utf8');
  const section = doc.slice(doc.indexOf('# The model layer'));
  const block = /```js\n([\s\S]*?)\n```/.exec(section);
  assert.ok(block, 'a js block in the model layer section');
  const from = "'../../page/js/model/index.js'";
  assert.ok(block[1].includes(from), 'the example imports the entry as the docs folder sees it');
  // Run as a module of its own, the entry named by its full address (a data: module resolves no relative one).
  await import('data:text/javascript,' + encodeURIComponent(block[1].replace(from, JSON.stringify(ENTRY))));
});

test('the entry gives what its modules give, from the session alone', () => {
  const s = mahlerSecond();
  assert.ok(Object.isFrozen(model));
  for (const [name, f] of Object.entries(model)) assert.equal(typeof f, 'function', name);
  // Each pair, by its index or its entry, as the pair card judges it: against the players it is there for.
  const seating = hearingSeating(s);
  s.pairs.forEach((pair, i) => {
    const [L, R] = pair.map(id => s.mics.find(m => m.id === id));
    const want = stereoPairAnalysis(L, R, s.mics, pairTarget(L, R, seating).players, { metric: false, pairs: s.pairs });
    assert.deepEqual(model.pairAnalysis(s, i), want, pair.join(' '));
    assert.deepEqual(model.pairAnalysis(s, pair), want, pair.join(' '));
    assert.equal(model.pairRecordingAngle(s, i), want.angle, pair.join(' '));
  });
  assert.equal(model.pairAnalysis(s, 9), null);
  assert.equal(model.pairRecordingAngle(s, ['TreeL', 'nobody']), null);
  // Every microphone's delay in one call, as three calls give it.
  const ref = delayRefPoint(s), timing = delayTiming(s);
  assert.ok(ref, 'the Mahler has a reference');
  assert.deepEqual(model.micDelays(s), s.mics.map(m => ({ id: m.id, name: m.name, delay: micDelayOf(m, ref, timing) })));
  assert.ok(model.micDelays(s).some(d => d.delay && d.delay.samples > 0));
  assert.deepEqual(model.hearingTable(s), model.hearingTable(s, s.mics, model.hearingSeating(s)));
});
