// The input list's columns: the one table that every list of the microphones by channel reads.
// The outputs, by the names the table uses:
//   screen  the Input List tab
//   print   the printed input list
//   plot    the channel list of the printed mic plot
//   sheet   the CSV and .xlsx exports (a cell is a number or a text)
//   text    the plain-text list
//   track   the notes of a recording session's tracks, which write the sheet's cells with their
//           headings (a column listed here is listed in the sheet too)
// A column reads its value from a record, and counts it as blank, the same way wherever it shows;
// each output keeps only what is its own: markup and styles, its layout, the CSV's quoting, the
// workbook's cell types.
//
// A column:
//   id      its name
//   heads   its heading in each output that names it; a function of the context where it depends
//           on the session
//   tips    a heading's tooltip, by output
//   reads   the record's members its value comes from
//   value   (m, at) → its value for the microphone record `m`, or null: the cell is blank
//   values  the same by output, where an output counts a value as given its own way
//   text    (v, at) → how a value reads in the lists (default: its text form)
//   forms   (v, at) → how a value is written, by output, where that differs; a sheet takes the
//           value itself unless a form says otherwise
//   blanks  what a blank cell reads, by output, where it is not "—" (in a sheet, the empty cell);
//           a function of the context where it depends on the session
//   sheet   a number's look in a sheet: `decimals` (absent: as it is) and, for a number below 0,
//           the word the CSV puts after it (`below`) and what that means (`belowNote`, the cell's
//           note in the .xlsx); a function of the context where it depends on the session
//   optional  true for a column a user turns on (the Input List tab's column choice, a setting of
//           the device that the page keeps) rather than one every list shows: off until then, and
//           then in every output that lists it
//
// `at` is what the cells read besides the record (channelContext of input-list.js makes it for a
// session record, the page's channelAt for the session on the page):
//   delay(m)    the microphone's delay (a DelayResult), or null when it is a reference or there is none;
//               besides the record it reads the seating and the pairs
//   hasRef      whether the time alignment has a reference
//   half        half the stage's width, ft
//   rate        the sample rate, Hz
//   metric      lengths in metres (the plan's units), else in feet; a sheet writes a length as the
//               figure a person writes in them (lengthFigure) and its heading names the unit
//   studio      the room is a studio
//   place(x, z) the wording of a position (the plain text's only)
//   shown       the optional columns turned on: a Set of their ids (none when absent)

import { micPatternSource, modelText, standName } from './catalogue.js';
import { unreadText } from './hearing.js';
import { aimLabel, micAim, micTilt, tiltLabel } from './patterns.js';
import { channelOf, hasChannel, hasGain } from './records.js';
import { textOf } from './text.js';
import { lengthFigure, lengthFigurePlaces, lengthFigureText, lengthText, unitWord } from './units.js';
import { plural, num } from './values.js';

const _CHANNEL_BLANK = '—';

// The channel as given (0 included), or null when the record has none.
function _givenChannel(m) {
  return hasChannel(m) ? m.ch : null;
}

// The height as stored (0 included), or null when the record has none.
function _givenHeight(m) {
  return m.height === null || m.height === undefined || m.height === '' ? null : m.height;
}

// A text member's value: its text form, or null when it is missing or empty.
function _textOrNull(v) {
  return v === undefined || v === null || v === '' ? null : textOf(v);
}

// Milliseconds as every list writes a delay: to the hundredth, as a console takes it.
export function msFigure(ms) {
  return ms.toFixed(2);
}

// The milliseconds of a delay to add.
export function _delayMs(d) {
  return msFigure(d.ms);
}

// What every list writes for a microphone that already hears its players after the reference
// (a delay whose `after` is above 0), in place of a delay: "already 30.1 ms after the reference".
export function _delayAfterText(d) {
  return 'already ' + msFigure(d.after) + ' ms after the reference';
}

/** A delay's capsule distance to the reference as the tooltips and the stage write it: "20.0′", or "6.10 m" when `metric`. */
export function delayDistText(result, metric) {
  return metric ? lengthFigureText(result.ft, true) + ' m' : result.ft.toFixed(1) + '′';
}

/**
 * Whose sound a delay lines up, as the cards write it: "timed to Violone, 1 player", "timed to the
 * orchestra, 202 players", "timed to Synth, 1 player (1 player read as its section's figure)"; ''
 * for a delay that stood in the capsule's distance for its players.
 */
