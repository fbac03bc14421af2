// The Input List tab: the channel table with each channel's delay, and the print option.

function _shortStand(stand) {
  return String(stand)
    .replace(/suspended \/ flown/gi, 'Flown')
    .replace('Regular Boom', 'Reg Boom')
    .replace('Medium Boom', 'Med Boom')
    .replace("Manfrotto 12'", "Manf 12'")
    .replace("Manfrotto 11'", "Manf 11'");
}

// The delay cell of one row and its text; `ref` is the reference found once for the table.
function _delayCell(m, ref) {
  if (!ref) return { text: '—', html: '<td role="cell" class="delay-cell" title="no reference">—</td>' };
  const d = micDelay(m, ref);
  if (!d) return { text: 'REF', html: '<td role="cell" class="delay-cell" title="reference mic"><span class="delay-ref">ref</span></td>' };
  const tip = _delayDistLabel(d) + ' from the reference · ' + d.samples + ' samples at ' + (DELAY.rate / 1000) + ' kHz';
  const text = fmtDelay(d);
  return { text: text, html: '<td role="cell" class="delay-cell" title="' + escHtml(tip) + '">' + escHtml(text) + '</td>' };
}

// What a row shows of its microphone (besides the delay reference and the units).
const _INPUT_ROW_FIELDS = ['id', 'ch', 'color', 'name', 'model', 'stand', 'preamp', 'gain', 'height', 'x', 'z'];

// One row of the table: its markup, the same cells in a bare row (`ghost`, see below) and, per
// column, a guess of how wide its text makes the column (`fit`: the whole text, then its longest
// word, for each of the eight columns).
function _inputRow(m, ref) {
  const dash = '—';
  const hasCh = m.ch !== '' && m.ch != null;
  const t = [
    hasCh ? String(m.ch) : dash,
    m.name ? String(m.name) : dash,
    m.model ? String(m.model) : dash,
    m.stand ? _shortStand(m.stand) : dash,
    m.preamp ? String(m.preamp) : dash,
    _hasGain(m) ? String(m.gain) + 'dB' : dash,
    (!m.height || typeof m.height !== 'number') ? dash : ftIn(m.height),
  ];
  const delay = _delayCell(m, ref);
  t.push(delay.text);
  const cells =
    '<td role="cell" style="color:' + escHtml(m.color || MIC_DEFAULT_COLOR) + ';font-weight:600">' + escHtml(t[0]) + '</td>' +
    '<td role="cell">' + escHtml(t[1]) + '</td><td role="cell">' + escHtml(t[2]) + '</td><td role="cell">' + escHtml(t[3]) + '</td>' +
    '<td role="cell">' + escHtml(t[4]) + '</td><td role="cell">' + escHtml(t[5]) + '</td><td role="cell">' + escHtml(t[6]) + '</td>' + delay.html;
  const fit = new Float64Array(16);
  for (let c = 0; c < 7; c++) {
    fit[c] = _textWidthGuess(t[c]);
    fit[8 + c] = _longestWordGuess(t[c]);
  }
  fit[7] = fit[15] = t[7].length;   // the delay: one line, every letter as wide as the next
  return {
    html: '<tr role="row" data-mic-id="' + escHtml(String(m.id)) + '" style="cursor:pointer">' + cells + '</tr>',
    ghost: '<tr>' + cells + '</tr>',
    fit: fit,
  };
}

// A rough width of a text in ems, enough to tell the widest of many texts: narrow and wide
// letters weigh less and more than the others (digits are all alike, as fonts draw them).
function _textWidthGuess(s) {
  let w = 0;
  for (let i = 0; i < s.length; i++) {
    const ch = s[i];
    if (' .,:;\'|!ilIjtf()[]′″'.indexOf(ch) >= 0) w += 0.3;
    else if ('mwMW@%'.indexOf(ch) >= 0) w += 0.85;
    else if (ch >= 'A' && ch <= 'Z') w += 0.65;
    else w += 0.55;
  }
  return w;
}

function _longestWordGuess(s) {
  let best = 0;
  for (const word of s.split(/[\s\u00a0]+/)) best = Math.max(best, _textWidthGuess(word));
  return best;
}

// Rows per block of the table (even, so that the striping runs on across blocks).
const INPUT_BLOCK_ROWS = 200;
// Per column, how many of the widest rows stand in the hidden rows of each table.
const _INPUT_WIDEST = 3;
// The key of the header's hidden copy among a block's hidden rows (no microphone's id).
const _INPUT_HEAD_KEY = {};

// The rows (their indices, in order) whose texts are among the widest of some column, by the
// guesses of `fits`.
function _widestRows(fits) {
  const top = [];
  for (let k = 0; k < 16; k++) top.push([]);
  for (let i = 0; i < fits.length; i++) {
    const f = fits[i];
    for (let k = 0; k < 16; k++) {
      const list = top[k], v = f[k];
      if (list.length === _INPUT_WIDEST && v <= list[list.length - 1].v) continue;
      let at = list.length;
      while (at > 0 && list[at - 1].v < v) at--;
      list.splice(at, 0, { v: v, i: i });
      if (list.length > _INPUT_WIDEST) list.pop();
    }
  }
  const picked = new Set();
  for (const list of top) for (const e of list) picked.add(e.i);
  return Array.from(picked).sort(function (a, b) { return a - b; });
}

