// Saved halls: named stage set-ups kept on the device (room kind, the stage's size, notes, chairs
// with risers, gobos, house microphones and the stereo pairs among them), listed in the
// Templates dialog and shared as "#hall=" links. Nothing is kept in memory: every action reads
// the stored list afresh.

import { coarsePointer, copyText, dropAddressFragment, isAutomation, shareBase } from '../00-base/env.js';
import { reportFault } from '../00-base/faults.js';
import { storageRefused, deviceStore } from '../00-base/store.js';
import { toast } from '../00-base/toasts.js';
import { commitEdit } from '../01-session/commit.js';
import { changeLayout, changeMics, changePairs, changeStageWithin, changeVenueWithin } from '../01-session/edits.js';
import { packSession, unpackSession } from '../00-base/packing.js';
import { INSTRUMENTS, INST_SECTIONS, putSection } from '../01-session/sections.js';
import { PAIRS, PANELS, VENUE, getStageD, getStageW, mics } from '../01-session/state.js';
import { sanitizePanelList } from '../model/gobos.js';
import { DEFAULT_STAGE, SAFE_ID, channelOf, recordCopy, copyPairs, customSections, safeId, sanitizeInstList, sanitizeMic, sanitizeMicList, sanitizePairs, sanitizeSectionList, sanitizeStage, sectionsLeftOut, isFlownStand } from '../model/records.js';
import { SESSION_CAPS, capNote, overCap } from '../model/session-record.js';
import { textOf, escHtml } from '../model/text.js';
import { isObj, plural, randChars, num } from '../model/values.js';
import { saveResetSnapshot, tellSeatingOffStage } from './stageplot.js';
import { _clearChairSelection, closeTemplatesModal } from './templates-modal.js';

const _HALLS_KEY = 'quorvel_halls';
const _HALLS_MAX = 24;
const _HALL_FULL_MSG = 'You can keep 24 halls — delete one first.';
// The list caps of a hall: house microphones, players, gobos.
const _HALL_CAPS = Object.freeze({ mics: 500, instruments: 2000, panels: 60 });

function _newHallId() {
  return 'h' + Date.now().toString(36) + randChars(4);
}

// Any value → a SavedHall, or null when it is not a record or has no usable name.
export function _sanitizeHall(v) {
  if (!isObj(v)) return null;
  const rawName = v.name == null ? '' : textOf(v.name);
  // eslint-disable-next-line no-control-regex
  const name = rawName.replace(/[\u0000-\u001f]/g, '').trim().slice(0, 80);
  if (!name) return null;
  const id = typeof v.id === 'string' && SAFE_ID.test(v.id) ? v.id : _newHallId();
  const savedAt = typeof v.savedAt === 'number' && isFinite(v.savedAt) ? v.savedAt
    : (typeof v.savedAt === 'string' && v.savedAt.trim() !== '' && isFinite(Number(v.savedAt)) ? Number(v.savedAt) : Date.now());
  const sections = sanitizeSectionList(v.sections);
  const micList = sanitizeMicList(v.mics, _HALL_CAPS.mics);
  const instruments = sanitizeInstList(v.instruments, _HALL_CAPS.instruments, sections);
  return {
    id,
    name,
    savedAt,
    venue: v.venue === 'studio' ? 'studio' : 'hall',
    // The stage's size, as a session holds it (halls saved before the session held one kept the
    // import dialog's, which drew no stage).
    stageW: sanitizeStage({ w: num(v.stageW, DEFAULT_STAGE.w) }).w,
    stageD: sanitizeStage({ d: num(v.stageD, DEFAULT_STAGE.d) }).d,
    notes: (v.notes == null ? '' : textOf(v.notes)).slice(0, 500),
    sections,
    instruments,
    panels: sanitizePanelList(v.panels, _HALL_CAPS.panels),
    mics: micList,
    // Halls kept before pairs kept their order are put in order once (see sanitizePairs).
    pairs: sanitizePairs(v.pairs, micList, v.pairsOrdered === true ? null : { players: instruments }),
    pairsOrdered: true,
  };
}