export function delayWhoseText(result) {
  if (!result || !result.players) return '';
  return 'timed to ' + (result.of === 'orchestra' ? 'the orchestra' : result.label) + ', ' + plural(result.players, 'player') +
    (result.unread ? ' (' + unreadText(result.unread) + ')' : '');
}

/** A delay (a DelayResult, or null: none) as the cards and the stage write it: "8.88 ms", with its samples "8.88 ms · 426". */
export function fmtDelay(result, withSamples) {
  if (!result) return '—';
  if (result.after) return _delayAfterText(result);
  let s = _delayMs(result) + ' ms';
  if (withSamples) s += ' · ' + result.samples;
  return s;
}

// The short forms of the usual stands' words, each replacing the first occurrence as written; an
// output named last takes it alone. The Input List tab writes every "Suspended / Flown" in any
// case as "Flown"; the mic plot's list writes "Suspended / Flown" and "Suspended / flown" (the
// stand's own option and the sample's spelling, both kept as read) "Susp/Flown", and keeps
// "Medium Boom".
const _STAND_SHORT = [
  [/suspended \/ flown/gi, 'Flown', 'screen'],
  [/Suspended \/ [Ff]lown/, 'Susp/Flown', 'plot'],
  ['Regular Boom', 'Reg Boom'],
  ['Medium Boom', 'Med Boom', 'screen'],
  // The light stands, by their maker, in either units' name ("Manf 12'", "Manf 3.7 m").
  [/^Manfrotto (?=\d)/, 'Manf '],
];

// The stand as an output shortens it (see _STAND_SHORT).
function _shortStand(stand, out) {
  let s = textOf(stand);
  for (const [long, short, only] of _STAND_SHORT) if (!only || only === out) s = s.replace(long, short);
  return s;
}

// The mic plot's length format, always unsigned: metres with two decimals, or whole feet and
// inches (5'6", 6', 6", 0'), rounded by what it measures (`of`, see lengthText). Its plans write
// their lengths with it too.
export function plotLen(ft, metric, of) {
  return lengthText(num(ft, 0), { metric, of, unsigned: true, bareFeet: true, bareInches: true });
}

const _IN_DB = v => textOf(v) + 'dB';

// A length column of a sheet: its value, in feet, written as the figure a person writes in the
// plan's units (`of`: "position" or "height"), with the decimals that figure has.
const _sheetLength = of => ({
  form: (ft, at) => lengthFigure(ft, at.metric, of),
  look: at => {
    const places = lengthFigurePlaces(at.metric, of);
    return places === null ? {} : { decimals: places };
  },
});
const _SHEET_HEIGHT = _sheetLength('height');
const _SHEET_POSITION = _sheetLength('position');
// A position's figure in feet keeps its tenth: "12.0".
const _positionLook = at => (at.metric ? _SHEET_POSITION.look(at) : { decimals: 1 });

