// Access to the model service: the user's own key, the relay "Quorvel Cloud" with its device
// token, or demo replies; the address and headers of every request.

import { deviceStore } from '../00-base/store.js';
import { toast } from '../00-base/toasts.js';
import { _readSecret, _secretSealed, _writeSecret } from './credentials.js';
import { _cancelModelRefresh } from './models.js';

const _AI_API_ORIGIN = 'https://api.anthropic.com';
const _AI_PROXY_URL = 'https://relay.velmarsund.com';
const _AI_KEY_PREFIX = 'sk-ant-';
export const _AI_CONSOLE_HOST = 'console.anthropic.com';
const _AI_VERSION = '2023-06-01';

// The device token once read or made, for the page's life.
export let _deviceTokenValue = null;
// Settles once the stored key has been put back into the key field at start-up.
export let _aiCredsReady = Promise.resolve();
export function _setAiCredsReady(v) { _aiCredsReady = v; return v; }

export function _isVendorKey(text) { return typeof text === 'string' && text.startsWith(_AI_KEY_PREFIX); }

export function getApiKey() {
  const field = document.getElementById('apiKeyInput');
  return field ? String(field.value || '').trim() : '';
}

export function onApiKeyChange(value) {
  const field = document.getElementById('apiKeyInput');
  if (!field) return;
  const v = String(value == null ? '' : value).trim();
  field.classList.remove('valid', 'error');
  if (_isVendorKey(v) && v.length > 20) field.classList.add('valid');
  else if (v.length > 3) field.classList.add('error');
}

function _aiProxyUrl() {
  const stored = deviceStore.get('quorvel_ai_proxy');
  const base = stored !== null && stored !== undefined ? String(stored) : _AI_PROXY_URL;
  return base.replace(/\/+$/, '');
}

/**
 * Whether the user has chosen how the model service is reached: a mode picked (in Settings or
 * the import dialog) or a key of their own typed. Until then nothing is sent anywhere.
 */
export function _aiModeChosen() {
  const stored = deviceStore.get('quorvel_ai_mode');
  return stored === 'demo' || stored === 'key' || (stored === 'cloud' && !!_aiProxyUrl()) || _isVendorKey(getApiKey());
}

// What the user reads until a mode is chosen, and where each mode sends what.
export const _AI_CHOOSE_FIRST = 'Choose how photos are analysed first (Settings → AI import access): nothing is sent until you do.';
const _AI_WHAT_GOES = {
  cloud: 'When you press Analyse, the photos, video frames and documents you added (without their file names, a photo’s location or a document’s author) and this device’s token go to Quorvel Cloud (relay.velmarsund.com), which passes them to Anthropic.',
  key: 'When you press Analyse, the photos, video frames and documents you added (without their file names, a photo’s location or a document’s author) go straight to Anthropic (api.anthropic.com) with your key, which is kept on this device only.',
  demo: 'Demo mode returns a realistic sample setup for any photo — nothing is uploaded. Switch to Cloud or your own key for real results.',
};

export function aiMode() {
  const stored = deviceStore.get('quorvel_ai_mode');
  if (stored === 'demo') return 'demo';
  if (stored === 'key') return 'key';
  const relay = !!_aiProxyUrl();
  if (stored === 'cloud' && relay) return 'cloud';
  if (_isVendorKey(getApiKey())) return 'key';
  if (relay) return 'cloud';
  return 'key';
}

function _newDeviceToken() {
  // randomUUID is missing outside a secure page: random bytes instead.
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const bytes = new Uint8Array(16);
  try { crypto.getRandomValues(bytes); } catch (e) { for (let i = 0; i < 16; i++) bytes[i] = Math.floor(Math.random() * 256); }
  return Array.from(bytes, b => b.toString(16).padStart(2, '0')).join('');
}

/** The device token, read from its encrypted store or made and stored on first use. */
export async function _deviceToken() {
  if (_deviceTokenValue && _deviceTokenValue.length >= 16) return _deviceTokenValue;
  let token = await _readSecret('quorvel_device');
  // A stored token the key store cannot open yet is kept for when it answers: this request
  // goes with a token of its own rather than replace it.
  if (!token && _secretSealed('quorvel_device')) return _newDeviceToken();
  if (!token || token.length < 16) {
    token = _newDeviceToken();
    await _writeSecret('quorvel_device', token);
  }
  _deviceTokenValue = token;
  return token;
}

