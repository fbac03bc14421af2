// Addresses outside the page: the one way to open them, the web site's base address, the
// host's handling of new-window links and the web pages' row of site links.

import { native, SITE } from '../00-base/env.js';
import { _runCommand } from './commands.js';
import { _syncInstallLinks } from './install.js';

export function _siteBase() {
  if (location.protocol === 'https:' && !/^(localhost|127\.)/.test(location.hostname)) return location.origin;
  return SITE;
}

// Inside the host: information pages point at the web site, and every http(s) link that would
// open a new window goes to the system browser instead.
export function nativeLinks() {
  if (!native()) return;
  document.querySelectorAll('a[target="_blank"]').forEach(a => {
    const m = /^([A-Za-z0-9-]+)\.html$/.exec(a.getAttribute('href') || '');
    if (m) a.setAttribute('href', _siteBase() + '/' + m[1]);
  });
  document.addEventListener('click', e => {
    const a = e.target && e.target.closest ? e.target.closest('a[target="_blank"]') : null;
    if (a) _runCommand('openExternalLink', a, e);
  }, true);
}

// Web pages only: a row of site links at the foot of the side panel.
export function addSiteLinks() {
  if (!/^https?:$/.test(location.protocol) || native() || document.getElementById('siteLinks')) return;
  const panel = document.getElementById('sidePanel');
  if (!panel) return;
  const nav = document.createElement('nav');
  nav.id = 'siteLinks';
  nav.className = 'site-links';
  nav.setAttribute('aria-label', 'About Quorvel');
  nav.innerHTML = '<span class="install-link"><a href="#" data-command="openInstallPanel" data-prevent>📲 Install app</a> · </span>' +
    '<a href="./?home">Quorvel</a> · ' +
    '<a href="terms.html" target="_blank" rel="noopener">Terms</a> · ' +
    '<a href="privacy.html" target="_blank" rel="noopener">Privacy</a> · ' +
    '<a href="contact.html" target="_blank" rel="noopener">Contact</a>';
  panel.appendChild(nav);
  _syncInstallLinks();
}
