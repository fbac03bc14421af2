// Saving the recording session: Save ▸ Recording session, the Input List tab and the desktop
// program's File menu run these. The project's sample rate, bit depth, track order and numbering,
// whether it is ready to record and whether the spots are panned by position are asked once, in a
// small dialog, and kept on the device.

import { _downloadBlob, _native, _saveFailureText } from '../00-base/handoff.js';
import { _ensurePart } from '../00-base/parts.js';
import { _store } from '../00-base/store.js';
import { toast } from '../00-base/toasts.js';
import { _isObj, _plural } from '../model/values.js';
import { _ardourSessionName, _ardourState } from './recorder-ardour.js';
import { _recFileName, _recordingOptions, _recordingPlan } from './recorder-plan.js';
import { _reaperProjectParts, _reaperSaid, _reaperTemplateParts } from './recorder-reaper.js';

const _REC_STORE_KEY = 'quorvel_recording_session';

// Above this many tracks Ardour (7.3, on its dummy backend, on the test machine) takes more than
// about a minute to open the session (bench/files/recorder.js): the export says so before writing.
export const RECORDING_ARDOUR_WARN = 800;

// What each export writes and how it is handed over.
const _REC_KINDS = Object.freeze({
  reaper: { what: 'REAPER project', ext: '.RPP' },
  template: { what: 'REAPER track template', ext: '.RTrackTemplate' },
  ardour: { what: 'Ardour session', ext: '' },
});

// The export the dialog runs once it is confirmed (null: the dialog only sets the format).
let _recordingPending = null;

/** The recording session's settings kept on this device, or null before the dialog has been confirmed once. */
function _recordingStored() {
  let v;
  try { v = JSON.parse(_store.get(_REC_STORE_KEY) || 'null'); } catch (e) { v = null; }
  return _isObj(v) ? _recordingOptions(v) : null;
}

export function exportReaperProject() { return _recordingExport('reaper'); }
export function exportReaperTemplate() { return _recordingExport('template'); }
export function exportArdourSession() { return _recordingExport('ardour'); }

// Runs an export with the kept settings, or asks for them first.
function _recordingExport(kind) {
  const opts = _recordingStored();
  if (!opts) { openRecordingDialog(kind); return Promise.resolve('asked'); }
  return _writeRecording(kind, opts);
}

/** Opens the dialog of the recording session's format; `kind` is the export to run once it is confirmed. */
export function openRecordingDialog(kind) {
  _ensurePart('recording-modal');
  _recordingPending = _REC_KINDS[kind] ? kind : null;
  const o = _recordingStored() || _recordingOptions({});
  const set = (id, v) => { const el = document.getElementById(id); if (el) el[typeof v === 'boolean' ? 'checked' : 'value'] = typeof v === 'boolean' ? v : String(v); };
  set('recordingRate', o.sampleRate);
  set('recordingBits', o.bitDepth);
  set('recordingNumbered', o.numbered);
  set('recordingOrder', o.order);
  set('recordingReady', o.ready);
  set('recordingPan', o.panSpots);
  const go = document.getElementById('recordingGo');
  if (go) go.textContent = _recordingPending ? 'Save ' + _REC_KINDS[_recordingPending].what : 'Keep';
  const modal = document.getElementById('recordingModal');
  if (modal) modal.classList.add('active');
  setTimeout(() => {
    try { document.getElementById('recordingRate').focus(); } catch (e) { /* focus is a courtesy */ }
  }, 0);
}

export function closeRecordingDialog() {
  _recordingPending = null;
  const modal = document.getElementById('recordingModal');
  if (modal) modal.classList.remove('active');
}

/** Keeps the dialog's settings and runs the export it was opened for. */
export function confirmRecordingDialog() {
  const val = id => { const el = document.getElementById(id); return el ? el.value : undefined; };
  const ticked = id => { const el = document.getElementById(id); return !!(el && el.checked); };
  const opts = _recordingOptions({ sampleRate: val('recordingRate'), bitDepth: val('recordingBits'), numbered: ticked('recordingNumbered'),
    order: val('recordingOrder'), ready: ticked('recordingReady'), panSpots: ticked('recordingPan') });
  try {
    _store.set(_REC_STORE_KEY, JSON.stringify(opts));
  } catch (e) {
    toast('Couldn\u2019t keep the recording format on this device (its storage is full or blocked): it is asked again next time.', 'err', 6000);
  }
  const kind = _recordingPending;
  closeRecordingDialog();
  return kind ? _writeRecording(kind, opts) : Promise.resolve('kept');
}

