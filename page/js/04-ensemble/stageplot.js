// The "Stage Plot" tab: the grouped chair list with positions, the gobo rows, adding chairs
// from the catalogue menu (the instrument table's chairs, model/instruments.js) or the custom
// form, removing, clearing and resetting the seating, and the seating reset snapshot that the
// view reset falls back on.

import { confirmPress, twoPress } from '../00-base/confirm.js';
import { renderUnlessHeld } from '../00-base/held.js';
import { useMetric } from '../00-base/units.js';
import { toast } from '../00-base/toasts.js';
import { commitEdit } from '../01-session/commit.js';
import { changeSeating, changeStage, changeStageWithin, moveItems } from '../01-session/edits.js';
import { INSTRUMENTS, INST_SECTIONS, instrumentsOriginal, putSection } from '../01-session/sections.js';
import { clearSelection, getStageD, getStageW, multiInstIds, PANELS, selectedId, selectedInstId, selectedPanel, setMultiSelection, setResetPoint, setSelection, VENUE } from '../01-session/state.js';
import { hideEditForm } from '../02-mics/form.js';
import { posFigure, posLabelShort } from '../02-mics/position.js';
import { removePanel, selectPanel } from '../03-stage/gobos.js';
import { hideSelectionBar, multiCount, showSelectionBar, updateMultiSelectionBar } from '../03-stage/select.js';
import { draw } from '../03-stage/view.js';
import { offstageSaid, playerUnread, unreadText } from '../model/hearing.js';
import { INSTRUMENT_POWER } from '../model/instruments.js';
import { RECORD_RANGES, SECTIONS_MAX, recordCopy, customSections, safeId } from '../model/records.js';
import { chairsOffStage, fitSeating } from '../model/seating-fit.js';
import { BUILTIN_SECTION_KEYS } from '../model/sections.js';
import { SESSION_CAPS } from '../model/session-record.js';
import { escHtml } from '../model/text.js';
import { FT_M, lengthFigureText, unitWord } from '../model/units.js';
import { plural, randChars, figureNote, num, typedFigure } from '../model/values.js';
import { _instrumentOptionsHtml, syncChairForm } from './chair-form.js';
import { newChairPlaces, _placeOnStage } from './places.js';

const _spClearConfirm = twoPress(3000, '⚠ Confirm?');   // clearing the stage plot

// The most chairs the custom form adds at once.
const _SP_ADD_MAX = 200;

function _hasSection(key) {
  return typeof key === 'string' && Object.prototype.hasOwnProperty.call(INST_SECTIONS, key);
}

// The section record for a key; strings stands in for keys the table does not hold.
export function sectionOf(key) {
  return _hasSection(key) ? INST_SECTIONS[key] : INST_SECTIONS.strings;
}

export function round1(v) { return Math.round(v * 10) / 10; }

// A plot holds as many players as a session file keeps (SESSION_CAPS.instruments), so that
// nothing it holds is left out when it is saved and opened again.
const _PLAYERS_MAX = SESSION_CAPS.instruments;

// How many of `n` new chairs of `label` the plot has room for: the notice says when that is fewer.
function _playersRoom(label, n) {
  const room = Math.max(0, _PLAYERS_MAX - INSTRUMENTS.length);
  if (room < n) {
    toast((room ? 'Added ' + room + ' of ' + n + ' ' + label + ' chairs: a' : 'No chair added: a') + ' plot holds at most ' +
      _PLAYERS_MAX.toLocaleString('en-US') + ' players (as many as a saved file keeps), and this one has ' +
      INSTRUMENTS.length.toLocaleString('en-US') + '.', 'err', 8000);
  }
  return Math.min(room, n);
}

// The stage's size as a notice writes it: "14.00 × 10.00 m", "46 × 32.8 ft".
function _stageSizeText(stage) {
  return lengthFigureText(stage.w, useMetric) + ' × ' + lengthFigureText(stage.d, useMetric) + ' ' + unitWord(useMetric);
}

