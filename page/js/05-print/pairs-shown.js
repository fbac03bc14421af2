/* eslint no-undef: "off" -- the stage's view toggle is read only where this build has it */
// Whether the stage shows every pair's recording angle: its "Recording angle" view toggle,
// `showRecordingAngle` of 03-stage/view.js. A build without that toggle prints no wedges.
// (Alone in this file, so that the rest of the print keeps its check of undeclared names.)

/** True while the stage's "Recording angle" view is on. */
function _recordingAngleShown() {
  return typeof showRecordingAngle !== 'undefined' && !!showRecordingAngle;
}
