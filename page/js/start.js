// Runs while the page loads, after every definition above: restore the session (or start the
// sample set-up), then wire the page once the document is ready.

import { _afterLoad, _embeddedSessionText } from './00-base/env.js';
import { guarded, reportFault } from './00-base/faults.js';
import { _watchHostDownloads } from './00-base/handoff.js';
import { drawsScreenPart, toScreen } from './00-base/screen.js';
import { _askPersist, _hostStorage, _tabIdFromDevice, deviceStorage } from './00-base/store.js';
import { _toastLeave, _toastShowing, toast } from './00-base/toasts.js';
import { _setSessionWasRestored, _watchHostStorage, _watchOtherTabs, _wireAutosave } from './01-session/autosave.js';
import { restoreAutosave } from './01-session/restore.js';
import { _startSampleSession } from './01-session/sample.js';
import { createSessionStore } from './01-session/session-store.js';
import { _viewOnly } from './01-session/state.js';
import { _limitMicForm, _wireForm } from './02-mics/form.js';
import { _wireInputTable } from './02-mics/input-table.js';
import { _pairCardFollowSelection } from './02-mics/pair-card.js';
import { _cameraState, _wireCanvas } from './03-stage/camera.js';
import { _wireContextMenu } from './03-stage/context-menu.js';
import { _wireMouse } from './03-stage/mouse.js';
import { _coordIdle, _coordIdleAtRest, invalidateCanvasRect } from './03-stage/overlays.js';
import { _wirePlacing } from './03-stage/placing.js';
import { _wireRender } from './03-stage/render.js';
import { hideSelectionBar, showSelectionBar } from './03-stage/select.js';
import { _panelDock, _wireTouch } from './03-stage/touch.js';
import { _canvasNeedsSizing, _wireView, draw, requestCanvasResize, resizeCanvas } from './03-stage/view.js';
import { _chairFormFollowSelection } from './04-ensemble/chair-form.js';
import { _wireCatalogue, buildStagePlotPanel, syncSpListHighlight } from './04-ensemble/stageplot.js';
import { _aiStartup } from './06-ai/wiring.js';
import { _wireDropZone } from './07-import/intake.js';
import { saveSession } from './08-files/backup.js';
import { _watchOpenedFiles, _wireFileDrop } from './08-files/open.js';
import { _handleAppHash, _wireShare } from './08-files/share.js';
import { listenForCommands, menuCommand, menuItemStates } from './09-shell/commands.js';
import { _wireSessionName, saveUnsavedWork, unsavedWork } from './09-shell/frame.js';
import { _tellStartDamage } from './09-shell/history.js';
import { _answerInstallAddress, _maybeInstallHint, _wireInstall } from './09-shell/install.js';
import { _wireKeys } from './09-shell/keys.js';
import { _addSiteLinks, _nativeLinks } from './09-shell/links.js';
import { _registerServiceWorker, _syncOfflineNote, _wireOffline } from './09-shell/offline.js';
import { _waiveWelcome, showOnboarding } from './09-shell/onboarding.js';
import { _syncUnitsTick, _wireSettings } from './09-shell/settings.js';
import { _showSession } from './09-shell/show.js';
import { switchTab } from './09-shell/tabs.js';
import { _showHistoryButtons, _wireToolbar } from './09-shell/toolbar.js';

export function _initApp() {
  if (_initApp.done) return;
  _initApp.done = true;
  const noScript = document.getElementById('noJsFallback');
  if (noScript) noScript.remove();
  // Each step of the start that fails is reported, and the start goes on with the next.
  guarded('setting up the session name', _wireSessionName);
  guarded('setting up the mic form', _limitMicForm);   // the sanitiser still caps the record
  guarded('adding the site links', _addSiteLinks);
  guarded('pointing the links at the browser', _nativeLinks);
  guarded('watching for files given to Quorvel', _watchOpenedFiles);
  guarded('watching the device storage', _watchHostStorage);
  guarded('watching the other tabs', _watchOtherTabs);
  guarded('opening the address', () => _handleAppHash(location.hash, true));
  _answerInstallAddress();

  setTimeout(() => {
    let opened;
    try { opened = showOnboarding() === true; } catch (e) { opened = false; }
    if (!opened) {
      setTimeout(() => {
        guarded('showing the install hint', () => _maybeInstallHint(false));
      }, 850);
    }
  }, 350);
  _afterLoad(() => guarded('preparing the offline copy', _registerServiceWorker));
  guarded('showing the stage read-out', _coordIdle);
  // Sized now, then whenever the canvas or its pane changes size; an engine without resize
  // observation gets two more sizings while the layout settles.
  const size = () => guarded('sizing the stage', resizeCanvas);   // the next sizing tries again
  guarded('sizing the stage', () => resizeCanvas(false));
  const stageEl = document.getElementById('stage3d');
  if (stageEl && typeof ResizeObserver === 'function') {
    const ro = new ResizeObserver(() => { if (_canvasNeedsSizing()) requestCanvasResize(); });
    ro.observe(stageEl);
    if (stageEl.parentElement) ro.observe(stageEl.parentElement);
    // The section labels keep clear of the action bar's box, kept until it changes.
    const bar = document.getElementById('mobileActions');
    let barSize = null;   // the first report only restates the size the first frame reads
    if (bar) {
      new ResizeObserver((entries) => {
        const r = entries[entries.length - 1].contentRect, now = r.width + 'x' + r.height;
        if (barSize !== null && now !== barSize) { invalidateCanvasRect(); draw(); }
        barSize = now;
      }).observe(bar);
    }
  } else {
    setTimeout(size, 150);
    setTimeout(size, 500);
  }
}

