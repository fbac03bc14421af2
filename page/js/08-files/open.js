// ⬆ Load: opens a data backup or a saved page file (also of older builds) and replaces the plot.

import { native } from '../00-base/env.js';
import { toScreen } from '../00-base/screen.js';
import { deviceStore } from '../00-base/store.js';
import { reportFault } from '../00-base/faults.js';
import { nextPaint, withProgressNotice, toast } from '../00-base/toasts.js';
import { applySessionRecord, commitEdit, undoAction } from '../01-session/commit.js';
import { replaceSessionEdit } from '../01-session/edits.js';
import { readLiveSessionRecord } from '../01-session/session-record.js';
import { viewOnly, mics } from '../01-session/state.js';
import { AUTOSAVE_KEY, parseJson, snapshotBeforeReplace } from '../01-session/versions.js';
import { MIC_FORM_UNSAVED, micFormUnsaved } from '../02-mics/form.js';
import { isSheetFile, isSheetHead, isSheetName } from '../07-import/docs-sheets.js';
import { importSheetBytes, isTableFile, importTableFile } from '../07-import/docs-table.js';
import { openedFilesText, openedKindOf } from '../07-import/file-kinds.js';
import { NotASession, parseSessionText } from '../model/session-file.js';
import { readNote, sessionHasContent } from '../model/session-record.js';
import { plural } from '../model/values.js';
import { leaveView } from './share.js';

// The session record of a file's text, read and sanitised; throws NotASession for a text that holds none.
function _readFileSession(text) {
  const record = readLiveSessionRecord(parseSessionText(text));
  if (!record) throw new NotASession();
  return record;
}

const _OPEN_UNKEPT = 'Your current plot couldn’t be kept among the earlier versions (storage is full), so opening this file would lose it. Save a file of it first, or open anyway.';

// Puts a record read from a file (named `name` when known) on the plot, and says where the plot it
// replaced is. Nothing changes until the user agrees, when the microphone form holds typing that
// no save has taken (opening loses it, as closing would: the same question, with "Open anyway"),
// nor when the storage refuses to keep the plot among the earlier versions. Returns whether the
// plot was replaced now.
function _openRecord(record, name) {
  if (micFormUnsaved()) {
    toast(MIC_FORM_UNSAVED + ' Opening ' + (name || 'this file') + ' loses them. Save them first, or open anyway.', 'err', 20000, {
      label: 'Open anyway',
      onClick: () => { _openKept(record); },
    });
    return false;
  }
  return _openKept(record);
}

// The plot replaced once the session it replaces is kept among the earlier versions (while a
// shared plot is viewed, the device's own stored session is the one kept); when the storage
// refuses that version the user is asked, and "Open anyway" replaces the plot then.
function _openKept(record) {
  const held = viewOnly ? sessionHasContent(parseJson(deviceStore.get(AUTOSAVE_KEY))) : mics.length > 0;
  if (snapshotBeforeReplace('load')) {
    _putOpened(record, held);
    return true;
  }
  toast(_OPEN_UNKEPT, 'err', 20000, { label: 'Open anyway', onClick: () => { _putOpened(record, false); } });
  return false;
}

// The opened record in place of the plot, as one step that Undo takes back; a shared plot in view
// gives way to it with no step (the device's own session, kept among the earlier versions when
// `kept`, is the one it replaces). The notice says where the plot replaced is.
function _putOpened(record, kept) {
  toScreen('welcomeWaived');
  const versions = kept ? 'Settings → Earlier versions' : '';
  let where, entry = null;
  if (viewOnly) {
    leaveView();
    applySessionRecord(record);
    where = versions ? 'Your own plot is in ' + versions + '.' : '';
  } else {
    const step = replaceSessionEdit('open ' + (record.name ? '“' + record.name.slice(0, 60) + '”' : 'a file'), record);
    entry = step.entry;
    commitEdit(entry, step.parts);
    where = 'Undo brings back the plot it replaced' + (versions ? ', which is also in ' + versions : '') + '.';
  }
  const note = readNote(record);
  toast('Session loaded · ' + plural(mics.length, 'mic') + note + (where ? '. ' + where : ''), note ? 'info' : 'ok', record.clamped.length ? 12000 : where ? 8000 : 3000,
    entry ? undoAction(entry) : undefined);
}

