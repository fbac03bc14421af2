// The spill table of the Mic List tab: with the hall's acoustics set, in the passage chosen (its
// heading says which, and at what dynamic), each microphone's target,
// the direct to reverberant of its target, its loudest neighbour and what that means, sortable by
// any column (a second click on a heading turns the order round).

// The column the table is sorted by and its direction (1 up, -1 down); what the box shows above
// the rows (its heading and any problem with the room) and the table's heading row, as written.
import { renderWhenSeen } from '../00-base/held.js';
import { toast } from '../00-base/toasts.js';
import { commitEdit, undoAction } from '../01-session/commit.js';
import { editMicMembers } from '../01-session/edits.js';
import { liveHearingSeating, liveSession } from '../01-session/live.js';
import { PAIRS, ROOM, editingId, mics } from '../01-session/state.js';
import { micPattern } from '../model/catalogue.js';
import { fitNullToNeighbour } from '../model/hearing-fit.js';
import { dbText, hearingTable, nullAngle, passageWhenText, roomProblem, unreadText } from '../model/hearing.js';
import { wrapDegrees } from '../model/patterns.js';
import { escHtml } from '../model/text.js';
import { _signedDeg } from './pair-card.js';
import { _keptRowHtml, _patchRows, _rowMarkup } from './rows.js';
import { micById } from './state.js';

export let _spillSort = { key: 'mic', dir: 1 };
let _spillShown = { top: '', head: '' };
// The rows as the table last showed them (see _spillOrder), and what was written for each.
export let _spillLast = null;

// What a row reads of its microphone; the room, the seating, the balance, the dynamic and the
// pairs it reads besides are the rows' context (_spillContext).
const _SPILL_ROW_FIELDS = ['id', 'name', 'x', 'z', 'height', 'aim', 'tilt', 'pattern', 'model'];

const _SPILL_COLUMNS = Object.freeze([
  { key: 'mic', head: 'Mic', title: 'The microphone' },
  { key: 'target', head: 'Target', title: 'What it is there for: the part or desk its name names, else its nearest chair’s players; the orchestra for the mains' },
  { key: 'dr', head: 'D/R', title: 'Direct to reverberant, dB: the direct sound of the players a microphone is for (a spot’s own players, a main’s whole orchestra on the stage) against the hall’s reverberation of the whole ensemble at the session’s dynamic (above 0: they are heard louder than the hall)' },
  { key: 'neighbour', head: 'Loudest neighbour', title: 'The loudest other part the spot hears, against its target' },
]);

// A row's value to sort by under `key`: texts compared as texts, figures as numbers; rows with
// a problem go last.
function _spillSortValue(row, key) {
  if (key === 'mic') return row.name.toLowerCase();
  if (key === 'target') return row.target;
  if (key === 'dr') return row.dr === null ? -Infinity : row.dr;
  return row.neighbour ? row.neighbour.db : -Infinity;
}

// The order of two rows under `sort` (each { r, last, v, i }: the row, whether it has a problem,
// its value to sort by and its microphone's place in the list): by the value, then by name, then
// in the list's order; rows with a problem last.
function _spillCompare(a, b, sort) {
  if (a.last !== b.last) return a.last ? 1 : -1;
  const c = a.v < b.v ? -1 : a.v > b.v ? 1 : 0;
  return c * sort.dir || a.r.name.localeCompare(b.r.name) || a.i - b.i;
}

function _spillKeyed(r, i, sort) {
  return { r, i, last: !!r.problem, v: _spillSortValue(r, sort.key) };
}

