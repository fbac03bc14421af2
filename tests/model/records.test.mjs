// The records read from outside: number reading, the sanitisers of microphones, players, gobos
// and the session's settings, ids and the texts that reach markup.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { footprintOf } from '../../page/js/model/footprints.js';
import { panelCorners, sanitizePanel, sanitizePanelList } from '../../page/js/model/gobos.js';
import { sanitizeBalance, sanitizeOffstage, sanitizeRoom } from '../../page/js/model/hearing.js';
import { sanitizeDynamic } from '../../page/js/model/instruments.js';
import { micAim } from '../../page/js/model/patterns.js';
import {
  safeId, sanitizeDelay, sanitizeInst, sanitizeInstList, sanitizeMic, sanitizeMicList, sanitizePairs, sanitizeRiser,
  sanitizeSectionList, sanitizeStage, sectionsLeftOut, isFlownStand,
} from '../../page/js/model/records.js';
import { readNote, readSessionRecord, sessionRecordOf } from '../../page/js/model/session-record.js';
import { escHtml } from '../../page/js/model/text.js';
import { num } from '../../page/js/model/values.js';
import { hostileFaults, hostileValues } from './sessions.mjs';

test('num follows unary plus with a fallback for non-finite results', () => {
  const cases = [
    [null, 10, 0], ['', 10, 0], ['  ', 10, 0], [false, 10, 0], [true, 10, 1],
    [undefined, 10, 10], ['7ft', 10, 10], [' 12 ', 10, 12], ['0x10', 0, 16], ['1e3', 0, 1000],
    ['Infinity', 5, 5], [NaN, 5, 5], [{}, 3, 3], [[], 3, 0], [[4], 3, 4],
  ];
  assert.deepEqual(cases.map(([v, f]) => num(v, f)), cases.map(c => c[2]));
});

test('microphone sanitiser: ids, channels, gains, texts, colours and stands', () => {
  const long = 'x'.repeat(130);
  for (const v of [{ id: 42 }, { id: 'a b' }, { id: 'a'.repeat(81) }]) assert.match(sanitizeMic(v).id, /^mic_[0-9a-z]{7}$/, JSON.stringify(v));
  assert.equal(sanitizeMic({ id: 'Ab_9.:-' }).id, 'Ab_9.:-');
  const chText = sanitizeMic({ ch: '12', gain: '-6' }), chBad = sanitizeMic({ ch: 'CH3', gain: '-6dB' });
  assert.equal(chText.ch, 12); assert.equal(chText.gain, -6);
  assert.equal(chBad.ch, ''); assert.equal(chBad.gain, '');
  assert.equal(sanitizeMic({ ch: null }).ch, null);
  // Channels and gains only from numbers and texts that read as one.
  assert.deepEqual([true, false, [3], ['4'], {}, '7', 7.5].map(v => { const m = sanitizeMic({ ch: v, gain: v }); return [m.ch, m.gain]; }),
    [['', ''], ['', ''], ['', ''], ['', ''], ['', ''], [7, 7], [7.5, 7.5]]);
  const texts = sanitizeMic({ notes: true, name: { a: 1 }, model: long });
  assert.equal(texts.notes, 'true'); assert.equal(texts.name, ''); assert.equal(texts.model.length, 120);
  assert.deepEqual(['#abc', '#abcde', '#AABBCCDD', 'red', '#12', '#123456789'].map(c => sanitizeMic({ color: c }).color),
    ['#abc', '#abcde', '#AABBCCDD', '#c8a96e', '#c8a96e', '#c8a96e']);
  assert.deepEqual(['Suspended / flown', 'Suspended / Flown', 'suspended / FLOWN'].map(stand => sanitizeMic({ stand }).stand),
    ['Suspended / flown', 'Suspended / Flown', 'suspended / FLOWN'], 'a stand is kept as it is spelled');
  assert.equal(sanitizeMic({}).stand, '');
  assert.deepEqual([undefined, null, '', 'x', '14'].map(h => sanitizeMic({ height: h }).height), [6, 6, 6, 6, 14]);
  // Its own members in its order (an aim or a flag that says nothing left out), then the members
  // every record has; a gain held to the range of a preamp named after it.
  const ordered = sanitizeMic({ gain: 95, notes: 'n', phantom: 'maybe', aim: '', preamp: 'Neve 1073', odd: 1, ch: '3' });
  assert.deepEqual(Object.entries(ordered), [['gain', 80], ['notes', 'n'], ['preamp', 'Neve 1073'], ['ch', 3], ['id', ordered.id],
    ['x', 0], ['z', 0], ['height', 6], ['color', '#c8a96e'], ['stand', '']]);
  // A pick of players: safe ids, each once; a list of none, or anything else, is no pick.
  assert.deepEqual([['a', 'a', 'b c', 7, 'c:1', null], [], 'a', { 0: 'a' }].map(players => sanitizeMic({ players }).players),
    [['a', 'c:1'], undefined, undefined, undefined]);
  assert.equal(sanitizeMic({ players: Array.from({ length: 3000 }, (v, i) => 'p' + i) }).players.length, 2000);
  const nonObject = sanitizeMic(5);
  assert.equal(nonObject.x, 0); assert.equal(nonObject.height, 6);
  const input = { id: 7, x: '3' };
  sanitizeMic(input);
  assert.deepEqual(input, { id: 7, x: '3' });
});