// What each folder sets going while the page loads (listeners, stored layouts), bottom folder
// first, in the order the files are joined: no file runs code of its own at load.
function _wireFolders() {
  _wireCanvas();           // 03-stage/camera.js
  _watchHostDownloads();   // 00-base/handoff.js
  _wireAutosave();         // 01-session/autosave.js
  _wireForm();             // 02-mics/form.js
  _wireInputTable();       // 02-mics/input-table.js
  _wireContextMenu();      // 03-stage/context-menu.js
  _wireMouse();            // 03-stage/mouse.js
  _wirePlacing();          // 03-stage/placing.js
  _wireRender();           // 03-stage/render.js
  _wireTouch();            // 03-stage/touch.js
  _wireView();             // 03-stage/view.js
  _wireCatalogue();        // 04-ensemble/stageplot.js
  _aiStartup();            // 06-ai/wiring.js
  _wireDropZone();         // 07-import/intake.js
  _wireFileDrop();         // 08-files/open.js
  _wireShare();            // 08-files/share.js
  _wireInstall();          // 09-shell/install.js
  _wireKeys();             // 09-shell/keys.js
  _wireOffline();          // 09-shell/offline.js
  _wireSettings();         // 09-shell/settings.js
  _wireToolbar();          // 09-shell/toolbar.js
}

// How each part of the screen is shown when a folder below it asks (js/00-base/screen.js).
function _wireScreen() {
  drawsScreenPart('session', _showSession);
  drawsScreenPart('stage', draw);
  drawsScreenPart('camera', _cameraState);
  drawsScreenPart('selectionBar', (show, kind, label) => (show ? showSelectionBar(kind, label) : hideSelectionBar()));
  drawsScreenPart('coordIdle', _coordIdleAtRest);
  drawsScreenPart('stagePlotRows', syncSpListHighlight);
  drawsScreenPart('stagePlot', buildStagePlotPanel);
  drawsScreenPart('offlineNote', _syncOfflineNote);
  drawsScreenPart('tab', switchTab);
  drawsScreenPart('welcomeWaived', _waiveWelcome);
  drawsScreenPart('sidePanelDock', _panelDock);
  drawsScreenPart('selection', () => { _pairCardFollowSelection(); _chairFormFollowSelection(); });
  drawsScreenPart('saveFile', saveSession);
  drawsScreenPart('history', _showHistoryButtons);
  drawsScreenPart('unitsTick', _syncUnitsTick);
  // Looked up at each notice: a test may stand in for toast.
  drawsScreenPart('notice', (message, kind, ms, action) => toast(message, kind, ms, action));
  drawsScreenPart('noticeShowing', _toastShowing);
  drawsScreenPart('noticeGone', _toastLeave);
}

// The page's names that code outside it calls by name: the desktop program asks whether work is
// unsaved (and saves it when the user chooses Save before closing) and which menu items can act
// (src/host), its bridge runs the menu item chosen
// (page/native-bridge.js). No other name of the page is a property of window.
Object.assign(window, { menuCommand, unsavedWork, saveUnsavedWork, menuItemStates });

// The page's session store, before anything reads the session: the device's storage, the page's
// timer and screen.
createSessionStore({
  storage: deviceStorage(),
  camera: () => toScreen('camera'),
  report: reportFault,
  tabId: _tabIdFromDevice,
  keepStorage: _askPersist,
  embeddedSession: _embeddedSessionText,
  hostStorage: _hostStorage,
}).putInPlace();
_wireFolders();
_wireScreen();
listenForCommands();

(function _restoreOrSample() {
  let restored = false;
  if (!_viewOnly) {
    // A stored session that cannot be read is kept aside and told of by the restore itself; a
    // fault beyond that is told here, and the start goes on with the sample.
    restored = guarded('restoring your session', restoreAutosave) === true;
  }
  _setSessionWasRestored(restored);
  if (!restored) _startSampleSession();
  guarded('telling what could not be read', () => _tellStartDamage(restored));
})();

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', _initApp);
else _initApp();
