// The settings dialog: AI access, session name, room, units, printout branding and the way to
// earlier versions. The room and the access mode act at once; Save stores the key, the name (an
// edit of the session) and the units.

// The import dialog's tab while Settings has hidden that dialog, else null.
import { _store } from '../00-base/store.js';
import { toast } from '../00-base/toasts.js';
import { formatHeightDisp, fromDisp, ftIn, parseHeightInput, setMetric, useMetric, volumeFromDisp, volumeSuffix, volumeToDisp } from '../00-base/units.js';
import { _commitEdit } from '../01-session/commit.js';
import { changeAcoustics, changeName, changeStage } from '../01-session/edits.js';
import { INSTRUMENTS, INST_SECTIONS, _section } from '../01-session/sections.js';
import { BALANCE, DYNAMIC, ROOM, SESSION_NAME, VENUE, getStageD, getStageW } from '../01-session/state.js';
import { _isServed } from '../01-session/versions.js';
import { applyMetricUI } from '../02-mics/form.js';
import { _syncBrandUI } from '../05-print/brand.js';
import { _storeApiKey, _syncAiModeUI, getApiKey } from '../06-ai/access.js';
import { openPhotoModal } from '../07-import/dialog.js';
import { visionMode } from '../07-import/state.js';
import { BALANCE_RANGE, ORCHESTRA_Q, ROOM_TYPES, _balanceOf, _sanitizeDynamic, criticalDistance } from '../model/hearing.js';
import { RECORD_RANGES } from '../model/records.js';
import { escHtml } from '../model/text.js';
import { _FT_M, volumeText } from '../model/units.js';
import { _syncStorageStatus } from './history.js';
import { _syncInstallLinks } from './install.js';

export let _photoModalBehindSettings = null;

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
  const metric = document.getElementById('settingsMetric');
  if (metric) metric.checked = useMetric;
  const venue = document.getElementById('settingsVenue');
  if (venue) venue.value = VENUE;
  _syncAcousticsUI();
  _syncStageFields();
  const privacy = document.getElementById('privacyRow');
  if (privacy) privacy.hidden = !_isServed();
  try { _syncInstallLinks(); } catch (e) { /* install row keeps its state */ }
  try { _syncStorageStatus(); } catch (e) { /* line keeps its text */ }
  const apiKey = document.getElementById('settingsApiKey');
  if (apiKey) apiKey.value = getApiKey();
  try { _syncAiModeUI(); } catch (e) { /* access rows keep their state */ }
  try { _syncBrandUI(); } catch (e) { /* branding row keeps its state */ }
  modal.classList.add('open');
}

export function closeSettings() {
  const modal = document.getElementById('settingsModal');
  if (modal) modal.classList.remove('open');
  if (_photoModalBehindSettings) {
    const tab = _photoModalBehindSettings;
    _photoModalBehindSettings = null;
    try { openPhotoModal(tab); } catch (e) { /* the import dialog stays hidden */ }
  }
}

function _settingsStoreFailed(what) {
  toast('Couldn\u2019t save ' + what + ' on this device: its storage is full or blocked.', 'err', 6000);
}

// Stores one setting; a failure is told in its own words and reported as false.
function _settingsStore(key, value, what) {
  try {
    _store.set(key, value);
    return true;
  } catch (e) {
    _settingsStoreFailed(what);
    return false;
  }
}

export function saveSettings() {
  let stored = true;
  const key = document.getElementById('settingsApiKey');
  if (key && key.value.trim()) {
    // The key is sealed and written in the background; a write that left nothing stored is told.
    _storeApiKey(key.value.trim()).then(() => {
      if (!_store.get('quorvel_apikey')) _settingsStoreFailed('the API key');
    });
    const field = document.getElementById('apiKeyInput');
    if (field) {
      field.value = key.value.trim();
      field.className = key.value.trim().startsWith('sk-ant-') ? 'valid' : '';
    }
  }
  const name = document.getElementById('settingsSessionName');
  const renamed = name && name.value.trim() ? changeName(name.value.trim()) : null;
  const metric = document.getElementById('settingsMetric');
  if (metric) {
    setMetric(metric.checked);
    if (!_settingsStore('quorvel_metric', useMetric ? '1' : '0', 'the units')) stored = false;
  }
  // One commit: a new name is an edit of the session (undoable); the units are the device's
  // display setting, shown with it and reaching the autosave now, not only with the next edit.
  _commitEdit(renamed, { units: true });
  if (!stored) return;
  const saved = document.getElementById('settingsSavedMsg');
  if (saved) {
    saved.style.opacity = '1';
    setTimeout(() => { saved.style.opacity = '0'; }, 2000);
  }
  setTimeout(closeSettings, 1200);
}

