// Ensemble and microphone templates and the Templates dialog (#templatesModal).
// Each apply is one undoable edit. Saved halls share the dialog; they live in halls.js.

import { guarded } from '../00-base/faults.js';
import { ensurePart } from '../00-base/parts.js';
import { toast } from '../00-base/toasts.js';
import { useMetric } from '../00-base/units.js';
import { commitEdit } from '../01-session/commit.js';
import { changeLayout, changeMics, changeVenueWithin } from '../01-session/edits.js';
import { sampleMics } from '../01-session/sample.js';
import { INSTRUMENTS, INST_SECTIONS, instrumentsOriginal } from '../01-session/sections.js';
import { mics, PAIRS } from '../01-session/state.js';
import { playerPart } from '../model/hearing.js';
import { aimToward, sourceOf } from '../model/paths.js';
import { recordCopy, copyPairs, highestChannel } from '../model/records.js';
import { escHtml } from '../model/text.js';
import { inRoundMetres, metricRound } from '../model/units.js';
import { plural } from '../model/values.js';
import { _genChamber, _genPhillyStrings, _genStringOrch } from './generators.js';
import { renderHallCards } from './halls.js';
import { _clearChairSelection, closeTemplatesModal } from './templates-modal.js';
import { tellSeatingOffStage } from './stageplot.js';

export const ENSEMBLE_TEMPLATES = {
  american: {
    name: 'Symphony — American seating (default)',
    desc: 'VlnI · VlnII · Vla · Vc fanned clockwise around the podium, basses behind cellos right. The standard modern layout.',
    gen: () => instrumentsOriginal.map(recordCopy),
  },
  philly: {
    name: 'Symphony — Antiphonal',
    desc: 'Violins divided L/R (Philadelphia style), cellos inner-left, basses left. Suits earlier repertoire such as Mozart and Beethoven, where the violin lines answer each other.',
    gen: () => _genPhillyStrings(),
  },
  chamber: {
    name: 'Chamber Orchestra (~33)',
    desc: 'Strings 6/5/4/4/2, double winds, 2 Hn, 2 Tp, timpani. Roughly the band Haydn or Mozart wrote for.',
    gen: () => _genChamber(),
  },
  strings: {
    name: 'String Orchestra (~29)',
    desc: 'Strings only, 8/7/6/5/3 with antiphonal violins.',
    gen: () => _genStringOrch(),
  },
};

// A template microphone whose model is in the catalogue takes its pattern from there (see
// micPatternSource); `pattern` is given only for a model the catalogue lacks (its usual setting).
// `aim` (degrees, 0 upstage) when it is not 0.
function _withAim(m, aim, pattern) {
  if (pattern) m.pattern = pattern;
  if (aim) m.aim = aim;
  return m;
}

function _tmsMic(ch, name, model, stand, height, x, z, gain, color, notes, pattern) {
  return _withAim({ ch, name, model, stand, height, x, z, gain, color, notes, preamp: 'M701-' + ch }, 0, pattern);
}
function _tplMic(ch, name, model, stand, height, x, z, notes, color, aim) {
  const m = { name, model, stand, height, x, z, notes, color: color || '#5599dd' };
  if (ch != null) m.ch = ch;
  return _withAim(m, aim);
}

// Half the ORTF spacing of 17 cm, in feet.
const _ORTF_HALF_FT = 0.085 / 0.3048;

// The sample set-up's aims where they are not 0: the surround pair faces the rear corners of the hall.
const _SAMPLE_AIMS = Object.freeze({ s6: -135, s7: 135 });

