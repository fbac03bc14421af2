// Runs while the page loads, after every definition above: restore the session (or start the
// sample set-up), then wire the page once the document is ready.

import { afterLoad, askBeforeLeaving, embeddedSessionText, stayOnOrigin } from './00-base/env.js';
import { guarded, reportFault } from './00-base/faults.js';
import { watchHostDownloads } from './00-base/handoff.js';
import { drawsScreenPart, toScreen } from './00-base/screen.js';
import { askPersist, hostStorage, readDatabaseCopy, tabIdFromDevice, deviceStorage } from './00-base/store.js';
import { toastLeave, toastShowing, toast } from './00-base/toasts.js';
import { sessionNotKept, setSessionWasRestored, watchHostStorage, watchOtherTabs, wireAutosave } from './01-session/autosave.js';
import { restoreAutosave } from './01-session/restore.js';
import { startSampleSession } from './01-session/sample.js';
import { AUTOSAVE_KEY } from './01-session/versions.js';
import { createSessionStore } from './01-session/session-store.js';
import { viewOnly } from './01-session/state.js';
import { limitMicForm, wireForm } from './02-mics/form.js';
import { wireInputTable } from './02-mics/input-table.js';
import { pairCardFollowSelection } from './02-mics/pair-card.js';
import { cameraState, wireCanvas } from './03-stage/camera.js';
import { wireContextMenu } from './03-stage/context-menu.js';
import { wireMouse } from './03-stage/mouse.js';
import { coordIdle, coordIdleAtRest, invalidateCanvasRect } from './03-stage/overlays.js';
import { wirePlacing } from './03-stage/placing.js';
import { wireRender } from './03-stage/render.js';
import { hideSelectionBar, showSelectionBar } from './03-stage/select.js';
import { panelDock, wireTouch } from './03-stage/touch.js';
import { canvasNeedsSizing, wireView, draw, requestCanvasResize, resizeCanvas } from './03-stage/view.js';
import { chairFormFollowSelection } from './04-ensemble/chair-form.js';
import { wireCatalogue, buildStagePlotPanel, syncSpListHighlight } from './04-ensemble/stageplot.js';
import { aiStartup } from './06-ai/wiring.js';
import { wireDropZone } from './07-import/intake.js';
import { saveSession } from './08-files/backup.js';
import { watchOpenedFiles, wireFileDrop } from './08-files/open.js';
import { handleAppHash, wireShare } from './08-files/share.js';
import { listenForCommands, menuCommand, menuItemStates } from './09-shell/commands.js';
import { wireSessionName, saveUnsavedWork, unsavedWork } from './09-shell/frame.js';
import { tellStartDamage } from './09-shell/history.js';
import { answerInstallAddress, maybeInstallHint, wireInstall } from './09-shell/install.js';
import { wireKeys } from './09-shell/keys.js';
import { addSiteLinks, nativeLinks } from './09-shell/links.js';
import { registerServiceWorker, syncOfflineNote, wireOffline } from './09-shell/offline.js';
import { waiveWelcome, showOnboarding } from './09-shell/onboarding.js';
import { syncUnitsTick, wireSettings } from './09-shell/settings.js';
import { showSession } from './09-shell/show.js';
import { switchTab } from './09-shell/tabs.js';
import { showHistoryButtons, wireToolbar } from './09-shell/toolbar.js';

