// The public entry that replaces the live session with a parsed one (opened files, links,
// earlier versions): the session reader, then the session applier.

import { readLiveSessionRecord } from '../01-session/session-record.js';
import { applySessionRecord } from '../01-session/commit.js';
import { NotASession } from '../model/session-file.js';

export function applySessionData(d) {
  const rec = readLiveSessionRecord(d);
  if (!rec) throw new NotASession();
  applySessionRecord(rec);
  return rec;
}
