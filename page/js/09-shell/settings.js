// The settings dialog: AI access, session name, room, units, printout branding and the way to
// earlier versions. The room, the plan's units, the stage, the hall and the access mode act at
// once (the plan's as edits); Save stores the key and the name (an edit of the session).

// The import dialog's tab while Settings has hidden that dialog, else null.
import { isServed } from '../00-base/env.js';
import { guarded } from '../00-base/faults.js';
import { deviceStore } from '../00-base/store.js';
import { toast } from '../00-base/toasts.js';
import { keepDeviceUnits, fieldLength, formatHeightDisp, ftIn, lengthRule, useMetric } from '../00-base/units.js';
import { commitEdit } from '../01-session/commit.js';
import { changeAcoustics, changeName, changeStage, changeUnits } from '../01-session/edits.js';
import { INSTRUMENTS, INST_SECTIONS, sectionEntry } from '../01-session/sections.js';
import { liveHearingSeating, liveSession } from '../01-session/live.js';
import { BALANCE, DYNAMIC, OFFSTAGE, PASSAGE, PASSAGES, ROOM, SESSION_NAME, STAGE, VENUE, getStageD, getStageW } from '../01-session/state.js';
import { applyMetricUI } from '../02-mics/form.js';
import { syncBrandUI } from '../05-print/brand.js';
import { storeApiKey, syncAiModeUI, getApiKey } from '../06-ai/access.js';
import { openPhotoModal } from '../07-import/dialog.js';
import { showCtxStage, visionMode } from '../07-import/state.js';
import { BALANCE_RANGE, OFFSTAGE_LOSS_RANGE, ORCHESTRA_Q, ROOM_QS, ROOM_RANGES, ROOM_TYPES, balanceOf, offstageDoor, passageChairs, roomCriticalDistance, roomQ, stageEdgePoint } from '../model/hearing.js';
import { sanitizeDynamic } from '../model/instruments.js';
import { PASSAGES_MAX, RECORD_RANGES, passageOfEveryone, passageWithChair, passageWithLabel } from '../model/records.js';
import { escHtml } from '../model/text.js';
import { FT_M, M3_FT3, volumeFigure, volumeText } from '../model/units.js';
import { inRange, figureNote, typedFigure } from '../model/values.js';
import { _syncStorageStatus } from './history.js';
import { _syncInstallLinks } from './install.js';

export let _photoModalBehindSettings = null;

// The Settings' units tick shows the plan's units (the screen part `unitsTick`).
export function syncUnitsTick() {
  const metric = document.getElementById('settingsMetric');
  if (metric) metric.checked = useMetric;
}

export function openSettings() {
  const modal = document.getElementById('settingsModal');
  if (!modal) return;
  const photo = document.getElementById('photoModal');
  if (photo && photo.classList.contains('active')) {
    _photoModalBehindSettings = visionMode;
    photo.classList.remove('active');
  }
  const name = document.getElementById('settingsSessionName');
  if (name) name.value = SESSION_NAME;
  const build = document.getElementById('appBuild');
  const meta = document.querySelector('meta[name="quorvel-build"]');
  const version = document.querySelector('meta[name="quorvel-version"]');
  if (build && meta) build.textContent = version ? version.content + ' (' + meta.content + ')' : meta.content;
  const saved = document.getElementById('settingsSavedMsg');
  if (saved) saved.style.opacity = '0';
  syncUnitsTick();
  _unitsAtOpen = useMetric;
  _unitsTicked = false;
  _doorAtOpen = OFFSTAGE.door;
  _doorTyped = false;
  const venue = document.getElementById('settingsVenue');
  if (venue) venue.value = VENUE;
  // The volume's unit follows the display units until one is chosen beside the field.
  const volumeUnit = document.getElementById('settingsRoomVolumeUnit');
  if (volumeUnit) delete volumeUnit.dataset.chosen;
  _syncAcousticsUI();
  _syncStageFields();
  const privacy = document.getElementById('privacyRow');
  if (privacy) privacy.hidden = !isServed();
  guarded('showing the install row', _syncInstallLinks);
  guarded('showing the storage line', _syncStorageStatus);
  const apiKey = document.getElementById('settingsApiKey');
  if (apiKey) apiKey.value = getApiKey();
  guarded('showing the model access', syncAiModeUI);
  guarded('showing the printout details', syncBrandUI);
  modal.classList.add('open');
}

