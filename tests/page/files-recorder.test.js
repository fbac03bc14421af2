// The recording session as a REAPER project and track template: read back with a reader of
// REAPER's chunk format as its users document it, and compared with the input list's CSV export.
// The format dialog, and input the programs cannot take as it is. (The plan and the bytes of
// every writer, in Node: tests/model/recording.test.mjs.)
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { setup, recordToasts, allToasts, captureDownloads, downloads, exportedFile, parseCsv } = require('./harness');
const { readRpp, valuesOf, folders } = require('./rpp-read');

const { filePage } = setup();
// The file's one page at its start, its timers held and its notices recorded (allToasts).
const held = async () => recordToasts(await filePage({ clock: true }));

// A session and the groups its recording session lays it out in. The violin spot stands nearest
// the flute: its name puts it with the strings. "Far right" stands near no chair: it is a spot.
// PAN_DELAY: each track's pan (-1 left, 1 right) and whether its delay is switched on: the mains,
// outriggers and ambience by their side words, their delays off (they arrive with or after the
// mains); the declared pair hard left and right; the spots by where they stand (x over half the
// stage's 66 ft, within ±1), their delays on.
const { session: SESSION, groups: GROUPS, panDelay: PAN_DELAY } = JSON.parse(fs.readFileSync(path.join(__dirname, 'fixtures/recording-session.json'), 'utf8'));
const FORMAT_KEY = 'quorvel_recording_session';

const peakcol = hex => 0x1000000 + (parseInt(hex.slice(5, 7), 16) << 16) + (parseInt(hex.slice(3, 5), 16) << 8) + parseInt(hex.slice(1, 3), 16);

async function withFormat(page, format) {
  await page.evaluate(([k, f]) => (f ? deviceStore.set(k, JSON.stringify(f)) : deviceStore.del(k)), [FORMAT_KEY, format]);
}