test('aim and pattern as the session reads them', () => {
  const aims = [0, 55, -180, 180, 190, -190, 720.5, 1e9, -1e9, NaN, Infinity, '', null, '30', 'left', {}].map(a => {
    const m = sanitizeMic({ aim: a });
    return 'aim' in m ? m.aim : 'absent';
  });
  assert.deepEqual(aims, [0, 55, -180, 180, -170, 170, 0.5, -80, 80, 'absent', 'absent', 'absent', 'absent', 30, 'absent', 'absent']);
  assert.deepEqual([undefined, '', 'x', 45].map(a => micAim({ aim: a })), [0, 0, 0, 45]);
  assert.deepEqual(['Omnidirectional', 'subcardioid', 'card.', 'super-cardioid', 'HYPER', 'bidirectional', 'figure of eight', 'Fig-8', 'wide cardioid',
    'shotgun', ''].map(p => sanitizeMic({ pattern: p }).pattern),
  ['omni', 'wide cardioid', 'cardioid', 'supercardioid', 'hypercardioid', 'figure-8', 'figure-8', 'figure-8', 'wide cardioid', 'shotgun', '']);
});

test('player sanitiser: positions, footprints, risers, facing, offstage and sections', () => {
  assert.equal(sanitizeInst({ z: null }).z, 0); assert.equal(sanitizeInst({}).z, 10);
  assert.deepEqual([sanitizeInst({ ww: 0 }).ww, sanitizeInst({ ww: -3 }).ww], [2, 0.5]);
  assert.deepEqual([{ h: 0 }, { h: -1 }, { h: 9, w: 0.5, d: 100, a: 300 }, { h: 55 }, 'riser'].map(r => sanitizeInst({ riser: r }).riser),
    [undefined, undefined, { h: 9, w: 1, d: 40, a: 180 }, { h: 40, w: 4, d: 4, a: 0 }, undefined]);
  assert.deepEqual([270, 'left', null, -200, 45].map(f => sanitizeInst({ facing: f }).facing), [180, undefined, undefined, -180, 45]);
  assert.equal('facing' in sanitizeInst({ facing: 'left' }), false);
  // Offstage is a flag: true kept, anything else left out.
  assert.deepEqual([true, false, 'true', 1, null].map(v => 'offstage' in sanitizeInst({ offstage: v }) ? sanitizeInst({ offstage: v }).offstage : '-'),
    [true, '-', '-', '-', '-']);
  // The loss offstage players are heard through: 0–60 dB to the half dB, 15 dB for anything else.
  assert.deepEqual([{ lossDb: 25 }, { lossDb: 99 }, { lossDb: -3 }, { lossDb: 12.3 }, { lossDb: '20' }, 'x', null].map(v => sanitizeOffstage(v).lossDb),
    [25, 60, 0, 12.5, 15, 15, 15]);
  assert.deepEqual(['Strings', 'toString', '__proto__', 'constructor', 'brass', 5].map(s => sanitizeInst({ section: s }).section),
    ['strings', 'strings', 'strings', 'strings', 'brass', 'strings']);
  assert.deepEqual([undefined, null, 12, 'x'.repeat(70)].map(l => sanitizeInst({ label: l }).label.length), [4, 4, 2, 60]);
  assert.match(sanitizeInst({ id: 'no way' }).id, /^inst_[0-9a-z]{6}$/);
});