// The plan's units as Settings opened on them (metres when true), which Cancel puts back once
// the units were ticked there (`_unitsTicked`); null once Settings is saved or left for a session
// put in place.
let _unitsAtOpen = null;
let _unitsTicked = false;
// The offstage door as Settings opened on it, which Cancel puts back once a door was typed there
// (`_doorTyped`).
let _doorAtOpen = null;
let _doorTyped = false;

/** Cancel (and Escape) in Settings: the units ticked and the offstage door typed there are taken back, then Settings closes. */
export function closeSettings() {
  const at = _unitsAtOpen;
  const ticked = _unitsTicked;
  const door = _doorAtOpen, typed = _doorTyped;
  _unitsAtOpen = null;
  if (ticked && at !== null && at !== useMetric) setPlanUnits(at);
  if (typed && JSON.stringify(door) !== JSON.stringify(OFFSTAGE.door)) _acousticsEdit({ offstage: { door } }, 'offstage door');
  _leaveSettings();
}

/** Closes Settings keeping what was ticked there (Save, or a session put in place from it). */
export function _leaveSettings() {
  _unitsAtOpen = null;
  _unitsTicked = false;
  _doorAtOpen = null;
  _doorTyped = false;
  const modal = document.getElementById('settingsModal');
  if (modal) modal.classList.remove('open');
  if (_photoModalBehindSettings) {
    const tab = _photoModalBehindSettings;
    _photoModalBehindSettings = null;
    guarded('opening the photo import', () => openPhotoModal(tab));
  }
}

function _settingsStoreFailed(what) {
  toast('Couldn\u2019t save ' + what + ' on this device: its storage is full or blocked.', 'err', 6000);
}

export function saveSettings() {
  const key = document.getElementById('settingsApiKey');
  if (key && key.value.trim()) {
    // The key is sealed and written in the background; a write that left nothing stored is told.
    storeApiKey(key.value.trim()).then(() => {
      if (!deviceStore.get('quorvel_apikey')) _settingsStoreFailed('the API key');
    });
    const field = document.getElementById('apiKeyInput');
    if (field) {
      field.value = key.value.trim();
      field.className = key.value.trim().startsWith('sk-ant-') ? 'valid' : '';
    }
  }
  const name = document.getElementById('settingsSessionName');
  const renamed = name && name.value.trim() ? changeName(name.value.trim()) : null;
  // A new name is an edit of the session (undoable); the units were set when ticked.
  if (renamed) commitEdit(renamed);
  const saved = document.getElementById('settingsSavedMsg');
  if (saved) {
    saved.style.opacity = '1';
    setTimeout(() => { saved.style.opacity = '0'; }, 2000);
  }
  _unitsAtOpen = null;
  setTimeout(_leaveSettings, 1200);
}

/**
 * The plan's units as ticked in Settings (metres when `metric`): one undoable edit, shown at once;
 * the device keeps them as the units of the plans it starts from now on.
 */
export function setPlanUnits(metric) {
  const units = metric ? 'm' : 'ft';
  if (_unitsAtOpen !== null) _unitsTicked = true;
  commitEdit(changeUnits(units), { units: true });
  try { keepDeviceUnits(units); } catch (e) { _settingsStoreFailed('the units for new plans'); }
}

// Units are applied once the document is parsed, before the start-up sequence runs.

// What this file sets going while the page loads (called from start.js).
export function wireSettings() {
  document.addEventListener('DOMContentLoaded', () => guarded('showing the units', applyMetricUI));
}

