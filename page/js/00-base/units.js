// Display units. Lengths live in feet; metres exist only on screen.

import { _FT_M, _M3_FT3, lengthText } from '../model/units.js';
import { typedNumber } from '../model/values.js';
import { _store } from './store.js';

// Display units: metres when true. A device setting, never part of a session.
export let useMetric = _store.get('quorvel_metric') === '1';

// Shows lengths in metres (true) or feet and inches from now on (the settings keep the choice).
export function setMetric(on) {
  useMetric = !!on;
}

// Volumes live in cubic metres; on screen they are in m³ or ft³ as the lengths are.
export function volumeToDisp(m3) { return useMetric ? m3 : m3 * _M3_FT3; }
export function volumeFromDisp(v) { return useMetric ? v : v / _M3_FT3; }
export function volumeSuffix() { return useMetric ? 'm³' : 'ft³'; }

export function toDisp(ft) { return useMetric ? ft * _FT_M : ft; }
export function fromDisp(v) { return useMetric ? v / _FT_M : v; }
export function unitSuffix() { return useMetric ? 'm' : "'"; }

// The leading number of a text: sign, digits, decimals and exponent; NaN when there is none.
export function _leadingNumber(t) {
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
  if (useMetric) return (ft * _FT_M).toFixed(2);
  return (+ft).toFixed(2).replace(/0+$/, '').replace(/\.$/, '');
}

// Every length the page writes, from a length in feet, in the units the user chose unless
// `style.metric` says otherwise (see lengthText for the other members of `style`).
export function ftIn(ft, style = {}) {
  return lengthText(ft, style.metric === undefined ? Object.assign({}, style, { metric: useMetric }) : style);
}
