// The recording session as an Ardour session, opened by Ardour itself: its headless session tool
// (ardour7-lua, Debian's package ardour, which tools/setup installs) loads every session written
// here on its dummy audio backend, and what Ardour reads back (the sample rate, the routes in
// order, their names, colours, comments and input connections, the route groups) is compared with
// the input list.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawn } = require('node:child_process');
const { setup, recordToasts, exportedFile, parseCsv, TIME_LIMIT } = require('./harness');
const { readRpp, folders } = require('./rpp-read');

const { filePage } = setup();
// The file's one page at its start, its timers held and its notices recorded (allToasts).
const held = async () => recordToasts(await filePage({ clock: true }));

// A session and the groups its recording session lays it out in.
const { session: SESSION, groups: GROUPS, panDelay: PAN_DELAY } = JSON.parse(fs.readFileSync(path.join(__dirname, 'fixtures/recording-session.json'), 'utf8'));
const LUA = 'ardour7-lua';

// Where a tool is missing: a run under CI fails (tools/setup installs them); elsewhere the tests
// are skipped and say why.
const TOOLS = { [LUA]: 'ardour', unzip: 'unzip' };
const absent = Object.keys(TOOLS).filter(t => !process.env.PATH.split(path.delimiter).some(d => d && fs.existsSync(path.join(d, t))));
const missing = absent.length ? absent.map(t => t + ' is not installed (Debian package ' + TOOLS[t] + ')').join('; ') + '; tools/setup installs it' : false;
if (missing && process.env.CI) throw new Error(missing);

// The dummy backend has eight capture ports: a connection to a higher one is refused when Ardour
// connects the ports, and it names the port it was given in its refusal.
const DUMMY_CAPTURES = 8;

// Loads a session (its folder and name, the script's two arguments) on the dummy backend, whose
// capture ports play a sine, and prints the sample rate, the route groups (name, colour, routes)
// and the routes in order (order, name, colour, the capture ports connected to its input,
// comment, whether it is a track, armed, its monitoring choice, its panner's azimuth). Then it
// records as an engineer does: every track armed, the transport rolled, recording switched on
// for two seconds of the session's time and off again, the transport stopped, and the session
// saved. Recording starts and ends while the transport rolls: Ardour 7 aborts
// (bad_optional_access) when, on a busy machine, its disk thread starts or ends the transport's
// work (a locate at the start, the stop) while a take starts or ends.
// Each session has a process of its own, which ends itself once the session is saved (see
// runArdour).
// The end of a script: prints `word` ("@saved" or "@failed") and ends the tool at once, with no
// closing of the session or the engine (see runArdour), and without the test's help, so that no
// tool is left behind where the test itself has gone.
const FINISH = `local function finish(word)
  print(word)
  os.execute("kill -KILL " .. io.open("/proc/self/stat"):read("n"))
end
`;

