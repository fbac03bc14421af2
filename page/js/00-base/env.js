// Environment helpers of the page.

// The product's web site: the web edition, the information pages and the downloads.
import { toast } from './toasts.js';

export const SITE = 'https://quorvel.app';
export const SITE_HOST = 'quorvel.app';

// True inside the desktop host, whose own origin counts as served.
export function _isHostPage() {
  const nat = native();
  return !!(nat && typeof nat.saveFile === 'function');
}

// True where the page is served: from the web or by the desktop host (not a page file opened
// from disk).
export function isServed() {
  return /^https?:$/.test(location.protocol) || _isHostPage();
}

/**
 * The session a saved page file carries (the frame's declaration of _EMBEDDED_SESSION) as its
 * JSON text, or null when the page carries none (or one with no JSON form).
 */
export function embeddedSessionText() {
  if (typeof _EMBEDDED_SESSION === 'undefined' || _EMBEDDED_SESSION === null || _EMBEDDED_SESSION === undefined) return null;
  if (typeof _EMBEDDED_SESSION === 'string') return _EMBEDDED_SESSION;
  try {
    return JSON.stringify(_EMBEDDED_SESSION);
  } catch (e) {
    if (e instanceof TypeError) return null;   // a value with no JSON form (a cycle, a big integer)
    throw e;
  }
}

/**
 * Calls fn(closing) whenever the user may be leaving the page: it is hidden or about to unload
 * (false), or it goes away (true: the last word it may say).
 */
export function whenLeaving(fn) {
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') fn(false); });
  window.addEventListener('pagehide', () => fn(true));
  window.addEventListener('beforeunload', () => fn(false));
}

/**
 * Has the browser ask before the page closes while `loses()` names work that closing would lose.
 * The desktop program asks itself, in words of its own.
 */
export function askBeforeLeaving(loses) {
  if (native()) return;
  window.addEventListener('beforeunload', ev => {
    if (!loses()) return;
    ev.preventDefault();
    ev.returnValue = '';
  });
}

/**
 * Runs `fn` once the page's load event has fired (at once when it has): work the user sees
 * nothing of while the page starts (the stage's frames, the offline cache), so that the start
 * ends without it.
 */
export function afterLoad(fn) {
  if (document.readyState === 'complete') fn();
  else window.addEventListener('load', () => fn(), { once: true });
}

export function isAutomation() {
  return !!navigator.webdriver || /jsdom|HeadlessChrome/i.test(navigator.userAgent);
}

// The host bridge inside the desktop program (the one accessor of it), else null.
export function native() {
  return typeof window === 'undefined' ? null : window.QuorvelNative || null;   // null also in Node, where the session folder runs
}

export function isStandalone() {
  if (typeof window === 'undefined') return false;
  return (window.matchMedia && window.matchMedia('(display-mode: standalone)').matches) || navigator.standalone === true;
}

// iPhone, iPad or iPod, also an iPad whose browser names a Mac but has a touch screen.
export function isIOS() {
  const ua = navigator.userAgent || '';
  return /iPhone|iPad|iPod/.test(ua) || (/Mac/.test(ua) && navigator.maxTouchPoints > 1);
}

const _PUBLISHED_APP = SITE + '/app';

export function shareBase() {
  if (native()) return _PUBLISHED_APP;
  const host = location.hostname;
  if (location.protocol === 'https:' || host === 'localhost' || host === '127.0.0.1') {
    return location.origin + location.pathname;
  }
  return _PUBLISHED_APP;
}

// Whether the main pointer is a finger (false where the engine has no media queries).
export function coarsePointer() {
  return typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches;
}

// Drops the fragment from the address without a new history entry. An engine that refuses to
// show the address (a SecurityError: a page of a file or a sandbox) leaves it as it was: false.
export function dropAddressFragment() {
  try {
    history.replaceState(null, '', location.pathname + location.search);
    return true;
  } catch (e) {
    if (e instanceof DOMException && e.name === 'SecurityError') return false;
    throw e;
  }
}

