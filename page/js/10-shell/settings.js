// The settings dialog: AI access, session name, room, units, printout branding and the way to
// earlier versions. The room and the access mode act at once; Save stores the key, the name and
// the units.

function openSettings() {
  const modal = document.getElementById('settingsModal');
  if (!modal) return;
  const name = document.getElementById('settingsSessionName');
  if (name) name.value = _sessionName() || '';
  const build = document.getElementById('appBuild');
  const meta = document.querySelector('meta[name="quorvel-build"]');
  if (build && meta) build.textContent = meta.content;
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
  modal.classList.add('open');
}

function closeSettings() {
  const modal = document.getElementById('settingsModal');
  if (modal) modal.classList.remove('open');
}

// Stores one setting; a failure is told in its own words and reported as false.
function _settingsStore(key, value, what) {
  try {
    _store.set(key, value);
    return true;
  } catch (e) {
    toast('Couldn\u2019t save ' + what + ' on this device: its storage is full or blocked.', 'err', 6000);
    return false;
  }
}

function saveSettings() {
  let stored = true;
  const key = document.getElementById('settingsApiKey');
  if (key && key.value.trim()) {
    const k = key.value.trim();
    if (_settingsStore('quorvel_apikey', k, 'the API key')) {
      const field = document.getElementById('apiKeyInput');
      if (field) {
        field.value = k;
        field.className = k.startsWith('sk-ant-') ? 'valid' : '';
      }
    } else stored = false;
  }
  const name = document.getElementById('settingsSessionName');
  const header = document.getElementById('sessionName');
  if (name && header && name.value.trim()) header.value = name.value.trim();
  const metric = document.getElementById('settingsMetric');
  if (metric) {
    useMetric = metric.checked;
    if (!_settingsStore('quorvel_metric', useMetric ? '1' : '0', 'the units')) stored = false;
    applyMetricUI();
  }
  autosave();
  if (!stored) return;
  const saved = document.getElementById('settingsSavedMsg');
  if (saved) {
    saved.style.opacity = '1';
    setTimeout(() => { saved.style.opacity = '0'; }, 2000);
  }
  setTimeout(closeSettings, 1200);
}

// Units are applied once the document is parsed, before the start-up sequence runs.
document.addEventListener('DOMContentLoaded', () => { try { applyMetricUI(); } catch (e) { /* labels only */ } });
