// The stage plot: one landscape page with the seating coloured by section, the risers, the
// gobos and a numbered dot per microphone. It prints straight away, without the preflight.

import { toast } from '../00-base/toasts.js';
import { _flushAutosave } from '../01-session/autosave.js';
import { INSTRUMENTS, _chairCorners, _section } from '../01-session/sections.js';
import { PANELS, VENUE, getStageD, getStageW, mics } from '../01-session/state.js';
import { _panelCorners } from '../model/gobos.js';
import { _MIC_DEFAULT_COLOR, _hasChannel, isFlownStand } from '../model/records.js';
import { escHtml } from '../model/text.js';
import { _plural, num } from '../model/values.js';
import { _printBrandHeader, _printFooterBrand } from './brand.js';
import { _PRINT_MONO, _PRINT_SANS, _f1, _printDate, _printOrder, _printSession } from './common.js';
import { _printOrientation, openPrintWindow } from './layer.js';
import { _FLOWN_COL, _chairSize } from './plot-plan.js';

const _SP_STYLE = [
  '@page{size:' + _printOrientation('stage-plot') + ';margin:0.35in 0.4in}',
  '*{box-sizing:border-box;margin:0;padding:0}',
  'html,body{height:100%;overflow:hidden}',
  'body{font-family:' + _PRINT_SANS + ';font-size:10px;color:#222}',
  '.hdr{display:flex;justify-content:space-between;align-items:flex-end;border-bottom:2px solid #222;padding-bottom:7px;margin-bottom:10px}',
  '.hdr-title{font-size:17px;font-weight:800;letter-spacing:0.04em}',
  '.hdr-sub{font-size:9px;color:#666;margin-top:3px}',
  '.hdr-meta{text-align:right;font-size:8.5px;color:#777;line-height:1.8}',
  'svg{display:block;width:100%;height:auto;border:1px solid #ccc;border-radius:2px}',
  '.footer{margin-top:8px;border-top:1px solid #ddd;padding-top:5px;display:flex;justify-content:space-between;font-size:8px;color:#aaa}',
  '@media print{',
  'body{-webkit-print-color-adjust:exact;print-color-adjust:exact;margin:0;padding:0}',
  '.hdr{margin-bottom:8px}',
  'svg{height:6.2in;page-break-inside:avoid;break-inside:avoid}',
  '.footer{margin-top:6px}',
  '}',
].join('\n');

/** The stage plot's scene as the session holds it: { insts, mics, panels, studio, stage: { w, d } feet }. */
export function _stagePlotScene() {
  return { insts: INSTRUMENTS, mics, panels: PANELS, studio: VENUE === 'studio', stage: { w: getStageW(), d: getStageD() } };
}

// A text element of the stage plot.
function _spText(x, y, size, fill, font, text, extra) {
  return '<text x="' + _f1(x) + '" y="' + _f1(y) + '" font-size="' + size + '" fill="' + fill +
    '" font-family="' + font + '"' + (extra || '') + '>' + text + '</text>';
}

/** The stage plot's SVG for a scene (see _stagePlotScene); also its grid step. */
export function _stagePlotSvg(sc) {
  const g = _stagePlotGeometry(sc);
  const o = [];
  o.push('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ' + g.W + ' ' + g.H + '">');
  o.push('<defs><clipPath id="spclip"><rect x="44" y="22" width="' + _f1(g.areaR - 44) + '" height="' + _f1(g.areaB - 22) + '"/></clipPath></defs>');
  _stagePlotGround(o, g);
  _stagePlotRulers(o, g);
  o.push('<g clip-path="url(#spclip)">');
  _stagePlotSeating(o, g, sc);
  o.push('</g>');
  _stagePlotMics(o, g, sc.mics);
  _stagePlotEdge(o, g);
  o.push('</svg>');
  const { left, right, front, back } = g;
  return { svg: o.join(''), step: g.step, scale: g.s, frame: { left, right, front, back } };
}