// The hall's acoustics in Settings: the room to start from, the volume in the unit chosen beside
// it (m³ or ft³, the display units' until one is chosen) and the reverberation time as the
// session holds them, how the room lets the players radiate (q), the critical distance they give
// with the volume in both units, and with a room the dynamic the orchestra plays at and each
// section's level.
export function _syncAcousticsUI() {
  const type = document.getElementById('settingsRoomType');
  if (!type) return;
  if (type.options.length < 3) {
    for (const t of ROOM_TYPES) {
      const o = document.createElement('option');
      o.value = t.key;
      type.appendChild(o);
    }
  }
  // The rooms' volumes in the plan's units as they are now (they change with the plan's).
  for (const t of ROOM_TYPES) {
    const o = type.querySelector('option[value="' + CSS.escape(t.key) + '"]');
    const text = t.label + ' (' + volumeText(t.volume, useMetric) + ', ' + t.rt60.toFixed(1) + ' s)';
    if (o && o.textContent !== text) o.textContent = text;
  }
  const match = ROOM ? ROOM_TYPES.find(t => t.volume === ROOM.volume && t.rt60 === ROOM.rt60) : null;
  type.value = !ROOM ? '' : match ? match.key : 'typed';
  const rt = document.getElementById('settingsRoomRt');
  _showVolume();
  if (rt) rt.value = ROOM ? String(ROOM.rt60) : Number.isFinite(_roomTyped.rt60) ? String(_roomTyped.rt60) : '';
  _syncRoomQ();
  const dynamic = document.getElementById('settingsDynamic');
  if (dynamic) dynamic.value = DYNAMIC;
  const loss = document.getElementById('settingsOffstageLoss');
  if (loss) loss.value = String(OFFSTAGE.lossDb);
  _syncOffstageDoor();
  const dynamicRow = document.getElementById('settingsDynamicRow');
  if (dynamicRow) dynamicRow.hidden = !ROOM;
  _syncPassages();
  _syncSectionLevels();
  if (ROOM) {
    const q = roomQ(ROOM), kind = ROOM_QS.find(k => k.q === q);
    _roomHint(volumeText(ROOM.volume, true) + ' (' + volumeText(ROOM.volume, false) + '), ' + ROOM.rt60 + ' s: critical distance ' +
      ftIn(roomCriticalDistance(ROOM) / FT_M) + ' for players with q ' + q + (kind ? ' (' + kind.words + ')' : '') +
      '. Saved with the session.');
  }
}

// Whether the volume field is in cubic metres: the unit chosen beside it.
function _volumeMetric() {
  const unit = document.getElementById('settingsRoomVolumeUnit');
  if (unit && !unit.dataset.chosen) unit.value = useMetric ? 'm3' : 'ft3';
  return unit ? unit.value === 'm3' : useMetric;
}

// The room's volume in the field, in the unit beside it.
function _showVolume() {
  const vol = document.getElementById('settingsRoomVolume');
  const metric = _volumeMetric();
  const m3 = ROOM ? ROOM.volume : _roomTyped.volume;
  if (vol) vol.value = Number.isFinite(m3) ? String(Math.round(metric ? m3 : m3 * M3_FT3)) : '';
}

/** The unit beside the volume field chosen: the field shows the room's volume in it, and reads what is typed so. */
export function pickVolumeUnit() {
  const unit = document.getElementById('settingsRoomVolumeUnit');
  if (unit) unit.dataset.chosen = '1';
  _showVolume();
}

// The choice of q: the kinds of ROOM_QS, and the room's own q when it is none of them (read from
// a file); shown with a room.
function _syncRoomQ() {
  const pick = document.getElementById('settingsRoomQ'), row = document.getElementById('settingsRoomQRow');
  if (row) row.hidden = !ROOM;
  if (!pick) return;
  const q = roomQ(ROOM);
  const kinds = ROOM_QS.map(k => [String(k.q), k.label]);
  if (!ROOM_QS.some(k => k.q === q)) kinds.push([String(q), 'q ' + q + ' (as the session has it)']);
  pick.innerHTML = kinds.map(([v, label]) => '<option value="' + escHtml(v) + '">' + escHtml(label) + '</option>').join('');
  pick.value = String(q);
}

function _roomHint(text) {
  const hint = document.getElementById('settingsRoomHint');
  if (hint && text) hint.textContent = text;
}

