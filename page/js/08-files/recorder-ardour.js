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
function _ardourSessionName(title) {
  return _recFileName(title, '.ardour').slice(0, -'.ardour'.length);
}

// The name Ardour gives a route's ports: its own, with ":" (which parts a port's full name) as "-".
function _ardourPortName(name) {
  return name.replace(/:/g, '-');
}

// A processor chain every route has: the fader, the meter and the main outputs.
function _ardourProcessors(out, ids, name, i) {
  out.push(i + '<Processor id="' + ids.next() + '" name="Polarity" active="1" user-latency="0" use-user-latency="0" type="polarity"/>');
  out.push(i + '<Processor id="' + ids.next() + '" name="Amp" active="1" user-latency="0" use-user-latency="0" type="trim">');
  out.push(i + '  <Controllable name="trimcontrol" id="' + ids.next() + '" flags="GainLike" value="1"/>');
  out.push(i + '</Processor>');
  out.push(i + '<Processor id="' + ids.next() + '" name="Amp" active="1" user-latency="0" use-user-latency="0" type="amp">');
  out.push(i + '  <Controllable name="gaincontrol" id="' + ids.next() + '" flags="GainLike" value="1"/>');
  out.push(i + '</Processor>');
  out.push(i + '<Processor id="' + ids.next() + '" name="' + _xmlAttr('meter-' + name) + '" active="1" user-latency="0" use-user-latency="0" type="meter"/>');
  out.push(i + '<Processor id="' + ids.next() + '" name="' + _xmlAttr(name) + '" active="1" user-latency="0" use-user-latency="0" own-input="1" own-output="0" output="' +
    _xmlAttr(name) + '" type="main-outs" role="Main">');
  out.push(i + '  <PannerShell bypassed="0" user-panner="" linked-to-route="1"/>');
  out.push(i + '</Processor>');
}

// A number as the state file keeps a control's value: at most six decimals, no trailing zeros.
function _ardourNumber(v) {
  return String(Math.round(v * 1e6) / 1e6);
}

// A port and what it connects to.
function _ardourPort(out, i, name, others) {
  if (!others.length) { out.push(i + '<Port type="audio" name="' + _xmlAttr(name) + '"/>'); return; }
  out.push(i + '<Port type="audio" name="' + _xmlAttr(name) + '">');
  for (const o of others) out.push(i + '  <Connection other="' + _xmlAttr(o) + '"/>');
  out.push(i + '</Port>');
}

/**
 * The Ardour session of the live session's input list: a map from each file's name within the
 * session folder to its text. `options` as _recordingPlan takes them (and `plan`, one made already).
 */