const READER = `
io.stdout:setvbuf("line")
${FINISH}AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_device_name("Sine Wave")
local function esc(s) return (tostring(s):gsub("\\\\", "\\\\\\\\"):gsub("\\n", "\\\\n"):gsub("\\t", "\\\\t")) end
-- Waits until the transport is rolling (or stopped) as asked, for at most a minute; a roll is
-- asked for again each second until the transport rolls.
local function until_rolling(s, want)
  for i = 1, 600 do
    if s:transport_rolling() == want then return true end
    if want and i % 10 == 0 then s:request_roll(ARDOUR.TransportRequestSource.TRS_UI) end
    ARDOUR.LuaAPI.usleep(100000)
  end
  return false
end
-- Waits until the transport has gone past the given sample while the session records (or, with
-- \`recording\` false, at all), for at most two minutes.
local function until_sample(s, sample, recording)
  for _ = 1, 1200 do
    if (s:actively_recording() or not recording) and s:transport_sample() >= sample then return true end
    ARDOUR.LuaAPI.usleep(100000)
  end
  return false
end
-- Waits until every track holds its take: the disk thread finishes a take after the transport
-- has stopped, and a session saved before then does not name it. At most two minutes.
local function until_taken(s)
  for _ = 1, 1200 do
    local all = true
    for r in s:get_routes():iter() do
      local tr = r:to_track()
      if not tr:isnil() and tr:playlist():region_list():size() == 0 then all = false end
    end
    if all then return true end
    ARDOUR.LuaAPI.usleep(100000)
  end
  return false
end
local s = load_session(arg[1], arg[2])
if not s then finish("@failed") end
print("@rate\\t" .. s:nominal_sample_rate())
local _, t = s:engine():get_backend_ports("", ARDOUR.DataType("audio"), ARDOUR.PortFlags.IsOutput | ARDOUR.PortFlags.IsPhysical, C.StringVector())
local caps = {}
for p in t[4]:iter() do caps[#caps + 1] = p end
for g in s:route_groups():iter() do
  local names = {}
  for r in g:route_list():iter() do names[#names + 1] = esc(r:name()) end
  print("@group\\t" .. esc(g:name()) .. "\\t" .. string.format("%08x", g:rgba()) .. "\\t" .. table.concat(names, "\\t"))
end
for r in s:get_routes():iter() do
  if not r:is_master() then
    local conns = {}
    local io = r:input()
    for i = 0, io:n_ports():n_audio() - 1 do
      for _, c in ipairs(caps) do if io:audio(i):connected_to(c) then conns[#conns + 1] = c end end
    end
    local tr = r:to_track()
    local armed, monitor = "-", "-"
    if not tr:isnil() then
      armed = tostring(tr:rec_enable_control():get_value())
      monitor = tostring(tr:monitoring_control():get_value())
      tr:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
    end
    local pan = r:pan_azimuth_control()
    print("@route\\t" .. r:presentation_info_ptr():order() .. "\\t" .. esc(r:name()) .. "\\t" ..
      string.format("%08x", r:presentation_info_ptr():color()) .. "\\t" .. table.concat(conns, ",") .. "\\t" .. esc(r:comment()) ..
      "\\t" .. (tr:isnil() and "bus" or "track") .. "\\t" .. armed .. "\\t" .. monitor .. "\\t" .. (pan and tostring(pan:get_value()) or "-"))
  end
end
local rate = s:nominal_sample_rate()
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
if not until_rolling(s, true) then print("@still") end
until_sample(s, s:transport_sample() + rate / 2, false)
s:maybe_enable_record(false)
-- Two seconds of the session's own time, not of the wall clock: on a busy machine the engine may
-- run slower than real time.
if not until_sample(s, s:transport_sample() + 2 * rate, true) then print("@short") end
s:disable_record(false, false)
-- The engine ends the takes in its next cycles once the session no longer records.
local ended = nil
for _ = 1, 1200 do
  if not s:actively_recording() then
    ended = ended or s:transport_sample()
    if s:transport_sample() > ended + 2 * s:get_block_size() then break end
  end
  ARDOUR.LuaAPI.usleep(100000)
end
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
if not until_rolling(s, false) then print("@rolling") end
if not until_taken(s) then print("@untaken") end
s:save_state("", false, false, false, false, false)
finish("@saved")
`;

