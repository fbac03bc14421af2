// The documents tab's two slots (an input list and a mic or stage plot, each a PDF or a picture),
// their Read button, which waits for a document and for a reading under way, and the content
// blocks the slots become in the reading request.

/** @typedef {{base64: string, mimeType: string, isPdf: boolean, name: string}} DocFile */

import { hasOwn } from '../model/values.js';

export const docFiles = { inputList: null, micPlot: null };

// Every choice and every removal in a slot takes a new number; a read that finishes after a
// later choice or a removal finds its number outdated and leaves the slot alone.
export const _docSlotTurn = { inputList: 0, micPlot: 0 };

export const _DOC_SLOT_IDS = {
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

export function _fillDocSlot(slot, doc, thumbUrl) {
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

export function clearDocFile(slot) {
  if (!hasOwn(_DOC_SLOT_IDS, slot)) return;
  _docSlotTurn[slot]++;
  docFiles[slot] = null;
  const preview = _docSlotEl(slot, 'preview');
  if (preview) preview.style.display = 'none';
  const clear = _docSlotEl(slot, 'clear');
  if (clear) clear.style.display = 'none';
  const input = _docSlotEl(slot, 'file');
  if (input) input.value = '';
  _syncDocParseBtn();
}

export function docToContentBlock(file, title) {
  if (!file) return null;
  if (file.isPdf) {
    return { type: 'document', source: { type: 'base64', media_type: 'application/pdf', data: file.base64 }, title };
  }
  return { type: 'image', source: { type: 'base64', media_type: file.mimeType, data: file.base64 } };
}

// True while a reading runs: a second press of Parse waits for it instead of starting another.
export let _docsRunning = false;
export function _setDocsRunning(v) { _docsRunning = v; return v; }
