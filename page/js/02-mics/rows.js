// Long lists re-rendered after every edit: only the rows whose markup changed are replaced. The
// container remembers the markup and the element of each row it wrote; when anything else has
// rewritten the container since (an empty state, another render), the whole list is written again.
// A row's markup itself is made again only when what it shows changed (_keptRowHtml), so that a
// re-render after one edit neither builds nor compares thousands of texts.

// Writes `html` (one markup text per row, `keys` naming each row) into `container`. With `blocks`
// ({size, make}), the rows go in blocks of `size` rows, each made by `make()` as {el, rows}: `el`
// is put in the container and the rows go in `rows`; rows pass from block to block as rows come
// and go before them. Returns what the container remembers: {keys, html, nodes[, blocks]}.
import { useMetric } from '../00-base/units.js';
import { seatingStamp } from '../01-session/live.js';
import { DELAY, FORMAT, OFFSTAGE, PAIRS, PASSAGE, PASSAGES, STAGE, VENUE, getStageW } from '../01-session/state.js';

export function _patchRows(container, keys, html, blocks) {
  const memo = container._rowMemo;
  const valid = !!memo && (blocks ? _blocksIntact(container, memo) : _rowsIntact(container, memo));
  let sameKeys = valid && memo.keys.length === keys.length;
  for (let i = 0; sameKeys && i < keys.length; i++) sameKeys = memo.keys[i] === keys[i];
  const move = blocks ? _moveBlockRows : _moveRows;
  const write = blocks ? _writeBlocks : _writeRows;
  if (!sameKeys && !(valid && ((!blocks && _moveOneRow(container, memo, keys)) || move(container, memo, keys, html, blocks)))) {
    write(container, keys, html, blocks, valid ? memo : null);
    return container._rowMemo;
  }
  let changed = 0;
  for (let i = 0; i < keys.length; i++) if (memo.html[i] !== html[i]) changed++;
  if (changed * 4 > keys.length) {
    // Most rows differ (a new delay reference, a units switch): one write is cheaper.
    write(container, keys, html, blocks, memo);
    return container._rowMemo;
  }
  for (let i = 0; changed && i < keys.length; i++) {
    if (memo.html[i] === html[i]) continue;
    _morphRow(memo.nodes[i], html[i]);
    memo.html[i] = html[i];
    changed--;
  }
  return memo;
}

// Whether the container still holds just the rows it remembers (nothing else rewrote it).
function _rowsIntact(container, memo) {
  const kids = container.children;
  if (!memo.nodes || memo.blocks || kids.length !== memo.nodes.length) return false;
  for (let i = 0; i < kids.length; i++) if (memo.nodes[i] !== kids[i]) return false;
  return true;
}

function _blocksIntact(container, memo) {
  const list = memo.blocks;
  if (!list || container.children.length !== list.length) return false;
  let k = 0;
  for (let j = 0; j < list.length; j++) {
    if (container.children[j] !== list[j].el) return false;
    const kids = list[j].rows.children;
    for (let i = 0; i < kids.length; i++) if (memo.nodes[k++] !== kids[i]) return false;
  }
  return k === memo.nodes.length;
}

// Writes every row again, into the blocks the container has when `memo` is given.
function _writeBlocks(container, keys, html, blocks, memo) {
  let list = memo ? memo.blocks : null;
  if (!list) { container.innerHTML = ''; list = []; }
  const count = Math.ceil(keys.length / blocks.size);
  while (list.length > count) list.pop().el.remove();
  _addBlocks(container, list, count, blocks);
  const nodes = [];
  for (let j = 0; j < count; j++) {
    const rows = list[j].rows;
    rows.innerHTML = html.slice(j * blocks.size, (j + 1) * blocks.size).join('');
    for (let i = 0; i < rows.children.length; i++) nodes.push(rows.children[i]);
  }
  container._rowMemo = { keys: keys.slice(), html: html.slice(), nodes: nodes, blocks: list };
}

function _addBlocks(container, list, count, blocks) {
  while (list.length < count) {
    const b = blocks.make();
    container.appendChild(b.el);
    list.push(b);
  }
}

function _writeRows(container, keys, html) {
  container.innerHTML = html.join('');
  container._rowMemo = { keys: keys.slice(), html: html.slice(), nodes: Array.from(container.children) };
}

// Rows added, removed or moved (a microphone added or deleted, a channel changed): the rows that
// stay keep their elements and only the others are inserted, taken out or moved, the fewest
// moves that give the new order. `memo` then holds the new keys, each kept row with the markup it
// had (for the caller to compare). False, with nothing changed, when one write is cheaper or the
// keys do not name one row each.
function _moveRows(container, memo, keys, html) {
  const n = keys.length;
  const change = _rowChange(memo, keys);
  if (!change) return false;
  const from = change.from, seen = change.seen, stay = change.stay;
  const plan = _rowPlan(memo, keys, html, from, change.added);
  if (!plan) return false;
  for (let j = 0; j < memo.keys.length; j++) if (!seen.has(memo.keys[j])) memo.nodes[j].remove();
  let next = null;
  for (let i = n - 1; i >= 0; i--) {
    if (!stay[i]) container.insertBefore(plan.nodes[i], next);
    next = plan.nodes[i];
  }
  memo.keys = keys.slice();
  memo.html = plan.marks;
  memo.nodes = plan.nodes;
  return true;
}

