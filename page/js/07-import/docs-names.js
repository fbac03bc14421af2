// A first guess at a microphone's place on a concert stage from its source name alone: hall and
// surround microphones out in the hall, mains and outriggers in front of the orchestra, a choir
// at the back, and spots just in front of the section the name points to in the live seating.

import { INSTRUMENTS } from '../01-session/sections.js';
import { getStageD } from '../01-session/state.js';
import { round1 } from '../04-ensemble/stageplot.js';
import { partNamedAbroad } from '../model/section-words.js';
import { num } from '../model/values.js';
import { _docText } from './docs-normalise.js';

const _WOODWIND_PARTS = ['Picc', 'Fl', 'Ob', 'EH', 'Cl', 'BCl', 'Bn', 'CBn'];
const _BRASS_PARTS = ['Hn', 'Tp', 'Tb', 'Tuba'];

// Ordered: the first rule that fits the lower-cased, trimmed name gives the part label.
const _SECTION_ALIASES = [
  [/^(vln?|violins?|vl)\s*(i{1,2}|1st|2nd|[12])\b|^(first|second|1st|2nd)\s*(vln?|violins?)/, _violinPart],
  [/^(vla|violas?)\b/, 'Vla'],
  [/^(vc|vcl|cell[io]|cellos)\b/, 'Vc'],
  [/^(cb|db|basses|bass(es)?|contrabass(es)?|double\s*bass)\b(?!\s*(cl|clar|drum|tbn?|trom))/, 'Db'],
  [/^(harp)/, 'Harp'],
  [/^(timp)/, 'Timp'],
  [/^(perc|glock|xylo|marimba|vib|cymb|snare|bd|bass\s*drum|tam)/, 'Perc'],
  [/^(picc)/, 'Picc'],
  [/^(fl|flute)/, 'Fl'],
  [/^(ob|oboe)/, 'Ob'],
  [/^(eh|e\.?\s*horn|english\s*horn|cor\s*anglais)/, 'EH'],
  [/^(bcl|bass\s*cl)/, 'BCl'],
  [/^(cl|clar)/, 'Cl'],
  [/^(cbn|cbsn|contra)/, 'CBn'],
  [/^(bn|bsn|bassoon|fag)/, 'Bn'],
  [/^(hn|horn|fr(ench)?\s*horn)/, 'Hn'],
  [/^(tpt?|trumpet|trp)/, 'Tp'],
  [/^(tbn?|trombone|trb|bass\s*tr)/, 'Tb'],
  [/^(tuba)/, 'Tuba'],
  [/^(pno|piano|keys)/, 'Piano'],
  [/^(cel|celest)/, 'Cel'],
];

// First or second violins from the text the first rule matched.
function _violinPart(matched) {
  const t = matched.replace(/^(first|1st)/, 'i');
  const second = /ii|2|second/.test(t) && !/^(vln?|violins?|vl)\s*(i|1st|1)\b/.test(t);
  return second ? 'Vln II' : 'Vln I';
}

export function _sectionPartOf(name) {
  const abroad = partNamedAbroad(name.replace(/\s+/g, ' ').replace(/\s*\b1\.?(?= |$)/, ' i').replace(/\s*\b2\.?(?= |$)/, ' ii').trim());
  if (abroad) return abroad;
  for (const [re, label] of _SECTION_ALIASES) {
    const m = re.exec(name);
    if (m) return typeof label === 'function' ? label(m[0]) : label;
  }
  return null;
}

// A chair's part: its label without a trailing chair number ("Fl 1" is "Fl").
export function _chairPart(label) { return _docText(label).replace(/\s*\d+$/, ''); }


// Mean position of the chairs of `seating` whose part passes the test, or null when there are none.
function _chairsCentre(test, seating) {
  let n = 0, sx = 0, sz = 0;
  for (const c of seating) {
    if (!test(_chairPart(c.label))) continue;
    n++; sx += num(c.x, 0); sz += num(c.z, 0);
  }
  return n ? { x: sx / n, z: sz / n } : null;
}

// Where a source named `name` stands, guessed from the chairs of `seating` (default: the session's).
export function _guessPosFromLayout(name, seating = INSTRUMENTS) {
  const s = _docText(name).toLowerCase().trim();
  if (!s) return null;
  const words = s.match(/\w+/g) || [];
  const has = (...ws) => words.some(w => ws.includes(w));
  const last = words[words.length - 1];

  if (words.some(w => /^(hall|aud|amb|room|surr|rear|balc)/.test(w))) {
    const side = has('l', 'left', 'ls') ? -1 : has('r', 'right', 'rs') ? 1 : 0;
    return { x: 20 * side, z: /rear|balc|far/.test(s) ? -34 : -20 };
  }
  const side = has('l', 'left') ? -1 : has('r', 'right') ? 1 : 0;
  if (has('main', 'mains', 'tree', 'decca')) return { x: 3.5 * side, z: 9 };
  if (has('out', 'outs', 'outrigger', 'outriggers', 'flank', 'wide')) return { x: side ? 22 * side : 22, z: 9 };
  if (/\b(ortf|xy|nos|blumlein|ms|m\/s|mid side|midside|stereo pair|ab|a\/b|spaced pair)\b/.test(s)) {
    const wide = has('ab', 'spaced') || /\ba\/b\b/.test(s);
    return { x: side * (wide ? 4 : 0.5), z: 8 };
  }
  if (words.some(w => /^(choir|chorus|sopr|alto|tenor|solo|vocal|singer)/.test(w)) || /\bbass(es)?\s*(choir|voice)/.test(s)) {
    return { x: has('l') ? -8 : has('r') ? 8 : 0, z: getStageD() - 4 };
  }
  if (['ww', 'woodwind', 'woodwinds', 'wind', 'winds', 'brass'].includes(words[0])) {
    const group = words[0] === 'brass' ? _BRASS_PARTS : _WOODWIND_PARTS;
    const c = _chairsCentre(p => group.includes(p), seating);
    if (c) {
      const off = (last === 'l' || last === 'left') ? -4 : (last === 'r' || last === 'right') ? 4 : 0;
      return { x: round1(c.x + off), z: round1(c.z - 1.5) };
    }
  }
  const part = _sectionPartOf(s);
  if (!part) return null;
  const c = _chairsCentre(p => p === part, seating);
  if (!c) return null;
  const off = (last === 'l' || last === 'left') ? -3 : (last === 'r' || last === 'right') ? 3 : 0;
  return { x: round1(c.x + off), z: round1(c.z - 1.5) };
}
