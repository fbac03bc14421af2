// Room kind, gobo records and display units. Lengths live in feet; metres exist only on screen.

const _FT_M = 0.3048;

useMetric = _store.get('quorvel_metric') === '1';

function _sanitizePanel(v) {
  if (!_isObj(v)) return null;
  const x = num(v.x, NaN), z = num(v.z, NaN);
  if (!Number.isFinite(x) || !Number.isFinite(z)) return null;
  let label = v.label === undefined || v.label === null ? '' : _text(v.label);
  if (label.length > 40) label = label.slice(0, 40);
  return {
    x: _clampTo(x, -60, 60),
    z: _clampTo(z, -60, 60),
    w: _clampTo(num(v.w, 4), 0.3, 30),
    d: _clampTo(num(v.d, 0.5), 0.1, 4),
    a: _clampTo(num(v.a, 0), -180, 180),
    h: _clampTo(num(v.h, 6.5), 0, 20),
    label,
  };
}

function _sanitizePanelList(list, cap = 60) {
  if (!Array.isArray(list)) return [];
  return list.map(_sanitizePanel).filter(Boolean).slice(0, cap);
}

function _panelCorners(p) {
  const r = (p.a || 0) * Math.PI / 180;
  const c = Math.cos(r), s = Math.sin(r);
  const hw = p.w / 2, hd = p.d / 2;
  return [[-hw, hd], [hw, hd], [hw, -hd], [-hw, -hd]]
    .map(([u, v]) => [p.x + u * c + v * s, p.z - u * s + v * c]);
}

function setVenue(value, silent) {
  const kind = value === 'studio' ? 'studio' : 'hall';
  if (!silent && kind !== VENUE) pushUndo({ type: 'venue', before: VENUE, after: kind });
  VENUE = kind;
  const sel = document.getElementById('settingsVenue');
  if (sel) sel.value = kind;
  try { applyMetricUI(); } catch (e) { /* labels only */ }
  _cameraUserSet = false;
  try { _applyDefaultView(); } catch (e) { /* view only */ }
  draw();
  if (!silent) autosave();
}

function toDisp(ft) { return useMetric ? ft * _FT_M : ft; }
function fromDisp(v) { return useMetric ? v / _FT_M : v; }
function unitSuffix() { return useMetric ? 'm' : "'"; }

// The leading number of a text: sign, digits, decimals and exponent; NaN when there is none.
function _leadingNumber(t) {
  const m = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?/i.exec(t);
  return m ? parseFloat(m[0]) : NaN;
}

function parseHeightInput(text) {
  let t = String(text === null || text === undefined ? '' : text).trim()
    .replace(/[′’´]/g, "'").replace(/[″”]/g, '"');
  if (!t) return NaN;
  if (useMetric) return _leadingNumber(t);
  let sign = 1, rest = t;
  if (rest[0] === '-') { sign = -1; rest = rest.slice(1).trim(); }
  let m = /^(\d+(?:\.\d+)?)'\s*(\d+(?:\.\d+)?)"?$/.exec(rest);
  if (m) return sign * (parseFloat(m[1]) + parseFloat(m[2]) / 12);
  m = /^(\d+(?:\.\d+)?)(?:"|in)$/i.exec(rest);
  if (m) return sign * parseFloat(m[1]) / 12;
  return _leadingNumber(t);
}

function formatHeightDisp(ft) {
  if (ft === '' || ft === null || ft === undefined || Number.isNaN(+ft)) return '';
  if (useMetric) return (ft * _FT_M).toFixed(2);
  return (+ft).toFixed(2).replace(/0+$/, '').replace(/\.$/, '');
}

function ftIn(ft) {
  if (ft === null || ft === undefined || Number.isNaN(+ft)) return '—';
  ft = +ft;
  if (useMetric) return (ft * _FT_M).toFixed(2) + 'm';
  const neg = ft < 0;
  const a = Math.abs(ft);
  let feet = Math.floor(a);
  let inches = Math.round((a - feet) * 12);
  if (inches === 12) { feet += 1; inches = 0; }
  return (neg ? '-' : '') + feet + "'" + inches + '"';
}

function _syncHeightHint() {
  const hint = document.getElementById('f_height_hint');
  if (!hint) return;
  const field = document.getElementById('f_height');
  const raw = field ? field.value : '';
  const v = parseHeightInput(raw);
  hint.textContent = (!useMetric && raw.trim() !== '' && Number.isFinite(v) && raw.indexOf("'") < 0) ? '= ' + ftIn(v) : '';
}

function applyMetricUI() {
  try {
    const cd = document.getElementById('coordDisplay');
    if (cd && (!cd.textContent || cd.textContent.startsWith('Stage '))) _coordIdle();
  } catch (e) { /* read-out only */ }
  const studio = VENUE === 'studio';
  const lx = document.getElementById('label_x');
  if (lx) {
    lx.innerHTML = 'X — from centre <span class="lbl-hint">(' +
      (studio ? '+ = right · − = left of the centre line' : '+ = right · − = left, as seen from the audience') +
      (useMetric ? ', metres' : '') + ')</span>';
  }
  const lz = document.getElementById('label_z');
  if (lz) {
    const unit = useMetric ? '(m)' : '(ft)';
    lz.innerHTML = studio
      ? 'Z — from the front line ' + unit + ' <span class="lbl-hint">0 = the line · negative = in front of it</span>'
      : 'Z — from the stage edge ' + unit + ' <span class="lbl-hint">0 = stage edge · negative = into the audience</span>';
  }
  const lh = document.getElementById('label_height');
  if (lh) {
    lh.innerHTML = (useMetric ? 'Height (m)' : 'Height (ft / ft\'in")') + ' <span class="lbl-hint" id="f_height_hint"></span>';
  }
  try { _syncHeightHint(); } catch (e) { /* hint only */ }
  const cb = document.getElementById('settingsMetric');
  if (cb) cb.checked = useMetric;
  _renderMics();
  draw();
}

// Rebuilds of other parts of the page, called only where those parts exist.
function _renderMics() {
  renderMicList();
  renderInputTable();
}
function _renderSeating() {
  buildStagePlotPanel();
}
