// Canned replies of demo mode, chosen by the schema the request carries.

import { useMetric } from '../00-base/units.js';
import { DEFAULT_STAGE, importStageSize } from '../model/records.js';
import { SCHEMA_BRIEF, SCHEMA_DOC_LIST, SCHEMA_DOC_PLOT, SCHEMA_MIC_FINAL, SCHEMA_MIC_OBS, SCHEMA_SKETCH } from './schemas.js';

const _SECTION_LABELS = {
  violin_I: 'Violins I', violin_II: 'Violins II', viola: 'Violas', cello: 'Cellos', bass: 'Basses',
  woodwinds: 'Woodwinds', brass: 'Brass', percussion: 'Percussion', harp: 'Harp', piano: 'Piano',
  main_array: 'Main array', room: 'Room',
};

export function demoSectionLabel(key) {
  if (key === null || key === undefined || key === '') return '';
  const k = String(key);
  if (Object.prototype.hasOwnProperty.call(_SECTION_LABELS, k)) return _SECTION_LABELS[k];
  return k.replace(/_/g, ' ');
}

// The import dialog's stage size (its fields in the plan's units), in feet: 66 × 46 ft where a
// field is missing, unreadable or out of range.
function _demoStageSize() {
  const read = (id, which, fallback) => {
    const el = document.getElementById(id);
    return importStageSize(el ? el.value : '', which, fallback, useMetric);
  };
  return { W: read('ctx_w', 'w', DEFAULT_STAGE.w), D: read('ctx_d', 'd', DEFAULT_STAGE.d) };
}

// A length scaled to the stage, rounded to one decimal.
function _d1(v) { return Number(v.toFixed(1)); }

function _demoObservations(W, D) {
  const m = (name, type, side, section, x, z, h, conf, notes) => ({
    name, type, side, section, x_estimate_ft: x, z_estimate_ft: z, height_ft: h, confidence: conf, visual_notes: notes,
  });
  return [
    m('Main L', 'flown', 'left', 'main_array', -_d1(W * 0.05), _d1(D * 0.13), 14, 'high', 'Decca tree — L (demo)'),
    m('Main C', 'flown', 'center', 'main_array', 0, _d1(D * 0.17), 14.5, 'high', 'Decca tree — C (demo)'),
    m('Main R', 'flown', 'right', 'main_array', _d1(W * 0.05), _d1(D * 0.13), 14, 'high', 'Decca tree — R (demo)'),
    m('Out L', 'flown', 'left', 'outrigger', -_d1(W * 0.3), _d1(D * 0.15), 13, 'medium', 'Outrigger — L (demo)'),
    m('Out R', 'flown', 'right', 'outrigger', _d1(W * 0.3), _d1(D * 0.15), 13, 'medium', 'Outrigger — R (demo)'),
    m('WW', 'tall_boom', 'center', 'woodwinds', 0, _d1(D * 0.48), 9, 'medium', 'Woodwind spot (demo)'),
    m('Horns', 'tall_boom', 'left', 'brass', -_d1(W * 0.15), _d1(D * 0.63), 9, 'medium', 'Horn spot (demo)'),
  ];
}

