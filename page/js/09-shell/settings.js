// The settings dialog: AI access, session name, room, units, printout branding and the way to
// earlier versions. The room and the access mode act at once; Save stores the key, the name and
// the units.

// The import dialog's tab while Settings has hidden that dialog, else null.
let _photoModalBehindSettings = null;

function openSettings() {
  const modal = document.getElementById('settingsModal');
  if (!modal) return;
  const photo = document.getElementById('photoModal');
  if (photo && photo.classList.contains('active')) {
    _photoModalBehindSettings = visionMode;
    photo.classList.remove('active');
  }
  const name = document.getElementById('settingsSessionName');
  if (name) name.value = _sessionName() || '';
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

function closeSettings() {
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

function saveSettings() {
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
  const header = document.getElementById('sessionName');
  if (name && header && name.value.trim()) header.value = name.value.trim();
  const metric = document.getElementById('settingsMetric');
  if (metric) {
    setMetric(metric.checked);
    if (!_settingsStore('quorvel_metric', useMetric ? '1' : '0', 'the units')) stored = false;
  }
  // The name and the units reach the autosave now, not only with the next edit. No undo entry:
  // the units are the device's display setting, and the name is text the user types (as in the
  // header's name field), outside the history of edits to the plan.
  _commitEdit(null, { units: true });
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
function _wireSettings() {
  document.addEventListener('DOMContentLoaded', () => { try { applyMetricUI(); } catch (e) { /* labels only */ } });
}