// Parts as a notice names them: "Vln I 4 of 15", "Perc all 5", "Timp".
function _partsText(parts) {
  return parts.map(p => (p.label + ' ' + (p.n === p.of ? (p.of === 1 ? '' : 'all ' + p.of) : p.n + ' of ' + p.of)).trim()).join(', ');
}

/**
 * A seating just put in place (`head`: the notice of it) that the stage cannot hold says which
 * chairs stand off it, by part, and offers to draw it in (spaced to the players' footprints) or to
 * make the stage larger; where even their footprints do not fit it says which parts, and offers
 * only the larger stage. Nothing moves unasked. False when every chair stands on the stage (`head`
 * is then the caller's to say).
 */
export function tellSeatingOffStage(head) {
  const stage = { w: getStageW(), d: getStageD() };
  const off = chairsOffStage(INSTRUMENTS, stage);
  if (!off.length) return false;
  const n = off.reduce((s, p) => s + p.n, 0);
  const fit = fitSeating(INSTRUMENTS, stage, INST_SECTIONS, useMetric);
  const actions = fit.crowded.length ? [] : [{ label: 'Fit it to the stage', onClick: () => _fitSeating(stage) }];
  if (fit.stage.w <= RECORD_RANGES.stage[1] && fit.stage.d <= RECORD_RANGES.stage[1]) {
    actions.push({ label: 'Make the stage ' + _stageSizeText(fit.stage), onClick: () => _growStage(fit.stage) });
  }
  const crowded = fit.crowded.length ? ' It cannot hold them even at their footprints: ' + plural(fit.crowded.reduce((s, p) => s + p.n, 0), 'chair') +
    ' would stand nearer a neighbour than their footprints allow (' + _partsText(fit.crowded) + ').' : '';
  toast(head + ' — ' + n + ' of ' + plural(INSTRUMENTS.length, 'chair') + ' stand off the ' + _stageSizeText(stage) +
    ' stage: ' + _partsText(off) + '. Nothing was moved.' + crowded, 'info', 0, actions);
  return true;
}

// The seating drawn in and spaced to the players' footprints, as one step; where the stage can
// no longer hold it (the seating or the stage changed since the offer), said and nothing moved.
function _fitSeating(stage) {
  const fit = fitSeating(INSTRUMENTS, stage, INST_SECTIONS, useMetric);
  if (fit.crowded.length) {
    toast('The ' + _stageSizeText(stage) + ' stage cannot hold the seating at its players\u2019 footprints (' + _partsText(fit.crowded) +
      '): nothing was moved.', 'err', 8000);
    return;
  }
  moveItems(fit.moves, { seating: true });
  toast('Seating drawn in to fit the ' + _stageSizeText(stage) + ' stage: ' + plural(fit.moves.length, 'chair') +
    ' moved, each on the stage and clear of its neighbours\u2019 footprints.', 'ok', 6000);
}

function _growStage(size) {
  const entry = changeStage(size);
  if (entry) commitEdit(entry, { stage: true });
  toast('Stage made ' + _stageSizeText(size) + ': every chair stands on it.', 'ok', 4000);
}

// A depth (ft) rounded up to a figure of the plan's units: the half metre, or the foot.
function _roundDepthUp(ft) {
  return useMetric ? Math.ceil(ft * FT_M * 2 - 1e-9) / 2 / FT_M : Math.ceil(ft - 1e-9);
}

