// The import dialog: opening, closing and the tab switch.

const VISION_TABS = ['mics', 'layout', 'docs', 'sketch', 'brief'];

let visionMode = 'mics';
// The access mode to put back when the dialog closes after the onboarding's demo: null (nothing
// to put back), '' (no mode was stored before) or the stored mode.
let _demoReturnMode = null;

function openPhotoModal(tab) {
  const modal = document.getElementById('photoModal');
  if (!modal) return;
  modal.classList.add('active');
  if (tab) setVisionMode(tab);
}

function openPhotoModalForLayout() { openPhotoModal('layout'); }

function closePhotoModal() {
  const modal = document.getElementById('photoModal');
  if (modal) modal.classList.remove('active');
  if (_demoReturnMode === null) return;
  const mode = _demoReturnMode;
  _demoReturnMode = null;
  if (mode) _store.set('quorvel_ai_mode', mode);
  else _store.del('quorvel_ai_mode');
  _syncAiModeUI();
}

function setVisionMode(tab) {
  visionMode = tab;
  for (const key of VISION_TABS) {
    const t = document.getElementById('vtab-' + key);
    if (t) {
      t.classList.toggle('active', key === tab);
      t.setAttribute('aria-selected', key === tab ? 'true' : 'false');
    }
    const pane = document.getElementById('pane-' + key);
    if (pane) pane.classList.toggle('active', key === tab);
  }
}
