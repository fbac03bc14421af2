// Lengths as the model keeps them and as a person writes them. Records keep lengths in feet; the
// model's distances are in metres. Whether a text is in metres or feet is the caller's to say
// (`metric`): the model keeps no unit setting of its own.

import { typedNumber } from './values.js';

export const FT_M = 0.3048;

/**
 * The units a plan's lengths are written in: "m" (metres) or "ft" (feet and inches). A value that
 * names neither is `fallback`'s (feet unless it is "m").
 */
export function sanitizeUnits(v, fallback = 'ft') {
  return v === 'm' || v === 'ft' ? v : fallback === 'm' ? 'm' : 'ft';
}

/** The word of a length's unit: "m" in metres, "ft" in feet. */
export function unitWord(metric) {
  return metric ? 'm' : 'ft';
}

// How a figure of a length is rounded, by what it measures, in metres and in feet: the steps a
// person writes it in per unit (a position or a distance across the floor to 2 cm or the tenth of
// a foot, a height to the centimetre or the hundredth of a foot), and the decimals of its text.
const _FIGURE_STEPS = Object.freeze({ position: [50, 10], height: [100, 100] });
const _FIGURE_PLACES = Object.freeze({ position: [2, 1], height: [2, 2] });

/**
 * A length in feet as the number a person writes of it, in metres when `metric` else in feet,
 * rounded by what it measures (`of`: "position", also any distance across the floor, or
 * "height"; see _FIGURE_STEPS). Never −0. Only what is written is rounded: a record keeps its
 * lengths as they were given.
 */
export function lengthFigure(ft, metric, of = 'position') {
  const k = _FIGURE_STEPS[of][metric ? 0 : 1];
  const r = Math.round((metric ? ft * FT_M : ft) * k) / k;
  return r === 0 ? 0 : r;
}

/** The decimals lengthFigure writes a figure with in metres (always all of them), or null in feet (as many as it needs). */
export function lengthFigurePlaces(metric, of = 'position') {
  return metric ? _FIGURE_PLACES[of][0] : null;
}

/** lengthFigure as text: metres with all their decimals ("3.00", "2.24"), feet with those they need ("9.5", "12"). */
export function lengthFigureText(ft, metric, of = 'position') {
  const v = lengthFigure(ft, metric, of);
  return metric ? v.toFixed(_FIGURE_PLACES[of][0]) : String(v);
}

/**
 * A length in feet taken to the nearest `stepM` metres, in feet: the round figure a plan in metres
 * writes where a table of the page gives one in feet (a template's height to the quarter metre, a
 * chorus riser's step of 20 cm).
 */
export function metricRound(ft, stepM) {
  // Divided by the steps a metre holds, so that 15 steps of 0.1 m are 1.5 m exactly.
  return Math.round(ft * FT_M / stepM) / Math.round(1 / stepM) / FT_M;
}

// The steps (metres) in which a plan in metres writes the figures of a template's microphone: its
// height to the quarter metre, its place across the floor to the decimetre.
const _ROUND_METRES = Object.freeze({ height: 0.25, x: 0.1, z: 0.1 });

/**
 * A microphone of a template, whose table gives it in round feet, as a plan in metres takes it:
 * the record itself, its height and place taken to round metric figures (_ROUND_METRES). A place
 * that is not on the half foot stays as the table gives it: it is a metric figure already (a
 * near-coincident pair's spacing) or worked out.
 */
export function inRoundMetres(m) {
  for (const k of Object.keys(_ROUND_METRES)) {
    const v = m[k];
    if (typeof v !== 'number' || !Number.isFinite(v)) continue;
    if (k !== 'height' && Math.abs(v * 2 - Math.round(v * 2)) > 1e-9) continue;
    m[k] = metricRound(v, _ROUND_METRES[k]);
  }
  return m;
}

/** A riser's height as the plans and the stage label it: whole inches ("12″"; `primes` false: 12"), or metres to the centimetre ("0.30 m"). */
export function riserHeightText(ft, metric, primes = true) {
  return metric ? lengthFigureText(ft, true, 'height') + ' m' : Math.round(ft * 12) + (primes ? '″' : '"');
}

// The steps a plan's grid may take in metres.
const _GRID_METRES = [0.5, 1, 2, 5, 10, 20];

/**
 * The grid of a printed plan in the plan's units, from the step in feet the plan takes for its
 * span (`feetStep`): { ft, step, metric } — the step in feet, the step in its own unit (in
 * metres the one of 0.5, 1, 2, 5, 10 or 20 nearest to `feetStep`'s length), and the units.
 */
export function planGrid(feetStep, metric) {
  if (!metric) return { ft: feetStep, step: feetStep, metric: false };
  const want = Math.log(feetStep * FT_M);
  let step = _GRID_METRES[0];
  for (const m of _GRID_METRES) if (Math.abs(Math.log(m) - want) < Math.abs(Math.log(step) - want)) step = m;
  return { ft: step / FT_M, step, metric: true };
}

/**
 * The figure of the grid line `i` of a plan's grid (planGrid) as its ruler writes it: "+4m",
 * "-10'", "0'" (`signed`: a plus before a figure above 0; `bareZero`: 0 without its unit).
 */
