// The welcome dialog of a first visit, and the test for automated browsers.

// Set once the user has put a session of their choice on the page (a file given to the program or
// picked, a workbook to import, a view link): the welcome never covers it.
import { coarsePointer, isAutomation } from '../00-base/env.js';
import { guarded } from '../00-base/faults.js';
import { deviceStore } from '../00-base/store.js';
import { toast } from '../00-base/toasts.js';
import { sessionWasRestored } from '../01-session/autosave.js';
import { commitEdit } from '../01-session/commit.js';
import { changeMics } from '../01-session/edits.js';
import { INSTRUMENTS } from '../01-session/sections.js';
import { viewOnly, mics, setResetPoint } from '../01-session/state.js';
import { openTemplatesModal } from '../04-ensemble/templates.js';
import { syncAiModeUI } from '../06-ai/access.js';
import { openPhotoModal } from '../07-import/dialog.js';
import { openTableImport } from '../07-import/docs-table.js';
import { setDemoReturnMode } from '../07-import/state.js';
import { arrivedViaLink } from '../08-files/share.js';
import { plural } from '../model/values.js';
import { _arrivedToInstall } from './install.js';

let _welcomeWaived = false;

export function waiveWelcome() {
  _welcomeWaived = true;
  const modal = document.getElementById('onboardingModal');
  if (modal) modal.classList.remove('active');
}

export function showOnboarding() {
  const modal = document.getElementById('onboardingModal');
  if (!modal) return false;
  if (isAutomation() || deviceStore.get('quorvel_onboarded') || sessionWasRestored || _arrivedToInstall || viewOnly || arrivedViaLink || _welcomeWaived) return false;
  modal.classList.add('active');
  guarded('moving the focus to the welcome', () => modal.querySelector('.ob-actions .btn.primary').focus());
  return true;
}

export function dismissOnboarding(choice) {
  const modal = document.getElementById('onboardingModal');
  if (modal) modal.classList.remove('active');
  deviceStore.trySet('quorvel_onboarded', '1');   // refused: the welcome shows again next time
  if (choice === 'blank') {
    // One step, as a template's "Load fresh" is: Undo brings the microphones back.
    const had = mics.length > 0;
    const entry = changeMics('start blank', []);
    setResetPoint({ mics: [] });
    // null: with no microphones there was nothing to take back.
    commitEdit(had ? entry : null, { mics: true, selection: true });
    // The seating stays: said, with the way to clear it.
    const kept = INSTRUMENTS.length ? ' — the seating of ' + plural(INSTRUMENTS.length, 'player') + ' is kept (Stage Plot ▸ ✕ Clear empties the stage);' : ' —';
    toast('Blank session' + kept + (coarsePointer() ? ' double-tap the stage' : ' double-click the stage') + ' or press Add Mic', 'info', 6000);
  } else if (choice === 'templates') {
    guarded('opening the templates', openTemplatesModal);
  } else if (choice === 'demo') {
    const mode = deviceStore.get('quorvel_ai_mode');
    if (mode !== 'demo') {
      setDemoReturnMode(mode || '');
      deviceStore.set('quorvel_ai_mode', 'demo');
    }
    syncAiModeUI();
    openPhotoModal('mics');
    toast('Demo mode: add any photo and press Analyse — nothing is uploaded', 'info', 5000);
  } else if (choice === 'table') {
    openTableImport();
  }
}
