// Environment helpers of the page.

// The product's web site: the web edition, the information pages and the downloads.
const _SITE = 'https://quorvel.app';
const _SITE_HOST = 'quorvel.app';

// True inside the desktop host, whose own origin counts as served.
function _isHostPage() {
  try { return !!(window.QuorvelNative && typeof window.QuorvelNative.saveFile === 'function'); } catch (e) { return false; }
}

function _isAutomation() {
  try {
    return !!navigator.webdriver || /jsdom|HeadlessChrome/i.test(navigator.userAgent);
  } catch (e) { return false; }
}

function _isStandalone() {
  try {
    return (window.matchMedia && window.matchMedia('(display-mode: standalone)').matches) || navigator.standalone === true;
  } catch (e) { return false; }
}

// The host bridge, or null in a browser.
function _bridgeOrNull() {
  return window.QuorvelNative || null;
}

function _copyOrFalse(text) {
  try { return navigator.clipboard.writeText(text).then(() => true, () => false); } catch (e) { return Promise.resolve(false); }
}
