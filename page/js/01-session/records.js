// Session records and their sanitisers. Every record that comes from outside the running page
// (storage, files, links, halls, imports) passes through one of these before it joins the session.

const _SAFE_ID = /^[A-Za-z0-9_.:-]{1,80}$/;
const _MIC_STR_FIELDS = ['name', 'stand', 'notes', 'preamp', 'model', 'pattern', 'brand', 'input', 'id'];
const _MIC_STR_MAX = { name: 120, stand: 80, notes: 2000, preamp: 80, model: 120, pattern: 40, brand: 80, input: 80, id: 80 };
const _MIC_DEFAULT_COLOR = '#c8a96e';
const _COLOR_RE = /^#[0-9a-fA-F]{3,8}$/;

// Numeric conversion: unary plus when the result is finite, else the fallback.
function num(v, fallback = 0) {
  let n;
  try { n = +v; } catch (e) { return fallback; }
  return Number.isFinite(n) ? n : fallback;
}

function _clampTo(v, lo, hi) { return v < lo ? lo : v > hi ? hi : v; }

function _randChars(n) {
  let s = '';
  while (s.length < n) s += Math.random().toString(36).slice(2);
  return s.slice(0, n);
}

// Text form of any value; an object whose conversion throws reads as the empty text.
function _text(v) {
  try { return String(v); } catch (e) { return ''; }
}