// Replaces the plot by the session in a file's text. Everything that can fail (finding the
// session, reading and sanitising all of it) happens before the plot or the stored versions
// change. Returns the number of microphones now on the plot, or null when the plot stays until
// the user agrees (see _openRecord); throws when there is no session.
export function _openSessionText(text, name) {
  const record = _readFileSession(text);
  return _openRecord(record, name) ? mics.length : null;
}

// A file this long takes the page a second or more to read and show: a notice says so first. A
// page file (HTML) carries the page itself beside its session, its markup, script and faces: about
// two million characters, and room for the page to grow; only what it holds beyond that counts.
const _LARGE_FILE_CHARS = 1000000;
const _PAGE_FILE_OWN_CHARS = 3000000;

// Opens a file's text (of the file `name`, when known) as ⬆ Load does, with a notice while a
// large one is read and shown, and tells the user what happened; `refused` is the message (shown
// `refusedMs`) for a text without a session.
async function _openFileText(text, refused, refusedMs, name) {
  const large = text.length >= _LARGE_FILE_CHARS + (/^\s*</.test(text.slice(0, 64)) ? _PAGE_FILE_OWN_CHARS : 0);
  const open = async () => {
    let record;
    try {
      record = _readFileSession(text);
    } catch (e) {
      if (e instanceof NotASession) toast(refused, 'err', refusedMs);
      else reportFault('reading ' + (name || 'that file'), e);
      return;
    }
    if (large) await nextPaint();     // the page answers between reading and showing
    _openRecord(record, name);
  };
  if (!large) return open();
  return withProgressNotice('Opening a large session (' + Math.round(text.length / 1e5) / 10 + ' MB)…', open);
}

async function _loadSessionNative(nat) {
  await _openNativeAnswer(nat.openFile({ extensions: ['json', 'html', 'xlsx', 'xlsm', 'xls', 'ods'] }));
}

// Opens what the host read for the page (File ▸ Open, or a file given to the program): a promise
// of {name, text}, or of nothing when the user cancelled.
export async function _openNativeAnswer(pending) {
  let answer;
  try {
    answer = await pending;
  } catch (e) {
    // The host's reason, and the file's name when the file was known.
    const reason = String(e && e.message || e || 'unknown reason');
    toast('Could not open ' + (e && e.fileName ? e.fileName : 'file') + ': ' + reason, 'err', 8000);
    return;
  }
  if (!answer) return;
  const kind = openedKindOf(answer.name);
  // A document of another kind (a .docx, a .pdf) is named with the kinds that open.
  if (kind === null && answer.bytes instanceof Uint8Array && (isSheetHead(answer.bytes) || _isPdfHead(answer.bytes))) {
    toast(_notOpenedText(answer.name), 'err', 10000);
    return;
  }
  // A workbook (by its name or its first bytes) goes to the table import's review.
  if (answer.bytes instanceof Uint8Array && (isSheetName({ name: answer.name }) || (kind !== null && isSheetHead(answer.bytes)))) {
    toScreen('welcomeWaived');
    const b = answer.bytes;
    await importSheetBytes(b.byteOffset === 0 && b.byteLength === b.buffer.byteLength ? b.buffer : b.slice().buffer, answer.name);
    return;
  }
  // A CSV or text list (by its name) goes to the same review as in the web edition.
  if (isTableFile({ name: answer.name, type: '' })) {
    toScreen('welcomeWaived');
    const body = answer.bytes instanceof Uint8Array ? answer.bytes : answer.text;
    if (typeof body === 'string' || body instanceof Uint8Array) await importTableFile({ target: { files: [new File([body], answer.name)] } });
    return;
  }
  if (typeof answer.text !== 'string') return;
  await _openFileText(answer.text, kind === null ? _notOpenedText(answer.name) : 'Could not load that file: no Quorvel session in it — your current plot is unchanged.',
    kind === null ? 10000 : 6000, answer.name);
}

