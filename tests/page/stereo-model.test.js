// What the page makes of the stereo model (tested in Node: tests/model/stereo.test.mjs): pairs
// travel with the session record and its undo, the pair edits, the verdict and the image by desk
// of the pair card, the orchestral templates' pairs, and files written before pairs kept their order.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');

const { openPage } = setup();
let page;
before(async () => { page = await openPage({ seed: 3 }); });
after(async () => { if (page) await page.context().close(); });

test('pairs travel with the session record and dissolve with a deleted microphone until undone', async () => {
  const r = await page.evaluate(() => {
    const rec = readLiveSessionRecord({
      mics: [{ id: 'a', ch: 1, x: -1 }, { id: 'b', ch: 2, x: 1 }, { id: 'c', ch: 3 }, { id: 'd', ch: 4 }],
      pairs: [['a', 'b'], ['c', 'gone'], ['c', 'c'], ['b', 'c'], 'ab', ['c', 'd', 'e'], [1, 2], ['d', 'c']],
    });
    applySessionRecord(rec);
    const out = { read: copyPairs(PAIRS) };
    out.written = JSON.parse(currentSessionJson()).pairs;
    commitEdit(deleteEdit({ mics: [mics[0].id] }), { mics: true });
    out.afterDelete = copyPairs(PAIRS);
    undo();
    out.afterUndo = copyPairs(PAIRS);
    redo();
    out.afterRedo = copyPairs(PAIRS);
    undo();
    return out;
  });
  assert.deepEqual(r.read, [['a', 'b'], ['d', 'c']]);
  assert.deepEqual(r.written, [['a', 'b'], ['d', 'c']]);
  assert.deepEqual(r.afterDelete, [['d', 'c']]);
  assert.deepEqual(r.afterUndo, [['a', 'b'], ['d', 'c']]);
  assert.deepEqual(r.afterRedo, [['d', 'c']]);
});

test('making, swapping and splitting a pair are undoable edits, and the selection shows its pair', async () => {
  const r = await page.evaluate(() => {
    applySessionRecord(readLiveSessionRecord({ mics: [{ id: 'a', name: 'A', ch: 1, x: 1 }, { id: 'b', name: 'B', ch: 2, x: -1 }, { id: 'c', ch: 3, x: 0 }] }));
    const out = { made: makeStereoPair('a', 'b'), again: makeStereoPair('b', 'a'), self: makeStereoPair('a', 'a') };
    out.pairs = copyPairs(PAIRS);
    out.moved = makeStereoPair('c', 'a');                  // 'a' leaves its pair for the new one
    out.movedPairs = copyPairs(PAIRS);
    undo();
    out.undone = copyPairs(PAIRS);
    setSelection({ mic: 'b', editing: 'b' });
    out.selected = selectedPair();
    out.live = livePairs().map(two => two.map(m => m.id));
    const depth = undoStack.length;
    out.swap = swapStereoPair('a');
    out.swapped = [copyPairs(PAIRS), undoStack.length - depth];
    undo();
    out.unswapped = copyPairs(PAIRS);
    out.split = splitStereoPair('b');
    out.notPaired = splitStereoPair('b');
    out.afterSplit = copyPairs(PAIRS);
    undo();
    out.back = copyPairs(PAIRS);
    return out;
  });
  assert.match(r.made, /Stereo pair made/);
  assert.match(r.again, /already a stereo pair/);
  assert.match(r.self, /exactly two/);
  assert.deepEqual(r.pairs, [['b', 'a']], 'the left microphone comes first');
  assert.deepEqual(r.movedPairs, [['c', 'a']]);
  assert.deepEqual(r.undone, [['b', 'a']]);
  assert.deepEqual(r.selected, ['b', 'a']);
  assert.deepEqual(r.live, [['b', 'a']]);
  assert.match(r.swap, /^Left and right swapped: A now feeds the left channel, B the right\.$/);
  assert.deepEqual(r.swapped, [[['a', 'b']], 1], 'one edit');
  assert.deepEqual(r.unswapped, [['b', 'a']]);
  assert.match(r.notPaired, /not part of a stereo pair/);
  assert.deepEqual(r.afterSplit, []);
  assert.deepEqual(r.back, [['b', 'a']]);
});

