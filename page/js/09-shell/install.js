// Install coaching for the web edition: which browser and device this is, a reminder at most
// every three days, the install dialog with the steps for every device, the iPhone/iPad coach
// that points at the button to tap, and the browser's own install prompt where there is one.

import { dropAddressFragment, isAutomation, isIOS, isStandalone, native, SITE_HOST } from '../00-base/env.js';
import { guarded, reportFault } from '../00-base/faults.js';
import { ensurePart } from '../00-base/parts.js';
import { deviceStore } from '../00-base/store.js';
import { escHtml } from '../model/text.js';
import { toast } from '../00-base/toasts.js';
import { _overlayActive } from './keys.js';
import { _siteBase } from './links.js';

export let _installPrompt = null;
export let _installWanted = false;
export let _arrivedToInstall = false;
const _INSTALL_EVERY_MS = 259200000;
const _IOS_KINDS = ['ios', 'ipad', 'iosother', 'iosinapp'];

const _SHARE_ICON = '<svg width="13" height="15" viewBox="0 0 13 15" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" style="vertical-align:-2px"><path d="M6.5 1v8M3.5 4l3-3 3 3"/><path d="M4 6.5H2V14h9V6.5H9"/></svg>';
const _MORE_ICON = '<svg width="15" height="15" viewBox="0 0 15 15" aria-hidden="true" style="vertical-align:-2px"><circle cx="7.5" cy="7.5" r="6.5" fill="none" stroke="currentColor" stroke-width="1.3"/><circle cx="4.5" cy="7.5" r="1" fill="currentColor"/><circle cx="7.5" cy="7.5" r="1" fill="currentColor"/><circle cx="10.5" cy="7.5" r="1" fill="currentColor"/></svg>';

function _stepsList(items) {
  return '<ol style="margin:4px 0 0;padding-left:20px">' + items.map(t => '<li>' + t + '</li>').join('') + '</ol>';
}

const _INSTALL_STEPS = {
  ios: { title: 'iPhone — Safari', text: _stepsList([
    `Tap ${_MORE_ICON} at the bottom right of Safari. (iOS 18 or earlier: tap <b>Share</b> ${_SHARE_ICON} at the bottom and skip to step 3.)`,
    `Tap <b>Share</b> ${_SHARE_ICON}. If you don't see the next step, tap <b>View More</b>.`,
    'Tap <b>Add to Home Screen</b>, keep <b>Open as Web App</b> on, then tap <b>Add</b>.']) },
  ipad: { title: 'iPad — Safari', text: _stepsList([
    `Tap <b>Share</b> ${_SHARE_ICON} at the top right of Safari (if it isn't there, tap ${_MORE_ICON} first).`,
    'Tap <b>Add to Home Screen</b>, keep <b>Open as Web App</b> on, then tap <b>Add</b>.']) },
  iosother: { title: 'iPhone / iPad — Chrome, Edge or Firefox',
    text: `Open the browser's <b>Share</b> ${_SHARE_ICON} menu (in Chrome it's in the address bar), then tap <b>Add to Home Screen</b>. If it isn't there, open <b>${SITE_HOST}</b> in Safari and follow the Safari steps.` },
  iosinapp: { title: 'Inside another app',
    text: 'This is an app\'s built-in browser, which can\'t add apps to your Home Screen. Tap <b>⋯</b> or the compass and choose <b>Open in Safari</b>, then follow the iPhone steps.' },
  android: { title: 'Android', text: 'In Chrome, tap the <b>⋮</b> menu, then <b>Install app</b> (or <b>Add to Home screen</b>).' },
  macsafari: { title: 'Mac — Safari', text: _stepsList([
    'In the menu bar choose <b>File → Add to Dock…</b> (or click <b>Share</b> → <b>Add to Dock</b>).',
    'Click <b>Add</b>. Quorvel opens from the Dock like any other app and works offline.']) +
    'Needs macOS Sonoma or later; on older Macs use Chrome or Edge to install it.' },
  chromium: { title: 'Mac / Windows — Chrome or Edge',
    text: 'Click the <b>install icon</b> at the right end of the address bar (a screen with a down-arrow), or open the <b>⋮</b> / <b>…</b> menu and choose <b>Install Quorvel</b> (Chrome: <i>Cast, save and share → Install page as app</i>; Edge: <i>Apps → Install this site as an app</i>).' },
  firefox: { title: 'Firefox',
    text: `Firefox can't install web apps. Open <b>${SITE_HOST}</b> in Chrome, Edge or Safari to install it. Your browser works fine for everything else.` },
};