// `n` new chairs of `label` in `section` (ids from `idOf(i)`, made unique on the stage), each where
// newChairPlaces puts it on the seating and the stage as they are now, added as one edit; with
// `deeper`, the stage made deep enough for those it had no room for, in the same edit.
function _putNewChairs(label, section, n, idOf, deeper, instrument) {
  const stage = { w: getStageW(), d: getStageD() };
  const places = newChairPlaces(INSTRUMENTS, label, section, n, stage, useMetric);
  const taken = new Set(INSTRUMENTS.map(c => c.id));
  const added = places.map((at, i) => {
    let id = idOf(i);
    while (taken.has(id)) id = idOf(i) + '_' + randChars(4);
    taken.add(id);
    const chair = Object.assign({ id, label, section }, at, instrument ? { instrument } : {});
    delete chair.behind;
    return chair;
  });
  const entry = changeSeating('add ' + label, INSTRUMENTS.concat(added));
  if (deeper) {
    const need = Math.max(...places.map(p => p.z + Math.max(p.ww, p.wd) / 2));
    entry.stage = changeStageWithin({ w: stage.w, d: Math.max(stage.d, _roundDepthUp(need)) });
  }
  commitEdit(entry, { seating: true });
  const off = added.filter(c => !_placeOnStage(c, { w: getStageW(), d: getStageD() })).length;
  if (off) {
    toast((off === added.length ? (n === 1 ? 'The new ' : 'The ' + n + ' new ') + label : off + ' of the ' + n + ' new ' + label) +
      ' stand' + (off === 1 && n === 1 ? 's' : '') + ' off the ' + _stageSizeText({ w: getStageW(), d: getStageD() }) + ' stage' +
      (places.some(p => p.behind) ? ', behind it.' : ', beside their own part.'), 'info', 6000);
  }
}

// Adds `n` new chairs of `label` in `section` (ids from `idOf(i)`) where newChairPlaces puts them,
// as many as the plot has room for. Where the stage has no free place for them, nothing is added
// yet: the notice says so and offers to make the stage deep enough for them, or to place them
// behind it. True when they are added, 'offered' when the notice offers them a place, false when
// nothing is added or offered. `instrument`, where given, is the key of the
// instrument the new chairs play, whatever their label says.
function _addNewChairs(label, section, n, idOf, instrument) {
  n = _playersRoom(label, n);
  if (!n) return false;
  const stage = { w: getStageW(), d: getStageD() };
  const places = newChairPlaces(INSTRUMENTS, label, section, n, stage, useMetric);
  if (!places.some(p => p.behind)) {
    _putNewChairs(label, section, n, idOf, false, instrument);
    return true;
  }
  const them = n === 1 ? 'it' : 'them';
  const need = _roundDepthUp(Math.max(...places.map(p => p.z + Math.max(p.ww, p.wd) / 2)));
  const actions = [];
  if (need <= RECORD_RANGES.stage[1]) {
    actions.push({ label: 'Make the stage ' + lengthFigureText(need, useMetric) + ' ' + unitWord(useMetric) + ' deep',
      onClick: () => _putNewChairs(label, section, n, idOf, true, instrument) });
  }
  actions.push({ label: 'Place ' + them + ' behind it', onClick: () => _putNewChairs(label, section, n, idOf, false, instrument) });
  toast('No room on the ' + _stageSizeText(stage) + ' stage for ' + (n === 1 ? 'the new ' + label : n + ' new ' + label) +
    ': nothing added yet.', 'err', 0, actions);
  return 'offered';
}

function _stageHalfW() {
  const w = Number(getStageW());
  return isFinite(w) && w > 0 ? w / 2 : 33;
}

// Pure: the position text of a row of several chairs (their x span), in the plan's units.
function _spSpanText(xs, venue, halfW) {
  const lo = Math.min.apply(null, xs), hi = Math.max.apply(null, xs);
  if (venue === 'studio') {
    const side = v => (v < 0 ? 'L' : 'R');
    return posFigure(lo) + ' ' + side(lo) + ' – ' + posFigure(hi) + ' ' + side(hi);
  }
  return _fromLeft(halfW + lo) + '–' + _fromLeft(halfW + hi) + ' from L edge' + _beyondSides(lo, hi, halfW);
}

// A place from the stage's left edge, signed: a chair left of the edge stands at "−0.92 m".
function _fromLeft(ft) {
  return (ft < -0.005 ? '\u2212' : '') + posFigure(ft);
}

// The words that mark a part beyond an edge of the stage (xs from lo to hi, ft from the centre line).
function _beyondSides(lo, hi, halfW) {
  const sides = [lo < -halfW ? 'L' : '', hi > halfW ? 'R' : ''].filter(Boolean);
  return sides.length ? ' \u26a0 beyond the ' + sides.join(' and ') + ' edge' : '';
}

