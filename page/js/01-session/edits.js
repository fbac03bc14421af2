// The user's edits of the session, as commands: each changes the state through its owner's
// functions and gives the undo entry that takes it back (null when nothing changed), for the
// caller to hand to `_commitEdit` with what the screen shows again. An edit made here cannot
// forget its entry; undo.js applies the entries in both directions.

/**
 * The time-alignment settings: the members of `changes` (ref, tempC, rate) replace those of DELAY,
 * sanitised. Entry "delay".
 */
function changeDelay(changes) {
  const before = DELAY;
  const after = _sanitizeDelay(Object.assign({}, before, changes));
  if (JSON.stringify(after) === JSON.stringify(before)) return null;
  setDelay(after);
  return { type: 'delay', before: _sanitizeDelay(before), after: _sanitizeDelay(after) };
}

/** The seating replaced by copies of `list`. Entry "layout-set" named `label`. */
function changeSeating(label, list) {
  const before = _copies(INSTRUMENTS);
  _setSeating(list);
  return { type: 'layout-set', label, before, after: _copies(INSTRUMENTS) };
}

/**
 * The microphones replaced by `list` (kept, not copied), and with them the stereo pairs by
 * `pairs` when given (else the pairs whose microphones have gone dissolve with the edit). The
 * microphone selection and the edit form end. Entry "mics-set" named `label`.
 */
function changeMics(label, list, pairs) {
  const entry = { type: 'mics-set', label, before: _copies(mics), after: _copies(list) };
  if (pairs) {
    entry.pairs = { before: _copyPairs(PAIRS), after: _copyPairs(pairs) };
    setPairs(pairs);
  }
  setMics(list);
  setSelection({ mic: null, editing: null });
  return entry;
}

/**
 * The room kind set as a part of another edit (a seating template, a hall, an import): shown at
 * once, and given as the change that edit's undo entry carries (`entry.room`, put back with it),
 * or null when the room stays.
 */
function changeVenueWithin(value) {
  const before = VENUE;
  setVenue(value, true);
  return VENUE === before ? null : { before, after: VENUE };
}
