// A seating drawn in onto a stage too small for it: every footprint whole on the stage, none
// nearer another than their footprints allow, the parts where they sat; or, where the stage
// cannot hold them, the parts named and the stage that would.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chairReach, chairsOffStage, crowdedPairs, fitSeating, stageHolding } from '../../page/js/model/seating-fit.js';
import { BUILTIN_SECTIONS, defaultSeating } from '../../page/js/model/sections.js';
import { FT_M } from '../../page/js/model/units.js';

const T = BUILTIN_SECTIONS;
const moved = (chairs, moves) => chairs.map(c => {
  const m = moves.find(t => t.id === c.id);
  return m ? Object.assign({}, c, { x: m.x, z: m.z }) : c;
});
const centre = (chairs, label, k) => chairs.filter(c => c.label === label).reduce((s, c) => s + c[k], 0) / chairs.filter(c => c.label === label).length;

test('the symphony on a 14 × 10 m stage is drawn in: every chair on it, none nearer another than their footprints', () => {
  const seating = defaultSeating();
  for (const [unit, stage, metric] of [['m', { w: 14 / FT_M, d: 10 / FT_M }, true], ['ft', { w: 46, d: 33 }, false], ['m, narrow', { w: 10 / FT_M, d: 7 / FT_M }, true]]) {
    assert.ok(chairsOffStage(seating, stage).length > 0, unit + ': the published seating overflows it');
    const fit = fitSeating(seating, stage, T, metric);
    assert.deepEqual(fit.crowded, [], unit);
    const after = moved(seating, fit.moves);
    assert.deepEqual(chairsOffStage(after, stage), [], unit);
    const places = after.map(c => ({ x: c.x, z: c.z, r: chairReach(c, T) }));
    for (const p of places) {
      assert.ok(Math.abs(p.x) + p.r <= stage.w / 2 + 1e-9 && p.z - p.r >= -1e-9 && p.z + p.r <= stage.d + 1e-9, unit + ': a footprint whole on the stage ' + JSON.stringify(p));
    }
    assert.deepEqual(crowdedPairs(places), [], unit + ': no two chairs, nor the podium, nearer than their footprints');
    // The parts keep their sides and their rows: first violins left of the cellos, winds behind the strings, percussion at the back.
    assert.ok(centre(after, 'Vln I', 'x') < 0 && centre(after, 'Vc', 'x') > 0, unit);
    assert.ok(centre(after, 'Fl 1', 'z') > centre(after, 'Vla', 'z') && centre(after, 'Perc', 'z') > centre(after, 'Cl 1', 'z'), unit);
  }
});

test('a stage that cannot hold the players at their footprints names the parts and the stage that would', () => {
  const seating = defaultSeating();
  for (const [unit, stage, metric, holds] of [['m', { w: 6 / FT_M, d: 5 / FT_M }, true, [17.5, 12.5]], ['ft', { w: 20, d: 16 }, false, [57, 40]]]) {
    const fit = fitSeating(seating, stage, T, metric);
    assert.deepEqual(fit.moves, [], unit + ': nothing moves');
    assert.ok(fit.crowded.length > 0 && fit.crowded.every(p => p.n > 0 && p.n <= p.of), unit);
    assert.ok(fit.crowded.some(p => p.label === 'Vln I' && p.of === 15), unit + ': ' + JSON.stringify(fit.crowded[0]));
    const got = [fit.stage.w, fit.stage.d].map(v => (metric ? Math.round(v * FT_M * 1000) / 1000 : v));
    assert.deepEqual(got, holds, unit + ': the stage that holds the published places, rounded up in the plan\u2019s units');
    const grown = { w: fit.stage.w, d: fit.stage.d };
    assert.deepEqual(chairsOffStage(seating, grown), [], unit);
  }
  // A stage already larger keeps its size.
  assert.deepEqual(stageHolding(seating, { w: 80, d: 60 }, T), { w: 80, d: 60 });
});

test('a seating the stage holds is left where it is', () => {
  const seating = defaultSeating();
  const stage = stageHolding(seating, { w: 10, d: 10 }, T);
  assert.deepEqual(chairsOffStage(seating, stage), []);
  assert.deepEqual(fitSeating(seating, stage, T).moves, []);
  // Two chairs on one spot are spaced apart, off the podium, each footprint whole on a small stage.
  const two = [{ id: 'a', label: 'Vc', section: 'strings', x: 0, z: 2.5 }, { id: 'b', label: 'Vc', section: 'strings', x: 0, z: 2.5 }];
  const fit = fitSeating(two, { w: 12, d: 10 }, T);
  const after = moved(two, fit.moves).map(c => ({ x: c.x, z: c.z, r: chairReach(c, T) }));
  assert.deepEqual(crowdedPairs(after), []);
  assert.equal(fit.moves.length, 2);
});
