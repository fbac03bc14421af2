// Side-panel tabs: "mics", "export" and "stageplot", paired by position with the
// page's elements of class "tab", and their keyboard handling.

import { releaseHeld } from '../00-base/held.js';
import { selectedId, selectedInstId, setSelection } from '../01-session/state.js';
import { applyTypedForm, selectMic } from '../02-mics/form.js';
import { renderInputTable } from '../02-mics/input-table.js';
import { duplicateMic } from '../02-mics/place.js';
import { canvas } from '../03-stage/camera.js';
import { deleteSelected } from '../03-stage/delete.js';
import { placeMicFree, placingMode } from '../03-stage/placing.js';
import { clearMultiSelect } from '../03-stage/select.js';
import { syncChairForm } from '../04-ensemble/chair-form.js';
import { printChecked } from '../05-print/preflight.js';
import { printStagePlot } from '../05-print/stageplot.js';

const SIDE_TABS = ['mics', 'export', 'stageplot'];

export function switchTab(name) {
  if (name !== 'mics') applyTypedForm();
  const tabs = document.querySelectorAll('.tab');
  for (let i = 0; i < tabs.length; i++) {
    const on = SIDE_TABS[i] === name;
    tabs[i].classList.toggle('active', on);
    tabs[i].setAttribute('aria-selected', on ? 'true' : 'false');
  }
  const panes = document.querySelectorAll('.tab-content');
  for (let i = 0; i < panes.length; i++) panes[i].classList.remove('active');
  const pane = document.getElementById('tab-' + name);
  if (pane) pane.classList.add('active');
  // What changed while a tab was hidden is shown as it shows (see renderUnlessHeld); the input
  // list is brought up to date whenever it shows.
  const ran = releaseHeld('tab-' + name);
  if (name === 'export' && !ran.includes(renderInputTable)) renderInputTable();
}

// File ▸ Print and Ctrl+P print the open tab's document: the input list from the Input List tab,
// the stage plot from the Stage Plot tab, the mic plot from the Mic List.
export function printOpenTab() {
  const pane = document.querySelector('.tab-content.active');
  const open = pane ? pane.id.replace(/^tab-/, '') : 'mics';
  if (open === 'export') printChecked('list');
  else if (open === 'stageplot') printStagePlot();
  else printChecked('plot');
}

// The command of a key on a tab (data-keydown on each role="tab" element, of the side panel and
// of the import dialog): Enter/Space click the focused tab; arrows (wrapping), Home and End move
// along its strip. A key it takes goes no further (not to the editor's shortcuts).
export function tabKey(t, ev) {
  if (ev.target !== t) return;
  const k = ev.key;
  if (k === 'Enter' || k === ' ') {
    ev.preventDefault();
    ev.stopImmediatePropagation();
    t.click();
    return;
  }
  if (k !== 'ArrowRight' && k !== 'ArrowLeft' && k !== 'Home' && k !== 'End') return;
  const strip = t.parentElement ? Array.prototype.slice.call(t.parentElement.querySelectorAll('[role="tab"]')) : [t];
  const i = strip.indexOf(t);
  let j;
  if (k === 'Home') j = 0;
  else if (k === 'End') j = strip.length - 1;
  else if (k === 'ArrowRight') j = (i + 1) % strip.length;
  else j = (i - 1 + strip.length) % strip.length;
  ev.preventDefault();
  ev.stopImmediatePropagation();
  strip[j].focus();
  strip[j].click();
}

/** Whether Enter on the focused stage opens something: the selection, or a microphone being placed. */
export function canOpenFromStage() {
  return document.activeElement === canvas && (placingMode || selectedId != null || selectedInstId != null);
}

/**
 * Enter on the stage: a microphone being placed lands on a free spot; the selected microphone
 * opens in the Mic List's form, the selected chair in the Stage Plot's, the focus on its first
 * field.
 */
export function openFromStage() {
  if (placingMode) { placeMicFree(); return; }
  if (selectedId != null) {
    selectMic(selectedId);
    _focusField(document.getElementById('f_name'));
    return;
  }
  switchTab('stageplot');
  syncChairForm();
  _focusField(document.querySelector('#chairForm input'));
}

/** Enter on a Mic List card: its microphone opens in the form, the focus on its name. */
export function openMicCard(card) {
  selectMic(card.dataset.micId);
  _focusField(document.getElementById('f_name'));
}

/**
 * Delete or Backspace on a Mic List card deletes its microphone (one step, the notice offering
 * Undo), the focus going on to the card beside it; Ctrl+D or ⌘D duplicates it.
 */
export function micCardKey(card, ev) {
  const id = card.dataset.micId;
  const del = ev.key === 'Delete' || ev.key === 'Backspace';
  const dup = (ev.ctrlKey || ev.metaKey) && (ev.key === 'd' || ev.key === 'D');
  if (!del && !dup) return;
  ev.preventDefault();
  ev.stopPropagation();
  if (dup) { duplicateMic(id); return; }
  const beside = card.nextElementSibling || card.previousElementSibling;
  const then = beside && beside.dataset ? beside.dataset.micId : null;
  clearMultiSelect();
  setSelection({ mic: id, chair: null });
  deleteSelected();
  const next = then ? document.querySelector('#micList .mic-card[data-mic-id="' + CSS.escape(then) + '"]') : null;
  if (next) next.focus();
}

function _focusField(el) {
  if (el && el.getClientRects().length) el.focus();
}