// What the caps of _sanitizeHall leave out of a hall value, counted as the session reader counts.
function _hallOmitted(v) {
  const len = k => (isObj(v) && Array.isArray(v[k]) ? v[k].length : 0);
  return Object.assign({
    mics: overCap(len('mics'), _HALL_CAPS.mics),
    instruments: overCap(len('instruments'), _HALL_CAPS.instruments),
    panels: overCap(isObj(v) ? sanitizePanelList(v.panels, Infinity).length : 0, _HALL_CAPS.panels),
  }, sectionsLeftOut(v, _HALL_CAPS.instruments));
}

export function loadHalls() {
  try {
    const raw = deviceStore.get(_HALLS_KEY);
    if (!raw) return [];
    const arr = JSON.parse(raw);
    if (!Array.isArray(arr)) return [];
    return arr.map(h => _sanitizeHall(h)).filter(Boolean).slice(0, _HALLS_MAX);
  } catch (e) {
    if (!(e instanceof SyntaxError)) throw e;   // a stored list that does not parse: none kept
    return [];
  }
}

export function _writeHalls(list) {
  try {
    deviceStore.set(_HALLS_KEY, JSON.stringify(list.slice(0, _HALLS_MAX)));
    return true;
  } catch (e) {
    if (!storageRefused(e)) throw e;
    toast("Couldn't save the hall — this device's storage is full.", 'err', 5000);
    return false;
  }
}

export function _hallFromStage(name, options) {
  const o = options || {};
  let chosen;
  if (o.mics === 'all') chosen = mics;
  else if (o.mics === 'none') chosen = [];
  else chosen = mics.filter(m => isFlownStand(m.stand));
  return _sanitizeHall({
    name,
    notes: o.notes || '',
    venue: VENUE,
    stageW: getStageW(),
    stageD: getStageD(),
    sections: o.seating === false ? [] : customSections(INST_SECTIONS, INSTRUMENTS),
    instruments: o.seating === false ? [] : INSTRUMENTS.map(recordCopy),
    panels: o.panels === false ? [] : PANELS.map(recordCopy),
    mics: chosen.map(recordCopy),
    pairs: PAIRS,
    pairsOrdered: true,
  });
}

function _hallSummaryParts(h) {
  const parts = [];
  if (h.instruments.length) parts.push(plural(h.instruments.length, 'seat'));
  if (h.panels.length) parts.push(plural(h.panels.length, 'panel'));
  if (h.mics.length) parts.push(plural(h.mics.length, 'house mic'));
  return parts;
}

function _sameName(a, b) { return String(a).toLowerCase() === String(b).toLowerCase(); }

export function toggleHallForm(open) {
  const f = document.getElementById('hallForm');
  if (!f) return;
  const show = open === undefined ? !f.classList.contains('open') : !!open;
  f.classList.toggle('open', show);
  if (show) {
    setTimeout(() => {
      const n = document.getElementById('hallName');
      if (n) n.focus();
    }, 0);
  }
}

export function saveHallFromForm() {
  const nameEl = document.getElementById('hallName');
  const notesEl = document.getElementById('hallNotes');
  const name = nameEl ? nameEl.value.trim() : '';
  if (!name) {
    toast('Give the hall a name first.', 'info', 3000);
    if (nameEl) nameEl.focus();
    return;
  }
  const seatEl = document.getElementById('hallSeating');
  const panEl = document.getElementById('hallPanels');
  const radio = document.querySelector('input[name="hallMics"]:checked');
  const hall = _hallFromStage(name, {
    seating: seatEl ? seatEl.checked : true,
    panels: panEl ? panEl.checked : true,
    mics: radio ? radio.value : 'flown',
    notes: notesEl ? notesEl.value : '',
  });
  if (!hall) return;
  const list = loadHalls().filter(h => !_sameName(h.name, hall.name));
  if (list.length >= _HALLS_MAX) {
    toast(_HALL_FULL_MSG, 'info', 4000);
    return;
  }
  list.unshift(hall);
  if (!_writeHalls(list)) return;
  if (nameEl) nameEl.value = '';
  if (notesEl) notesEl.value = '';
  toggleHallForm(false);
  renderHallCards();
  let msg = 'Hall saved: ' + hall.name + ' — ' + plural(hall.instruments.length, 'seat');
  if (hall.panels.length) msg += ', ' + plural(hall.panels.length, 'panel');
  if (hall.mics.length) msg += ', ' + plural(hall.mics.length, 'house mic');
  toast(msg, 'ok', 4000);
}