test('what an engineer relies on from the card and the reader: files without the order, the templates, verdicts with numbers, the strings by desk', async () => {
  const { micAt: mic, pairsLeftFirst } = await import('../model/sessions.mjs');
  const oL = mic('L', -0.085, 'cardioid', -55), oR = mic('R', 0.085, 'cardioid', 55);
  // A rear-facing ORTF: its left capsule (on its own left, +x) aims 125°, its right one −125°.
  const rearL = mic('rl', 0.085, 'cardioid', 125), rearR = mic('rr', -0.085, 'cardioid', -125);
  const given = {
    legacy: [rearR, rearL, oR, oL, mic('a', 0.3, 'omni', 90, 3, 5), mic('b', -0.3, 'omni', 0, 3, 5)],
    ordered: [oR, oL],
    // One-sided: a cardioid left and an omni right, 20 cm, ±45°, in front of an orchestra.
    oneSided: [mic('L', -0.1, 'cardioid', -45, 3, -3), mic('R', 0.1, 'omni', 45, 3, -3)],
    // How far: the same ORTF further and further back; the strings by desk.
    far: [-12, -25].map(zm => [mic('L', -0.085, 'cardioid', -55, 3, zm), mic('R', 0.085, 'cardioid', 55, 3, zm)]),
    lanes: [mic('L', -0.085, 'cardioid', -55, 3, -6), mic('R', 0.085, 'cardioid', 55, 3, -6)],
    // Pairs given right first in front of the orchestra.
    reversed: pairsLeftFirst(),
  };
  const r = await page.evaluate(g => {
    const fig = (a) => a && { angle: a.angle, left: a.left, right: a.right, axis: a.axis, applies: a.applies, notes: a.notes.join(' '), sentence: a.sentence };
    const players = ENSEMBLE_TEMPLATES.american.gen();
    const tpl = key => {
      const t = MIC_TEMPLATES[key], list = t.mics.map((m, i) => Object.assign({ id: key + i }, m));
      const [a, b] = t.pairs[0].map(i => list[i]);
      const an = stereoPairAnalysis(a, b, list);
      return Object.assign(fig(an), { verdict: pairVerdict(an, ensembleSpan(a, b, players)), fit: fitPairSpacing(a, b, players).problem });
    };
    const verdict = (L, R) => pairVerdict(stereoPairAnalysis(L, R), ensembleSpan(L, R, players), pairImageSummary(L, R, players).outer);
    const out = {};
    // Files without the order are read by the audience's left and written ordered.
    const read = readLiveSessionRecord({ mics: g.legacy, pairs: [['rl', 'rr'], ['R', 'L'], ['a', 'b']], instruments: [{ id: 'p', x: 0, z: 30 }] });
    const kept = readLiveSessionRecord({ mics: g.ordered, pairs: [['R', 'L']], pairsOrdered: true });
    applySessionRecord(read);
    out.legacy = read.pairs;
    out.kept = kept.pairs;
    out.written = JSON.parse(currentSessionJson()).pairsOrdered;
    // The orchestral standards.
    out.decca = tpl('decca');
    out.ab = tpl('ab');
    out.tms = tpl('tms');
    out.oneSided = verdict(...g.oneSided);
    out.far = g.far.map(([L, R]) => verdict(L, R));
    out.lanes = Object.fromEntries(pairImageSummary(g.lanes[0], g.lanes[1], players).sections.map(s => [s.key, s.mean]));
    out.reversed = Object.entries(g.reversed).map(([name, [a, b]]) => {
      const wrong = stereoPairAnalysis(b, a, null, players), span = ensembleSpan(b, a, players);
      return { name, width: span.width, verdict: pairVerdict(wrong, span, pairImageSummary(b, a, players).outer) };
    });
    return out;
  }, given);
  // [fault or promise, holds, what was got]
  const cases = [
    ['files without the order are read by the audience’s left, a rear-facing pair too', JSON.stringify(r.legacy) === JSON.stringify([['rr', 'rl'], ['L', 'R'], ['b', 'a']]), r.legacy],
    ['ordered files keep their order, and the session is written ordered', JSON.stringify(r.kept) === JSON.stringify([['R', 'L']]) && r.written === true, [r.kept, r.written]],
    ['the Decca tree: figures and a sentence on its centre, no verdict, no fit', r.decca.angle > 0 && !r.decca.applies &&
      /Tree C stands between the two as a centre/.test(r.decca.notes) && r.decca.verdict === '' && /would not mean what it says/.test(r.decca.fit), r.decca],
    ['the wide A-B with its centre fill: the same', !r.ab.applies && /wide spaced pair/.test(r.ab.notes) && /AB C stands between/.test(r.ab.notes) && r.ab.verdict === '', r.ab],
    ['the TMS mains: wide omnis, no verdict and no fit that reports 0°', !r.tms.applies && /wide spaced pair/.test(r.tms.notes) && r.tms.verdict === '' &&
      !/ 0°/.test(r.tms.fit), r.tms],
    ['a one-sided result is read as one-sided', /reaches only the right loudspeaker/.test(r.oneSided) && !/toward the middle/.test(r.oneSided), r.oneSided],
    ['the verdict says how far the outer desks reach', r.far.every(v => /outer desks at \d+% left and \d+% right/.test(v)) &&
      r.far[0].match(/\d+% left/)[0] !== r.far[1].match(/\d+% left/)[0], r.far],
    ['the strings are heard by desk: Vln I left, Vc right', r.lanes['Vln I'] < -0.1 && r.lanes.Vc > 0.1 && !('strings' in r.lanes), r.lanes],
    ...r.reversed.map(v => ['given right first, a ' + v.name + '’s verdict gives no width over 180°', !/spans (1[89]\d|[2-9]\d\d)°/.test(v.verdict) &&
      (v.width > 180 ? /^The orchestra is behind the pair/.test(v.verdict) : /, mirrored: .*Mirrored: the players on the left are heard on the right/.test(v.verdict)), v]),
  ];
  for (const [name, holds, got] of cases) assert.ok(holds, name + ': ' + JSON.stringify(got));
});
