// Lengths as the model keeps them and as a person writes them. Records keep lengths in feet; the
// model's distances are in metres. Whether a text is in metres or feet is the caller's to say
// (`metric`): the model keeps no unit setting of its own.

export const _FT_M = 0.3048;

// Every length the page writes, from a length in feet: inches rounded to whole ones, twelve of
// them carried to a foot. `style` is how the surface at hand writes lengths:
//   metric      metres with two decimals and "m" (else feet and inches)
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
  if (style.metric) return sign + (a * _FT_M).toFixed(2) + 'm';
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
export const _M3_FT3 = 1 / (_FT_M * _FT_M * _FT_M);

/** A volume of `m3` cubic metres as the page writes it, whole and grouped in thousands: "15,000 m³", or in cubic feet unless `metric`. */
export function volumeText(m3, metric) {
  return Math.round(metric ? m3 : m3 * _M3_FT3).toLocaleString('en-US') + (metric ? ' m³' : ' ft³');
}

/**
 * A place's distance as a person writes it on a plot, without its sign: feet to the tenth ("7.3'"),
 * or metres to 2 cm ("2.22 m") when `metric`.
 */
export function placeText(ft, metric) {
  const a = Math.abs(Number(ft) || 0);
  if (metric) return (Math.round(a * _FT_M * 50) / 50).toFixed(2) + ' m';
  return Math.round(a * 10) / 10 + "'";
}