// The rows (in the list's order) in the table's order, as _spillKeyed gives them: by the sort
// column, then by name; rows with a problem last. `was` is the
// last order ({ sort, rows, keyed }, rows as they were then), or null: while the sort and the
// list's microphones are those it had, and only a few rows were made again, the others keep their
// order and each new row goes in at its place, found by halves.
function _spillOrder(rows, sort, was) {
  const n = rows.length;
  let fresh = null;
  if (was && was.sort.key === sort.key && was.sort.dir === sort.dir && was.rows.length === n) {
    fresh = [];
    for (let i = 0; i < n && fresh.length * 16 <= n; i++) if (rows[i] !== was.rows[i]) fresh.push(i);
    if (fresh.length * 16 > n) fresh = null;
  }
  if (!fresh) {
    const keyed = rows.map((r, i) => _spillKeyed(r, i, sort));
    return keyed.sort((a, b) => _spillCompare(a, b, sort));
  }
  if (!fresh.length) return was.keyed;
  const stale = new Set(fresh.map(i => was.rows[i]));
  const keyed = was.keyed.filter(k => !stale.has(k.r));
  for (const i of fresh) {
    const k = _spillKeyed(rows[i], i, sort);
    let lo = 0, hi = keyed.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (_spillCompare(keyed[mid], k, sort) < 0) lo = mid + 1; else hi = mid;
    }
    keyed.splice(lo, 0, k);
  }
  return keyed;
}

/** Sorts the spill table by `key` (again: the other way round). */
export function sortSpillTable(key) {
  if (!_SPILL_COLUMNS.some(c => c.key === key)) return;
  _spillSort = { key, dir: _spillSort.key === key ? -_spillSort.dir : (key === 'mic' || key === 'target' ? 1 : -1) };
  renderSpillTable();
}

// "+4 dB" with a true minus sign; "—" for none.
function _spillDb(db) {
  return db === null || db === undefined ? '—' : dbText(db);
}

// What every row reads beyond its microphone, as one text (see _rowMarkup): the room, the pairs
// and the seating's reading (with the balance and the dynamic).
function _spillContext(live) {
  return JSON.stringify([ROOM, PAIRS, live.key]);
}

// One row of the table from its row of hearingTable, for microphone `m`.
function _spillRowHtml(r, m) {
  const name = escHtml(r.name || 'Mic');
  if (r.problem) return '<tr data-mic="' + escHtml(r.id) + '"><td>' + name + '</td><td colspan="3" class="spill-problem">' + escHtml(r.problem) + '</td></tr>';
  const n = r.neighbour ? escHtml(r.neighbour.abbr + ' ' + _spillDb(r.neighbour.db)) : '—';
  const fit = r.neighbour && nullAngle(micPattern(m)) !== null
    ? '<button type="button" class="btn spill-fit" data-command="aimNullAtNeighbour" data-arg="' + escHtml(r.id) + '">Aim the null at ' + escHtml(r.neighbour.abbr) + '</button>' : '';
  return '<tr data-mic="' + escHtml(r.id) + '"><td>' + name + '</td><td>' + escHtml(r.target) +
    (r.unread ? '<div class="spill-says">' + escHtml(unreadText(r.unread)) + '</div>' : '') + '</td><td class="num" title="' + escHtml(r.drOf) + '">' + _spillDb(r.dr) +
    '</td><td title="' + escHtml(r.sentence) + '">' + n + (r.sentence ? '<div class="spill-says">' + escHtml(r.sentence) + '</div>' : '') + fit + '</td></tr>';
}

// The table's heading row: each column's sort button, the sorted one marked.
function _spillHeadHtml() {
  return _SPILL_COLUMNS.map(c => {
    const on = c.key === _spillSort.key;
    return '<th scope="col" aria-sort="' + (on ? (_spillSort.dir > 0 ? 'ascending' : 'descending') : 'none') + '">' +
      '<button type="button" class="spill-sort" data-command="sortSpillTable" data-arg="' + c.key + '" title="' + escHtml(c.title) + '">' +
      escHtml(c.head) + (on ? (_spillSort.dir > 0 ? ' ↑' : ' ↓') : '') + '</button></th>';
  }).join('');
}

