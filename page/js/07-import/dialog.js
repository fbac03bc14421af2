// The import dialog: opening it (on its documents tab too), closing it, and the tab switch.

import { toScreen } from '../00-base/screen.js';
import { deviceStore } from '../00-base/store.js';
import { syncAiModeUI } from '../06-ai/access.js';
import { briefChanged } from './brief-field.js';
import { _PHOTO_TABS, _VISION_TABS, _demoReturnMode, _setDemoReturnModeValue, mediaItems, setVisionModeValue, visionMode } from './state.js';

export function openPhotoModal(tab) {
  const modal = document.getElementById('photoModal');
  if (!modal) return;
  modal.classList.add('active');
  if (tab) setVisionMode(tab);
  toScreen('offlineNote');
}

export function openPhotoModalForLayout() { openPhotoModal('layout'); }

export function closePhotoModal() {
  const modal = document.getElementById('photoModal');
  if (modal) modal.classList.remove('active');
  if (_demoReturnMode === null) return;
  const mode = _demoReturnMode;
  _setDemoReturnModeValue(null);
  if (mode) deviceStore.set('quorvel_ai_mode', mode); else deviceStore.del('quorvel_ai_mode');
  syncAiModeUI();
}

// Drop zone, media library and stage-size block follow the tab and whether the library holds
// anything: the photo tabs show the drop zone until media arrive, then the library; the brief
// keeps only the stage size; the documents tab shows none of them.
export function _applyImportVisibility() {
  const photoTab = _PHOTO_TABS.indexOf(visionMode) >= 0;
  const hasMedia = mediaItems.length > 0;
  const show = (el, on) => { if (el) el.hidden = !on; };
  show(document.getElementById('dropZone'), photoTab && !hasMedia);
  show(document.getElementById('mediaLibrary'), photoTab && hasMedia);
  show(document.querySelector('#photoModal .stage-context'), visionMode !== 'docs');
}

export function setVisionMode(tab) {
  setVisionModeValue(tab);
  for (const key of _VISION_TABS) {
    const t = document.getElementById('vtab-' + key);
    if (t) {
      t.classList.toggle('active', key === tab);
      t.setAttribute('aria-selected', key === tab ? 'true' : 'false');
    }
    const pane = document.getElementById('pane-' + key);
    if (pane) pane.classList.toggle('active', key === tab);
  }
  _applyImportVisibility();
  if (tab === 'brief') {
    briefChanged();
  }
}

// Brings the import dialog up on its documents tab, where a draft is reviewed.
export function _openDocsTab() {
  const modal = document.getElementById('photoModal');
  if (!modal || !modal.classList.contains('active')) openPhotoModal('docs');
  setVisionMode('docs');
}
