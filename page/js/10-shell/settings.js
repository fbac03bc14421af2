// The settings dialog: session name, room, units and the way to earlier versions.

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
  try { _syncStorageStatus(); } catch (e) { /* line keeps its text */ }
  const apiKey = document.getElementById('settingsApiKey');
  if (apiKey) apiKey.value = getApiKey();
  try { _syncAiModeUI(); } catch (e) { /* access rows keep their state */ }
  modal.classList.add('open');
}

function closeSettings() {
  const modal = document.getElementById('settingsModal');
  if (modal) modal.classList.remove('open');
}

function saveSettings() {
  const key = document.getElementById('settingsApiKey');
  if (key && key.value.trim()) {
    _storeApiKey(key.value.trim());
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
    useMetric = metric.checked;
    _store.set('quorvel_metric', useMetric ? '1' : '0');
    applyMetricUI();
  }
  const saved = document.getElementById('settingsSavedMsg');
  if (saved) {
    saved.style.opacity = '1';
    setTimeout(() => { saved.style.opacity = '0'; }, 2000);
  }
  setTimeout(closeSettings, 1200);
}

// Units are applied once the document is parsed, before the start-up sequence runs.
document.addEventListener('DOMContentLoaded', () => { try { applyMetricUI(); } catch (e) { /* labels only */ } });