const _DEMO_BRIEF_CHANNELS = [
  [1, 'Main L', 'Schoeps MK2H', 'Suspended / Flown', "12'", 'tree L'],
  [2, 'Main C', 'Schoeps MK2H', 'Suspended / Flown', "12'6\"", 'tree C, 1 ft forward'],
  [3, 'Main R', 'Schoeps MK2H', 'Suspended / Flown', "12'", 'tree R'],
  [4, 'Out L', 'Schoeps MK22', 'Suspended / Flown', "11'", 'outrigger L'],
  [5, 'Out R', 'Schoeps MK22', 'Suspended / Flown', "11'", 'outrigger R'],
  [6, 'Vln I', 'Schoeps MK4', 'Tall boom', "8'6\"", 'section spot'],
  [7, 'Vln II', 'Schoeps MK4', 'Tall boom', "8'6\"", 'section spot'],
  [8, 'Vla', 'Schoeps MK4', 'Tall boom', "8'6\"", 'section spot'],
  [9, 'Vc', 'Schoeps MK4', 'Regular boom', "6'", 'section spot'],
  [10, 'Db', 'AKG C414', 'Short boom', "5'", 'principal only'],
  [11, 'WW L', 'DPA 4011', 'Tall boom', "9'", 'woodwind pair L'],
  [12, 'WW R', 'DPA 4011', 'Tall boom', "9'", 'woodwind pair R'],
  [13, 'Hn', 'Schoeps MK41', 'Tall boom', "9'", 'behind the horns'],
  [14, 'Tp', 'Schoeps MK41', 'Tall boom', "9'6\"", 'trumpets'],
  [15, 'Tb', 'Schoeps MK41', 'Tall boom', "9'6\"", 'trombones + tuba'],
  [16, 'Timp', 'Neumann KM184', 'Tall boom', "8'", 'timpani'],
  [17, 'Harp', 'Neumann KM184', 'Short boom', "5'", 'harp'],
  [18, 'Choir L', 'DPA 4006', 'Suspended / Flown', "11'", 'choir front row, angled down'],
  [19, 'Choir C', 'DPA 4006', 'Suspended / Flown', "11'", 'choir centre'],
  [20, 'Choir R', 'DPA 4006', 'Suspended / Flown', "11'", 'choir front row, angled down'],
  [21, 'Hall L', 'Schoeps MK2', 'Suspended / Flown', "14'", 'ambience pair, 20 ft into the hall'],
  [22, 'Hall R', 'Schoeps MK2', 'Suspended / Flown', "14'", 'ambience pair'],
];

const _DEMO_LIST_CHANNELS = [
  [1, 'Main L', 'MKH 8020', 'Tall Stand', 'Pre-1', '36', "7'4\"", '52" L-R'],
  [2, 'Main C', 'MKH 8020', 'Tall Stand', 'Pre-2', '36', '//', "1' forward"],
  [3, 'Main R', 'MKH 8020', 'Tall Stand', 'Pre-3', '36', '//', ''],
  [4, 'Vln L', 'SF-2', 'Regular Boom', 'Pre-4', '45', "5'9\"", '8.5" wide'],
  [5, 'Vln R', 'SF-2', '// stereo bar', 'Pre-5', '45', '//', '//'],
  [6, 'Cello L', 'SF-2', 'Regular Boom', 'Pre-6', '45', "4'8\"", '9.5" wide'],
  [7, 'Cello R', 'SF-2', '// stereo bar', 'Pre-7', '45', '//', '//'],
  [8, '', '', '', 'Pre-8', '', '', ''],
  [9, 'Surr L', '4006A', 'Tall Stand', 'Pre-9', '36', "6'6\"", ''],
  [10, 'Surr R', '4006A', 'Tall Stand', 'Pre-10', '36', '//', ''],
];

