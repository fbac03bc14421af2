// The public entry that replaces the live session with a parsed one (opened files, links,
// earlier versions): the session reader, then the session applier.

import { _readSessionRecord } from '../01-session/session-record.js';
import { _applySessionRecord } from '../01-session/commit.js';

export function applySessionData(d) {
  const rec = _readSessionRecord(d);
  if (!rec) throw new Error('no session found');
  _applySessionRecord(rec);
  return rec;
}