// The rows of `memo` become those of `keys` by one row taken from its place and put in another (a
// list sorted by a figure that changed for one row): that row is moved, and `memo` then holds the
// new keys, each row with the markup it had. False, with nothing changed, for any other change.
function _moveOneRow(container, memo, keys) {
  const was = memo.keys, n = keys.length;
  if (was.length !== n) return false;
  let a = 0, b = n - 1;
  while (a < n && was[a] === keys[a]) a++;
  while (b > a && was[b] === keys[b]) b--;
  if (a >= b) return false;
  // Down: the row at a went to b and those between moved up by one; up: the other way round.
  const down = was[a] === keys[b];
  for (let i = a; i < b; i++) if (down ? was[i + 1] !== keys[i] : was[i] !== keys[i + 1]) return false;
  if (!down && was[b] !== keys[a]) return false;
  const from = down ? a : b, to = down ? b : a;
  const node = memo.nodes[from], mark = memo.html[from];
  container.insertBefore(node, down ? memo.nodes[b].nextSibling : memo.nodes[a]);
  memo.nodes.splice(from, 1);
  memo.nodes.splice(to, 0, node);
  memo.html.splice(from, 1);
  memo.html.splice(to, 0, mark);
  memo.keys = keys.slice();
  return true;
}

// _moveRows for a list in blocks: rows are placed in one order across the blocks, then each block
// passes rows to or takes rows from the next until it holds its share.
function _moveBlockRows(container, memo, keys, html, blocks) {
  const change = _rowChange(memo, keys);
  if (!change) return false;
  const plan = _rowPlan(memo, keys, html, change.from, change.added);
  if (!plan) return false;
  const n = keys.length, size = blocks.size, count = Math.ceil(n / size), list = memo.blocks;
  for (let j = 0; j < memo.keys.length; j++) if (!change.seen.has(memo.keys[j])) memo.nodes[j].remove();
  _addBlocks(container, list, count, blocks);
  let next = null;
  for (let i = n - 1; i >= 0; i--) {
    const node = plan.nodes[i];
    if (!change.stay[i]) {
      if (next) next.parentNode.insertBefore(node, next);
      else list[count - 1].rows.appendChild(node);
    }
    next = node;
  }
  const held = list.map(function (b) { return b.rows.children.length; });
  for (let j = 0; j < count; j++) {
    const want = Math.min(size, n - j * size);
    const rows = list[j].rows;
    let k = j + 1;
    while (held[j] < want) {
      while (!held[k]) k++;
      rows.appendChild(list[k].rows.firstElementChild);
      held[j]++; held[k]--;
    }
    while (held[j] > want) {
      const to = list[j + 1].rows;
      to.insertBefore(rows.lastElementChild, to.firstElementChild);
      held[j]--; held[j + 1]++;
    }
  }
  while (list.length > count) list.pop().el.remove();
  memo.keys = keys.slice();
  memo.html = plan.marks;
  memo.nodes = plan.nodes;
  return true;
}

// Where each row of a new order comes from (`from`, see _rowsInOrder; `added` rows are new): for
// every row the element to show and the markup it holds, the new ones made in one parse. Null
// when the markup does not give one row each.
function _rowPlan(memo, keys, html, from, added) {
  const n = keys.length;
  let fresh = [];
  if (added) {
    const parts = [];
    for (let i = 0; i < n; i++) if (from[i] < 0) parts.push(html[i]);
    const parser = _rowParser();
    parser.innerHTML = parts.join('');
    fresh = Array.from(parser.content.children);
    parser.innerHTML = '';
    if (fresh.length !== added) return null;
  }
  const nodes = new Array(n), marks = new Array(n);
  for (let i = 0, k = 0; i < n; i++) {
    if (from[i] < 0) { nodes[i] = fresh[k++]; marks[i] = html[i]; } else { nodes[i] = memo.nodes[from[i]]; marks[i] = memo.html[from[i]]; }
  }
  return { nodes: nodes, marks: marks };
}

// How the rows of `memo` become those of `keys`: where each comes from (`from`), the keys kept
// (`seen`), the rows that keep their place (`stay`) and how many are new (`added`). Null when
// the keys do not name one row each, or when so much changes that one write is cheaper.
function _rowChange(memo, keys) {
  const n = keys.length;
  const was = new Map();
  for (let i = 0; i < memo.keys.length; i++) was.set(memo.keys[i], i);
  if (was.size !== memo.keys.length) return null;
  const from = new Array(n), seen = new Set();
  let added = 0;
  for (let i = 0; i < n; i++) {
    if (seen.has(keys[i])) return null;
    seen.add(keys[i]);
    const j = was.get(keys[i]);
    from[i] = j === undefined ? -1 : j;
    if (j === undefined) added++;
  }
  const removed = memo.keys.length - (n - added);
  const stay = _rowsInOrder(from);
  let moved = 0;
  for (let i = 0; i < n; i++) if (from[i] >= 0 && !stay[i]) moved++;
  if ((added + removed + moved) * 4 > Math.max(n, memo.keys.length)) return null;
  return { from: from, seen: seen, stay: stay, added: added };
}

