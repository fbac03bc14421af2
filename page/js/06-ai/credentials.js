// Secrets at rest: the model-service key and the relay's device token are stored encrypted
// (AES-GCM) under a key that cannot be exported and never leaves this origin's IndexedDB. A value
// from an older version still stored in the clear is encrypted on first read. Where the browser
// offers no Web Crypto or IndexedDB, a secret lives in memory for the page's life only and is
// never written out in the clear.

import { reportFault } from '../00-base/faults.js';
import { storageRefused, deviceStore } from '../00-base/store.js';

const _SECRET_PREFIX = 'enc1:';
const _VAULT_DB = 'quorvel_vault';
const _VAULT_STORE = 'keys';
const _VAULT_KEY_ID = 'ai-credentials';

export let _vaultKeyPromise = null;
// The vault key once the database has given it.
export let _vaultKeyValue = null;
// The database has not answered within 10 s: calls stop waiting for it until it does.
export let _vaultLate = false;
// Writes of one storage key run one after another, so the last value typed is the one kept.
export const _secretWrites = new Map();

function _vaultAvailable() {
  try {
    return !!(window.crypto && crypto.subtle && window.indexedDB && window.isSecureContext !== false);
  } catch (e) {
    if (!(e instanceof DOMException)) throw e;   // a browser that closes IndexedDB to the page
    return false;
  }
}

function _idbRequest(req) {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error || new Error('IndexedDB request failed'));
  });
}

function _openVault() {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open(_VAULT_DB, 1);
    req.onupgradeneeded = () => { req.result.createObjectStore(_VAULT_STORE); };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error || new Error('IndexedDB open failed'));
    req.onblocked = () => reject(new Error('IndexedDB blocked'));
  });
}

// The vault key, made on first use. Two pages making one at the same moment agree on the one
// stored first: the check and the write share one transaction.
async function _makeVaultKey() {
  const db = await _openVault();
  try {
    const existing = await _idbRequest(db.transaction(_VAULT_STORE, 'readonly').objectStore(_VAULT_STORE).get(_VAULT_KEY_ID));
    if (existing) return existing;
    const fresh = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
    const store = db.transaction(_VAULT_STORE, 'readwrite').objectStore(_VAULT_STORE);
    const again = await _idbRequest(store.get(_VAULT_KEY_ID));
    if (again) return again;
    await _idbRequest(store.put(fresh, _VAULT_KEY_ID));
    return fresh;
  } finally {
    db.close();
  }
}

// The vault key, or null when the browser cannot keep one. A database that has not answered
// within 10 s counts as unavailable until it answers, so that no request waits on it for ever
// and no later one waits again; once it answers (a busy machine starts its database slowly),
// the key is used from then on.
export function _vaultKey() {
  if (_vaultKeyValue) return Promise.resolve(_vaultKeyValue);
  if (!_vaultAvailable()) return Promise.resolve(null);
  if (!_vaultKeyPromise) {
    _vaultKeyPromise = _makeVaultKey().then(key => {
      _vaultKeyValue = key || null;
      _vaultLate = false;
      return _vaultKeyValue;
    }, () => { _vaultKeyPromise = null; return null; });
  }
  if (_vaultLate) return Promise.resolve(null);
  const late = new Promise(resolve => setTimeout(() => resolve(undefined), 10000));
  return Promise.race([_vaultKeyPromise, late]).then(key => {
    if (key !== undefined) return key;
    if (!_vaultKeyValue) _vaultLate = true;
    return _vaultKeyValue;
  });
}

// Runs `fn` once a database that had not answered in time has given the vault key.
export function _whenVaultOpens(fn) {
  if (_vaultKeyPromise) _vaultKeyPromise.then(key => { if (key) fn(); });
}

// Whether a secret is stored sealed (whether or not it can be opened now).
export function _secretSealed(storeKey) {
  const stored = deviceStore.get(storeKey);
  return typeof stored === 'string' && stored.startsWith(_SECRET_PREFIX);
}

function _bytesToB64(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(s);
}

function _b64ToBytes(text) {
  const s = atob(text);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
  return out;
}

async function _encryptSecret(text) {
  const key = await _vaultKey();
  if (!key) return null;
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, new TextEncoder().encode(text)));
  const all = new Uint8Array(iv.length + sealed.length);
  all.set(iv, 0);
  all.set(sealed, iv.length);
  return _SECRET_PREFIX + _bytesToB64(all);
}

async function _decryptSecret(stored) {
  const key = await _vaultKey();
  if (!key) return null;
  try {
    const all = _b64ToBytes(stored.slice(_SECRET_PREFIX.length));
    const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: all.subarray(0, 12) }, key, all.subarray(12));
    return new TextDecoder().decode(plain);
  } catch (e) {
    if (!(e instanceof DOMException)) throw e;   // sealed with another key, or damaged: no secret
    return null;
  }
}

function _queueSecretWrite(storeKey, job) {
  const prev = _secretWrites.get(storeKey) || Promise.resolve();
  // A storage that refuses the write is told by the caller, which finds nothing stored.
  const next = prev.then(job, job).catch(e => { if (!storageRefused(e)) reportFault('keeping the key on this device', e); });
  _secretWrites.set(storeKey, next);
  return next;
}

/** Stores a secret encrypted; an empty text removes it. Resolves when written. */
export function _writeSecret(storeKey, text) {
  return _queueSecretWrite(storeKey, async () => {
    if (!text) { deviceStore.del(storeKey); return; }
    const sealed = await _encryptSecret(text);
    if (sealed) deviceStore.set(storeKey, sealed);
    else deviceStore.del(storeKey);
  });
}

/**
 * Reads a secret: null when none is stored or it cannot be opened any more (the vault key was
 * lost; the unreadable value is removed). A value still in the clear is returned and moved to
 * the encrypted form; while the vault cannot seal it (none, or a key store that has not
 * answered) it stays where the older version put it rather than being lost.
 */
export async function _readSecret(storeKey) {
  await (_secretWrites.get(storeKey) || Promise.resolve());
  const stored = deviceStore.get(storeKey);
  if (stored === null || stored === undefined || stored === '') return null;
  if (stored.startsWith(_SECRET_PREFIX)) {
    if (!(await _vaultKey())) return null;
    const plain = await _decryptSecret(stored);
    if (plain === null && deviceStore.get(storeKey) === stored) deviceStore.del(storeKey);
    return plain;
  }
  await _queueSecretWrite(storeKey, async () => {
    const sealed = await _encryptSecret(stored);
    if (sealed && deviceStore.get(storeKey) === stored) deviceStore.set(storeKey, sealed);
  });
  return stored;
}