export const _CHANNEL_COLUMNS = [
  {
    id: 'ch',
    heads: { screen: 'Ch', print: 'CH', plot: 'Ch', sheet: 'Channel', text: 'CH' },
    reads: ['ch'],
    // A channel of 0 is none, as the channel order counts it; the tab, the exports and the plain
    // text still write a 0 that was given.
    value: m => {
      const c = channelOf(m);
      return Number.isFinite(c) && c !== 0 ? m.ch : null;
    },
    values: { screen: _givenChannel, sheet: _givenChannel, text: _givenChannel },
    blanks: { text: '' },
  },
  // Where the truck patches the channel: the stage box's input, as the record gives it.
  {
    id: 'input',
    optional: true,
    heads: { screen: 'Box in', print: 'BOX IN', plot: 'Box In', sheet: 'Stage Box Input', text: 'Box in' },
    tips: { screen: 'The stage-box input the microphone is patched to' },
    reads: ['input'],
    value: m => _textOrNull(m.input),
  },
  {
    id: 'name',
    heads: { screen: 'Source', print: 'SOURCE', plot: 'Source / Name', sheet: 'Source' },
    reads: ['name'],
    value: m => _textOrNull(m.name),
    blanks: { text: '' },
  },
  {
    id: 'model',
    heads: { screen: 'Mic', print: 'MIC MODEL', plot: 'Microphone', sheet: 'Mic Model' },
    reads: ['model'],
    value: m => _textOrNull(modelText(m.model)),
  },
  // The polar pattern as every view gives it: the microphone's own, else its catalogue model's,
  // said to be the model's.
  {
    id: 'pattern',
    optional: true,
    heads: { screen: 'Pattern', print: 'PATTERN', plot: 'Pattern', sheet: 'Pattern', text: 'Pattern' },
    reads: ['pattern', 'model'],
    value: m => {
      const p = micPatternSource(m);
      return p.text ? p.text + (p.fromModel ? ' (from the model)' : '') : null;
    },
  },
  {
    id: 'stand',
    heads: { screen: 'Stand', print: 'STAND TYPE', plot: 'Stand', sheet: 'Stand Type', text: 'Stand' },
    reads: ['stand'],
    // A stand of the catalogue in the plan's units (standName), any other as the record gives it.
    value: (m, at) => _textOrNull(standName(m.stand, at.metric)),
    forms: { screen: v => _shortStand(v, 'screen'), plot: v => _shortStand(v, 'plot') },
  },
  {
    id: 'preamp',
    heads: { screen: 'Preamp', print: 'PREAMP', plot: 'Mic Pre', sheet: 'Preamp', text: 'Preamp' },
    reads: ['preamp'],
    value: m => _textOrNull(m.preamp),
  },
  {
    id: 'gain',
    heads: { screen: 'Gain', print: 'GAIN', plot: 'Gain', sheet: 'Gain (dB)', text: 'Gain' },
    reads: ['gain'],
    // 0 dB is a gain like any other.
    value: m => (hasGain(m) ? m.gain : null),
    text: _IN_DB,
  },
  // The input's phantom power, pad and high-pass filter. A microphone that says nothing of its
  // phantom power is blank; one that says "off" reads "off" (a ribbon, a dynamic).
  {
    id: 'phantom',
    optional: true,
    heads: { screen: '48V', print: '+48V', plot: '+48V', sheet: '+48 V', text: '+48 V' },
    tips: { screen: 'Phantom power on the input' },
    reads: ['phantom'],
    value: m => (typeof m.phantom === 'boolean' ? m.phantom : null),
    text: v => (v ? '+48V' : 'off'),
    forms: { sheet: v => (v ? 'on' : 'off') },
  },
  {
    id: 'pad',
    optional: true,
    heads: { screen: 'Pad', print: 'PAD', plot: 'Pad', sheet: 'Pad (dB)', text: 'Pad' },
    reads: ['pad'],
    value: m => (m.pad === '' || m.pad === null || m.pad === undefined || num(m.pad, 0) === 0 ? null : num(m.pad, 0)),
    text: v => '−' + textOf(v) + ' dB',
  },
  {
    id: 'hpf',
    optional: true,
    heads: { screen: 'HPF', print: 'HPF', plot: 'HPF', sheet: 'High-pass (Hz)', text: 'High-pass' },
    tips: { screen: 'The input\u2019s high-pass filter' },
    reads: ['hpf'],
    value: m => (m.hpf === '' || m.hpf === null || m.hpf === undefined || num(m.hpf, 0) === 0 ? null : num(m.hpf, 0)),
    text: v => textOf(v) + ' Hz',
  },
  {
    id: 'height',
    heads: { screen: 'Ht', print: 'HEIGHT', plot: 'Height', sheet: at => 'Height (' + unitWord(at.metric) + ')', text: 'Height' },
    reads: ['height'],
    // A height of 0 is none given: the tab and the printed lists leave it blank. The exports
    // write the height as stored, 0 included, and the plain text as any length.
    value: m => {
      const h = num(m.height, 0);
      return h !== 0 ? h : null;
    },
    values: { sheet: _givenHeight, text: _givenHeight },
    text: (v, at) => lengthText(v, { metric: at.metric, of: 'height' }),
    forms: {
      print: (v, at) => lengthText(v, { metric: at.metric, of: 'height', primes: true, bareFeet: true }),
      plot: (v, at) => plotLen(v, at.metric, 'height'),
      sheet: _SHEET_HEIGHT.form,
    },
    sheet: _SHEET_HEIGHT.look,
  },
  // Where the capsule points, as the cards write it: the aim from upstage, signed toward the
  // right as the audience sees it ("−62.5°"), and the tilt below level ("10° down", "level"); the
  // sheets take the degrees.
  {
    id: 'aim',
    optional: true,
    heads: { screen: 'Aim', print: 'AIM', plot: 'Aim', sheet: 'Aim (°; 0 = away from the audience; + = clockwise seen from above)', text: 'Aim' },
    reads: ['aim'],
    value: m => micAim(m),
    text: v => aimLabel(v),
    sheet: { decimals: 1 },
  },
  {
    id: 'tilt',
    optional: true,
    heads: { screen: 'Tilt', print: 'TILT', plot: 'Tilt', sheet: 'Tilt (° below level)', text: 'Tilt' },
    reads: ['tilt'],
    value: m => micTilt(m),
    text: v => tiltLabel({ tilt: v }),
    sheet: { decimals: 1 },
  },
  // Across the stage and in depth, as the plot and the sheets give a position.
  {
    id: 'across',
    heads: { plot: 'Pos X' },
    reads: ['x'],
    value: m => num(m.x, 0),
    forms: { plot: (x, at) => (Math.abs(x) < 0.1 ? 'CTR' : plotLen(x, at.metric) + ' ' + (x < 0 ? 'L' : 'R')) },
  },
  {
    id: 'left',
    heads: { sheet: at => 'From Left Edge (' + unitWord(at.metric) + '; audience view)' },
    reads: ['x'],
    value: (m, at) => at.half + num(m.x, 0),
    forms: { sheet: _SHEET_POSITION.form },
    sheet: _positionLook,
  },
  {
    id: 'right',
    heads: { sheet: at => 'From Right Edge (' + unitWord(at.metric) + '; audience view)' },
    reads: ['x'],
    value: (m, at) => at.half - num(m.x, 0),
    forms: { sheet: _SHEET_POSITION.form },
    sheet: _positionLook,
  },
  {
    id: 'depth',
    heads: { plot: 'Pos Z', sheet: at => 'Depth Onstage (' + unitWord(at.metric) + '; negative: audience side)' },
    reads: ['z'],
    value: m => num(m.z, 0),
    forms: {
      plot: (z, at) => (Math.abs(z) < 0.1 ? '0' : plotLen(z, at.metric) + ' ' +
        (z > 0 ? (at.studio ? 'BEHIND' : 'UP') : (at.studio ? 'FRONT' : 'AUD'))),
      sheet: _SHEET_POSITION.form,
    },
    sheet: at => Object.assign(_positionLook(at), { belowNote: 'In the hall: on the audience side of the stage edge' }),
  },
  {
    id: 'position',
    heads: { text: 'Position' },
    reads: ['x', 'z'],
    value: m => [num(m.x, 0), num(m.z, 0)],
    forms: { text: (p, at) => at.place(p[0], p[1]) },
  },
  {
    id: 'notes',
    heads: { print: 'NOTES', plot: 'Notes', sheet: 'Notes' },
    reads: ['notes'],
    value: m => _textOrNull(m.notes),
    blanks: { print: '', plot: '', text: '' },
  },
  // The delay to add to the channel; a reference microphone, and every microphone while there is
  // no reference, has none. One that already hears its players after the reference says so in
  // every list, and adds nothing: 0 samples.
  {
    id: 'delay',
    heads: { screen: 'Delay', print: 'DELAY', sheet: 'Delay (ms)', text: 'Delay' },
    tips: { screen: 'Delay to add so this channel lines up with the main array (ms · samples at the plan’s rate)', print: 'ms · samples' },
    // Its players: those it covers from where it stands and points.
    reads: ['id', 'name', 'x', 'z', 'height', 'aim', 'tilt', 'pattern', 'model'],
    value: (m, at) => at.delay(m),
    text: d => (d.after ? _delayAfterText(d) : _delayMs(d) + ' ms'),
    forms: {
      // A figure typed into a console: to the hundredth of a ms, and its samples at the plan's rate.
      screen: (d, at) => (d.after ? _delayAfterText(d) : _delayMs(d) + ' ms · ' + d.samples.toLocaleString('en-US') + ' samples @ ' + (at.rate / 1000) + 'k'),
      print: d => (d.after ? _delayAfterText(d) : _delayMs(d) + ' · ' + d.samples),
      text: d => (d.after ? _delayAfterText(d) : _delayMs(d) + ' ms · ' + d.samples),
      sheet: d => (d.after ? _delayAfterText(d) : d.ms),
    },
    blanks: { screen: at => (at.hasRef ? 'ref' : _CHANNEL_BLANK), print: 'ref', sheet: 'ref', text: 'reference' },
    sheet: { decimals: 2 },
  },
  {
    id: 'samples',
    heads: { sheet: at => 'Delay (samples @ ' + (at.rate / 1000) + 'k)' },
    reads: ['id', 'name', 'x', 'z', 'height', 'aim', 'tilt', 'pattern', 'model'],
    value: (m, at) => at.delay(m),
    forms: { sheet: d => (d.after ? 0 : d.samples) },
    blanks: { sheet: 'ref' },
  },
];