/** A room to start from chosen in Settings (its key), "" for none: one undoable edit. */
export function pickRoomType(key) {
  if (key === 'typed') { _syncAcousticsUI(); return; }
  const t = ROOM_TYPES.find(r => r.key === key);
  _acousticsEdit({ room: t ? { volume: t.volume, rt60: t.rt60, q: t.q } : null }, t ? 'hall acoustics: ' + t.label : 'hall acoustics off');
}

/** How the room lets the players radiate, chosen in Settings (q as text): one undoable edit of the room. */
export function pickRoomQ(value) {
  const q = Number(value);
  if (!ROOM || !(q > 0)) { _syncAcousticsUI(); return; }
  _acousticsEdit({ room: Object.assign({}, ROOM, { q }) }, 'directivity q ' + q);
}

/** The dynamic the orchestra plays at chosen in Settings ('pp', 'mf' or 'ff'): one undoable edit. */
export function pickDynamic(dynamic) {
  _acousticsEdit({ dynamic }, 'dynamic ' + sanitizeDynamic(dynamic));
}

// The passages in Settings, shown with a room: the choice of passage (everyone at the session's
// dynamic, or one of the plan's), and the chosen one's name, dynamic and who plays in it, with how
// many of the players that is.
function _syncPassages() {
  const pick = document.getElementById('settingsPassage');
  const row = document.getElementById('settingsPassageRow'), edit = document.getElementById('settingsPassageEdit');
  if (row) row.hidden = !ROOM;
  const chosen = PASSAGES.find(p => p.name === PASSAGE) || null;
  if (edit) edit.hidden = !ROOM || !chosen;
  if (!pick) return;
  pick.innerHTML = '<option value="">Everyone, at the dynamic above</option>' +
    PASSAGES.map(p => '<option value="' + escHtml(p.name) + '">' + escHtml(p.name) + ' (' + p.dynamic + ')</option>').join('');
  pick.value = PASSAGE;
  const remove = document.getElementById('settingsPassageRemove');
  if (remove) remove.disabled = !chosen;
  if (!chosen) return;
  const name = document.getElementById('settingsPassageName'), dynamic = document.getElementById('settingsPassageDynamic');
  const plays = document.getElementById('settingsPassagePlays'), hint = document.getElementById('settingsPassageHint');
  if (name) name.value = chosen.name;
  if (dynamic) dynamic.value = chosen.dynamic;
  if (plays) plays.value = chosen.plays.join(', ');
  if (hint) {
    const seating = liveHearingSeating().seating;
    hint.textContent = passageOfEveryone(chosen) ? 'Everyone plays' : seating.playing + ' of ' + seating.n + ' players play';
  }
  const list = document.getElementById('settingsPassageChairs');
  if (list) {
    list.innerHTML = _passageChairsHtml(chosen);
    for (const el of list.querySelectorAll('input[data-some]')) el.indeterminate = true;
  }
}

// The chairs of the chosen passage by label, each label one tick and, where it has more than one
// chair, a tick for each ("Fl 1-4: flute, piccolo"); a chair its section or instrument makes play
// is ticked and left as the words above say.
function _passageChairsHtml(chosen) {
  const byWordSaid = ' title="Plays as its section or instrument, named above"';
  const tick = (command, value, on, some, byWord, text) => '<label class="settings-chair"' + (byWord ? byWordSaid : '') + '>' +
    '<input type="checkbox"' + command + ' value="' + escHtml(value) + '"' + (on ? ' checked' : '') + (some ? ' data-some="1"' : '') + (byWord ? ' disabled' : '') + '>' +
    escHtml(text) + '</label>';
  return passageChairs(liveSession(), chosen).map(g => {
    const on = g.chairs.filter(c => c.how).length, word = g.chairs.every(c => c.how === 'word');
    const head = tick(' data-change="tickPassageLabel"', g.label, on === g.chairs.length, on > 0 && on < g.chairs.length, word, g.label || 'No label');
    const own = g.chairs.length > 1 ? ': ' + g.chairs.map(c => tick(' data-change="tickPassageChair"', c.id, !!c.how, false, c.how === 'word', c.one)).join(', ') : '';
    return '<div class="settings-chair-row">' + head + own + '</div>';
  }).join('');
}

// One edit of the passages: the list `list` with `chosen` the passage the hearing reads.
function _passagesEdit(list, chosen, label) {
  _acousticsEdit({ passages: list, passage: chosen }, label);
}

