// Stage view: deleting the selection (the group, the gobo, the chair or the microphone selected),
// each deletion one undo entry whose notice can take it back.

import { toast } from '../00-base/toasts.js';
import { commitEdit, undoAction } from '../01-session/commit.js';
import { deleteEdit } from '../01-session/edits.js';
import { clearSelection, multiInstIds, multiMicIds, selectedId, selectedInstId, setMultiSelection, setSelection } from '../01-session/state.js';
import { plural } from '../model/values.js';
import { removePanel } from './gobos.js';
import { selPanel, clearMultiSelect, hideSelectionBar, multiCount } from './select.js';
import { draw } from './view.js';

// A deletion notice whose "Undo" takes back that deletion only: once another entry has been
// recorded (or this one undone) the button does nothing.
function _undoToast(text, entry) {
  toast(text, 'info', 5000, undoAction(entry));
}

export function deleteSelected() {
  if (multiCount() > 0) {
    const entry = deleteEdit({ mics: [...multiMicIds], chairs: [...multiInstIds], group: true });
    if (!entry) {
      // A group of items that no longer exist: nothing to delete and nothing to undo.
      clearMultiSelect();
      hideSelectionBar();
      draw();
      return;
    }
    clearMultiSelect();
    clearSelection();
    commitEdit(entry, { mics: true, seating: true, selection: true });
    _undoToast(plural(entry.mics.length + entry.insts.length, 'item') + ' deleted', entry);
    return;
  }
  const gob = selPanel();
  if (gob) { removePanel(gob); return; }
  if (selectedInstId != null) {
    removeInstrumentFromPlot(selectedInstId);
    setSelection({ chair: null });
    hideSelectionBar();
    return;
  }
  if (selectedId != null) {
    const entry = deleteEdit({ mics: [selectedId] });
    setSelection({ mic: null, editing: null });
    commitEdit(entry, { mics: true, selection: true });
    if (entry) _undoToast((entry.mic.name || 'Mic') + ' deleted', entry);
  }
}

export function removeInstrumentFromPlot(id) {
  const entry = deleteEdit({ chairs: [id] });
  if (!entry) return;
  if (selectedInstId === id) {
    setSelection({ chair: null });
    hideSelectionBar();
  }
  setMultiSelection({ chairs: [...multiInstIds].filter(x => x !== id) });
  commitEdit(entry, { seating: true });
  // The toast's Undo brings back this chair only: after a later edit it does nothing rather
  // than revert that edit.
  toast('Instrument removed', 'info', 5000, undoAction(entry));
}
