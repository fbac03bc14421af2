// Device storage facade.

// Local storage when the engine allows it, else a map that lives as long as the page. The desktop
// host says how long its storage lasts: in a copy of a data folder it may not write, local
// storage holds what the folder held and keeps writes until the program ends; with nothing to
// read, the map stands in. Which of the two is found on first use (not as the module loads).
let _storeBackend = null;
function _storage() {
  if (_storeBackend) return _storeBackend;
  let nat;
  try { nat = window.QuorvelNative || null; } catch (e) { nat = null; }
  try {
    if (nat && nat.storage === 'memory') throw new Error('storage lasts until exit');
    // Reaching the storage throws where the engine refuses it. Nothing is written to find out:
    // a write at every start costs a round trip to the engine's storage and fails on a full
    // storage, which would hide the stored session; each real write handles its own failure.
    const ls = window.localStorage;
    void ls.length;
    _storeBackend = {
      persistent: !(nat && nat.storageMemoryOnly),
      get(k) { return ls.getItem(k); },
      set(k, v) { ls.setItem(k, String(v)); },
      del(k) { ls.removeItem(k); },
    };
  } catch (e) {
    const mem = new Map();
    _storeBackend = {
      persistent: false,
      get(k) { return mem.has(k) ? mem.get(k) : null; },
      set(k, v) { mem.set(k, String(v)); },
      del(k) { mem.delete(k); },
    };
  }
  return _storeBackend;
}

// What a device's storage refuses a write with: a full storage (QuotaExceededError) or storage
// the engine or its user closed to the page (SecurityError). Any other error is a fault.
export function _storageRefused(e) {
  return !!e && typeof e === 'object' && (e.name === 'QuotaExceededError' || e.name === 'SecurityError');
}

export const _store = {
  get persistent() { return _storage().persistent; },
  set persistent(v) { _storage().persistent = v; },
  get(k) { return _storage().get(k); },
  set(k, v) { _storage().set(k, v); },
  del(k) { _storage().del(k); },
  /**
   * Writes as set does, and answers whether the device kept it: false where it refuses (storage
   * full or closed), and the value then lasts only as long as the page holds it. Any other error
   * is thrown.
   */
  trySet(k, v) {
    try {
      _store.set(k, v);
      return true;
    } catch (e) {
      if (_storageRefused(e)) return false;
      throw e;
    }
  },
};
