// The one way out of the page for every file it produces: the host's save dialog, the share
// sheet on phones and tablets, or a browser download.

import { isIOS, native } from './env.js';
import { guarded, reportFault } from './faults.js';
import { cleanName, cutName } from '../model/text.js';
import { toast } from './toasts.js';

function _isMobileShareTarget() {
  const phone = isIOS() || /android/i.test(navigator.userAgent || '');
  return phone && typeof navigator.share === 'function';
}

// The plain browser download: an invisible link clicked once, cleaned up a second later. Control
// characters in the name (a line break above all, which some engines take for the end of a
// header) become "_".
export function _downloadBlobClassic(blob, name) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  // eslint-disable-next-line no-control-regex
  a.download = String(name).replace(/[\u0000-\u001f\u007f]/g, '_');
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  setTimeout(() => {
    a.remove();
    URL.revokeObjectURL(url);
  }, 1000);
}

// Inside the desktop program a browser download is stored by the host, which reports each one
// back as a "download" event ({name, ok, error}). The downloads the page started wait here, oldest
// first, for their report; without such reports the download route confirms at once.
const _hostDownloads = { watching: false, pending: [] };

export function watchHostDownloads() {
  let ev;
  try { ev = window.__QUORVEL__ && window.__QUORVEL__.event; } catch (e) { ev = null; }
  if (!ev || typeof ev.listen !== 'function') return;
  // A host that does not report downloads refuses the listener: downloads confirm at once.
  guarded('watching the downloads', () => Promise.resolve(ev.listen('download', e => _hostDownloadDone(e ? e.payload : null)))
    .then(() => { _hostDownloads.watching = true; }, () => {}));
  // A printout the host could not write is reported as a "print" event ({ok: false, error}).
  guarded('watching the printouts', () => Promise.resolve(ev.listen('print', e => _hostPrintFailed(e ? e.payload : null)))
    .catch(() => {}));
}

function _hostPrintFailed(report) {
  const r = report && typeof report === 'object' ? report : {};
  if (r.ok !== false) return;
  const why = typeof r.error === 'string' && r.error ? ': ' + _wholeReason(r.error) : '';
  toast('The printout failed' + why + '. Nothing was printed.', 'err', 8000);
}

function _hostDownloadDone(report) {
  const waiting = _hostDownloads.pending.shift();
  const r = report && typeof report === 'object' ? report : {};
  const name = typeof r.name === 'string' && r.name ? r.name : (waiting ? waiting.name : 'the file');
  if (r.ok === true) {
    toast((waiting && waiting.confirm) || ('Saved ' + name + ' in your Downloads folder'), 'ok', 4000);
  } else {
    const why = typeof r.error === 'string' && r.error ? ': ' + _wholeReason(r.error) : '';
    toast('The download of ' + name + ' failed' + why + '. Nothing was saved.', 'err', 8000);
  }
}

// A reason as the host gives it, kept whole: a long one (a deep folder's path) loses the middle of
// its text, never the end that says what happened ("… the folder was removed").
export function _wholeReason(text) {
  const s = String(text).replace(/\s+/g, ' ').trim();
  return s.length <= 600 ? s : s.slice(0, 200) + ' … ' + s.slice(-390);
}

// The host rejects with an error or with its message as plain text.
export function saveFailureText(name, err) {
  const msg = err && typeof err === 'object' ? err.message : err;
  const why = msg ? ' (' + _wholeReason(msg) + ')' : '';
  return 'Couldn’t save ' + name + ' there' + why + '. Trying a download instead.';
}

// Hands one file over. Resolves to "saved", "shared", "downloaded" or "cancelled"; callers
// start it and go on without waiting.
export async function downloadBlob(blob, name, confirmText) {
  const type = blob.type || 'application/octet-stream';
  const nat = native();
  if (nat && typeof nat.saveFile === 'function') {
    try {
      const r = await nat.saveFile({ name, mime: type, blob });
      if (r === 'cancelled') {
        toast('Save cancelled — nothing saved', 'info', 2500);
        return 'cancelled';
      }
      if (confirmText) toast(confirmText, 'ok', 4000);
      return 'saved';
    } catch (e) {
      // Never let a failed write pass for a saved file: say so, then try the other routes.
      toast(saveFailureText(name, e), 'err', 6000);
    }
  }
  if (_isMobileShareTarget() && typeof File === 'function' && typeof navigator.canShare === 'function') {
    try {
      const file = new File([blob], name, { type });
      if (navigator.canShare({ files: [file] })) {
        try {
          await navigator.share({ files: [file], title: name });
          if (confirmText) toast(confirmText, 'ok', 4000);
          return 'shared';
        } catch (e) {
          if (e && e.name === 'AbortError') {
            toast('Share cancelled — nothing saved', 'info', 2500);
            return 'cancelled';
          }
          // The share sheet refused the file (NotAllowedError, DataError…): on to the download.
          if (!(e instanceof DOMException)) throw e;
        }
      }
    } catch (e) {
      reportFault('sharing the file', e);   // on to the download
    }
  }
  _downloadBlobClassic(blob, name);
  if (nat && _hostDownloads.watching) _hostDownloads.pending.push({ name, confirm: confirmText || '' });
  else if (confirmText) toast(confirmText, 'ok', 4000);
  return 'downloaded';
}

// The most bytes of UTF-8 a file name takes on the file systems in use (ext4, APFS, NTFS: 255).
const _FILE_NAME_BYTES = 255;

// A file's name made of a session's name (`name`, or `fallback` when it is empty) and the `tail`
// that says what the file is ("_input_list.csv"): the name cleaned as every name that reaches a
// file (_cleanName), its blanks as "_" ("My  Hall" → "My_Hall"), and cut on a character boundary
// so that with the tail, which is kept whole, it takes at most _FILE_NAME_BYTES bytes.
export function fileName(name, fallback, tail) {
  const stem = (cleanName(name) || fallback).replace(/\s+/g, '_');
  return cutName(stem, Infinity, _FILE_NAME_BYTES - new TextEncoder().encode(tail).length) + tail;
}
