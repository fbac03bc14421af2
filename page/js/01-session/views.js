// The stage's view that travels with a session: whether every stereo pair's recording angle is on
// show (the toolbar's "∠ Recording angle", the View menu's item, Ctrl+Shift+G), which the mic plot
// prints as it is. A preference of the device, kept in its storage so that a reload keeps it, and
// written into the data backup, the page file and view links (`view` of their record), so that
// whoever opens one sees and prints the same. The device's own autosave and earlier versions
// leave it out: there the preference rules.

import { storageRefused, deviceStore } from '../00-base/store.js';

const _RECORDING_ANGLE_KEY = 'quorvel_recording_angle';

// Every pair's recording angle on show; without it only the selected pair shows its wedge. A
// new store reads the device's preference.
export let showRecordingAngle = false;

export const viewSlot = {
  take: () => showRecordingAngle,
  put: v => { showRecordingAngle = v; },
  fresh: () => deviceStore.get(_RECORDING_ANGLE_KEY) === '1',
};

/**
 * Shows (true) or hides every pair's recording angle from now on; `keep` false leaves the
 * device's preference as it was (a shared plot shown in view-only mode).
 */
export function setRecordingAngleShown(on, keep = true) {
  showRecordingAngle = !!on;
  if (!keep) return;
  try {
    deviceStore.set(_RECORDING_ANGLE_KEY, showRecordingAngle ? '1' : '0');
  } catch (e) {
    if (!storageRefused(e)) throw e;   // refused: the preference lasts until the page closes
  }
}

/** The view as a session record carries it. */
export function _viewRecord() {
  return { recordingAngle: showRecordingAngle };
}