test('the REAPER project: folders in session order, each track on its input with its colour, delay and notes', async () => {
  const page = await held();
  await page.evaluate(s => applySessionData(s), SESSION);
  await withFormat(page, { sampleRate: 48000, bitDepth: 24, numbered: false });
  const file = await exportedFile(page, 'exportReaperProject');
  assert.equal(file.name, 'Gala_Night.RPP');
  const [project, ...rest] = readRpp(file.text);
  assert.deepEqual(rest, []);
  assert.equal(project.name, 'REAPER_PROJECT');
  assert.deepEqual(valuesOf(project, 'SAMPLERATE'), ['48000', '1', '0']);
  const cfg = project.chunks.find(c => c.name === 'RECORD_CFG');
  assert.deepEqual([...Buffer.from(cfg.lines[0].key, 'base64')], [...Buffer.from('evaw'), 24, 0, 0]);
  assert.deepEqual(project.chunks.find(c => c.name === 'NOTES').text.slice(0, 2), ['Gala Night', 'Venue: concert hall']);

  const tracks = project.chunks.filter(c => c.name === 'TRACK');
  assert.deepEqual(folders(tracks), GROUPS);

  // Each track against the input list's own CSV export: every microphone with a channel, once,
  // on that hardware input (REAPER counts them from 0), armed with its monitoring on "auto",
  // panned and playing back later by its delay as PAN_DELAY says.
  const csv = parseCsv((await exportedFile(page, 'exportCSV')).text);
  const head = csv[0];
  const col = h => head.indexOf(h);
  const listed = csv.slice(1).filter(r => r[col('Channel')] !== '');
  const byName = new Map(tracks.filter(t => valuesOf(t, 'ISBUS')[0] !== '1').map(t => [valuesOf(t, 'NAME')[0], t]));
  assert.deepEqual([...byName.keys()].sort(), listed.map(r => r[col('Source')]).sort(), 'the tracks are the listed channels, Spare left out');
  assert.deepEqual(Object.keys(PAN_DELAY).sort(), [...byName.keys()].sort());
  for (const r of listed) {
    const t = byName.get(r[col('Source')]);
    const mic = SESSION.mics.find(m => m.name === r[col('Source')]);
    const [pan, on] = PAN_DELAY[mic.name];
    assert.deepEqual(valuesOf(t, 'REC').slice(0, 3), ['1', String(Number(r[col('Channel')]) - 1), '2'], mic.name);
    assert.equal(Number(valuesOf(t, 'PEAKCOL')[0]), peakcol(mic.color), mic.name);
    assert.deepEqual(valuesOf(t, 'VOLPAN').map(Number), [1, pan, -1, -1, 1], mic.name);
    const [offset, flag] = valuesOf(t, 'PLAYOFFS').map(Number);
    const ms = r[col('Delay (ms)')];
    if (ms === 'ref') assert.deepEqual([offset, flag, on], [0, 1, false], mic.name + ': the reference plays as recorded');
    else if (ms.startsWith('already ')) assert.deepEqual([offset, flag], [0, 1], mic.name + ': late already, it plays as recorded');
    else {
      assert.equal(flag, on ? 0 : 1, mic.name + ': an offset in seconds, switched ' + (on ? 'on' : 'off'));
      assert.ok(Math.abs(offset * 1000 - Number(ms)) <= 0.005, mic.name + ': ' + offset + ' s against ' + ms + ' ms');
    }
  }
  // The outriggers, upstage beside the players, hear them before the tree: their figure is written, switched off.
  for (const name of ['Outrigger L', 'Outrigger R']) {
    const [offset, flag] = valuesOf(byName.get(name), 'PLAYOFFS').map(Number);
    assert.ok(offset > 0 && flag === 1, name + ': ' + offset + ' s, flag ' + flag);
  }
  // The folder tracks record nothing.
  for (const t of tracks.filter(t => valuesOf(t, 'ISBUS')[0] === '1')) assert.equal(valuesOf(t, 'REC')[1], '-1');

  // The track notes, where the SWS extension keeps them, belong to the tracks by their ids.
  const notes = project.chunks.find(c => c.name === 'EXTENSIONS').chunks;
  const ids = new Map([...byName].map(([name, t]) => [valuesOf(t, 'TRACKID')[0], name]));
  assert.equal(ids.size, byName.size, 'every track has an id of its own');
  assert.deepEqual(notes.map(n => ids.get(n.values[0])), [...byName.keys()], 'each track\'s notes, in track order');
  assert.deepEqual(notes[0].text, ['Mic Model: MK2H | Stand Type: Suspended / Flown | Height: 14 ft | Preamp: Neve 1073 | Gain: 42 dB',
    'Notes: Decca tree — L', 'Delay: ref']);
  assert.match(notes.find(n => ids.get(n.values[0]) === 'Far right').text.join('\n'), /^Mic Model: KM 184 \| Height: 5 ft\nNotes: far stage right\nDelay: [\d.]+ ms \(\d+ samples at 48 kHz\)$/);
  // The hall microphone hears the orchestra after the tree already: no offset, and its notes say how late.
  assert.deepEqual(notes.find(n => ids.get(n.values[0]) === 'Hall L').text,
    ['Mic Model: MK2H | Height: 20 ft', 'Delay: ' + csv.find(r => r[col('Source')] === 'Hall L')[col('Delay (ms)')]]);
  assert.match(notes.find(n => ids.get(n.values[0]) === 'Hall L').text[1], /^Delay: already \d+\.\d{2} ms after the reference$/);

  // The template holds the project's tracks alone.
  const template = await exportedFile(page, 'exportReaperTemplate');
  assert.equal(template.name, 'Gala_Night.RTrackTemplate');
  assert.deepEqual(readRpp(template.text), tracks);
  assert.deepEqual((await allToasts(page)).filter(t => t.kind === 'info').map(t => t.text), ['1 mic without a channel left out.', '1 mic without a channel left out.']);
});

