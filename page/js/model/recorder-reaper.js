// The recording session as REAPER reads it: a project (.RPP) and a track template
// (.RTrackTemplate), in REAPER's state chunk format. A chunk opens with "<NAME" and closes with
// ">" on a line of its own; every other line is a keyword and its values, separated by blanks; a
// value with blanks or quote marks stands in ", ' or ` (one it does not hold); a line of free text
// starts with "|".
//
// Each group is a folder track (ISBUS 1 1) holding its tracks, the last of them closing it
// (ISBUS 2 -1); in channel order there are no folders. A track records the mono hardware input of
// its channel (REC, inputs 1 to 512), shows the microphone's colour (PEAKCOL, 0x1000000 | blue <<
// 16 | green << 8 | red, as REAPER on Windows writes it), is panned as the plan says (VOLPAN) and
// plays back later by the time alignment's delay (PLAYOFFS, seconds), switched on for the spots
// only.
// The track notes go where the SWS extension keeps them (<EXTENSIONS> ▸ <S&M_TRACKNOTES>); the
// project notes name the session and its room and list the tracks by channel.

// The highest hardware input a track's record input can name; REAPER counts the inputs above it
// as virtual ones.
import { joinBytes, _utf8Writer } from './bytes.js';
import { plural, num } from './values.js';

const REAPER_INPUTS = 512;

// The bit depth of the project's recording format: REAPER's WAV settings ("evaw", the bits, two
// zero bytes) in base64.
const _RPP_WAV = Object.freeze({ 16: 'ZXZhdxAAAA==', 24: 'ZXZhdxgAAA==', 32: 'ZXZhdyAAAA==' });

