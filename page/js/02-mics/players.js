// Whom a spot is for: what its card and form say of its players (found from where it stands, or
// picked), the chairs the stage marks for the selected microphone, and the user's pick, made on the
// stage (pick mode: a press on a chair takes it in or out) or from the form's list of chairs.
// Each change of a pick is one edit of the microphone's `players`.

import { toast } from '../00-base/toasts.js';
import { commitEdit } from '../01-session/commit.js';
import { editMicEdit } from '../01-session/edits.js';
import { liveHearingSeating } from '../01-session/live.js';
import { INSTRUMENTS, sectionEntry } from '../01-session/sections.js';
import { editingId, mics, selectedId } from '../01-session/state.js';
import { hasPick, pickStaleText, playersForText } from '../model/cover.js';
import { spotPlayers, spotSharedWith } from '../model/hearing.js';
import { escHtml } from '../model/text.js';
import { micById } from './state.js';

/**
 * What microphone `m` is for in the live session: { text ("For 20 of 80 Chorus (S, A)"), picked
 * (the user's pick, else found from where it stands), stale (what became of a pick, '' while it
 * holds), problem, ids (the chairs' ids, in the seating's order), orchestra }. `s`: the live
 * seating, when the caller has read it already; `list`: the session's microphones, frozen for a
 * render of many rows so that the spots beside them are read once.
 */
export function micPlayersView(m, s = liveHearingSeating().seating, list = mics) {
  // Kept while the record, the seating and the spots that share its players stay: a list of
  // thousands of cards reads each seating once.
  let mine = _views.get(s);
  if (!mine) { mine = new WeakMap(); _views.set(s, mine); }
  const shared = spotSharedWith(m, s, list), was = mine.get(m);
  if (was && was.shared === shared) return was.view;
  const view = _viewOf(m, s, list);
  mine.set(m, { shared, view });
  return view;
}
const _views = new WeakMap();

function _viewOf(m, s, list) {
  const t = spotPlayers(m, s, list);
  if (t.orchestra) return { text: 'For the whole orchestra', picked: false, stale: '', problem: '', ids: [], orchestra: true };
  const stale = pickStaleText(t.pick);
  if (t.problem) return { text: '', picked: !!t.pick, stale, problem: t.problem, ids: [], orchestra: false };
  const ids = [];
  for (let i = 0; i < s.n; i++) if (t.mask[i]) ids.push(s.players[i].id);
  return { text: playersForText(s, t.mask, t.offstage), picked: t.by === 'pick', stale, problem: '', ids, orchestra: false };
}

// The view's words as one text: a row is kept while it stays.
export function micPlayersKey(v) {
  return v.text + '|' + v.picked + '|' + v.stale + '|' + v.problem;
}

/** The card's line of a spot's players, marked as found until the user picks them ('' for a main). */
export function micPlayersHtml(v) {
  if (v.orchestra) return '';
  const how = v.picked ? ' <i>picked</i>' : ' <i class="players-found" title="Found from where it stands and points, not picked: open the microphone to pick its players">found from where it stands</i>';
  const said = v.problem ? '<span class="players-problem">' + escHtml(v.problem) + '</span>' : escHtml(v.text) + how;
  return '<span class="mic-players" style="grid-column:1/-1">' + said +
    (v.stale ? ' · <span class="players-stale">' + escHtml(v.stale) + '</span>' : '') + '</span>';
}

// The microphone the stage's presses pick players for (null: not picking).
export let pickingFor = null;

// The chairs the stage marks: those of the selected microphone (or the one being picked for),
// kept while the seating, the microphones and the selection stay.
let _marked = { key: null, ids: new Set() };
export function markedChairIds() {
  const id = pickingFor || selectedId;
  const m = id ? micById(id) : null;
  if (!m) return _marked.ids.size ? (_marked = { key: null, ids: new Set() }).ids : _marked.ids;
  const { seating } = liveHearingSeating();
  if (_marked.key && _marked.key.m === m && _marked.key.s === seating && _marked.key.mics === mics) return _marked.ids;
  const v = micPlayersView(m);
  _marked = { key: { m, s: seating, mics }, ids: new Set(v.orchestra ? [] : v.ids) };
  return _marked.ids;
}

// Puts `ids` as the pick of microphone `id` (null or none: back to the players found from where it
// stands), as one edit.
function _setPick(id, ids) {
  const entry = editMicEdit(id, rec => {
    if (ids && ids.length) rec.players = ids;
    else delete rec.players;
  });
  if (entry) commitEdit(entry);
  return entry;
}

/** The pick of the open microphone goes back to the players it covers from where it stands. */
export function foundPlayers() {
  const m = micById(editingId);
  if (m && m.players) _setPick(m.id, null);
  endPickPlayers();
}

// The ids a pick starts from: the microphone's pick, else the players shown for it now.
function _pickBase(m) {
  return hasPick(m) ? m.players.slice() : micPlayersView(m).ids;
}

/** Chair `chairId` taken into the pick of the microphone picked for, or out of it; one edit. */
export function togglePickedPlayer(chairId, mid = pickingFor) {
  const m = micById(mid);
  if (!m) return false;
  const ids = _pickBase(m), at = ids.indexOf(chairId);
  if (at >= 0) ids.splice(at, 1); else ids.push(chairId);
  _setPick(m.id, _inSeatingOrder(ids));
  return true;
}