// Pure: the position text of a single chair, in the plan's units.
function _spPosText(x, z, venue, halfW) {
  let xp;
  if (Math.abs(x) < 0.05) xp = 'CL';
  else if (venue === 'studio') xp = posFigure(x) + ' ' + (x < 0 ? 'L' : 'R');
  else xp = _fromLeft(halfW + x) + ' from L edge' + _beyondSides(x, x, halfW);
  let zp;
  if (venue === 'studio') zp = posFigure(z) + (z >= 0 ? ' BEHIND' : ' FRONT');
  else zp = posFigure(z) + (z >= 0 ? ' UPSTAGE' : ' off') + (z > num(getStageD()) ? ' \u26a0 beyond the back' : '');
  return xp + ' · ' + zp;
}

export function saveResetSnapshot() {
  setResetPoint({ seating: INSTRUMENTS.map(recordCopy) });
}

function _spSectionOrder() {
  const order = BUILTIN_SECTION_KEYS.slice();
  for (const k of Object.keys(INST_SECTIONS)) if (order.indexOf(k) < 0) order.push(k);
  return order;
}

// The groups of the list opened to their chairs, by section key and label ("strings\nVln I").
const _spOpen = new Set();

/** Opens a group of the list to its chairs, or closes it. */
export function spToggleGroup(event, key) {
  if (event && event.stopPropagation) event.stopPropagation();
  if (_spOpen.has(key)) _spOpen.delete(key); else _spOpen.add(key);
  buildStagePlotPanel();
}

// A chair whose label says offstage, or that stands past the stage's edge, left on the stage: said.
function _spOnStageHtml(list) {
  const stage = { w: getStageW(), d: getStageD() }, said = list.map(c => offstageSaid(c, stage)).find(Boolean);
  return said ? '<span class="sp-row-unread" title="' + escHtml(said) + '">heard on the stage</span>' : '';
}

