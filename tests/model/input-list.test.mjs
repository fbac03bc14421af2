// The input list's rows as the exports write them: the channel table's cells and headings, its
// delays at the session's reference, temperature and rate, the optional columns, and the CSV.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { catalogueMakerName } from '../../page/js/model/catalogue.js';
import { channelCells, channelColumns, channelOptionalColumns } from '../../page/js/model/channels.js';
import { delayRefPoint } from '../../page/js/model/delays.js';
import { channelTableCsv, channelText, _exportText, channelContext, channelTable } from '../../page/js/model/input-list.js';
import { sanitizeMicList } from '../../page/js/model/records.js';
import { readSessionRecord } from '../../page/js/model/session-record.js';

const HERE = path.dirname(fileURLToPath(import.meta.url));

// The session's channel table, with its reference found as the exports find it.
function tableOf(session, opts) {
  return channelTable(session.mics, channelContext(session, delayRefPoint(session), opts));
}

// The CSV of the page's export test (tests/page/files-export.test.js), its golden files: formulas
// guarded, quotes doubled, the depth below the stage edge said, no players seated (each delay is
// its capsule's distance to the reference), in the plan's units: feet, or metres with the unit in
// the headings, heights to the centimetre and places to 2 cm.
test('the CSV matches the input list\'s golden files byte for byte, in the plan\'s units', () => {
  const session = readSessionRecord({
    mics: sanitizeMicList([
      { id: 'a', ch: 3, name: '=SUM(A1:A2)', model: 'MK 4', preamp: 'A1', gain: -3, stand: 'Tall', height: 10, x: -40, z: -12, notes: 'says "hi", ok' },
      { id: 'b', ch: '', name: '+Room L', model: '', preamp: '', gain: '', stand: '', height: 6, x: 0, z: 0, notes: '-dash note' },
      { id: 'r', ch: 1, name: 'Tree C', model: 'M50', preamp: 'B', gain: 0, stand: 'Suspended / Flown', height: 12, x: 0, z: -2, notes: '\tTab' },
      { id: 'd', ch: 1000, name: '@mention', height: 6, x: 5.25, z: 3.25 },
    ]),
    instruments: [], delay: { ref: ['r'], tempC: 20 }, format: { rate: 44100, bits: 24 },
  });
  for (const [units, file] of [['ft', 'files-input-list.csv'], ['m', 'files-input-list-m.csv']]) {
    const csv = fs.readFileSync(path.join(HERE, '../page/fixtures', file), 'utf8');
    assert.equal(channelTableCsv(tableOf(Object.assign({}, session, { units }))), csv, units);
    // The units given outright win over the record's.
    assert.equal(channelTableCsv(tableOf(Object.assign({}, session, { units: units === 'm' ? 'ft' : 'm' }), { metric: units === 'm' })), csv, units);
  }
});

test('no text export holds a control character but the tab and line breaks it writes', () => {
  const session = readSessionRecord({
    mics: sanitizeMicList([{ id: 'a', ch: 1, name: 'Tree\0 L\x01', model: 'M\x7F50', height: 10, x: 0, z: 0, notes: 'a\x1Bb\u0085c\td' }]),
    instruments: [],
  });
  const csv = channelTableCsv(tableOf(session));
  const text = channelText(session.mics, channelContext(session, delayRefPoint(session), { place: m => m.x + ', ' + m.z + '\0' }), 'Gala\0');
  for (const [what, out] of [['CSV', csv], ['plain text', text]]) {
    assert.doesNotMatch(out, /(?![\t\n\r\x80-\x9F])\p{Cc}/u, what);
    assert.match(out, /Tree L/, what);
  }
  assert.match(text, /^INPUT LIST — Gala\n/);
  assert.equal(_exportText('a\0b\tc\r\nd\u0085é'), 'ab\tc\r\nd\u0085é');
});

