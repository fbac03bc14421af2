// The review list of a session draft and the one commit that turns a draft into the session:
// microphones replaced, seating and gobos replaced when the draft brings them, the room kind set,
// an unnamed session named, as one undo step, so that Undo takes an import back.

// The pending draft of the documents tab (document reading or table), or null.
import { toast } from '../00-base/toasts.js';
import { ftIn } from '../00-base/units.js';
import { commitEdit } from '../01-session/commit.js';
import { oneStep, changeLayout, changeMics, changeName, changePairs, changeUnits, changeVenueWithin } from '../01-session/edits.js';
import { readLiveSessionRecord } from '../01-session/session-record.js';
import { mics, SESSION_NAME, setMultiSelection, setResetPoint, setSelection, UNITS } from '../01-session/state.js';
import { selectMic } from '../02-mics/form.js';
import { COLOR_RE, MIC_DEFAULT_COLOR, copies, guessedMembers, hasGain } from '../model/records.js';
import { readNote } from '../model/session-record.js';
import { escHtml } from '../model/text.js';
import { plural } from '../model/values.js';
import { closePhotoModal } from './dialog.js';
import { _docText } from './docs-normalise.js';

export let docImportResult = null;
export function setDocImportResult(v) { docImportResult = v; return v; }
// Counts every change of the pending document draft, so that a reading that finishes after a
// newer draft was made (a table read, a later reading) leaves that newer draft alone.
export let _docsGen = 0;
export function _setDocsGen(v) { _docsGen = v; return v; }

// What the mark of a value not read from its cell says.
const _GUESS_WORDS = { ch: 'Not read from the list: numbered by its place', height: 'Not read from the list: set by the stand, or its unit assumed' };

export function _renderDocPreview(draft, tab) {
  const area = document.getElementById('aiResults-' + (tab || 'docs'));
  if (!area || !draft) return;
  const parts = [];
  const head = [];
  if (draft.session) head.push('<b style="color:var(--text)">' + escHtml(draft.session) + '</b>');
  if (draft.date) head.push(escHtml(draft.date));
  if (draft.people) head.push(escHtml(draft.people));
  if (head.length) parts.push('<div class="doc-head" style="font-size:10.5px;color:var(--muted);line-height:1.5;margin-bottom:6px">' + head.join(' · ') + '</div>');

  let room = draft.venue === 'studio' ? '🎙 Studio / live room' : '🏛 Concert stage';
  const chairs = draft.instruments || [];
  if (chairs.length) room += ' · players: ' + [...new Set(chairs.map(c => _docText(c.label)))].map(escHtml).join(', ');
  const np = (draft.panels || []).length;
  if (np) room += ' · ' + plural(np, 'gobo') + ' / panel' + (np === 1 ? '' : 's');
  if (draft.reference) room += '<br>Reference: ' + escHtml(draft.reference);
  parts.push('<div class="doc-room" style="font-size:10px;color:var(--muted);margin-bottom:6px">' + room + '</div>');

  // A table's heights in the units it was written in.
  const units = draft.table && draft.table.units;
  const rows = (draft.mics || []).map(m => {
    const color = COLOR_RE.test(_docText(m.color)) ? m.color : MIC_DEFAULT_COLOR;
    let mark = '';
    if (m._src === 'seating') mark = ' <span style="color:var(--accent2)" title="Placed on its section in the current seating">◇</span>';
    else if (m._src !== 'plot') mark = ' <span style="color:var(--accent3)" title="Not on the plot — placed in a row at the front">?</span>';
    const sub = escHtml(m.model || '—') + (m.stand ? ' · ' + escHtml(m.stand) : '') + (m.input ? ' · box ' + escHtml(m.input) : '')
      + (m.phantom === true ? ' · +48 V' : m.phantom === false ? ' · no +48 V' : '');
    const guessed = guessedMembers(m);
    const guess = k => (guessed.includes(k) ? '<span class="guess-mark" title="' + escHtml(_GUESS_WORDS[k]) + '">≈</span>' : '');
    const pre = escHtml(m.preamp || '') + (hasGain(m) ? ' · ' + escHtml(m.gain) + '\u00a0dB' : '');
    const badge = m._clash
      ? '<span class="ai-ch-badge ai-ch-clash" title="Another row claims this channel too" style="color:var(--danger,#e5484d);background:#e5484d22;border:1px solid #e5484d">' + escHtml(m.ch) + ' ⚠</span>'
      : '<span class="ai-ch-badge" style="color:' + color + ';background:' + color + '22;border:1px solid ' + color + '44">' + escHtml(m.ch) + guess('ch') + '</span>';
    // What the row keeps in its notes (its other columns), as the plan will hold it.
    const kept = m.notes ? '<small class="doc-row-notes">' + escHtml(m.notes.length > 160 ? m.notes.slice(0, 159) + '…' : m.notes) + '</small>' : '';
    return '<div class="ai-mic-row">' + badge
      + '<div class="ai-mic-info">' + escHtml(m.name) + mark + '<small>' + sub + '</small>' + kept + '</div>'
      + '<span class="ai-coord" style="font-size:9px">' + pre + '</span>'
      + '<span class="ai-coord">↕ ' + guess('height') + escHtml(ftIn(m.height, units ? { of: 'height', metric: units === 'm' } : { of: 'height' })) + '</span>'
      + '</div>';
  });
  parts.push('<div class="doc-mics" style="max-height:220px;overflow-y:auto">' + rows.join('') + '</div>');
  if ((draft.notes || []).length) {
    parts.push('<div class="doc-notes" style="font-size:10px;color:var(--muted);margin-top:8px;line-height:1.5">'
      + draft.notes.map(n => '• ' + escHtml(n)).join('<br>') + '</div>');
  }
  area.innerHTML = parts.join('');
}