// The box's heading (naming the passage and dynamic the figures are for, `pass`), table and
// heading row, written again only when what they show changed; gives the table's body, which keeps its rows.
function _spillFrame(box, pass) {
  const problem = roomProblem(ROOM);
  const top = '<h3>What each mic hears' + escHtml(passageWhenText(pass)) + '</h3>' + (problem ? '<p class="spill-problem">' + escHtml(problem) + '</p>' : '');
  const head = _spillHeadHtml();
  let body = box.querySelector('table.spill > tbody');
  if (!body || top !== _spillShown.top) {
    box.innerHTML = top + '<table class="spill"><thead><tr>' + head + '</tr></thead><tbody></tbody></table>';
    _spillShown = { top, head };
    body = box.querySelector('table.spill > tbody');
  } else if (head !== _spillShown.head) {
    box.querySelector('table.spill > thead > tr').innerHTML = head;
    _spillShown.head = head;
  }
  return body;
}

/**
 * Shows the spill table, or hides it without a room (no acoustics). A row's figures are worked out
 * again only when its microphone or the rows' context changed, and only the rows whose markup
 * changed are written: an edit that changes none of the figures (a note, a colour) leaves the
 * table as it stands, and a microphone moved rewrites its own row.
 */
export function renderSpillTable() {
  const box = document.getElementById('spillTable');
  if (!box) return;
  box.hidden = !ROOM || !mics.length;
  if (box.hidden) { box.innerHTML = ''; _spillShown = { top: '', head: '' }; _spillLast = null; return; }
  const live = liveHearingSeating();
  const body = _spillFrame(box, live.seating.passage);
  const store = _rowMarkup(body, _spillContext(live));
  let made = null;
  // The session's list, frozen: every row reads the spots beside it from the one list.
  const make = m => {
    made = hearingTable(liveSession(), [m], live.seating, mics)[0];
    return _spillRowHtml(made, m);
  };
  const rows = new Array(mics.length), html = new Array(mics.length);
  for (let i = 0; i < mics.length; i++) {
    const m = mics[i];
    html[i] = _keptRowHtml(store, m, _SPILL_ROW_FIELDS, '', make);
    const kept = store.get(m);
    if (!kept.row) kept.row = made;
    rows[i] = kept.row;
  }
  const was = _spillLast && _spillLast.body === body && _spillLast.store === store ? _spillLast : null;
  const keyed = _spillOrder(rows, _spillSort, was);
  _patchRows(body, keyed.map(k => k.r.id), keyed.map(k => html[k.i]));
  _spillLast = { body, store, sort: { key: _spillSort.key, dir: _spillSort.dir }, rows, keyed };
}

/**
 * The spill table as the screen shows it again after a change: hidden at once when there is
 * nothing to show, else its rows made when it is in view, or once it comes into view (below a
 * long list of microphones, when the user gets to it).
 */
export function showSpillTable() {
  const box = document.getElementById('spillTable');
  if (!box || !ROOM || !mics.length) {
    renderSpillTable();
    return;
  }
  box.hidden = false;
  renderWhenSeen(renderSpillTable, box);
}

/**
 * Turns spot `micId` so that its null points at its loudest neighbour with its target within 3 dB
 * of on-axis: one undoable edit and a notice of what it did, or a notice of why it cannot.
 */
export function aimNullAtNeighbour(micId) {
  const fit = fitNullToNeighbour(liveSession(), micId, liveHearingSeating().seating);
  if (fit.problem) { toast(fit.problem, 'info', 6000); return; }
  const m = micById(micId);
  const { entry } = editMicMembers([[micId, { aim: wrapDegrees(fit.aim) }]], 'aim the null at the ' + fit.neighbour.many);
  const said = fit.neighbour.abbr + ' now ' + dbText(fit.after) + ' against the ' + fit.target + ' (was ' + dbText(fit.before) + ')';
  if (!entry) { toast('“' + (m.name || 'Mic') + '” already points its null at the ' + fit.neighbour.many + ': ' + said + '.', 'info', 4000); return; }
  commitEdit(entry, micId === editingId ? { mics: true, refill: micId } : { mics: true });
  toast('“' + (m.name || 'Mic') + '” aimed ' + _signedDeg(fit.aim) + ' (was ' + _signedDeg(fit.was) + '): ' + said + '.', 'ok', 5000, undoAction(entry));
}