// Units are applied once the document is parsed, before the start-up sequence runs.

// What this file sets going while the page loads (called from start.js).
export function _wireSettings() {
  document.addEventListener('DOMContentLoaded', () => { try { applyMetricUI(); } catch (e) { /* labels only */ } });
}

// The hall's acoustics in Settings: the room to start from, the volume (m³ or ft³ by the units)
// and the reverberation time as the session holds them, the critical distance they give, and with
// a room the dynamic the orchestra plays at and each section's level.
export function _syncAcousticsUI() {
  const type = document.getElementById('settingsRoomType');
  if (!type) return;
  if (type.options.length < 3) {
    for (const t of ROOM_TYPES) {
      const o = document.createElement('option');
      o.value = t.key;
      o.textContent = t.label + ' (' + volumeText(t.volume, useMetric) + ', ' + t.rt60.toFixed(1) + ' s)';
      type.appendChild(o);
    }
  }
  const match = ROOM ? ROOM_TYPES.find(t => t.volume === ROOM.volume && t.rt60 === ROOM.rt60) : null;
  type.value = !ROOM ? '' : match ? match.key : 'typed';
  const vol = document.getElementById('settingsRoomVolume'), rt = document.getElementById('settingsRoomRt');
  if (vol) vol.value = ROOM ? String(Math.round(volumeToDisp(ROOM.volume))) : '';
  if (rt) rt.value = ROOM ? String(ROOM.rt60) : '';
  const unit = document.getElementById('settingsRoomVolumeUnit');
  if (unit) unit.textContent = volumeSuffix();
  const dynamic = document.getElementById('settingsDynamic');
  if (dynamic) dynamic.value = DYNAMIC;
  const dynamicRow = document.getElementById('settingsDynamicRow');
  if (dynamicRow) dynamicRow.hidden = !ROOM;
  _syncSectionLevels();
  _roomHint(ROOM ? 'Critical distance ' + ftIn(criticalDistance(ROOM.volume, ROOM.rt60, ORCHESTRA_Q) / _FT_M) +
    ' for an orchestra on the stage. Saved with the session.' : '');
}

function _roomHint(text) {
  const hint = document.getElementById('settingsRoomHint');
  if (hint && text) hint.textContent = text;
}

/** A room to start from chosen in Settings (its key), "" for none: one undoable edit. */
export function pickRoomType(key) {
  if (key === 'typed') { _syncAcousticsUI(); return; }
  const t = ROOM_TYPES.find(r => r.key === key);
  _acousticsEdit({ room: t ? { volume: t.volume, rt60: t.rt60 } : null }, t ? 'hall acoustics: ' + t.label : 'hall acoustics off');
}

/** The dynamic the orchestra plays at chosen in Settings ('pp', 'mf' or 'ff'): one undoable edit. */
export function pickDynamic(dynamic) {
  _acousticsEdit({ dynamic }, 'dynamic ' + _sanitizeDynamic(dynamic));
}

// One edit of the hall's acoustics, the balance or the dynamic; the fields show the session again when nothing changed.
function _acousticsEdit(change, label) {
  _commitEdit(changeAcoustics(change, label), { acoustics: true });
}

/** The volume and reverberation fields as typed: both numbers set the room, both empty clear it. */
export function typeRoom() {
  const vol = document.getElementById('settingsRoomVolume'), rt = document.getElementById('settingsRoomRt');
  if (!vol || !rt) return;
  const v = vol.value.trim().replace(/[,\s]/g, ''), t = rt.value.trim().replace(/,/g, '.');
  if (!v && !t) { _acousticsEdit({ room: null }, 'hall acoustics off'); return; }
  const volume = volumeFromDisp(Number(v)), rt60 = Number(t);
  if (!v || !t || !(volume > 0) || !(rt60 > 0)) {
    _roomHint('Give the hall\u2019s volume (' + volumeSuffix() + ') and its reverberation time (s), both numbers above 0.');
    return;
  }
  _acousticsEdit({ room: { volume, rt60 } }, 'hall acoustics');
}

