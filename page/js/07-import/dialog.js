// The import dialog: opening, closing, the tab switch and the shared Analyse button.

function openPhotoModal(tab) {
  const modal = document.getElementById('photoModal');
  if (!modal) return;
  modal.classList.add('active');
  if (tab) setVisionMode(tab);
  toScreen('offlineNote');
}

function openPhotoModalForLayout() { openPhotoModal('layout'); }

function closePhotoModal() {
  const modal = document.getElementById('photoModal');
  if (modal) modal.classList.remove('active');
  if (_demoReturnMode === null) return;
  const mode = _demoReturnMode;
  _demoReturnMode = null;
  if (mode) _store.set('quorvel_ai_mode', mode); else _store.del('quorvel_ai_mode');
  _syncAiModeUI();
}

// Drop zone, media library and stage-size block follow the tab and whether the library holds
// anything: the photo tabs show the drop zone until media arrive, then the library; the brief
// keeps only the stage size; the documents tab shows none of them.
function _applyImportVisibility() {
  const photoTab = _PHOTO_TABS.indexOf(visionMode) >= 0;
  const hasMedia = mediaItems.length > 0;
  const show = (el, on) => { if (el) el.hidden = !on; };
  show(document.getElementById('dropZone'), photoTab && !hasMedia);
  show(document.getElementById('mediaLibrary'), photoTab && hasMedia);
  show(document.querySelector('#photoModal .stage-context'), visionMode !== 'docs');
}

function setVisionMode(tab) {
  visionMode = tab;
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
    try { _briefChanged(); } catch (e) { /* the button keeps its state */ }
  }
}

function runAnalysis() {
  switch (visionMode) {
    case 'mics': analyseForMics(); break;
    case 'layout': analyseForLayout(); break;
    case 'sketch': analyseForSketch(); break;
    case 'brief': analyseFromBrief(); break;
    default: analyseFromDocuments(); break;
  }
}
