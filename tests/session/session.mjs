// The session folder's modules as a test in Node uses them: one session store made with the
// stand-ins for the page (stand-ins.mjs) and kept in place, as the page keeps its own, and a
// session put in place as opening a file puts it.
import { clock, recordScreen, screen, storage } from './stand-ins.mjs';
import { createSessionStore } from '../../page/js/01-session/session-store.js';
import { readLiveSessionRecord } from '../../page/js/01-session/session-record.js';
import { applySessionRecord } from '../../page/js/01-session/commit.js';
import { instrumentsOriginal } from '../../page/js/01-session/sections.js';
import { sampleMics } from '../../page/js/01-session/sample.js';
import { cancelAutosave } from '../../page/js/01-session/autosave.js';

export { clock, screen, storage };

export const store = createSessionStore({ storage, clock, screen: recordScreen });
store.putInPlace();

/**
 * The sample's microphones over the default seating, no gobos, no history, nothing pending or
 * stored, the storage without a limit and the screen's record empty (or `value`'s session put
 * in place as a file is).
 */
export function freshSession(value = null) {
  applySessionRecord(readLiveSessionRecord(value || { mics: sampleMics, instruments: instrumentsOriginal, panels: [] }, { caps: {} }));
  cancelAutosave();
  storage.items.clear();
  storage.limit = Infinity;
  storage.persistent = true;
  screen.clear();
}