// The columns of each output, in its order (an optional column only while it is turned on).
export const _CHANNEL_ORDER = {
  screen: ['ch', 'input', 'name', 'model', 'pattern', 'stand', 'preamp', 'gain', 'phantom', 'pad', 'hpf', 'height', 'aim', 'tilt', 'delay'],
  print: ['ch', 'input', 'name', 'model', 'pattern', 'stand', 'preamp', 'gain', 'phantom', 'pad', 'hpf', 'height', 'aim', 'tilt', 'delay', 'notes'],
  plot: ['ch', 'input', 'name', 'model', 'pattern', 'stand', 'height', 'aim', 'tilt', 'across', 'depth', 'preamp', 'gain', 'phantom', 'pad', 'hpf', 'notes'],
  sheet: ['ch', 'input', 'name', 'model', 'pattern', 'preamp', 'gain', 'phantom', 'pad', 'hpf', 'stand', 'height', 'aim', 'tilt', 'left', 'right', 'depth', 'notes', 'delay', 'samples'],
  text: ['ch', 'input', 'name', 'model', 'preamp', 'gain', 'phantom', 'pad', 'hpf', 'stand', 'height', 'pattern', 'aim', 'tilt', 'delay', 'position', 'notes'],
  track: ['input', 'model', 'stand', 'height', 'preamp', 'gain', 'phantom', 'pad', 'hpf', 'notes', 'delay'],
};
// Every column an output may list, turned on or not.
const _CHANNEL_COLUMNS_ALL = Object.fromEntries(Object.keys(_CHANNEL_ORDER)
  .map(out => [out, _CHANNEL_ORDER[out].map(id => _CHANNEL_COLUMNS.find(col => col.id === id))]));

