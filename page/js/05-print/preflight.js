// The print entry: the mic plot and the input list print through `printChecked`, whose preflight
// stops on channel numbers that repeat and lets the user print anyway or jump to the clash.

import { guarded } from '../00-base/faults.js';
import { withProgressNotice } from '../00-base/toasts.js';
import { flushAutosave } from '../01-session/autosave.js';
import { mics } from '../01-session/state.js';
import { selectMic } from '../02-mics/form.js';
import { micById } from '../02-mics/state.js';
import { draw } from '../03-stage/view.js';
import { textOf, escHtml } from '../model/text.js';
import { plural } from '../model/values.js';
import { printInputList } from './inputlist.js';
import { printMicPlot } from './plot-doc.js';

export let _preflightAction = null;   // the document builder that "Print anyway" runs
let _preflightFirst = null;    // id of the microphone that "Fix channels" opens

function _chText(m) {
  return (m.ch === null || m.ch === undefined ? '' : textOf(m.ch)).trim();
}

/** @typedef {{ dups: {ch: string, mics: object[]}[], noCh: number, noName: number }} PreflightReport */

// Repeated channels (compared as trimmed text), and counts of microphones without a channel
// or a name, over the live list.
export function _preflightIssues() {
  const groups = new Map();
  let noCh = 0, noName = 0;
  for (const m of mics) {
    const ch = _chText(m);
    if (ch) {
      if (!groups.has(ch)) groups.set(ch, []);
      groups.get(ch).push(m);
    } else {
      noCh++;
    }
    if (!(m.name === null || m.name === undefined ? '' : textOf(m.name)).trim()) noName++;
  }
  const dups = [];
  for (const [ch, list] of groups) if (list.length > 1) dups.push({ ch, mics: list });
  const key = (d) => { const n = Number(d.ch); return Number.isFinite(n) ? n : 0; };
  dups.sort((a, b) => key(a) - key(b));
  return { dups, noCh, noName };
}

function _preflightLines(report) {
  const lines = [];
  for (const d of report.dups.slice(0, 6)) {
    const names = d.mics.map(m => (m.name === null || m.name === undefined || m.name === '') ? 'unnamed' : escHtml(m.name));
    lines.push('Channel <b>' + escHtml(d.ch) + '</b> is on ' + plural(d.mics.length, 'mic') + ': ' + names.join(', '));
  }
  if (report.dups.length > 6) lines.push('…and ' + plural(report.dups.length - 6, 'more repeated channel'));
  const count = (n, tail) => n + ' mic' + (n === 1 ? ' has' : 's have') + tail;
  if (report.noCh > 0) lines.push(count(report.noCh, ' no channel number (listed last)'));
  if (report.noName > 0) lines.push(count(report.noName, ' no name'));
  return lines;
}

// A printout of this many microphones takes the page a second or more to make: a notice says
// so, and is painted, before the work starts.
const _PRINT_LARGE = 1000;

function _printWithNotice(build) {
  if (mics.length < _PRINT_LARGE) { build(); return; }
  withProgressNotice('Preparing the printout of ' + plural(mics.length, 'mic') + '…', build);
}

export function printChecked(kind) {
  // A name or an edit made just before is stored first: a print dialog can hold the tab a long
  // time, and a tab that freezes there must not take the edit with it.
  flushAutosave();
  const build = kind === 'list' ? printInputList : printMicPlot;
  const report = _preflightIssues();
  if (!report.dups.length) {
    _printWithNotice(build);
    return;
  }
  const list = document.getElementById('preflightList');
  if (list) list.innerHTML = _preflightLines(report).map(l => '<li>' + l + '</li>').join('');
  _preflightAction = build;
  _preflightFirst = report.dups[0].mics[1].id;
  const modal = document.getElementById('preflightModal');
  if (modal) modal.classList.add('active');
  setTimeout(() => {
    guarded('moving the focus to the print check', () => document.getElementById('preflightFix').focus());
  }, 0);
}

export function closePreflight() {
  const modal = document.getElementById('preflightModal');
  if (modal) modal.classList.remove('active');
}

export function preflightPrint() {
  closePreflight();
  const action = _preflightAction;
  _preflightAction = null;
  if (action) _printWithNotice(action);
}

export function preflightShow() {
  closePreflight();
  _preflightAction = null;
  if (_preflightFirst === null || !micById(_preflightFirst)) return;
  selectMic(_preflightFirst);
  draw();
  setTimeout(() => guarded('moving the focus to the channel field', () => {
    const f = document.getElementById('f_ch');
    f.focus();
    f.select();
  }), 50);
}
