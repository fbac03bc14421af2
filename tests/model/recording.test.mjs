// The recording session made from a session record alone: its plan (tracks, groups, names,
// colours, notes, pans and delays, what it says), and the bytes of every writer of it (the REAPER
// project and track template, the Ardour state file, the Ardour session folder as a zip).
//
// The golden files of tests/fixtures/recording/ were written by the page's own exports of the same
// sessions: gala.json and odd.json hold each session record as the page held it (its name in it)
// and, for each set of options (the layout, and the recording format as `sampleRate` and
// `bitDepth` where it is not 48 kHz and 24 bits), the plan as the page made it; the other files are the writers'
// bytes (the REAPER project dated 0, the zip dated ZIP_DATE).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { joinBytes, _utf8Writer, zipParts } from '../../page/js/model/bytes.js';
import { ardourSessionName, ardourState, ardourSessionFiles } from '../../page/js/model/recorder-ardour.js';
import { recordingOptions, recordingPlan } from '../../page/js/model/recorder-plan.js';
import { _reaperProject, reaperSaid, reaperTemplateParts, reaperProjectText } from '../../page/js/model/recorder-reaper.js';
import { sanitizeMicList } from '../../page/js/model/records.js';
import { readSessionRecord } from '../../page/js/model/session-record.js';
import { mahler2 } from './sessions.mjs';

const GOLDEN = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/recording');
const golden = name => fs.readFileSync(path.join(GOLDEN, name));
const goldenSession = name => JSON.parse(golden(name + '.json').toString('utf8'));
const ZIP_DATE = new Date(2026, 2, 14, 9, 26, 54);

// A plan as the golden files keep it: its microphones by id.
function planRecord(plan) {
  return {
    title: plan.title, venue: plan.venue, hall: plan.hall, left: plan.left, repeats: plan.repeats, said: plan.said,
    reaperSaid: reaperSaid(plan), options: plan.options,
    groups: plan.groups.map(g => ({ name: g.name, kind: g.kind, color: g.color, tracks: g.tracks.map(t => t.mic.id) })),
    tracks: plan.tracks.map(t => ({ mic: t.mic.id, ch: t.ch, name: t.name, color: t.color, notes: t.notes, delayMs: t.delayMs,
      delayOn: t.delayOn, pan: t.pan, group: t.group.name })),
  };
}

// Each golden session with each of its options: the plan, and the files written of it.
const WRITTEN = [
  // [session, options, { file: bytes of the plan }]
  ['gala', {}, { 'gala.RPP': p => _reaperProject(p, 0), 'gala.RTrackTemplate': p => joinBytes(reaperTemplateParts(p)), 'gala.ardour': p => joinBytes(ardourState(p).parts) }],
  ['gala', { sampleRate: 96000, bitDepth: 32, numbered: true, order: 'channel', ready: false, panSpots: false },
    { 'gala-channel.RPP': p => _reaperProject(p, 0), 'gala-channel.ardour': p => joinBytes(ardourState(p).parts) }],
  ['odd', { numbered: true }, { 'odd.RPP': p => _reaperProject(p, 0), 'odd.ardour': p => joinBytes(ardourState(p).parts) }],
];

test('the plans and every writer\'s bytes are those the page wrote', () => {
  for (const [name, options, files] of WRITTEN) {
    const g = goldenSession(name);
    // The session's name from its record, as the page's live session carries it; the format is
    // the plan's own.
    const { sampleRate = 48000, bitDepth = 24, ...layout } = options;
    const plan = recordingPlan(Object.assign({}, g.session, { format: { rate: sampleRate, bits: bitDepth } }), layout);
    assert.equal(g.session.name, g.name);
    const { opts, ...want } = g.plans.find(p => JSON.stringify(p.opts) === JSON.stringify(options));
    assert.deepEqual(opts, options);
    assert.deepEqual(planRecord(plan), want, name + ' ' + JSON.stringify(options));
    for (const [file, write] of Object.entries(files)) assert.ok(Buffer.from(write(plan)).equals(golden(file)), file);
  }
  // The Ardour session folder as the browser hands it over: its state file in a zip.
  const gala = goldenSession('gala');
  const state = ardourState(recordingPlan(gala.session, {}));
  const folder = ardourSessionName('Gala  Night');
  assert.deepEqual([folder, state.name], ['Gala_Night', 'Gala_Night.ardour']);
  assert.ok(Buffer.from(joinBytes(zipParts([{ name: folder + '/' + state.name, parts: state.parts }], ZIP_DATE))).equals(golden('gala.zip')));
  // The same files as text.
  const plan = recordingPlan(gala.session, {});
  assert.equal(reaperProjectText(plan, 0), golden('gala.RPP').toString('utf8'));
  assert.deepEqual(ardourSessionFiles(plan), { 'Gala_Night.ardour': golden('gala.ardour').toString('utf8') });
  // The hall in metric units, as the page wrote it for a plan in metres.
  assert.equal(recordingPlan(Object.assign({}, gala.session, { units: 'm' })).hall, gala.metricHall);
});