export const MIC_TEMPLATES = {
  tms: {
    name: 'TMS Standard — Mains + Outriggers (30)',
    desc: 'Tessmoor Symphony house setup: main pair flanking the podium + MK22 outriggers on the downstage line, horns house-right, full spot complement. Channels/models/gains from the working input list; positions from the house mic plot.',
    pairs: [[0, 1]],
    mics: [
      _tmsMic(1, 'Main L', 'Schoeps MK2H', 'Hanger', 9.75, -3, 4, 38, '#5599dd', 'Flown main pair — L'),
      _tmsMic(2, 'Main R', 'Schoeps MK2H', 'Hanger', 9.75, 3, 4, 38, '#5599dd', 'Flown main pair — R'),
      _tmsMic(3, 'Out L', 'Schoeps MK22', 'Hanger', 9.08, -17, 4, 38, '#5599dd', 'Outrigger — L'),
      _tmsMic(4, 'Out R', 'Schoeps MK22', 'Hanger', 9.17, 17, 4, 38, '#5599dd', 'Outrigger — R'),
      _tmsMic(5, 'Vln 1', 'Schoeps MK4', 'Regular Boom', 8, -10, 11, 32, '#c8a96e', 'Section spot'),
      _tmsMic(6, 'Vln 2', 'Schoeps MK4', 'Regular Boom', 8, 8, 11, 32, '#c8a96e', 'Section spot'),
      _tmsMic(7, 'Cello', 'Schoeps MK4', 'Regular Boom', 8, 5, 15, 32, '#c8a96e', 'Section spot'),
      _tmsMic(8, 'Viola', 'Schoeps MK4', 'Regular Boom', 8, -4, 15, 32, '#c8a96e', 'Section spot'),
      _tmsMic(9, 'Bass (Princ.)', 'AKG 414', 'Short Boom', 5, 24, 25, 34, '#c8a96e', 'Principal bass', 'cardioid'),
      _tmsMic(10, 'Flute', 'DPA 4011', 'Regular Boom', 8, -2.5, 24, 35, '#7eb8c9', '', 'cardioid'),
      _tmsMic(11, 'Oboe', 'DPA 4011', 'Regular Boom', 8, 2, 24, 35, '#7eb8c9', '', 'cardioid'),
      _tmsMic(12, 'E Horn', 'Schoeps MK41', 'Regular Boom', 8, 5, 24.5, 32, '#7eb8c9', ''),
      _tmsMic(13, 'Bass Clar', 'Schoeps MK41', 'Regular Boom', 8, -5.5, 27, 32, '#7eb8c9', ''),
      _tmsMic(14, 'Clarinet', 'Neumann KM184', 'Regular Boom', 8, -2, 27, 32, '#7eb8c9', ''),
      _tmsMic(15, 'Bassoon', 'Neumann KM184', 'Regular Boom', 8, 2, 27, 32, '#7eb8c9', ''),
      _tmsMic(16, 'Contrabassoon', 'Shure KSM137', 'Regular Boom', 8, 5.5, 27.5, 32, '#7eb8c9', ''),
      _tmsMic(17, 'Horn 3-4', 'Neumann TLM170', 'Regular Boom', 9, 15, 29.5, 46, '#d4b030', ''),
      _tmsMic(18, 'Horn 1-2', 'Neumann TLM170', 'Regular Boom', 9, 11, 31, 46, '#d4b030', ''),
      _tmsMic(19, 'Trumpets', 'AT4033', 'Regular Boom', 9, -2, 40, 24, '#d4b030', '', 'cardioid'),
      _tmsMic(20, 'Trombones', 'AT4033', 'Regular Boom', 9, 3, 40, 24, '#d4b030', '', 'cardioid'),
      _tmsMic(21, 'Harp 1', 'Shure KSM137', 'Regular Boom', 6, -18, 20, 30, '#b090d8', ''),
      _tmsMic(22, 'Harp 2', 'Shure KSM137', 'Regular Boom', 6, -21, 22, 30, '#b090d8', ''),
      _tmsMic(23, 'Celeste', 'Shure KSM137', 'Short Boom', 5, -13, 30, 27, '#a8c8b8', ''),
      _tmsMic(24, 'Timp', 'Shure KSM137', 'Regular Boom', 8, 12, 42, 26, '#9a9888', ''),
      _tmsMic(25, 'Perc 1', 'Shure KSM137', 'Regular Boom', 8, -18, 42, 22, '#9a9888', ''),
      _tmsMic(26, 'Perc 2', 'Shure KSM137', 'Regular Boom', 8, -14.5, 42, 22, '#9a9888', ''),
      _tmsMic(27, 'Perc 3', 'Shure KSM137', 'Regular Boom', 8, -11, 42, 22, '#9a9888', ''),
      _tmsMic(28, 'Perc 4', 'Shure KSM137', 'Regular Boom', 8, -7.5, 42, 22, '#9a9888', ''),
      _tmsMic(29, 'Perc 5', 'Shure KSM137', 'Regular Boom', 8, -4, 42, 22, '#9a9888', ''),
      _tmsMic(30, 'BD', 'AKG 414', 'Short Boom', 5, -21, 43, 22, '#9a9888', 'Bass drum', 'cardioid'),
    ],
  },
  decca: {
    name: 'Decca Tree + Outriggers',
    desc: 'The orchestral standard: 3 omnis on a tree over the podium plus wide flanks. Tree L and R are the stereo pair; the centre mic is not part of its two-channel recording angle.',
    pairs: [[0, 2]],
    mics: [
      _tplMic(1, 'Tree L', 'Schoeps MK2H', 'Suspended / Flown', 11, -3.5, 6, 'Decca tree — L'),
      _tplMic(2, 'Tree C', 'Schoeps MK2H', 'Suspended / Flown', 11, 0, 7.5, 'Decca tree — C (slightly fwd); not part of the L/R pair\'s recording angle'),
      _tplMic(3, 'Tree R', 'Schoeps MK2H', 'Suspended / Flown', 11, 3.5, 6, 'Decca tree — R'),
      _tplMic(4, 'Out L', 'Schoeps MK2H', 'Suspended / Flown', 11, -16, 8, 'Outrigger — L'),
      _tplMic(5, 'Out R', 'Schoeps MK2H', 'Suspended / Flown', 11, 16, 8, 'Outrigger — R'),
    ],
  },
  ortf: {
    name: 'ORTF Pair',
    desc: 'Near-coincident cardioid pair — compact, natural image for chamber forces.',
    pairs: [[0, 1]],
    mics: [
      _tplMic(1, 'ORTF L', 'Schoeps MK4', "Manfrotto 12'", 10, -_ORTF_HALF_FT, 5, 'ORTF 110° / 17cm — L', null, -55),
      _tplMic(2, 'ORTF R', 'Schoeps MK4', "Manfrotto 12'", 10, _ORTF_HALF_FT, 5, 'ORTF 110° / 17cm — R', null, 55),
    ],
  },
  ab: {
    name: 'Spaced AB Pair + C',
    desc: 'Wide omni pair with centre fill — big, spacious mains. AB L and R are the stereo pair; the centre fill is not part of its two-channel recording angle.',
    pairs: [[0, 1]],
    mics: [
      _tplMic(1, 'AB L', 'Schoeps MK2H', 'Suspended / Flown', 12, -6, 7, 'Spaced AB — L'),
      _tplMic(2, 'AB R', 'Schoeps MK2H', 'Suspended / Flown', 12, 6, 7, 'Spaced AB — R'),
      _tplMic(3, 'AB C', 'Schoeps MK2H', 'Suspended / Flown', 12, 0, 7.5, 'Centre fill (-3 to -6dB)'),
    ],
  },
  surround9: {
    name: 'Surround / Atmos Bed (9)',
    desc: 'Tree, outriggers, surrounds and wide ambients — full immersive bed. The tree\'s L and R are the stereo pair; its centre mic is not part of the two-channel recording angle.',
    pairs: [[0, 2]],
    // Read from the sample set-up each time the template is used.
    get mics() { return sampleMics.map(m => _withAim(Object.assign({}, m), _SAMPLE_AIMS[m.id])); },
  },
  spots: {
    name: '+ Orchestral Spot Package',
    desc: 'ADDS 7 typical section spots to your existing mains (WW, Hn, brass, timp, harp, basses).',
    append: true,
    // What each spot is there for, as the parts of the hearing model (a player's instrument):
    // each spot stands where the house plot puts it and is aimed and tilted at the centre of those
    // players as the stage is seated when it is added (see _aimedAtPlayers).
    aimAt: [['flute', 'piccolo', 'oboe', 'englishhorn'], ['clarinet', 'bassclarinet', 'bassoon', 'contrabassoon'], ['horn'],
      ['trumpet', 'trombone'], ['timpani'], ['harp'], ['bass']],
    mics: [
      _tplMic(null, 'WW L', 'Schoeps MK4', "Manfrotto 12'", 9, -3, 24, 'Fl/Ob spot', '#c8a96e'),
      _tplMic(null, 'WW R', 'Schoeps MK4', "Manfrotto 12'", 9, 3, 24, 'Cl/Bn spot', '#c8a96e'),
      _tplMic(null, 'Hn', 'Schoeps MK4', "Manfrotto 12'", 10, -13, 34, 'Horn section', '#c8a96e'),
      _tplMic(null, 'Brass', 'Schoeps MK4', "Manfrotto 12'", 10, 8, 34, 'Tp/Tb', '#c8a96e'),
      _tplMic(null, 'Timp', 'Schoeps MK4', "Manfrotto 12'", 9, 0, 36, 'Timpani', '#c8a96e'),
      _tplMic(null, 'Harp', 'Schoeps MK4', 'Regular Boom', 5, -18, 20, 'Harp close', '#c8a96e'),
      _tplMic(null, 'Db', 'Schoeps MK4', 'Regular Boom', 6, 21, 26, 'Bass section', '#c8a96e'),
    ],
  },
};

