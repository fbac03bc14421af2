// The Mic List tab: cards in channel order with a filter, the tab count and the stage
// legend; the stage's microphone context menu; the edit form's two-press Delete; and

import { confirmPress, disarmPress } from '../00-base/confirm.js';
import { toast } from '../00-base/toasts.js';
import { ftIn, useMetric } from '../00-base/units.js';
import { commitEdit, undoAction } from '../01-session/commit.js';
import { deleteEdit } from '../01-session/edits.js';
import { liveHearingSeating } from '../01-session/live.js';
import { pairMics } from '../01-session/pairs.js';
import { PAIRS, editingId, mics, multiMicIds, selectedId } from '../01-session/state.js';
import { micPatternSource, standName } from '../model/catalogue.js';
import { delayWhoseText, fmtDelay } from '../model/channels.js';
import { aimLabel, micAim, tiltLabel } from '../model/patterns.js';
import { MIC_DEFAULT_COLOR, guessedMembers, hasGain, sortByChannel, isFlownStand } from '../model/records.js';
import { STRING_SHADES } from '../model/sections.js';
import { escHtml } from '../model/text.js';
import { liveDelayRefPoint, _delayTip, micDelay, micSharedWith } from './delay.js';
import { cancelEdit } from './form.js';
import { micPlayersHtml, micPlayersKey, micPlayersView, renderMicPlayers } from './players.js';
import { posLabelShort } from './position.js';
import { _keptRowHtml, _patchRows, _rowContext, _rowMarkup } from './rows.js';
import { MIC_FLOWN_COLOR, _deleteConfirm, micById, micFilter, setMicFilterValue } from './state.js';

function _micCardColor(m) {
  if (isFlownStand(m.stand)) return MIC_FLOWN_COLOR;
  return m.color || MIC_DEFAULT_COLOR;
}

function _micMatchesFilter(m, f) {
  const has = function (v) { return v != null && String(v).toLowerCase().indexOf(f) >= 0; };
  return has(m.name) || has(m.model) || has(m.preamp) || has(m.notes) ||
    (m.ch !== '' && m.ch != null && String(m.ch).indexOf(f) >= 0);
}

function _micTabCount(total) {
  const tab = document.getElementById('tab-btn-mics');
  if (!tab) return;
  tab.innerHTML = total ? 'Mic List<span class="tab-count">' + total + '</span>' : 'Mic List';
}

// The tab's count shows whichever tab is open; the list itself waits until its tab shows.
export function showMicCount() {
  _micTabCount(mics.length);
}

function _micLegend(kept) {
  const el = document.getElementById('legend');
  if (!el) return;
  const html = [];
  const n = Math.min(8, kept.length);
  for (let i = 0; i < n; i++) {
    const m = kept[i];
    html.push('<div class="legend-item"><span class="legend-dot" style="background:' + escHtml(_micCardColor(m)) + '"></span>' +
      escHtml((m.ch !== '' && m.ch != null ? 'CH' + m.ch + ' ' : '') + (m.name || '')) + '</div>');
  }
  html.push('<div class="legend-divider" style="height:1px;background:var(--border);margin:5px 0;opacity:0.6"></div>');
  const shades = STRING_SHADES;
  for (const label in shades) {
    if (!Object.prototype.hasOwnProperty.call(shades, label)) continue;
    html.push('<div class="legend-item legend-shade" style="font-size:0.9em"><span class="legend-dot" style="width:6px;height:6px;background:' +
      escHtml(shades[label]) + '"></span>' + escHtml(label) + '</div>');
  }
  el.innerHTML = html.join('');
}

// What a card shows of its microphone (besides the selection, its pair, the delay reference, units
// and room).
const _MIC_CARD_FIELDS = ['id', 'ch', 'stand', 'color', 'name', 'model', 'pattern', 'aim', 'tilt', 'preamp', 'gain', 'height', 'x', 'z', 'notes', 'guessed', 'players'];

// A value an import worked out rather than read, marked until the user gives it.
function _guessMark(m, key) {
  return guessedMembers(m).includes(key) ? ' <span class="guess-mark" title="Not read from the imported list: check it">≈</span>' : '';
}