// The refusal of a file of a kind the program does not open, with the kinds it does.
function _notOpenedText(name) {
  return 'Could not open ' + name + ': Quorvel opens ' + openedFilesText() + '. Your current plot is unchanged.';
}

// A PDF by its first bytes.
const _isPdfHead = bytes => bytes.length >= 5 && String.fromCharCode(...bytes.subarray(0, 5)) === '%PDF-';

// Files given to the desktop program open once the page has restored its own session.
export function watchOpenedFiles() {
  const nat = native();
  if (nat && typeof nat.onOpenFile === 'function') nat.onOpenFile(_openNativeAnswer);
}

// The largest session file opened: the desktop program's bound on a file it reads for the page,
// so that both editions refuse alike, before reading (a file read whole is held twice over, as
// bytes and as text, and a 300 MB one took the page past 700 MB).
export const SESSION_FILE_MAX_BYTES = 64 * 1024 * 1024;

export function _readFileText(file) {
  if (typeof file.text === 'function') return file.text();
  return new Promise((resolve, reject) => {
    const r = new FileReader();
    r.onload = () => resolve(String(r.result));
    r.onerror = () => reject(r.error || new Error('read failed'));
    r.readAsText(file);
  });
}

// Opens a file the user gave the page (picked in ⬆ Load, or dropped on it): a spreadsheet table
// goes to the table import, which prepares it for review there; any other file is read as a
// session file.
async function _openGivenFile(file) {
  if (isTableFile(file) || await isSheetFile(file)) {
    importTableFile({ target: { files: [file] } });
    return;
  }
  if (file.size > SESSION_FILE_MAX_BYTES) {
    toast('Could not load ' + (file.name || 'that file') + ': it is ' + Math.round(file.size / 1048576).toLocaleString('en-US') +
      ' MB, and session files of up to 64 MB are opened — your current plot is unchanged.', 'err', 8000);
    return;
  }
  let text;
  try {
    text = await _readFileText(file);
  } catch (e) {
    // The file went or its bytes could not be read (the engine's DOMException); any other is a fault.
    if (!(e instanceof DOMException)) throw e;
    toast('Could not read ' + (file.name || 'that file') + ' — your current plot is unchanged.', 'err', 6000);
    return;
  }
  await _openFileText(text, openedKindOf(file.name) === null ? _notOpenedText(file.name)
    : 'Could not load ' + (file.name || 'that file') + ': no Quorvel session in it. Load a Quorvel .json backup or a saved App file (.html); your current plot is unchanged.', 7000, file.name);
}

function _loadSessionFromInput() {
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = '.json,.html,.csv,.tsv,.xlsx,.xlsm,.xls,.ods,application/json,text/html,text/csv';
  input.style.display = 'none';
  input.addEventListener('change', async () => {
    const file = input.files && input.files[0];
    input.remove();
    if (file) await _openGivenFile(file);
  });
  document.body.appendChild(input);
  input.click();
}

// A file dropped on the page anywhere but the import dialog's drop zone (which takes its own)
// opens as one picked in ⬆ Load, instead of the engine showing it in the page's place.
export function wireFileDrop() {
  const carriesFiles = e => !!e.dataTransfer && Array.from(e.dataTransfer.types || []).indexOf('Files') >= 0;
  window.addEventListener('dragover', e => { if (carriesFiles(e)) e.preventDefault(); });
  window.addEventListener('drop', e => {
    if (e.defaultPrevented || !carriesFiles(e)) return;
    e.preventDefault();
    const file = e.dataTransfer.files[0];
    if (file) _openGivenFile(file);
  });
}

export function loadSession() {
  const nat = native();
  if (nat && typeof nat.openFile === 'function') {
    _loadSessionNative(nat);
    return;
  }
  _loadSessionFromInput();
}