export async function copyText(text) {
  // The clipboard is missing outside a secure page, and refuses (its promise rejects) where the
  // page has no focus or no permission: the copy command is tried then.
  if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') {
    const written = await navigator.clipboard.writeText(text).then(() => true, () => false);
    if (written) return true;
  }
  try {
    const area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.cssText = 'position:fixed;left:-9999px;top:0;opacity:0';
    document.body.appendChild(area);
    area.select();
    let ok = false;
    try { ok = document.execCommand('copy'); } finally { area.remove(); }
    return !!ok;
  } catch (e) {
    if (!(e instanceof DOMException)) throw e;   // the engine refused the copy
    return false;
  }
}

function _openExternalFailed(url) {
  toast('Couldn\'t open the browser from here. Copy the address and open it in your browser.', 'info', 9000, {
    label: 'Copy address',
    onClick: () => {
      copyText(url).then(ok => {
        if (ok) toast('Address copied', 'ok', 3000);
        else toast('Couldn\'t copy on this device', 'err', 3000);
      });
    },
  });
}

// The one address the page itself is opening in a window or going to (openExternal); any other
// off its origin is refused, so that a script that ran on the page cannot carry the plan away in
// an address.
let _leavingFor = null;

// Whether the page may go to `address` or open it: its own origin, a blob of it, about:blank, or
// the address openExternal is opening.
function _mayGo(address) {
  let to;
  try {
    to = new URL(address, location.href);
  } catch (e) {
    if (!(e instanceof TypeError)) throw e;   // no address: nothing to go to
    return true;
  }
  if (_leavingFor !== null && to.href === new URL(_leavingFor).href) return true;
  if (to.protocol === 'blob:' || to.href === 'about:blank') return true;
  // A page file opened from disk is on a file: address, whose origin is opaque.
  if (location.protocol === 'file:') return to.protocol === 'file:';
  return to.origin === location.origin;
}

/**
 * The page stays on its origin: window.open opens no address off it, and a navigation of the
 * window elsewhere (a script setting the address, a link, a frame's script) is refused, but for
 * the address openExternal is opening. A download to a blob or data address goes on.
 */
export function stayOnOrigin() {
  const browserOpen = window.open;
  // The browser's own function replaced, as a test may replace it in turn.
  Object.defineProperty(window, 'open', {
    configurable: true, writable: true,
    value: function (address, ...rest) {
      if (address != null && String(address) !== '' && !_mayGo(String(address))) return null;
      return browserOpen.call(window, address, ...rest);
    },
  });
  const nav = window.navigation;
  if (!nav || typeof nav.addEventListener !== 'function') return;
  nav.addEventListener('navigate', e => {
    const u = e.destination.url;
    if (!e.cancelable || e.hashChange || (e.downloadRequest !== null && /^(blob|data):/i.test(u))) return;
    if (!_mayGo(u)) e.preventDefault();
  });
}

export function openExternal(url) {
  const u = url == null ? '' : String(url);
  if (!u.startsWith('http://') && !u.startsWith('https://')) return false;
  const nat = native();
  if (nat && typeof nat.openExternal === 'function') {
    try {
      Promise.resolve(nat.openExternal(u)).catch(() => _openExternalFailed(u));
      return true;
    } catch (e) {
      _openExternalFailed(u);
      return false;
    }
  }
  let win;
  _leavingFor = u;
  try { win = window.open(u, '_blank'); } catch (e) { win = null; } finally { _leavingFor = null; }
  if (win) {
    try {
      win.opener = null;
    } catch (e) {
      // A window already on another site's page refuses the write; it is not this page's then.
      if (!(e instanceof DOMException && e.name === 'SecurityError')) throw e;
    }
    return true;
  }
  if (nat) { _openExternalFailed(u); return false; }
  _leavingFor = u;
  try {
    location.href = u;
    return true;
  } catch (e) {
    // An address the browser cannot read; anything else is a fault.
    if (e instanceof DOMException && e.name === 'SyntaxError') return false;
    throw e;
  } finally {
    _leavingFor = null;
  }
}