// A gallery or an organ loft as a hall has it stands at its height; one above the highest kept is
// held there, and the file's notice names the player and the height kept.
test('a loft height from a file: kept up to 40 ft, held above it with a notice naming the player', () => {
  const rec = readSessionRecord({ instruments: [
    { id: 'org', label: 'Organ', section: 'keyboard', x: 0, z: 50, riser: { h: 8, w: 6, d: 5 } },
    { id: 'gal', label: 'Offstage Tp', section: 'brass', x: 30, z: 60, riser: { h: '75', w: 6, d: 5 } },
    { id: 'ch', label: 'S', section: 'strings', x: 0, z: 40, riser: { h: -2 } },
  ] });
  assert.deepEqual(rec.instruments.map(p => p.riser && p.riser.h), [8, 40, undefined]);
  assert.deepEqual(rec.clamped, ['Offstage Tp: the file\u2019s riser height 75 ft is more than 40 ft; kept 40 ft']);
  assert.match(readNote(rec), /Offstage Tp: the file’s riser height 75 ft is more than 40 ft; kept 40 ft/);
});

// The door offstage players are heard through, as a file gives it: a point of the stage's outline
// kept, one beyond or on the stage held on the outline's nearest point, anything that is not two
// numbers read as none (the edge nearest each player), each said in the file's notice; then written
// and read again as it was kept, and left out of a file that sets neither it nor the loss.
test('the offstage door from a file: kept on the stage\'s edge, held onto it, refused, and written back', () => {
  const rows = [
    // [what, the file's offstage, its stage, the door kept, what the notice says]
    ['an older file without it', undefined, undefined, null, ''],
    ['a loss alone', { lossDb: 20 }, undefined, null, ''],
    ['none set', { lossDb: 15, door: null }, undefined, null, ''],
    ['on the left wall', { lossDb: 15, door: { x: -33, z: 40 } }, undefined, { x: -33, z: 40 }, ''],
    ['beyond the left wall', { door: { x: -40, z: 20 } }, undefined, { x: -33, z: 20 }, 'offstage door -40 ft, 20 ft is not on the stage’s edge; held at -33 ft, 20 ft'],
    ['on the stage, nearest the back wall', { door: { x: 5, z: 40 } }, undefined, { x: 5, z: 46 }, 'offstage door 5 ft, 40 ft is not on the stage’s edge; held at 5 ft, 46 ft'],
    ['past a smaller stage\'s corner', { door: { x: 33, z: 40 } }, { w: 40, d: 30 }, { x: 20, z: 30 }, 'offstage door 33 ft, 40 ft is not on the stage’s edge; held at 20 ft, 30 ft'],
    ['past every position', { door: { x: 1e308, z: 10 } }, undefined, { x: 33, z: 10 }, 'offstage door 1e+308 ft, 10 ft is not on the stage’s edge; held at 33 ft, 10 ft'],
    ['NaN', { door: { x: NaN, z: 10 } }, undefined, null, 'offstage door {"x":null,"z":10} is no point; kept the stage’s edge nearest each offstage player'],
    ['figures as text', { door: { x: '-33', z: '40' } }, undefined, null, 'offstage door {"x":"-33","z":"40"} is no point; kept the stage’s edge nearest each offstage player'],
    ['a word', { door: 'stage left' }, undefined, null, 'offstage door "stage left" is no point; kept the stage’s edge nearest each offstage player'],
    ['a long text, said in part', { door: 'x'.repeat(1e6) }, undefined, null, 'offstage door "' + 'x'.repeat(39) + '… is no point; kept the stage’s edge nearest each offstage player'],
  ];
  for (const [what, offstage, stage, door, said] of rows) {
    const rec = readSessionRecord({ offstage, stage });
    assert.deepEqual(rec.offstage.door, door, what);
    assert.deepEqual(rec.clamped, said ? ['the file’s ' + said] : [], what);
    const again = readSessionRecord(JSON.parse(JSON.stringify(sessionRecordOf(rec))));
    assert.deepEqual([again.offstage, again.clamped], [rec.offstage, []], what + ', written and read again');
    assert.equal('offstage' in sessionRecordOf(rec), !!door || rec.offstage.lossDb !== 15, what + ': written only when set');
  }
});