// The ids in the seating's order, those no chair holds (a stale pick's) kept at the end.
function _inSeatingOrder(ids) {
  const want = new Set(ids), out = [];
  for (const c of INSTRUMENTS) if (want.delete(c.id)) out.push(c.id);
  return out.concat([...want]);
}

/**
 * The players of a section (`key`) of the form's list, or of its chairs labelled `label`, all taken
 * in, or all out when all were in; one edit.
 */
export function togglePickedSection(key, label) {
  const m = micById(editingId);
  if (!m) return;
  const ids = _pickBase(m), has = new Set(ids);
  const own = new Set(INSTRUMENTS.filter(c => c.section === key && (label === undefined || c.label === label)).map(c => c.id));
  const all = [...own].every(id => has.has(id));
  const next = all ? ids.filter(id => !own.has(id)) : ids.concat([...own].filter(id => !has.has(id)));
  _setPick(m.id, _inSeatingOrder(next));
}

/** Pick mode for the open microphone: each press on a chair takes it in or out; Enter or Escape ends it. */
export function startPickPlayers() {
  if (!editingId || !micById(editingId)) return;
  pickingFor = pickingFor === editingId ? null : editingId;
  if (pickingFor) toast('Click chairs on the stage to take them in or out of its players; Enter or Escape when done.', 'info', 5000);
  renderMicPlayers();
}

/** Ends pick mode; false when it was not on. */
export function endPickPlayers() {
  if (!pickingFor) return false;
  pickingFor = null;
  renderMicPlayers();
  return true;
}

/** The form's players: what it is for, whether found or picked, what became of a pick, and the list of chairs to pick from. */
export function renderMicPlayers() {
  const box = document.getElementById('f_players');
  if (!box) return;
  const m = editingId ? micById(editingId) : null;
  if (pickingFor && (!m || pickingFor !== m.id)) pickingFor = null;
  box.hidden = !m;
  if (!m) return;
  const v = micPlayersView(m);
  const said = document.getElementById('f_players_for');
  if (said) {
    said.innerHTML = v.problem ? '<span class="players-problem">' + escHtml(v.problem) + '</span>'
      : escHtml(v.text) + (v.orchestra ? '' : v.picked ? ' <i>picked</i>' : ' <i class="players-found">found from where it stands, not picked</i>') +
        (v.stale ? '<br><span class="players-stale">' + escHtml(v.stale) + '</span>' : '');
  }
  const pickBtn = document.getElementById('btnPickPlayers');
  if (pickBtn) {
    pickBtn.textContent = pickingFor ? 'Done picking' : 'Pick players on the stage';
    pickBtn.setAttribute('aria-pressed', pickingFor ? 'true' : 'false');
    pickBtn.disabled = v.orchestra;
  }
  const foundBtn = document.getElementById('btnFoundPlayers');
  if (foundBtn) foundBtn.disabled = !hasPick(m);
  const list = document.getElementById('f_players_list');
  if (!list) return;
  const html = v.orchestra ? '' : _chairListHtml(new Set(hasPick(m) ? m.players : v.ids));
  if (list._html === html) return;
  // The box that had the focus keeps it when the list is made again.
  const boxKey = el => el.getAttribute('data-change') + ':' + el.getAttribute('data-arg') + ':' + el.getAttribute('data-label');
  const had = list.contains(document.activeElement) ? boxKey(document.activeElement) : null;
  list.innerHTML = html;
  list._html = html;
  if (had) for (const el of list.querySelectorAll('input')) if (boxKey(el) === had) el.focus();
}

// The chairs by section, each a box ticked when it is among `ids`; a section's own box takes them all.
function _chairListHtml(ids) {
  const bySection = new Map();
  for (const c of INSTRUMENTS) {
    if (!bySection.has(c.section)) bySection.set(c.section, []);
    bySection.get(c.section).push(c);
  }
  const h = [];
  for (const [key, chairs] of bySection) {
    const label = sectionEntry(key).label || key, n = chairs.filter(c => ids.has(c.id)).length;
    h.push('<fieldset class="players-section"><legend><label><input type="checkbox" data-change="pickSection" data-arg="' + escHtml(key) + '"' +
      (n === chairs.length ? ' checked' : '') + '> ' + escHtml(label) + ' <span class="lbl-hint">' + n + ' of ' + chairs.length + '</span></label></legend>');
    // Chairs that share a label (a part: "S", "Vln I") follow a box of their own that takes them all.
    const byLabel = new Map();
    for (const c of chairs) {
      if (!byLabel.has(c.label)) byLabel.set(c.label, []);
      byLabel.get(c.label).push(c);
    }
    for (const [name, part] of byLabel) {
      if (part.length > 1 && byLabel.size > 1) {
        const k = part.filter(c => ids.has(c.id)).length;
        h.push('<div class="players-part"><label><input type="checkbox" data-change="pickSection" data-arg="' + escHtml(key) + '" data-label="' + escHtml(name) + '"' +
          (k === part.length ? ' checked' : '') + '> <b>' + escHtml(name) + '</b> <span class="lbl-hint">' + k + ' of ' + part.length + '</span></label> ');
      }
      for (const c of part) {
        h.push('<label class="players-chair"><input type="checkbox" data-change="pickChair" data-arg="' + escHtml(c.id) + '"' + (ids.has(c.id) ? ' checked' : '') + '> ' +
          escHtml(c.label) + (c.offstage ? ' (offstage)' : '') + '</label>');
      }
      if (part.length > 1 && byLabel.size > 1) h.push('</div>');
    }
    h.push('</fieldset>');
  }
  return h.join('');
}
