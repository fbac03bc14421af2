// The session draft built from a channel list and a plot reading: channel numbers, matching rows
// to placements, room kind, heights, notes, the front row and its clamps, players and gobos.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');

const { openPage } = setup();
let page;
const build = (list, plot, options) => page.evaluate(([l, p, o]) => _docBuildSession(l, p, o), [list, plot, options]);

test('open the page', async () => { page = await openPage({ seed: 6 }); });

test('channels: spares skipped, numbers by position, rows joined to placements by channel then label', async () => {
  const list = {
    header: { title: 'Brahms', venue: 'Town Hall', date: 'May 2', people: 'Ann', format: '96k' },
    extras: 'Bring the tree bar',
    channels: [
      { ch: 17, source: 'Vln L', mic: 'MK 4', height: '' },
      { ch: 5, source: 'Spare', mic: '' },
      { ch: null, source: 'Main L' },
      'not a row',
      { ch: '', source: '  ' },
      { ch: 9, source: 'Vc', fader: '0 dB' },
      { ch: 10, source: 'Mystery', fader: 'unity' },
    ],
  };
  const plot = {
    setting: 'other', reference: 'lip', confidence: '', notes: '',
    placements: [
      { channels: [9], label: 'Cello', x: 5, z: 4, height: 14 },
      { channels: [], label: 'VLN-L', x: -4.44, z: 3.96, height: null },
      { channels: [2], label: 'Vc', x: 9, z: 9, height: null },
    ],
  };
  const d = await build(list, plot);
  assert.deepEqual(d.mics.map(m => [m.ch, m.name, m.x, m.z, m._src, m.height]), [
    [17, 'Vln L', -4.4, 4, 'plot', 7],     // by label; neither the row nor the plot gives a height
    [2, 'Main L', 9, 9, 'plot', 7],        // the second kept row is channel 2
    [9, 'Vc', 5, 4, 'plot', 14],           // the channel match beats the label "Vc"
    [10, 'Mystery', 0, -3, 'unplaced', 7],
  ]);
  assert.deepEqual(d.mics.map(m => m.notes), ['', '', 'Fader 0 dB', '']);
  assert.equal(d.session, 'Brahms · Town Hall');
  assert.deepEqual([d.date, d.people, d.format, d.venue, d.confidence, d.reference], ['May 2', 'Ann', '96k', 'hall', 'medium', 'lip']);
  assert.deepEqual(d.notes, ['2 spare channels skipped', '1 not on the plot — placed in a row at the front: Mystery', 'Bring the tree bar']);
  assert.match(d.mics[0].id, /^doc_[0-9a-z]+_0$/);
});

test('room kind from the plot, the header venue or the caller', async () => {
  const cases = [
    [{ setting: 'studio' }, {}, undefined, 'studio'],
    [{ setting: 'concert_stage' }, { venue: 'Scoring Stage A' }, undefined, 'hall'],
    [{ setting: 'other' }, { venue: 'Scoring Stage A' }, undefined, 'studio'],
    [null, { venue: 'The Sound Room' }, undefined, 'studio'],
    [null, { venue: 'Soundhouse' }, undefined, 'hall'],
    [null, { venue: 'Live Room 2' }, undefined, 'studio'],
    [null, {}, { venue: 'studio' }, 'studio'],
    [null, {}, undefined, 'hall'],
  ];
  const got = await page.evaluate(cs => cs.map(([plot, header, opts]) => _docBuildSession({ header, channels: [] }, plot, opts).venue), cases);
  assert.deepEqual(got, cases.map(c => c[3]));
  // In a studio names are not guessed: everything goes to the front row.
  const d = await build({ header: { venue: 'Studio B' }, channels: [{ source: 'Harp' }, { source: 'Main L' }, { source: 'Hall R' }] }, null);
  assert.deepEqual(d.mics.map(m => [m.x, m.z, m._src]), [[-3, -3, 'unplaced'], [0, -3, 'unplaced'], [3, -3, 'unplaced']]);
});

test('heights, gains and stands of the rows', async () => {
  const rows = [
    { source: 'a', height: '7\'4"' }, { source: 'b', height: '' }, { source: 'c', height: '', stand: 'hanging from the grid' },
    { source: 'd', height: '50 ft' }, { source: 'e', height: '0.2 ft' }, { source: 'f', height: '50' },
    { source: 'g', height: '0', stand: 'short boom' }, { source: 'h', gain: '40/45' }, { source: 'i', gain: '+45 dB' },
  ];
  const plot = { placements: [{ channels: [2, 7], label: 'x', x: 0, z: 1, height: 14 }] };
  const d = await build({ channels: rows }, plot);
  assert.deepEqual(d.mics.map(m => m.height), [7.33, 14, 12, 40, 0.5, 4.17, 5, 7, 7]);
  assert.deepEqual(d.mics.map(m => m.gain), ['', '', '', '', '', '', '', 40, 45]);
  assert.equal(d.mics[7].notes, 'Gain 40/45');
  assert.equal(d.mics[2].stand, 'Suspended / Flown');
  // Tables and briefs keep the writer's own stand words.
  const kept = await build({ channels: [{ source: 'c', stand: 'hanging from the grid' }] }, null, { keepStand: true });
  assert.deepEqual([kept.mics[0].stand, kept.mics[0].height], ['Hanging From The Grid', 12]);
});

