// The Import step of the photo and sketch tabs: the one place where their results enter the
// session. Each import is one undo entry, so one Undo takes the whole import back.

import { toast } from '../00-base/toasts.js';
import { commitEdit } from '../01-session/commit.js';
import { changeMics, changeSeating, replaceMicsAndSeating } from '../01-session/edits.js';
import { INSTRUMENTS, INST_SECTIONS } from '../01-session/sections.js';
import { readLiveSessionRecord } from '../01-session/session-record.js';
import { mics, setMultiSelection, setSelection } from '../01-session/state.js';
import { selectMic } from '../02-mics/form.js';
import { tellSeatingOffStage } from '../04-ensemble/stageplot.js';
import { footprintOf } from '../model/footprints.js';
import { sanitizeInst } from '../model/records.js';
import { readNote } from '../model/session-record.js';
import { plural } from '../model/values.js';
import { closePhotoModal } from './dialog.js';
import { importBriefResults } from './docs-brief.js';
import { importDocumentResults } from './docs-review.js';
import { _sketchExpandSection } from './sketch.js';
import { detectedLayout, detectedMics, detectedSketch, visionMode } from './state.js';

export function importResults() {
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
  commitEdit(entry, parts);
  closePhotoModal();
}

function _dropMicSelection() {
  setSelection({ mic: null, editing: null });
  setMultiSelection({ mics: [] });
}

// The chairs an import brings, sanitised.
function _importedChairs(chairs) {
  return chairs.map(c => sanitizeInst(c, INST_SECTIONS));
}

function _dropChairSelection() {
  setSelection({ chair: null });
  setMultiSelection({ chairs: [] });
}

// What an import brought in, for its toast: `done`, then what the session's caps left out of
// `rec` (the record the import read) and what the reader held within range, as an "info" notice
// when there is any.
function _importToast(done, rec) {
  const note = readNote(rec);
  toast(done + note, note ? 'info' : 'ok', note ? 8000 : 3000);
}

// A reply can name any number of microphones and players: every import is read as a session is,
// so the session's caps hold and the records are sanitised.
export function importDetectedMics() {
  if (!detectedMics.length) return;
  const rec = readLiveSessionRecord({ mics: detectedMics.map((r, i) => Object.assign({}, r, { ch: i + 1 })) }, { source: 'reply' });
  _dropMicSelection();
  _commitImport(changeMics('AI mic import', rec.mics), { mics: true, selection: true });
  _importToast(plural(mics.length, 'mic') + ' imported', rec);
  selectMic(mics[0].id);
}

export function importDetectedLayout() {
  if (!detectedLayout.length) return;
  // A player the reply gives no footprint takes its instrument's.
  const sized = detectedLayout.map(c => (c && typeof c === 'object' && c.ww === undefined && c.wd === undefined
    ? Object.assign({}, c, footprintOf(c.label, c.section, INST_SECTIONS)) : c));
  const rec = readLiveSessionRecord({ instruments: sized }, { source: 'reply' });
  const entry = changeSeating('AI seating import', _importedChairs(rec.instruments));
  _dropChairSelection();
  _commitImport(entry, { seating: true, resetPoint: true });
  // Players the stage cannot hold are named, and offered the fit or a larger stage.
  const head = plural(INSTRUMENTS.length, 'instrument') + ' imported';
  if (!tellSeatingOffStage(head + readNote(rec))) _importToast(head, rec);
}

function _sketchChannelOrder(m) { return typeof m.ch === 'number' && Number.isFinite(m.ch) ? m.ch : 999; }

export function importSketchResults() {
  const hasMics = detectedSketch.mics.length > 0;
  const hasSections = detectedSketch.sections.length > 0;
  if (!hasMics && !hasSections) return;
  const chairs = [];
  if (hasSections) detectedSketch.sections.forEach((s, i) => { for (const c of _sketchExpandSection(s, i)) chairs.push(c); });
  const sorted = detectedSketch.mics.slice().sort((a, b) => _sketchChannelOrder(a) - _sketchChannelOrder(b));
  const rec = readLiveSessionRecord({
    mics: sorted.map((m, i) => Object.assign({}, m, {
      ch: typeof m.ch === 'number' && Number.isFinite(m.ch) && m.ch !== 0 ? m.ch : i + 1,
    })),
    instruments: hasSections ? chairs : undefined,
  }, { source: 'reply' });
  const entry = replaceMicsAndSeating('sketch-import', null, {
    mics: hasMics ? rec.mics : null, chairs: hasSections ? _importedChairs(rec.instruments) : null, asIs: true,
  });
  if (hasMics) _dropMicSelection();
  if (hasSections) _dropChairSelection();
  _commitImport(entry, { mics: true, seating: true, selection: hasMics, resetPoint: hasSections });
  const parts = [];
  if (hasMics) parts.push(plural(mics.length, 'mic'));
  if (hasSections) parts.push(plural(INSTRUMENTS.length, 'position'));
  _importToast('Sketch imported: ' + parts.join(' + '), rec);
}
