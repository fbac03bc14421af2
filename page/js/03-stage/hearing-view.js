// Stage view: what the room does to the microphones. With the hall's acoustics set, a ring on the
// floor at the critical distance around the orchestra's acoustic centre (inside it the orchestra
// is louder than the hall); with a microphone selected, its own reach DF·Dc around it; and for a
// selected spot, every player tinted by how loud that spot hears its part against its target,
// on the stereo tint's ramp (orange as loud as the target, grey 15 dB under, blue 30 dB under).
// `drawStage` calls `_prepareHearingView` once a frame; what it drew is kept in `_hearingView`.

import { ftIn } from '../00-base/units.js';
import { liveHearingSeating } from '../01-session/live.js';
import { INSTRUMENTS } from '../01-session/sections.js';
import { PAIRS, ROOM, mics, selectedId } from '../01-session/state.js';
import { micPattern } from '../model/catalogue.js';
import { spillOfMic, acousticCentre, distanceFactor, hearsOrchestra, roomCriticalDistance, roomProblem } from '../model/hearing.js';
import { FT_M } from '../model/units.js';
import { num } from '../model/values.js';
import { ctx, project } from './camera.js';
import { _measure } from './labels.js';
import { MONO_FONT, _finitePt, _rrect, _strokePoly } from './paint.js';
import { _rampFills, stereoRampColor } from './stereo-view.js';

const _RING_STEPS = 72;           // points of a ring over a whole turn
const _SPILL_SPAN_DB = 30;        // the tint's ramp runs from the target's level to this far under it

// What the last frame drew: the rings ({ kind, x, z, r } in feet) and the spill tint (the spot's
// id, and each part's dB).
export let _hearingView = { rings: [], spillMic: null, spill: null, partOf: null };

// The seating as the model read it and the selected spot's spill, kept from frame to frame while
// nothing they depend on changed (orbiting the camera costs no reading of the seating).
let _hearingCache = { seating: null, centre: null, spillKey: null, spill: null };

// Works out once a frame what the overlay shows.
export function _prepareHearingView() {
  _hearingView = { rings: [], spillMic: null, spill: null, partOf: null };
  if (!ROOM || roomProblem(ROOM)) return;
  const { seating: live } = liveHearingSeating();
  if (live !== _hearingCache.seating) _hearingCache = { seating: live, centre: acousticCentre(live), spillKey: null, spill: null };
  const { seating, centre: c } = _hearingCache;
  const dcFt = roomCriticalDistance(ROOM) / FT_M;
  if (c) _hearingView.rings.push({ kind: 'dc', x: c.x, z: c.z, r: dcFt, label: 'Dc ' + ftIn(dcFt) });
  const m = selectedId ? mics.find(x => x.id === selectedId) : null;
  const df = m ? distanceFactor(micPattern(m)) : null;
  if (m && df) _hearingView.rings.push({ kind: 'reach', x: num(m.x, 0), z: num(m.z, 0), r: df * dcFt, label: 'reach ' + ftIn(df * dcFt), color: m.color });
  if (m && df && !hearsOrchestra(m, seating)) {
    // The session's records and lists are frozen and put anew by each edit: the same record among
    // the same microphones and pairs (the spots beside it share the players they cover) is the
    // same spill.
    const was = _hearingCache.spillKey, spillKey = { m, mics, pairs: PAIRS };
    if (!was || was.m !== m || was.mics !== mics || was.pairs !== PAIRS) {
      const s = spillOfMic(m, seating, false, mics);
      _hearingCache.spillKey = spillKey;
      _hearingCache.spill = s.problem ? null : {
        parts: new Map(s.list.map(e => [e.part, e])),
        // Each chair's entry (its part, or the spot's own players), by the chair itself (the
        // seating is read in INSTRUMENTS' order).
        partOf: new Map(INSTRUMENTS.map((p, i) => [p, s.keys[i]])),
      };
    }
    if (_hearingCache.spill) {
      _hearingView.spillMic = m.id;
      _hearingView.spill = _hearingCache.spill.parts;
      _hearingView.partOf = _hearingCache.spill.partOf;
    }
  }
}

// The rings, on the floor under the seating: dashed, with their label at the front (not in a
// lighter frame, `light`, which leaves the labels out); those `keep` accepts when it is given.
export function _drawHearingRings(light, keep) {
  for (const ring of _hearingView.rings) {
    if (keep && !keep(ring)) continue;
    const pts = [];
    for (let i = 0; i <= _RING_STEPS; i++) {
      const t = 2 * Math.PI * i / _RING_STEPS;
      pts.push(project(ring.x + ring.r * Math.sin(t), 0, ring.z + ring.r * Math.cos(t)));
    }
    if (!pts.every(_finitePt)) continue;
    const color = ring.kind === 'dc' ? 'rgba(255,246,225,0.7)' : (ring.color || '#c8a96e');
    ctx.setLineDash(ring.kind === 'dc' ? [8, 5] : [3, 4]);
    _strokePoly(pts, 'rgba(0,0,0,0.5)', 3);
    _strokePoly(pts, color, ring.kind === 'dc' ? 1.6 : 1.3);
    ctx.setLineDash([]);
    if (light) continue;
    // The label where the ring comes nearest the audience.
    const front = project(ring.x, 0, ring.z - ring.r);
    if (!_finitePt(front)) continue;
    ctx.save();
    ctx.font = '600 10px ' + MONO_FONT;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    const tw = _measure(ctx.font, ring.label) + 8;
    ctx.fillStyle = 'rgba(6,5,3,0.8)';
    ctx.beginPath();
    _rrect(front.sx - tw / 2, front.sy - 7, tw, 14, 3);
    ctx.fill();
    ctx.fillStyle = color;
    ctx.fillText(ring.label, front.sx, front.sy + 0.5);
    ctx.restore();
  }
}

/**
 * A player's tint under the selected spot's spill: { db, target, fill, style, inSpeaker } with
 * `fill` the ramp's colour of its part's level against the target and `inSpeaker` true for the
 * target's own players (drawn solid and outlined); null when no spot is selected.
 */
export function _chairSpillTint(c) {
  if (!_hearingView.spill) return null;
  const e = _hearingView.spill.get(_hearingView.partOf.get(c));
  if (!e) return null;
  const fill = stereoRampColor(Math.max(-1, Math.min(1, 1 + 2 * e.db / _SPILL_SPAN_DB)));
  return { db: e.db, target: e.target, fill, style: e.target ? fill : _rampFills.get(fill), inSpeaker: e.target };
}