// Runs ardour7-lua on a script with `args` and gives what it printed, up to the line "@saved" or
// "@failed" that the script prints last (see FINISH). On a busy machine Ardour 7 may wait forever
// for its own processing threads as it closes a session, crash while it tears one down at its
// exit, or abort as a take stops in the next session it opens in the same process
// (bad_optional_access): once the session is saved there is nothing left for it to do.
function runArdour(script, args, home) {
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: home, XDG_CACHE_HOME: home, XDG_DATA_HOME: home };
  return new Promise((resolve, reject) => {
    const child = spawn(LUA, [script, ...args], { env, cwd: home, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '', err = '';
    const done = () => /^@(saved|failed)$/m.test(out);
    const limit = setTimeout(() => child.kill('SIGKILL'), TIME_LIMIT);
    child.stdout.setEncoding('utf8').on('data', d => { out += d; });
    child.stderr.setEncoding('utf8').on('data', d => { err += d; });
    child.on('close', (code, signal) => {
      clearTimeout(limit);
      if (done()) resolve(out);
      else reject(new Error(LUA + ' ended (' + (signal || 'status ' + code) + ') before the session was saved:\n' + out + err));
    });
  });
}

const unesc = s => s.replace(/\\(.)/g, (m, c) => (c === 'n' ? '\n' : c === 't' ? '\t' : c));

// What Ardour reads of each session folder ({ dir, name }): the sessions side by side, each in a
// process and a home of its own.
function ardourReads(sessions) {
  return Promise.all(sessions.map(async session => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-ardour-'));
    try {
      fs.writeFileSync(path.join(home, 'read.lua'), READER);
      const out = await runArdour(path.join(home, 'read.lua'), [session.dir, session.name], home);
      const read = { rate: null, groups: [], routes: [], refused: [], failed: false, transport: null };
      for (const line of out.split('\n')) {
        const f = line.split('\t');
        if (f[0] === '@failed') read.failed = true;
        else if (f[0] === '@rate') read.rate = Number(f[1]);
        else if (f[0] === '@group') read.groups.push({ name: unesc(f[1]), color: f[2], routes: f.slice(3).map(unesc) });
        else if (f[0] === '@route') {
          read.routes.push({ order: Number(f[1]), name: unesc(f[2]), color: f[3], inputs: f[4] ? f[4].split(',') : [], comment: unesc(f[5]),
            kind: f[6], armed: Number(f[7]), monitor: Number(f[8]), pan: Number(f[9]) });
        } else if (f[0] === '@still' || f[0] === '@rolling' || f[0] === '@short' || f[0] === '@untaken') read.transport = f[0];
        else {
          const refused = /^\[ERROR\]: ::connect: Invalid Source port: \((.*)\)$/.exec(line);
          if (refused) read.refused.push(refused[1]);
        }
      }
      const saved = fs.readFileSync(path.join(session.dir, session.name + '.ardour'), 'utf8');
      read.metadata = (/<Metadata>([\s\S]*?)<\/Metadata>/.exec(saved) || [])[1] || '';
      read.takes = recorded(session, saved);
      return read;
    } finally {
      fs.rmSync(home, { recursive: true, force: true });
    }
  }));
}

