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
  setSelection({ mic: null, editing: null });
  setMultiSelection({ mics: [] });
}

function _replaceSeating(chairs) {
  _setSeating(chairs.map(c => _sanitizeInst(c)), { asIs: true });
  setSelection({ chair: null });
  setMultiSelection({ chairs: [] });
}

// What an import brought in, for its toast: `done`, then what the session's caps left out of
// `rec` (the record the import read), as an "info" notice when they cut.
function _importToast(done, rec) {
  const note = _capNote(rec.omitted);
  toast(done + note, note ? 'info' : 'ok', note ? 8000 : 3000);
}

// A reply can name any number of microphones and players: every import is read as a session is,
// so the session's caps hold and the records are sanitised.
function importDetectedMics() {
  if (!detectedMics.length) return;
  const before = _copies(mics);
  const rec = _readSessionRecord({ mics: detectedMics.map((r, i) => Object.assign({}, r, { ch: i + 1 })) });
  _dropMicSelection();
  setMics(rec.mics);
  _commitImport({ type: 'mics-set', label: 'AI mic import', before, after: _copies(mics) }, { mics: true, selection: true });
  _importToast(_plural(mics.length, 'mic') + ' imported', rec);
  selectMic(mics[0].id);
}

function importDetectedLayout() {
  if (!detectedLayout.length) return;
  const before = _copies(INSTRUMENTS);
  const rec = _readSessionRecord({ instruments: detectedLayout });
  _replaceSeating(rec.instruments);
  _commitImport({ type: 'layout-set', label: 'AI seating import', before, after: _copies(INSTRUMENTS) }, { seating: true, resetPoint: true });
  _importToast(_plural(INSTRUMENTS.length, 'instrument') + ' imported', rec);
}

function _sketchChannelOrder(m) { return typeof m.ch === 'number' && Number.isFinite(m.ch) ? m.ch : 999; }

function importSketchResults() {
  const hasMics = detectedSketch.mics.length > 0;
  const hasSections = detectedSketch.sections.length > 0;
  if (!hasMics && !hasSections) return;
  const micsBefore = _copies(mics);
  const instBefore = _copies(INSTRUMENTS);
  const chairs = [];
  if (hasSections) detectedSketch.sections.forEach((s, i) => { for (const c of _sketchExpandSection(s, i)) chairs.push(c); });
  const sorted = detectedSketch.mics.slice().sort((a, b) => _sketchChannelOrder(a) - _sketchChannelOrder(b));
  const rec = _readSessionRecord({
    mics: sorted.map((m, i) => Object.assign({}, m, {
      ch: typeof m.ch === 'number' && Number.isFinite(m.ch) && m.ch !== 0 ? m.ch : i + 1,
    })),
    instruments: hasSections ? chairs : undefined,
  });
  if (hasMics) {
    setMics(rec.mics);
    _dropMicSelection();
  }
  if (hasSections) _replaceSeating(rec.instruments);
  _commitImport({
    type: 'sketch-import',
    micsBefore, micsAfter: _copies(mics), instBefore, instAfter: _copies(INSTRUMENTS),
    touchedMics: hasMics, touchedInst: hasSections,
  }, { mics: true, seating: true, selection: hasMics, resetPoint: hasSections });
  const parts = [];
  if (hasMics) parts.push(_plural(mics.length, 'mic'));
  if (hasSections) parts.push(_plural(INSTRUMENTS.length, 'position'));
  _importToast('Sketch imported: ' + parts.join(' + '), rec);
}