// The area the plot shows, in feet: what the scene holds with room to spare (on a stage, the
// stage too, and what stands beyond its sides or its back with 3 ft to spare).
function _stagePlotFrame(sc) {
  let minX = Infinity, maxX = -Infinity, minZ = Infinity, maxZ = -Infinity;
  const add = (x, z) => {
    if (x < minX) minX = x; if (x > maxX) maxX = x;
    if (z < minZ) minZ = z; if (z > maxZ) maxZ = z;
  };
  for (const p of sc.insts) {
    const x = num(p.x, 0), z = num(p.z, 0);
    const r = p.riser ? Math.max(num(p.riser.w, 0), num(p.riser.d, 0)) / 2 + 0.5 : Math.max(_chairSize(p.ww), _chairSize(p.wd)) / 2;
    add(x - r, z - r);
    add(x + r, z + r);
  }
  for (const m of sc.mics) add(num(m.x, 0), num(m.z, 0));
  for (const g of sc.panels) for (const c of _panelCorners(g)) add(c[0], c[1]);
  // A scene that holds nothing is framed around the spot where the first thing would stand.
  if (minX > maxX) { minX = maxX = 0; minZ = maxZ = 0; }

  let left, right, front, back;
  if (sc.studio) {
    left = minX - 4; right = maxX + 4; front = Math.min(minZ - 4, -2); back = maxZ + 4;
    if (right - left < 24) { const c = (left + right) / 2; left = c - 12; right = c + 12; }
    if (back - front < 14) { const c = (front + back) / 2; front = Math.min(c - 7, -2); back = front + 14; }
  } else {
    left = Math.min(-sc.stage.w / 2, minX - 3); right = Math.max(sc.stage.w / 2, maxX + 3);
    front = Math.min(0, minZ - 3); back = Math.max(sc.stage.d, maxZ + 3);
  }
  return { left, right, front, back };
}

// The frame on the page: its scale, the drawing's size, feet to the drawing's x and y, the
// area's edges and the grid's lines (vx, hz: multiples of the step).
function _stagePlotGeometry(sc) {
  const { left, right, front, back } = _stagePlotFrame(sc);
  const fw = right - left, fd = back - front;
  const s = Math.min(844 / fw, 560 / fd);
  const W = Math.round(44 + fw * s + 12), H = Math.round(22 + fd * s + 28);
  const X = (x) => 44 + (x - left) * s, Y = (z) => 22 + (back - z) * s;
  const step = Math.max(fw, fd) > 40 ? 10 : 5;
  const vx = [], hz = [];
  for (let i = Math.ceil((left - 1e-6) / step); i * step <= right + 1e-6; i++) vx.push(i);
  for (let i = Math.ceil((front - 1e-6) / step); i * step <= back + 1e-6; i++) hz.push(i);
  const areaR = X(right), areaB = Y(front);
  return { studio: sc.studio, left, right, front, back, s, W, H, X, Y, step, vx, hz,
    areaR, areaB, zeroY: Y(0), cX: X(0), midX: (44 + areaR) / 2 };
}

// The ground: the area (on a stage, the stage itself lighter), the grid, the centre line and the
// directions (upstage, the sides, the conductor).
function _stagePlotGround(o, g) {
  const { studio, X, Y, step, areaR, areaB, zeroY, cX, midX } = g;
  const area = 'x="44" y="22" width="' + _f1(areaR - 44) + '" height="' + _f1(areaB - 22) + '"';
  if (studio) {
    o.push('<rect ' + area + ' fill="#fafaf8" stroke="#888" stroke-width="1.2"/>');
  } else {
    o.push('<rect ' + area + ' fill="#ffffff" stroke="#bbb" stroke-width="0.8"/>');
    o.push('<rect x="44" y="22" width="' + _f1(areaR - 44) + '" height="' + _f1(Math.max(0, zeroY - 22)) +
      '" fill="#fafaf8" stroke="#888" stroke-width="1.2"/>');
  }
  const gridAttr = (i) => i % 2 === 0 ? ' stroke="#d0d0d0" stroke-width="0.8"' : ' stroke="#eaeaea" stroke-width="0.4"';
  for (const i of g.vx) o.push('<line x1="' + _f1(X(i * step)) + '" y1="22" x2="' + _f1(X(i * step)) + '" y2="' + _f1(areaB) + '"' + gridAttr(i) + '/>');
  for (const i of g.hz) o.push('<line x1="44" y1="' + _f1(Y(i * step)) + '" x2="' + _f1(areaR) + '" y2="' + _f1(Y(i * step)) + '"' + gridAttr(i) + '/>');
  o.push('<line x1="' + _f1(cX) + '" y1="22" x2="' + _f1(cX) + '" y2="' + _f1(areaB) + '" stroke="#ccc" stroke-width="0.8" stroke-dasharray="6,4"/>');
  o.push(_spText(midX, 33, 8, '#ccc', _PRINT_SANS, studio ? 'TOWARD BACK WALL ↑' : 'UPSTAGE', ' text-anchor="middle" letter-spacing="0.12em"'));
  if (studio) return;
  const sideY = (22 + zeroY) / 2;
  o.push(_spText(53, sideY, 7.5, '#ccc', _PRINT_SANS, 'LEFT (AUDIENCE VIEW)',
    ' text-anchor="middle" transform="rotate(-90 53 ' + _f1(sideY) + ')"'));
  o.push(_spText(areaR - 9, sideY, 7.5, '#ccc', _PRINT_SANS, 'RIGHT (AUDIENCE VIEW)',
    ' text-anchor="middle" transform="rotate(90 ' + _f1(areaR - 9) + ' ' + _f1(sideY) + ')"'));
  o.push('<polygon points="' + _f1(cX) + ',' + _f1(zeroY - 16) + ' ' + _f1(cX - 13) + ',' + _f1(zeroY - 4) + ' ' + _f1(cX + 13) + ',' +
    _f1(zeroY - 4) + '" fill="#bbb"/>');
  o.push(_spText(cX, zeroY - 20, 7, '#999', _PRINT_SANS, 'COND', ' text-anchor="middle"'));
}