// The group every microphone of the templates lands in, by its name: the mains, outriggers and
// ambience by their words (a wide pair in the hall is ambience, not a main pair), and each spot by
// the instrument its name names (full names, plurals, abbreviations), whatever chair it stands
// nearest on the default seating.
const NAME_GROUP = {
  Mains: ['Main L', 'Main C', 'Main R', 'Tree L', 'Tree C', 'Tree R', 'ORTF L', 'ORTF R', 'AB L', 'AB R', 'AB C'],
  Outriggers: ['Out L', 'Out R'],
  Ambience: ['Surr L', 'Surr R', 'Big AB L', 'Big AB R'],
  Strings: ['Vln 1', 'Vln 2', 'Cello', 'Viola', 'Bass (Princ.)', 'Db'],
  Woodwinds: ['Flute', 'Oboe', 'E Horn', 'Bass Clar', 'Clarinet', 'Bassoon', 'Contrabassoon', 'WW L', 'WW R'],
  Brass: ['Horn 1-2', 'Horn 3-4', 'Trumpets', 'Trombones', 'Hn', 'Brass'],
  Percussion: ['Timp', 'Perc 1', 'Perc 2', 'Perc 3', 'Perc 4', 'Perc 5', 'BD'],
  Harp: ['Harp', 'Harp 1', 'Harp 2'],
  Keyboard: ['Celeste'],
};

test('every template\'s microphones land in the group an engineer would file them in', async () => {
  const page = await held();
  const got = [];
  for (const keys of [['tms'], ['decca', 'spots'], ['ortf'], ['ab'], ['surround9']]) {
    await page.evaluate(() => applySessionData({ mics: [] }));
    for (const k of keys) {
      // A template's microphones take their ids from the clock: a step between two templates.
      await page.clock.fastForward(1000);
      await page.evaluate(k => applyMicTemplate(k, MIC_TEMPLATES[k].append ? 'append' : 'replace'), k);
    }
    got.push(...await page.evaluate(() => _recordingPlan({}).groups.flatMap(g => g.tracks.map(t => [t.name, g.name]))));
  }
  const want = new Map(Object.entries(NAME_GROUP).flatMap(([g, names]) => names.map(n => [n, g])));
  assert.deepEqual(got.filter(([n, g]) => want.get(n) !== g), [], 'the tracks filed elsewhere');
  assert.deepEqual([...new Set(got.map(x => x[0]))].sort(), [...want.keys()].sort(), 'the table holds every template\'s names');
});