function _spListHtml() {
  const groups = new Map();
  for (const c of INSTRUMENTS) {
    const key = _hasSection(c.section) ? c.section : 'strings';
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(c);
  }
  const halfW = _stageHalfW();
  let html = '';
  let listed = 0;
  for (const key of _spSectionOrder()) {
    const chairs = groups.get(key);
    if (!chairs || !chairs.length) continue;
    const sec = sectionOf(key);
    const col = escHtml(sec.color);
    listed += chairs.length;
    html += '<div class="sp-group-header" style="color:' + col + '">' +
      '<span style="display:inline-block;width:8px;height:8px;border-radius:2px;margin-right:6px;background:' + col + '"></span>' +
      escHtml(sec.label) + ' <span style="color:var(--muted)">(' + chairs.length + ')</span></div>';
    const byLabel = new Map();
    for (const c of chairs) {
      const lbl = String(c.label);
      if (!byLabel.has(lbl)) byLabel.set(lbl, []);
      byLabel.get(lbl).push(c);
    }
    for (const [lbl, list] of byLabel) {
      const ids = list.map(c => safeId(c.id)).filter(Boolean);
      const idText = ids.join(',');
      const dot = '<span class="sp-row-dot" style="background:' + col + '"></span>';
      // A label read as no instrument, the chair naming none: said, as the hearing figures take it.
      const unread = list.filter(c => playerUnread(c, INST_SECTIONS)).length;
      let row = '<div class="sp-row" role="listitem" tabindex="0" aria-label="' + escHtml(lbl) + '" data-ids="' + escHtml(idText) + '" data-command="spRowClick" data-keydown="spRowKey" data-arg="' + escHtml(idText) + '">' + dot +
        '<span class="sp-row-name">' + escHtml(lbl) + '</span>' + (unread ? '<span class="sp-row-unread" title="' +
        escHtml(unreadText(unread) + ': choose its instrument in the chair form') + '">read as its section’s figure</span>' : '') +
        _spOnStageHtml(list);
      if (list.length > 1) {
        // A group of one part opens to its chairs, each listed, selected and removed on its own.
        const group = key + '\n' + lbl;
        const open = _spOpen.has(group);
        row += '<span class="sp-count" style="color:' + col + '">×' + list.length + '</span>' +
          '<span class="sp-row-pos">' + escHtml(_spSpanText(list.map(c => num(c.x)), VENUE, halfW, useMetric)) + '</span>' +
          '<button type="button" class="sp-row-del" title="Remove one" data-command="removeInstrumentFromPlot" data-arg="' + escHtml(safeId(list[list.length - 1].id)) + '">✕</button>' +
          '<button type="button" class="sp-row-open" aria-expanded="' + open + '" title="' + (open ? 'Hide its chairs' : 'List its chairs') + '" aria-label="' +
          escHtml((open ? 'Hide the chairs of ' : 'List the chairs of ') + lbl) + '" data-command="spToggleGroup" data-arg="' + escHtml(group) + '">' + (open ? '▾' : '▸') + '</button>';
        html += row + '</div>';
        if (open) {
          list.forEach((c, i) => {
            const id = safeId(c.id);
            html += '<div class="sp-row sp-chair-row" role="listitem" tabindex="0" aria-label="' + escHtml(lbl + ' ' + (i + 1)) + '" data-ids="' + escHtml(id) + '" data-command="spRowClick" data-keydown="spRowKey" data-arg="' + escHtml(id) + '">' + dot +
              '<span class="sp-row-name">' + escHtml(lbl + ' ' + (i + 1)) + '</span>' +
              '<span class="sp-row-pos">' + escHtml(_spPosText(num(c.x), num(c.z), VENUE, halfW, useMetric)) + '</span>' +
              '<button type="button" class="sp-row-del" title="Remove" aria-label="Remove ' + escHtml(lbl + ' ' + (i + 1)) + '" data-command="removeInstrumentFromPlot" data-arg="' + escHtml(id) + '">✕</button></div>';
          });
        }
        continue;
      }
      const c = list[0];
      html += row + '<span class="sp-row-pos">' + escHtml(_spPosText(num(c.x), num(c.z), VENUE, halfW, useMetric)) + '</span>' +
        '<button type="button" class="sp-row-del" title="Remove" data-command="removeInstrumentFromPlot" data-arg="' + escHtml(ids[0]) + '">✕</button></div>';
    }
  }
  if (PANELS.length) {
    html += '<div class="sp-group-header" style="color:#c9a27a">' +
      '<span style="display:inline-block;width:8px;height:8px;border-radius:2px;margin-right:6px;background:#5a4636"></span>' +
      'Gobos / diffusers <span style="color:var(--muted)">(' + PANELS.length + ')</span></div>';
    PANELS.forEach((p, i) => {
      let pos = posLabelShort(p.x, p.z);
      const a = Math.round(num(p.a));
      if (a !== 0) pos += ' · ' + a + '°';
      html += '<div class="sp-row sp-gobo-row" data-command="spPanelRowClick" data-arg="' + i + '">' +
        '<span class="sp-row-dot" style="background:#5a4636"></span>' +
        '<span class="sp-row-name">' + escHtml(p.label || 'gobo') + '</span>' +
        '<span class="sp-row-pos">' + escHtml(pos) + '</span>' +
        '<button type="button" class="sp-row-del" title="Remove" aria-label="Remove gobo" data-command="spPanelRemove" data-arg="' + i + '">✕</button></div>';
    });
  }
  return { html, listed };
}

// The catalogue menu's groups: the built-in sections in order, the harp joining the keyboards, and
// the voices (which stand in sections of the user's own).
const _CATALOGUE_GROUPS = [['strings', 'Strings'], ['woodwind', 'Woodwind'], ['brass', 'Brass'], ['percussion', 'Percussion'],
  ['harp', 'Harp and keyboards'], ['keyboard', 'Harp and keyboards'], [null, 'Voices']];

