// The live seating and section table: the chairs on the stage and the sections they stand in,
// the built-in ones and those the user made.

import { chairFootprint } from '../model/footprints.js';
import { BUILTIN_SECTIONS, STRING_SHADES, defaultSeating, sectionIn, playerFacing } from '../model/sections.js';
import { VENUE, _frozen } from './state.js';
import { copies } from '../model/records.js';

// The live section table: the built-in sections, recoloured or not, and the user's own after them.
export let INST_SECTIONS = _frozen(Object.assign({}, BUILTIN_SECTIONS));

// The section entry of a key in the live table; only own keys count.
export function sectionEntry(key) {
  return sectionIn(INST_SECTIONS, key);
}

// Adds or recolours a section as an own property, so that a typed name such as "__proto__"
// or "constructor" becomes an ordinary section instead of reaching the table's prototype.
export function putSection(key, record) {
  // Copied member by member as own properties: Object.assign would take a key "__proto__" for the
  // copy's prototype.
  const table = {};
  for (const k of Object.keys(INST_SECTIONS)) Object.defineProperty(table, k, { value: INST_SECTIONS[k], enumerable: true, writable: true, configurable: true });
  Object.defineProperty(table, key, { value: record, enumerable: true, writable: true, configurable: true });
  INST_SECTIONS = _frozen(table);
}

export function instColor(p) {
  if (p.section === 'strings' && Object.prototype.hasOwnProperty.call(STRING_SHADES, p.label)) return STRING_SHADES[p.label];
  return sectionEntry(p.section).color;
}

/** The footprint a chair is drawn with on the stage and in print, { ww, wd } ft (chairFootprint in the live section table). */
export function drawnChairSize(p) {
  return chairFootprint(p, INST_SECTIONS);
}

/** The live seating as the prints draw it: each chair with the footprint it is drawn with (a copy where that is not its record's own size). */
export function drawnChairs() {
  return INSTRUMENTS.map(p => {
    const f = drawnChairSize(p);
    return f.ww === p.ww && f.wd === p.wd ? p : Object.assign({}, p, f);
  });
}

export function chairFacing(p) {
  return playerFacing(p, VENUE);
}

export function chairCorners(p, hw, hd) {
  const a = chairFacing(p);
  const c = Math.cos(a), s = Math.sin(a);
  return [[-hw, hd], [hw, hd], [hw, -hd], [-hw, -hd]]
    .map(([u, v]) => [p.x + u * c + v * s, p.z - u * s + v * c]);
}

// The live chair list, frozen with its chairs (see _frozen of state.js): the seating changes by
// a new list put in its place, so a reader holds the list of the moment it read it.
export let INSTRUMENTS = _frozen(defaultSeating());
export const instrumentsOriginal = INSTRUMENTS.map(p => Object.assign({}, p));

// The folders above change the seating through edits (edits.js), which use these.

/** The seating from now on: `list` itself, frozen with its chairs. */
export function setSeating(list) {
  INSTRUMENTS = _frozen(list);
}

// Replaces the seating with copies of `list`, or with its own chairs when `asIs` (a seating put
// back exactly as it was taken out).
export function _setSeating(list, { asIs = false } = {}) {
  setSeating(asIs ? (list || []).slice() : copies(list));
}

/** Puts `chair` (the record itself, frozen) at `index` of the seating, or at its end. */
export function addChair(chair, index) {
  const list = INSTRUMENTS.slice();
  if (index >= 0 && index < list.length) list.splice(index, 0, chair);
  else list.push(chair);
  setSeating(list);
}

/** Takes the chair with id `id` out of the seating. */
export function removeChair(id) {
  const i = INSTRUMENTS.findIndex(c => c.id === id);
  if (i >= 0) setSeating(INSTRUMENTS.filter((c, k) => k !== i));
}

/** Puts `chair` (the record itself, frozen) in the place of the chair with its id, if there is one. */
export function replaceChair(chair) {
  const i = INSTRUMENTS.findIndex(c => c.id === chair.id);
  if (i >= 0) setSeating(INSTRUMENTS.map((c, k) => (k === i ? chair : c)));
}

export const seatingSlot = {
  take: () => ({ INSTRUMENTS, INST_SECTIONS }),
  put: v => { ({ INSTRUMENTS, INST_SECTIONS } = v); },
  fresh: () => ({ INSTRUMENTS: _frozen(defaultSeating()), INST_SECTIONS: _frozen(Object.assign({}, BUILTIN_SECTIONS)) }),
};
