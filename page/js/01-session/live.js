// The live session as the model reads it: one record of the state's frozen lists and values, made
// again only when one of them is replaced, and the live seating as the hearing model reads it,
// kept while the seating, the balance, the dynamic, the offstage loss, the room kind and the pairs
// stay.

import { hearingSeating } from '../model/hearing.js';
import { INSTRUMENTS, INST_SECTIONS } from './sections.js';
import { BALANCE, DELAY, DYNAMIC, FORMAT, OFFSTAGE, PAIRS, PANELS, PASSAGE, PASSAGES, ROOM, SESSION_NAME, STAGE, UNITS, VENUE, frozenRecord, mics } from './state.js';

let _session = null;

/**
 * The live session as a record the model's functions take: { name, mics, pairs, instruments,
 * sectionTable, balance, dynamic, offstage, passages, passage, room, venue, units, stage, delay, format, panels }, the members of
 * the record the model's reader gives a file's session (readSessionRecord). The same record while
 * nothing in it is replaced; its lists are the state's own (frozen).
 */
export function liveSession() {
  const s = _session;
  if (s && s.mics === mics && s.pairs === PAIRS && s.instruments === INSTRUMENTS && s.sectionTable === INST_SECTIONS && s.balance === BALANCE &&
    s.dynamic === DYNAMIC && s.offstage === OFFSTAGE && s.room === ROOM && s.venue === VENUE && s.stage === STAGE && s.delay === DELAY && s.panels === PANELS &&
    s.name === SESSION_NAME && s.units === UNITS && s.format === FORMAT && s.passages === PASSAGES && s.passage === PASSAGE) return s;
  _session = Object.freeze({ name: SESSION_NAME, mics, pairs: PAIRS, instruments: INSTRUMENTS, sectionTable: INST_SECTIONS, balance: BALANCE,
    dynamic: DYNAMIC, offstage: OFFSTAGE, passages: PASSAGES, passage: PASSAGE, room: ROOM, venue: VENUE, units: UNITS, stage: STAGE, delay: DELAY, format: FORMAT, panels: PANELS });
  return _session;
}

// What the seating's reading (_hearingSeating and the words of _recSectionWords) depends on, as
// last seen: each player record and its place, riser, label, section, facing and whether it is
// offstage, and every section's key and label; `stamp` counts the changes.
// `frozenList`: the list last read when it and every record in it were frozen (as the session's
// setters keep them); the same list again holds the same values, and is not read again.
let _stampsMade = 0;
let _seatingSeen = { players: [], sections: '', stamp: 0, frozenList: null };
const _SEATING_READS = 8;

/** A number that changes whenever a player is added, removed, replaced, moved, raised, relabelled, turned, sent offstage or moved to another section, or a section is renamed. */
export function seatingStamp() {
  const seen = _seatingSeen, was = seen.players, n = INSTRUMENTS.length;
  const sections = Object.keys(INST_SECTIONS).map(k => k + '\n' + INST_SECTIONS[k].label).join('\n');
  let same = sections === seen.sections && was.length === n * _SEATING_READS;
  if (same && INSTRUMENTS === seen.frozenList) return seen.stamp;
  for (let i = 0, j = 0; same && i < n; i++, j += _SEATING_READS) {
    const c = INSTRUMENTS[i];
    same = was[j] === c && (c === null || typeof c !== 'object' || (Object.is(was[j + 1], c.x) && Object.is(was[j + 2], c.z) &&
      Object.is(was[j + 3], c.riser && c.riser.h) && was[j + 4] === c.label && was[j + 5] === c.section &&
      Object.is(was[j + 6], c.facing) && was[j + 7] === c.offstage));
  }
  seen.frozenList = Object.isFrozen(INSTRUMENTS) && INSTRUMENTS.every(frozenRecord) ? INSTRUMENTS : null;
  if (same) return seen.stamp;
  const players = new Array(n * _SEATING_READS);
  for (let i = 0, j = 0; i < n; i++, j += _SEATING_READS) {
    const c = INSTRUMENTS[i], ok = c !== null && typeof c === 'object';
    players[j] = c;
    players[j + 1] = ok ? c.x : undefined;
    players[j + 2] = ok ? c.z : undefined;
    players[j + 3] = ok ? c.riser && c.riser.h : undefined;
    players[j + 4] = ok ? c.label : undefined;
    players[j + 5] = ok ? c.section : undefined;
    players[j + 6] = ok ? c.facing : undefined;
    players[j + 7] = ok ? c.offstage : undefined;
  }
  seen.players = players;
  seen.sections = sections;
  // Counted across stores, so that a stamp never stands for two seatings.
  seen.stamp = ++_stampsMade;
  return seen.stamp;
}

// The live seating's reading and what it was read at (the seating's stamp, the balance, the
// dynamic, the passage, the offstage loss and door, the stage, the room kind and the pairs), kept for the screen while they stay.
let _liveSeating = { key: '', seating: null };

/** The live seating as the hearing model reads it, { key, seating }: `seating` from _hearingSeating, read again only when `key` changes. */
export function liveHearingSeating() {
  const key = seatingStamp() + '|' + JSON.stringify(BALANCE) + '|' + DYNAMIC + '|' + JSON.stringify([PASSAGE, PASSAGES]) + '|' + JSON.stringify([OFFSTAGE, STAGE]) + '|' + VENUE + '|' + JSON.stringify(PAIRS);
  if (key !== _liveSeating.key || !_liveSeating.seating) _liveSeating = { key, seating: hearingSeating(liveSession()) };
  return _liveSeating;
}

export const liveSlot = {
  take: () => ({ session: _session, seatingSeen: _seatingSeen, liveSeating: _liveSeating }),
  put: v => { ({ session: _session, seatingSeen: _seatingSeen, liveSeating: _liveSeating } = v); },
  fresh: () => ({ session: null, seatingSeen: { players: [], sections: '', stamp: 0, frozenList: null }, liveSeating: { key: '', seating: null } }),
};
