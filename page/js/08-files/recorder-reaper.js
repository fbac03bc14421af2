// The recording session as REAPER reads it: a project (.RPP) and a track template
// (.RTrackTemplate), in REAPER's state chunk format. A chunk opens with "<NAME" and closes with
// ">" on a line of its own; every other line is a keyword and its values, separated by blanks; a
// value with blanks or quote marks stands in ", ' or ` (one it does not hold); a line of free text
// starts with "|".
//
// Each group is a folder track (ISBUS 1 1) holding its tracks, the last of them closing it
// (ISBUS 2 -1). A track records the mono hardware input of its channel (REC, inputs 1 to 512),
// shows the microphone's colour (PEAKCOL, 0x1000000 | blue << 16 | green << 8 | red, as REAPER on
// Windows writes it) and plays back later by the time alignment's delay (PLAYOFFS, seconds).
// The track notes go where the SWS extension keeps them (<EXTENSIONS> ▸ <S&M_TRACKNOTES>), and
// every track's notes are in the project notes too.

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

// A GUID made from a text, always the same for the same text.
function _rppGuid(seed) {
  let hex = '';
  for (let k = 0; k < 4; k++) {
    let h = (0x811c9dc5 ^ Math.imul(k + 1, 0x9e3779b1)) >>> 0;
    for (let i = 0; i < seed.length; i++) h = Math.imul(h ^ seed.charCodeAt(i), 0x01000193) >>> 0;
    hex += h.toString(16).padStart(8, '0');
  }
  hex = hex.toUpperCase();
  return '{' + hex.slice(0, 8) + '-' + hex.slice(8, 12) + '-' + hex.slice(12, 16) + '-' + hex.slice(16, 20) + '-' + hex.slice(20) + '}';
}

function _rppColor(rgb) {
  return 0x1000000 + (rgb[2] << 16) + (rgb[1] << 8) + rgb[0];
}

// The lines of free text of `text`, each after "|" (other control characters become spaces).
function _rppTextLines(text, indent) {
  // eslint-disable-next-line no-control-regex
  return String(text).split(/\r\n|\r|\n/).map(l => indent + '|' + l.replace(/[\u0000-\u001f\u007f]/g, ' '));
}

// One track chunk: `bus` is its ISBUS values, `input` its record input (-1: none).
function _rppTrack(out, indent, t) {
  const i2 = indent + '  ';
  out.push(indent + '<TRACK ' + t.guid);
  out.push(i2 + 'NAME ' + _rppString(t.name));
  out.push(i2 + 'PEAKCOL ' + _rppColor(t.color));
  out.push(i2 + 'BEAT -1');
  out.push(i2 + 'AUTOMODE 0');
  out.push(i2 + 'VOLPAN 1 0 -1 -1 1');
  out.push(i2 + 'MUTESOLO 0 0 0');
  out.push(i2 + 'IPHASE 0');
  out.push(i2 + (t.seconds > 0 ? 'PLAYOFFS ' + t.seconds.toFixed(6) + ' 0' : 'PLAYOFFS 0 1'));
  out.push(i2 + 'ISBUS ' + t.bus);
  out.push(i2 + 'BUSCOMP 0 0 0 0 0');
  out.push(i2 + 'SHOWINMIX 1 0.6667 0.5 1 0.5 0 0 0');
  out.push(i2 + 'REC 0 ' + t.input + ' 0 0 0 0 0');
  out.push(i2 + 'VU 2');
  out.push(i2 + 'TRACKHEIGHT 0 0 0 0 0 0');
  out.push(i2 + 'INQ 0 0 0 0.5 100 0 0 100');
  out.push(i2 + 'NCHAN 2');
  out.push(i2 + 'FX 1');
  out.push(i2 + 'TRACKID ' + t.guid);
  out.push(i2 + 'PERF 0');
  out.push(i2 + 'MIDIOUT -1');
  out.push(i2 + 'MAINSEND 1 0');
  out.push(indent + '>');
}

// The track chunks of a plan, folder by folder: { lines, notes: [{ guid, lines }] }.
function _rppTracks(plan, indent) {
  const lines = [], notes = [];
  const seed = plan.title + '\n';
  plan.groups.forEach((g, gi) => {
    _rppTrack(lines, indent, { guid: _rppGuid(seed + 'folder ' + gi + ' ' + g.name), name: g.name, color: g.color,
      seconds: 0, bus: '1 1', input: -1 });
    g.tracks.forEach((t, ti) => {
      const guid = _rppGuid(seed + 'track ' + t.mic.id + ' ' + gi + ' ' + ti);
      _rppTrack(lines, indent, { guid, name: t.name, color: t.color, seconds: t.delayMs === null ? 0 : t.delayMs / 1000,
        bus: ti === g.tracks.length - 1 ? '2 -1' : '0 0', input: t.ch <= REAPER_INPUTS ? t.ch - 1 : -1 });
      if (t.notes.length) notes.push({ guid, lines: t.notes });
    });
  });
  return { lines, notes };
}

// What REAPER's files say beyond the plan: the channels its inputs cannot name.
function _reaperSaid(plan) {
  const high = plan.tracks.filter(t => t.ch > REAPER_INPUTS).length;
  return high ? [_plural(high, 'track') + ' on a channel above ' + REAPER_INPUTS + ' (REAPER\'s highest hardware input) left without an input.'] : [];
}

function _recordingVenue(plan) {
  return plan.venue === 'studio' ? 'studio / scoring stage' : 'concert hall';
}

/** The REAPER project (.RPP) of the live session's input list; `options` as _recordingPlan takes them (and `plan`, one made already, `time`, the file's date in seconds). */
function reaperProjectText(options) {
  const o = options || {};
  const plan = o.plan || _recordingPlan(o);
  const opts = plan.options;
  const out = ['<REAPER_PROJECT 0.1 "7.0/x64" ' + Math.max(0, Math.floor(num(o.time, 0)))];
  const about = [plan.title, 'Venue: ' + _recordingVenue(plan),
    opts.sampleRate / 1000 + ' kHz, ' + opts.bitDepth + '-bit' + (opts.bitDepth === 32 ? ' float' : '') + '. Tracks from the Quorvel input list.'];
  const list = plan.tracks.map(t => 'Ch ' + t.ch + ' ' + t.name + (t.notes.length ? ': ' + t.notes.join(' · ') : ''));
  out.push('  <NOTES 0 2');
  for (const l of about.concat([''], list)) out.push.apply(out, _rppTextLines(l, '    '));
  out.push('  >');
  out.push('  RIPPLE 0');
  out.push('  SAMPLERATE ' + opts.sampleRate + ' 1 0');
  out.push('  <RECORD_CFG');
  out.push('    ' + _RPP_WAV[opts.bitDepth]);
  out.push('  >');
  const tracks = _rppTracks(plan, '  ');
  for (const l of tracks.lines) out.push(l);
  if (tracks.notes.length) {
    out.push('  <EXTENSIONS');
    for (const n of tracks.notes) {
      out.push('    <S&M_TRACKNOTES ' + n.guid);
      for (const l of n.lines) out.push.apply(out, _rppTextLines(l, '      '));
      out.push('    >');
    }
    out.push('  >');
  }
  out.push('>');
  return out.join('\n') + '\n';
}

/** The REAPER track template (.RTrackTemplate) of the live session's input list: the project's folders and tracks alone. */
function reaperTrackTemplateText(options) {
  const o = options || {};
  const plan = o.plan || _recordingPlan(o);
  return _rppTracks(plan, '').lines.join('\n') + '\n';
}