export function gridFigure(i, grid, signed = false, bareZero = false) {
  const v = Math.round(i * grid.step * 100) / 100;
  if (v === 0 && bareZero) return '0';
  return (signed && v > 0 ? '+' : '') + (v === 0 ? 0 : v) + (grid.metric ? 'm' : "'");
}

// Every length the page writes, from a length in feet: inches rounded to whole ones, twelve of
// them carried to a foot. `style` is how the surface at hand writes lengths:
//   metric      metres with two decimals and "m" (else feet and inches), rounded as lengthFigure
//               rounds what the length measures
//   of          what it measures: "position" (also any distance across the floor; the default)
//               or "height"
//   primes      ′ and ″ in place of ' and "
//   bareFeet    a whole number of feet without its inches: 6' rather than 6'0"
//   bareInches  under a foot, the inches alone: 6" rather than 0'6"
//   unsigned    the size without its sign
// What is not a number reads "—".
export function lengthText(ft, style = {}) {
  if (ft === null || ft === undefined || Number.isNaN(+ft)) return '—';
  const v = +ft;
  const sign = !style.unsigned && v < 0 ? '-' : '';
  const a = Math.abs(v);
  if (style.metric) {
    const m = lengthFigure(a, true, style.of || 'position');
    return (m === 0 ? '' : sign) + m.toFixed(2) + 'm';
  }
  let feet = Math.floor(a);
  let inches = Math.round((a - feet) * 12);
  if (inches === 12) { feet += 1; inches = 0; }
  const [f, i] = style.primes ? ['′', '″'] : ["'", '"'];
  if (style.bareInches && feet === 0 && inches !== 0) return sign + inches + i;
  if (style.bareFeet && inches === 0) return sign + feet + f;
  return sign + feet + f + inches + i;
}

/**
 * A spacing in metres in the units asked for (`metric`, else inches): whole
 * centimetres or inches ("17 cm", "6.7 in"). `print`: as the mic plot writes lengths, tenths of a
 * centimetre under 10 cm, inches with ″ and feet and inches from 100 inches on.
 */
export function pairSpacingText(m, { metric = false, print = false } = {}) {
  if (!Number.isFinite(m)) return '—';
  if (metric) {
    const cm = m * 100;
    return (print && cm < 10 ? Math.round(cm * 10) / 10 : Math.round(cm)) + ' cm';
  }
  const inches = m / 0.0254;
  if (!print) return (inches < 10 ? inches.toFixed(1) : String(Math.round(inches))) + ' in';
  return inches < 100 ? Math.round(inches * 10) / 10 + '″' : lengthText(m / 0.3048, { metric: false, primes: true });
}

// Cubic feet in a cubic metre: volumes are kept in cubic metres.
export const M3_FT3 = 1 / (FT_M * FT_M * FT_M);

// The units a volume may be typed in, by the words that name them, with what one is in cubic metres.
const _VOLUME_UNITS = Object.freeze([
  { re: /^(m³|m3|m\^3|cu\.? ?m|cubic met(re|er)s?)$/, unit: 'm³', m3: 1 },
  { re: /^(ft³|ft3|ft\^3|cu\.? ?ft|cubic f(ee|oo)t|cf)$/, unit: 'ft³', m3: 1 / M3_FT3 },
]);

/**
 * A volume as typed, by the rule of every typed figure (typedNumber: a decimal comma or point, a
 * sign): its thousands grouped by commas or spaces or not ("18,750", "18 750"; a comma before
 * three digits groups them, any other is the decimal point: "14,5"), and its unit if the text
 * gives one (m³, m3, cubic metres, cu m; ft³, ft3, cubic feet, cu ft, cf); a bare number is in
 * cubic metres when `metric`, else in cubic feet. Gives { m3, unit ('m³' or 'ft³') }, or null for
 * a text that is no volume; a figure of any size is one (the field holds it within its range).
 */
export function volumeFigure(text, metric) {
  const t = String(text == null ? '' : text).trim().toLowerCase().replace(/^[−–]/, '-');
  const m = /^([+-]?[\d\s.,]*\d(?:e[+-]?\d+)?)\s*(.*)$/.exec(t);
  if (!m) return null;
  const figure = m[1].trim();
  const n = /^[+-]?\d{1,3}([,\s]\d{3})+(\.\d+)?$/.test(figure) ? Number(figure.replace(/[,\s]/g, '')) : typedNumber(figure);
  const words = m[2].trim();
  const unit = words ? _VOLUME_UNITS.find(u => u.re.test(words)) : _VOLUME_UNITS[metric ? 0 : 1];
  if (!unit || !Number.isFinite(n)) return null;
  return { m3: n * unit.m3, unit: unit.unit };
}

/**
 * A volume of `m3` cubic metres as the page writes it, whole and grouped in thousands: "15,000 m³",
 * or in cubic feet unless `metric`. The digits are grouped here rather than by the engine's number
 * formatting, whose first use loads the locale data (tens of milliseconds as the page starts).
 */
export function volumeText(m3, metric) {
  const whole = Math.round(metric ? m3 : m3 * M3_FT3), unit = metric ? ' m³' : ' ft³';
  if (!Number.isSafeInteger(whole)) return whole.toLocaleString('en-US') + unit;
  return (whole < 0 ? '-' : '') + String(Math.abs(whole)).replace(/\B(?=(\d{3})+$)/g, ',') + unit;
}