test('every sanitiser of the model takes hostile JSON values without throwing', () => {
  const values = hostileValues();
  // [sanitiser, its text members]; a list's sanitiser takes each value and the whole list.
  const one = [
    [sanitizeMic, ['id', 'name', 'notes', 'model']], [sanitizeInst, ['id', 'label']], [sanitizePanel, ['label']], [sanitizeDelay],
    [sanitizeRiser], [sanitizeStage], [sanitizeRoom], [sanitizeBalance], [sanitizeDynamic], [sanitizeOffstage], [sectionsLeftOut],
    [v => sanitizePairs(v, [{ id: 'a' }, { id: 'b' }])],
  ];
  const lists = [sanitizeMicList, sanitizeInstList, sanitizePanelList, sanitizeSectionList];
  const run = (fn, args) => args.map(v => { try { return { value: fn(v) }; } catch (e) { return { error: e.message }; } });
  const faults = [
    ...one.flatMap(([fn, texts], i) => hostileFaults(fn.name || 'sanitiser ' + i, run(fn, values), texts)),
    ...lists.flatMap(fn => hostileFaults(fn.name, run(fn, values.concat([values])))),
  ];
  assert.deepEqual(faults, []);
  assert.equal(({}).polluted, undefined);
  assert.equal(({}).p, undefined);
});

test('markup in ids never reaches inline handlers and texts are escaped', () => {
  assert.deepEqual([escHtml('<a href="x">\'&\'</a>'), escHtml(0), escHtml(null), escHtml(undefined)],
    ['&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;', '0', '', '']);
  assert.deepEqual([safeId(12), safeId("a'b"), safeId('ok_1'), safeId(null)], ['12', '', 'ok_1', '']);
  assert.match(sanitizeMic({ id: '"><img src=x>' }).id, /^mic_/);
});

test('lists read from outside give repeated ids fresh ones', () => {
  const ms = sanitizeMicList([{ id: 'a' }, { id: 'a' }, 3, { id: 'b' }, { id: 'a' }]).map(m => m.id);
  const ps = sanitizeInstList([{ id: 'p' }, { id: 'p' }]).map(p => p.id);
  assert.equal(ms.length, 4);
  assert.equal(new Set(ms).size, 4);
  assert.deepEqual(ms.slice(0, 1), ['a']);
  assert.equal(ms[2], 'b');
  assert.equal(new Set(ps).size, 2);
});

test('flown stands', () => {
  assert.deepEqual(['Flying rig', 'Hanging', 'Overhang arm', 'Butterfly clamp', 'SUSPENDED', 'Tall stand', null, undefined].map(isFlownStand),
    [true, true, true, true, true, false, false, false]);
});