// Cards show the microphone set-ups in this order, the house set-up last.
export const _MIC_TEMPLATE_ORDER = ['decca', 'ortf', 'ab', 'surround9', 'spots', 'tms'];

function _ownKey(table, key) {
  return typeof key === 'string' && Object.prototype.hasOwnProperty.call(table, key);
}

// The centre of the sources (sourceOf: their places and heights) of the players whose part (see
// playerPart) is one of `parts`, { x, z, y } in feet; null when none of them is seated.
function _partsCentre(players, parts) {
  let n = 0, x = 0, z = 0, y = 0;
  for (const p of players) {
    if (!parts.includes(playerPart(p, INST_SECTIONS).key)) continue;
    const s = sourceOf(p);
    n++; x += s.x; z += s.z; y += s.y;
  }
  return n ? { x: x / n, z: z / n, y: y / n } : null;
}

// How far in front of its players' centre (ft, toward the audience) a spot over a section stands.
const _SPOT_FRONT = 4;

// A template microphone for the players of `parts` (the record itself, changed): over their centre
// as seated, just in front of it, aimed and tilted at it; null when none of them is seated. One
// naming no players, or over a stage seating no one, keeps the template's place and aim.
function _aimedAtPlayers(m, parts, players, metric) {
  if (!parts || !players.length) return m;
  const centre = _partsCentre(players, parts);
  if (!centre) return null;
  const step = v => (metric ? metricRound(v, 0.1) : Math.round(v * 2) / 2);
  m.x = step(centre.x);
  m.z = step(centre.z - _SPOT_FRONT);
  return Object.assign(m, aimToward(m, centre));
}

