// Runs while the page loads, after every definition above: restore the session (or start the
// sample set-up), then wire the page once the document is ready.

function _initApp() {
  if (_initApp.done) return;
  _initApp.done = true;
  try { const n = document.getElementById('noJsFallback'); if (n) n.remove(); } catch (e) { /* notice only */ }
  try { _wireSessionName(); } catch (e) { /* field keeps the defaults */ }
  try { _limitMicForm(); } catch (e) { /* the sanitiser still caps the record */ }
  try { _addSiteLinks(); } catch (e) { /* no site links */ }
  try { _nativeLinks(); } catch (e) { /* links keep their targets */ }
  try { _watchOpenedFiles(); } catch (e) { /* files given to the program stay closed */ }
  try { _watchHostStorage(); } catch (e) { /* the start's storage notice stands */ }
  try { _watchOtherTabs(); } catch (e) { /* other tabs' saves go unnoticed */ }
  try { _handleAppHash(location.hash, true); } catch (e) { /* the fragment is left alone */ }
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
    let opened;
    try { opened = showOnboarding() === true; } catch (e) { opened = false; }
    if (!opened) {
      setTimeout(() => {
        try { _maybeInstallHint(false); } catch (e) { /* hint only */ }
      }, 850);
    }
  }, 350);
  _registerServiceWorker();
  try { _coordIdle(); } catch (e) { /* read-out only */ }
  try {
    if (document.fonts) {
      const redraw = () => draw();
      document.fonts.ready.then(redraw).catch(() => {});
      document.fonts.addEventListener('loadingdone', redraw);
    }
  } catch (e) { /* labels keep the fallback face */ }
  // Sized now, then whenever the canvas or its pane changes size; an engine without resize
  // observation gets two more sizings while the layout settles.
  const size = () => { try { resizeCanvas(); } catch (e) { /* next sizing tries again */ } };
  try { resizeCanvas(false); } catch (e) { /* the observer sizes it again */ }
  let observed = false;
  try {
    const stageEl = document.getElementById('stage3d');
    if (stageEl && typeof ResizeObserver === 'function') {
      const ro = new ResizeObserver(() => { if (_canvasNeedsSizing()) requestCanvasResize(); });
      ro.observe(stageEl);
      if (stageEl.parentElement) ro.observe(stageEl.parentElement);
      observed = true;
    }
  } catch (e) { /* sized by the timers below */ }
  if (!observed) {
    setTimeout(size, 150);
    setTimeout(size, 500);
  }
}

listenForCommands();

(function _restoreOrSample() {
  let restored = false;
  if (!_viewOnly) {
    try { restored = restoreAutosave(); } catch (e) { restored = false; }
  }
  _sessionWasRestored = restored;
  if (!restored) _startSampleSession();
  try { _tellStartDamage(restored); } catch (e) { /* notice only */ }
})();

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', _initApp);
else _initApp();