function ardourSessionFiles(options) {
  const o = options || {};
  const plan = o.plan || _recordingPlan(o);
  const opts = plan.options;
  const session = _ardourSessionName(plan.title);
  let counter = 100;
  const ids = { next: () => counter++ };
  const tracks = plan.tracks.map(t => ({ t, id: ids.next(), playlist: ids.next(), name: t.name, port: _ardourPortName(t.name) }));
  const out = [];
  out.push('<?xml version="1.0" encoding="UTF-8"?>');
  // id-counter is filled in below, once every id is given.
  out.push(null);
  out.push('  <ProgramVersion created-with="Quorvel" modified-with="Quorvel"/>');
  out.push('  <Config>');
  out.push('    <Option name="native-file-data-format" value="' + _ARDOUR_FORMATS[opts.bitDepth] + '"/>');
  out.push('    <Option name="native-file-header-format" value="WAVE"/>');
  out.push('    <Option name="auto-input" value="1"/>');
  out.push('  </Config>');
  out.push('  <Metadata>');
  out.push('    <title>' + _xmlText(plan.title) + '</title>');
  out.push('    <comment>' + _xmlText('Venue: ' + _recordingVenue(plan) + '. Tracks from the Quorvel input list.') + '</comment>');
  out.push('  </Metadata>');
  out.push('  <Sources/>');
  out.push('  <Regions/>');
  out.push('  <Locations/>');
  out.push('  <Bundles/>');
  out.push('  <Routes>');
  const masterId = ids.next();
  out.push('    <Route version="' + _ARDOUR_VERSION + '" id="' + masterId + '" name="Master" default-type="audio" strict-io="1" active="1" denormal-protection="0" meter-point="MeterOutput" disk-io-point="DiskIOPreFader" meter-type="MeterK14">');
  out.push('      <PresentationInfo order="0" flags="MasterOut,OrderSet" color="0"/>');
  out.push('      <IO name="Master" id="' + ids.next() + '" direction="Input" default-type="audio">');
  for (const side of [1, 2]) _ardourPort(out, '        ', 'Master/audio_in ' + side, tracks.map(r => r.port + '/audio_out ' + side));
  out.push('      </IO>');
  out.push('      <IO name="Master" id="' + ids.next() + '" direction="Output" default-type="audio">');
  for (const side of [1, 2]) _ardourPort(out, '        ', 'Master/audio_out ' + side, ['system:playback_' + side]);
  out.push('      </IO>');
  out.push('      <MuteMaster mute-point="PostFader,Listen,Main" muted="0"/>');
  _ardourProcessors(out, ids, 'Master', '      ');
  out.push('    </Route>');
  tracks.forEach((r, order) => {
    const t = r.t;
    out.push('    <Route version="' + _ARDOUR_VERSION + '" id="' + r.id + '" name="' + _xmlAttr(r.name) +
      '" default-type="audio" strict-io="1" active="1" denormal-protection="0" meter-point="MeterPostFader" disk-io-point="DiskIOPreFader" meter-type="MeterPeak" audio-playlist="' +
      r.playlist + '" route-group="' + _xmlAttr(t.group.name) + '" saved-meter-point="MeterPostFader" alignment-choice="Automatic" mode="Normal">');
    out.push('      <PresentationInfo order="' + (order + 1) + '" flags="AudioTrack,OrderSet" color="' + _ardourColor(t.color) + '"/>');
    out.push('      <IO name="' + _xmlAttr(r.name) + '" id="' + ids.next() + '" direction="Input" default-type="audio">');
    _ardourPort(out, '        ', r.port + '/audio_in 1', ['system:capture_' + t.ch]);
    out.push('      </IO>');
    out.push('      <IO name="' + _xmlAttr(r.name) + '" id="' + ids.next() + '" direction="Output" default-type="audio">');
    for (const side of [1, 2]) _ardourPort(out, '        ', r.port + '/audio_out ' + side, ['Master/audio_in ' + side]);
    out.push('      </IO>');
    out.push('      <MuteMaster mute-point="PostFader,Listen,Main" muted="0"/>');
    const comment = ['Channel ' + t.ch].concat(t.notes);
    out.push('      <Comment>' + _xmlText(_xmlSafe(comment.join('\n'))) + '</Comment>');
    // The azimuth runs from 0 (the left loudspeaker) to 1 (the right).
    out.push('      <Pannable>');
    out.push('        <Controllable name="pan-azimuth" id="' + ids.next() + '" flags="" value="' + _ardourNumber((1 + (t.pan || 0)) / 2) + '"/>');
    out.push('      </Pannable>');
    // A track records through its disk writer and plays back through its disk reader, ahead of the fader.
    out.push('      <Processor id="' + ids.next() + '" name="' + _xmlAttr('recorder:' + r.name) + '" active="1" user-latency="0" use-user-latency="0" type="diskwriter" record-safe="0"/>');
    out.push('      <Processor id="' + ids.next() + '" name="' + _xmlAttr('player:' + r.name) + '" active="1" user-latency="0" use-user-latency="0" type="diskreader"/>');
    _ardourProcessors(out, ids, r.name, '      ');
    // Monitoring "auto" (0): the input while armed and stopped or recording, the disk otherwise.
    out.push('      <Controllable name="monitor" id="' + ids.next() + '" flags="RealTime" value="0" monitoring=""/>');
    out.push('      <Controllable name="rec-safe" id="' + ids.next() + '" flags="Toggle,RealTime" value="0"/>');
    out.push('      <Controllable name="rec-enable" id="' + ids.next() + '" flags="Toggle,RealTime" value="' + (opts.ready ? 1 : 0) + '"/>');
    out.push('    </Route>');
  });
  out.push('  </Routes>');
  out.push('  <Playlists>');
  for (const r of tracks) {
    out.push('    <Playlist id="' + r.playlist + '" name="' + _xmlAttr(r.name) + '" type="audio" orig-track-id="' + r.id +
      '" pgroup-id="" shared-with-ids="" frozen="0" combine-ops="0"/>');
  }
  out.push('  </Playlists>');
  out.push('  <UnusedPlaylists/>');
  out.push('  <RouteGroups>');
  const idOf = new Map(tracks.map(r => [r.t, r.id]));
  for (const g of plan.groups) {
    out.push('    <RouteGroup id="' + ids.next() + '" rgba="' + _ardourColor(g.color) + '" name="' + _xmlAttr(g.name) +
      '" hidden="0" active="1" relative="1" gain="1" mute="1" solo="1" recenable="1" select="1" route-active="1" color="0" monitoring="1" group-master-number="-1" routes="' +
      g.tracks.map(t => idOf.get(t)).join(' ') + '"/>');
  }
  out.push('  </RouteGroups>');
  out.push('  <Click>');
  out.push('    <IO name="Click" id="' + ids.next() + '" direction="Output" default-type="audio">');
  for (const side of [1, 2]) _ardourPort(out, '      ', 'Click/audio_out ' + side, ['system:playback_' + side]);
  out.push('    </IO>');
  out.push('    <Processor id="' + ids.next() + '" name="Amp" active="1" user-latency="0" use-user-latency="0" type="amp">');
  out.push('      <Controllable name="gaincontrol" id="' + ids.next() + '" flags="GainLike" value="1"/>');
  out.push('    </Processor>');
  out.push('  </Click>');
  out.push('  <TempoMap superclocks-per-second="282240000">');
  out.push('    <Tempos>');
  out.push('      <Tempo npm="120" enpm="120" note-type="4" type="Tempo::Constant" active="1" locked-to-meter="0" continuing="0" sclock="0" quarters="0:0" bbt="1|1|0" omega="0"/>');
  out.push('    </Tempos>');
  out.push('    <Meters>');
  out.push('      <Meter note-value="4" divisions-per-bar="4" sclock="0" quarters="0:0" bbt="1|1|0"/>');
  out.push('    </Meters>');
  out.push('    <MusicTimes/>');
  out.push('  </TempoMap>');
  out.push('</Session>');
  out[1] = '<Session version="' + _ARDOUR_VERSION + '" name="' + _xmlAttr(session) + '" sample-rate="' + opts.sampleRate +
    '" id-counter="' + counter + '" name-counter="1" event-counter="0" vca-counter="1">';
  const files = {};
  files[session + '.ardour'] = out.join('\n') + '\n';
  return files;
}