// Pure: the microphones a template produces over the current list. Returns the new full list,
// the records added and the stereo pairs after it (`currentPairs` kept when adding, the
// template's own pairs with the ids its microphones were given); `now` makes the ids
// (now + "_t" + index). `players` (optional): the seating that a template's spots are aimed at;
// `metric`: the plan is in metres, and the template's figures are taken to round metric ones
// (inRoundMetres) before its spots are aimed.
export function _micTemplateResult(tpl, current, mode, now, currentPairs, players = [], metric = false) {
  const adding = !!tpl.append || mode === 'append';
  const base = adding ? highestChannel(current) : 0;
  const leftOut = [];
  const made = tpl.mics.map((e, k) => {
    const m = Object.assign({ preamp: '', gain: '', notes: '' }, e);
    m.id = now + '_t' + k;
    if (metric) inRoundMetres(m);
    const placed = _aimedAtPlayers(m, tpl.aimAt && tpl.aimAt[k], players, metric);
    if (!placed) leftOut.push(e.name);
    return placed;
  });
  // Channels run on over the spots kept.
  const added = made.filter(Boolean);
  added.forEach((m, i) => {
    const e = tpl.mics[made.indexOf(m)];
    const own = e.ch != null && e.ch !== '' && isFinite(Number(e.ch)) ? Number(e.ch) : i + 1;
    m.ch = base + own;
  });
  const own = (tpl.pairs || []).map(([a, b]) => [made[a], made[b]]).filter(([a, b]) => a && b).map(([a, b]) => [a.id, b.id]);
  return { adding, added, leftOut, list: adding ? current.concat(added) : added,
    pairs: (adding ? copyPairs(currentPairs) : []).concat(own) };
}


