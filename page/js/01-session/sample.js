// The sample set-up a first visit starts with: a Decca tree, outriggers, surrounds and wide ambients.

import { DEFAULT_STAGE, copies, sanitizeStage } from '../model/records.js';
import { inRoundMetres, metricRound } from '../model/units.js';
import { commitEdit } from './commit.js';
import { UNITS, mics, setMics, setResetPoint, setSessionName, setStage } from './state.js';

export const sampleMics = Object.freeze([
  ['s1', 1, 'Main L', 'Schoeps MK2H', 'Neve 1073', 42, 14, -3.5, 9, '#5599dd', 'Decca tree — L'],
  ['s2', 2, 'Main C', 'Schoeps MK2H', 'Neve 1073', 42, 14, 0, 9, '#5599dd', 'Decca tree — C'],
  ['s3', 3, 'Main R', 'Schoeps MK2H', 'Neve 1073', 42, 14, 3.5, 9, '#5599dd', 'Decca tree — R'],
  ['s4', 4, 'Out L', 'Schoeps MK4', 'Neve 1073', 40, 13, -22, 9, '#5599dd', 'Wide outrigger — L'],
  ['s5', 5, 'Out R', 'Schoeps MK4', 'Neve 1073', 40, 13, 22, 9, '#5599dd', 'Wide outrigger — R'],
  ['s6', 6, 'Surr L', 'Schoeps MK4', 'Millennia HV-3', 38, 18, -13, -5, '#7799cc', 'Surround — L'],
  ['s7', 7, 'Surr R', 'Schoeps MK4', 'Millennia HV-3', 38, 18, 13, -5, '#7799cc', 'Surround — R'],
  ['s8', 8, 'Big AB L', 'Schoeps MK2H', 'Millennia HV-3', 36, 20, -22, -10, '#8899bb', 'Wide ambient — L'],
  ['s9', 9, 'Big AB R', 'Schoeps MK2H', 'Millennia HV-3', 36, 20, 22, -10, '#8899bb', 'Wide ambient — R'],
].map(([id, ch, name, model, preamp, gain, height, x, z, color, notes]) =>
  Object.freeze({ id, ch, name, model, stand: 'Suspended / flown', preamp, gain, height, x, z, color, notes })));

// Starts the session from the sample set-up: nine microphones, the default seating, no gobos,
// a hall, default delay settings and no name. A plan in metres (the device's units) takes the
// table's figures in feet to round metric ones, as a template's microphones are taken
// (inRoundMetres), on a stage of whole metres.
export function startSampleSession() {
  const metric = UNITS === 'm';
  setMics(sampleMics.map(m => (metric ? inRoundMetres(Object.assign({}, m)) : Object.assign({}, m))));
  if (metric) setStage(sanitizeStage({ w: metricRound(DEFAULT_STAGE.w, 1), d: metricRound(DEFAULT_STAGE.d, 1) }));
  setResetPoint({ mics: copies(mics) });
  setSessionName('');
  // No undo entry: a first visit's session starts with an empty history, like an opened one.
  commitEdit(null, { mics: true, seating: true, resetPoint: true, name: true, stage: metric });
}
