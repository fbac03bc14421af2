// Gobo and diffuser records (`PANELS`): the sanitiser and the footprint. Editing them on the
// stage lives in 02-stage/gobos.js.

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
