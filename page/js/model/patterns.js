// Polar patterns. A microphone's `pattern` is one of the texts below, or a free text of the user's
// own that names none of them (kept and shown as typed; the stereo analysis says it cannot use it).
// Every pattern here is first-order: its sensitivity at φ degrees off the capsule's aim is
// g(φ) = a + (1 − a)·cos φ, so a figure-8 gives its rear lobe with the sign reversed.


export const MIC_PATTERNS = Object.freeze([
  { text: 'omni', a: 1 },
  { text: 'wide cardioid', a: 0.7 },
  { text: 'cardioid', a: 0.5 },
  { text: 'supercardioid', a: 0.37 },
  { text: 'hypercardioid', a: 0.25 },
  { text: 'figure-8', a: 0 },
].map(Object.freeze));

// The spellings read as each pattern, compared as lower-case letters and digits only, so that
// "Super-Cardioid", "super cardioid" and "SUPERCARDIOID" are one.
const _PATTERN_SPELLINGS = Object.freeze({
  'omni': ['omni', 'omnis', 'omnidirectional', 'omnidir', 'omnidirectionnel', 'pressure', 'kugel'],
  'wide cardioid': ['widecardioid', 'widecard', 'subcardioid', 'subcard', 'opencardioid', 'broadcardioid',
    'hypocardioid', 'breitenniere', 'widecardiod'],
  'cardioid': ['cardioid', 'cardiod', 'cardioide', 'card', 'cardio', 'niere', 'kidney', 'unidirectional', 'uni'],
  'supercardioid': ['supercardioid', 'supercard', 'supercardiod', 'super', 'superniere'],
  'hypercardioid': ['hypercardioid', 'hypercard', 'hypercardiod', 'hyper', 'hyperniere'],
  'figure-8': ['figure8', 'fig8', 'figureofeight', 'figureeight', 'figureof8', 'bidirectional', 'bidir', 'bi',
    'eight', '8', 'dipole', 'acht'],
});
const _PATTERN_BY_SPELLING = (() => {
  const out = new Map();
  for (const p of MIC_PATTERNS) for (const s of _PATTERN_SPELLINGS[p.text]) out.set(s, p);
  return out;
})();

function _patternSpellingKey(text) {
  return String(text).toLowerCase().replace(/[^a-z0-9]/g, '');
}

// Each pattern by its text as kept (_patternText), which every reading of a microphone asks for.
const _PATTERN_BY_TEXT = new Map(MIC_PATTERNS.map(p => [p.text, p]));

/** The pattern a text names (its entry in MIC_PATTERNS), or null: empty, or a text of the user's own. */
export function micPatternOf(text) {
  if (typeof text !== 'string') return null;
  const kept = _PATTERN_BY_TEXT.get(text);
  if (kept) return kept;
  if (!text.trim()) return null;
  return _PATTERN_BY_SPELLING.get(_patternSpellingKey(text)) || null;
}

/** A pattern text as kept: one of the pattern texts when it names one, else the text as it is. */
export function patternText(text) {
  const p = micPatternOf(text);
  return p ? p.text : text;
}

/** Sensitivity of a pattern entry at `offDeg` degrees from the capsule's aim (1 on axis; may be negative). */
export function patternGain(p, offDeg) {
  return p.a + (1 - p.a) * Math.cos(offDeg * Math.PI / 180);
}

/** An angle in degrees brought into −180…180 (180 stays 180); anything not a finite number gives 0. */
export function wrapDegrees(v) {
  if (typeof v !== 'number' || !Number.isFinite(v)) return 0;
  let d = v % 360;
  if (d > 180) d -= 360;
  else if (d < -180) d += 360;
  return d === 0 ? 0 : d;    // no −0
}

/** A microphone's aim in degrees (0 upstage, positive toward +x); absent, empty or not a number: 0. */
export function micAim(m) {
  const v = m ? m.aim : undefined;
  if (v === undefined || v === null || v === '') return 0;
  return wrapDegrees(typeof v === 'number' ? v : Number(v));
}

/**
 * An angle in degrees as the page shows an aim: as stored to a tenth of a degree, signed ("−62.5°",
 * "+55°", "0°"), never rounded to whole degrees.
 */
export function aimLabel(deg) {
  const d = Math.round(wrapDegrees(deg) * 10) / 10;
  return (d > 0 ? '+' : d < 0 ? '−' : '') + Math.abs(d) + '°';
}

/** The angle in degrees (0…180) between two microphones' axes in three dimensions, aims and tilts both counted. */
export function pairOpening(a, b) {
  const u = capsuleAxis(micAim(a), micTilt(a)), v = capsuleAxis(micAim(b), micTilt(b));
  return Math.acos(Math.max(-1, Math.min(1, u[0] * v[0] + u[1] * v[1] + u[2] * v[2]))) * 180 / Math.PI;
}

/** The angle between two microphones' axes (pairOpening), to a tenth of a degree: "110°", "84.3°". */
export function pairOpeningText(a, b) {
  return Math.round(pairOpening(a, b) * 10) / 10 + '°';
}

/** A microphone's tilt as the page shows it, to a tenth of a degree: "level", "10° down", "12.5° up". */
export function tiltLabel(m) {
  const t = Math.round(micTilt(m) * 10) / 10;
  return t === 0 ? 'level' : Math.abs(t) + '° ' + (t > 0 ? 'down' : 'up');
}

/** A microphone's tilt in degrees below level (−90…90); absent, empty or not a number: 0. */
export function micTilt(m) {
  const v = m ? m.tilt : undefined;
  if (v === undefined || v === null || v === '') return 0;
  const d = typeof v === 'number' ? v : Number(v);
  if (!Number.isFinite(d)) return 0;
  return Math.max(-90, Math.min(90, d)) || 0;
}

/** The unit vector a capsule points along, [x, y, z] (y up), from its aim and tilt in degrees. */
export function capsuleAxis(aimDeg, tiltDeg) {
  const a = aimDeg * Math.PI / 180, t = tiltDeg * Math.PI / 180;
  return [Math.sin(a) * Math.cos(t), -Math.sin(t), Math.cos(a) * Math.cos(t)];
}
