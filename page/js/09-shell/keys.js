// The page's keyboard: one document handler for Escape, Tab inside the top dialog and the
// editor's shortcuts (the key bindings of the command table), and the shortcuts dialog.
// (A key on a tab is the command of the tab itself: tabKey, in the side-panel tabs.)

// Dialogs and menus that Escape closes, each with its test for "open" and its closing step.
import { native } from '../00-base/env.js';
import { ensurePart } from '../00-base/parts.js';
import { hideMicCtxMenu } from '../03-stage/context-menu.js';
import { cancelPlacing, placingMode } from '../03-stage/placing.js';
import { clearMultiSelect, hideSelectionBar } from '../03-stage/select.js';
import { draw } from '../03-stage/view.js';
import { closeTemplatesModal } from '../04-ensemble/templates-modal.js';
import { closePreflight } from '../05-print/preflight.js';
import { closePhotoModal } from '../07-import/dialog.js';
import { hideSaveMenu } from '../08-files/export.js';
import { closeRecordingDialog } from '../08-files/recorder-save.js';
import { COMMAND_DECLARATIONS, _runKeyCommand } from './commands.js';
import { closeHistory } from './history.js';
import { closeInstallCoach, closeInstallPanel } from './install.js';
import { dismissOnboarding } from './onboarding.js';
import { closeSettings } from './settings.js';

const _ESCAPE_TARGETS = [
  { id: 'onboardingModal', open: _hasActive, close: () => dismissOnboarding() },
  { id: 'preflightModal', open: _hasActive, close: () => closePreflight() },
  { id: 'recordingModal', open: _hasActive, close: () => closeRecordingDialog() },
  { id: 'historyModal', open: _hasActive, close: () => closeHistory() },
  { id: 'settingsModal', open: el => el.classList.contains('open'), close: () => closeSettings() },
  { id: 'photoModal', open: _hasActive, close: () => closePhotoModal() },
  { id: 'templatesModal', open: _hasActive, close: () => closeTemplatesModal() },
  { id: 'shortcutsModal', open: _hasActive, close: () => closeShortcuts() },
  { id: 'installModal', open: _hasActive, close: () => closeInstallPanel() },
  { id: 'installCoach', open: _hasActive, close: () => closeInstallCoach() },
  { id: 'saveMenu', open: el => !!el.style.display && el.style.display !== 'none', close: () => hideSaveMenu() },
  { id: 'micCtxMenu', open: el => el.style.display === 'block', close: () => hideMicCtxMenu() },
];

function _hasActive(el) { return el.classList.contains('active'); }

const _DIALOG_SELECTOR = '.modal-overlay.active, #settingsModal.open';

// The order in which dialogs opened: with two or more open, the one opened last lies on top,
// whatever level the style sheet gives each. Dialogs open by a class that many parts of the page
// (and the desktop menu) set, so the order is read from the class changes themselves.
const _dialogOpenedAt = new WeakMap();
let _dialogOpenCount = 0;
// The element last focused inside each open dialog: it gets the focus back when a dialog opened
// over that one closes.
const _lastFocusIn = new WeakMap();
// The control that had the focus when each dialog opened: it gets the focus back when the dialog
// closes with no other open.
const _openedFrom = new WeakMap();

function _isDialog(el) {
  return !!el.classList && (el.classList.contains('modal-overlay') || el.id === 'settingsModal');
}

function _noteDialogChanges(records) {
  const opened = [], closed = [];
  for (const r of records) {
    const el = r.target;
    if (!_isDialog(el)) continue;
    if (el.matches(_DIALOG_SELECTOR)) {
      if (!_dialogOpenedAt.has(el)) {
        _dialogOpenedAt.set(el, ++_dialogOpenCount);
        const from = document.activeElement;
        if (from && from !== document.body && !el.contains(from)) _openedFrom.set(el, from);
        opened.push(el);
      }
    } else if (_dialogOpenedAt.has(el)) {
      _dialogOpenedAt.delete(el);
      _lastFocusIn.delete(el);
      closed.push(el);
    }
  }
  if (opened.length || closed.length) _restackDialogs(opened, closed);
}

/**
 * With two or more dialogs open, the one opened last gets the class "stack-top", which lifts it
 * above every dialog's own level. A dialog that opens gets the focus (its first control) when it
 * lies elsewhere. When a dialog closes with the focus, the one then on top gets it back where it
 * had it (else on its first control); with none left open, the control that opened the closed
 * one gets it back, else the stage, so that the keyboard never falls to the page's body.
 * @param {Element[]} opened dialogs just seen opening
 * @param {Element[]} closed dialogs just seen closing
 */
