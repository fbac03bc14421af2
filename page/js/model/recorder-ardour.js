// The recording session as Ardour 7 opens it: a session folder holding its state file,
// NAME.ardour (Ardour makes the session's other folders when it first opens it).
//
// A stereo master bus plays to the first two system outputs. Each track is a mono audio track
// whose input is connected to the system capture port of its channel ("system:capture_N"), whose
// two outputs feed the master bus, with the microphone's colour and its notes as the track's
// comment, panned where the plan puts it, its monitoring on "auto" and, when the session is to be
// ready to record, armed. A track is a route with a playlist of its own (audio-playlist and a
// Playlist naming the track) and its disk writer and reader: without them Ardour opens the route
// as a bus, which records nothing. Each group is a route group of its tracks. Ardour has no
// per-track playback offset: the time alignment's delay is only in the comment.

// The state file's format, as Ardour 7 writes it.
import { _utf8Writer } from './bytes.js';
import { recFileName } from './recorder-plan.js';
import { _recordingVenue } from './recorder-reaper.js';

const _ARDOUR_VERSION = '7002';
const _ARDOUR_FORMATS = Object.freeze({ 16: 'FormatInt16', 24: 'FormatInt24', 32: 'FormatFloat' });

function _xmlText(s) {
  return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function _xmlAttr(s) {
  return _xmlText(s).replace(/"/g, '&quot;').replace(/\n/g, '&#10;').replace(/\t/g, '&#9;').replace(/\r/g, '&#13;');
}

// Text an XML 1.0 document can hold: the control characters it refuses become spaces, and a lone
// half of a surrogate pair U+FFFD.
function _xmlSafe(s) {
  // eslint-disable-next-line no-control-regex
  return String(s).replace(/[\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffe\uffff]/g, ' ')
    .replace(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, '\ufffd');
}

// A colour as Ardour keeps it: red, green, blue and alpha in one 32-bit number.
function _ardourColor(rgb) {
  return ((rgb[0] << 24) >>> 0) + (rgb[1] << 16) + (rgb[2] << 8) + 0xff;
}

// The session's name as its folder and state file take it: within the byte limit with ".ardour"
// (and so with ".zip" too).
export function ardourSessionName(title) {
  return recFileName(title, '.ardour').slice(0, -'.ardour'.length);
}

// The name Ardour gives a route's ports: its own, with ":" (which parts a port's full name) as "-".
function _ardourPortName(name) {
  return name.replace(/:/g, '-');
}

// A processor chain every route has: the fader, the meter and the main outputs. `name` is the
// route's name as an attribute holds it.
function _ardourProcessors(w, ids, name, i) {
  w.put`${i}<Processor id="${ids.next()}" name="Polarity" active="1" user-latency="0" use-user-latency="0" type="polarity"/>\n`;
  w.put`${i}<Processor id="${ids.next()}" name="Amp" active="1" user-latency="0" use-user-latency="0" type="trim">\n`;
  w.put`${i}  <Controllable name="trimcontrol" id="${ids.next()}" flags="GainLike" value="1"/>\n`;
  w.put`${i}</Processor>\n`;
  w.put`${i}<Processor id="${ids.next()}" name="Amp" active="1" user-latency="0" use-user-latency="0" type="amp">\n`;
  w.put`${i}  <Controllable name="gaincontrol" id="${ids.next()}" flags="GainLike" value="1"/>\n`;
  w.put`${i}</Processor>\n`;
  w.put`${i}<Processor id="${ids.next()}" name="meter-${name}" active="1" user-latency="0" use-user-latency="0" type="meter"/>\n`;
  w.put`${i}<Processor id="${ids.next()}" name="${name}" active="1" user-latency="0" use-user-latency="0" own-input="1" own-output="0" output="${name}" type="main-outs" role="Main">\n`;
  w.put`${i}  <PannerShell bypassed="0" user-panner="" linked-to-route="1"/>\n`;
  w.put`${i}</Processor>\n`;
}

// A number as the state file keeps a control's value: at most six decimals, no trailing zeros.
function _ardourNumber(v) {
  return String(Math.round(v * 1e6) / 1e6);
}

// A port and what it connects to: `name` and each of `others` as an attribute holds it, each of
// `others` followed by `suffix`.
function _ardourPort(w, i, name, others, suffix = '') {
  if (!others.length) { w.put`${i}<Port type="audio" name="${name}"/>\n`; return; }
  w.put`${i}<Port type="audio" name="${name}">\n`;
  for (const o of others) w.put`${i}  <Connection other="${o}${suffix}"/>\n`;
  w.put`${i}</Port>\n`;
}

/** The Ardour session of a recording plan (recordingPlan): a map from each file's name within the session folder to its text. */
export function ardourSessionFiles(plan) {
  const state = ardourState(plan);
  const dec = new TextDecoder();
  const files = {};
  files[state.name] = state.parts.map(p => dec.decode(p, { stream: true })).join('') + dec.decode();
  return files;
}

/**
 * The session's state file, NAME.ardour, for a plan (recordingPlan): its name and its UTF-8
 * bytes, as parts to be taken in order. The bytes are written as they are made (_utf8Writer), not
 * as one text encoded afterwards: a session of thousands of tracks is tens of megabytes.
 */
export function ardourState(plan) {
  const opts = plan.options;
  const session = ardourSessionName(plan.title);
  let counter = 100;
  const ids = { next: () => counter++ };
  // Each track's name and its ports' name (Ardour's, with ":" as "-") as attributes hold them.
  const tracks = plan.tracks.map(t => ({ t, id: ids.next(), playlist: ids.next(), name: _xmlAttr(t.name), port: _xmlAttr(_ardourPortName(t.name)) }));
  // About 3 kB a track.
  const w = _utf8Writer(8192 + 3200 * tracks.length);
  w.put`  <ProgramVersion created-with="Quorvel" modified-with="Quorvel"/>\n`;
  w.put`  <Config>\n`;
  w.put`    <Option name="native-file-data-format" value="${_ARDOUR_FORMATS[opts.bitDepth]}"/>\n`;
  w.put`    <Option name="native-file-header-format" value="WAVE"/>\n`;
  w.put`    <Option name="auto-input" value="1"/>\n`;
  w.put`  </Config>\n`;
  w.put`  <Metadata>\n`;
  w.put`    <title>${_xmlText(plan.title)}</title>\n`;
  w.put`    <comment>${_xmlText('Venue: ' + _recordingVenue(plan) + '. Tracks from the Quorvel input list.')}</comment>\n`;
  w.put`  </Metadata>\n`;
  w.put`  <Sources/>\n`;
  w.put`  <Regions/>\n`;
  w.put`  <Locations/>\n`;
  w.put`  <Bundles/>\n`;
  w.put`  <Routes>\n`;
  _ardourMasterRoute(w, ids, tracks.map(r => r.port));
  tracks.forEach((r, order) => _ardourTrackRoute(w, ids, r, order, opts.ready));
  w.put`  </Routes>\n`;
  _ardourPlaylists(w, tracks);
  _ardourRouteGroups(w, ids, tracks, plan.groups);
  _ardourClickAndTempo(w, ids);
  w.put`</Session>\n`;
  // The session's element opens the file, with the id-counter that is known once every id is given.
  const head = _utf8Writer(512);
  head.put`<?xml version="1.0" encoding="UTF-8"?>\n`;
  head.put`<Session version="${_ARDOUR_VERSION}" name="${_xmlAttr(session)}" sample-rate="${opts.sampleRate}" id-counter="${counter}" name-counter="1" event-counter="0" vca-counter="1">\n`;
  return { name: session + '.ardour', parts: head.parts().concat(w.parts()) };
}

// The master bus: both its inputs fed by every track (`ports`, the tracks' port names), its
// outputs playing to the first two system outputs.
function _ardourMasterRoute(w, ids, ports) {
  const masterId = ids.next();
  w.put`    <Route version="${_ARDOUR_VERSION}" id="${masterId}" name="Master" default-type="audio" strict-io="1" active="1" denormal-protection="0" meter-point="MeterOutput" disk-io-point="DiskIOPreFader" meter-type="MeterK14">\n`;
  w.put`      <PresentationInfo order="0" flags="MasterOut,OrderSet" color="0"/>\n`;
  w.put`      <IO name="Master" id="${ids.next()}" direction="Input" default-type="audio">\n`;
  for (const side of [1, 2]) _ardourPort(w, '        ', 'Master/audio_in ' + side, ports, '/audio_out ' + side);
  w.put`      </IO>\n`;
  w.put`      <IO name="Master" id="${ids.next()}" direction="Output" default-type="audio">\n`;
  for (const side of [1, 2]) _ardourPort(w, '        ', 'Master/audio_out ' + side, ['system:playback_' + side]);
  w.put`      </IO>\n`;
  w.put`      <MuteMaster mute-point="PostFader,Listen,Main" muted="0"/>\n`;
  _ardourProcessors(w, ids, 'Master', '      ');
  w.put`    </Route>\n`;
}

// A track's route (`r` as _ardourState makes them, `order` its place after the master): its
// input from its channel's capture port, its outputs to the master, its comment and pan, its disk
// writer and reader, its monitoring and, when `armed`, record enabled.
function _ardourTrackRoute(w, ids, r, order, armed) {
  const t = r.t, name = r.name;
  w.put`    <Route version="${_ARDOUR_VERSION}" id="${r.id}" name="${name}" default-type="audio" strict-io="1" active="1" denormal-protection="0" meter-point="MeterPostFader" disk-io-point="DiskIOPreFader" meter-type="MeterPeak" audio-playlist="${r.playlist}" route-group="${_xmlAttr(t.group.name)}" saved-meter-point="MeterPostFader" alignment-choice="Automatic" mode="Normal">\n`;
  w.put`      <PresentationInfo order="${order + 1}" flags="AudioTrack,OrderSet" color="${_ardourColor(t.color)}"/>\n`;
  w.put`      <IO name="${name}" id="${ids.next()}" direction="Input" default-type="audio">\n`;
  _ardourPort(w, '        ', r.port + '/audio_in 1', ['system:capture_' + t.ch]);
  w.put`      </IO>\n`;
  w.put`      <IO name="${name}" id="${ids.next()}" direction="Output" default-type="audio">\n`;
  for (const side of [1, 2]) _ardourPort(w, '        ', r.port + '/audio_out ' + side, ['Master/audio_in ' + side]);
  w.put`      </IO>\n`;
  w.put`      <MuteMaster mute-point="PostFader,Listen,Main" muted="0"/>\n`;
  const comment = ['Channel ' + t.ch].concat(t.notes);
  w.put`      <Comment>${_xmlText(_xmlSafe(comment.join('\n')))}</Comment>\n`;
  // The azimuth runs from 0 (the left loudspeaker) to 1 (the right).
  w.put`      <Pannable>\n`;
  w.put`        <Controllable name="pan-azimuth" id="${ids.next()}" flags="" value="${_ardourNumber((1 + (t.pan || 0)) / 2)}"/>\n`;
  w.put`      </Pannable>\n`;
  // A track records through its disk writer and plays back through its disk reader, ahead of the fader.
  w.put`      <Processor id="${ids.next()}" name="recorder:${name}" active="1" user-latency="0" use-user-latency="0" type="diskwriter" record-safe="0"/>\n`;
  w.put`      <Processor id="${ids.next()}" name="player:${name}" active="1" user-latency="0" use-user-latency="0" type="diskreader"/>\n`;
  _ardourProcessors(w, ids, name, '      ');
  // Monitoring "auto" (0): the input while armed and stopped or recording, the disk otherwise.
  w.put`      <Controllable name="monitor" id="${ids.next()}" flags="RealTime" value="0" monitoring=""/>\n`;
  w.put`      <Controllable name="rec-safe" id="${ids.next()}" flags="Toggle,RealTime" value="0"/>\n`;
  w.put`      <Controllable name="rec-enable" id="${ids.next()}" flags="Toggle,RealTime" value="${armed ? 1 : 0}"/>\n`;
  w.put`    </Route>\n`;
}

// Each track's own playlist, and the playlists no track uses (none).
function _ardourPlaylists(w, tracks) {
  w.put`  <Playlists>\n`;
  for (const r of tracks) {
    w.put`    <Playlist id="${r.playlist}" name="${r.name}" type="audio" orig-track-id="${r.id}" pgroup-id="" shared-with-ids="" frozen="0" combine-ops="0"/>\n`;
  }
  w.put`  </Playlists>\n`;
  w.put`  <UnusedPlaylists/>\n`;
}

// A route group for each of the plan's groups, naming its tracks' routes.
function _ardourRouteGroups(w, ids, tracks, groups) {
  w.put`  <RouteGroups>\n`;
  const idOf = new Map(tracks.map(r => [r.t, r.id]));
  for (const g of groups) {
    w.put`    <RouteGroup id="${ids.next()}" rgba="${_ardourColor(g.color)}" name="${_xmlAttr(g.name)}" hidden="0" active="1" relative="1" gain="1" mute="1" solo="1" recenable="1" select="1" route-active="1" color="0" monitoring="1" group-master-number="-1" routes="${g.tracks.map(t => idOf.get(t)).join(' ')}"/>\n`;
  }
  w.put`  </RouteGroups>\n`;
}

// The click's output to the first two system outputs, and the tempo map Ardour starts with (120
// beats a minute in 4/4).
function _ardourClickAndTempo(w, ids) {
  w.put`  <Click>\n`;
  w.put`    <IO name="Click" id="${ids.next()}" direction="Output" default-type="audio">\n`;
  for (const side of [1, 2]) _ardourPort(w, '      ', 'Click/audio_out ' + side, ['system:playback_' + side]);
  w.put`    </IO>\n`;
  w.put`    <Processor id="${ids.next()}" name="Amp" active="1" user-latency="0" use-user-latency="0" type="amp">\n`;
  w.put`      <Controllable name="gaincontrol" id="${ids.next()}" flags="GainLike" value="1"/>\n`;
  w.put`    </Processor>\n`;
  w.put`  </Click>\n`;
  w.put`  <TempoMap superclocks-per-second="282240000">\n`;
  w.put`    <Tempos>\n`;
  w.put`      <Tempo npm="120" enpm="120" note-type="4" type="Tempo::Constant" active="1" locked-to-meter="0" continuing="0" sclock="0" quarters="0:0" bbt="1|1|0" omega="0"/>\n`;
  w.put`    </Tempos>\n`;
  w.put`    <Meters>\n`;
  w.put`      <Meter note-value="4" divisions-per-bar="4" sclock="0" quarters="0:0" bbt="1|1|0"/>\n`;
  w.put`    </Meters>\n`;
  w.put`    <MusicTimes/>\n`;
  w.put`  </TempoMap>\n`;
}
