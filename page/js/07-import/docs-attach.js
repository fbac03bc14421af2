// A file chosen for a slot of the documents tab: a table or a workbook goes to the table import, a
// PDF or a picture is read into the slot.

import { reportFault } from '../00-base/faults.js';
import { toast } from '../00-base/toasts.js';
import { hasOwn } from '../model/values.js';
import { isSheetFile } from './docs-sheets.js';
import { _DOC_SLOT_IDS, _docSlotTurn, _fillDocSlot } from './docs-slots.js';
import { isTableFile, importTableFile } from './docs-table.js';
import { _imageFileForApi } from './prepare.js';
import { _isPdfFile, _pdfDataForService, _readDataUrl } from './refplot.js';

export function loadDocFile(slot, event) {
  const file = event && event.target && event.target.files && event.target.files[0];
  if (!file || !hasOwn(_DOC_SLOT_IDS, slot)) return;
  if (isTableFile(file)) { importTableFile(event); return; }
  const turn = ++_docSlotTurn[slot];
  const current = () => _docSlotTurn[slot] === turn;
  if (_isPdfFile(file)) {
    const unread = () => { if (current()) toast('Couldn’t read "' + file.name + '" — save the PDF again and attach it once more.', 'err', 8000); };
    _readDataUrl(file).then(url => {
      if (!current()) return;
      const comma = url.indexOf(',');
      if (comma < 0 || !url.startsWith('data:')) { unread(); return; }
      _fillDocSlot(slot, { base64: _pdfDataForService(url.slice(comma + 1)), mimeType: 'application/pdf', isPdf: true, name: file.name }, '');
    }).catch(e => {
      if (e instanceof DOMException) unread();   // the file could not be read
      else reportFault('attaching ' + file.name, e);
    });
    return;
  }
  _imageFileForApi(file, 2000).then(img => {
    if (!current()) return;
    _fillDocSlot(slot, { base64: img.base64, mimeType: img.mimeType, isPdf: false, name: file.name }, img.dataUrl);
  }).catch(async err => {
    if (!current()) return;
    // A workbook under another name is known by its first bytes: it goes to the table import.
    if (await isSheetFile(file)) { importTableFile(event); return; }
    toast(err && err.message ? err.message : String(err), 'err', 8000);
  });
}