function renderInputTable() {
  const body = document.getElementById('inputTableBody');
  const table = document.getElementById('inputTable');
  const empty = document.getElementById('inputEmpty');
  const row = document.getElementById('delayRow');
  const ghosts = document.getElementById('inputTableGhosts');
  if (!mics.length) {
    if (body) { body.innerHTML = ''; body._rowMemo = null; }
    if (ghosts) { ghosts.innerHTML = ''; ghosts._rowMemo = null; }
    if (table) table.style.display = 'none';
    if (empty) empty.style.display = '';
    if (row) row.style.display = 'none';
    return;
  }
  if (row) row.style.display = '';
  if (table) table.style.display = '';
  if (empty) empty.style.display = 'none';
  const autoIds = _delayAutoRefIds();
  if (body) {
    const ref = _delayRefPoint(autoIds);
    const sorted = _sortByChannel(mics, 999);
    const rows = _rowMarkup(body, _rowContext(ref));
    let made = null;
    const make = function (m) { made = _inputRow(m, ref); return made.html; };
    const n = sorted.length;
    const html = new Array(n), keys = new Array(n), ghost = new Array(n), fits = new Array(n);
    for (let i = 0; i < n; i++) {
      const m = sorted[i];
      html[i] = _keptRowHtml(rows, m, _INPUT_ROW_FIELDS, '', make);
      const kept = rows.get(m);
      if (!kept.ghost) { kept.ghost = made.ghost; kept.fit = made.fit; }
      keys[i] = m.id;
      ghost[i] = kept.ghost;
      fits[i] = kept.fit;
    }
    // The header's hidden rows: every row while the table is one block; else the widest.
    const wide = n > INPUT_BLOCK_ROWS ? _widestRows(fits) : null;
    const wideKeys = wide ? wide.map(function (i) { return keys[i]; }) : [];
    const wideRows = wide ? wide.map(function (i) { return ghost[i]; }) : [];
    if (ghosts) _patchRows(ghosts, wide ? wideKeys : keys, wide ? wideRows : ghost);
    _patchBlocks(body, keys, html, [_INPUT_HEAD_KEY].concat(wideKeys), [_inputHeadGhost()].concat(wideRows));
  }
  renderDelayControls(autoIds);
}

// The header row as a hidden row of a block.
let _inputHeadGhostHtml = null;
function _inputHeadGhost() {
  if (_inputHeadGhostHtml === null) {
    const tr = document.querySelector('.input-list-head thead tr');
    _inputHeadGhostHtml = tr ? tr.outerHTML : '<tr></tr>';
  }
  return _inputHeadGhostHtml;
}

// A block of the table: a table of its own, its hidden rows before its rows. To assistive
// technology the header and the blocks are one table (`#inputTable`): the tables themselves are
// marked as layout and their rows and cells carry their roles.
const _INPUT_BLOCKS = {
  size: INPUT_BLOCK_ROWS,
  make: function () {
    const cols = document.querySelector('.input-list-head colgroup');
    const el = document.createElement('div');
    el.className = 'input-chunk';
    el.innerHTML = '<table class="input-list-table" role="none">' + (cols ? cols.outerHTML : '') +
      '<tbody class="input-ghosts" aria-hidden="true"></tbody><tbody role="rowgroup"></tbody></table>';
    const bodies = el.getElementsByTagName('tbody');
    return { el: el, ghosts: bodies[0], rows: bodies[1], height: '' };
  },
};

// Writes the rows into their blocks and each block's hidden rows.
function _patchBlocks(container, keys, html, ghostKeys, ghostHtml) {
  const memo = _patchRows(container, keys, html, _INPUT_BLOCKS);
  for (let j = 0; j < memo.blocks.length; j++) {
    const b = memo.blocks[j];
    // Until a block has been shown, its height is taken as its rows at one line each.
    const rows = Math.min(INPUT_BLOCK_ROWS, keys.length - j * INPUT_BLOCK_ROWS);
    const height = 'auto ' + (rows * 27) + 'px';
    if (b.height !== height) { b.el.style.containIntrinsicHeight = height; b.height = height; }
    _patchRows(b.ghosts, ghostKeys, ghostHtml);
  }
}

function _spotPageChanged(box) {
  try { _store.set('quorvel_print_spotpage', box.checked ? '1' : '0'); } catch (e) { /* storage full or refused */ }
}

function _syncSpotPageBox() {
  const box = document.getElementById('optSpotPage');
  if (!box) return;
  try { box.checked = _store.get('quorvel_print_spotpage') !== '0'; } catch (e) { /* keep the default */ }
}

// What this file sets going while the page loads (called from start.js).
function _wireInputTable() {
  document.addEventListener('click', function (ev) {
    const t = ev.target;
    if (!t || !t.closest) return;
    const tr = t.closest('#inputTableBody tr[data-mic-id]');
    if (tr) selectMic(tr.getAttribute('data-mic-id'));
  });
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', _syncSpotPageBox);
  else _syncSpotPageBox();
}
