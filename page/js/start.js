// Runs while the page loads, after every definition above: restore the session (or start the
// sample set-up), then wire the page once the document is ready.

function _initApp() {
  if (_initApp.done) return;
  _initApp.done = true;
  try { const n = document.getElementById('noJsFallback'); if (n) n.remove(); } catch (e) { /* notice only */ }
  try { _wireSessionName(); } catch (e) { /* field keeps the defaults */ }
  try { _addSiteLinks(); } catch (e) { /* no site links */ }
  try { _nativeLinks(); } catch (e) { /* links keep their targets */ }
  try { if (typeof _handleAppHash === 'function') _handleAppHash(location.hash, true); } catch (e) { /* optional */ }
  if (location.hash === '#install') {
    _arrivedToInstall = true;
    try { history.replaceState(null, '', location.pathname + location.search); } catch (e) { /* address stays */ }
    setTimeout(() => {
      try {
        const platform = _installPlatform();
        if (platform === 'ios' || platform === 'ipad') {
          showInstallCoach();
        } else {
          if (platform === 'chromium') _installWanted = true;
          openInstallPanel();
        }
      } catch (e) { /* install help only */ }
    }, 400);
  }
  setTimeout(() => {
    let opened = false;
    try { opened = showOnboarding() === true; } catch (e) { opened = false; }
    if (!opened) {
      setTimeout(() => {
        try { _maybeInstallHint(false); } catch (e) { /* hint only */ }
      }, 850);
    }
  }, 350);
  _registerServiceWorker();
  try { if (typeof _coordIdle === 'function') _coordIdle(); } catch (e) { /* read-out only */ }
  try { if (typeof _syncAiModeUI === 'function') _syncAiModeUI(); } catch (e) { /* optional */ }
  try {
    if (document.fonts) {
      const redraw = () => { if (typeof draw === 'function') draw(); };
      document.fonts.ready.then(redraw).catch(() => {});
      document.fonts.addEventListener('loadingdone', redraw);
    }
  } catch (e) { /* labels keep the fallback face */ }
  try {
    const canvas = document.getElementById('stage3d');
    if (canvas && typeof ResizeObserver === 'function' && typeof requestResize === 'function') {
      const ro = new ResizeObserver(() => requestResize());
      ro.observe(canvas);
      if (canvas.parentElement) ro.observe(canvas.parentElement);
    }
  } catch (e) { /* sized by the timers below */ }
  if (typeof resizeCanvas === 'function') {
    const size = () => { try { resizeCanvas(); } catch (e) { /* next sizing tries again */ } };
    size();
    setTimeout(size, 150);
    setTimeout(size, 500);
  }
}

(function _restoreOrSample() {
  try { if (typeof _viewHashFrom === 'function' && _viewHashFrom(location.hash)) _viewOnly = true; } catch (e) { /* not a view link */ }
  let restored = false;
  if (!_viewOnly) {
    try { restored = restoreAutosave(); } catch (e) { restored = false; }
  }
  _sessionWasRestored = restored;
  if (!restored) _startSampleSession();
})();

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', _initApp);
else _initApp();