export function deleteHall(id) {
  const list = loadHalls();
  const hall = list.find(h => h.id === id);
  if (!hall) return;
  if (!_writeHalls(list.filter(h => h !== hall))) return;
  renderHallCards();
  toast('Hall removed: ' + hall.name, 'info', 6000, {
    label: 'Undo',
    onClick: () => {
      const now = loadHalls();
      if (now.some(h => h.id === hall.id)) return;
      if (now.length >= _HALLS_MAX) { toast(_HALL_FULL_MSG, 'info', 4000); return; }
      now.unshift(hall);
      if (_writeHalls(now)) renderHallCards();
    },
  });
}

export function loadHallById(id) {
  const hall = loadHalls().find(h => h.id === id);
  if (hall) applyHall(hall);
}

// Pure: merges a hall's house microphones into the current list. Skips a hall microphone
// that is already on the plot (same name, x and z within 0.05 ft); gives a fresh id to one
// whose id is taken, also by an earlier microphone of the same hall; hands out free channel
// numbers above the highest current one to microphones without a channel or with a taken one.
// `ids` maps each hall microphone's id to the id it has on the plot (the one it matched when skipped).
function _mergeHallMics(current, hallMics, now) {
  const ids = new Set(current.map(m => m.id));
  const chans = new Set();
  let running = 0;
  for (const m of current) {
    const c = channelOf(m);
    if (Number.isFinite(c)) {
      chans.add(c);
      if (c > running) running = c;
    }
  }
  const out = current.slice();
  const added = [];
  const idMap = new Map();
  const near = (a, b) => Math.abs(num(a) - num(b)) <= 0.05 + 1e-9;
  hallMics.forEach((hm, i) => {
    const nm = hm.name == null ? '' : hm.name;
    const there = out.find(m => (m.name == null ? '' : m.name) === nm && near(m.x, hm.x) && near(m.z, hm.z));
    if (there) {
      if (!idMap.has(hm.id)) idMap.set(hm.id, there.id);
      return;
    }
    const copy = Object.assign({}, hm);
    if (ids.has(copy.id)) {
      let nid = 'hm' + now.toString(36) + '_' + i;
      for (let k = 2; ids.has(nid); k++) nid = 'hm' + now.toString(36) + '_' + i + '_' + k;
      copy.id = nid;
    }
    ids.add(copy.id);
    const c = channelOf(copy);
    if (!Number.isFinite(c) || chans.has(c)) {
      do { running++; } while (chans.has(running));
      copy.ch = running;
    } else {
      copy.ch = c;
    }
    chans.add(copy.ch);
    const m = sanitizeMic(copy);
    if (!idMap.has(hm.id)) idMap.set(hm.id, m.id);
    out.push(m);
    added.push(m);
  });
  return { list: out, added, ids: idMap };
}

// The stereo pairs after a hall's microphones joined the plot: the plot's own pairs first, then the
// hall's, by the ids its microphones have on the plot; a microphone already in a pair keeps it.
function _pairsWithHall(pairs, hallPairs, idMap, micList) {
  const mapped = hallPairs.map(([a, b]) => [idMap.get(a), idMap.get(b)]);
  return sanitizePairs(copyPairs(pairs).concat(mapped), micList);
}