// Ends the chair selections and the group, and hides the floating selection bar.
export function applyEnsembleTemplate(key) {
  if (!_ownKey(ENSEMBLE_TEMPLATES, key)) return;
  const tpl = ENSEMBLE_TEMPLATES[key];
  const entry = changeLayout(null, { chairs: tpl.gen(), asIs: true, panels: [] });
  entry.room = changeVenueWithin('hall');
  const roomChanged = !!entry.room;
  _clearChairSelection();
  commitEdit(entry, { seating: true });
  closeTemplatesModal();
  const head = 'Seating applied: ' + tpl.name + ' (' + plural(INSTRUMENTS.length, 'position') + ')' + (roomChanged ? ' · room set to Concert hall' : '');
  if (!tellSeatingOffStage(head)) toast(head, 'ok', 3200);
}

export function applyMicTemplate(key, mode) {
  if (!_ownKey(MIC_TEMPLATES, key)) return;
  const tpl = MIC_TEMPLATES[key];
  const r = _micTemplateResult(tpl, mics, mode, Date.now(), PAIRS, INSTRUMENTS, useMetric);
  commitEdit(changeMics('mic template', r.list, r.pairs), { mics: true, selection: true });
  closeTemplatesModal();
  const n = r.added.length;
  const out = r.leftOut.length ? ' · left out ' + r.leftOut.join(', ') + ': none of their players is seated' : '';
  toast((r.adding ? 'Added' : 'Loaded') + ': ' + tpl.name + ' — ' + n + ' mic' + (n === 1 ? '' : 's') + out, out ? 'info' : 'ok', out ? 6000 : 2600);
}

function _tplCardHtml(name, desc, buttons) {
  return '<div class="tpl-card"><h4 class="tpl-name">' + escHtml(name) + '</h4><p>' + escHtml(desc) +
    '</p><div class="tpl-actions">' + buttons + '</div></div>';
}

// The cards never change, so they are made once, when the dialog first opens.
let _templateCardsMade = false;

function renderTemplateCards() {
  _templateCardsMade = true;
  const eg = document.getElementById('tplEnsembleGrid');
  if (eg) {
    eg.innerHTML = Object.keys(ENSEMBLE_TEMPLATES).map(k => {
      const t = ENSEMBLE_TEMPLATES[k];
      return _tplCardHtml(t.name, t.desc,
        '<button type="button" class="btn primary" data-command="applyEnsembleTemplate" data-arg="' + escHtml(k) + '" aria-label="' + escHtml('Apply seating: ' + t.name) + '">Apply seating</button>');
    }).join('');
  }
  const mg = document.getElementById('tplMicGrid');
  if (mg) {
    mg.innerHTML = _MIC_TEMPLATE_ORDER.map(k => {
      const t = MIC_TEMPLATES[k];
      // A screen reader names each button with the template it acts on.
      const named = words => ' aria-label="' + escHtml(words + ': ' + t.name) + '">' + escHtml(words) + '</button>';
      const btns = t.append
        ? '<button type="button" class="btn primary" data-command="appendMicTemplate" data-arg="' + escHtml(k) + '"' + named('Add to plot')
        : '<button type="button" class="btn primary" data-command="replaceMicTemplate" data-arg="' + escHtml(k) + '"' + named('Load fresh') +
          '<button type="button" class="btn" data-command="appendMicTemplate" data-arg="' + escHtml(k) + '"' + named('Add to existing');
      return _tplCardHtml(t.name, t.desc, btns);
    }).join('');
  }
}

export function openTemplatesModal() {
  ensurePart('templates-modal');
  if (!_templateCardsMade) {
    guarded('showing the templates', renderTemplateCards);   // the hall cards still show
  }
  guarded('showing the halls', renderHallCards);   // the other cards still show
  const m = document.getElementById('templatesModal');
  if (m) m.classList.add('active');
}