// The catalogue menu and the form's list of names, made once from the instrument table: an option
// per chair it offers, its value "label|section" (for a voice, the key of the section it joins);
// and the form's instrument choice. All of them stand in the Stage Plot tab, made when it first
// shows.
function _fillCatalogue() {
  const sel = document.getElementById('addInstSelect');
  if (sel && !sel.options.length) {
    const groups = new Map();
    for (const [section, title] of _CATALOGUE_GROUPS) {
      const rows = INSTRUMENT_POWER.filter(e => e.section === section);
      const html = rows.flatMap(e => e.chairs.map(([label, text]) =>
        '<option value="' + escHtml(label + '|' + (e.section || e.own[0])) + '">' + escHtml(text) + '</option>')).join('');
      groups.set(title, (groups.get(title) || '') + html);
    }
    sel.innerHTML = [...groups].map(([title, html]) => '<optgroup label="' + escHtml(title) + '">' + html + '</optgroup>').join('');
  }
  const kind = document.getElementById('addInstInstrument');
  if (kind && kind.options.length < 2) kind.innerHTML = '<option value="">From the name</option>' + _instrumentOptionsHtml();
  const names = document.getElementById('instLabelList');
  if (names && !names.options.length) {
    names.innerHTML = INSTRUMENT_POWER.flatMap(e => e.chairs.map(([label]) => '<option value="' + escHtml(label) + '"></option>')).join('');
  }
}

// The section a catalogue chair joins: a built-in one, or the user's own section the table names
// for its voices, made when the plot has none of that key (null, with the reason said, when the
// plot already holds as many sections of its own as it keeps).
function _catalogueSection(key) {
  if (_hasSection(key)) return key;
  const row = INSTRUMENT_POWER.find(e => e.own && e.own[0] === key);
  if (!row) return 'strings';
  if (customSections(INST_SECTIONS, INSTRUMENTS).length >= SECTIONS_MAX) {
    toast('A plot keeps at most ' + SECTIONS_MAX + ' sections of its own, and this one has them all — put the singers in one of its sections.', 'err', 7000);
    return null;
  }
  putSection(key, { label: row.own[1], color: row.own[2] });
  return key;
}

// What this file sets going while the page loads (called from start.js): the catalogue menu.
export function wireCatalogue() {
  renderUnlessHeld(_fillCatalogue, 'tab-stageplot');
}

// The form's section choice: the built-in sections of its markup, then each section of the user's
// own the table holds, then "Custom…"; the section chosen stays chosen while it is there.
function _fillSectionChoice() {
  const sel = document.getElementById('addInstSection');
  if (!sel) return;
  const chosen = sel.value;
  for (const o of Array.from(sel.querySelectorAll('option[data-own]'))) o.remove();
  const custom = sel.querySelector('option[value="__custom__"]');
  for (const key of Object.keys(INST_SECTIONS)) {
    if (BUILTIN_SECTION_KEYS.includes(key)) continue;
    const o = document.createElement('option');
    o.value = key;
    o.textContent = INST_SECTIONS[key].label;
    o.setAttribute('data-own', '');
    sel.insertBefore(o, custom);
  }
  if (Array.from(sel.options).some(o => o.value === chosen)) sel.value = chosen;
}

export function buildStagePlotPanel() {
  const legend = document.getElementById('spLegend');
  const list = document.getElementById('spList');
  if (!legend || !list) return;
  legend.innerHTML = Object.keys(INST_SECTIONS).map(k => {
    const s = INST_SECTIONS[k];
    return '<span class="sp-section-badge"><span class="sp-dot" style="background:' + escHtml(s.color) + '"></span>' +
      escHtml(s.label) + '</span>';
  }).join('');

  _fillSectionChoice();
  const r = _spListHtml();
  // Keep the reader's place: re-rendering must not jump any scrolling container. A hidden tab has
  // no place to keep, and reading it would force a layout of the whole page (at start-up above all).
  const pane = list.closest('.tab-content');
  if (pane && !pane.classList.contains('active')) {
    list.innerHTML = r.html;
  } else {
    const holders = [list, list.parentElement, pane, list.closest('.panel-body'), list.closest('.panel')]
      .filter((el, i, a) => el && a.indexOf(el) === i);
    const offsets = holders.map(el => el.scrollTop);
    list.innerHTML = r.html;
    holders.forEach((el, i) => { if (el.scrollTop !== offsets[i]) el.scrollTop = offsets[i]; });
  }

  const footer = document.getElementById('spFooter');
  if (footer) footer.textContent = r.listed + ' positions · Drag squares on stage to reposition';
  syncSpListHighlight();
}