export function applyHall(hall) {
  const h = _sanitizeHall(hall);
  if (!h) return false;

  for (const s of h.sections) putSection(s.key, { color: s.color, label: s.label });
  const layoutEntry = changeLayout(null, { chairs: h.instruments.length ? h.instruments : null, panels: h.panels.map(recordCopy) });
  saveResetSnapshot();

  let addedCount = 0, leftOut = 0, micsEntry = null;
  if (h.mics.length) {
    const r = _mergeHallMics(mics, h.mics, Date.now());
    // The session's microphone cap holds: the plot's own microphones stay, the hall's fill the room left.
    const added = r.added.slice(0, Math.max(0, SESSION_CAPS.mics - mics.length));
    addedCount = added.length;
    leftOut = r.added.length - addedCount;
    // The house microphones are only added: the selection stays.
    const list = addedCount ? mics.concat(added) : mics;
    const pairsAfter = _pairsWithHall(PAIRS, h.pairs, r.ids, list);
    const pairs = pairsAfter.length !== PAIRS.length ? pairsAfter : null;
    if (addedCount) micsEntry = changeMics('hall mics', list, pairs, true);
    else if (pairs) micsEntry = changePairs('hall pairs', pairs);
  }

  // The room and the stage go with the seating's entry, the one undone last.
  layoutEntry.room = changeVenueWithin(h.venue);
  layoutEntry.stage = changeStageWithin({ w: h.stageW, d: h.stageD });

  _clearChairSelection();
  // Two undo entries, seating first: undoing the house microphones leaves the hall's seating.
  commitEdit(layoutEntry, { stage: !!layoutEntry.stage });
  commitEdit(micsEntry, { mics: true, seating: true });
  closeTemplatesModal();

  let msg = h.name + ' loaded';
  if (h.instruments.length) msg += ' · ' + plural(h.instruments.length, 'seat');
  if (addedCount) msg += ' · ' + plural(addedCount, 'house mic') + ' added';
  else if (h.mics.length && !leftOut) msg += ' · house mics already on the plot';
  const note = capNote({ mics: leftOut });
  if (!tellSeatingOffStage(msg + note)) toast(msg + note, note ? 'info' : 'ok', note ? 8000 : 4000);
  return true;
}

function _hallDate(t) {
  const d = new Date(t);
  if (isNaN(d.getTime())) return '';
  return d.toLocaleDateString(undefined, { year: 'numeric', month: 'short', day: 'numeric' });
}

export function renderHallCards() {
  const grid = document.getElementById('tplHallGrid');
  if (!grid) return;
  const halls = loadHalls();
  if (!halls.length) {
    grid.innerHTML = '<div class="hall-empty">No halls saved yet. Set up a stage — room, seating, risers, gobos, the flown mains — then save it here and load it next time in one click.</div>';
    return;
  }
  grid.innerHTML = halls.map(h => {
    const id = safeId(h.id);
    const line = [(h.venue === 'studio' ? 'Studio' : 'Concert hall'), h.stageW + ' × ' + h.stageD + ' ft']
      .concat(_hallSummaryParts(h)).join(' · ');
    return '<div class="tpl-card hall-card">' +
      '<h4 class="tpl-name">' + escHtml(h.name) + '</h4>' +
      '<p>' + escHtml(line) +
      (h.notes ? '<br><span class="hall-notes">' + escHtml(h.notes) + '</span>' : '') +
      '<br><span class="hall-when">' + escHtml(_hallDate(h.savedAt) ? 'saved ' + _hallDate(h.savedAt) : '') + '</span></p>' +
      '<div class="tpl-actions">' +
      '<button type="button" class="btn primary" data-command="loadHallById" data-arg="' + escHtml(id) + '" aria-label="' + escHtml('Load: ' + h.name) + '">Load</button>' +
      '<button type="button" class="btn" title="Copy a link that adds this hall on another device" aria-label="' + escHtml('Share link: ' + h.name) + '" data-command="shareHall" data-arg="' + escHtml(id) + '">Share link</button>' +
      '<button type="button" class="btn hall-del" title="Remove this hall" aria-label="' + escHtml('Remove ' + h.name) + '" data-command="deleteHall" data-arg="' + escHtml(id) + '">✕</button>' +
      '</div></div>';
  }).join('');
}

