// The public entry that replaces the live session with a parsed one (opened files, links,
// earlier versions): the session reader, then the session applier.

import { _readSessionRecord } from '../01-session/session-record.js';
import { _applySessionRecord } from '../01-session/commit.js';
import { NotASession } from '../model/session-file.js';

export function applySessionData(d) {
  const rec = _readSessionRecord(d);
  if (!rec) throw new NotASession();
  _applySessionRecord(rec);
  return rec;
}