// A large plan's files: the orchestra on the stage grown to 600 chairs by more desks of each part
// behind the rest, a tree and a spot before every fourth chair (named for its player and a
// number, for a desk, or for no one: the nearest chair's players), of every pattern, in a hall.
// The files' SHA-256 are those written when each spot's loudest neighbour was found by summing
// every part's players and each delay read every chair: the searches that read less give the same
// bytes, the delays, the D/R and every neighbour's sentence of 150 spots.
test('a large plan\'s REAPER project and Ardour session are the bytes the whole sums give', () => {
  const base = mahler2().instruments.filter(p => !/^Offstage/.test(p.label));
  const seats = base.slice();
  for (let k = 0; seats.length < 600; k++) {
    const p = base[k % base.length], row = Math.floor(k / base.length) + 1;
    seats.push(Object.assign({}, p, { id: 'more' + k, x: p.x + (row % 2 ? 1.5 : -1.5), z: p.z + 3 * row, riser: undefined }));
  }
  const patterns = ['omni', 'cardioid', 'figure-8', 'supercardioid', 'hypercardioid'];
  const mics = [['Tree L', -3.5, 6], ['Tree C', 0, 7.5], ['Tree R', 3.5, 6]].map(([name, x, z], i) => ({ id: 't' + i, ch: i + 1, name, x, z, height: 11, pattern: 'omni' }));
  seats.filter((p, i) => i % 4 === 0).forEach((p, i) => mics.push({ id: 's' + i, ch: mics.length + 1, x: p.x + 1, z: p.z - 2, height: 4 + i % 5, tilt: 35,
    aim: (i * 29) % 120 - 60, pattern: patterns[i % patterns.length], name: i % 6 === 1 ? 'Spot ' + i : i % 9 === 4 ? 'Vln I desk ' + (1 + i % 4) : p.label + ' ' + (i + 41) }));
  const plan = recordingPlan(mahler2({ instruments: seats, mics, dynamic: 'mf' }), { numbered: true });
  const rpp = reaperProjectText(plan, 0), ardour = Object.values(ardourSessionFiles(plan))[0];
  assert.equal((rpp.match(/\|Hears at mf: /g) || []).length, 153);
  const sha = text => createHash('sha256').update(text).digest('hex');
  assert.deepEqual([sha(rpp), sha(ardour)], ['0343bdaf6d64380356b6deeade304fcd1780fde28acb365388960e4ecd9a5c02',
    'f45628869098f062213a9454c8df3f3fa4c4348b518cad80203cfe4b4fd3132e']);
});

test('the session\'s name: the one given, else the record\'s, cleaned; "Untitled Session" without one', () => {
  const session = readSessionRecord({ mics: [{ id: 'a', ch: 1, name: 'Tree L' }], session: 'Spring  Gala' });
  const titles = [
    [session, undefined, 'Spring Gala'],
    [session, 'Autumn\nGala', 'Autumn Gala'],
    [session, '', 'Untitled Session'],
    [Object.assign({}, session, { name: undefined }), undefined, 'Untitled Session'],
  ];
  for (const [s, title, want] of titles) {
    const plan = recordingPlan(s, title === undefined ? {} : { title });
    assert.equal(plan.title, want, JSON.stringify(title));
    assert.equal(_reaperProject(plan, 0).length > 0, true);
  }
});