test('gobo sanitiser and corners', () => {
  assert.deepEqual(sanitizePanel({ x: 0, z: 0 }), { x: 0, z: 0, w: 4, d: 0.5, a: 0, h: 6.5, label: '' });
  assert.deepEqual(sanitizePanel({ x: 75, z: 0, w: 50, d: 0, a: 200, h: -1, label: 'x'.repeat(50) }),
    { x: 60, z: 0, w: 30, d: 0.1, a: 180, h: 0, label: 'x'.repeat(40) });
  assert.equal(sanitizePanel({ x: null, z: 1 }).x, 0);
  assert.equal(sanitizePanel({ x: 1 }), null);
  assert.equal(sanitizePanel('gobo'), null);
  assert.deepEqual(panelCorners({ x: 0, z: 0, w: 4, d: 0.5, a: 0 }), [[-2, 0.25], [2, 0.25], [2, -0.25], [-2, -0.25]]);
  const c90 = panelCorners({ x: 0, z: 0, w: 4, d: 0.5, a: 90 })[0];
  assert.ok(Math.abs(c90[0] - 0.25) < 1e-9 && Math.abs(c90[1] - 2) < 1e-9);
});

// The truck's members: a phantom flag read from the words a list uses, a pad and a filter as numbers in range.
test('the stage-box input, +48 V, pad and high-pass as the sanitiser reads them', () => {
  const cases = [
    [{ phantom: true, pad: 10, hpf: 80, input: 'SB1 4' }, { phantom: true, pad: 10, hpf: 80, input: 'SB1 4' }],
    [{ phantom: 'ON', pad: '20', hpf: '100' }, { phantom: true, pad: 20, hpf: 100 }],
    [{ phantom: '+48V' }, { phantom: true }], [{ phantom: 'off' }, { phantom: false }], [{ phantom: 0 }, { phantom: false }],
    [{ phantom: 'maybe' }, { phantom: undefined }], [{ phantom: [1] }, { phantom: undefined }],
    [{ pad: 90, hpf: -5 }, { pad: 60, hpf: 0 }], [{ pad: 'lots', hpf: {} }, { pad: '', hpf: '' }], [{ input: 12 }, { input: '12' }],
  ];
  for (const [given, want] of cases) {
    const m = sanitizeMic(given);
    for (const [k, v] of Object.entries(want)) assert.deepEqual(m[k], v, JSON.stringify(given) + ' ' + k);
  }
});

