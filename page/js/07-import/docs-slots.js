// The documents tab's two slots (an input list and a mic or stage plot, each a PDF or a picture)
// and the content blocks they become in the reading request.

/** @typedef {{base64: string, mimeType: string, isPdf: boolean, name: string}} DocFile */

import { toast } from '../00-base/toasts.js';
import { _own } from '../model/values.js';
import { _docsRunning } from './docs-reading.js';
import { _isSheetFile } from './docs-sheets.js';
import { _isTableFile, importTableFile } from './docs-table.js';
import { _imageFileForApi } from './intake.js';
import { _isPdfFile, _readDataUrl } from './refplot.js';

export const docFiles = { inputList: null, micPlot: null };

// Every choice and every removal in a slot takes a new number; a read that finishes after a
// later choice or a removal finds its number outdated and leaves the slot alone.
const _docSlotTurn = { inputList: 0, micPlot: 0 };

const _DOC_SLOT_IDS = {
  inputList: { file: 'docInputListFile', clear: 'clearDocInputList', preview: 'docInputListPreview', thumb: 'docInputListThumb', name: 'docInputListName' },
  micPlot: { file: 'docMicPlotFile', clear: 'clearDocMicPlot', preview: 'docMicPlotPreview', thumb: 'docMicPlotThumb', name: 'docMicPlotName' },
};

function _docSlotEl(slot, part) {
  const ids = _DOC_SLOT_IDS[slot];
  return ids ? document.getElementById(ids[part]) : null;
}

export function _syncDocParseBtn() {
  const btn = document.getElementById('btnAnalyse-docs');
  if (btn) btn.disabled = !(docFiles.inputList || docFiles.micPlot) || _docsRunning;
}

function _fillDocSlot(slot, doc, thumbUrl) {
  docFiles[slot] = doc;
  const preview = _docSlotEl(slot, 'preview');
  if (preview) preview.style.display = 'flex';
  const clear = _docSlotEl(slot, 'clear');
  if (clear) clear.style.display = '';
  const name = _docSlotEl(slot, 'name');
  if (name) name.textContent = (doc.isPdf ? '📄 ' : '🖼 ') + doc.name;
  const thumb = _docSlotEl(slot, 'thumb');
  if (thumb) {
    if (doc.isPdf) thumb.style.display = 'none';
    else { thumb.src = thumbUrl; thumb.style.display = ''; }
  }
  _syncDocParseBtn();
}

export function loadDocFile(slot, event) {
  const file = event && event.target && event.target.files && event.target.files[0];
  if (!file || !_own(_DOC_SLOT_IDS, slot)) return;
  if (_isTableFile(file)) { importTableFile(event); return; }
  const turn = ++_docSlotTurn[slot];
  const current = () => _docSlotTurn[slot] === turn;
  if (_isPdfFile(file)) {
    _readDataUrl(file).then(url => {
      if (!current()) return;
      const comma = url.indexOf(',');
      if (comma < 0 || !url.startsWith('data:')) throw new Error('not a data address');
      _fillDocSlot(slot, { base64: url.slice(comma + 1), mimeType: 'application/pdf', isPdf: true, name: file.name }, '');
    }).catch(() => {
      if (current()) { try { toast('Couldn’t read "' + file.name + '" — save the PDF again and attach it once more.', 'err', 8000); } catch (e) { /* notice only */ } }
    });
    return;
  }
  _imageFileForApi(file, 2000).then(img => {
    if (!current()) return;
    _fillDocSlot(slot, { base64: img.base64, mimeType: img.mimeType, isPdf: false, name: file.name }, img.dataUrl);
  }).catch(async err => {
    if (!current()) return;
    // A workbook under another name is known by its first bytes: it goes to the table import.
    if (await _isSheetFile(file)) { importTableFile(event); return; }
    try { toast(err && err.message ? err.message : String(err), 'err', 8000); } catch (e) { /* notice only */ }
  });
}

export function clearDocFile(slot) {
  if (!_own(_DOC_SLOT_IDS, slot)) return;
  _docSlotTurn[slot]++;
  docFiles[slot] = null;
  const preview = _docSlotEl(slot, 'preview');
  if (preview) preview.style.display = 'none';
  const clear = _docSlotEl(slot, 'clear');
  if (clear) clear.style.display = 'none';
  const input = _docSlotEl(slot, 'file');
  if (input) { try { input.value = ''; } catch (e) { /* some inputs refuse */ } }
  _syncDocParseBtn();
}

export function docToContentBlock(file, title) {
  if (!file) return null;
  if (file.isPdf) {
    return { type: 'document', source: { type: 'base64', media_type: 'application/pdf', data: file.base64 }, title };
  }
  return { type: 'image', source: { type: 'base64', media_type: file.mimeType, data: file.base64 } };
}
