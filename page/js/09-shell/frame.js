// Behaviour of the page frame: the session-name field and the skip links.

import { native } from '../00-base/env.js';
import { flushAutosave, keepSessionNow, liveSessionName, sessionBeingKept, sessionNotKept } from '../01-session/autosave.js';
import { commitEdit } from '../01-session/commit.js';
import { changeName } from '../01-session/edits.js';
import { MIC_FORM_UNSAVED, micFormUnsaved, saveMic } from '../02-mics/form.js';
import { switchTab } from './tabs.js';

// The entry of the name being typed in the header's field, recorded at its first keystroke since
// the field took the focus: what is typed after it joins it while it is the newest entry.
let _nameRun = null;

/**
 * The session's name as typed in the header's field: each keystroke is an edit, saved and shown
 * at once (the window's title follows), and a name typed in one visit to the field is one undo
 * entry, which gives back the name it had before.
 */
export function renameSession(text) {
  const entry = changeName(text);
  if (entry) _nameRun = commitEdit(entry, null, _nameRun);
}

export function wireSessionName() {
  const el = document.getElementById('sessionName');
  if (!el) return;
  let clickedIn = false;
  el.addEventListener('focus', () => {
    _nameRun = null;
    el.select();
  });
  el.addEventListener('mouseup', (ev) => {
    if (!clickedIn) { clickedIn = true; ev.preventDefault(); }
  });
  el.addEventListener('blur', () => { clickedIn = false; _nameRun = null; });
}

// What closing would lose, as a sentence for the question before closing; empty when nothing.
// Where the session's write reaches the device later (the desktop program's data folder), a
// pending write is made now and the answer is a promise of the sentence once it has landed.
export function unsavedWork() {
  const waiting = sessionBeingKept();
  // A browser's question before the tab closes cannot wait: a write under way is named.
  return waiting && native() ? waiting.then(_unsavedNow) : _unsavedNow();
}

function _unsavedNow() {
  const session = sessionNotKept();
  if (!micFormUnsaved()) return session;
  return MIC_FORM_UNSAVED + (session ? ' ' + session : ' Closing loses them; the rest of the session is kept.');
}

// Saves what unsavedWork() names, for the desktop program's Save in its question before closing,
// and writes the session at once (again, when the last write failed): 'saved' when nothing is
// left unsaved, else '' (the page says why); a promise of it where the write lands later.
export function saveUnsavedWork() {
  if (micFormUnsaved()) saveMic();
  flushAutosave();
  keepSessionNow();
  const left = unsavedWork();
  return typeof left === 'string' ? (left ? '' : 'saved') : left.then(t => (t ? '' : 'saved'));
}

// In the desktop program the page's title, which the window shows, names the session:
// "NAME — Quorvel"; a session without a name keeps the page's own title.
let _pageTitle = null;          // the page's own title, read before the first replacement
export function _syncWindowTitle() {
  if (!native()) return;
  if (_pageTitle === null) _pageTitle = document.title;
  const name = liveSessionName().trim();
  const title = name ? name + ' \u2014 Quorvel' : _pageTitle;
  if (document.title !== title) document.title = title;
}

/**
 * A skip link's target takes the focus: 'stage' the stage; 'form' the microphone form's first
 * field, while the form is open; else the Mic List's first card (the list itself when it has none).
 */
export function skipTo(where) {
  if (where === 'stage') {
    const stage = document.getElementById('stage3d');
    if (stage) stage.focus();
    return;
  }
  switchTab('mics');
  const form = document.getElementById('editForm');
  const field = where === 'form' && form && form.style.display !== 'none' ? form.querySelector('input, select, textarea') : null;
  if (field) { field.focus(); return; }
  const list = document.getElementById('micList');
  if (!list) return;
  const card = list.querySelector('.mic-card');
  if (card) { card.focus(); return; }
  list.tabIndex = -1;
  list.focus();
}
