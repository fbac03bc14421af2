// The network state and, in the web edition, the service worker with its update notice.

import { native } from '../00-base/env.js';
import { reportFault } from '../00-base/faults.js';
import { toast } from '../00-base/toasts.js';
import { aiMode } from '../06-ai/access.js';

let _swUpdateTold = false;

export function syncOfflineNote() {
  const note = document.getElementById('aiOfflineNote');
  if (!note) return;
  let demo;
  try { demo = aiMode() === 'demo'; } catch (e) { demo = false; }
  note.hidden = !(navigator.onLine === false) || demo;
}

function _swTellUpdate() {
  if (_swUpdateTold) return;
  try {
    if (!navigator.serviceWorker || !navigator.serviceWorker.controller) return;
  } catch (e) {
    if (!(e instanceof DOMException)) throw e;   // a browser that closes the worker to the page
    return;
  }
  _swUpdateTold = true;
  toast('A newer Quorvel is ready — reload to update (your session is autosaved).', 'info', 8000);
}

export async function _swCheckBuild() {
  try {
    const meta = document.querySelector('meta[name="quorvel-build"]');
    if (!meta || !window.caches) return false;
    const build = meta.content;
    const names = (await caches.keys()).filter(n => n.startsWith('quorvel-'));
    const outdated = names.length > 0 && !names.some(n => n.startsWith('quorvel-' + build));
    if (outdated) _swTellUpdate();
    return outdated;
  } catch (e) {
    if (!(e instanceof DOMException)) throw e;   // the cache closed to the page: nothing to say
    return false;
  }
}

// The worker may be served from https or a loopback name only.
export function _swAllowedHere(loc) {
  return loc.protocol === 'https:' || ['localhost', '127.0.0.1', '[::1]'].indexOf(loc.hostname) >= 0;
}

export function registerServiceWorker() {
  // An engine without service workers, and the desktop program, keep no offline copy.
  if (!('serviceWorker' in navigator) || native()) return;
  if (!_swAllowedHere(location)) return;
  const sw = navigator.serviceWorker;
  const controlledBefore = !!sw.controller;
  const watch = worker => {
    if (!worker) return;
    if (worker.state === 'installed') { _swTellUpdate(); return; }
    worker.addEventListener('statechange', () => { if (worker.state === 'installed') _swTellUpdate(); });
  };
  sw.register('sw.js').then(reg => {
    if (reg.waiting) _swTellUpdate();
    else watch(reg.installing);
    reg.addEventListener('updatefound', () => watch(reg.installing));
  }).catch(e => {
    // A worker the browser refuses, or one not fetched (offline): the page runs without it.
    if (!(e instanceof DOMException || e instanceof TypeError)) reportFault('preparing the offline copy', e);
  });
  sw.addEventListener('controllerchange', () => { if (controlledBefore) _swTellUpdate(); });
  sw.ready.then(() => {
    const check = () => _swCheckBuild().catch(e => reportFault('looking for a newer Quorvel', e));
    check();
    setTimeout(check, 4000);
  }).catch(e => reportFault('preparing the offline copy', e));
}

// What this file sets going while the page loads (called from start.js).
export function wireOffline() {
  window.addEventListener('offline', () => {
    syncOfflineNote();
    toast('You\u2019re offline. Quorvel keeps working and saving on this device; only AI Import needs a connection.', 'info', 6000);
  });
  window.addEventListener('online', () => {
    syncOfflineNote();
    toast('Back online', 'ok', 2500);
  });
}