export function _demoRecord(schema) {
  const { W, D } = _demoStageSize();
  if (schema === SCHEMA_MIC_OBS) {
    return {
      description: 'DEMO — sample orchestral setup: Decca tree over the podium, outriggers, woodwind and brass spots.',
      confidence: 'high',
      mics: _demoObservations(W, D),
    };
  }
  if (schema === SCHEMA_MIC_FINAL) {
    return {
      description: 'DEMO — synthesised sample setup',
      confidence: 'high',
      mics: _demoObservations(W, D).map((o, i) => ({
        ch: i + 1, name: o.name, stand: o.type === 'flown' ? 'Suspended / Flown' : 'Regular Boom',
        height: o.height_ft, x: o.x_estimate_ft, z: o.z_estimate_ft, reasoning: 'demo', notes: o.visual_notes,
      })),
    };
  }
  if (schema === SCHEMA_SKETCH) {
    const mic = (ch, name, x) => ({ ch, name, model: 'Schoeps MK2H', stand: 'Suspended / Flown', height: 14, x, z: _d1(D * 0.13), notes: 'demo' });
    return {
      orientation: 'audience at bottom',
      stage: { width: W, depth: D },
      mics: [mic(1, 'Main L', -_d1(W * 0.05)), mic(2, 'Main R', _d1(W * 0.05))],
      sections: [
        { label: 'Vln I', x: -_d1(W * 0.2), z: _d1(D * 0.25), count: 14, spanW: _d1(W * 0.25), spanD: _d1(D * 0.3) },
        { label: 'Vc', x: _d1(W * 0.2), z: _d1(D * 0.25), count: 9, spanW: _d1(W * 0.2), spanD: _d1(D * 0.25) },
      ],
      notes: 'DEMO — sample reading of a sketch',
      confidence: 'medium',
    };
  }
  if (schema === SCHEMA_BRIEF) {
    return {
      summary: 'DEMO — a Decca tree with outriggers over a full symphony, string and wind spots, brass, timpani, harp, three choir mics and a hall pair: 22 channels.',
      ensemble: 'american',
      venue: 'hall',
      channels: _DEMO_BRIEF_CHANNELS.map(([ch, source, mic, stand, height, comments]) => ({
        ch, source, mic, stand, preamp: '', gain: '', height, comments,
      })),
      notes: [
        'Hang the tree first and listen to it alone before the spots go up.',
        'Choir mics 6–8 ft in front of the first riser, tilted at the back rows.',
        'Outriggers level with the tree; bring them in if the strings sound wide.',
        'Delay the spots to the tree from the input list once the heights are set.',
      ],
    };
  }
  if (schema === SCHEMA_DOC_LIST) {
    return {
      header: { title: 'DEMO — Duo session: Violin & Cello', date: '', venue: 'Studio A (demo)', people: '', format: '96k / 24-bit' },
      channels: _DEMO_LIST_CHANNELS.map(([ch, source, mic, stand, preamp, gain, height, comments]) => ({
        ch, source, mic, stand, preamp, fader: '', gain, height, comments,
      })),
      extras: 'Demo data — nothing was uploaded',
    };
  }
  if (schema === SCHEMA_DOC_PLOT) {
    const place = (ch, label, x, z) => ({ channels: [ch], label, x, z, height: null });
    const gobo = (x, z, angle) => ({ label: 'gobo', x, z, w_ft: 3.5, d_ft: 0.6, angle_deg: angle });
    return {
      setting: 'studio',
      orientation: 'demo',
      reference: 'the tape line in front of the players (demo)',
      placements: [
        place(1, 'L', -2.2, -3.3), place(2, 'C', 0, -2.8), place(3, 'R', 2.2, -3.3),
        place(4, 'Vln L', -2, -0.4), place(5, 'Vln R', -1.3, -0.4),
        place(6, 'Vc L', 1.5, -0.1), place(7, 'Vc R', 2.3, -0.1),
        place(9, 'Surr L', -7.5, -17), place(10, 'Surr R', 7.5, -17),
      ],
      performers: [
        { instrument: 'Violin', x: -2.8, z: 2, count: 1, facing_deg: -35, riser_height_in: 10, riser_w_ft: 4, riser_d_ft: 4, riser_angle_deg: null },
        { instrument: 'Cello', x: 3.7, z: 1.8, count: 1, facing_deg: 35, riser_height_in: 10, riser_w_ft: 4, riser_d_ft: 4, riser_angle_deg: 6 },
      ],
      panels: [gobo(-6.5, 6, -50), gobo(0, 8.5, 0), gobo(6.5, 6, 50)],
      notes: 'DEMO — sample plot reading',
      confidence: 'medium',
    };
  }
  return { description: 'DEMO — sample result', confidence: 'medium', mics: [], instruments: [], layout: [], channels: [] };
}

export function _demoResponse(blocks, options) {
  return JSON.stringify(_demoRecord(options ? options.schema : undefined));
}
