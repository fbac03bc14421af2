// Time alignment: the delay to add to each channel so that it lines up with the main
// array — the 3-D distance from its capsule to the centre of the reference microphones
// over the speed of sound at the air temperature, in ms and in samples.
//
// Renderers that show many delays find the reference once (`_delayRefPoint()`) and pass
// it to `micDelay(mic, ref)`; without it each call looks the reference up again.

const _DELAY_MAIN_WORDS = _ROLE_RES.main;
const _DELAY_PAIR_WORDS = _ROLE_RES.pair;
const _DELAY_EXCLUDE_WORDS = _roleWords(['outrigger', 'ambience', 'spot']);

// Speed of sound in feet per millisecond at t °C.
function _soundFtPerMs(t) {
  return 3.280839895 * (331.3 + 0.606 * num(t, 20)) / 1000;
}

// The automatic reference: named main microphones, else named pairs, else the two
// lowest channels.
function _delayAutoRefIds() {
  const byWords = function (re) {
    const out = [];
    for (let i = 0; i < mics.length; i++) {
      const n = String(mics[i].name == null ? '' : mics[i].name);
      if (re.test(n) && !_DELAY_EXCLUDE_WORDS.test(n)) out.push(mics[i].id);
    }
    return out;
  };
  let ids = byWords(_DELAY_MAIN_WORDS);
  if (ids.length) return ids;
  ids = byWords(_DELAY_PAIR_WORDS);
  if (ids.length) return ids;
  // Two lowest channels above 0; equal channels keep the list's order.
  let a = null, b = null;
  for (let i = 0; i < mics.length; i++) {
    const c = _channelOf(mics[i]);
    if (!(c > 0)) continue;
    if (a === null || c < a.c) { b = a; a = { c: c, id: mics[i].id }; }
    else if (b === null || c < b.c) b = { c: c, id: mics[i].id };
  }
  ids = [];
  if (a) ids.push(a.id);
  if (b) ids.push(b.id);
  return ids;
}

// `autoIds`: the automatic reference when the caller has found it already.
function _delayRefIds(autoIds) {
  const ref = (DELAY && Array.isArray(DELAY.ref)) ? DELAY.ref : [];
  if (ref.length) {
    const present = new Set();
    for (let i = 0; i < mics.length; i++) present.add(mics[i].id);
    const kept = ref.filter(function (id) { return present.has(id); });
    if (kept.length) return kept;
  }
  return autoIds || _delayAutoRefIds();
}

function _delayRefPoint(autoIds) {
  const ids = _delayRefIds(autoIds);
  if (!ids.length) return null;
  const want = new Set(ids);
  let sx = 0, sy = 0, sz = 0, n = 0;
  const names = [], used = [];
  for (let i = 0; i < mics.length; i++) {
    const m = mics[i];
    if (!want.has(m.id)) continue;
    sx += num(m.x, 0); sy += num(m.height, 0); sz += num(m.z, 0); n++;
    used.push(m.id);
    names.push(m.name ? m.name : 'CH ' + m.ch);
  }
  if (!n) return null;
  return { x: sx / n, y: sy / n, z: sz / n, ids: used, names: names, idSet: new Set(used) };
}

// DelayResult of one microphone, or null for a reference microphone or without a reference.
function micDelay(mic, ref) {
  if (ref === undefined) ref = _delayRefPoint();
  if (!ref || !mic || ref.idSet.has(mic.id)) return null;
  const dx = num(mic.x, 0) - ref.x, dy = num(mic.height, 0) - ref.y, dz = num(mic.z, 0) - ref.z;
  const ft = Math.sqrt(dx * dx + dy * dy + dz * dz);
  const ms = ft / _soundFtPerMs(DELAY.tempC);
  return { ft: ft, ms: ms, samples: Math.round(ms * DELAY.rate / 1000) };
}

function fmtDelay(result, withSamples) {
  if (!result) return '—';
  let s = _delayMs(result) + ' ms';
  if (withSamples) s += ' · ' + result.samples;
  return s;
}

function _delayDistLabel(result) {
  if (useMetric) return (result.ft * 0.3048).toFixed(1) + ' m';
  return result.ft.toFixed(1) + '′';
}

function _delayTempLabel() {
  const t = DELAY.tempC;
  return useMetric ? Math.round(t) + ' °C' : Math.round(9 * t / 5 + 32) + ' °F';
}

