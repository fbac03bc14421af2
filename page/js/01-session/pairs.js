// Stereo pairs of the session (`PAIRS`, declared in state.js): finding a microphone's pair, the
// pair the selection shows, and making and splitting pairs as undoable edits. A pair is ordered:
// [leftId, rightId], the first feeding the left channel.

/** The pair (its [leftId, rightId] entry of PAIRS) a microphone belongs to, or null. */
import { useMetric } from '../00-base/units.js';
import { commitEdit } from './commit.js';
import { changePairs } from './edits.js';
import { liveHearingSeating } from './live.js';
import { INSTRUMENTS } from './sections.js';
import { PAIRS, editingId, mics, multiMicIds, selectedId } from './state.js';
import { pairTarget } from '../model/pair-target.js';
import { pairCentreMic, stereoPairAnalysis, stereoPairOrder } from '../model/stereo.js';

export function pairOf(micId) {
  if (micId == null) return null;
  return PAIRS.find(p => p[0] === micId || p[1] === micId) || null;
}

/** The two microphone records of a pair entry, or null when either is missing. */
export function pairMics(pair) {
  if (!pair) return null;
  const a = mics.find(m => m.id === pair[0]), b = mics.find(m => m.id === pair[1]);
  return a && b ? [a, b] : null;
}

/** Every pair whose two microphones are on the plot, as [left, right]. */
export function livePairs() {
  const out = [];
  for (const p of PAIRS) {
    const two = pairMics(p);
    if (two) out.push(two);
  }
  return out;
}

/** Whom the pair of microphones `L`, `R` is judged against on the live seating: the orchestra, or its own players (pairTarget). */
export function livePairTarget(L, R) {
  return pairTarget(L, R, liveHearingSeating().seating);
}

/**
 * What the pair `L`, `R` records, as the card, the stage and the print show it: against the
 * players of `target` (livePairTarget), with the session's microphones and pairs to find a centre.
 */
export function livePairAnalysis(L, R, target = livePairTarget(L, R)) {
  return stereoPairAnalysis(L, R, mics, target.players, { metric: useMetric, pairs: PAIRS });
}

/** The microphones rigged as one with the pair `L`, `R` besides its two: its centre (a Decca tree's, see pairCentreMic), as a list. */
export function liveArrayOf(L, R) {
  const centre = pairCentreMic(L, R, mics, PAIRS);
  return centre ? [centre] : [];
}

/**
 * The pair the selection shows: the pair of the microphone in the edit form (or the selected one),
 * else the pair whose two microphones are exactly the group selection; null when none.
 */
export function selectedPair() {
  const one = pairOf(editingId) || pairOf(selectedId);
  if (one) return one;
  if (multiMicIds.size === 2) {
    const [a, b] = Array.from(multiMicIds);
    const p = pairOf(a);
    if (p && (p[0] === b || p[1] === b)) return p;
  }
  return null;
}

/**
 * Makes a stereo pair of two microphones (ids) as one undoable edit; a pair either was in before
 * is split by it. Gives the sentence of what happened, or of why nothing did.
 */
export function makeStereoPair(idA, idB) {
  const a = mics.find(m => m.id === idA), b = mics.find(m => m.id === idB);
  if (!a || !b || idA === idB) return 'Select exactly two microphones to make a stereo pair.';
  const old = pairOf(idA);
  if (old && (old[0] === idB || old[1] === idB)) return 'These two microphones are already a stereo pair.';
  const after = PAIRS.filter(p => p.indexOf(idA) < 0 && p.indexOf(idB) < 0);
  const [left, right] = stereoPairOrder(a, b, INSTRUMENTS);
  after.push([left.id, right.id]);
  commitEdit(changePairs('make stereo pair', after), { mics: true });
  return 'Stereo pair made: ' + (a.name || 'mic') + ' and ' + (b.name || 'mic') + '.';
}

/**
 * Swaps the channels of the pair a microphone belongs to (its left microphone feeds the right
 * channel from now on, and the other the left), as one undoable edit; gives the sentence of it.
 */
export function swapStereoPair(micId) {
  const p = pairOf(micId);
  if (!p) return 'This microphone is not part of a stereo pair.';
  commitEdit(changePairs('swap left and right', PAIRS.map(q => (q === p ? [q[1], q[0]] : q))), { mics: true });
  const name = id => (mics.find(m => m.id === id) || {}).name || 'mic';
  return 'Left and right swapped: ' + name(p[1]) + ' now feeds the left channel, ' + name(p[0]) + ' the right.';
}

/** Splits the pair a microphone belongs to, as one undoable edit; gives the sentence of it. */
export function splitStereoPair(micId) {
  const p = pairOf(micId);
  if (!p) return 'This microphone is not part of a stereo pair.';
  commitEdit(changePairs('split stereo pair', PAIRS.filter(q => q[0] !== p[0] || q[1] !== p[1])), { mics: true });
  return 'Stereo pair split.';
}
