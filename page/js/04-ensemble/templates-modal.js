// What applying a seating, a template's or a hall's, does to the screen around it: the chairs
// unselected and the Templates dialog closed.

import { setSelection } from '../01-session/state.js';
import { clearMultiSelect, hideSelectionBar } from '../03-stage/select.js';

export function _clearChairSelection() {
  setSelection({ chair: null });
  clearMultiSelect();
  hideSelectionBar();
}

export function closeTemplatesModal() {
  const m = document.getElementById('templatesModal');
  if (m) m.classList.remove('active');
}