test('the format is asked once, kept, and changed from the Input List tab; Cancel writes nothing', async () => {
  const page = await held();
  await page.evaluate(s => applySessionData(s), SESSION);
  await captureDownloads(page);
  const shown = () => page.evaluate(() => {
    const m = document.getElementById('recordingModal');
    return !!m && m.classList.contains('active');
  });

  // The save menu's entry asks first; nothing is written until the dialog says so.
  await page.click('#saveMenuBtn');
  await page.click('#saveMenu [data-command="hideSaveMenu exportReaperProject"]');
  assert.equal(await shown(), true);
  assert.equal(await page.inputValue('#recordingRate'), '48000', '48 kHz unless chosen');
  assert.equal(await page.inputValue('#recordingBits'), '24');
  assert.equal(await page.inputValue('#recordingOrder'), 'grouped');
  assert.deepEqual([await page.isChecked('#recordingReady'), await page.isChecked('#recordingPan')], [true, true], 'ready to record, spots panned');
  await page.click('#recordingModal [data-command="closeRecordingDialog"]');
  assert.equal(await shown(), false);
  assert.deepEqual(await downloads(page), []);
  assert.equal(await page.evaluate(k => deviceStore.get(k), FORMAT_KEY), null);

  await page.evaluate(() => switchTab('export'));
  await page.click('#tab-export [data-command="exportReaperProject"]');
  await page.selectOption('#recordingRate', '96000');
  await page.selectOption('#recordingBits', '16');
  await page.check('#recordingNumbered');
  await page.click('#recordingGo');
  await page.waitForFunction(() => window.__downloads.length === 1);
  let [file] = await downloads(page);
  let [project] = readRpp(file.text);
  assert.deepEqual(valuesOf(project, 'SAMPLERATE'), ['96000', '1', '0']);
  assert.deepEqual([...Buffer.from(project.chunks.find(c => c.name === 'RECORD_CFG').lines[0].key, 'base64')], [...Buffer.from('evaw'), 16, 0, 0]);
  assert.deepEqual(folders(project.chunks.filter(c => c.name === 'TRACK'))[0], ['Mains', ['01 Tree L', '02 Tree C', '03 Tree R']]);

  // Kept: the next export asks nothing.
  await captureDownloads(page);
  await page.evaluate(() => exportReaperTemplate());
  await page.waitForFunction(() => window.__downloads.length === 1);
  assert.equal(await shown(), false);

  // The tab's format button changes it without writing anything (the toasts, which the paused
  // clock keeps, are cleared from over the tab first).
  await captureDownloads(page);
  await page.evaluate(() => document.getElementById('toast-container').replaceChildren());
  await page.click('#tab-export [data-command="openRecordingDialog"]');
  assert.equal(await page.inputValue('#recordingRate'), '96000');
  assert.equal(await page.isChecked('#recordingNumbered'), true);
  await page.selectOption('#recordingRate', '44100');
  await page.uncheck('#recordingNumbered');
  await page.selectOption('#recordingOrder', 'channel');
  await page.uncheck('#recordingReady');
  await page.uncheck('#recordingPan');
  await page.click('#recordingGo');
  assert.equal(await shown(), false);
  await page.evaluate(() => exportReaperProject());
  await page.waitForFunction(() => window.__downloads.length === 1);
  [file] = await downloads(page);
  [project] = readRpp(file.text);
  assert.deepEqual(valuesOf(project, 'SAMPLERATE'), ['44100', '1', '0']);
  // In channel order, with no folders; neither armed nor monitoring; the spots in the centre, the
  // pairs and the side words still apart.
  const flat = project.chunks.filter(c => c.name === 'TRACK');
  const ch = t => Number(valuesOf(t, 'REC')[1]) + 1;
  assert.deepEqual(flat.map(t => valuesOf(t, 'ISBUS').join(' ')), flat.map(() => '0 0'));
  assert.deepEqual(flat.map(ch), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]);
  assert.deepEqual(flat.map(t => [valuesOf(t, 'REC')[0], valuesOf(t, 'REC')[2]]), flat.map(() => ['0', '0']));
  assert.deepEqual(flat.map(t => Number(valuesOf(t, 'VOLPAN')[1])), [-1, 0, 1, -1, 1, -1, 0, 0, -1, 1, 0]);
});