// Writes one export of the live session and hands it over; resolves to what _downloadBlob gives,
// or "empty" when no microphone has a channel.
async function _writeRecording(kind, opts) {
  const plan = _recordingPlan(opts);
  if (!plan.tracks.length) {
    toast('No microphone has a channel, so there is no track to write: give the microphones their input channels first.', 'err', 6000);
    return 'empty';
  }
  const k = _REC_KINDS[kind];
  const said = plan.said.concat(kind === 'ardour' ? [] : _reaperSaid(plan));
  const counts = _plural(plan.tracks.length, 'track') + ' in ' + _plural(plan.groups.length, 'group') + '.';
  const done = k.what + ' saved: ' + counts;
  let result;
  if (kind === 'ardour' && plan.tracks.length > RECORDING_ARDOUR_WARN) {
    toast(_plural(plan.tracks.length, 'track') + ': Ardour takes more than a minute to open a session above ' + RECORDING_ARDOUR_WARN +
      ' tracks, and much longer as it grows. Writing it all the same.', 'info', 9000);
  }
  if (kind === 'ardour') {
    result = await _saveArdourSession(plan, done, k.what + ' saved as ' + _ardourSessionName(plan.title) + '.zip: ' + counts);
  } else {
    const parts = kind === 'reaper' ? _reaperProjectParts({ plan, time: Date.now() / 1000 }) : _reaperTemplateParts({ plan });
    result = await _downloadBlob(new Blob(parts, { type: 'application/octet-stream' }), _recFileName(plan.title, k.ext), done);
  }
  if (result !== 'cancelled' && said.length) toast(said.join(' '), 'info', 9000);
  return result;
}

// The Ardour session: in the desktop program a folder written through its save dialog, elsewhere
// (or when the folder cannot be written: the host takes back what it made and says what failed)
// the folder as a .zip, which the notice `zipped` names.
async function _saveArdourSession(plan, done, zipped) {
  const state = _ardourState(plan);
  const folder = _ardourSessionName(plan.title);
  const nat = _native();
  if (nat && typeof nat.saveFolder === 'function') {
    try {
      const r = await nat.saveFolder({ name: folder, files: [{ name: state.name, bytes: _joinBytes(state.parts) }] });
      if (r === 'cancelled') {
        toast('Save cancelled — nothing saved', 'info', 2500);
        return 'cancelled';
      }
      toast(done, 'ok', 4000);
      return 'saved';
    } catch (e) {
      toast(_saveFailureText(folder, e), 'err', 6000);
    }
  }
  const zip = _zipParts([{ name: folder + '/' + state.name, parts: state.parts }], new Date());
  return _downloadBlob(new Blob(zip, { type: 'application/zip' }), folder + '.zip', zipped);
}

/**
 * A file's UTF-8 bytes written as they are made: `put` takes a tagged template (w.put`<a id="${id}">`,
 * each value as String gives it); `parts()` gives what was written as byte arrays to be taken in
 * order (for a Blob or an archive), `bytes()` as one array. The texts are gathered a batch at a
 * time, joined, and the batch encoded (encodeInto) into pieces of memory that are filled in turn
 * and never copied: the first of `size` bytes, each further one half of all written so far. The
 * file's text is never made whole: a session file of thousands of tracks is tens of megabytes,
 * and one flat text of it, or one encoding of it, costs more than all the batches; and fresh
 * memory costs as it is first written, so nothing is written twice. The bytes are those of the
 * whole text encoded at once.
 */
export function _utf8Writer(size) {
  const done = [];
  let buf = new Uint8Array(Math.max(256, size | 0)), at = 0, total = 0;
  let batch = [];
  const encoder = new TextEncoder();
  // A half of a surrogate pair that ends a batch waits for the next batch, where its other half is.
  // encodeInto writes whole characters only, so a piece that fills up ends between two characters.
  const flush = last => {
    let s = batch.join('');
    batch = [];
    const end = s.charCodeAt(s.length - 1);
    if (!last && end >= 0xd800 && end <= 0xdbff) { batch.push(s.slice(-1)); s = s.slice(0, -1); }
    for (;;) {
      const r = encoder.encodeInto(s, buf.subarray(at));
      at += r.written;
      total += r.written;
      if (r.read === s.length) return;
      s = s.slice(r.read);
      done.push(buf.subarray(0, at));
      buf = new Uint8Array(Math.max(1 << 16, total >> 1));
      at = 0;
    }
  };
  const parts = () => {
    flush(true);
    return at ? done.concat([buf.subarray(0, at)]) : done.slice();
  };
  return {
    put(strings, ...values) {
      batch.push(strings[0]);
      for (let i = 0; i < values.length; i++) batch.push(String(values[i]), strings[i + 1]);
      if (batch.length > 4096) flush(false);
    },
    parts,
    bytes() { return _joinBytes(parts()); },
  };
}

