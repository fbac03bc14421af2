// Saving the recording session: Save ▸ Recording session, the Input List tab and the desktop
// program's File menu run these. A small dialog shows the plan's recording format (sample rate and
// bit depth: the plan's own, which the Input List shows too, changed there or here as an edit) and
// asks once how the session is laid out (track order and numbering, whether it is ready to record
// and whether the spots are panned by position), which the device keeps.

import { native } from '../00-base/env.js';
import { guarded } from '../00-base/faults.js';
import { downloadBlob, saveFailureText } from '../00-base/handoff.js';
import { ensurePart } from '../00-base/parts.js';
import { deviceStore } from '../00-base/store.js';
import { toast } from '../00-base/toasts.js';
import { commitEdit } from '../01-session/commit.js';
import { changeFormat } from '../01-session/edits.js';
import { liveHearingSeating, liveSession } from '../01-session/live.js';
import { rateText, showFormatChoices } from '../02-mics/delay.js';
import { shownColumns } from '../02-mics/input-table.js';
import { joinBytes, zipParts } from '../model/bytes.js';
import { ardourSessionName, ardourState } from '../model/recorder-ardour.js';
import { recFileName, recordingOptions, recordingPlan } from '../model/recorder-plan.js';
import { reaperProjectParts, reaperSaid, reaperTemplateParts } from '../model/recorder-reaper.js';
import { isObj, plural } from '../model/values.js';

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

/**
 * The recording session of the live session for `options` (as recordingPlan takes them): in the
 * plan's units and recording format, with the input list's columns turned on, from the live
 * seating's reading that the lists and the delays share.
 */
export function _recordingPlan(options) {
  return recordingPlan(liveSession(), Object.assign({ columns: shownColumns(), seating: liveHearingSeating().seating }, options));
}

/** The recording session's layout kept on this device, or null before the dialog has been confirmed once. */
function _recordingStored() {
  let v;
  try { v = JSON.parse(deviceStore.get(_REC_STORE_KEY) || 'null'); } catch (e) { v = null; }
  return isObj(v) ? recordingOptions(v) : null;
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

/** Opens the dialog of the recording session's format and layout; `kind` is the export to run once it is confirmed. */
export function openRecordingDialog(kind) {
  ensurePart('recording-modal');
  _recordingPending = _REC_KINDS[kind] ? kind : null;
  const o = _recordingStored() || recordingOptions({});
  const set = (id, v) => { const el = document.getElementById(id); if (el) el[typeof v === 'boolean' ? 'checked' : 'value'] = typeof v === 'boolean' ? v : String(v); };
  showFormatChoices(document.getElementById('recordingRate'), document.getElementById('recordingBits'));
  set('recordingNumbered', o.numbered);
  set('recordingOrder', o.order);
  set('recordingReady', o.ready);
  set('recordingPan', o.panSpots);
  const go = document.getElementById('recordingGo');
  if (go) go.textContent = _recordingPending ? 'Save ' + _REC_KINDS[_recordingPending].what : 'Keep';
  const modal = document.getElementById('recordingModal');
  if (modal) modal.classList.add('active');
  setTimeout(() => {
    guarded('moving the focus to the sample rate', () => document.getElementById('recordingRate').focus());
  }, 0);
}

export function closeRecordingDialog() {
  _recordingPending = null;
  const modal = document.getElementById('recordingModal');
  if (modal) modal.classList.remove('active');
}

/**
 * Sets the plan's recording format as the dialog chose it (an undoable edit when it changed), keeps
 * its layout on the device and runs the export it was opened for.
 */
export function confirmRecordingDialog() {
  const val = id => { const el = document.getElementById(id); return el ? el.value : undefined; };
  const ticked = id => { const el = document.getElementById(id); return !!(el && el.checked); };
  const rate = val('recordingRate'), bits = val('recordingBits');
  const format = changeFormat({ rate: rate === undefined ? undefined : Number(rate), bits: bits === undefined ? undefined : Number(bits) });
  if (format) commitEdit(format);
  const opts = recordingOptions({ numbered: ticked('recordingNumbered'), order: val('recordingOrder'), ready: ticked('recordingReady'), panSpots: ticked('recordingPan') });
  try {
    deviceStore.set(_REC_STORE_KEY, JSON.stringify(opts));
  } catch (e) {
    toast('Couldn\u2019t keep the recording session\u2019s layout on this device (its storage is full or blocked): it is asked again next time.', 'err', 6000);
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
  const said = plan.said.concat(kind === 'ardour' ? [] : reaperSaid(plan));
  // The format is the plan's, which an export asks no more: each notice says it.
  const counts = plural(plan.tracks.length, 'track') + ' in ' + plural(plan.groups.length, 'group') + ', ' +
    rateText(plan.options.sampleRate) + ', ' + plan.options.bitDepth + '-bit.';
  const done = k.what + ' saved: ' + counts;
  let result;
  if (kind === 'ardour' && plan.tracks.length > RECORDING_ARDOUR_WARN) {
    toast(plural(plan.tracks.length, 'track') + ': Ardour takes more than a minute to open a session above ' + RECORDING_ARDOUR_WARN +
      ' tracks, and much longer as it grows. Writing it all the same.', 'info', 9000);
  }
  if (kind === 'ardour') {
    result = await _saveArdourSession(plan, done, k.what + ' saved as ' + ardourSessionName(plan.title) + '.zip: ' + counts);
  } else {
    const parts = kind === 'reaper' ? reaperProjectParts(plan, Date.now() / 1000) : reaperTemplateParts(plan);
    result = await downloadBlob(new Blob(parts, { type: 'application/octet-stream' }), recFileName(plan.title, k.ext), done);
  }
  if (result !== 'cancelled' && said.length) toast(said.join(' '), 'info', 9000);
  return result;
}

// The Ardour session: in the desktop program a folder written through its save dialog, elsewhere
// (or when the folder cannot be written: the host takes back what it made and says what failed)
// the folder as a .zip, which the notice `zipped` names.
async function _saveArdourSession(plan, done, zipped) {
  const state = ardourState(plan);
  const folder = ardourSessionName(plan.title);
  const nat = native();
  if (nat && typeof nat.saveFolder === 'function') {
    try {
      const r = await nat.saveFolder({ name: folder, files: [{ name: state.name, bytes: joinBytes(state.parts) }] });
      if (r === 'cancelled') {
        toast('Save cancelled — nothing saved', 'info', 2500);
        return 'cancelled';
      }
      toast(done, 'ok', 4000);
      return 'saved';
    } catch (e) {
      toast(saveFailureText(folder, e), 'err', 6000);
    }
  }
  const zip = zipParts([{ name: folder + '/' + state.name, parts: state.parts }], new Date());
  return downloadBlob(new Blob(zip, { type: 'application/zip' }), folder + '.zip', zipped);
}