test('the layout keeps what is in range and takes the defaults for the rest; the format is the plan\'s', () => {
  const defaults = { numbered: false, ready: true, panSpots: true, order: 'grouped' };
  const cases = [
    [undefined, defaults],
    [{ numbered: true, ready: false, panSpots: false, order: 'channel' }, { numbered: true, ready: false, panSpots: false, order: 'channel' }],
    [{ numbered: 'yes', ready: 'no', panSpots: 0, order: 'random' }, defaults],
    // A format kept with the layout by an earlier build is the plan's now, and left out.
    [{ sampleRate: 44100, bitDepth: '16', title: 'Not a setting', metric: true }, defaults],
  ];
  for (const [given, want] of cases) assert.deepEqual(recordingOptions(given), want, JSON.stringify(given));
  // The plan's format, and the default for a record without one, reach the plan and its files;
  // an export's own options never change it.
  const mics = sanitizeMicList([{ id: 'a', ch: 1, name: 'Tree L', height: 9.84251968503937 }]);
  const formats = [[undefined, 48000, 24], [{ rate: 96000, bits: 32 }, 96000, 32], [{ rate: 44100, bits: 16 }, 44100, 16]];
  for (const [format, rate, bits] of formats) {
    const plan = recordingPlan(readSessionRecord({ mics, format }), { sampleRate: 192000, bitDepth: 16 });
    assert.deepEqual([plan.options.sampleRate, plan.options.bitDepth], [rate, bits], JSON.stringify(format));
    assert.match(reaperProjectText(plan, 0), new RegExp('SAMPLERATE ' + rate + ' '));
    assert.match(ardourSessionFiles(plan)['Tree_L.ardour'] || Object.values(ardourSessionFiles(plan))[0], new RegExp('sample-rate="' + rate + '"'));
  }
});

// The groups of microphones by where they stand and face, and the pans of a declared pair.
test('an audience pair and a pair facing the hall are ambience; a declared pair pans as declared', () => {
  const plan = recordingPlan(readSessionRecord({ mics: sanitizeMicList([
    { id: 'm', ch: 1, name: 'Tree C', z: 5 }, { id: 'a', ch: 2, name: 'Audience L', x: -10, z: -20 },
    { id: 'b', ch: 3, name: 'ORTF back L', z: 5, aim: 180 }, { id: 'c', ch: 4, name: 'ORTF back R', z: 5, aim: 170 },
  ]) }));
  assert.deepEqual(plan.groups.map(g => [g.name, g.tracks.map(t => t.name)]),
    [['Mains', ['Tree C']], ['Ambience', ['Audience L', 'ORTF back L', 'ORTF back R']]]);
  // A declared pair is panned as it declares its channels, not by where its microphones stand:
  // dragging the left one past the right swaps nothing, and a pair facing the hall keeps its order.
  for (const [lx, rx, aim] of [[-1, 1, 0], [2, -2, 0], [4, -4, 180]]) {
    const pair = recordingPlan(readSessionRecord({ pairs: [['l', 'r']], pairsOrdered: true, mics: sanitizeMicList([
      { id: 'l', ch: 1, name: 'Pair left', x: lx, z: 5, aim, pattern: 'cardioid' },
      { id: 'r', ch: 2, name: 'Pair right', x: rx, z: 5, aim, pattern: 'cardioid' }]) }));
    assert.deepEqual(pair.tracks.map(t => [t.name, t.pan]), [['Pair left', -1], ['Pair right', 1]], JSON.stringify([lx, rx, aim]));
  }
});

test('with the hall\'s acoustics each track\'s notes say what its mic hears, and the project notes the hall', () => {
  const session = readSessionRecord({
    mics: sanitizeMicList([
      { id: 'o', ch: 1, name: 'Oboe spot', x: 0, z: 17, height: 5, pattern: 'cardioid', model: 'MK4' },
      { id: 'b', ch: 2, name: 'Spot 2', x: 0, z: 18, height: 5 },
    ]),
    instruments: [{ id: 'o1', label: 'Ob 1', section: 'woodwind', x: -1, z: 20 }, { id: 't1', label: 'Tp 1', section: 'brass', x: 1, z: 30 }],
  });
  const read = s => {
    const plan = recordingPlan(s, { metric: true });
    return { notes: plan.tracks.map(t => t.notes), venue: /Venue: [^\n]*/.exec(reaperProjectText(plan, 0))[0] };
  };
  const off = read(session);
  assert.ok(off.notes.every(n => !n.some(l => l.startsWith('Hears'))), 'no room: no hearing line');
  assert.equal(off.venue, 'Venue: concert hall');
  const on = read(Object.assign({}, session, { room: { volume: 15000, rt60: 2 } }));
  assert.match(on.notes[0][on.notes[0].length - 1], /^Hears at ff: oboe, D\/R [+−±]\d+ dB; Tp [+−±]\d+ dB (under|over) Ob: the oboe spot hears the trumpets /);
  assert.ok(!on.notes[1].some(l => l.startsWith('Hears')), 'a mic the model cannot read gets no line');
  assert.equal(on.venue, 'Venue: concert hall (15,000 m³, 2 s, critical distance 6.98m)');
  // The critical distance rounded once, to the centimetre: 0.057·√(2·3529/2) = 3.386 m.
  assert.equal(read(Object.assign({}, session, { room: { volume: 3529, rt60: 2 } })).venue, 'Venue: concert hall (3,529 m³, 2 s, critical distance 3.39m)');
  // A studio, and a hall whose acoustics the model cannot use: no figures.
  assert.equal(read(Object.assign({}, session, { venue: 'studio', room: { volume: 15000, rt60: 2 } })).venue,
    'Venue: studio / scoring stage (15,000 m³, 2 s, critical distance 6.98m)');
  assert.equal(read(Object.assign({}, session, { room: { volume: 0, rt60: 2 } })).venue, 'Venue: concert hall');
});