test('input the programs cannot take as it is is made safe and said; with no channel at all nothing is written', async () => {
  const page = await held();
  await withFormat(page, { sampleRate: 48000, bitDepth: 24, numbered: false });
  const exportNames = async (mics) => {
    await page.evaluate(ms => { applySessionData({ session: 'Odd', mics: ms }); window.__toasts.length = 0; }, mics);
    const file = await exportedFile(page, 'exportReaperProject');
    const tracks = readRpp(file.text)[0].chunks.filter(c => c.name === 'TRACK' && valuesOf(c, 'ISBUS')[0] !== '1');
    return { tracks: tracks.map(t => [valuesOf(t, 'NAME')[0], valuesOf(t, 'REC')[1]]), said: (await allToasts(page)).filter(t => t.kind === 'info').map(t => t.text) };
  };
  const long = 'Первая скрипка '.repeat(14);
  const got = await exportNames([
    { id: 'q', ch: 1, name: 'He said "hi"' },
    { id: 'a', ch: 2, name: "Don't" },
    { id: 'b', ch: 3, name: 'say "it\'s" `ok`' },
    { id: 'g', ch: 4, name: 'a > b <c>' },
    { id: 'l', ch: 5, name: 'Line one\nLine two' },
    { id: 'k', ch: 6, name: '漢字 ✓' },
    { id: 'n', ch: 7, name: long },
    { id: 'r1', ch: 8, name: 'Twin' },
    { id: 'r2', ch: 8, name: 'Twin' },
    { id: 'h', ch: 600, name: 'Far' },
    { id: 'f', ch: 2.5, name: 'Half' },
    { id: 'z', ch: 0, name: 'Zero' },
    { id: 'd', ch: 9, name: 'Vc \u202eevil.exe\u202c \u2067spot\u2069' },
  ]);
  assert.deepEqual(got.tracks.slice().sort((x, y) => Number(x[1]) - Number(y[1])), [
    ['Far', '-1'],
    ['He said "hi"', '0'],
    ["Don't", '1'],
    ["say \"it's\" 'ok'", '2'],
    ['a > b <c>', '3'],
    ['Line one Line two', '4'],
    ['漢字 ✓', '5'],
    [Array.from(long).slice(0, 100).join('').trim(), '6'],
    ['Twin', '7'],
    ['Twin (2)', '7'],
    ['Vc evil.exe spot', '8'],
  ]);
  assert.deepEqual(got.said, [[
    '2 mics without a channel left out (1 with a channel that is no whole number).',
    'Channel 8 feeds 2 tracks: Twin, Twin (2).',
    "1 name with line breaks joined; 1 name without the controls that would show it in another order; 1 name holding all three quote marks given ' for `; " +
      '1 name cut to 100 characters or 200 bytes; 1 repeated name numbered.',
    '1 track on a channel above 512 (REAPER\'s highest hardware input) left without an input.',
  ].join(' ')]);

  // Nothing with a channel: a clear message, and no file.
  await page.evaluate(() => { applySessionData({ session: 'Empty', mics: [{ id: 'x', ch: '', name: 'Loose' }] }); window.__toasts.length = 0; });
  await captureDownloads(page);
  for (const run of ['exportReaperProject', 'exportReaperTemplate', 'exportArdourSession']) {
    assert.equal(await page.evaluate(f => window[f](), run), 'empty', run);
  }
  assert.deepEqual(await downloads(page), []);
  const errors = (await allToasts(page)).filter(t => t.kind === 'err').map(t => t.text);
  assert.equal(errors.length, 3);
  assert.match(errors[0], /^No microphone has a channel/);

  // A folder the desktop program cannot write (its host has taken back what it made): the
  // notice says what failed, and the .zip handed over instead is named.
  await page.evaluate(() => {
    applySessionData({ session: 'Full Disk', mics: [{ id: 'a', ch: 1, name: 'Tree L' }] });
    window.__toasts.length = 0;
    window.QuorvelNative = { saveFolder: () => Promise.reject(new Error('cannot write Full_Disk.ardour: No space left on device; the folder was removed')) };
  });
  const zip = await exportedFile(page, 'exportArdourSession', { bytes: true });
  assert.equal(zip.name, 'Full_Disk.zip');
  assert.deepEqual((await allToasts(page)).map(t => [t.kind, t.text]), [
    ['err', 'Couldn\u2019t save Full_Disk there (cannot write Full_Disk.ardour: No space left on device; the folder was removed). Trying a download instead.'],
    ['ok', 'Ardour session saved as Full_Disk.zip: 1 track in 1 group, 48 kHz, 24-bit.'],
  ]);

  // More tracks than Ardour opens in about a minute: said before the session is written.
  await page.evaluate(() => {
    delete window.QuorvelNative;
    applySessionData({ session: 'Big', mics: Array.from({ length: RECORDING_ARDOUR_WARN + 1 }, (_, i) => ({ id: 'm' + i, ch: i + 1, name: 'Spot ' + i })) });
    window.__toasts.length = 0;
  });
  await exportedFile(page, 'exportArdourSession', { bytes: true });
  const big = (await allToasts(page)).map(t => t.text);
  const warnAt = await page.evaluate(() => RECORDING_ARDOUR_WARN);
  assert.ok(big[0].startsWith((warnAt + 1) + ' tracks: Ardour takes more than a minute to open a session above ' + warnAt + ' tracks'), big[0]);
  assert.ok(big[1].startsWith('Ardour session saved as Big.zip: ' + (warnAt + 1) + ' tracks'), big[1]);
});
