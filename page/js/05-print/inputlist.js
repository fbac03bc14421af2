// The input list: the channel table on US letter in portrait, with each channel's delay.

import { toast } from '../00-base/toasts.js';
import { FORMAT, mics } from '../01-session/state.js';
import { liveDelayRefPoint, delayTempLabel, rateText } from '../02-mics/delay.js';
import { channelAt, shownColumns } from '../02-mics/input-table.js';
import { channelCells, channelColumns, channelHead } from '../model/channels.js';
import { isFlownStand } from '../model/records.js';
import { escHtml } from '../model/text.js';
import { plural } from '../model/values.js';
import { _printBrandHeader, _printFooterBrand } from './brand.js';
import { _PRINT_GREY, _PRINT_INK, _PRINT_MONO, _PRINT_NO_MICS, _PRINT_SANS, _PRINT_WORD_SPACING, _printDate, _printOrder, _printSession } from './common.js';
import { _printOrientation, openPrintWindow } from './layer.js';

const _IL_STYLE = [
  '@page{size:' + _printOrientation('input-list') + ';margin:0.4in 0.75in 0.4in 0.45in}',
  '*{box-sizing:border-box;margin:0;padding:0}',
  'body{font-family:' + _PRINT_SANS + ';word-spacing:' + _PRINT_WORD_SPACING + 'em;font-size:11px;color:' + _PRINT_INK + '}',
  '.hdr{display:flex;justify-content:space-between;align-items:flex-end;border-bottom:2.5px solid #111;padding-bottom:7px;margin-bottom:14px}',
  '.title{font-size:22px;font-weight:800;letter-spacing:0.02em}',
  '.session{font-size:11px;color:' + _PRINT_GREY + ';margin-top:2px}',
  '.meta{font-size:10px;color:' + _PRINT_GREY + ';text-align:right;line-height:1.7}',
  'table{width:100%;border-collapse:separate;border-spacing:0}',
  'th{background:#111;color:#fff;font-size:9px;text-transform:uppercase;letter-spacing:0.09em;padding:5px 10px;text-align:left;font-weight:600;white-space:nowrap}',
  'th.c{text-align:center}',
  'td{padding:5px 10px;border-bottom:1px solid #e0e0e0;vertical-align:middle;white-space:nowrap}',
  'td:last-child{white-space:normal;width:100%}',
  'tbody tr:nth-child(even) td{background:#f8f8f8}',
  'tbody tr.flown td{background:#eef4ff}',
  '.footer{margin-top:14px;display:flex;justify-content:space-between;font-size:9px;color:' + _PRINT_GREY + ';border-top:1px solid #ccc;padding-top:6px}',
  '@media print{body{-webkit-print-color-adjust:exact;print-color-adjust:exact}}',
].join('\n');

// The look of a column: its cells' style, and whether it is centred (its heading too); a column
// not named here is plain and flush left.
const _IL_PLAIN = [''];
const _IL_LAYOUT = {
  ch: ['text-align:center;font-weight:700', true],
  name: ['font-weight:600'],
  stand: ['color:' + _PRINT_GREY + ';white-space:normal;min-width:6em'],
  model: ['white-space:normal;min-width:7em'],
  gain: ['text-align:center', true],
  height: ['text-align:center', true],
  pattern: ['white-space:normal'],
  aim: ['text-align:center', true],
  tilt: ['text-align:center', true],
  input: ['text-align:center;font-family:' + _PRINT_MONO, true],
  phantom: ['text-align:center', true],
  pad: ['text-align:center', true],
  hpf: ['text-align:center', true],
  delay: ['text-align:center;font-family:' + _PRINT_MONO, true],
  // The notes take what the other columns leave, and never less than a readable measure.
  notes: ['color:' + _PRINT_GREY + ';font-size:10px;min-width:16em'],
};

// A cell's markup: a delay's samples in grey after its milliseconds; "ref" in grey, and in small
// type a microphone that hears its players after the reference already.
function _ilCell(cell) {
  const style = (_IL_LAYOUT[cell.col.id] || _IL_PLAIN)[0];
  let html = escHtml(cell.text);
  if (cell.col.id === 'delay') {
    const cut = html.lastIndexOf(' · ');
    if (cell.value === null) html = '<span style="color:' + _PRINT_GREY + '">' + html + '</span>';
    else if (cell.value.after) html = '<span style="color:' + _PRINT_GREY + ';font-size:8.5px">' + html + '</span>';
    else html = html.slice(0, cut) + '<span style="color:' + _PRINT_GREY + ';font-size:8.5px">' + html.slice(cut) + '</span>';
  }
  return '<td' + (style ? ' style="' + style + '"' : '') + '>' + html + '</td>';
}

export function _ilRows(list, ref) {
  const at = channelAt(ref);
  return list.map(m => '<tr' + (isFlownStand(m.stand) ? ' class="flown"' : '') + '>' +
    channelCells(m, 'print', at).map(_ilCell).join('') + '</tr>').join('');
}

export function printInputList() {
  const list = _printOrder(mics);
  if (!list.length) {
    toast(_PRINT_NO_MICS, 'info', 4000);
    return;
  }
  const session = escHtml(_printSession());
  const ref = liveDelayRefPoint();
  let legend = '<span style="display:inline-block;width:12px;height:12px;background:#eef4ff;border:1px solid #aac4ee;border-radius:2px;' +
    'margin-right:4px;vertical-align:middle"></span>Blue rows = suspended / flown mics';
  if (ref) {
    legend += ' &nbsp;·&nbsp; Delay = ms to add (· samples at ' + rateText(FORMAT.rate) + ') to line the channel’s players up with ' +
      ref.names.map(escHtml).join(' + ') + ', from their paths to both at ' + escHtml(delayTempLabel()) + '; “already … after”: none to add';
  }
  const n = list.length;
  const heads = channelColumns('print', shownColumns()).map(col => {
    const tip = col.tips && col.tips.print;
    return '<th' + ((_IL_LAYOUT[col.id] || _IL_PLAIN)[1] ? ' class="c"' : '') + (tip ? ' title="' + escHtml(tip) + '"' : '') + '>' +
      escHtml(channelHead(col, 'print')) + '</th>';
  });
  const html = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Input List — ' + session + '</title><style>' + _IL_STYLE +
    '</style></head><body>' +
    '<div class="hdr"><div>' + _printBrandHeader() + '<div class="title">INPUT LIST</div><div class="session">' + session + '</div></div>' +
    '<div class="meta">' + escHtml(_printDate()) + '<br>' + plural(n, 'channel') + '</div></div>' +
    '<table><thead><tr>' + heads.join('') +
    '</tr></thead><tbody>' + _ilRows(list, ref) + '</tbody></table>' +
    '<div class="footer"><span>' + legend + '</span><span>' + _printFooterBrand() + '</span></div>' +
    '</body></html>';
  openPrintWindow(html, 'input-list');
}
