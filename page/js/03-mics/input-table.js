// The Input List tab: the channel table with each channel's delay, and the print option.

function _shortStand(stand) {
  return String(stand)
    .replace(/suspended \/ flown/gi, 'Flown')
    .replace('Regular Boom', 'Reg Boom')
    .replace('Medium Boom', 'Med Boom')
    .replace("Manfrotto 12'", "Manf 12'")
    .replace("Manfrotto 11'", "Manf 11'");
}

// The delay cell of one row; `ref` is the reference found once for the table.
function _delayCellHtml(m, ref) {
  if (!ref) return '<td class="delay-cell" title="no reference">—</td>';
  const d = micDelay(m, ref);
  if (!d) return '<td class="delay-cell" title="reference mic"><span class="delay-ref">ref</span></td>';
  const tip = _delayDistLabel(d) + ' from the reference · ' + d.samples + ' samples at ' + (DELAY.rate / 1000) + ' kHz';
  return '<td class="delay-cell" title="' + escHtml(tip) + '">' + escHtml(fmtDelay(d)) + '</td>';
}

// What a row shows of its microphone (besides the delay reference and the units).
const _INPUT_ROW_FIELDS = ['id', 'ch', 'color', 'name', 'model', 'stand', 'preamp', 'gain', 'height', 'x', 'z'];

function _inputRowHtml(m, ref) {
  const dash = '—';
  const hasCh = m.ch !== '' && m.ch != null;
  const gain = (m.gain === '' || m.gain == null || m.gain === 0) ? dash : escHtml(String(m.gain)) + 'dB';
  const height = (!m.height || typeof m.height !== 'number') ? dash : escHtml(ftIn(m.height));
  return '<tr data-mic-id="' + escHtml(String(m.id)) + '" style="cursor:pointer">' +
    '<td style="color:' + escHtml(m.color || MIC_DEFAULT_COLOR) + ';font-weight:600">' + (hasCh ? escHtml(String(m.ch)) : dash) + '</td>' +
    '<td>' + (m.name ? escHtml(m.name) : dash) + '</td>' +
    '<td>' + (m.model ? escHtml(m.model) : dash) + '</td>' +
    '<td>' + (m.stand ? escHtml(_shortStand(m.stand)) : dash) + '</td>' +
    '<td>' + (m.preamp ? escHtml(m.preamp) : dash) + '</td>' +
    '<td>' + gain + '</td>' +
    '<td>' + height + '</td>' +
    _delayCellHtml(m, ref) + '</tr>';
}

function renderInputTable() {
  const body = document.getElementById('inputTableBody');
  const table = document.getElementById('inputTable');
  const empty = document.getElementById('inputEmpty');
  const row = document.getElementById('delayRow');
  if (!mics.length) {
    if (body) body.innerHTML = '';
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
    const make = function (m) { return _inputRowHtml(m, ref); };
    const html = new Array(sorted.length), keys = new Array(sorted.length);
    for (let i = 0; i < sorted.length; i++) {
      html[i] = _keptRowHtml(rows, sorted[i], _INPUT_ROW_FIELDS, '', make);
      keys[i] = sorted[i].id;
    }
    _patchRows(body, keys, html);
  }
  renderDelayControls(autoIds);
}

document.addEventListener('click', function (ev) {
  const t = ev.target;
  if (!t || !t.closest) return;
  const tr = t.closest('#inputTableBody tr[data-mic-id]');
  if (tr) selectMic(tr.getAttribute('data-mic-id'));
});

function _spotPageChanged(box) {
  try { _store.set('quorvel_print_spotpage', box.checked ? '1' : '0'); } catch (e) { /* storage full or refused */ }
}

function _syncSpotPageBox() {
  const box = document.getElementById('optSpotPage');
  if (!box) return;
  try { box.checked = _store.get('quorvel_print_spotpage') !== '0'; } catch (e) { /* keep the default */ }
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', _syncSpotPageBox);
else _syncSpotPageBox();