// The rulers: the grid's feet across the top and down the left side, and their captions.
function _stagePlotRulers(o, g) {
  const { studio, X, Y, step, areaB, midX } = g;
  for (const i of g.vx) {
    const v = i * step;
    o.push('<line x1="' + _f1(X(v)) + '" y1="22" x2="' + _f1(X(v)) + '" y2="27" stroke="#999" stroke-width="0.8"/>');
    o.push(_spText(X(v), 18, 7, '#777', _PRINT_MONO, (v === 0 ? '0' : (v > 0 ? '+' : '') + v) + "'", ' text-anchor="middle"'));
  }
  o.push(_spText(midX, 10, 7, '#bbb', _PRINT_MONO, studio ? '← LEFT · X (ft from centre) · RIGHT →' : '← LEFT · X (ft from centre, audience view) · RIGHT →',
    ' text-anchor="middle"'));
  for (const i of g.hz) {
    const v = i * step;
    o.push('<line x1="40" y1="' + _f1(Y(v)) + '" x2="44" y2="' + _f1(Y(v)) + '" stroke="#999" stroke-width="0.8"/>');
    o.push(_spText(38, Y(v) + 2.5, 7, '#777', _PRINT_MONO, (v === 0 ? 0 : v) + "'", ' text-anchor="end"'));
  }
  const midY = (22 + areaB) / 2;
  o.push(_spText(9, midY, 7, '#bbb', _PRINT_MONO, 'DEPTH (ft) from the ' + (studio ? 'front line' : 'stage edge'),
    ' text-anchor="middle" transform="rotate(-90 9 ' + _f1(midY) + ')"'));
}

// What stands on the ground, clipped to the area: the gobos, the risers with their height, and
// the chairs coloured by section with their labels, drawn from the back forward.
function _stagePlotSeating(o, g, sc) {
  const { studio, X, Y, s } = g;
  for (const p of sc.panels) {
    const cx = X(num(p.x, 0)), cy = Y(num(p.z, 0)), w = num(p.w, 0) * s, d = num(p.d, 0) * s;
    o.push('<rect x="' + _f1(cx - w / 2) + '" y="' + _f1(cy - d / 2) + '" width="' + _f1(w) + '" height="' + _f1(d) +
      '" transform="rotate(' + _f1(num(p.a, 0)) + ' ' + _f1(cx) + ' ' + _f1(cy) + ')" fill="#3a3330" stroke="#111" stroke-width="0.6"/>');
  }
  for (const p of sc.insts) {
    const r = p.riser;
    if (!r || !(num(r.h, 0) > 0)) continue;
    const cx = X(num(p.x, 0)), cy = Y(num(p.z, 0)), w = num(r.w, 0) * s, d = num(r.d, 0) * s;
    o.push('<g transform="rotate(' + _f1(num(r.a, 0)) + ' ' + _f1(cx) + ' ' + _f1(cy) + ')"><rect x="' + _f1(cx - w / 2) + '" y="' +
      _f1(cy - d / 2) + '" width="' + _f1(w) + '" height="' + _f1(d) + '" fill="#3b8f3b12" stroke="#2f8f2f" stroke-width="1.4"/>' +
      _spText(cx - w / 2 + 3, cy - d / 2 + 9, 7, '#2f8f2f', _PRINT_SANS, Math.round(12 * num(r.h, 0)) + '″ riser', ' font-weight="bold"') + '</g>');
  }
  const chairs = sc.insts.map((p, i) => ({ p, i })).sort((a, b) => num(b.p.z, 0) - num(a.p.z, 0) || a.i - b.i);
  for (const { p } of chairs) {
    const ww = _chairSize(p.ww), wd = _chairSize(p.wd);
    const pts = _chairCorners({ x: num(p.x, 0), z: num(p.z, 0), facing: p.facing, section: p.section }, ww / 2, wd / 2)
      .map(c => _f1(X(c[0])) + ',' + _f1(Y(c[1]))).join(' ');
    const col = escHtml(_section(p.section).color);
    const f = Math.max(5.5, Math.min(studio ? 13 : 9, 0.46 * ww * s));
    o.push('<polygon points="' + pts + '" fill="' + col + '" fill-opacity="0.55" stroke="' + col + '" stroke-width="1" stroke-linejoin="round"/>');
    o.push(_spText(X(num(p.x, 0)), Y(num(p.z, 0)) + 0.38 * f, _f1(f), 'white', _PRINT_SANS, escHtml(p.label), ' text-anchor="middle" font-weight="bold"'));
  }
}