function _ua() { return navigator.userAgent || ''; }

function _touchPoints() { return navigator.maxTouchPoints || 0; }

export function _iosMajor() {
  const m = /OS (\d+)_/.exec(_ua());
  return m ? parseInt(m[1], 10) : 0;
}

function _iosKind() {
  const ua = _ua();
  if (/FBAN|FBAV|Instagram|Line\/|LinkedInApp|GSA\/|Snapchat|Twitter|MicroMessenger|Pinterest/.test(ua)) return 'iosinapp';
  if (/CriOS|FxiOS|EdgiOS|OPiOS/.test(ua)) return 'iosother';
  if (ua.includes('iPad') || (ua.includes('Macintosh') && _touchPoints() > 1)) return 'ipad';
  return 'ios';
}

export function _installPlatform() {
  if (isStandalone() || native()) return 'installed';
  if (_installPrompt) return 'prompt';
  if (isIOS()) return _iosKind();
  const ua = _ua();
  if (/android/i.test(ua)) return 'android';
  if (ua.includes('Firefox/')) return 'firefox';
  if (ua.includes('Macintosh') && ua.includes('Safari/') && !/Chrome\/|Chromium\/|Edg\//.test(ua)) return 'macsafari';
  return 'chromium';
}

function _installStepHtml(kind) {
  const s = _INSTALL_STEPS[kind];
  if (!s) return '';
  return '<div style="margin-bottom:6px"><b style="color:var(--text)">' + s.title + ':</b> ' + s.text + '</div>';
}

export function maybeInstallHint(force) {
  if (!force) {
    if (isAutomation() || isStandalone() || native() || location.protocol !== 'https:') return false;
    const last = parseInt(deviceStore.get('quorvel_install_shown') || '0', 10) || 0;
    if (Date.now() - last < _INSTALL_EVERY_MS) return false;
  }
  const kind = _installPlatform();
  if (kind === 'installed' || kind === 'firefox' || kind === 'android' || kind === 'chromium') {
    if (kind === 'android' || kind === 'chromium') _installWanted = true;
    return false;
  }
  deviceStore.trySet('quorvel_install_shown', String(Date.now()));   // refused: asked again next visit
  const add = '"Add to Home Screen"';
  const coach = { label: 'Show me', onClick: showInstallCoach };
  const panel = label => ({ label, onClick: openInstallPanel });
  let text, action;
  if (kind === 'prompt') {
    text = '📲 Install Quorvel as an app: its own icon, no browser bar, works offline backstage.';
    action = { label: 'Install', onClick: installNow };
  } else if (kind === 'ios') {
    const major = _iosMajor();
    text = major >= 1 && major <= 25
      ? '📲 Get the Quorvel app: tap Share, then ' + add + '. Works offline backstage.'
      : '📲 Get the Quorvel app: tap ⋯ then Share, then ' + add + '. Works offline backstage.';
    action = coach;
  } else if (kind === 'ipad') {
    text = '📲 Get the Quorvel app: tap Share ⬆ (top right), then ' + add + '. Works offline backstage.';
    action = coach;
  } else if (kind === 'iosother') {
    text = '📲 Get the Quorvel app: Share ⬆, then ' + add + '. Works offline backstage.';
    action = panel('Show me');
  } else if (kind === 'macsafari') {
    text = '📲 Add Quorvel to your Dock: File → Add to Dock… It opens like a normal app and works offline.';
    action = panel('How');
  } else {
    return false;
  }
  toast(text, 'info', 15000, action);
  return kind;
}

export function closeInstallPanel() { _overlayActive('installModal', false); }
export function closeInstallCoach() { _overlayActive('installCoach', false); }

async function _fillDesktopDownloads() {
  if (location.protocol !== 'https:' || typeof fetch !== 'function') return;
  const base = _siteBase();
  let info;
  try {
    const res = await fetch(base + '/downloads/latest.json', { cache: 'no-store' });
    info = res.ok ? await res.json() : null;
  } catch (e) {
    // Offline (a TypeError of the fetch) or an answer that is not JSON (a SyntaxError): no links.
    if (!(e instanceof TypeError || e instanceof SyntaxError)) throw e;
    info = null;
  }
  const slot = document.getElementById('installDesktop');
  if (!info || !slot) return;
  const v = info.commit ? '?v=' + encodeURIComponent(String(info.commit)) : '';
  slot.innerHTML = 'Or download the desktop app: ' +
    '<a href="' + escHtml(base + '/downloads/Quorvel.dmg' + v) + '" style="color:var(--accent)">Mac (.dmg)</a> · ' +
    '<a href="' + escHtml(base + '/downloads/Quorvel-Setup.exe' + v) + '" style="color:var(--accent)">Windows (.exe)</a>';
  slot.hidden = false;
}

export function openInstallPanel() {
  ensurePart('install-modal');
  const modal = document.getElementById('installModal');
  if (!modal) return false;
  const kind = _installPlatform();
  const ios = _IOS_KINDS.indexOf(kind) >= 0;
  const here = document.getElementById('installHere');
  if (here) {
    if (kind === 'installed') {
      here.innerHTML = '<div style="font-size:12px">✓ You\'re using the installed Quorvel app.</div>';
    } else if (kind === 'prompt') {
      here.innerHTML = '<button type="button" id="installNowBtn" class="btn primary" style="width:100%;padding:10px;font-size:13px;justify-content:center" data-command="installNow">Install Quorvel</button>' +
        '<div class="settings-hint">Your browser asks once to confirm. Then Quorvel opens like any other app.</div>';
    } else {
      let html = '<div style="font-size:13px;line-height:1.7;color:var(--text2)">' + _installStepHtml(kind) + '</div>';
      if (kind === 'ios' || kind === 'ipad') {
        html += '<button type="button" class="btn primary" style="width:100%;justify-content:center" data-command="closeInstallPanel showInstallCoach">Show me where to tap</button>';
      }
      if (!ios && kind !== 'android') {
        html += '<div class="settings-hint">Prefer a file you can keep? <b>Save ▾ → App file (.html)</b> downloads Quorvel itself — double-click it any time to open it offline.</div>' +
          '<div class="settings-hint" id="installDesktop" hidden></div>';
      }
      here.innerHTML = html;
    }
  }
  if (!ios && kind !== 'android' && kind !== 'installed') _fillDesktopDownloads().catch(e => reportFault('listing the desktop downloads', e));
  const others = document.getElementById('installOtherList');
  if (others) {
    others.innerHTML = Object.keys(_INSTALL_STEPS)
      .filter(k => k !== kind && !(kind === 'prompt' && k === 'chromium'))
      .map(_installStepHtml).join('');
  }
  modal.classList.add('active');
  return kind;
}

function _coachOverlay() {
  let el = document.getElementById('installCoach');
  if (el) return el;
  document.body.insertAdjacentHTML('beforeend', '<div id="installCoach" class="modal-overlay" role="dialog" aria-modal="true" ' +
    'aria-labelledby="installCoachTitle" data-command="closeInstallCoach" data-self></div>');
  return document.body.lastElementChild;
}

export function showInstallCoach() {
  const kind = _installPlatform();
  if (kind !== 'ios' && kind !== 'ipad') { openInstallPanel(); return false; }
  const el = _coachOverlay();
  const major = _iosMajor();
  const older = kind === 'ios' && major >= 1 && major <= 25;
  let steps, box, arrow;
  if (kind === 'ipad') {
    steps = [`Tap <b>Share</b> ${_SHARE_ICON} at the top right (if it isn't there, tap ${_MORE_ICON} first).`,
      'Tap <b>Add to Home Screen</b>.', 'Keep <b>Open as Web App</b> on and tap <b>Add</b>.'];
    box = 'coach-top'; arrow = ['coach-arrow-top', '↗'];
  } else if (older) {
    steps = [`Tap <b>Share</b> ${_SHARE_ICON} at the bottom of Safari, just below.`,
      'Scroll the list and tap <b>Add to Home Screen</b>.', 'Tap <b>Add</b>.'];
    box = 'coach-bottom'; arrow = ['coach-arrow-centre', '↓'];
  } else {
    steps = [`Tap ${_MORE_ICON} at the bottom right, just below. (If your tab bar shows <b>Share</b> ${_SHARE_ICON} instead, tap that and skip to step 3.)`,
      `Tap <b>Share</b> ${_SHARE_ICON}, then <b>View More</b> if you need it.`,
      'Tap <b>Add to Home Screen</b>, keep <b>Open as Web App</b> on, then <b>Add</b>.'];
    box = 'coach-bottom'; arrow = ['coach-arrow-bottom', '↘'];
  }
  el.innerHTML = '<div class="install-coach ' + box + '">' +
    '<div id="installCoachTitle" style="font-size:16px;font-weight:600">📲 Add Quorvel to your Home Screen</div>' +
    '<ol style="font-size:13px;line-height:1.7;margin:8px 0;padding-left:20px">' + steps.map(s => '<li>' + s + '</li>').join('') + '</ol>' +
    '<div style="display:flex;align-items:center;justify-content:space-between;gap:10px">' +
    '<a href="#" style="font-size:12px;color:var(--accent)" data-command="closeInstallCoach openInstallPanel" data-prevent>Other devices</a>' +
    '<button type="button" class="btn primary" data-command="closeInstallCoach">Got it</button></div></div>' +
    '<div class="coach-arrow ' + arrow[0] + '" aria-hidden="true">' + arrow[1] + '</div>';
  el.classList.add('active');
  guarded('moving the focus to the install help', () => el.querySelector('button').focus());
  return kind;
}

export async function installNow() {
  if (!_installPrompt) { openInstallPanel(); return; }
  const p = _installPrompt;
  _installPrompt = null;
  try {
    p.prompt();
    const choice = await p.userChoice;
    if (choice && choice.outcome === 'accepted') {
      closeInstallPanel();
      toast('Quorvel installed. Open it from your dock, Start menu or home screen.', 'ok', 6000);
    }
  } catch (e) {
    // The browser refuses a prompt it already showed (a DOMException): the links stay.
    if (!(e instanceof DOMException)) reportFault('installing Quorvel', e);
  }
  _syncInstallLinks();
}

export function _syncInstallLinks() {
  let show = false;
  try { show = location.protocol === 'https:' && !isStandalone() && !native(); } catch (e) { show = false; }
  document.querySelectorAll('.install-link').forEach(el => { el.style.display = show ? '' : 'none'; });
}

// An address ending in #install opens the install help for this browser (and is then dropped).
export function answerInstallAddress() {
  if (location.hash === '#install') {
    _arrivedToInstall = true;
    dropAddressFragment();
    setTimeout(() => guarded('showing the install help', () => {
      const platform = _installPlatform();
      if (platform === 'ios' || platform === 'ipad') {
        showInstallCoach();
      } else {
        if (platform === 'chromium') _installWanted = true;
        openInstallPanel();
      }
    }), 400);
  }
}

// What this file sets going while the page loads (called from start.js).
export function wireInstall() {
  window.addEventListener('beforeinstallprompt', e => {
    e.preventDefault();
    _installPrompt = e;
    const modal = document.getElementById('installModal');
    if (modal && modal.classList.contains('active')) {
      _installWanted = false;
      openInstallPanel();
    } else if (_installWanted) {
      _installWanted = false;
      setTimeout(() => guarded('showing the install hint', () => maybeInstallHint(true)), 400);
    }
  });
  window.addEventListener('appinstalled', () => {
    _installPrompt = null;
    closeInstallPanel();
    closeInstallCoach();
    _syncInstallLinks();
  });
}