/** What _aiRequest throws while the user has not set up the access yet; its message says what to do. */
export class AiNotReady extends Error {}

/** The address and headers of a request to the model service, by the current access mode. */
export async function _aiRequest(path) {
  await _aiCredsReady;
  if (!_aiModeChosen()) throw new AiNotReady(_AI_CHOOSE_FIRST);
  if (aiMode() === 'cloud') {
    return {
      url: _aiProxyUrl() + path,
      headers: {
        'Authorization': 'Bearer ' + (await _deviceToken()),
        'anthropic-version': _AI_VERSION,
        'X-Quorvel-Client': 'web',
      },
    };
  }
  const key = getApiKey();
  if (!key) throw new AiNotReady('No API key — enter your Anthropic API key (Settings → AI import access), or switch to Quorvel Cloud / Demo.');
  if (!_isVendorKey(key)) throw new AiNotReady('API key should start with ' + _AI_KEY_PREFIX + ' — check your key at ' + _AI_CONSOLE_HOST);
  return {
    url: _AI_API_ORIGIN + path,
    headers: {
      'x-api-key': key,
      'anthropic-version': _AI_VERSION,
      'anthropic-dangerous-direct-browser-access': 'true',
    },
  };
}

export function onAiModeChange(mode) {
  if (mode !== 'cloud' && mode !== 'key' && mode !== 'demo') return;
  if (mode === 'cloud' && !_aiProxyUrl()) {
    toast('Quorvel Cloud is not configured in this build — use your own key or Demo.', 'err', 4000);
    mode = 'key';
  }
  deviceStore.set('quorvel_ai_mode', mode);
  syncAiModeUI();
}

export function syncAiModeUI() {
  const mode = aiMode();
  const byId = id => document.getElementById(id);
  const modal = byId('photoModal');
  if (modal) modal.classList.toggle('demo-mode', mode === 'demo');
  const chosen = _aiModeChosen();
  const choice = byId('settingsAiMode');
  if (choice) choice.value = chosen ? mode : '';
  const cloudOpt = byId('aiModeCloudOpt');
  if (cloudOpt) cloudOpt.disabled = !_aiProxyUrl();
  const hint = byId('aiModeHint');
  if (hint) {
    hint.textContent = chosen ? _AI_WHAT_GOES[mode] : _AI_CHOOSE_FIRST + ' ' + _AI_WHAT_GOES.cloud.replace('When you press Analyse, the', 'With Quorvel Cloud, the') +
      ' With your own key they go to Anthropic alone; Demo sends nothing.';
  }
  const keyRow = byId('settingsKeyRow');
  if (keyRow) keyRow.hidden = mode !== 'key';
  const cloudRow = byId('settingsCloudRow');
  if (cloudRow) cloudRow.hidden = !chosen || mode !== 'cloud';
  const field = byId('apiKeyInput');
  if (field) field.hidden = mode !== 'key';
  const label = byId('apiKeyLabel');
  if (label) label.textContent = !chosen ? 'AI import access' : mode === 'cloud' ? 'Quorvel Cloud' : mode === 'demo' ? 'Demo mode' : 'Anthropic API Key';
  const keyHint = byId('apiKeyHint');
  if (keyHint) {
    keyHint.textContent = !chosen ? 'Not chosen yet · nothing is sent until you choose in Settings'
      : mode === 'demo' ? 'Sample results · nothing is uploaded'
        : mode === 'key' ? 'Kept on this device only · photos, documents and their names sent only to Anthropic'
          : 'No key needed · photos, documents and their names go to Quorvel Cloud, then Anthropic';
  }
}

/** Stores the key as typed (encrypted); an empty text forgets it. */
export function storeApiKey(text) {
  return _writeSecret('quorvel_apikey', String(text == null ? '' : text).trim());
}

export function forgetApiKey() {
  for (const id of ['apiKeyInput', 'settingsApiKey']) {
    const f = document.getElementById(id);
    if (f) { f.value = ''; f.classList.remove('valid', 'error'); }
  }
  _cancelModelRefresh();
  storeApiKey('');
  syncAiModeUI();
  toast('API key removed from this device', 'ok', 2500);
}

export function forgetDeviceToken() {
  _deviceTokenValue = null;
  _writeSecret('quorvel_device', '');
  toast('Quorvel Cloud device token removed — a new one is made on the next request', 'ok', 3500);
}