// A value as REAPER reads a text: in the first quote mark it does not hold ("my name", 'say "hi"').
function _rppString(s) {
  s = String(s);
  if (s.indexOf('"') < 0) return '"' + s + '"';
  if (s.indexOf("'") < 0) return "'" + s + "'";
  if (s.indexOf('`') < 0) return '`' + s + '`';
  return '`' + s.replace(/`/g, "'") + '`';
}

// A GUID for the `index`th track of a file: eight digits from the session (`session`, its hash
// as _rppSessionHex gives it), eight from the track's own key (its microphone's id, a folder's
// name), sixteen from its place in the file, so that no two tracks of a file share one and a file
// written again has the same ones.
function _rppGuid(session, key, index) {
  const own = _hex8(_fnv32(key)).toUpperCase();
  const at = index.toString(16).toUpperCase().padStart(16, '0');
  return '{' + session + '-' + own.slice(0, 4) + '-' + own.slice(4) + '-' + at.slice(0, 4) + '-' + at.slice(4) + '}';
}

// The session's part of its tracks' GUIDs.
function _rppSessionHex(title) {
  return _hex8(_fnv32(title)).toUpperCase();
}

function _hex8(n) {
  return n.toString(16).padStart(8, '0');
}

// FNV-1a of a text's UTF-16 code units.
function _fnv32(s) {
  let h = 0x811c9dc5;
  for (let i = 0; i < s.length; i++) h = Math.imul(h ^ s.charCodeAt(i), 0x01000193);
  return h >>> 0;
}

function _rppColor(rgb) {
  return 0x1000000 + (rgb[2] << 16) + (rgb[1] << 8) + rgb[0];
}

// The lines of a text (`lines`; one may hold line breaks of its own) as lines of free text, each
// after `indent` and "|", written into `w` (a _utf8Writer) with a line break after the last: the
// text's line breaks start new lines, and other control characters become spaces.
function _rppText(w, lines, indent) {
  // eslint-disable-next-line no-control-regex
  const control = /[\u0000-\u001f\u007f]/;
  if (!lines.some(l => control.test(l))) {
    for (const l of lines) w.put`${indent}|${l}\n`;
    return;
  }
  // eslint-disable-next-line no-control-regex
  const odd = /[\u0000-\u0009\u000b-\u001f\u007f]/;
  const text = lines.join('\n');
  // eslint-disable-next-line no-control-regex
  let s = odd.test(text) ? text.replace(/\r\n?/g, '\n').replace(/[\u0000-\u0009\u000b-\u001f\u007f]/g, ' ') : text;
  if (s.indexOf('\n') >= 0) s = s.replace(/\n/g, '\n' + indent + '|');
  w.put`${indent}|${s}\n`;
}

// One track chunk, and the line break after it: `bus` its ISBUS values, `input` its record input
// (-1: none), `seconds` how much later it plays back and `on` whether that offset is switched on
// (PLAYOFFS's flag 1 switches it off), `pan` where it is panned (VOLPAN: the volume, the pan from
// -1 left to 1 right, the width and pan law left as they are), `armed` whether it is armed with its
// monitoring on "auto" (REC: armed, input, monitoring 2). Written into `w` (a _utf8Writer).
function _rppTrack(w, indent, t) {
  const rec = t.armed ? '1 ' + t.input + ' 2' : '0 ' + t.input + ' 0';
  const offset = (t.seconds > 0 ? t.seconds.toFixed(6) : '0') + (t.seconds > 0 && t.on ? ' 0' : ' 1');
  w.put`${indent}<TRACK
${indent}  NAME ${_rppString(t.name)}
${indent}  PEAKCOL ${_rppColor(t.color)}
${indent}  VOLPAN 1 ${t.pan || 0} -1 -1 1
${indent}  PLAYOFFS ${offset}
${indent}  ISBUS ${t.bus}
${indent}  REC ${rec} 0 0 0 0
${indent}  NCHAN 2
${indent}  TRACKID ${t.guid}
${indent}  MAINSEND 1 0
${indent}>
`;
}

// The track chunks of a plan, folder by folder (or, in channel order, the tracks alone), written
// into `w` (a _utf8Writer); with `withNotes`, gives the tracks' notes, [{ guid, lines }] (a track
// template writes none: its tracks' notes are not made).
function _rppTracks(w, plan, indent, withNotes) {
  const notes = [];
  const session = _rppSessionHex(plan.title);
  const armed = plan.options.ready;
  let index = 0;
  const track = (t, bus) => {
    const guid = _rppGuid(session, t.mic.id, index++);
    _rppTrack(w, indent, { guid, name: t.name, color: t.color, seconds: t.delayMs === null ? 0 : t.delayMs / 1000, on: t.delayOn,
      pan: t.pan, armed, bus, input: t.ch <= REAPER_INPUTS ? t.ch - 1 : -1 });
    if (withNotes && t.notes.length) notes.push({ guid, lines: t.notes });
  };
  if (plan.options.order === 'channel') {
    for (const t of plan.tracks) track(t, '0 0');
    return notes;
  }
  for (const g of plan.groups) {
    _rppTrack(w, indent, { guid: _rppGuid(session, 'folder ' + g.name, index++), name: g.name, color: g.color,
      seconds: 0, bus: '1 1', input: -1 });
    const last = g.tracks.length - 1;
    for (let k = 0; k <= last; k++) track(g.tracks[k], k === last ? '2 -1' : '0 0');
  }
  return notes;
}

// What REAPER's files say beyond the plan: the channels its inputs cannot name.
export function reaperSaid(plan) {
  const high = plan.tracks.filter(t => t.ch > REAPER_INPUTS).length;
  return high ? [plural(high, 'track') + ' on a channel above ' + REAPER_INPUTS + ' (REAPER\'s highest hardware input) left without an input.'] : [];
}

export function _recordingVenue(plan) {
  return (plan.venue === 'studio' ? 'studio / scoring stage' : 'concert hall') + (plan.hall ? ' (' + plan.hall + ')' : '');
}

/** The REAPER project (.RPP) of a recording plan (recordingPlan) as text; `time`, the file's date in seconds (0 unless given). */
export function reaperProjectText(plan, time) {
  return new TextDecoder().decode(_reaperProject(plan, time));
}

// The REAPER project's UTF-8 bytes (as for reaperProjectText).
export function _reaperProject(plan, time) {
  return joinBytes(reaperProjectParts(plan, time));
}

// The REAPER project's UTF-8 bytes as they were written, byte arrays to be taken in order (a
// _utf8Writer's parts); as for reaperProjectText.
export function reaperProjectParts(plan, time) {
  const opts = plan.options;
  const about = [plan.title, 'Venue: ' + _recordingVenue(plan),
    opts.sampleRate / 1000 + ' kHz, ' + opts.bitDepth + '-bit' + (opts.bitDepth === 32 ? ' float' : '') + '. Tracks from the Quorvel input list.', ''];
  // The project's notes list the channels by number, whatever order the tracks take.
  const list = plan.tracks.slice().sort((a, b) => a.ch - b.ch).map(t => 'Ch ' + t.ch + '  ' + t.name);
  // About 700 bytes a track, its notes included.
  const w = _utf8Writer(4096 + 700 * plan.tracks.length);
  w.put`<REAPER_PROJECT 0.1 "7.0/x64" ${Math.max(0, Math.floor(num(time, 0)))}
  <NOTES 0 2
`;
  _rppText(w, about.concat(list), '    ');
  w.put`  >
  RIPPLE 0
  SAMPLERATE ${opts.sampleRate} 1 0
  <RECORD_CFG
    ${_RPP_WAV[opts.bitDepth]}
  >
`;
  // Without a track, the empty line the file has always had there.
  if (!plan.tracks.length) w.put`\n`;
  const notes = _rppTracks(w, plan, '  ', true);
  if (notes.length) {
    w.put`  <EXTENSIONS\n`;
    for (const n of notes) {
      w.put`    <S&M_TRACKNOTES ${n.guid}\n`;
      _rppText(w, n.lines, '      ');
      w.put`    >\n`;
    }
    w.put`  >\n`;
  }
  w.put`>\n`;
  return w.parts();
}

// The REAPER track template (.RTrackTemplate) of a recording plan, the project's folders and
// tracks alone, as UTF-8 bytes (a _utf8Writer's parts).
export function reaperTemplateParts(plan) {
  const w = _utf8Writer(1024 + 300 * plan.tracks.length);
  _rppTracks(w, plan, '', false);
  // A template without a track is one empty line.
  if (!plan.tracks.length) w.put`\n`;
  return w.parts();
}