export function syncSpListHighlight() {
  const list = document.getElementById('spList');
  if (!list) return;
  for (const row of list.querySelectorAll('.sp-row[data-ids]')) {
    const ids = (row.getAttribute('data-ids') || '').split(',').filter(Boolean);
    const on = ids.some(id => id === selectedInstId || multiInstIds.has(id));
    row.classList.toggle('sp-selected', on);
  }
  syncChairForm();
}

export function spRowClick(event, ids) {
  if (event && event.stopPropagation) event.stopPropagation();
  const list = String(ids == null ? '' : ids).split(',').filter(Boolean);
  if (!list.length) return;
  if (event && event.shiftKey) {
    if (selectedInstId && multiInstIds.size === 0) setMultiSelection({ chairs: [selectedInstId] });
    clearSelection();
    hideEditForm();
    const group = new Set(multiInstIds);
    for (const id of list) {
      if (group.has(id)) group.delete(id);
      else group.add(id);
    }
    setMultiSelection({ chairs: group });
    updateMultiSelectionBar();
  } else {
    setMultiSelection({ mics: [], chairs: [] });
    setSelection({ mic: null, editing: null });
    hideEditForm();
    if (list.length === 1) {
      const c = INSTRUMENTS.find(i => i.id === list[0]);
      setSelection({ chair: list[0] });
      if (c) {
        showSelectionBar('Instrument', c.label + ' — ' + sectionOf(c.section).label);
      }
    } else {
      setMultiSelection({ chairs: list });
      setSelection({ chair: null });
      updateMultiSelectionBar();
    }
  }
  syncSpListHighlight();
  draw();
}

export function spPanelRowClick(event, i) {
  if (event && event.stopPropagation) event.stopPropagation();
  const p = PANELS[i];
  if (p) selectPanel(p);
  syncSpListHighlight();
}

export function spPanelRemove(i) {
  const p = PANELS[i];
  if (p) removePanel(p);
}

export function addInstrumentToPlot() {
  const sel = document.getElementById('addInstSelect');
  if (!sel || !sel.value) return;
  const [label, sectionKey] = sel.value.split('|');
  const row = INSTRUMENT_POWER.find(e => (e.section || e.own[0]) === sectionKey && e.chairs.some(c => c[0] === label));
  const section = _catalogueSection(sectionKey || 'strings');
  if (section === null) return;
  const id = 'inst_' + Date.now() + '_' + randChars(4);
  // The chair plays the instrument it was chosen as, whatever its label comes to say.
  _addNewChairs(label, _hasSection(section) ? section : 'strings', 1, () => id, row ? row.key : '');
}

export function openAddInstrument() {
  const form = document.getElementById('addInstForm');
  if (!form) return;
  const opening = !form.classList.contains('open');
  form.classList.toggle('open', opening);
  form.style.display = opening ? 'flex' : 'none';
  if (opening) {
    _fillSectionChoice();
    const sec = document.getElementById('addInstSection');
    if (sec && sec.value === '__custom__') sec.value = 'strings';
    const row = document.getElementById('addInstCustomRow');
    if (row) row.style.display = 'none';
    const name = document.getElementById('addInstLabel');
    if (name) name.focus();
  }
}

export function closeAddInstForm() {
  const form = document.getElementById('addInstForm');
  if (form) { form.classList.remove('open'); form.style.display = 'none'; }
  const row = document.getElementById('addInstCustomRow');
  if (row) row.style.display = 'none';
  const sec = document.getElementById('addInstSection');
  if (sec) sec.value = 'strings';
}