// ── hall links ──────────────────────────────────────────────────────────────

export function hallHashFrom(fragment) {
  const m = /^#hall=([jz][A-Za-z0-9_-]{8,})$/.exec(String(fragment == null ? '' : fragment));
  return m ? m[1] : '';
}

function _hallLinkBase() {
  return shareBase();
}

function _hallCopy(text) {
  return copyText(text);
}

export async function shareHall(id) {
  const hall = loadHalls().find(h => h.id === id);
  if (!hall) return;
  let link;
  try {
    link = _hallLinkBase() + '#hall=' + await packSession({ hall, _v: 4 });
  } catch (e) {
    // A hall too large to pack is the failure expected here.
    if (e instanceof RangeError) toast("Couldn't make a link on this device.", 'err', 5000);
    else reportFault('making the hall\'s link', e);
    return;
  }
  if (coarsePointer() && navigator.share && !isAutomation()) {
    try {
      await navigator.share({ title: hall.name + ' — Quorvel hall', url: link });
      return;
    } catch (e) {
      if (e && e.name === 'AbortError') return;
      if (!(e instanceof DOMException)) throw e;   // the share sheet refused: the link is copied instead
    }
  }
  if (await _hallCopy(link)) {
    toast('Link to "' + hall.name + '" copied — whoever opens it can add the hall to their Quorvel.', 'ok', 6000);
  } else {
    toast('Link ready.', 'info', 12000, {
      label: 'Copy link',
      onClick: () => _hallCopy(link).then(ok => {
        if (ok) toast('Link copied', 'ok', 3000);
        else toast("Couldn't copy on this device", 'err', 3000);
      }),
    });
  }
}

// Pure: the stored list after adding a received hall. Halls of the same name (any case) are
// replaced; a stored hall of another name keeps its place even if its id is the same, and
// the incoming hall then takes a fresh id. Returns null when the list is full.
function _withSharedHall(stored, hall) {
  const rest = stored.filter(h => !_sameName(h.name, hall.name));
  if (rest.length >= _HALLS_MAX) return null;
  let incoming = hall;
  if (rest.some(h => h.id === hall.id)) {
    let id = _newHallId();
    while (rest.some(h => h.id === id)) id = _newHallId();
    incoming = Object.assign({}, hall, { id });
  }
  return { list: [incoming].concat(rest), hall: incoming };
}

export async function openSharedHall(payload) {
  let hall = null, omitted = null;
  try {
    const data = await unpackSession(payload);
    hall = _sanitizeHall(data && data.hall);
    omitted = _hallOmitted(data && data.hall);
  } catch (_) {
    hall = null;
  }
  if (!hall) {
    toast('This hall link is incomplete or damaged — ask for it again.', 'err', 7000);
    return false;
  }
  dropAddressFragment();
  const summary = [hall.venue === 'studio' ? 'studio' : 'concert hall', hall.stageW + ' × ' + hall.stageD + ' ft']
    .concat(_hallSummaryParts(hall)).join(' · ');
  toast('Hall shared with you: ' + hall.name + ' (' + summary + ')' + capNote(omitted, _HALL_CAPS) + '.', 'info', 20000, {
    label: 'Add to my halls',
    onClick: () => {
      const r = _withSharedHall(loadHalls(), hall);
      if (!r) { toast(_HALL_FULL_MSG, 'info', 4000); return; }
      if (!_writeHalls(r.list)) return;
      renderHallCards();
      toast(r.hall.name + " added — it's in Templates → Your halls.", 'ok', 6000, {
        label: 'Load it now',
        onClick: () => applyHall(r.hall),
      });
    },
  });
  return true;
}
