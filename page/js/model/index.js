// The model as a library: what a script outside the page (a test, a bench, a converter run in
// Node) reads a plan with, one entry each. Every function takes records (a session record as
// `readSessionRecord` gives it, or as the page's `liveSession()` is) and gives numbers or
// records; none touches a page. The functions live in their own modules: this one only names
// them and joins the steps a caller would otherwise take one by one.
//
// One object, `quorvelModel`, holds them: the page's test build puts every module's exports on
// the global object under their own names and refuses a name two modules export, so the
// functions keep their one name in the module that defines them and are reached here as members.

import { hearingTable, hearingSeating } from './hearing.js';
import { delayRefPoint, delayTiming, micDelayOf } from './delays.js';
import { pairTarget } from './pair-target.js';
import { recordingPlan } from './recorder-plan.js';
import { ardourSessionFiles } from './recorder-ardour.js';
import { reaperProjectText } from './recorder-reaper.js';
import { parseSessionText } from './session-file.js';
import { readSessionRecord, sessionRecordOf } from './session-record.js';
import { stereoPairAnalysis } from './stereo.js';

// The two microphone records of `pair` in `session`: the pair given as its [leftId, rightId]
// entry or as its index in `session.pairs`; null when either is not among the microphones.
function _pairMics(session, pair) {
  const ids = typeof pair === 'number' ? (session.pairs || [])[pair] : pair;
  if (!Array.isArray(ids)) return null;
  const list = session.mics || [];
  const l = list.find(m => m.id === ids[0]), r = list.find(m => m.id === ids[1]);
  return l && r ? [l, r] : null;
}

/**
 * What the pair `pair` of `session` records (stereoPairAnalysis: angle, sides, notes, sentence …),
 * judged against the players it is there for (pairTarget: the orchestra, or those its names name)
 * with the session's other microphones and pairs; null when the pair is not in the session.
 * `metric`: the sentences in metres (default: the session's units).
 */
function pairAnalysis(session, pair, { metric = session.units === 'm', seating = hearingSeating(session) } = {}) {
  const two = _pairMics(session, pair);
  if (!two) return null;
  const target = pairTarget(two[0], two[1], seating);
  return stereoPairAnalysis(two[0], two[1], session.mics, target.players, { metric, pairs: session.pairs || [] });
}

/**
 * Each microphone's time alignment in `session`, in list order: [{ id, name, delay }], `delay` the
 * DelayResult of micDelayOf ({ ms, samples, ft, after, of, label, players }), null for a reference
 * microphone or when the session has no reference. The reference and the seating are read once.
 */
function micDelays(session) {
  const ref = delayRefPoint(session);
  const timing = delayTiming(session);
  return (session.mics || []).map(m => ({ id: m.id, name: typeof m.name === 'string' ? m.name : '', delay: micDelayOf(m, ref, timing) }));
}

export const quorvelModel = Object.freeze({
  // A file's text (a saved JSON session, a data backup or a page file) → the value it holds.
  parseSessionText: parseSessionText,
  // A parsed value → the session record the functions below read ({ name, mics, instruments, pairs, room, format … }).
  readSessionRecord,
  // A session record → its stored form (serialise it with JSON.stringify: a file of its own).
  sessionRecordOf,
  // A session record and one of its pairs → what the pair records (recording angle in `angle`, degrees).
  pairAnalysis,
  // A session record and one of its pairs → the pair's recording angle in degrees (null when wider than 180° or none).
  pairRecordingAngle: (session, pair) => { const a = pairAnalysis(session, pair); return a ? a.angle : null; },
  // A session record → each microphone's delay to the time alignment's reference.
  micDelays,
  // A session record → its seating as the hearing model reads it, made once for many microphones.
  hearingSeating: hearingSeating,
  // A session record → the hearing of its microphones: target, direct to reverberant, loudest neighbour.
  hearingTable,
  // A session record → its recording plan: tracks, groups, names, pans, delays and notes.
  recordingPlan,
  // A recording plan → the REAPER project (.RPP) as text.
  reaperProjectText,
  // A recording plan → the Ardour session: { 'NAME.ardour': text }.
  ardourSessionFiles,
});