function _delayOptionOrder(list) {
  const keyed = list.map(function (m, i) {
    const c = _channelOf(m);
    return { m: m, i: i, c: Number.isFinite(c) ? c : 999 };
  });
  keyed.sort(function (a, b) { return a.c - b.c || a.i - b.i; });
  return keyed.map(function (k) { return k.m; });
}

const _DELAY_OPTION_FIELDS = ['id', 'ch', 'name'];

function _delayOptionHtml(m) {
  const hasCh = m.ch !== '' && m.ch != null;
  return '<option value="' + escHtml(String(m.id)) + '">' +
    escHtml((hasCh ? m.ch + ' ' : '') + (m.name ? m.name : 'Unnamed')) + '</option>';
}

// `autoIds`: the automatic reference when the caller has found it already (each search reads
// every microphone's name).
function renderDelayControls(autoIds) {
  const sel = document.getElementById('delayRef');
  if (!sel) return;
  const stored = Array.isArray(DELAY.ref) ? DELAY.ref : [];
  const want = stored.length > 1 ? '__multi__' : (stored.length === 1 ? stored[0] : '');
  autoIds = new Set(autoIds || _delayAutoRefIds());
  const autoNames = [];
  for (let i = 0; i < mics.length; i++) {
    if (autoIds.has(mics[i].id)) autoNames.push(mics[i].name ? mics[i].name : 'CH ' + mics[i].ch);
  }
  const html = ['<option value="">' + escHtml('Auto — ' + (autoNames.length ? autoNames.join(' + ') : 'none yet')) + '</option>'];
  const keys = [''];
  if (stored.length > 1) {
    html.push('<option value="__multi__">' + escHtml('Centre of ' + _plural(stored.length, 'mic')) + '</option>');
    keys.push('__multi__');
  }
  let found = want === '' || want === '__multi__';
  const ordered = _delayOptionOrder(mics);
  const rows = _rowMarkup(sel, '');
  for (let i = 0; i < ordered.length; i++) {
    const m = ordered[i];
    if (m.id === want) found = true;
    html.push(_keptRowHtml(rows, m, _DELAY_OPTION_FIELDS, '', _delayOptionHtml));
    keys.push(m.id);
  }
  // Only the options that changed are written: at thousands of microphones a whole new list
  // costs more than the rest of a render.
  _patchRows(sel, keys, html);
  sel.value = found ? want : '';

  const temp = document.getElementById('delayTemp');
  if (temp && document.activeElement !== temp) {
    temp.value = String(Math.round(useMetric ? DELAY.tempC : DELAY.tempC * 9 / 5 + 32));
  }
  const unit = document.getElementById('delayTempUnit');
  if (unit) unit.textContent = useMetric ? '°C' : '°F';
  const rate = document.getElementById('delayRate');
  if (rate) rate.value = String(DELAY.rate);
  const note = document.getElementById('delayNote');
  if (note) {
    const fpm = _soundFtPerMs(DELAY.tempC);
    const speed = useMetric ? Math.round(304.8 * fpm) + ' m/s' : Math.round(1000 * fpm) + ' ft/s';
    note.textContent = 'Delay = distance from the capsule to the reference ÷ speed of sound (' + speed +
      ' at ' + _delayTempLabel() + '). Add it to the channel to line it up with the mains; samples at ' +
      (DELAY.rate / 1000) + ' kHz.';
  }
}

// The reference and the temperature change every delay the lists show; the rate only the samples
// of the input-list table.
function _delayChanged(entry, listsToo) {
  if (entry) _commitEdit(entry, listsToo ? { mics: true } : { table: true });
}

function setDelayRef(value) {
  if (value === '__multi__') return;
  _delayChanged(changeDelay({ ref: value ? [String(value)] : [] }), true);
}

function setDelayTemp(text) {
  const t = parseFloat(String(text == null ? '' : text).trim());
  if (!Number.isFinite(t)) return;
  const c = useMetric ? t : (t - 32) * 5 / 9;
  _delayChanged(changeDelay({ tempC: Math.max(-30, Math.min(50, c)) }), true);
}

function setDelayRate(value) {
  const r = Number(value);
  if (DELAY_RATES.indexOf(r) < 0) return;
  _delayChanged(changeDelay({ rate: r }), false);
}
