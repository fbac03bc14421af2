// Stereo pairs of the session (`PAIRS`, declared in state.js): finding a microphone's pair, the
// pair the selection shows, and making and splitting pairs as undoable edits.

/** The pair (its [idA, idB] entry of PAIRS) a microphone belongs to, or null. */
function pairOf(micId) {
  if (micId == null) return null;
  return PAIRS.find(p => p[0] === micId || p[1] === micId) || null;
}

/** The two microphone records of a pair entry, or null when either is missing. */
function pairMics(pair) {
  if (!pair) return null;
  const a = mics.find(m => m.id === pair[0]), b = mics.find(m => m.id === pair[1]);
  return a && b ? [a, b] : null;
}

/** Every pair whose two microphones are on the plot, as [micA, micB]. */
function livePairs() {
  const out = [];
  for (const p of PAIRS) {
    const two = pairMics(p);
    if (two) out.push(two);
  }
  return out;
}

/**
 * The pair the selection shows: the pair of the microphone in the edit form (or the selected one),
 * else the pair whose two microphones are exactly the group selection; null when none.
 */
function selectedPair() {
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
function makeStereoPair(idA, idB) {
  const a = mics.find(m => m.id === idA), b = mics.find(m => m.id === idB);
  if (!a || !b || idA === idB) return 'Select exactly two microphones to make a stereo pair.';
  const old = pairOf(idA);
  if (old && (old[0] === idB || old[1] === idB)) return 'These two microphones are already a stereo pair.';
  const after = PAIRS.filter(p => p.indexOf(idA) < 0 && p.indexOf(idB) < 0);
  after.push(num(a.x, 0) <= num(b.x, 0) ? [idA, idB] : [idB, idA]);
  _commitEdit(changePairs('make stereo pair', after), { mics: true });
  return 'Stereo pair made: ' + (a.name || 'mic') + ' and ' + (b.name || 'mic') + '.';
}

/** Splits the pair a microphone belongs to, as one undoable edit; gives the sentence of it. */
function splitStereoPair(micId) {
  const p = pairOf(micId);
  if (!p) return 'This microphone is not part of a stereo pair.';
  _commitEdit(changePairs('split stereo pair', PAIRS.filter(q => q[0] !== p[0] || q[1] !== p[1])), { mics: true });
  return 'Stereo pair split.';
}
