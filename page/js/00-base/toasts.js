// Toasts: the one notification service. At most three on screen; an optional action button.

import { escHtml } from '../model/text.js';

const _TOAST_ICONS = { ok: '✓', err: '✕', info: 'ℹ' };

export function toastLeave(el) {
  if (el._leaving) return;
  el._leaving = true;
  // A notice on its way out takes no click: the press reaches what is under it.
  el.style.pointerEvents = 'none';
  el.style.animation = 'toastOut 0.25s ease forwards';
  setTimeout(() => { if (el.parentNode) el.parentNode.removeChild(el); }, 280);
}

// Whether the notice `el` (as toast gave it; none: false) is still on screen and not leaving.
export function toastShowing(el) {
  return !!el && el.isConnected && !el._leaving;
}

// The action of each notice's button, run by its command (09-shell/commands.js).
const _toastActions = new WeakMap();

export function runToastAction(button) {
  const action = _toastActions.get(button);
  // The notice closes anyway; a fault of its action goes on to the page's errors.
  try {
    if (action && typeof action.onClick === 'function') action.onClick();
  } finally {
    const el = button.closest('.toast');
    if (el && el.parentNode) el.parentNode.removeChild(el);
  }
}

// `ms` 0: the notice stays until its button closes it or newer ones push it out. `action`: a
// button ({ label, onClick }), or a list of them, each closing the notice once it has run.
export function toast(message, kind = 'info', ms = 3000, action) {
  const box = document.getElementById('toast-container');
  if (!box) return;
  const el = document.createElement('div');
  el.className = 'toast toast-' + kind;
  el.innerHTML = '<span style="font-size:13px;flex-shrink:0">' + (_TOAST_ICONS[kind] || 'ℹ') + '</span>' +
    '<span>' + escHtml(message) + '</span>';
  const actions = (Array.isArray(action) ? action : [action]).filter(b => b && b.label);
  if (actions.length > 1) el.classList.add('toast-choices');
  for (const a of actions) {
    el.insertAdjacentHTML('beforeend', '<button type="button" class="btn" data-command="toastAction" ' +
      'style="margin-left:8px;font-size:11px;padding:3px 9px;flex-shrink:0">' + escHtml(a.label) + '</button>');
    _toastActions.set(el.lastElementChild, a);
    el.style.pointerEvents = 'auto';
  }
  const staying = Array.from(box.children).filter(c => !c._leaving);
  staying.slice(0, Math.max(0, staying.length - 2)).forEach(toastLeave);
  box.appendChild(el);
  _awayFromControl(box);
  if (ms > 0) setTimeout(() => toastLeave(el), ms);
  return el;
}

// The notices stack at the other end of the screen from the control just used when they would
// cover it, so that its next press reaches it.
// A notice's own button is not such a control; and at the top they stand below the bars, over
// the stage, where they cover none of the bars' controls.
function _awayFromControl(box) {
  const used = document.activeElement;
  box.classList.remove('toasts-away');
  if (!used || used === document.body || used.tagName === 'CANVAS' || !used.getBoundingClientRect || box.contains(used)) return;
  const a = used.getBoundingClientRect(), b = box.getBoundingClientRect();
  const covers = a.width > 0 && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  if (!covers) return;
  box.classList.add('toasts-away');
  const stage = document.querySelector('.main');
  if (stage) box.style.setProperty('--toasts-top', Math.round(stage.getBoundingClientRect().top + 10) + 'px');
}

// Resolves once the page has painted what is on screen now (a frame, then a turn of the event
// loop), so that a notice shown before long work is seen while the work runs.
export function nextPaint() {
  return new Promise(resolve => {
    try { requestAnimationFrame(() => setTimeout(resolve, 0)); } catch (e) { setTimeout(resolve, 0); }
  });
}

// Long work with a notice: `message` is shown and painted, then `work` runs (it may await
// nextPaint between its steps); the notice goes when the work ends, however it ends.
export async function withProgressNotice(message, work) {
  const note = toast(message, 'info', 600000);
  try {
    await nextPaint();
    return await work();
  } finally {
    if (note) toastLeave(note);
  }
}