// Byte arrays joined into one.
export function _joinBytes(parts) {
  if (parts.length === 1) return parts[0];
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
}

// ── a zip archive ─────────────────────────────────────────────────────────────

// The CRC-32 of zip archives, eight bytes a step: _crcTables[k][b] is the CRC of byte b followed
// by k zero bytes.
let _crcTables = null;

function _crcTablesMade() {
  const t = [];
  for (let k = 0; k < 8; k++) t.push(new Uint32Array(256));
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[0][n] = c >>> 0;
  }
  for (let n = 0; n < 256; n++) {
    for (let k = 1; k < 8; k++) t[k][n] = (t[k - 1][n] >>> 8) ^ t[0][t[k - 1][n] & 0xff];
  }
  return t;
}

// The CRC-32 of `parts` (byte arrays) taken in order.
function _crc32(parts) {
  if (!_crcTables) _crcTables = _crcTablesMade();
  const [t0, t1, t2, t3, t4, t5, t6, t7] = _crcTables;
  let c = 0xffffffff;
  for (const b of parts) {
    const n = b.length;
    let i = 0;
    for (; i + 8 <= n; i += 8) {
      const lo = (c ^ (b[i] | b[i + 1] << 8 | b[i + 2] << 16 | b[i + 3] << 24)) >>> 0;
      c = t7[lo & 0xff] ^ t6[(lo >>> 8) & 0xff] ^ t5[(lo >>> 16) & 0xff] ^ t4[lo >>> 24] ^
        t3[b[i + 4]] ^ t2[b[i + 5]] ^ t1[b[i + 6]] ^ t0[b[i + 7]];
    }
    for (; i < n; i++) c = t0[(c ^ b[i]) & 0xff] ^ (c >>> 8);
  }
  return (c ^ 0xffffffff) >>> 0;
}

/**
 * A zip archive of `entries` ([{ name, parts }], names with "/" between folders, in UTF-8 and
 * marked so, each file's bytes the byte arrays of `parts` in order), dated `when`, as the byte
 * arrays to hand a Blob in order. The files are stored as they are: the archive is made in one
 * pass over their bytes (their checksum), and nothing of them is copied or compressed.
 */
function _zipParts(entries, when) {
  const enc = new TextEncoder();
  const d = when instanceof Date && !isNaN(when) ? when : new Date(1980, 0, 1);
  const dosTime = (d.getHours() << 11) | (d.getMinutes() << 5) | (d.getSeconds() >> 1);
  const dosDate = ((Math.max(1980, d.getFullYear()) - 1980) << 9) | ((d.getMonth() + 1) << 5) | d.getDate();
  const out = [], central = [];
  let offset = 0;
  for (const e of entries) {
    const name = enc.encode(e.name);
    const size = e.parts.reduce((n, p) => n + p.length, 0);
    const crc = _crc32(e.parts);
    const head = new Uint8Array(30 + name.length), h = new DataView(head.buffer);
    h.setUint32(0, 0x04034b50, true); h.setUint16(4, 20, true); h.setUint16(6, 0x800, true);
    h.setUint16(8, 0, true); h.setUint16(10, dosTime, true); h.setUint16(12, dosDate, true);
    h.setUint32(14, crc, true); h.setUint32(18, size, true); h.setUint32(22, size, true);
    h.setUint16(26, name.length, true);
    head.set(name, 30);
    const dir = new Uint8Array(46 + name.length), c = new DataView(dir.buffer);
    // Made on Unix (3 << 8), so that an unzip that reads names of FAT-made entries as code page 437
    // (Debian's) takes the UTF-8 flag, with the mode of a file anyone may read (0644).
    c.setUint32(0, 0x02014b50, true); c.setUint16(4, 0x0314, true); c.setUint16(6, 20, true); c.setUint16(8, 0x800, true);
    c.setUint16(10, 0, true); c.setUint16(12, dosTime, true); c.setUint16(14, dosDate, true);
    c.setUint32(16, crc, true); c.setUint32(20, size, true); c.setUint32(24, size, true);
    c.setUint16(28, name.length, true); c.setUint32(38, 0o100644 * 0x10000, true); c.setUint32(42, offset, true);
    dir.set(name, 46);
    out.push(head, ...e.parts);
    central.push(dir);
    offset += head.length + size;
  }
  const size = central.reduce((s, b) => s + b.length, 0);
  const end = new Uint8Array(22), v = new DataView(end.buffer);
  v.setUint32(0, 0x06054b50, true); v.setUint16(8, entries.length, true); v.setUint16(10, entries.length, true);
  v.setUint32(12, size, true); v.setUint32(16, offset, true);
  return out.concat(central, [end]);
}
