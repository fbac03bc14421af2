// Start-up of the model client, run while the page loads: the stored key back into its field,
// the print option, the model choice, and the key field's listener.

(function _aiStartup() {
  _aiCredsReady = (async () => {
    let stored = null;
    try { stored = await _readSecret('quorvel_apikey'); } catch (e) { stored = null; }
    const field = document.getElementById('apiKeyInput');
    // A key typed while the stored one was being read wins.
    if (stored && field && !field.value) {
      field.value = stored;
      field.className = _isVendorKey(stored) ? 'valid' : '';
    }
    if (stored) _scheduleModelRefresh();
    try { _syncAiModeUI(); } catch (e) { /* display only */ }
  })().catch(() => {});

  try {
    const spot = document.getElementById('optSpotPage');
    if (spot) spot.checked = _store.get('quorvel_print_spotpage') !== '0';
  } catch (e) { /* option keeps its markup state */ }

  try { _restoreModelChoice(); } catch (e) { /* markup's choice stays */ }

  document.addEventListener('input', ev => {
    const field = ev.target;
    if (!field || field.id !== 'apiKeyInput') return;
    const key = String(field.value || '').trim();
    _storeApiKey(key);
    if (_isVendorKey(key) && key.length > 20) _scheduleModelRefresh();
  });
})();