// Enables the documents tab's Import button with the words for what committing `draft` does: a
// draft with players or gobos replaces the whole layout; one without (every table) replaces the
// microphones and leaves the seating. Returns the button, or null without one.
export function _enableDocImport(draft) {
  const btn = document.getElementById('btnImport-docs');
  if (!btn) return null;
  const layout = (draft.instruments || []).length > 0 || (draft.panels || []).length > 0;
  // An orchestra's instrumentation alone brings players and leaves the microphones.
  const players = !(draft.mics || []).length;
  btn.textContent = players ? '⬇ Import the Seating (Keep the Mics)' : layout ? '⬇ Import Full Session (Mics + Layout)' : '⬇ Import Channels (Replace the Mics, Keep the Seating)';
  // A value the reading did not take from a cell is confirmed before it is imported.
  btn.disabled = (draft.asks || []).some(a => !a.confirmed) || (players && !layout);
  return btn;
}

export function _draftMicCopy(m) {
  const c = Object.assign({}, m);
  delete c._src;
  return c;
}

// Replaces the seating (when the record brings one) and the gobos; gives the undo entry.
export function _draftLayout(instruments, panels) {
  const entry = changeLayout(null, { chairs: instruments, panels: panels && copies(panels) });
  if (instruments) {
    setSelection({ chair: null });
    setMultiSelection({ chairs: [] });
  }
  if (panels) setSelection({ panel: null });
  return entry;
}

// Sets the draft's room kind and records the import's entries as one undo step, shows what changed
// and closes the dialog. `replaced`: the microphones were replaced, so the selection and the edit
// form end.
export function _finishDraftCommit(label, entries, seating, replaced, venue, units = false) {
  const entry = oneStep(label, entries, changeVenueWithin(venue));
  if (entry) commitEdit(entry, units ? { selection: replaced, resetPoint: seating, units: true } : { selection: replaced, resetPoint: seating });
  closePhotoModal();
}

// Commits a draft in replace mode; the steps are the same whichever tab made the draft. The draft
// goes through the session reader, so its records are sanitised and the session's caps hold.
export function _commitDraft(draft) {
  const nChairs = draft.instruments.length;
  const pairs = draft.pairs || [];
  const rec = readLiveSessionRecord({
    mics: draft.mics.map(_draftMicCopy),
    instruments: nChairs ? draft.instruments : undefined,
    panels: draft.panels,
    pairs: pairs.length ? pairs : undefined,
    pairsOrdered: true,
  });
  const entries = [];
  if (rec.mics.length) {
    entries.push(changeMics('document import', rec.mics));
    setMultiSelection({ mics: [] });
    setResetPoint({ mics: copies(mics) });
  }
  if (pairs.length) {
    const paired = changePairs('document import', rec.pairs);
    if (paired) entries.push(paired);
  }
  const units = draft.planUnits && draft.planUnits !== UNITS ? changeUnits(draft.planUnits) : null;
  if (units) entries.push(units);
  if (nChairs || draft.panels.length) entries.push(_draftLayout(rec.seated ? rec.instruments : null, rec.panels));
  if (draft.session && (!SESSION_NAME.trim() || SESSION_NAME === 'Untitled Session')) {
    const named = changeName(draft.session);
    if (named) entries.push(named);
  }
  _finishDraftCommit('document import', entries, !!(nChairs || draft.panels.length), true, draft.venue, !!units);
  const k = rec.instruments.length;
  const byHand = draft.mics.slice(0, rec.mics.length).filter(m => m._src !== 'plot' && m._src !== 'seating').length;
  toast(plural(rec.mics.length, 'channel') + ' imported'
    + (nChairs ? ' · ' + plural(k, 'player') : '')
    + (byHand ? ' · ' + byHand + ' to place by hand' : '')
    + readNote(rec), rec.clamped.length ? 'info' : 'ok', rec.clamped.length ? 12000 : 4000);
  if (mics.length) selectMic(mics[0].id);
}

export function importDocumentResults() {
  if (!docImportResult) return;
  _commitDraft(docImportResult);
}