/** The passage the hearing reads chosen in Settings, by name ('' for everyone at the session's dynamic): one undoable edit. */
export function pickPassage(name) {
  _passagesEdit(PASSAGES, name, name ? 'passage ' + name : 'passage: everyone');
}

/** A new passage (everyone, at the session's dynamic) added and chosen: one undoable edit. */
export function addPassage() {
  if (PASSAGES.length >= PASSAGES_MAX) { toast('A plan keeps at most ' + PASSAGES_MAX + ' passages.'); return; }
  const taken = new Set(PASSAGES.map(p => p.name.toLowerCase()));
  let k = PASSAGES.length + 1;
  while (taken.has('passage ' + k)) k++;
  const name = 'Passage ' + k;
  _passagesEdit(PASSAGES.concat([{ name, dynamic: DYNAMIC, plays: [] }]), name, 'passage added');
}

/** The chosen passage removed; the hearing reads everyone at the session's dynamic again: one undoable edit. */
export function removePassage() {
  if (!PASSAGE) return;
  _passagesEdit(PASSAGES.filter(p => p.name !== PASSAGE), '', 'passage ' + PASSAGE + ' removed');
}

// The chosen passage with `change` made to it, as one edit named `label`; `name` the name it is chosen by after.
function _chosenPassageEdit(change, label) {
  const chosen = PASSAGES.find(p => p.name === PASSAGE);
  if (!chosen) { _syncAcousticsUI(); return; }
  const next = Object.assign({}, chosen, change);
  _passagesEdit(PASSAGES.map(p => (p === chosen ? next : p)), next.name, label);
}

/** The chosen passage renamed as typed in Settings; a blank name or one another passage has is refused. */
export function renamePassage(text) {
  const name = String(text == null ? '' : text).trim().slice(0, 60);
  if (!name || PASSAGES.some(p => p.name !== PASSAGE && p.name.toLowerCase() === name.toLowerCase())) {
    if (name) toast('Another passage is called \u201c' + name + '\u201d.');
    _syncAcousticsUI();
    return;
  }
  _chosenPassageEdit({ name }, 'passage renamed ' + name);
}

/** The dynamic the chosen passage is played at, chosen in Settings: one undoable edit. */
export function pickPassageDynamic(dynamic) {
  _chosenPassageEdit({ dynamic: sanitizeDynamic(dynamic) }, 'passage at ' + sanitizeDynamic(dynamic));
}

/** Who plays in the chosen passage as typed in Settings: sections, instruments or players' labels, separated by commas; empty for everyone. */
export function typePassagePlays(text) {
  const plays = String(text == null ? '' : text).split(/[,;\n]/).map(w => w.trim()).filter(Boolean);
  _chosenPassageEdit({ plays }, 'who plays in ' + PASSAGE);
}

// The label `label` of the seating and its chairs' ids.
function _labelChairs(label) {
  const named = label.trim().toLowerCase();
  return INSTRUMENTS.filter(p => (typeof p.label === 'string' ? p.label.trim().toLowerCase() : '') === named).map(p => p.id);
}

/** Every chair of a label made to play in the chosen passage, or none of them (the label's tick): one undoable edit. */
export function tickPassageLabel(label, on) {
  const chosen = PASSAGES.find(p => p.name === PASSAGE);
  if (!chosen) { _syncAcousticsUI(); return; }
  const { plays, chairs } = passageWithLabel(chosen, label, _labelChairs(label), on);
  _chosenPassageEdit({ plays, chairs }, (label || 'unlabelled chairs') + (on ? ' play' : ' silent') + ' in ' + PASSAGE);
}

/** One chair of a label made to play in the chosen passage, or not (its own tick), the label's others as they were: one undoable edit. */
export function tickPassageChair(id, on) {
  const chosen = PASSAGES.find(p => p.name === PASSAGE), chair = INSTRUMENTS.find(p => p.id === id);
  if (!chosen || !chair) { _syncAcousticsUI(); return; }
  const label = typeof chair.label === 'string' ? chair.label.trim() : '';
  const { plays, chairs } = passageWithChair(chosen, label, _labelChairs(label), id, on);
  _chosenPassageEdit({ plays, chairs }, 'a chair of ' + (label || 'no label') + (on ? ' plays' : ' silent') + ' in ' + PASSAGE);
}