function _restackDialogs(opened, closed) {
  const open = Array.from(document.querySelectorAll(_DIALOG_SELECTOR));
  let top = null;
  if (open.length > 1) {
    for (const el of open) if (!top || (_dialogOpenedAt.get(el) || 0) > (_dialogOpenedAt.get(top) || 0)) top = el;
  }
  document.querySelectorAll('.stack-top').forEach(el => { if (el !== top) el.classList.remove('stack-top'); });
  if (top && !top.classList.contains('stack-top')) top.classList.add('stack-top');
  const active = document.activeElement;
  const lost = !active || active === document.body || closed.some(el => el.contains(active));
  const shown = top || (open.length === 1 && opened.includes(open[0]) ? open[0] : null);
  if (shown && opened.includes(shown) && !shown.contains(active)) {
    const first = _focusables(shown)[0];
    if (first) first.focus();
    else if (active && active.blur) active.blur();
  } else if (lost && closed.length) {
    // The focus goes back to where it was in the dialog now on top, else to its first control.
    const now = _topDialog();
    const list = now ? _focusables(now) : [];
    const back = now && _lastFocusIn.get(now);
    if (back && list.includes(back)) back.focus();
    else if (list.length) list[0].focus();
    else if (!now) _focusOpener(closed);
  }
  for (const el of closed) _openedFrom.delete(el);
}

// The focus back on the control that opened one of the dialogs `closed` while it still shows,
// else on the stage.
function _focusOpener(closed) {
  const from = closed.map(el => _openedFrom.get(el)).find(el => el && el.isConnected && el.getClientRects().length);
  const to = from || document.getElementById('stage3d');
  if (to) to.focus();
}

// The watch on dialogs opening and closing (a class change anywhere), started with the keys.
let _dialogWatch = null;
function _watchDialogs() {
  const mo = new MutationObserver(_noteDialogChanges);
  mo.observe(document.documentElement, { subtree: true, attributes: true, attributeFilter: ['class'] });
  return mo;
}

/**
 * Orders open dialogs top first: higher z-index first; among equal z-index the one opened last
 * first; dialogs never seen opening (open in the markup) by document order after those.
 * @param {{z: number, opened: number, index: number}[]} items
 * @returns the same records, sorted
 */
export function _stackOrder(items) {
  return items.slice().sort((a, b) => (b.z - a.z) || (b.opened - a.opened) || (a.index - b.index));
}

export function _topDialog() {
  if (_dialogWatch) _noteDialogChanges(_dialogWatch.takeRecords());
  const items = [];
  document.querySelectorAll(_DIALOG_SELECTOR).forEach((el, index) => {
    const cs = getComputedStyle(el);
    if (cs.display === 'none') return;
    const z = parseInt(cs.zIndex, 10);
    items.push({ el, index, z: Number.isFinite(z) ? z : 0, opened: _dialogOpenedAt.get(el) || 0 });
  });
  const top = _stackOrder(items)[0];
  return top ? top.el : null;
}

export function _focusables(container) {
  if (!container) return [];
  const sel = 'a[href], button, input, select, textarea, [tabindex]';
  return Array.from(container.querySelectorAll(sel)).filter(el => {
    if (el.hasAttribute('tabindex') && el.getAttribute('tabindex').trim() === '-1') return false;
    if (el.disabled) return false;
    if (!el.offsetParent) return false;
    return getComputedStyle(el).visibility !== 'hidden';
  });
}

// True when the focus sits in a place where keys type text.
export function _isTypingTarget(el) {
  if (!el || !el.tagName) return false;
  if (el.isContentEditable) return true;
  const tag = el.tagName.toUpperCase();
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (tag !== 'INPUT') return false;
  const t = (el.getAttribute('type') || 'text').toLowerCase();
  return ['checkbox', 'radio', 'range', 'button', 'file', 'color'].indexOf(t) < 0;
}

// Shows (true), hides (false) or flips (undefined) a dialog overlay by its class "active".
export function _overlayActive(id, on) {
  const m = document.getElementById(id);
  if (m) m.classList.toggle('active', on);
}

export function openShortcuts() { _makeShortcuts(); _overlayActive('shortcutsModal', true); }
export function closeShortcuts() { _overlayActive('shortcutsModal', false); }
export function toggleShortcuts() { _makeShortcuts(); _overlayActive('shortcutsModal'); }

// The menu's own items of the toolkit, with the accelerators the desktop program gives them.
const _STANDARD_MENU_KEYS = {
  'close-window': ['Ctrl+W', 'Close'], quit: ['Ctrl+Q', 'Quit'], cut: ['Ctrl+X', 'Cut'], copy: ['Ctrl+C', 'Copy'],
  paste: ['Ctrl+V', 'Paste'], 'select-all': ['Ctrl+A', 'Select All'],
};

