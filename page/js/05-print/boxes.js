// Boxes of one printed plan (symbols, labels, obstacles, dimension rows) with a uniform grid
// over them, so that "does anything overlap this box" looks only at nearby boxes. With
// `_labelIndexOff` there is no grid and every box is visited; the answers are the same, since
// every query here is a yes/no, a count or a least index.

// The grid covers the 800 × 560 px sheet with a margin; anything further out falls into the
// border cells, which keeps every answer exact (the cell of a coordinate never decreases as the
// coordinate grows).
import { labelIndexOff } from '../03-stage/labels.js';

const _PB_CELL = 32;
export const _PB_COLS = 30;            // x from -64 to 896
const _PB_ROWS = 22;            // y from -64 to 640
const _PB_NONE = Object.freeze([]);

export function _pbNew() {
  // Cells get their list when the first box arrives; an empty cell is a shared empty list.
  const grid = labelIndexOff ? null : new Array(_PB_COLS * _PB_ROWS).fill(_PB_NONE);
  return { x0: [], y0: [], x1: [], y1: [], tag: [], grid };
}

// The cell of a coordinate. Between the clamps the cell number is a small positive number, so
// truncation floors it (the cell size is a power of two: the product is exact).
export function _pbCol(v) {
  const f = (v + 64) * (1 / _PB_CELL);
  return f < 1 ? 0 : f >= _PB_COLS - 1 ? _PB_COLS - 1 : f | 0;
}

export function _pbRow(v) {
  const f = (v + 64) * (1 / _PB_CELL);
  return f < 1 ? 0 : f >= _PB_ROWS - 1 ? _PB_ROWS - 1 : f | 0;
}

// Adds the box [x0, x1] × [y0, y1] (a point when x0 = x1 and y0 = y1); result its index.
export function _pbAdd(s, x0, y0, x1, y1, tag) {
  const i = s.x0.length;
  s.x0.push(x0); s.y0.push(y0); s.x1.push(x1); s.y1.push(y1); s.tag.push(tag);
  if (s.grid) {
    const c1 = _pbCol(x1), r0 = _pbRow(y0), r1 = _pbRow(y1);
    for (let r = r0; r <= r1; r++) {
      for (let c = _pbCol(x0); c <= c1; c++) {
        const k = r * _PB_COLS + c;
        if (s.grid[k] === _PB_NONE) s.grid[k] = [i]; else s.grid[k].push(i);
      }
    }
  }
  return i;
}

// True when a box overlaps [x0, x1] × [y0, y1] with area (touching does not count). Boxes tagged
// skipA or skipB do not count.
export function _pbAny(s, x0, y0, x1, y1, skipA, skipB) {
  const X0 = s.x0, Y0 = s.y0, X1 = s.x1, Y1 = s.y1, T = s.tag;
  if (!s.grid) {
    for (let i = 0; i < X0.length; i++) {
      const t = T[i];
      if (t !== skipA && t !== skipB &&
          x0 < X1[i] && X0[i] < x1 && y0 < Y1[i] && Y0[i] < y1) return true;
    }
    return false;
  }
  const c1 = _pbCol(x1), r0 = _pbRow(y0), r1 = _pbRow(y1);
  for (let r = r0; r <= r1; r++) {
    for (let c = _pbCol(x0); c <= c1; c++) {
      const a = s.grid[r * _PB_COLS + c];
      for (let j = 0; j < a.length; j++) {
        const i = a[j], t = T[i];
        if (t !== skipA && t !== skipB &&
            x0 < X1[i] && X0[i] < x1 && y0 < Y1[i] && Y0[i] < y1) return true;
      }
    }
  }
  return false;
}

// How many boxes overlap [x0, x1] × [y0, y1] with area, counting no further than `limit`. On the
// grid a box is counted in the one cell that holds the near corner of its overlap, so a box over
// several cells counts once.
export function _pbCount(s, x0, y0, x1, y1, limit) {
  const X0 = s.x0, Y0 = s.y0, X1 = s.x1, Y1 = s.y1;
  let n = 0;
  if (!s.grid) {
    for (let i = 0; i < X0.length && n < limit; i++) if (x0 < X1[i] && X0[i] < x1 && y0 < Y1[i] && Y0[i] < y1) n++;
    return n;
  }
  const c0 = _pbCol(x0), c1 = _pbCol(x1), r0 = _pbRow(y0), r1 = _pbRow(y1);
  // A box within one column (row) of cells needs no check of its near corner's column (row).
  const oneCol = c0 === c1, oneRow = r0 === r1;
  for (let r = r0; r <= r1; r++) {
    for (let c = c0; c <= c1; c++) {
      const a = s.grid[r * _PB_COLS + c];
      for (let j = 0; j < a.length; j++) {
        const i = a[j];
        if (x0 < X1[i] && X0[i] < x1 && y0 < Y1[i] && Y0[i] < y1 &&
            (oneCol || _pbCol(X0[i] > x0 ? X0[i] : x0) === c) && (oneRow || _pbRow(Y0[i] > y0 ? Y0[i] : y0) === r) &&
            ++n >= limit) return n;
      }
    }
  }
  return n;
}

// True when a box other than those tagged `skip` holds the point strictly inside.
export function _pbHolds(s, px, py, skip) {
  const X0 = s.x0, Y0 = s.y0, X1 = s.x1, Y1 = s.y1, T = s.tag;
  if (!s.grid) {
    for (let i = 0; i < X0.length; i++) if (T[i] !== skip && X0[i] < px && px < X1[i] && Y0[i] < py && py < Y1[i]) return true;
    return false;
  }
  const a = s.grid[_pbRow(py) * _PB_COLS + _pbCol(px)];
  for (let j = 0; j < a.length; j++) {
    const i = a[j];
    if (T[i] !== skip && X0[i] < px && px < X1[i] && Y0[i] < py && py < Y1[i]) return true;
  }
  return false;
}