/**
 * The loss offstage players are heard through, in dB as typed in Settings (held within
 * OFFSTAGE_LOSS_RANGE): one undoable edit; a text that is no number is refused.
 */
export function setOffstageLoss(text) {
  const reading = typedFigure(text, { units: ['db'], range: OFFSTAGE_LOSS_RANGE });
  const note = figureNote('Offstage loss', reading, { shown: v => v + ' dB', range: OFFSTAGE_LOSS_RANGE, kept: 'kept ' + OFFSTAGE.lossDb + ' dB' });
  if (note) toast(note, 'info', 5000);
  if (!Number.isFinite(reading.value)) { _syncAcousticsUI(); return; }
  _acousticsEdit({ offstage: { lossDb: reading.value } }, 'offstage loss ' + reading.value + ' dB');
  if (reading.held) _syncAcousticsUI();
}

// The offstage door as the hearing and the delays read it (on the stage's outline as it is now):
// its X and Z in the plan's units, both blank for the edge nearest each offstage player.
function _syncOffstageDoor() {
  const door = offstageDoor({ offstage: OFFSTAGE, stage: STAGE });
  const x = document.getElementById('settingsOffstageDoorX'), z = document.getElementById('settingsOffstageDoorZ');
  if (x) x.value = door ? formatHeightDisp(door.x) : '';
  if (z) z.value = door ? formatHeightDisp(door.z) : '';
  const hint = document.getElementById('settingsOffstageDoorHint');
  if (hint) hint.textContent = door ? 'Both blank: the stage\u2019s edge nearest each offstage player.' : 'Blank: the stage\u2019s edge nearest each offstage player.';
}

// A door as the notices write it: "−10.06 m, 7.01 m" (X across, Z from the front edge).
const _doorText = p => (p ? fieldLength(p.x) + ', ' + fieldLength(p.z) : 'the edge nearest each offstage player').replace(/(^|, )-/g, '$1\u2212');

/**
 * The door offstage players are heard and timed through, as typed in Settings: X across the stage
 * and Z from its front edge, each read by the rule of every length field and held within the
 * stage, then the point held on the stage's outline (its nearest edge), and said so in the plan's
 * units; both blank, the edge nearest each offstage player. One undoable edit; a text that is no
 * length is refused, and one figure beside a blank field waits for the other.
 */
export function setOffstageDoor() {
  const xEl = document.getElementById('settingsOffstageDoorX'), zEl = document.getElementById('settingsOffstageDoorZ');
  if (!xEl || !zEl) return;
  const stage = { w: getStageW(), d: getStageD() };
  // A figure the field shows for a point on the edge reads back on it: the ranges reach half the
  // last figure shown (0.005 m or ft) beyond the stage.
  const tol = 0.005 / (useMetric ? FT_M : 1);
  const ranges = { x: [-stage.w / 2, stage.w / 2], z: [0, stage.d] };
  const read = (el, [lo, hi]) => {
    const r = typedFigure(el.value, lengthRule([lo - tol, hi + tol]));
    if (Number.isFinite(r.value)) r.value = inRange(r.value, [lo, hi]);
    return r;
  };
  const was = offstageDoor({ offstage: OFFSTAGE, stage: STAGE });
  const rx = read(xEl, ranges.x), rz = read(zEl, ranges.z);
  if (_unitsAtOpen !== null) _doorTyped = true;
  if (rx.blank && rz.blank) {
    _acousticsEdit({ offstage: { door: null } }, 'offstage door: the nearest edge');
    return;
  }
  const kept = 'kept ' + _doorText(was);
  const notes = [figureNote('Door X', rx, { shown: fieldLength, range: ranges.x, kept }), figureNote('Door Z', rz, { shown: fieldLength, range: ranges.z, kept })];
  if (rx.refused || rz.refused) {
    toast(notes.filter(Boolean).join(' · '), 'info', 5000);
    _syncOffstageDoor();
    return;
  }
  if (rx.blank || rz.blank) {
    const hint = document.getElementById('settingsOffstageDoorHint');
    if (hint) hint.textContent = 'Give the door\u2019s ' + (rx.blank ? 'X' : 'Z') + ' too; both blank: the stage\u2019s edge nearest each offstage player.';
    return;
  }
  const typed = { x: rx.value, z: rz.value }, door = stageEdgePoint(stage, typed.x, typed.z);
  if (Math.hypot(door.x - typed.x, door.z - typed.z) > tol) notes.push('Door ' + _doorText(typed) + ' is on the stage: held at ' + _doorText(door) + ', its nearest edge');
  const said = notes.filter(Boolean);
  if (said.length) toast(said.join(' · '), 'info', 5000);
  _acousticsEdit({ offstage: { door } }, 'offstage door ' + _doorText(door));
  if (said.length) _syncOffstageDoor();
}