// The lines of the shortcuts dialog for this edition. In the desktop program the keys read as its
// menu writes them ("Ctrl+Shift+Z", not "Shift+Ctrl/Cmd + Z"), and every accelerator of its menu
// that no line shows gets a line of its own, in the menu's order.
function _shortcutLines() {
  const edition = native() ? 'desktop' : 'web';
  const lines = COMMAND_DECLARATIONS.shortcutsDialog
    .map(line => line.filter(e => !e.edition || e.edition === edition)).filter(line => line.length);
  if (edition === 'web') return lines;
  const desktopKeys = k => k.replace(/Shift\+Ctrl\/Cmd \+ /g, 'Ctrl+Shift+').replace(/Ctrl\/Cmd \+ /g, 'Ctrl+');
  const out = lines.map(line => line.map(e => ({ keys: [].concat(e.keys).map(desktopKeys), text: e.text })));
  const shown = new Set(lines.flat().flatMap(e => e.commands || []));
  const byId = new Map(COMMAND_DECLARATIONS.commands.map(c => [c.id, c]));
  for (const menu of COMMAND_DECLARATIONS.menuBar) {
    for (const item of menu.items) {
      const c = byId.get(item);
      if (c && c.menu && !shown.has(item)) out.push([{ keys: c.menu.accelerator.replace('CmdOrCtrl', 'Ctrl'), text: c.label.replace(/…$/, '') }]);
      else if (_STANDARD_MENU_KEYS[item]) out.push([{ keys: _STANDARD_MENU_KEYS[item][0], text: _STANDARD_MENU_KEYS[item][1] }]);
    }
  }
  return out;
}

// The shortcuts dialog, made on first opening, lists the lines of the declarations: each entry
// its keys in bold (a list alternates bold and plain parts), " — " and its text, two entries on
// a line parted by " · ".
function _makeShortcuts() {
  ensurePart('shortcuts-modal');
  const list = document.getElementById('shortcutsList');
  if (!list || list.firstChild) return;
  for (const line of _shortcutLines()) {
    const row = document.createElement('div');
    line.forEach((entry, i) => {
      if (i) row.append('\u00a0·\u00a0');
      [].concat(entry.keys).forEach((part, k) => {
        if (k % 2) { row.append(part); return; }
        const b = document.createElement('b');
        b.textContent = part;
        row.append(b);
      });
      row.append(' — ' + entry.text);
    });
    list.append(row);
  }
}

// Closes the dialog on top, else the first open menu; false when nothing was open. (The tests
// close every dialog of a page they reuse by calling it until it gives false.)
export function _escapeCloses() {
  const top = _topDialog();
  const targets = top ? _ESCAPE_TARGETS.filter(t => t.id === top.id) : [];
  if (top && !targets.length) { top.classList.remove('active', 'open'); return true; }
  for (const t of targets.length ? targets : _ESCAPE_TARGETS) {
    const el = document.getElementById(t.id);
    if (el && t.open(el)) { t.close(); return true; }
  }
  return false;
}

function _trapTab(e, dialog) {
  const list = _focusables(dialog);
  if (!list.length) { e.preventDefault(); return; }
  const first = list[0], last = list[list.length - 1];
  const active = document.activeElement;
  if (!dialog.contains(active)) {
    e.preventDefault();
    (e.shiftKey ? last : first).focus();
  } else if (!e.shiftKey && active === last) {
    e.preventDefault();
    first.focus();
  } else if (e.shiftKey && active === first) {
    e.preventDefault();
    last.focus();
  }
}

// Escape first closes the dialog or menu on top and Tab stays inside the top dialog; every other
// key goes to the key bindings of the command table.
function _globalKeyDown(e) {
  if (e.key === 'Escape' && _escapeCloses()) return;
  if (e.key === 'Tab') {
    const dialog = _topDialog();
    if (dialog) _trapTab(e, dialog);
    return;
  }
  _runKeyCommand(e);
}

// Escape on the stage: ends placing a microphone, else empties the group selection.
export function _cancelStageMode() {
  if (placingMode) { cancelPlacing(); return; }
  clearMultiSelect();
  hideSelectionBar();
  draw();
}

// What this file sets going while the page loads (called from start.js).
export function wireKeys() {
  if (!_dialogWatch) _dialogWatch = _watchDialogs();
  document.addEventListener('focusin', e => {
    const t = e.target;
    const dialog = t && t.closest ? t.closest('.modal-overlay, #settingsModal') : null;
    if (dialog) _lastFocusIn.set(dialog, t);
  });
  document.addEventListener('keydown', _globalKeyDown);
}
