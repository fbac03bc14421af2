// Time alignment on the page: the live session's reference and delays, whose figures are the
// model's (model/delays.js: how a delay is worked out), their wording in the plan's units, the
// delay row of the Input List tab and its settings, with the plan's recording format, whose sample
// rate the delays are counted in.
//
// Renderers that show many delays find the reference once (`liveDelayRefPoint()`) and pass
// it to `micDelay(mic, ref)`; without it each call looks the reference up again.

import { toast } from '../00-base/toasts.js';
import { useMetric } from '../00-base/units.js';
import { commitEdit } from '../01-session/commit.js';
import { changeDelay, changeFormat } from '../01-session/edits.js';
import { liveHearingSeating, liveSession } from '../01-session/live.js';
import { DELAY, FORMAT, mics } from '../01-session/state.js';
import { msFigure, delayDistText } from '../model/channels.js';
import { delayAutoRefIds, delayRefPoint, delayTiming, micDelayOf, soundFtPerMs } from '../model/delays.js';
import { spotSharedWith } from '../model/hearing.js';
import { RECORDING_BITS, RECORDING_RATES, channelOf } from '../model/records.js';
import { escHtml } from '../model/text.js';
import { plural, figureNote, typedFigure, typedNumber } from '../model/values.js';
import { _keptRowHtml, _patchRows, _rowMarkup } from './rows.js';

// The live seating as the delays read it (kept while the seating stays).
const _delayLiveSeating = () => liveHearingSeating().seating;

/** The automatic reference of the live session: named main microphones, else named pairs, else the two lowest channels. */
export function _delayAutoRefIds() {
  return delayAutoRefIds(mics);
}

/** The time alignment's reference of the live session (see delayRefPoint), or null; `autoIds`: the automatic reference when the caller has found it already. */
export function liveDelayRefPoint(autoIds) {
  return delayRefPoint(liveSession(), autoIds, _delayLiveSeating);
}


/** The spots that share the players of microphone `mic` against the reference `ref`, as a text ('' for none): a row that shows its delay is kept while it stays. */
export function micSharedWith(mic, ref) {
  return ref ? spotSharedWith(mic, ref.seatingOf(), ref.mics) : '';
}

/** DelayResult of one microphone of the live session (see micDelayOf), or null; `ref` from liveDelayRefPoint (found afresh when absent). */
export function micDelay(mic, ref) {
  return micDelayOf(mic, ref === undefined ? liveDelayRefPoint() : ref, delayTiming(liveSession()));
}

// What a delay means, as a tooltip: its capsule's distance to the reference; then whose sound it
// brings in line and its samples at the rate, or how late the microphone hears them already.
export function _delayTip(d) {
  const from = delayDistLabel(d) + ' from the reference';
  const players = (d.of === 'orchestra' ? 'the orchestra' : d.label) + ' (' + plural(d.players, 'player') + ')';
  if (d.after) return from + '; hears ' + players + ' ' + msFigure(d.after) + ' ms after it already: no delay';
  const samples = d.samples + ' samples at ' + rateText(FORMAT.rate);
  return d.players ? from + '; brings ' + players + ' in line with it · ' + samples : from + ' · ' + samples;
}

export function delayDistLabel(result) {
  return delayDistText(result, useMetric);
}

export function delayTempLabel() {
  return _tempText(DELAY.tempC);
}

// A temperature (°C) in the plan's units as the page writes it, to the tenth of a degree: "21.5 °C", "70 °F".
function _tempText(c) {
  return _tempFigure(c) + (useMetric ? ' °C' : ' °F');
}

// The figure of a temperature (°C) in the plan's units, to the tenth of a degree.
function _tempFigure(c) {
  return String(Math.round((useMetric ? c : 9 * c / 5 + 32) * 10) / 10);
}

function _delayOptionOrder(list) {
  const keyed = list.map(function (m, i) {
    const c = channelOf(m);
    return { m: m, i: i, c: Number.isFinite(c) ? c : 999 };
  });
  keyed.sort(function (a, b) { return a.c - b.c || a.i - b.i; });
  return keyed.map(function (k) { return k.m; });
}

const _DELAY_OPTION_FIELDS = ['id', 'ch', 'name'];

function _delayOptionHtml(m) {
  const hasCh = m.ch !== '' && m.ch != null;
  return '<option value="' + escHtml(String(m.id)) + '">' +
    escHtml((hasCh ? m.ch + ' ' : '') + (m.name ? m.name : 'Unnamed')) + '</option>';
}