// What each paired microphone's card says of its pair, by id: "left, with ORTF R". The first of a
// pair's two is its left.
function _micPairTexts() {
  const out = new Map();
  for (const p of PAIRS) {
    const two = pairMics(p);
    if (!two) continue;
    out.set(two[0].id, 'left, with ' + (two[1].name || 'mic'));
    out.set(two[1].id, 'right, with ' + (two[0].name || 'mic'));
  }
  return out;
}

function _micCardHtml(m, ref, pairText, players) {
  const id = escHtml(String(m.id));
  const sel = m.id === selectedId || multiMicIds.has(m.id) ? ' selected' : '';
  const hasCh = m.ch !== '' && m.ch != null;
  const gain = hasGain(m) ? escHtml(String(m.gain)) + 'dB' : '—';
  // A card is one item of the list, reached by Tab and named by its channel and name; Enter opens it.
  const named = (hasCh ? 'CH ' + m.ch + ' ' : '') + (m.name || 'Unnamed') + (m.model ? ', ' + m.model : '');
  let h = '<div class="mic-card' + sel + '" role="listitem" tabindex="0" aria-label="' + escHtml(named) + '" data-mic-id="' + id +
    '" data-command="micCard" data-keydown="openMicCard" style="--mic-color:' + escHtml(_micCardColor(m)) + '">' +
    '<div class="mic-card-header"><span class="mic-ch">' + (hasCh ? 'CH ' + escHtml(String(m.ch)) : '—') + _guessMark(m, 'ch') + '</span>' +
    '<span class="mic-name">' + escHtml(m.name || 'Unnamed') + '</span>' +
    (m.model ? '<span class="mic-model-badge">' + escHtml(m.model) + '</span>' : '') +
    '<button type="button" class="mic-dup-btn" title="Duplicate (Ctrl+D) — L/R names auto-mirror" aria-label="Duplicate mic">⧉</button></div>' +
    '<div class="mic-card-details">' +
    '<span>Preamp: <b>' + (m.preamp ? escHtml(m.preamp) : '—') + '</b></span>' +
    '<span>Gain: <b>' + gain + '</b></span>' +
    '<span>Stand: <b>' + (m.stand ? escHtml(standName(m.stand, useMetric)) : '—') + '</b></span>' +
    '<span>Height: <b>' + escHtml(ftIn(m.height, { of: 'height' })) + '</b>' + _guessMark(m, 'height') + '</span>';
  const pattern = micPatternSource(m);
  h += '<span class="mic-pattern">Pattern: <b>' + (pattern.text ? escHtml(pattern.text) : '—') + '</b>' +
      (pattern.fromModel ? ' <i>from the model</i>' : '') + '</span>' +
    '<span class="mic-aim">Aim: <b>' + escHtml(aimLabel(micAim(m))) + '</b> · tilt <b>' + escHtml(tiltLabel(m)) + '</b></span>';
  if (pairText) h += '<span class="mic-pair" style="grid-column:1/-1">Stereo pair: <b>' + escHtml(pairText) + '</b></span>';
  if (typeof m.x === 'number') {
    let pos = escHtml(posLabelShort(m.x, m.z));
    const d = ref ? micDelay(m, ref) : null;
    if (d) {
      const whose = delayWhoseText(d);
      pos += ' · <span class="mic-delay" title="' + escHtml(_delayTip(d)) + '">⏱ ' + escHtml(fmtDelay(d)) + (whose ? ' · ' + escHtml(whose) : '') + '</span>';
    }
    h += '<span style="grid-column:1/-1">' + pos + '</span>';
  }
  if (players) h += micPlayersHtml(players);
  if (m.notes) h += '<span style="grid-column:1/-1">Note: <b>' + escHtml(m.notes) + '</b></span>';
  return h + '</div></div>';
}

// The cards go in blocks, each laid out and painted only while it is in view: a frame of the page
// (a key typed in the form beside the list) then visits a few dozen blocks, not every card.
export const MIC_BLOCK_CARDS = 100;
const _MIC_BLOCKS = {
  size: MIC_BLOCK_CARDS,
  make: function () {
    const el = document.createElement('div');
    el.className = 'mic-block';
    el.setAttribute('role', 'none');
    return { el: el, rows: el, height: '' };
  },
};