// A dot per microphone in its colour (a flown one dashed, in the flown colour), its channel in it.
function _stagePlotMics(o, g, list) {
  const { X, Y } = g;
  const R = g.studio ? 6.5 : 5;
  for (const m of _printOrder(list)) {
    const flown = isFlownStand(m.stand);
    const cx = X(num(m.x, 0)), cy = Y(num(m.z, 0));
    const ch = _hasChannel(m) && num(m.ch, 0) !== 0 ? escHtml(m.ch) : '?';
    o.push('<circle cx="' + _f1(cx) + '" cy="' + _f1(cy) + '" r="' + R + '" fill="' + escHtml(flown ? _FLOWN_COL : (m.color || _MIC_DEFAULT_COLOR)) +
      '" opacity="0.9" stroke="white" stroke-width="0.8"' + (flown ? ' stroke-dasharray="2,1.5"' : '') + '/>');
    o.push(_spText(cx, cy + 0.4 * R, _f1(1.1 * R), 'rgba(0,0,0,0.85)', _PRINT_MONO, ch, ' text-anchor="middle" font-weight="bold"'));
  }
}

// The line depth is measured from: a studio's dashed front line, or the stage's edge.
function _stagePlotEdge(o, g) {
  const { zeroY, areaR } = g;
  if (g.studio) {
    o.push('<line x1="44" y1="' + _f1(zeroY) + '" x2="' + _f1(areaR) + '" y2="' + _f1(zeroY) + '" stroke="#d33" stroke-width="1.4" stroke-dasharray="9,6"/>');
    o.push(_spText(50, zeroY - 4, 8, '#d33', _PRINT_SANS, 'FRONT LINE · 0′', ' font-weight="bold"'));
  } else {
    o.push('<line x1="44" y1="' + _f1(zeroY) + '" x2="' + _f1(areaR) + '" y2="' + _f1(zeroY) + '" stroke="#333" stroke-width="2.5"/>');
    o.push(_spText(g.midX, zeroY + 14, 8, '#333', _PRINT_SANS, '▼  STAGE EDGE  ▼',
      ' text-anchor="middle" font-weight="800" letter-spacing="0.18em" xml:space="preserve"'));
  }
}

export function printStagePlot() {
  _flushAutosave();    // as printChecked does
  if (!INSTRUMENTS.length) {
    toast('No instruments on stage. Add instruments first.', 'info', 4000);
    return;
  }
  const sc = _stagePlotScene();
  const plot = _stagePlotSvg(sc);
  const session = _printSession();
  const date = escHtml(_printDate());
  const k = PANELS.length;
  const sub = _plural(INSTRUMENTS.length, 'player') + ' · ' + (sc.studio ? 'Studio / live room · front line dashed red'
    : 'Stage ' + sc.stage.w + '&prime; wide × ' + sc.stage.d + '&prime; deep · Stage edge at bottom') +
    (k ? ' · ' + _plural(k, 'gobo') + ' / diffuser' + (k === 1 ? '' : 's') + ' (dark bars)' : '');
  const brand = _printFooterBrand();
  const html = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Stage Plot — ' + escHtml(session) + '</title><style>' + _SP_STYLE +
    '</style></head><body><div class="wrapper">' +
    '<div class="hdr"><div>' + _printBrandHeader() + '<div class="hdr-title">STAGE PLOT — ' + escHtml(session.toUpperCase()) + '</div>' +
    '<div class="hdr-sub">' + sub + '</div></div>' +
    '<div class="hdr-meta">' + date + '<br>● coloured dot = microphone · grid ' + plot.step + '′</div></div>' +
    plot.svg +
    '<div class="footer"><span>' + (brand ? brand + ' · ' : '') + 'Stage plot · ' + escHtml(session) + '</span><span>' + date + '</span></div>' +
    '</div></body></html>';
  openPrintWindow(html, 'stage-plot');
}