// The delay columns of the sheet at each reference, temperature and rate: no players are seated,
// so a delay is the capsule's distance to the reference over c = 331.3 + 0.606·t m/s, worked out
// here from the positions.
test('the delay and sample columns follow the reference, the temperature and the rate', () => {
  const mics = [
    { id: 'a', ch: 1, name: 'Main', x: 0, z: 0, height: 10 },
    { id: 'b', ch: 2, name: 'Spot', x: 20, z: 0, height: 10 },
    { id: 'c', ch: 3, name: 'Spot', x: 0, z: 10, height: 10 },
    { id: 'e', ch: '', name: 'Loose', x: -6, z: 8, height: 4 },
  ];
  const cases = [
    // [settings, the table's rate where given, the reference's ids ([] none), the sample column's heading]
    [{ ref: [], tempC: 20, rate: 48000 }, undefined, ['a'], 'Delay (samples @ 48k)'],
    [{ ref: ['b'], tempC: -10, rate: 96000 }, undefined, ['b'], 'Delay (samples @ 96k)'],
    [{ ref: ['a', 'c'], tempC: 35, rate: 44100 }, undefined, ['a', 'c'], 'Delay (samples @ 44.1k)'],
    [{ ref: [], tempC: 20, rate: 48000 }, 192000, ['a'], 'Delay (samples @ 192k)'],
    // A record from before the plan kept a recording format: none, so 48 kHz.
    [{ ref: [], tempC: 20 }, undefined, ['a'], 'Delay (samples @ 48k)'],
  ];
  for (const [{ rate: planRate, ...delay }, rate, refIds, head] of cases) {
    const format = planRate ? { rate: planRate, bits: 24 } : undefined;
    const table = tableOf(readSessionRecord({ mics, instruments: [], delay, format }), { rate });
    const ms = table.head.indexOf('Delay (ms)'), samples = table.head.indexOf(head);
    assert.ok(ms >= 0 && samples >= 0, JSON.stringify(table.head));
    const refs = mics.filter(m => refIds.includes(m.id));
    const centre = k => refs.reduce((s, m) => s + m[k], 0) / refs.length;
    const at = { x: centre('x'), y: centre('height'), z: centre('z') };
    const want = table.mics.map(m => {
      if (refIds.includes(m.id)) return ['ref', 'ref'];
      const metres = Math.hypot(m.x - at.x, m.height - at.y, m.z - at.z) * 0.3048;
      const fig = metres / (331.3 + 0.606 * delay.tempC) * 1000;
      return [fig, Math.round(fig * (rate || planRate || 48000) / 1000)];
    });
    const got = table.rows.map(r => [r[ms], r[samples]]);
    got.forEach((g, i) => {
      const w = want[i], what = JSON.stringify(delay) + ' ' + table.mics[i].id;
      if (w[0] === 'ref') assert.deepEqual(g, w, what);
      else {
        assert.ok(Math.abs(g[0] - w[0]) < 1e-9, what + ': ' + g[0] + ' ms against ' + w[0]);
        assert.equal(g[1], w[1], what);
      }
    });
    assert.deepEqual(table.ref ? table.ref.ids : [], refIds);
  }
  // Without any reference (no channel, no main or pair name) every delay cell is blank: "ref".
  const none = tableOf(readSessionRecord({ mics: [{ id: 'x', ch: '', name: 'Harp' }, { id: 'y', ch: '', name: 'Celeste' }], instruments: [] }));
  assert.equal(none.ref, null);
  assert.deepEqual(none.rows.map(r => r.slice(-2)), [['ref', 'ref'], ['ref', 'ref']]);
});

