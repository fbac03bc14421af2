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
const { execFileSync } = require('node:child_process');
const { setup, openHeld, exportedFile, parseCsv, TIME_LIMIT } = require('./harness');

const { openPage } = setup();

// A session and the groups its recording session lays it out in.
const { session: SESSION, groups: GROUPS } = JSON.parse(fs.readFileSync(path.join(__dirname, 'fixtures/recording-session.json'), 'utf8'));
const LUA = 'ardour7-lua';

// Where the tool is missing: a run under CI fails (tools/setup installs it); elsewhere the tests
// are skipped and say why.
const present = process.env.PATH.split(path.delimiter).some(d => d && fs.existsSync(path.join(d, LUA)));
const missing = present ? false : LUA + ' is not installed (Debian package ardour; tools/setup installs it)';
if (missing && process.env.CI) throw new Error(missing);

// The dummy backend has eight capture ports: a connection to a higher one is refused when Ardour
// connects the ports, and it names the port it was given in its refusal.
const DUMMY_CAPTURES = 8;

// Loads each session ({ dir, name }) in turn and prints, after "@session <n>", the sample rate, the
// route groups (name, colour, routes) and the routes in order (order, name, colour, the capture
// ports connected to its input, comment), then saves the session as Ardour would.
const READER = `
AudioEngine:set_backend("None (Dummy)", "", "")
local function esc(s) return (tostring(s):gsub("\\\\", "\\\\\\\\"):gsub("\\n", "\\\\n"):gsub("\\t", "\\\\t")) end
local n = 0
for line in io.lines(arg[1]) do
  local dir, name = line:match("^(.-)\\t(.*)$")
  print("@session\\t" .. n)
  n = n + 1
  local s = load_session(dir, name)
  if not s then print("@failed") else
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
        print("@route\\t" .. r:presentation_info_ptr():order() .. "\\t" .. esc(r:name()) .. "\\t" ..
          string.format("%08x", r:presentation_info_ptr():color()) .. "\\t" .. table.concat(conns, ",") .. "\\t" .. esc(r:comment()))
      end
    end
    s:save_state("", false, false, false, false, false)
    close_session()
  end
end
`;

const unesc = s => s.replace(/\\(.)/g, (m, c) => (c === 'n' ? '\n' : c === 't' ? '\t' : c));

// What Ardour reads of each session folder ({ dir, name }), in a home of its own.
function ardourReads(sessions) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-ardour-'));
  try {
    fs.writeFileSync(path.join(home, 'read.lua'), READER);
    fs.writeFileSync(path.join(home, 'sessions'), sessions.map(s => s.dir + '\t' + s.name).join('\n') + '\n');
    const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: home, XDG_CACHE_HOME: home, XDG_DATA_HOME: home };
    const out = execFileSync(LUA, [path.join(home, 'read.lua'), path.join(home, 'sessions')],
      { env, cwd: home, timeout: TIME_LIMIT, maxBuffer: 64 << 20, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    const reads = [];
    let cur = null;
    for (const line of out.split('\n')) {
      const f = line.split('\t');
      if (f[0] === '@session') { cur = { rate: null, groups: [], routes: [], refused: [], failed: false }; reads.push(cur); } else if (!cur) continue;
      else if (f[0] === '@failed') cur.failed = true;
      else if (f[0] === '@rate') cur.rate = Number(f[1]);
      else if (f[0] === '@group') cur.groups.push({ name: unesc(f[1]), color: f[2], routes: f.slice(3).map(unesc) });
      else if (f[0] === '@route') cur.routes.push({ order: Number(f[1]), name: unesc(f[2]), color: f[3], inputs: f[4] ? f[4].split(',') : [], comment: unesc(f[5]) });
      else {
        const refused = /^\[ERROR\]: ::connect: Invalid Source port: \((.*)\)$/.exec(line);
        if (refused) cur.refused.push(refused[1]);
      }
    }
    assert.equal(reads.length, sessions.length, out);
    for (const [i, s] of sessions.entries()) {
      const saved = fs.readFileSync(path.join(s.dir, s.name + '.ardour'), 'utf8');
      reads[i].metadata = (/<Metadata>([\s\S]*?)<\/Metadata>/.exec(saved) || [])[1] || '';
    }
    return reads;
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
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

test('Ardour opens every written session and reads back the input list', { skip: missing }, async () => {
  const page = await openHeld(openPage);
  await page.evaluate(s => applySessionData(s), SESSION);
  await page.evaluate(() => _store.set('quorvel_recording_session', JSON.stringify({ sampleRate: 96000, bitDepth: 24, numbered: false })));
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
      return formats.map(f => ardourSessionFiles(f));
    }, [odd, [{ sampleRate: 192000, bitDepth: 32, numbered: true }, { sampleRate: 44100, bitDepth: 16 }, { sampleRate: 48000 }, { sampleRate: 88200 }]]);
    for (const [i, files] of written.entries()) sessions.push(writeSession(path.join(root, 'odd' + i), files));
    assert.equal(sessions[1].name, 'Odd__names__here');

    const [gala, ...rates] = ardourReads(sessions);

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
      assert.equal(r.comment.split('\n')[0], 'Channel ' + ch);
    }
    assert.deepEqual(gala.refused.sort(), ['system:capture_10', 'system:capture_11', 'system:capture_9'],
      'the channels above the dummy backend\'s ports are read as those ports');
    assert.equal(gala.routes[0].comment, ['Channel 1', 'Mic Model: MK2H | Stand Type: Suspended / Flown | Height: 14 ft | Preamp: Neve 1073 | Gain: 42 dB',
      'Notes: Decca tree — L', 'Delay: ref'].join('\n'));
    assert.match(gala.routes.find(r => r.name === 'Far right').comment, /\nNotes: far stage right\nDelay: [\d.]+ ms \(\d+ samples at 96 kHz\)$/);
    assert.match(gala.metadata, /<title>Gala {2}Night<\/title>/);
    assert.match(gala.metadata, /<comment>Venue: concert hall\. Tracks from the Quorvel input list\.<\/comment>/);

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
    }
    assert.match(rates[0].routes.find(r => r.name.startsWith('05')).comment, /\nNotes: tab\there\n/);
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