export function renderMicList() {
  const list = document.getElementById('micList');
  if (!mics.length) {
    if (list) {
      list.innerHTML = '<div class="empty-state"><div class="icon">🎙</div>No microphones yet<br>' +
        'Click <strong>＋ Add Mic</strong> to place on stage, or use <strong>AI Import</strong> to load from photos or documents.</div>';
    }
    _micTabCount(0);
    const lg = document.getElementById('legend');
    if (lg) lg.innerHTML = '';
    return;
  }
  const sorted = sortByChannel(mics, 0);
  const kept = micFilter ? sorted.filter(function (m) { return _micMatchesFilter(m, micFilter); }) : sorted;
  const count = document.getElementById('micFilterCount');
  if (count) count.textContent = micFilter ? kept.length + '/' + mics.length : '';

  if (!kept.length) {
    if (list) list.innerHTML = '<div class="empty-state">' + escHtml('No mics match “' + micFilter + '”') + '</div>';
  } else if (list) {
    // The reference is found once for the whole list.
    const ref = mics.length >= 2 ? liveDelayRefPoint() : null;
    const rows = _rowMarkup(list, _rowContext(ref));
    const pairs = _micPairTexts();
    let players = null;
    const seating = liveHearingSeating().seating, all = ref ? ref.mics : mics;
    const make = function (m) { return _micCardHtml(m, ref, pairs.get(m.id), players); };
    const html = new Array(kept.length), keys = new Array(kept.length);
    for (let i = 0; i < kept.length; i++) {
      const m = kept[i];
      const pair = pairs.get(m.id);
      players = micPlayersView(m, seating, all);
      html[i] = _keptRowHtml(rows, m, _MIC_CARD_FIELDS, (pair === undefined ? m.id === selectedId : (m.id === selectedId) + pair) + '|' + micSharedWith(m, ref) +
        '|' + micPlayersKey(players), make);
      keys[i] = m.id;
    }
    const memo = _patchRows(list, keys, html, _MIC_BLOCKS);
    // Until a block has been shown, its height is taken as its cards at their least each.
    for (let j = 0; j < memo.blocks.length; j++) {
      const b = memo.blocks[j];
      const height = 'auto ' + Math.min(MIC_BLOCK_CARDS, kept.length - j * MIC_BLOCK_CARDS) * 79 + 'px';
      if (b.height !== height) { b.el.style.containIntrinsicHeight = height; b.height = height; }
    }
    // Cards the selection marked since the last render may hold a stale mark.
    syncMicListSelection();
  }
  _micTabCount(mics.length);
  _micLegend(kept);
  renderMicPlayers();
}

export function setMicFilter(text) {
  setMicFilterValue(String(text == null ? '' : text).trim().toLowerCase());
  renderMicList();
}

// Moves the selection mark to the cards of `selectedId` and of the group selection; false when the
// card of `selectedId` (or any card while there are microphones) is missing. Only the marked cards
// and the ones to mark are visited, so a selection does not walk a long list.
export function syncMicListSelection() {
  const list = document.getElementById('micList');
  if (!list) return false;
  if (mics.length && !list.querySelector('.mic-card[data-mic-id]')) return false;
  const marked = Array.from(list.getElementsByClassName('selected'));
  for (const card of marked) {
    const id = card.getAttribute('data-mic-id');
    if (card.classList.contains('mic-card') && id !== selectedId && !multiMicIds.has(id)) card.classList.remove('selected');
  }
  const card = id => list.querySelector('.mic-card[data-mic-id="' + CSS.escape(id) + '"]');
  for (const id of multiMicIds) { const c = card(id); if (c) c.classList.add('selected'); }
  if (typeof selectedId !== 'string') return selectedId == null;
  const own = card(selectedId);
  if (own) own.classList.add('selected');
  return !!own;
}

// ── The form's two-press Delete ──

export function _disarmDelete() {
  disarmPress(_deleteConfirm);
}

export function deleteMic() {
  // Armed for another microphone (the form or the selection changed since): start over.
  if (!confirmPress(_deleteConfirm, document.getElementById('btnDeleteMic'), editingId + '\n' + selectedId)) return;
  const m = micById(editingId);
  if (!m) return;
  const entry = deleteEdit({ mics: [m.id] });
  cancelEdit();
  commitEdit(entry, { mics: true });
  toast((m.name || 'mic') + ' deleted', 'info', 5000, undoAction(entry));
}