// Which rows may stay where they are: the longest run of kept rows whose earlier positions
// (`from`, -1 for a new row) still rise, so that every other row is moved once at most.
function _rowsInOrder(from) {
  const tails = [], at = [], prev = new Array(from.length);
  for (let i = 0; i < from.length; i++) {
    const v = from[i];
    if (v < 0) continue;
    let lo = 0, hi = tails.length;
    while (lo < hi) { const mid = (lo + hi) >> 1; if (tails[mid] < v) lo = mid + 1; else hi = mid; }
    prev[i] = lo ? at[lo - 1] : -1;
    tails[lo] = v;
    at[lo] = i;
  }
  const stay = new Uint8Array(from.length);
  for (let i = tails.length ? at[tails.length - 1] : -1; i >= 0; i = prev[i]) stay[i] = 1;
  return stay;
}

// The template element that parses rows' markup, made on first use.
let _rowTemplate = null;
function _rowParser() {
  if (!_rowTemplate) _rowTemplate = document.createElement('template');
  return _rowTemplate;
}

// Gives the row element `el` the attributes and content of the markup `html`, keeping the element
// and, where their kinds match, its children: removing and inserting a row would restyle every
// row after it (the striping counts positions), and new table cells make the table measure all
// its columns again.
function _morphRow(el, html) {
  const parser = _rowParser();
  parser.innerHTML = html;
  const fresh = parser.content.firstElementChild;
  if (!fresh || fresh.tagName !== el.tagName) el.outerHTML = html;
  else _morphInto(el, fresh);
  parser.innerHTML = '';
}

function _syncAttributes(el, fresh) {
  for (let i = el.attributes.length - 1; i >= 0; i--) {
    const name = el.attributes[i].name;
    if (!fresh.hasAttribute(name)) el.removeAttribute(name);
  }
  for (const a of fresh.attributes) if (el.getAttribute(a.name) !== a.value) el.setAttribute(a.name, a.value);
}

function _morphInto(el, fresh) {
  _syncAttributes(el, fresh);
  const a = el.children, b = fresh.children;
  let alike = a.length === b.length && el.childNodes.length === a.length && fresh.childNodes.length === b.length;
  for (let i = 0; alike && i < a.length; i++) alike = a[i].tagName === b[i].tagName;
  if (!alike) { el.replaceChildren(...fresh.childNodes); return; }
  for (let i = 0; i < a.length; i++) {
    _syncAttributes(a[i], b[i]);
    if (a[i].innerHTML !== b[i].innerHTML) a[i].innerHTML = b[i].innerHTML;
  }
}

// Forgets what a container holds, so that its next render makes and writes every row.
export function _forgetRows(container) {
  if (!container) return;
  container._rowMemo = null;
  container._rowMarkup = null;
}

// The markup of each row is made again only when what it shows changed: a container keeps, per
// record object, the record's values its row read and the markup made from them. `context` is one
// text for everything the rows read beyond their record (the delay reference, units, room);
// when it differs from the last render's, every row is made again. Returns the container's store.
export function _rowMarkup(container, context) {
  const kept = container._rowMarkup;
  if (kept && kept.context === context) return kept.rows;
  const rows = new WeakMap();
  container._rowMarkup = { context: context, rows: rows };
  return rows;
}

// The markup of record `m` from `rows` (a store of _rowMarkup) while its `fields` and `extra` (a
// value read from elsewhere, such as whether it is selected) are what they were; else `make(m)`.
export function _keptRowHtml(rows, m, fields, extra, make) {
  const kept = rows.get(m);
  if (kept && kept.extra === extra) {
    let i = 0;
    while (i < fields.length && kept.vals[i] === m[fields[i]]) i++;
    if (i === fields.length) return kept.html;
  }
  const vals = new Array(fields.length);
  for (let i = 0; i < fields.length; i++) vals[i] = m[fields[i]];
  const html = make(m);
  rows.set(m, { vals: vals, extra: extra, html: html });
  return html;
}

// What the delays read besides each microphone's record, as one text: the reference, the
// seating's reading, the pairs, the offstage door and the stage its path is read against, and the
// passage (whose players a main or a spot over a shared label is timed to). The lists keep a row's
// markup while it stays the same (_rowContext).
function _delayContext(ref) {
  return ref.x + ',' + ref.y + ',' + ref.z + ',' + ref.ids.join(' ') + '|' + seatingStamp() + '|' +
    JSON.stringify([PAIRS, OFFSTAGE.door, STAGE, PASSAGES.find(p => p.name === PASSAGE) || null]);
}

// What every row of the lists reads beyond its record, as one text (see _rowMarkup).
export function _rowContext(ref) {
  const r = ref ? _delayContext(ref) : '-';
  return r + '|' + DELAY.tempC + '|' + FORMAT.rate + '|' + useMetric + '|' + VENUE + '|' + getStageW();
}
