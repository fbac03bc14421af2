// Position wording: a stage point in the words an engineer uses on the stage, a long
// form for the edit form's note and exports and a short capital form for lists and
// the read-out; hall and studio speak differently. Also the form's X/Z fields.

import { guarded } from '../00-base/faults.js';
import { putText } from '../00-base/screen.js';
import { fromDisp, parseHeightInput, toDisp, unitSuffix, useMetric } from '../00-base/units.js';
import { VENUE, getStageW } from '../01-session/state.js';
import { lengthFigureText } from '../model/units.js';

const _POS_SEP = '  ·  ';

// |feet| in the plan's units as a person writes a position (lengthFigureText: the tenth of a foot,
// or 2 cm with both decimals), an all-zero fraction dropped, then the unit: "12.5'", "12'", "3.80m".
export function posFigure(ft) {
  return lengthFigureText(Math.abs(ft), useMetric).replace(/\.0+$/, '') + unitSuffix();
}

function _posHasZ(z) {
  return typeof z === 'number' && !Number.isNaN(z);
}

export function posLabel(x, z, options) {
  const verbose = !!(options && options.verbose);
  const studio = VENUE === 'studio';
  let across;
  if (Math.abs(x) < 0.05) {
    across = 'Centreline';
  } else {
    const side = x > 0 ? 'right' : 'left';
    across = posFigure(x) + ' ' + side + ' of centre';
    if (verbose && !studio) {
      const inside = getStageW() / 2 - Math.abs(x);
      across += ' (' + posFigure(inside) + (inside < 0 ? ' beyond the ' : ' from the ') + side + ' edge)';
    }
  }
  if (!_posHasZ(z)) return across;
  let depth = posFigure(z);
  if (z >= 0) depth += ' upstage';
  else depth += studio ? ' in front of the line' : ' into audience';
  return across + _POS_SEP + depth;
}

export function posLabelShort(x, z) {
  const studio = VENUE === 'studio';
  let across;
  if (Math.abs(x) < 0.05) across = 'CL';
  else if (studio) across = posFigure(x) + ' ' + (x < 0 ? 'LEFT' : 'RIGHT') + ' OF CL';
  else {
    const inside = getStageW() / 2 - Math.abs(x);
    across = posFigure(inside) + (inside < 0 ? ' BEYOND ' : ' FROM ') + (x < 0 ? 'LEFT' : 'RIGHT') + ' EDGE';
  }
  if (!_posHasZ(z)) return across;
  let depth = posFigure(z);
  if (z >= 0) depth += studio ? ' BEHIND LINE' : ' UPSTAGE';
  else depth += studio ? ' IN FRONT' : ' INTO AUDIENCE';
  return across + _POS_SEP + depth;
}

export function updatePosNote(x, z) {
  const note = document.getElementById('posFromEdgeNote');
  if (!note) return;
  const hasX = _posHasZ(x), hasZ = _posHasZ(z);
  putText(note, !hasX && !hasZ ? '' : posLabel(hasX ? x : 0, hasZ ? z : undefined, { verbose: true }));
}

export function onXCentreChange(text) {
  const x = parseHeightInput(text);
  if (!Number.isFinite(x)) return;
  const zf = document.getElementById('f_z');
  const z = zf ? parseHeightInput(zf.value) : NaN;
  updatePosNote(fromDisp(x), Number.isFinite(z) ? fromDisp(z) : NaN);
}

export function posFieldText(ft) {
  if (typeof ft !== 'number' || !Number.isFinite(ft)) return '';
  return toDisp(ft).toFixed(useMetric ? 2 : 1);
}

export function syncEditPosFields(mic) {
  if (!mic) return;
  const fx = document.getElementById('f_x');
  const fz = document.getElementById('f_z');
  const x = posFieldText(mic.x), z = posFieldText(mic.z);
  if (fx && fx.value !== x) fx.value = x;
  if (fz && fz.value !== z) fz.value = z;
  guarded('showing the position note', () => updatePosNote(mic.x, mic.z));
}

export function flipSign(elementId) {
  const el = document.getElementById(elementId);
  if (!el) return;
  const t = String(el.value).trim();
  if (!t) return;
  el.value = t.charAt(0) === '-' ? t.slice(1) : '-' + t;
  el.dispatchEvent(new Event('input', { bubbles: true }));
  el.focus();
}