// One edit of the hall's acoustics, the balance, the dynamic, the offstage loss or the passages; the fields show the session again when nothing changed.
function _acousticsEdit(change, label) {
  commitEdit(changeAcoustics(change, label), { acoustics: true });
}

// The reverberation time's words after its figure.
const _SECONDS = ['seconds', 'second', 'secs', 'sec', 's'];

// The volumes (m³) a room an ensemble records in plausibly has, from a small studio to the largest
// churches: "18.000" is read as 18,000 m³ by them, not as 18 m³.
const _HALL_M3 = [100, 300000];

// A figure typed while the other of the two is empty (m³, s): no room yet, kept until the other comes.
let _roomTyped = { volume: NaN, rt60: NaN };

/**
 * The volume and reverberation fields as typed, by the rule of every typed figure (typedFigure):
 * both set the room (its q kept; a new room's, no shell in a studio, else a shell's), both empty
 * clear it. The volume is read in the unit beside it unless it is typed with one; each figure is
 * held within ROOM_RANGES, and a text that is no figure keeps the room's, which its field shows
 * again. Without a room, both are needed.
 */
export function typeRoom() {
  const vol = document.getElementById('settingsRoomVolume'), rt = document.getElementById('settingsRoomRt');
  if (!vol || !rt) return;
  if (!vol.value.trim() && !rt.value.trim()) {
    _roomTyped = { volume: NaN, rt60: NaN };
    _acousticsEdit({ room: null }, 'hall acoustics off');
    return;
  }
  const metric = _volumeMetric();
  const fields = [
    [vol, 'Volume', { read: t => { const v = volumeFigure(t, metric); return v ? v.m3 : NaN; }, range: ROOM_RANGES.volume, plausible: _HALL_M3 },
      m3 => volumeText(m3, metric), ROOM && ROOM.volume, () => _showVolume()],
    [rt, 'Reverberation time', { units: _SECONDS, range: ROOM_RANGES.rt60 }, sec => sec + ' s', ROOM && ROOM.rt60,
      () => { rt.value = ROOM ? String(ROOM.rt60) : ''; }],
  ].map(([el, what, rule, shown, now, showAgain]) => {
    const reading = typedFigure(el.value, rule);
    const note = figureNote(what, reading, { shown, range: rule.range, kept: ROOM ? 'kept ' + shown(now) : 'left blank' });
    return { reading, note, showAgain, value: reading.refused && ROOM ? now : reading.value };
  });
  const notes = fields.map(f => f.note).filter(Boolean);
  if (notes.length) toast(notes.join('; '), 'info', 5000);
  for (const f of fields) if (f.reading.refused) f.showAgain();
  const [volume, rt60] = fields.map(f => f.value);
  if (!Number.isFinite(volume) || !Number.isFinite(rt60)) {
    _roomTyped = { volume, rt60 };
    const volumeWords = 'volume (' + (metric ? 'm³' : 'ft³') + ', or with its unit: 20000 m³)';
    if (Number.isFinite(volume)) _roomHint('Volume ' + volumeText(volume, metric) + ' kept here: give the hall\u2019s reverberation time (s) to set its acoustics.');
    else if (Number.isFinite(rt60)) _roomHint('Reverberation time ' + rt60 + ' s kept here: give the hall\u2019s ' + volumeWords + ' to set its acoustics.');
    else _roomHint('Give the hall\u2019s ' + volumeWords + ' and its reverberation time (s).');
    return;
  }
  _roomTyped = { volume: NaN, rt60: NaN };
  const q = ROOM ? roomQ(ROOM) : VENUE === 'studio' ? ROOM_QS.find(k => k.key === 'open').q : ORCHESTRA_Q;
  _acousticsEdit({ room: { volume, rt60, q } }, 'hall acoustics');
  if (fields.some(f => f.reading.held)) _syncAcousticsUI();
}