// One field per section the seating uses: its level in dB against the instruments' published
// sound power (the session's balance), shown while the hall's acoustics are set.
function _syncSectionLevels() {
  const box = document.getElementById('settingsSectionLevels');
  if (!box) return;
  const keys = ROOM ? Object.keys(INST_SECTIONS).filter(k => INSTRUMENTS.some(p => p.section === k)) : [];
  box.hidden = !keys.length;
  box.innerHTML = keys.map(k => '<label class="settings-inline">' + escHtml(_section(k).label || k) +
    ' <input type="number" step="1" min="' + BALANCE_RANGE[0] + '" max="' + BALANCE_RANGE[1] + '" value="' + _balanceOf(BALANCE, k) +
    '" data-change="setSectionLevel" data-arg="' + escHtml(k) + '" aria-label="' + escHtml((_section(k).label || k) + ' level, dB') + '"> dB</label>').join('');
}

/** A section's level in dB as typed in Settings (empty: 0): one undoable edit; a text that is no number is refused. */
export function setSectionLevel(key, text) {
  const t = String(text == null ? '' : text).trim().replace('−', '-');
  const v = t === '' ? 0 : Number(t);
  if (!Number.isFinite(v)) { _syncSectionLevels(); return; }
  const balance = Object.assign({}, BALANCE, { [key]: v });
  _acousticsEdit({ balance }, 'level of ' + (_section(key).label || key));
}

// The stage's size where it is typed: Settings' width and depth in the user's units, and the
// import dialog's fields (feet), which the photo and sketch analyses start from.
export function _syncStageFields() {
  const w = document.getElementById('settingsStageW'), d = document.getElementById('settingsStageD');
  if (w) w.value = formatHeightDisp(getStageW());
  if (d) d.value = formatHeightDisp(getStageD());
  for (const unit of document.querySelectorAll('.settings-stage-unit')) unit.textContent = useMetric ? 'm' : 'ft';
  const cw = document.getElementById('ctx_w'), cd = document.getElementById('ctx_d');
  if (cw) cw.value = String(getStageW());
  if (cd) cd.value = String(getStageD());
}

/**
 * The stage's width and depth as typed in Settings (the user's units): one undoable edit, each
 * size held within RECORD_RANGES.stage; a text that is no size above 0 is refused with a hint.
 */
export function typeStage() {
  const w = document.getElementById('settingsStageW'), d = document.getElementById('settingsStageD');
  const hint = document.getElementById('settingsStageHint');
  if (!w || !d) return;
  if (hint && !hint.dataset.plain) hint.dataset.plain = hint.textContent;
  const ft = el => fromDisp(parseHeightInput(el.value));
  const want = { w: ft(w), d: ft(d) };
  if (!(want.w > 0) || !(want.d > 0)) {
    // A text that is not one length is named: "66; DROP" is refused, never read as 66.
    const bad = [w, d].find(el => el.value.trim() !== '' && !Number.isFinite(parseHeightInput(el.value)));
    if (hint) {
      hint.textContent = (bad ? '\u201c' + bad.value.trim() + '\u201d is not a length. ' : '') +
        'Give the stage\u2019s width and depth (' + (useMetric ? 'm' : 'ft') + '), both above 0.';
    }
    return;
  }
  _commitEdit(changeStage(want), { stage: true, reframe: true });
  _syncStageFields();
  const [lo, hi] = RECORD_RANGES.stage;
  const held = Math.abs(getStageW() - want.w) > 0.05 || Math.abs(getStageD() - want.d) > 0.05;
  if (hint) {
    hint.textContent = held
      ? 'A stage is ' + ftIn(lo, { bareFeet: true }) + ' to ' + ftIn(hi, { bareFeet: true }) + ' each way: held at ' +
        formatHeightDisp(getStageW()) + ' × ' + formatHeightDisp(getStageD()) + ' ' + (useMetric ? 'm' : 'ft') + '.'
      : hint.dataset.plain;
  }
}