// The recording files are written as UTF-8 as they are made, a batch of texts at a time into
// pieces of memory filled in turn: whatever falls where a batch or a piece ends (a character of
// several bytes, the two halves of an emoji in two pieces, a lone half), the bytes are those of
// the whole text encoded at once, and so are the pieces taken in order. Each run shifts the texts
// by one, so that some batch ends between the halves of a pair.
test('a file written piece by piece is the UTF-8 of its whole text wherever its batches end', () => {
  for (const lead of [0, 1, 2, 3]) {
    const w = _utf8Writer(16);
    let text = '';
    const put = s => { w.put`${s}`; text += s; };
    for (let i = 0; i < lead; i++) put('Größe 弦楽器 ');
    for (let i = 0; i < 4000; i++) { put('\ud83c'); put('\udfbb'); put(i % 2 ? ' Скрипка ' : ' a'); }
    put('\udfff lone \ud800');
    const parts = w.parts();
    assert.ok(parts.length > 1, 'written in pieces');
    assert.ok(Buffer.from(w.bytes()).equals(Buffer.from(new TextEncoder().encode(text))), 'lead ' + lead);
    assert.ok(Buffer.from(joinBytes(parts)).equals(Buffer.from(w.bytes())), 'lead ' + lead + ': the pieces in order');
  }
});

// A Baroque ensemble with a continuo of the user's own (harpsichord, theorbo, violone, cello) and a
// soloist: the spots group by section, the continuo whole, whatever the words of its players name.
test('the spots group by section, a section of the user\'s own kept whole', () => {
  const seat = (id, label, section, x, z) => ({ id, label, section, x, z, ww: 2, wd: 2 });
  const session = readSessionRecord({
    instruments: [
      seat('v1', 'Vln I', 'strings', -8, 8), seat('v2', 'Vln I', 'strings', -6, 10), seat('v3', 'Vln II', 'strings', 6, 8),
      seat('va', 'Va', 'strings', 8, 10), seat('h', 'Harpsichord', 'continuo', 0, 14), seat('t', 'Theorbo', 'continuo', -3, 16),
      seat('vo', 'Violone', 'continuo', 3, 17), seat('vc', 'Cello', 'continuo', 2, 14), seat('s', 'Soprano', 'soloists', 0, 4),
    ],
    sections: [{ key: 'continuo', label: 'Continuo', color: '#aa7744' }, { key: 'soloists', label: 'Soloists', color: '#cc88aa' }],
    mics: sanitizeMicList([
      ['Main L', -4, 2, 12], ['Main R', 4, 2, 12], ['Amb L', -20, -30, 14], ['Amb R', 20, -30, 14], ['Vln I', -7, 6, 8],
      ['Hpsd', 0, 12, 5], ['Theorbo spot', -3, 14, 5], ['Violone', 3, 15, 5], ['Vc', 2, 12, 5], ['Soprano', 0, 2, 6],
    ].map(([name, x, z, height], i) => ({ id: 'm' + i, ch: i + 1, name, x, z, height }))),
  });
  const plan = recordingPlan(session, {});
  assert.deepEqual(plan.groups.map(g => [g.name, g.tracks.map(t => t.name)]), [
    ['Mains', ['Main L', 'Main R']], ['Ambience', ['Amb L', 'Amb R']], ['Strings', ['Vln I']],
    ['Continuo', ['Hpsd', 'Theorbo spot', 'Violone', 'Vc']], ['Soloists', ['Soprano']]]);
});