// One field per section the seating uses: its level in dB against the instruments' published
// sound power (the session's balance), shown while the hall's acoustics are set.
function _syncSectionLevels() {
  const box = document.getElementById('settingsSectionLevels');
  if (!box) return;
  const keys = ROOM ? Object.keys(INST_SECTIONS).filter(k => INSTRUMENTS.some(p => p.section === k)) : [];
  box.hidden = !keys.length;
  box.innerHTML = keys.map(k => '<label class="settings-inline">' + escHtml(sectionEntry(k).label || k) +
    ' <input type="text" inputmode="decimal" value="' + balanceOf(BALANCE, k) +
    '" data-change="setSectionLevel" data-arg="' + escHtml(k) + '" aria-label="' + escHtml((sectionEntry(k).label || k) + ' level, dB') + '"> dB</label>').join('');
}

/** A section's level in dB as typed in Settings (empty: 0): one undoable edit; a text that is no number is refused. */
export function setSectionLevel(key, text) {
  const reading = typedFigure(text, { units: ['db'], range: BALANCE_RANGE });
  const label = sectionEntry(key).label || key;
  const note = figureNote('Level of ' + label, reading, { shown: v => v + ' dB', range: BALANCE_RANGE, kept: 'kept ' + balanceOf(BALANCE, key) + ' dB' });
  if (note) toast(note, 'info', 5000);
  if (reading.refused) { _syncSectionLevels(); return; }
  const balance = Object.assign({}, BALANCE, { [key]: reading.blank ? 0 : reading.value });
  _acousticsEdit({ balance }, 'level of ' + label);
  if (reading.held) _syncSectionLevels();
}

// The stage's size where it is typed: Settings' width and depth and the import dialog's fields,
// which the photo and sketch analyses start from, all in the plan's units.
export function _syncStageFields() {
  const w = document.getElementById('settingsStageW'), d = document.getElementById('settingsStageD');
  if (w) w.value = formatHeightDisp(getStageW());
  if (d) d.value = formatHeightDisp(getStageD());
  for (const unit of document.querySelectorAll('.settings-stage-unit')) unit.textContent = useMetric ? 'm' : 'ft';
  showCtxStage(getStageW(), getStageD());
  _syncOffstageDoor();
}

/**
 * The stage's width and depth as typed in Settings, in the plan's units, by the rule of every
 * typed figure (typedFigure): one undoable edit, each size held within RECORD_RANGES.stage; a
 * text that is no length keeps the stage's size. The fields then show what was kept.
 */
export function typeStage() {
  const w = document.getElementById('settingsStageW'), d = document.getElementById('settingsStageD');
  if (!w || !d) return;
  const range = RECORD_RANGES.stage, want = {}, notes = [];
  for (const [el, key, what, now] of [[w, 'w', 'Stage width', getStageW()], [d, 'd', 'Stage depth', getStageD()]]) {
    // A field showing the stage as it is keeps its size (its figure is rounded for showing).
    const reading = el.value.trim() === formatHeightDisp(now) ? null : typedFigure(el.value, lengthRule(range));
    const note = reading ? figureNote(what, reading, { shown: fieldLength, range, kept: 'kept ' + fieldLength(now) }) : '';
    if (note) notes.push(note);
    want[key] = reading && Number.isFinite(reading.value) ? reading.value : now;
  }
  if (notes.length) toast(notes.join('; '), 'info', 5000);
  const entry = changeStage(want);
  if (entry) commitEdit(entry, { stage: true, reframe: true });
  else _syncStageFields();
}