/** The columns a user may turn on, in the table's order. */
export function channelOptionalColumns() {
  return _CHANNEL_COLUMNS.filter(col => col.optional);
}

// The columns each output lists for the last choice of optional columns asked for (`shown` as
// given: the page keeps one Set while its choice stays).
let _channelColumnsOf = { shown: undefined, lists: null };

/** The columns an output shows, in its order: `shown`, the optional columns turned on (a Set of their ids; none when absent). */
export function channelColumns(out, shown) {
  if (_channelColumnsOf.shown !== shown || !_channelColumnsOf.lists) {
    const on = new Set(shown || []);
    const lists = Object.fromEntries(Object.keys(_CHANNEL_COLUMNS_ALL)
      .map(o => [o, _CHANNEL_COLUMNS_ALL[o].filter(col => !col.optional || on.has(col.id))]));
    _channelColumnsOf = { shown, lists };
  }
  return _channelColumnsOf.lists[out];
}

// A column's heading in an output.
export function channelHead(col, out, at) {
  const h = col.heads[out];
  return typeof h === 'function' ? h(at) : h || '';
}

// A value as an output writes it.
function _channelForm(col, out, v, at) {
  const form = col.forms && col.forms[out];
  if (form) return form(v, at);
  if (out === 'sheet') return v;
  return col.text ? col.text(v, at) : textOf(v);
}

// What a blank cell reads in an output.
function _channelBlank(col, out, at) {
  const b = col.blanks && col.blanks[out];
  if (b === undefined) return out === 'sheet' ? '' : _CHANNEL_BLANK;
  return typeof b === 'function' ? b(at) : b;
}

// The cells of one microphone in an output, in the output's order: { col, value, text }, with
// the value null in a blank cell and the text what the output writes in the cell (in a sheet, a
// number or a text).
export function channelCells(m, out, at) {
  const cols = channelColumns(out, at.shown);
  const cells = new Array(cols.length);
  for (let i = 0; i < cols.length; i++) {
    const col = cols[i];
    const v = (col.values && col.values[out] || col.value)(m, at);
    cells[i] = { col: col, value: v, text: v === null ? _channelBlank(col, out, at) : _channelForm(col, out, v, at) };
  }
  return cells;
}

// The members an output's cells may read, each once, in the order of its columns (the optional
// ones' too, turned on or not).
export function channelReads(out) {
  const seen = [];
  for (const col of _CHANNEL_COLUMNS_ALL[out]) for (const k of col.reads) if (seen.indexOf(k) < 0) seen.push(k);
  return seen;
}
