// Environment helpers of the page.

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

// iPhone, iPad or iPod, also an iPad whose browser names a Mac but has a touch screen.
function _isIOS() {
  try {
    const ua = navigator.userAgent || '';
    return /iPhone|iPad|iPod/.test(ua) || (/Mac/.test(ua) && navigator.maxTouchPoints > 1);
  } catch (e) { return false; }
}