export function _initApp() {
  if (_initApp.done) return;
  _initApp.done = true;
  const noScript = document.getElementById('noJsFallback');
  if (noScript) noScript.remove();
  // Each step of the start that fails is reported, and the start goes on with the next.
  guarded('setting up the session name', wireSessionName);
  guarded('setting up the mic form', limitMicForm);   // the sanitiser still caps the record
  guarded('adding the site links', addSiteLinks);
  guarded('pointing the links at the browser', nativeLinks);
  guarded('watching for files given to Quorvel', watchOpenedFiles);
  guarded('watching the device storage', watchHostStorage);
  guarded('watching the other tabs', watchOtherTabs);
  guarded('opening the address', () => handleAppHash(location.hash, true));
  answerInstallAddress();

  setTimeout(() => {
    let opened;
    try { opened = showOnboarding() === true; } catch (e) { opened = false; }
    if (!opened) {
      setTimeout(() => {
        guarded('showing the install hint', () => maybeInstallHint(false));
      }, 850);
    }
  }, 350);
  afterLoad(() => guarded('preparing the offline copy', registerServiceWorker));
  guarded('showing the stage read-out', coordIdle);
  // Sized now, then whenever the canvas or its pane changes size; an engine without resize
  // observation gets two more sizings while the layout settles.
  const size = () => guarded('sizing the stage', resizeCanvas);   // the next sizing tries again
  guarded('sizing the stage', () => resizeCanvas(false));
  const stageEl = document.getElementById('stage3d');
  if (stageEl && typeof ResizeObserver === 'function') {
    const ro = new ResizeObserver(() => { if (canvasNeedsSizing()) requestCanvasResize(); });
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
  wireCanvas();           // 03-stage/camera.js
  watchHostDownloads();   // 00-base/handoff.js
  wireAutosave();         // 01-session/autosave.js
  wireForm();             // 02-mics/form.js
  wireInputTable();       // 02-mics/input-table.js
  wireContextMenu();      // 03-stage/context-menu.js
  wireMouse();            // 03-stage/mouse.js
  wirePlacing();          // 03-stage/placing.js
  wireRender();           // 03-stage/render.js
  wireTouch();            // 03-stage/touch.js
  wireView();             // 03-stage/view.js
  wireCatalogue();        // 04-ensemble/stageplot.js
  aiStartup();            // 06-ai/wiring.js
  wireDropZone();         // 07-import/intake.js
  wireFileDrop();         // 08-files/open.js
  wireShare();            // 08-files/share.js
  wireInstall();          // 09-shell/install.js
  wireKeys();             // 09-shell/keys.js
  wireOffline();          // 09-shell/offline.js
  wireSettings();         // 09-shell/settings.js
  wireToolbar();          // 09-shell/toolbar.js
}

// How each part of the screen is shown when a folder below it asks (js/00-base/screen.js).
function _wireScreen() {
  drawsScreenPart('session', showSession);
  drawsScreenPart('stage', draw);
  drawsScreenPart('camera', cameraState);
  drawsScreenPart('selectionBar', (show, kind, label) => (show ? showSelectionBar(kind, label) : hideSelectionBar()));
  drawsScreenPart('coordIdle', coordIdleAtRest);
  drawsScreenPart('stagePlotRows', syncSpListHighlight);
  drawsScreenPart('stagePlot', buildStagePlotPanel);
  drawsScreenPart('offlineNote', syncOfflineNote);
  drawsScreenPart('tab', switchTab);
  drawsScreenPart('welcomeWaived', waiveWelcome);
  drawsScreenPart('sidePanelDock', panelDock);
  drawsScreenPart('selection', () => { pairCardFollowSelection(); chairFormFollowSelection(); });
  drawsScreenPart('saveFile', saveSession);
  drawsScreenPart('history', showHistoryButtons);
  drawsScreenPart('unitsTick', syncUnitsTick);
  // Looked up at each notice: a test may stand in for toast.
  drawsScreenPart('notice', (message, kind, ms, action) => toast(message, kind, ms, action));
  drawsScreenPart('noticeShowing', toastShowing);
  drawsScreenPart('noticeGone', toastLeave);
}

// The page's names that code outside it calls by name: the desktop program asks whether work is
// unsaved (and saves it when the user chooses Save before closing) and which menu items can act
// (src/host), its bridge runs the menu item chosen
// (page/native-bridge.js). No other name of the page is a property of window.
Object.assign(window, { menuCommand, unsavedWork, saveUnsavedWork, menuItemStates });

// Before anything of the plan is read.
stayOnOrigin();

// The page's session store, before anything reads the session: the device's storage (with the
// session the browser's database holds, where local storage had no room for it), the page's timer
// and screen; then the session restored, or the sample set-up.
function _startSession(dbCopy) {
  createSessionStore({
    storage: deviceStorage(AUTOSAVE_KEY, dbCopy),
    camera: () => toScreen('camera'),
    report: reportFault,
    tabId: tabIdFromDevice,
    keepStorage: askPersist,
    embeddedSession: embeddedSessionText,
    hostStorage: hostStorage,
  }).putInPlace();
  _wireFolders();
  _wireScreen();
  // After the autosave's own listener, which writes what is pending as the page goes.
  askBeforeLeaving(sessionNotKept);
  listenForCommands();

  let restored = false;
  if (!viewOnly) {
    // A stored session that cannot be read is kept aside and told of by the restore itself; a
    // fault beyond that is told here, and the start goes on with the sample.
    restored = guarded('restoring your session', restoreAutosave) === true;
  }
  setSessionWasRestored(restored);
  if (!restored) startSampleSession();
  guarded('telling what could not be read', () => tellStartDamage(restored));

  if (_beforeParsedEvent()) document.addEventListener('DOMContentLoaded', _initApp);
  else _initApp();
}

// Whether the document's DOMContentLoaded is still to come: the script runs deferred from the
// head once the markup is parsed (the document then "interactive", the event not sent yet), or, in
// a page file, inline at the end of the body while the parser still works. The start then waits
// for the event, after the handlers the folders set on it (the units'), as it always has.
function _beforeParsedEvent() {
  if (document.readyState !== 'interactive') return document.readyState === 'loading';
  const nav = performance.getEntriesByType('navigation')[0];
  return !!nav && !nav.domContentLoadedEventStart;
}

// Only a page whose session went to the database waits for it.
const _dbCopy = guarded('reading your session from the browser’s database', () => readDatabaseCopy(AUTOSAVE_KEY));
if (_dbCopy === undefined) {
  _startSession(false);
} else if (_dbCopy) {
  // A copy that cannot be read is told and left as it is: this page keeps to local storage.
  _dbCopy.then(_startSession, e => {
    reportFault('reading your session from the browser’s database', e);
    _startSession(false);
  });
} else {
  _startSession(null);
}
