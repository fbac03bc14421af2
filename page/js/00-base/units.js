// Display units. Lengths live in feet; the plan says whether they are written in metres or in feet
// and inches, and every length the page shows or writes follows it.

import { FT_M, sanitizeUnits, lengthText } from '../model/units.js';
import { typedNumber } from '../model/values.js';
import { deviceStore } from './store.js';

const _UNITS_KEY = 'quorvel_metric';

/** The units a new plan starts in, and a plan read from a record that names none: the device's ("m" or "ft"), those chosen last. */
export function deviceUnits() {
  return deviceStore.get(_UNITS_KEY) === '1' ? 'm' : 'ft';
}

/** Keeps `units` ("m" or "ft") as the device's units for new plans; throws when the storage refuses. */
export function keepDeviceUnits(units) {
  deviceStore.set(_UNITS_KEY, sanitizeUnits(units) === 'm' ? '1' : '0');
}

// The plan's units as the screen reads them: metres when true. The session's state owns the
// plan's units (UNITS of 01-session/state.js) and puts them here, through _showUnits, whenever
// they change or a session store is put in place.
export let useMetric = false;

// Shows lengths in metres (true) or feet and inches from now on: setUnits of the session's state alone calls it.
export function showUnits(metric) {
  useMetric = !!metric;
}

export function toDisp(ft) { return useMetric ? ft * FT_M : ft; }
export function fromDisp(v) { return useMetric ? v / FT_M : v; }
export function unitSuffix() { return useMetric ? 'm' : "'"; }

// The leading number of a text: sign, digits, decimals and exponent; NaN when there is none.
export function leadingNumber(t) {
  const m = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?/i.exec(t);
  return m ? parseFloat(m[0]) : NaN;
}

// A length typed in the user's units: feet (14, 14.5, 14'6", 18", 6 ft) or metres (4.2, 4.2 m,
// 420 cm); NaN for a text that is not one length as a whole ("66; DROP").
export function parseHeightInput(text) {
  let t = String(text === null || text === undefined ? '' : text).trim()
    .replace(/[′’´]/g, "'").replace(/[″”]/g, '"');
  if (!t) return NaN;
  if (useMetric) {
    return /cm$/i.test(t) ? typedNumber(t, ['cm']) / 100 : typedNumber(t, ['m']);
  }
  let sign = 1, rest = t;
  if (rest[0] === '-') { sign = -1; rest = rest.slice(1).trim(); }
  let m = /^(\d+(?:\.\d+)?)'\s*(\d+(?:\.\d+)?)"?$/.exec(rest);
  if (m) return sign * (parseFloat(m[1]) + parseFloat(m[2]) / 12);
  m = /^(\d+(?:\.\d+)?)\s*(?:"|in)$/i.exec(rest);
  if (m) return sign * parseFloat(m[1]) / 12;
  return typedNumber(t, ["'", 'ft', 'feet']);
}

export function formatHeightDisp(ft) {
  if (ft === '' || ft === null || ft === undefined || Number.isNaN(+ft)) return '';
  if (useMetric) return (ft * FT_M).toFixed(2);
  return (+ft).toFixed(2).replace(/0+$/, '').replace(/\.$/, '');
}

// A length as a length field shows it, with its unit: "76.20 m", "250 ft" (the figures a notice
// of a held or refused length names).
export function fieldLength(ft) {
  return formatHeightDisp(ft) + (useMetric ? ' m' : ' ft');
}

// The rule of a length field (typedFigure's options): the text read as one length in the plan's
// units, the figure in feet, held within `range` (feet).
export function lengthRule(range) {
  return { read: t => fromDisp(parseHeightInput(t)), range };
}

// Every length the page writes, from a length in feet, in the units the user chose unless
// `style.metric` says otherwise (see lengthText for the other members of `style`).
export function ftIn(ft, style = {}) {
  return lengthText(ft, style.metric === undefined ? Object.assign({}, style, { metric: useMetric }) : style);
}