// A delay is a figure typed into a console: to the hundredth of a ms wherever it shows (17.1 for
// 17.053 ms would be 5 samples out at 96 kHz), the screen's with its samples at the plan's rate.
test('delays print to the hundredth of a ms; the screen gives the samples at the plan\'s rate', () => {
  const delays = { a: { ms: 4.567, samples: 219, ft: 1, after: 0 }, b: { ms: 17.053, samples: 1637, ft: 1, after: 0 }, r: null };
  const at = Object.assign(channelContext(readSessionRecord({ format: { rate: 96000, bits: 24 } }), null), { delay: m => delays[m.id], hasRef: true });
  const cell = out => m => channelCells(m, out, at).find(c => c.col.id === 'delay').text;
  const mics = [{ id: 'a', ch: 1 }, { id: 'b', ch: 2 }, { id: 'r', ch: 3 }];
  assert.deepEqual(mics.map(cell('print')), ['4.57 · 219', '17.05 · 1637', 'ref']);
  assert.deepEqual(mics.map(cell('screen')), ['4.57 ms · 219 samples @ 96k', '17.05 ms · 1,637 samples @ 96k', 'ref']);
});

// The optional columns show in an output only while they are turned on; a choice made again (a
// new Set) is read afresh.
test('the optional columns follow the choice of the columns turned on', () => {
  assert.deepEqual(channelOptionalColumns().map(c => c.id), ['input', 'pattern', 'phantom', 'pad', 'hpf', 'aim', 'tilt']);
  const ids = shown => channelColumns('sheet', shown).map(c => c.id);
  const plain = ids(undefined);
  assert.deepEqual(plain.filter(id => ['pattern', 'aim', 'tilt'].includes(id)), []);
  assert.deepEqual(ids(new Set(['aim'])), ['ch', 'name', 'model', 'preamp', 'gain', 'stand', 'height', 'aim', 'left', 'right', 'depth', 'notes', 'delay', 'samples']);
  assert.deepEqual(ids(new Set(['tilt', 'pattern'])).slice(0, 4), ['ch', 'name', 'model', 'pattern']);
  assert.deepEqual(ids(new Set(['input', 'hpf', 'phantom', 'pad'])).slice(0, 9), ['ch', 'input', 'name', 'model', 'preamp', 'gain', 'phantom', 'pad', 'hpf']);
  assert.deepEqual(ids(new Set()), plain);
  // The cells follow their context's choice.
  const mic = { id: 'm', ch: 1, name: 'ORTF L', model: 'Schoeps MK4', aim: -62.5, tilt: 10, x: -1, z: 5, height: 10 };
  const cells = shown => channelCells(mic, 'screen', channelContext(readSessionRecord({ mics: [mic] }), null, { shown })).map(c => c.text);
  assert.deepEqual(cells(new Set(['pattern', 'aim', 'tilt'])), ['1', 'ORTF L', 'Schoeps MK4', 'cardioid (from the model)', '—', '—', '—', `10'0"`, '−62.5°', '10° down', '—']);
  assert.deepEqual(cells(undefined), ['1', 'ORTF L', 'Schoeps MK4', '—', '—', '—', `10'0"`, '—']);
});

// A model written by an earlier catalogue ("DPA 4006A (new)") is listed without its generation
// word, a maker as the catalogue spells it; a capsule's setting in brackets stays.
test('the model column writes no "(new)" or "(old)"', () => {
  const at = channelContext(readSessionRecord({ mics: [] }), null, {});
  const model = text => channelCells({ id: 'm', ch: 1, model: text }, 'sheet', at).find(c => c.col.id === 'model').text;
  assert.deepEqual(['DPA 4006A (new)', 'AKG 414B/ULS (old)', 'DPA 4006 (oldest)', 'Schoeps MK5 (omni)', 'Neumann KM184'].map(model),
    ['DPA 4006A', 'AKG 414B/ULS', 'DPA 4006', 'Schoeps MK5 (omni)', 'Neumann KM184']);
  assert.deepEqual(['SCHOEPS', 'BEYER', 'DPA'].map(catalogueMakerName), ['Schoeps', 'Beyerdynamic', 'DPA']);
});
