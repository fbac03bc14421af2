// Whom a stereo pair is there for, as the hearing model reads its microphones' names: the whole
// orchestra for a main pair (hearsOrchestra), else the players its names name (a chorus pair's
// chorus), found as a spot's target is. The pair card judges a pair against them (its width, its
// verdict, what it hears against the hall) and the pair's fits fit it to them.

import { dbText, _soundCentre, _spotTarget, hallHeardText, hearsOrchestra, pairAsOne, playersDr } from './hearing.js';
import { capsulePath } from './paths.js';

/**
 * The players the pair `micA`, `micB` is judged against, of a seating read by _hearingSeating:
 * { players, keys, mask, title, orchestra, centre }. A pair neither of whose names says it hears the
 * whole orchestra, and whose first microphone's name (else the second's) names a part or a
 * section with players, is for those players: `keys` their parts, `title` what they are
 * ("chorus"). Any other pair is for the whole orchestra: `players` the seating's own list, `keys`
 * null, `title` "orchestra". `mask`: the players marked by their place in the seating (null: those
 * on the stage), as playersDr reads them. `centre`: where their sound comes from ({ x, z, y }
 * feet; null when none sounds).
 */
export function pairTarget(micA, micB, seating) {
  const s = seating;
  const whole = { players: s.players, keys: null, mask: null, title: 'orchestra', orchestra: true, centre: _soundCentre(s, null) };
  if (!micA || !micB || hearsOrchestra(micA, s) || hearsOrchestra(micB, s)) return whole;
  for (const m of [micA, micB]) {
    const t = _spotTarget(m, s);
    if (t.problem || !t.keys) continue;
    const players = s.players.filter((p, i) => t.keys.has(s.part[i]));
    if (players.length) {
      return { players, keys: t.keys, mask: Uint8Array.from(s.part, k => (t.keys.has(k) ? 1 : 0)), title: t.title, orchestra: false, centre: _soundCentre(s, t.keys) };
    }
  }
  return whole;
}

/**
 * What a pair's players are heard at against the hall, in the words the pair card and the fit to
 * the hall both use: the orchestra's as hallHeardText says it, any other players' as "its players
 * (the chorus) are heard +3 dB against the hall". `target` from pairTarget.
 */
export function pairHeardText(db, target) {
  return target.orchestra ? hallHeardText(db) : 'its players (the ' + target.title + ') are heard ' + dbText(db) + ' against the hall';
}

/**
 * A pair against the hall: its middle (pairAsOne) hearing its players (pairTarget) against the
 * reverberation of every player in `room`, as every microphone's D/R is read (playersDr): { ratio,
 * db, sentence } with ratio its distance to their centre over the critical distance ("the
 * orchestra is heard +3 dB over the hall, at 1.4 × the critical distance"), or { problem }.
 */
export function pairAgainstHall(micA, micB, room, seating, target = pairTarget(micA, micB, seating)) {
  const c = target.centre;
  if (!c) return { problem: 'No players are seated: there is no orchestra to hear.' };
  const one = pairAsOne(micA, micB);
  const dr = playersDr(one, room, seating, target.mask);
  if (dr.problem) return dr;
  const ratio = capsulePath(one, c.x, c.z, c.y).r / dr.dc;
  return { ratio, db: dr.db, sentence: pairHeardText(dr.db, target) + ', at ' + ratio.toFixed(1) + ' × the critical distance' };
}
