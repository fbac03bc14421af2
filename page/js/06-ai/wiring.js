// Start-up of the model client, run while the page loads: the stored key back into its field,
// the print option, the model choice; and what typing in the key field keeps.

// Puts the stored key back into the key field; true when there was one to read.
import { guarded, reportFault } from '../00-base/faults.js';
import { deviceStore } from '../00-base/store.js';
import { _aiCredsReady, _isVendorKey, _setAiCredsReady, storeApiKey, syncAiModeUI } from './access.js';
import { _readSecret, _secretSealed, _whenVaultOpens } from './credentials.js';
import { _restoreModelChoice, _scheduleModelRefresh } from './models.js';

async function _restoreStoredKey() {
  let stored;
  try { stored = await _readSecret('quorvel_apikey'); } catch (e) { stored = null; }
  const field = document.getElementById('apiKeyInput');
  // A key typed while the stored one was being read wins.
  if (stored && field && !field.value) {
    field.value = stored;
    field.className = _isVendorKey(stored) ? 'valid' : '';
  }
  if (stored) _scheduleModelRefresh();
  guarded('showing the model access', syncAiModeUI);
  return !!stored;
}

// Start-up's reading of the stored key, which requests wait for (`_aiCredsReady`).
export function _startKeyRestore() {
  _setAiCredsReady(_restoreStoredKey().then(found => {
    // A key store that answers only later (a busy machine) still gives the key back then.
    if (!found && _secretSealed('quorvel_apikey')) _whenVaultOpens(() => { _restoreStoredKey().catch(e => reportFault('reading the stored key', e)); });
  }).catch(e => reportFault('reading the stored key', e)));
  return _aiCredsReady;
}

// What this file sets going while the page loads (called from start.js).
export function aiStartup() {
  _startKeyRestore();

  const spot = document.getElementById('optSpotPage');
  if (spot) spot.checked = deviceStore.get('quorvel_print_spotpage') !== '0';

  guarded('choosing the model kept on this device', _restoreModelChoice);   // the markup's choice stays
}

// Typing in the key field (its command, data-input) keeps the key typed; a key that looks whole
// refreshes the list of models.
export function keepTypedApiKey(field) {
  const key = String(field.value || '').trim();
  storeApiKey(key);
  if (_isVendorKey(key) && key.length > 20) _scheduleModelRefresh();
}