// The section key the custom form asks for, made (or recoloured) in the table when custom; null,
// with the reason said, when a new section cannot be made: its name is a built-in section's (whose
// colour a session does not keep), or the seating already stands in as many sections of the
// user's own as a session keeps.
function _spFormSection() {
  const sel = document.getElementById('addInstSection');
  const value = sel ? sel.value : 'strings';
  if (value !== '__custom__') return _hasSection(value) ? value : 'strings';
  const nameEl = document.getElementById('addInstCustomSection');
  const colorEl = document.getElementById('addInstCustomColor');
  const name = nameEl ? nameEl.value.trim() : '';
  if (!name) return 'strings';
  const key = name.toLowerCase().replace(/\s+/g, '_');
  const builtin = BUILTIN_SECTION_KEYS.find(k => k === key || INST_SECTIONS[k].label.toLowerCase() === name.toLowerCase());
  if (builtin) {
    toast('“' + name + '” is a built-in section — choose ' + INST_SECTIONS[builtin].label + ' in the list, or give your section another name.', 'err', 6000);
    if (nameEl) nameEl.focus();
    return null;
  }
  const own = customSections(INST_SECTIONS, INSTRUMENTS);
  if (own.length >= SECTIONS_MAX && !own.some(s => s.key === key)) {
    toast('A plot keeps at most ' + SECTIONS_MAX + ' sections of its own, and this one has them all — put these players in one of its sections.', 'err', 7000);
    return null;
  }
  const color = colorEl ? colorEl.value : '#a0c878';
  if (_hasSection(key)) putSection(key, Object.assign({}, INST_SECTIONS[key], { color }));
  else putSection(key, { color, label: name });
  return key;
}

export function confirmAddInstrument() {
  const nameEl = document.getElementById('addInstLabel');
  const countEl = document.getElementById('addInstCount');
  const name = nameEl ? nameEl.value.trim() : '';
  // The count by the rule of every typed figure: whole chairs, 1 to _SP_ADD_MAX, a blank one;
  // a count taken otherwise than typed is said, and a text that is no count adds nothing.
  const range = [1, _SP_ADD_MAX];
  const reading = typedFigure(countEl ? countEl.value : '', { whole: true, range });
  if (!name) {
    if (nameEl) nameEl.focus();
    return;
  }
  if (reading.refused) {
    toast(figureNote('Count', reading, { kept: 'no chair added' }), 'err', 6000);
    if (countEl) countEl.focus();
    return;
  }
  const count = reading.blank ? 1 : reading.value;
  const countNote = figureNote('Count', reading, { range });
  const section = _spFormSection();
  if (section === null) return;
  const now = Date.now();
  const kind = document.getElementById('addInstInstrument');
  const instrument = kind ? kind.value : '';
  const added = _addNewChairs(name, section, count, i => 'custom_' + now + '_' + i, instrument);
  if (!added) return;
  if (kind) kind.value = '';
  if (nameEl) nameEl.value = '';
  if (countEl) countEl.value = 1;
  closeAddInstForm();
  // A count taken otherwise than typed is said with what was added (or offered a place).
  if (countNote) toast(countNote + ': ' + plural(count, name + ' chair') + (added === 'offered' ? ' offered a place' : ' added'), 'info', 6000);
}

export function clearStagePlot() {
  if (!INSTRUMENTS.length) return;
  if (!confirmPress(_spClearConfirm, document.getElementById('spClearBtn'))) return;
  const entry = changeSeating('clear stage plot', []);
  // The removed chairs leave the selection with the seating.
  setMultiSelection({ chairs: [] });
  setSelection({ chair: null });
  if (multiCount() === 0 && !selectedId && !selectedPanel) hideSelectionBar();
  commitEdit(entry, { seating: true });
}

export function resetOrchestraLayout() {
  commitEdit(changeSeating('reset layout', instrumentsOriginal), { seating: true });
  if (!tellSeatingOffStage('Layout reset to default')) toast('Layout reset to default', 'info', 2000);
}