const xmlValue = v => v.replace(/&(#x?[0-9a-f]+|amp|lt|gt|quot|apos);/gi, (m, e) => (
  e[0] === '#' ? String.fromCodePoint(parseInt(e.slice(1).replace(/^x/i, '0x'))) : { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" }[e.toLowerCase()]));

// The takes a saved session holds, by the track they were captured for: { file, rate, channels,
// frames, peak } of each source's WAV file in the session's audio folder.
function recorded(session, saved) {
  const takes = new Map();
  for (const [el] of saved.matchAll(/<Source [^>]*>/g)) {
    const attr = k => { const m = new RegExp(' ' + k + '="([^"]*)"').exec(el); return m ? xmlValue(m[1]) : null; };
    const track = attr('captured-for');
    if (track === null) continue;
    const file = path.join(session.dir, 'interchange', session.name, 'audiofiles', attr('name'));
    assert.ok(!takes.has(track), track + ' has one take');
    takes.set(track, { file: path.basename(file), ...readWav(fs.readFileSync(file)) });
  }
  return takes;
}

// A WAV file's format and its loudest sample (integer PCM of 16, 24 or 32 bits, or 32-bit float).
function readWav(buf) {
  assert.equal(buf.toString('latin1', 0, 4) + buf.toString('latin1', 8, 12), 'RIFFWAVE');
  let fmt = null, peak = 0, frames = 0;
  for (let at = 12; at + 8 <= buf.length;) {
    const id = buf.toString('latin1', at, at + 4), size = buf.readUInt32LE(at + 4), body = at + 8;
    if (id === 'fmt ') {
      let tag = buf.readUInt16LE(body);
      if (tag === 0xfffe) tag = buf.readUInt16LE(body + 24);
      fmt = { tag, channels: buf.readUInt16LE(body + 2), rate: buf.readUInt32LE(body + 4), bits: buf.readUInt16LE(body + 14) };
    } else if (id === 'data') {
      assert.ok(fmt, 'the format comes before the samples');
      const step = fmt.bits / 8, end = Math.min(buf.length, body + size);
      frames = Math.floor((end - body) / step / fmt.channels);
      for (let i = body; i + step <= end; i += step) {
        const v = fmt.tag === 3 ? buf.readFloatLE(i) : buf.readIntLE(i, step) / 2 ** (fmt.bits - 1);
        if (Math.abs(v) > peak) peak = Math.abs(v);
      }
    }
    at = body + size + (size & 1);
  }
  return { rate: fmt.rate, channels: fmt.channels, bits: fmt.bits, float: fmt.tag === 3, frames, peak };
}

// What Ardour made of a session read back and recorded: every route a track, armed (`armed` 1)
// or not as written, its monitoring on "auto", and each with a take of its own, named after it, mono, at the
// session's rate and depth, holding the sine where its input is patched to one of the dummy
// backend's ports and silence where it is not.
function assertRecorded(read, bits, label, armed = 1) {
  assert.equal(read.failed, false, label);
  assert.equal(read.transport, null, label + ': the transport rolled and stopped');
  for (const r of read.routes) {
    assert.deepEqual([r.kind, r.armed, r.monitor], ['track', armed, 0], label + ': ' + r.name + ' is a track, ' + (armed ? 'armed' : 'not armed') + ', monitoring on auto');
    const take = read.takes.get(r.name);
    assert.ok(take, label + ': ' + r.name + ' recorded a take');
    assert.ok(take.file.replace(/[^\p{L}\p{N}]/gu, '').includes(r.name.replace(/[^\p{L}\p{N}]/gu, '')), take.file + ' is named after ' + r.name);
    assert.deepEqual([take.rate, take.channels, take.bits, take.frames > 0], [read.rate, 1, bits, true], label + ': ' + r.name);
    assert.equal(take.peak > 0.01, r.inputs.length > 0, label + ': ' + r.name + ' holds ' + (r.inputs.length ? 'its input' : 'silence, its input being none'));
  }
  assert.equal(read.takes.size, read.routes.length, label + ': a take for each track and none else');
}

// The state file of a session Ardour makes itself: one mono track, made by ardour7-lua's
// create_session and new_audio_track in a home of its own, as Ardour saves it.
async function ardourOwnSession() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-ardour-own-'));
  try {
    const dir = path.join(home, 'own');
    fs.writeFileSync(path.join(home, 'make.lua'), `io.stdout:setvbuf("line")
${FINISH}AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(${JSON.stringify(dir)}, "own", 48000)
s:new_audio_track(1, 2, nil, 1, "Own", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
s:save_state("", false, false, false, false, false)
finish("@saved")
`);
    await runArdour(path.join(home, 'make.lua'), [], home);
    return fs.readFileSync(path.join(dir, 'own.ardour'), 'utf8');
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
}

// What makes the first audio track of a state file a track: its playlist (the route's
// audio-playlist naming a Playlist of type audio whose orig-track-id is the route), its ports,
// its processors' types in order, and the names of its controls.
function trackShape(xml) {
  const route = xml.split('<Route ').slice(1).map(r => '<Route ' + r.slice(0, r.indexOf('</Route>'))).find(r => /<PresentationInfo [^>]*flags="AudioTrack/.test(r));
  const attr = (el, k) => (new RegExp(' ' + k + '="([^"]*)"').exec(el) || [])[1];
  const head = /^<Route [^>]*>/.exec(route)[0];
  const playlist = new RegExp('<Playlist id="' + attr(head, 'audio-playlist') + '"[^>]*>').exec(xml);
  const ios = [...route.matchAll(/<IO [^>]*direction="(\w+)"[^>]*>([\s\S]*?)<\/IO>/g)].map(m => [m[1], (m[2].match(/<Port /g) || []).length]);
  return {
    playlist: playlist ? [attr(playlist[0], 'type'), attr(playlist[0], 'orig-track-id') === attr(head, 'id')] : null,
    ports: ios,
    processors: [...route.matchAll(/<Processor [^>]*\stype="([\w-]+)"/g)].map(m => m[1]),
    controls: [...route.matchAll(/<Controllable name="([\w-]+)"/g)].map(m => m[1]),
  };
}

// Writes a session's files into a folder of `root` named after it.
function writeSession(root, files) {
  const [file] = Object.keys(files);
  const name = file.replace(/\.ardour$/, '');
  const dir = path.join(root, name);
  fs.mkdirSync(dir, { recursive: true });
  for (const [n, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, n), text);
  return { dir, name };
}

// The connections a track on channel `ch` gets: the capture port, or, above the dummy backend's
// ports, none (its refusal names the port instead).
const inputsOf = ch => (ch <= DUMMY_CAPTURES ? ['system:capture_' + ch] : []);

test('Ardour opens every written session, reads back the input list and records into every track', { skip: missing }, async () => {
  const page = await held();
  await page.evaluate(s => applySessionData(s), SESSION);
  // The plan's format set in the Input List, the layout kept on the device.
  await page.evaluate(() => { setRecordingRate('96000'); deviceStore.set('quorvel_recording_session', JSON.stringify({ numbered: false })); });
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-sessions-'));
  try {
    // The session as the browser hands it over: its folder in a .zip, unpacked by Python's zip
    // reader, which checks every entry's checksum.
    const zip = await exportedFile(page, 'exportArdourSession', { bytes: true });
    assert.deepEqual([zip.name, zip.type], ['Gala_Night.zip', 'application/zip']);
    fs.writeFileSync(path.join(root, 'gala.zip'), zip.bytes);
    execFileSync('python3', ['-c', 'import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\nprint("\\n".join(z.namelist()))\nz.extractall(sys.argv[2])',
      path.join(root, 'gala.zip'), root]);
    const sessions = [{ dir: path.join(root, 'Gala_Night'), name: 'Gala_Night' }];
    const csv = parseCsv((await exportedFile(page, 'exportCSV')).text);

    // Names Ardour must keep apart or cannot take as they are, repeated channels, and every
    // sample rate and bit depth.
    const odd = [
      { id: 'c1', ch: 1, name: 'Bass: left', color: '#00ff00' },
      { id: 'c2', ch: 2, name: 'Bass- left', color: '#123' },
      { id: 'q', ch: 3, name: 'Vln "1" & <co>', color: '#ff0000' },
      { id: 'l', ch: 4, name: 'Line one\nLine two', color: '#abcdef' },
      { id: 'k', ch: 5, name: 'Хор 漢字', color: '#abcdef', notes: 'tab\there' },
      { id: 'n', ch: 6, name: '長'.repeat(120), color: '#abcdef' },
      { id: 'm', ch: 7, name: 'Master', color: '#abcdef' },
      { id: 'r1', ch: 8, name: 'Twin', color: '#abcdef' },
      { id: 'r2', ch: 8, name: 'Twin', color: '#abcdef' },
      { id: 'h', ch: 40, name: 'Far', color: '#abcdef' },
    ];
    const written = await page.evaluate(([ms, formats]) => {
      applySessionData({ session: 'Odd: names; here', mics: ms });
      return formats.map(({ sampleRate = 48000, bitDepth = 24, ...layout }) => {
        commitEdit(changeFormat({ rate: sampleRate, bits: bitDepth }));
        return ardourSessionFiles(_recordingPlan(layout));
      });
    }, [odd, [{ sampleRate: 192000, bitDepth: 32, numbered: true }, { sampleRate: 44100, bitDepth: 16, ready: false, order: 'channel' }, { sampleRate: 48000 }, { sampleRate: 88200 }]]);
    for (const [i, files] of written.entries()) sessions.push(writeSession(path.join(root, 'odd' + i), files));
    assert.equal(sessions[1].name, 'Odd__names__here');

    // Each track has what a track Ardour makes itself has: its playlist, a mono input and two
    // outputs, the processors a track records and plays through in Ardour's order (the trigger
    // box, which Ardour adds itself, aside), and its record-enable, record-safe and monitoring
    // controls and panner among the controls Ardour gives a track.
    const ours = trackShape(fs.readFileSync(path.join(sessions[1].dir, sessions[1].name + '.ardour'), 'utf8'));
    const [ownXml, [gala, ...rates]] = await Promise.all([ardourOwnSession(), ardourReads(sessions)]);
    const own = trackShape(ownXml);
    assert.deepEqual(own.playlist, ['audio', true], 'Ardour\'s own track has its playlist');
    assert.deepEqual([ours.playlist, ours.ports], [own.playlist, own.ports]);
    assert.deepEqual(ours.processors, own.processors.filter(p => p !== 'triggerbox'));
    assert.deepEqual(ours.controls.filter(c => own.controls.indexOf(c) < 0), []);
    for (const c of ['rec-enable', 'rec-safe', 'monitor', 'pan-azimuth']) assert.ok(ours.controls.includes(c), c);


    // The fixture, against the input list's own CSV export.
    assert.equal(gala.rate, 96000);
    assert.deepEqual(gala.groups.map(g => [g.name, g.routes]), GROUPS);
    assert.deepEqual(gala.groups.find(g => g.name === 'Strings').color, 'd4894aff', 'a section\'s group takes the section\'s colour');
    assert.deepEqual(gala.routes.map(r => r.order), gala.routes.map((r, i) => i + 1));
    assert.deepEqual(gala.routes.map(r => r.name), gala.groups.flatMap(g => g.routes), 'the routes stand in the groups\' order');
    const head = csv[0];
    const rows = new Map(csv.slice(1).map(r => [r[head.indexOf('Source')], r]));
    for (const r of gala.routes) {
      const ch = Number(rows.get(r.name)[head.indexOf('Channel')]);
      const mic = SESSION.mics.find(m => m.name === r.name);
      assert.deepEqual([r.color, r.inputs], [mic.color.slice(1) + 'ff', inputsOf(ch)], r.name);
      assert.ok(Math.abs(r.pan - (1 + PAN_DELAY[r.name][0]) / 2) < 1e-6, r.name + ' panned at ' + r.pan);
      assert.equal(r.comment.split('\n')[0], 'Channel ' + ch);
    }
    assert.deepEqual(gala.refused.sort(), ['system:capture_10', 'system:capture_11', 'system:capture_9'],
      'the channels above the dummy backend\'s ports are read as those ports');
    assert.equal(gala.routes[0].comment, ['Channel 1', 'Mic Model: MK2H | Stand Type: Suspended / Flown | Height: 14 ft | Preamp: Neve 1073 | Gain: 42 dB',
      'Notes: Decca tree — L', 'Delay: ref'].join('\n'));
    assert.match(gala.routes.find(r => r.name === 'Far right').comment, /\nNotes: far stage right\nDelay: [\d.]+ ms \(\d+ samples at 96 kHz\)$/);
    // A track that hears its players after the reference already says how late, and no delay.
    assert.equal(gala.routes.find(r => r.name === 'Hall L').comment.split('\n').pop(), 'Delay: ' + rows.get('Hall L')[head.indexOf('Delay (ms)')]);
    assert.match(gala.routes.find(r => r.name === 'Hall L').comment, /\nDelay: already \d+\.\d{2} ms after the reference$/);
    assert.match(gala.metadata, /<title>Gala Night<\/title>/);
    assert.match(gala.metadata, /<comment>Venue: concert hall\. Tracks from the Quorvel input list\.<\/comment>/);
    assertRecorded(gala, 24, 'gala');

    // The odd names, read back as the export made them; both tracks of channel 8 on its port.
    const names = ['Bass: left', 'Bass- left', 'Vln "1" & <co>', 'Line one Line two', 'Хор 漢字', '長'.repeat(66), 'Master', 'Twin', 'Twin (2)', 'Far'];
    // Numbered, no name is Ardour's own nor the same as another but for ":"; unnumbered, they are.
    const numbered = names.map((n, k) => String(odd[k].ch).padStart(2, '0') + ' ' + n);
    const plain = names.map(n => (n === 'Master' ? 'Master (2)' : n === 'Bass- left' ? 'Bass- left (2)' : n));
    assert.deepEqual(rates.map(r => r.rate), [192000, 44100, 48000, 88200]);
    for (const [i, read] of rates.entries()) {
      assert.equal(read.failed, false);
      const got = read.routes.map(r => [r.name, r.inputs]).sort((a, b) => a[0].localeCompare(b[0]));
      const want = odd.map((m, k) => [(i === 0 ? numbered : plain)[k], inputsOf(m.ch)]).sort((a, b) => a[0].localeCompare(b[0]));
      assert.deepEqual(got, want, 'session ' + i);
      assert.deepEqual(read.refused, ['system:capture_40']);
      assertRecorded(read, [32, 16, 24, 24][i], 'session ' + i, i === 1 ? 0 : 1);
    }
    assert.match(rates[0].routes.find(r => r.name.startsWith('05')).comment, /\nNotes: tab\there\n/);
    // In channel order the routes stand as the input list has them (the two of channel 8 as listed).
    assert.deepEqual(rates[1].routes.map(r => r.name), plain);
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

// Hostile names, as any way in brings them (a backup, a page file, a link and the autosave all
// apply a session through the one session reader): each session's name and a track's name with
// what the recording files must make of them (direction controls dropped: they would show a
// folder's or a file's name, its ending too, in another order than it is stored); the first
// session's custom section has a label that would be a REAPER chunk of its own were its line
// breaks kept.
const HOSTILE = [
  { session: 'Night \ufffe\nof \u202e\uffffodd\ud800\u2069', folder: 'Night_of_odd', mic: 'A\nB\r\n<FXCHAIN\t\u2067x', track: 'A B <FXCHAIN x' },
  { session: '漢'.repeat(90), folder: '漢'.repeat(64), mic: '漢'.repeat(90), track: '漢'.repeat(66) },
  { session: '🎻'.repeat(70), folder: '🎻'.repeat(48), mic: 'Lone \udc00half 🎻\u0085', track: 'Lone half 🎻' },
];
const CHUNK_LABEL = 'Winds\n>\n<FXCHAIN <JS x>\n>\nMUTESOLO 1 0 0\nMAINSEND 0 0';
const section = 'Winds > <FXCHAIN <JS x> > MUTESOLO 1 0 0 MAINSEND 0 0';

test('hostile names reach every program clean: Ardour, an XML parser, the REAPER reader and unzip', { skip: missing }, async () => {
  const page = await held();
  await page.evaluate(() => deviceStore.set('quorvel_recording_session', JSON.stringify({})));
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-hostile-'));
  try {
    const sessions = [];
    for (const [i, h] of HOSTILE.entries()) {
      await page.evaluate(([h, label]) => applySessionData({
        session: h.session,
        sections: [{ key: 'w2', label, color: '#a0c878' }],
        instruments: [{ id: 'p', label: 'Zz', section: 'w2', x: 10, z: 20 }],
        mics: [{ id: 'a', ch: 1, name: h.mic, x: 10, z: 19 }, { id: 'b', ch: 2, name: 'Tree L', x: -3 }],
      }), [h, CHUNK_LABEL]);

      // REAPER: one project chunk, its folders and tracks with the cleaned names and nothing else.
      for (const run of ['exportReaperProject', 'exportReaperTemplate']) {
        const file = await exportedFile(page, run);
        // Cut, with its ending, to 200 bytes on a character boundary: as the folder's, a little
        // more or less of the name as the ending is shorter or longer.
        const stem = file.name.replace(/\.\w+$/, '');
        assert.ok(Buffer.byteLength(file.name) <= 200 && Buffer.byteLength(file.name) > 196 - 15 || stem === h.folder, file.name);
        assert.ok(stem.startsWith(h.folder) || h.folder.startsWith(stem), file.name);
        const chunks = readRpp(file.text);
        const tracks = run === 'exportReaperProject' ? (assert.equal(chunks.length, 1), chunks[0].chunks.filter(c => c.name === 'TRACK')) : chunks;
        assert.deepEqual(folders(tracks), [['Mains', ['Tree L']], [section, [h.track]]], run + ' ' + i);
        for (const t of tracks) assert.deepEqual(t.chunks, [], 'no chunk inside a track');
        assert.equal(tracks.flatMap(t => t.lines).filter(l => l.key === 'MUTESOLO').length, 0);
      }

      // Ardour: the .zip unpacked by unzip, its state file read by an XML parser.
      const zip = await exportedFile(page, 'exportArdourSession', { bytes: true });
      assert.equal(zip.name, h.folder + '.zip');
      const dir = path.join(root, 'z' + i);
      fs.mkdirSync(dir);
      fs.writeFileSync(path.join(dir, 's.zip'), zip.bytes);
      execFileSync('unzip', ['-q', 's.zip'], { cwd: dir });
      const state = path.join(dir, h.folder, h.folder + '.ardour');
      const parsed = execFileSync('python3', ['-c', 'import sys, xml.etree.ElementTree as E\nr = E.parse(sys.argv[1]).getroot()\n' +
        'print("\\t".join([r.get("name")] + [x.get("name") for x in r.iter("Route")] + [x.get("name") for x in r.iter("RouteGroup")]))', state], { encoding: 'utf8' });
      assert.deepEqual(parsed.trimEnd().split('\t'), [h.folder, 'Master', 'Tree L', h.track, 'Mains', section]);
      sessions.push({ dir: path.join(dir, h.folder), name: h.folder });
    }
    for (const [i, read] of (await ardourReads(sessions)).entries()) {
      assert.deepEqual(read.routes.map(r => r.name), ['Tree L', HOSTILE[i].track]);
      assert.deepEqual(read.groups.map(g => g.name), ['Mains', section]);
      assertRecorded(read, 24, 'hostile ' + i);
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