test('the front row: 3 ft apart on the centre line, clamped to the stage', async () => {
  const rowOf = n => build({ header: { venue: 'studio' }, channels: Array.from({ length: n }, (_, i) => ({ source: 'm' + i })) }, null)
    .then(d => d.mics.map(m => m.x));
  assert.deepEqual(await rowOf(2), [-1.5, 1.5]);
  const wide = await rowOf(30);
  assert.deepEqual([wide[0], wide[1], wide[14], wide[28], wide[29]], [-33, -33, -1.5, 33, 33]);
  // Plot positions are clamped too.
  const d = await build({ channels: [{ ch: 1, source: 'far' }] }, { placements: [{ channels: [1], label: 'far', x: 80, z: -90 }] });
  assert.deepEqual([d.mics[0].x, d.mics[0].z], [33, -44]);
});

test('a plot alone gives a mic per listed channel, and a counter for the rest', async () => {
  const d = await build(null, { placements: [{ channels: [1, 2], label: 'Main L', x: -3, z: 2 }, { channels: [], label: 'Spot', x: 1, z: 1 }, { label: '', x: 0, z: 0 }] });
  assert.deepEqual(d.mics.map(m => [m.ch, m.name]), [[1, 'Main L'], [2, 'Main L'], [1, 'Spot'], [2, 'Mic']]);
  assert.equal(d.confidence, 'medium');
  // A stereo pair on one stand: both rows take the placement that lists both channels.
  const pair = await build({ channels: [{ ch: 5, source: 'Vc L' }, { ch: 6, source: 'Vc R' }] }, { placements: [{ channels: [5, 6], label: 'bar', x: 4, z: 3 }] });
  assert.deepEqual(pair.mics.map(m => [m.x, m.z, m._src]), [[4, 3, 'plot'], [4, 3, 'plot']]);
  assert.deepEqual([(await build(null, null)).confidence, (await build({ channels: [] }, null)).confidence], ['low', 'high']);
});

test('players, risers, facing and gobos from the plot', async () => {
  const plot = {
    notes: 'RiserHeight = 10" under the cello',
    placements: [],
    performers: [
      { instrument: 'Cello', x: 3, z: 2, count: 1, facing_deg: null, riser_height_in: null },
      { instrument: 'Violin', x: -2, z: 2, count: 0, facing_deg: null, riser_height_in: 8, riser_w_ft: null, riser_angle_deg: -30 },
      { instrument: 'Viola', x: 40, z: -50, count: 1, facing_deg: 0, riser_height_in: 8, riser_angle_deg: 200 },
      { instrument: '', x: 0, z: 4, count: 1 },
      { instrument: 'Choir', x: 0, z: 30, count: 100 },
      { instrument: 'Ghost', x: null, z: 3, count: 1 },
    ],
    panels: Array.from({ length: 70 }, (_, i) => ({ label: i ? 'Flat' : '', x: i - 30, z: 10, w_ft: i ? 3 : null, d_ft: null, angle_deg: null }))
      .concat([{ label: 'no place', x: null, z: 1 }]),
  };
  const d = await build(null, plot);
  const single = d.instruments.filter(c => c.id.startsWith('doc_p'));
  assert.deepEqual(single.map(c => [c.id, c.label, c.x, c.z, c.riser, c.facing, c.ww]), [
    ['doc_p0', 'Cello', 3, 2, { h: 0.833, w: 4, d: 4, a: 0 }, undefined, 2.4],
    ['doc_p1', 'Violin', -2, 2, { h: 0.667, w: 4, d: 4, a: -30 }, -30, 2.4],
    ['doc_p2', 'Viola', 32, -40, { h: 0.667, w: 4, d: 4, a: 180 }, 0, 2.4],
    ['doc_p3', 'Player', 0, 4, { h: 0.833, w: 4, d: 4, a: 0 }, undefined, 2.4],
  ]);
  const block = d.instruments.filter(c => c.label === 'Choir');
  assert.equal(block.length, 40);
  assert.ok(block.every(c => !c.riser && c.facing === undefined && /^sk_s4_\d+$/.test(c.id)));
  assert.equal(d.panels.length, 60);
  assert.deepEqual([d.panels[0].label, d.panels[0].w, d.panels[0].d, d.panels[0].h, d.panels[1].label, d.panels[1].w], ['gobo', 4, 0.5, 6.5, 'Flat', 3]);
  assert.equal(d.notes[0], 'Risers: Cello 10", Violin 8", Viola 8", Player 10"');
});

test('a placement\'s aim and pattern go to the microphones drawn there, and the session reader wraps them', async () => {
  const list = { channels: [{ ch: 1, source: 'ORTF L' }, { ch: 2, source: 'ORTF R' }, { ch: 3, source: 'Spot' }, { ch: 4, source: 'Room' }] };
  const plot = {
    setting: 'concert_stage', placements: [
      { channels: [1], label: 'L', x: -0.3, z: 5, height: 10, aim: -55, pattern: 'Cardioid' },
      { channels: [2], label: 'R', x: 0.3, z: 5, height: 10, aim: 415, pattern: 'card.' },
      { channels: [3], label: 'Spot', x: 4, z: 20, height: 6 },
    ],
  };
  const r = await page.evaluate(([l, p]) => {
    const d = _docBuildSession(l, p);
    const rec = readLiveSessionRecord({ mics: d.mics.map(_draftMicCopy) });
    const facing = m => [m.name, m.aim, m.pattern];
    return { draft: d.mics.map(facing), read: rec.mics.map(facing) };
  }, [list, plot]);
  assert.deepEqual(r.draft, [['ORTF L', -55, 'Cardioid'], ['ORTF R', 415, 'card.'], ['Spot', undefined, undefined], ['Room', undefined, undefined]]);
  assert.deepEqual(r.read, [['ORTF L', -55, 'cardioid'], ['ORTF R', 55, 'cardioid'], ['Spot', undefined, undefined], ['Room', undefined, undefined]]);
});
