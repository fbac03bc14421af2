// The Import step of the photo and sketch tabs: the one place where their results enter the
// session. Each import is one undo entry, so one Undo takes the whole import back.

function importResults() {
  switch (visionMode) {
    case 'mics': importDetectedMics(); break;
    case 'layout': importDetectedLayout(); break;
    case 'sketch': importSketchResults(); break;
    case 'brief': importBriefResults(); break;
    default: importDocumentResults(); break;
  }
}

// Records the import as one edit (undo entry, autosave, re-render of `parts`) and closes the dialog.
function _commitImport(entry, parts) {
  _commitEdit(entry, parts);
  closePhotoModal();
}

function _dropMicSelection() {
  selectedId = null;
  editingId = null;
  multiMicIds.clear();
}

function _replaceSeating(chairs) {
  INSTRUMENTS.length = 0;
  for (const c of chairs) INSTRUMENTS.push(_sanitizeInst(c));
  selectedInstId = null;
  multiInstIds.clear();
}

function importDetectedMics() {
  if (!detectedMics.length) return;
  const before = _copies(mics);
  _dropMicSelection();
  mics = detectedMics.map((r, i) => _sanitizeMic(Object.assign({}, r, { ch: i + 1 })));
  _commitImport({ type: 'mics-set', label: 'AI mic import', before, after: _copies(mics) }, { mics: true, selection: true });
  toast(mics.length + ' mics imported', 'ok', 3000);
  selectMic(mics[0].id);
}

function importDetectedLayout() {
  if (!detectedLayout.length) return;
  const before = _copies(INSTRUMENTS);
  _replaceSeating(detectedLayout);
  _commitImport({ type: 'layout-set', label: 'AI seating import', before, after: _copies(INSTRUMENTS) }, { seating: true, resetPoint: true });
  toast(detectedLayout.length + ' instruments imported', 'ok', 3000);
}

function _sketchChannelOrder(m) { return typeof m.ch === 'number' && Number.isFinite(m.ch) ? m.ch : 999; }

function importSketchResults() {
  const hasMics = detectedSketch.mics.length > 0;
  const hasSections = detectedSketch.sections.length > 0;
  if (!hasMics && !hasSections) return;
  const micsBefore = _copies(mics);
  const instBefore = _copies(INSTRUMENTS);
  if (hasMics) {
    const sorted = detectedSketch.mics.slice().sort((a, b) => _sketchChannelOrder(a) - _sketchChannelOrder(b));
    mics = sorted.map((m, i) => _sanitizeMic(Object.assign({}, m, {
      ch: typeof m.ch === 'number' && Number.isFinite(m.ch) && m.ch !== 0 ? m.ch : i + 1,
    })));
    _dropMicSelection();
  }
  if (hasSections) {
    const chairs = [];
    detectedSketch.sections.forEach((s, i) => { for (const c of _sketchExpandSection(s, i)) chairs.push(c); });
    _replaceSeating(chairs);
  }
  _commitImport({
    type: 'sketch-import',
    micsBefore, micsAfter: _copies(mics), instBefore, instAfter: _copies(INSTRUMENTS),
    touchedMics: hasMics, touchedInst: hasSections,
  }, { mics: true, seating: true, selection: hasMics, resetPoint: hasSections });
  const parts = [];
  if (hasMics) parts.push(mics.length + ' mics');
  if (hasSections) parts.push(INSTRUMENTS.length + ' positions');
  toast('Sketch imported: ' + parts.join(' + '), 'ok', 3000);
}
