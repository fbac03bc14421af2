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

// A GUID for the `index`th track of a file: eight digits from the session (`session`, its hash),
// eight from the track's own key (its microphone's id, a folder's name), sixteen from its place
// in the file, so that no two tracks of a file share one and a file written again has the same ones.
function _rppGuid(session, key, index) {
  const hex = (_hex8(session) + _hex8(_fnv32(key))).toUpperCase();
  const at = index.toString(16).toUpperCase().padStart(16, '0');
  return '{' + hex.slice(0, 8) + '-' + hex.slice(8, 12) + '-' + hex.slice(12) + '-' + at.slice(0, 4) + '-' + at.slice(4) + '}';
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

// A text as lines of free text, each after `indent` and "|": its line breaks start new lines, and
// other control characters become spaces.
function _rppText(text, indent) {
  // eslint-disable-next-line no-control-regex
  const odd = /[\u0000-\u0009\u000b-\u001f\u007f]/;
  // eslint-disable-next-line no-control-regex
  let s = odd.test(text) ? text.replace(/\r\n?/g, '\n').replace(/[\u0000-\u0009\u000b-\u001f\u007f]/g, ' ') : text;
  if (s.indexOf('\n') >= 0) s = s.replace(/\n/g, '\n' + indent + '|');
  return indent + '|' + s;
}

// One track chunk: `bus` its ISBUS values, `input` its record input (-1: none), `seconds` how much
// later it plays back and `on` whether that offset is switched on (PLAYOFFS's flag 1 switches it
// off), `pan` where it is panned (VOLPAN: the volume, the pan from -1 left to 1 right, the width
// and pan law left as they are), `armed` whether it is armed with its monitoring on "auto" (REC:
// armed, input, monitoring 2).
function _rppTrack(indent, t) {
  const i2 = '\n' + indent + '  ';
  return indent + '<TRACK' +
    i2 + 'NAME ' + _rppString(t.name) +
    i2 + 'PEAKCOL ' + _rppColor(t.color) +
    i2 + 'VOLPAN 1 ' + (t.pan || 0) + ' -1 -1 1' +
    i2 + 'PLAYOFFS ' + (t.seconds > 0 ? t.seconds.toFixed(6) : '0') + (t.seconds > 0 && t.on ? ' 0' : ' 1') +
    i2 + 'ISBUS ' + t.bus +
    i2 + 'REC ' + (t.armed ? '1 ' + t.input + ' 2' : '0 ' + t.input + ' 0') + ' 0 0 0 0' +
    i2 + 'NCHAN 2' +
    i2 + 'TRACKID ' + t.guid +
    i2 + 'MAINSEND 1 0' +
    '\n' + indent + '>';
}

// The track chunks of a plan, folder by folder (or, in channel order, the tracks alone):
// { chunks: [text], notes: [{ guid, text }] }.
function _rppTracks(plan, indent) {
  const chunks = [], notes = [];
  const session = _fnv32(plan.title);
  const armed = plan.options.ready;
  let index = 0;
  const track = (t, bus) => {
    const guid = _rppGuid(session, t.mic.id, index++);
    chunks.push(_rppTrack(indent, { guid, name: t.name, color: t.color, seconds: t.delayMs === null ? 0 : t.delayMs / 1000, on: t.delayOn,
      pan: t.pan, armed, bus, input: t.ch <= REAPER_INPUTS ? t.ch - 1 : -1 }));
    if (t.notes.length) notes.push({ guid, text: t.notes.join('\n') });
  };
  if (plan.options.order === 'channel') {
    for (const t of plan.tracks) track(t, '0 0');
    return { chunks, notes };
  }
  for (const g of plan.groups) {
    chunks.push(_rppTrack(indent, { guid: _rppGuid(session, 'folder ' + g.name, index++), name: g.name, color: g.color,
      seconds: 0, bus: '1 1', input: -1 }));
    const last = g.tracks.length - 1;
    for (let k = 0; k <= last; k++) track(g.tracks[k], k === last ? '2 -1' : '0 0');
  }
  return { chunks, notes };
}

// What REAPER's files say beyond the plan: the channels its inputs cannot name.
function _reaperSaid(plan) {
  const high = plan.tracks.filter(t => t.ch > REAPER_INPUTS).length;
  return high ? [_plural(high, 'track') + ' on a channel above ' + REAPER_INPUTS + ' (REAPER\'s highest hardware input) left without an input.'] : [];
}

function _recordingVenue(plan) {
  return (plan.venue === 'studio' ? 'studio / scoring stage' : 'concert hall') + (plan.hall ? ' (' + plan.hall + ')' : '');
}

/** The REAPER project (.RPP) of the live session's input list; `options` as _recordingPlan takes them (and `plan`, one made already, `time`, the file's date in seconds). */
function reaperProjectText(options) {
  const o = options || {};
  const plan = o.plan || _recordingPlan(o);
  const opts = plan.options;
  const about = [plan.title, 'Venue: ' + _recordingVenue(plan),
    opts.sampleRate / 1000 + ' kHz, ' + opts.bitDepth + '-bit' + (opts.bitDepth === 32 ? ' float' : '') + '. Tracks from the Quorvel input list.', ''];
  const list = plan.tracks.map(t => 'Ch ' + t.ch + '  ' + t.name);
  const tracks = _rppTracks(plan, '  ');
  const out = ['<REAPER_PROJECT 0.1 "7.0/x64" ' + Math.max(0, Math.floor(num(o.time, 0))),
    '  <NOTES 0 2', _rppText(about.concat(list).join('\n'), '    '), '  >',
    '  RIPPLE 0',
    '  SAMPLERATE ' + opts.sampleRate + ' 1 0',
    '  <RECORD_CFG', '    ' + _RPP_WAV[opts.bitDepth], '  >'];
  // One join of every line, the last ending the file: the text is made once, as one flat string
  // (without a track, the empty line it has always had there).
  if (!tracks.chunks.length) out.push('');
  for (const c of tracks.chunks) out.push(c);
  if (tracks.notes.length) {
    out.push('  <EXTENSIONS');
    for (const n of tracks.notes) out.push('    <S&M_TRACKNOTES ' + n.guid + '\n' + _rppText(n.text, '      ') + '\n    >');
    out.push('  >');
  }
  out.push('>', '');
  return out.join('\n');
}

/** The REAPER track template (.RTrackTemplate) of the live session's input list: the project's folders and tracks alone. */
function reaperTrackTemplateText(options) {
  const o = options || {};
  const plan = o.plan || _recordingPlan(o);
  return _rppTracks(plan, '').chunks.join('\n') + '\n';
}