// `autoIds`: the automatic reference when the caller has found it already (each search reads
// every microphone's name).
export function renderDelayControls(autoIds) {
  const sel = document.getElementById('delayRef');
  if (!sel) return;
  const stored = Array.isArray(DELAY.ref) ? DELAY.ref : [];
  const want = stored.length > 1 ? '__multi__' : (stored.length === 1 ? stored[0] : '');
  autoIds = new Set(autoIds || _delayAutoRefIds());
  const autoNames = [];
  for (let i = 0; i < mics.length; i++) {
    if (autoIds.has(mics[i].id)) autoNames.push(mics[i].name ? mics[i].name : 'CH ' + mics[i].ch);
  }
  const html = ['<option value="">' + escHtml('Auto — ' + (autoNames.length ? autoNames.join(' + ') : 'none yet')) + '</option>'];
  const keys = [''];
  if (stored.length > 1) {
    html.push('<option value="__multi__">' + escHtml('Centre of ' + plural(stored.length, 'mic')) + '</option>');
    keys.push('__multi__');
  }
  let found = want === '' || want === '__multi__';
  const ordered = _delayOptionOrder(mics);
  const rows = _rowMarkup(sel, '');
  for (let i = 0; i < ordered.length; i++) {
    const m = ordered[i];
    if (m.id === want) found = true;
    html.push(_keptRowHtml(rows, m, _DELAY_OPTION_FIELDS, '', _delayOptionHtml));
    keys.push(m.id);
  }
  // Only the options that changed are written: at thousands of microphones a whole new list
  // costs more than the rest of a render.
  _patchRows(sel, keys, html);
  sel.value = found ? want : '';

  const temp = document.getElementById('delayTemp');
  if (temp && document.activeElement !== temp) {
    temp.value = _tempFigure(DELAY.tempC);
  }
  const unit = document.getElementById('delayTempUnit');
  if (unit) unit.textContent = useMetric ? '°C' : '°F';
  showFormatChoices(document.getElementById('delayRate'), document.getElementById('delayBits'));
  const note = document.getElementById('delayNote');
  if (note) {
    const fpm = soundFtPerMs(DELAY.tempC);
    const speed = useMetric ? Math.round(304.8 * fpm) + ' m/s' : Math.round(1000 * fpm) + ' ft/s';
    note.textContent = 'Delay = (paths from its players to the reference − paths from them to the capsule) ÷ speed of sound (' + speed +
      ' at ' + delayTempLabel() + '): the orchestra on the stage for mains and hall mics, its own players for a spot (the part or desk its name names, else its nearest chair’s); with no players, the capsule’s ' +
      'distance to the reference. Add it to the channel to line it up with the mains; a mic already after the reference takes none. ' +
      'Samples at ' + rateText(FORMAT.rate) + '.';
  }
}

// An edit of the time alignment or the format, committed when something changed.
function _delayChanged(entry) {
  if (entry) commitEdit(entry);
}

export function setDelayRef(value) {
  if (value === '__multi__') return;
  _delayChanged(changeDelay({ ref: value ? [String(value)] : [] }));
}

// The air temperature as typed (°C in metres, else °F), by the rule of every typed figure: a text
// that is not one figure is refused and one beyond −30…50 °C held, each said in a notice; the
// field shows the session's figure again.
export function setDelayTemp(text) {
  const toC = t => (useMetric ? t : (t - 32) * 5 / 9);
  const reading = typedFigure(text, { read: t => toC(typedNumber(t, ['°c', '°f', 'c', 'f', '°'])), range: [-30, 50] });
  if (reading.blank) { renderDelayControls(); return; }
  const note = figureNote('Air temperature', reading, { shown: _tempText, range: [-30, 50], kept: 'kept ' + delayTempLabel() });
  if (!reading.refused) _delayChanged(changeDelay({ tempC: reading.value }));
  if (note) {
    toast(note, 'info', 5000);
    renderDelayControls();
  }
}

/** A sample rate as the page writes it: "96 kHz", "44.1 kHz". */
export function rateText(rate) {
  return rate / 1000 + ' kHz';
}

// A bit depth as the page writes it: "24-bit", "32-bit float".
function _bitsText(bits) {
  return bits + '-bit' + (bits === 32 ? ' float' : '');
}

/**
 * Shows the plan's recording format in a choice of its sample rate and one of its bit depth (each
 * when given; their options made from the model's tables the first time).
 */
export function showFormatChoices(rateSel, bitsSel) {
  for (const [sel, values, text, now] of [[rateSel, RECORDING_RATES, rateText, FORMAT.rate], [bitsSel, RECORDING_BITS, _bitsText, FORMAT.bits]]) {
    if (!sel) continue;
    if (sel.options.length !== values.length) {
      sel.textContent = '';
      for (const v of values) {
        const o = document.createElement('option');
        o.value = String(v);
        o.textContent = text(v);
        sel.appendChild(o);
      }
    }
    sel.value = String(now);
  }
}

/** The plan's sample rate as chosen (Hz, one of RECORDING_RATES): one undoable edit. */
export function setRecordingRate(value) {
  _delayChanged(changeFormat({ rate: Number(value) }));
}

/** The plan's bit depth as chosen (one of RECORDING_BITS): one undoable edit. */
export function setRecordingBits(value) {
  _delayChanged(changeFormat({ bits: Number(value) }));
}