// Every value the session reader held within its range or put back to its default is named, as the
// page's notice says it; a value within range says nothing.
test('the session reader names each value it held or put back', () => {
  const cases = [
    [{ stage: { w: 1e308, d: 40 } }, ['the file’s stage width 1e308 ft is more than 200 ft; kept 200 ft']],
    [{ stage: { w: -1, d: 'deep' } }, ['the file’s stage width -1 ft is no size above 0; kept 66 ft', 'the file’s stage depth "deep" ft is no size above 0; kept 46 ft']],
    [{ stage: { w: 5, d: 46 } }, ['the file’s stage width 5 ft is less than 10 ft; kept 10 ft']],
    [{ stage: { w: 80, d: 50 } }, []],
    [{ dynamic: 'fff' }, ['the file’s dynamic "fff" is none of pp, mf, ff; kept ff']],
    [{ dynamic: 'pp' }, []],
    [{ room: { volume: 1e9, rt60: 30 } }, ['the file’s hall volume 1000000000 m³ is more than 500000 m³; kept 500000 m³',
      'the file’s reverberation time 30 s is more than 15 s; kept 15 s']],
    [{ room: { volume: -4, rt60: 2 } }, ['the file’s hall acoustics (-4 m³, 2 s) are no room; kept none']],
    [{ delay: { tempC: -90, rate: 44000 } }, ['the file’s air temperature -90 °C is less than -30 °C; kept -30 °C',
      'the file’s sample rate 44000 Hz is none of the rates; kept 48000 Hz']],
    [{ mics: [{ ch: 3, name: 'Vc', gain: 300, height: 999, x: 4 }, { name: 'Amb', pad: 99, hpf: '2000', z: -400 }] },
      ['CH3 Vc: the file’s height 999 ft is more than 250 ft; kept 250 ft', 'CH3 Vc: the file’s gain 300 dB is more than 100 dB; kept 100 dB',
        'Amb: the file’s pad 99 dB is more than 60 dB; kept 60 dB', 'Amb: the file’s high-pass 2000 Hz is more than 1000 Hz; kept 1000 Hz',
        'Amb: the file’s depth -400 ft is less than -250 ft; kept -250 ft']],
    [{ mics: [{ ch: 2, name: 'Ok', gain: 40, pad: 10, x: -20, z: 30, height: 12 }] }, []],
    // A gain is held within its preamp's range, which is named; a preamp the catalogue lacks keeps ±100 dB.
    [{ mics: [{ ch: 1, name: 'Tree', preamp: 'Neve 1073', gain: 90 }, { ch: 2, name: 'Spot', preamp: 'rack 1073 #2', gain: '5' },
      { ch: 3, name: 'Amb', preamp: 'Millennia HV-3D', gain: -6 }, { ch: 4, name: 'Box', preamp: 'M701-4', gain: 95 }, { ch: 5, name: 'In', preamp: 'Neve 1073', gain: 20 }] },
    ['CH1 Tree: the file’s gain 90 dB is more than 80 dB; kept 80 dB (a gain on the Neve 1073 is +20 to +80 dB)',
      'CH2 Spot: the file’s gain 5 dB is less than 20 dB; kept 20 dB (a gain on the Neve 1073 is +20 to +80 dB)']],
  ];
  for (const [value, want] of cases) {
    const rec = readSessionRecord(Object.assign({ session: 'Held' }, value));
    assert.deepEqual(rec.clamped, want, JSON.stringify(value));
  }
  // An analysis's reply is named as one.
  assert.deepEqual(readSessionRecord({ mics: [{ name: 'Hp', gain: 120 }] }, { source: 'reply' }).clamped,
    ['Hp: the reply’s gain 120 dB is more than 100 dB; kept 100 dB']);
  // The notice shows four of them and counts the rest.
  const rec = readSessionRecord({ stage: { w: 1e308, d: -1 }, dynamic: 'fff', delay: { tempC: 99, rate: 1 }, mics: [{ ch: 1, gain: -300 }] });
  assert.equal(readNote(rec), ' · the file’s stage width 1e308 ft is more than 200 ft; kept 200 ft · the file’s stage depth -1 ft is no size above 0; kept 46 ft' +
    ' · the file’s dynamic "fff" is none of pp, mf, ff; kept ff · the file’s air temperature 99 °C is more than 50 °C; kept 50 °C · and 2 more');
});

// A new player's footprint by the instrument its label names; a word of another instrument's name
// ("Bass Clarinet") is no double bass.
test('a player\'s footprint follows its instrument', () => {
  const cases = [
    ['Harpsichord', 'keyboard', [3.2, 7.5]], ['Hpsd', 'continuo', [3.2, 7.5]], ['Piano', 'keyboard', [9, 5]], ['Harp 2', 'harp', [3, 4]],
    ['Timp', 'percussion', [8, 5]], ['Db', 'strings', [2.4, 2.6]], ['Violone', 'continuo', [2.4, 2.6]], ['Chamber organ', 'continuo', [4, 3]],
    ['Bass Clarinet', 'woodwind', [1.8, 1.8]], ['Vln I', 'strings', [2, 2]], ['Theorbo', 'continuo', [2.6, 2.6]], ['', 'strings', [2.2, 2.2]],
  ];
  for (const [label, section, want] of cases) {
    const f = footprintOf(label, section, { continuo: { label: 'Continuo', color: '#aa7744' } });
    assert.deepEqual([f.ww, f.wd], want, label);
  }
});