function _isObj(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
function _own(obj, key) { return obj != null && Object.prototype.hasOwnProperty.call(obj, key); }

// A plain copy that keeps own members; "__proto__" stays an ordinary member and never
// reaches the prototype.
function _copyRecord(v) {
  const out = {};
  if (v === null || typeof v !== 'object') return out;
  for (const k of Object.keys(v)) {
    Object.defineProperty(out, k, { value: v[k], enumerable: true, writable: true, configurable: true });
  }
  return out;
}

// A microphone's channel as a number: a number as it is, a non-empty text converted; NaN when
// there is none (missing, null, empty text) or the text is not a number.
function _channelOf(m) {
  const c = m ? m.ch : undefined;
  if (typeof c === 'number') return c;
  if (typeof c === 'string' && c.trim() !== '') return Number(c);
  return NaN;
}

// The highest channel number of a list; 0 when none has one.
function _highestChannel(list) {
  let hi = 0;
  for (const m of list) {
    const c = _channelOf(m);
    if (Number.isFinite(c) && c > hi) hi = c;
  }
  return hi;
}

// A copy of a record that shares nothing with it: its members, and one level of nested records
// (a chair's riser). Microphones, chairs and gobos are all copied with this.
function _copy(r) {
  const out = Object.assign({}, r);
  for (const k of Object.keys(out)) if (_isObj(out[k])) out[k] = Object.assign({}, out[k]);
  return out;
}
function _copies(list) { return (list || []).map(_copy); }

function _safeIdOr(v) { return typeof v === 'string' && _SAFE_ID.test(v) ? v : ''; }

function _toNumOrEmpty(v) {
  const n = num(v, NaN);
  return Number.isFinite(n) ? n : '';
}

function _sanitizeMic(value) {
  const m = _copyRecord(value);
  m.id = _safeIdOr(m.id);
  m.x = num(m.x, 0);
  m.z = num(m.z, 0);
  m.height = (m.height === undefined || m.height === null || m.height === '') ? 6 : num(m.height, 6);
  for (const f of _MIC_STR_FIELDS) {
    if (!_own(m, f) || m[f] === null) continue;
    const v = m[f];
    if (typeof v !== 'string') m[f] = (typeof v === 'number' || typeof v === 'boolean') ? String(v) : '';
    if (m[f].length > _MIC_STR_MAX[f]) m[f] = m[f].slice(0, _MIC_STR_MAX[f]);
  }
  if (!m.id) m.id = 'mic_' + _randChars(7);
  for (const f of ['ch', 'gain']) {
    if (_own(m, f) && m[f] !== null && m[f] !== '') m[f] = _toNumOrEmpty(m[f]);
  }
  m.color = typeof m.color === 'string' && _COLOR_RE.test(m.color) ? m.color : _MIC_DEFAULT_COLOR;
  if (m.stand === undefined || m.stand === null) m.stand = '';
  m.stand = m.stand.replace('Suspended / flown', 'Suspended / Flown');
  return m;
}

function _sanitizeRiser(r) {
  if (!_isObj(r)) return null;
  const h = num(r.h, 0);
  if (!(h > 0)) return null;
  return {
    h: Math.min(h, 6),
    w: _clampTo(num(r.w, 4), 1, 40),
    d: _clampTo(num(r.d, 4), 1, 40),
    a: _clampTo(num(r.a, 0), -180, 180),
  };
}

function _sanitizeInst(value) {
  const p = _copyRecord(value);
  p.x = num(p.x, 0);
  p.z = num(p.z, 10);
  p.ww = num(p.ww, 2) || 2;
  p.wd = num(p.wd, 2) || 2;
  p.id = _safeIdOr(p.id) || ('inst_' + _randChars(6));
  p.label = (p.label === undefined || p.label === null) ? 'Inst' : _text(p.label);
  if (p.label.length > 60) p.label = p.label.slice(0, 60);
  if (_own(p, 'riser')) {
    const r = _sanitizeRiser(p.riser);
    if (r) p.riser = r; else delete p.riser;
  }
  if (_own(p, 'facing')) {
    const f = p.facing === null ? NaN : num(p.facing, NaN);
    if (Number.isFinite(f)) p.facing = _clampTo(f, -180, 180); else delete p.facing;
  }
  if (!(typeof p.section === 'string' && _own(INST_SECTIONS, p.section))) p.section = 'strings';
  return p;
}

// Time-alignment settings: up to 8 reference ids, the air temperature and one of the sample rates.
const DELAY_RATES = [44100, 48000, 88200, 96000, 176400, 192000];

function _delaySafeId(id) {
  return typeof id === 'string' && _SAFE_ID.test(id);
}

function _sanitizeDelay(value) {
  if (!value || typeof value !== 'object') return { ref: [], tempC: 20, rate: 48000 };
  const ref = Array.isArray(value.ref) ? value.ref.filter(_delaySafeId).slice(0, 8) : [];
  const tempC = Math.max(-30, Math.min(50, num(value.tempC, 20)));
  const r = num(value.rate, 48000);
  return { ref: ref, tempC: tempC, rate: DELAY_RATES.indexOf(r) >= 0 ? r : 48000 };
}

function _sanitizeCamera(value) {
  if (!_isObj(value)) return { azimuth, elevation, zoom };
  const az = ((num(value.azimuth, azimuth) % 360) + 360) % 360;
  const el = _clampTo(num(value.elevation, elevation), 10, 85);
  let z = num(value.zoom, zoom);
  if (z === 0) z = zoom;
  return { azimuth: az, elevation: el, zoom: _clampTo(z, 2, 30) };
}

// Lists read from outside may repeat an id; every item after the first with a given id gets
// a fresh one, so that selecting, deleting and undoing act on exactly one item.
function _freshIds(list, prefix, len) {
  const seen = new Set();
  for (const item of list) {
    while (seen.has(item.id)) item.id = prefix + _randChars(len);
    seen.add(item.id);
  }
  return list;
}

// The sanitised microphones of an outside list (non-objects dropped, ids unique).
function _sanitizeMicList(list, cap = Infinity) {
  if (!Array.isArray(list)) return [];
  return _freshIds(list.slice(0, cap).filter(v => v !== null && typeof v === 'object').map(_sanitizeMic), 'mic_', 7);
}

function _sanitizeInstList(list, cap = Infinity) {
  if (!Array.isArray(list)) return [];
  return _freshIds(list.slice(0, cap).filter(v => v !== null && typeof v === 'object').map(_sanitizeInst), 'inst_', 6);
}

function _jsId(v) {
  const s = v === null || v === undefined ? '' : _text(v);
  return _SAFE_ID.test(s) ? s : '';
}

function escHtml(v) {
  if (v === null || v === undefined) return '';
  const s = _text(v);
  if (!/[&<>"']/.test(s)) return s;   // most texts need nothing: skip the five passes
  return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

function isFlownStand(stand) {
  if (stand === null || stand === undefined) return false;
  return /susp|flown|fly|hang/i.test(_text(stand));
}
