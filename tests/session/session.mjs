// The session folder's modules as a test in Node uses them, with the page stood in for
// (stand-ins.mjs, imported first), and a session put in place as opening a file puts it.
import { clock, screen, storage } from './stand-ins.mjs';
import { _applySessionRecord, _readSessionRecord } from '../../page/js/01-session/session-record.js';
import { _instrumentsOriginal } from '../../page/js/01-session/sections.js';
import { sampleMics } from '../../page/js/01-session/sample.js';
import { _cancelAutosave } from '../../page/js/01-session/autosave.js';

export { clock, screen, storage };

/**
 * The sample's microphones over the default seating, no gobos, no history, nothing pending or
 * stored, the storage without a limit and the screen's record empty (or `value`'s session put
 * in place as a file is).
 */
export function freshSession(value = null) {
  _applySessionRecord(_readSessionRecord(value || { mics: sampleMics, instruments: _instrumentsOriginal, panels: [] }, { caps: {} }));
  _cancelAutosave();
  storage.items.clear();
  storage.limit = Infinity;
  storage.persistent = true;
  screen.clear();
}
