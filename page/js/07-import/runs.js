// An analysis of a photo tab as a run: only the newest run of a tab may show what it found, and a
// run that fails marks its passes' progress dots as failed and says why. The row of dots, one a
// pass, is drawn here.

import { isCancelledError } from '../06-ai/cancel.js';
import { offerRetry, showError } from '../06-ai/status.js';
import { escHtml } from '../model/text.js';

// Per tab: the number of the newest run, and whether one is running. A run writes its results
// only while it is still the newest of its tab, and the library keeps a running tab's Analyse
// button disabled.
const _importRuns = { mics: 0, layout: 0, sketch: 0 };
export const _importRunning = { mics: false, layout: false, sketch: false };

function _startImportRun(tab) {
  _importRuns[tab] += 1;
  _importRunning[tab] = true;
  return _importRuns[tab];
}

function _isNewestRun(tab, run) { return _importRuns[tab] === run; }

function _endImportRun(tab, run) {
  if (_isNewestRun(tab, run)) _importRunning[tab] = false;
}

// Runs one analysis of a tab as its newest run: `work(live)` does it, `live()` telling whether it
// is still the newest run of the tab (only then may it show what it found). A failure of the
// newest run marks the tab's passes under way as failed and shows why.
export async function _importRun(tab, work) {
  const run = _startImportRun(tab);
  const live = () => _isNewestRun(tab, run);
  try {
    await work(live);
  } catch (e) {
    if (live()) {
      _failActiveDots(tab, e);
      showError(_errorText(e), tab);
      if (e && (e.aiKind === 'stalled' || e.aiKind === 'deadline')) offerRetry(tab);
    }
  } finally {
    _endImportRun(tab, run);
  }
}

// The row of progress dots of a photo tab, made once inside its pass indicator and refilled by
// every run: dots is a list of [id, label, extra style].
export function _fillPassDots(tab, dots) {
  const ind = document.getElementById('passIndicator-' + tab);
  if (!ind) return;
  let box = document.getElementById('batchDotsContainer-' + tab);
  if (!box) {
    ind.innerHTML = '';
    box = document.createElement('span');
    box.id = 'batchDotsContainer-' + tab;
    box.style.cssText = 'display:flex;align-items:center;gap:4px;flex-wrap:wrap';
    ind.appendChild(box);
  }
  box.innerHTML = dots.map(([id, label, style]) =>
    '<span id="' + id + '" class="pass-dot"' + (style ? ' style="' + style + '"' : '') + '></span><span class="pass-label">' + escHtml(label) + '</span>').join('');
}

export function _markDot(id, state, title) {
  const d = document.getElementById(id);
  if (!d) return;
  d.className = 'pass-dot' + (state ? ' ' + state : '');
  if (title !== undefined) d.title = title;
}

// The state a pass's dot ends in when its request fails: "failed" with the reason as its tooltip,
// or, for a cancellation, back to the plain dot; never left pulsing as active.
export function _failDot(id, e, what) {
  if (isCancelledError(e)) _markDot(id, '');
  else _markDot(id, 'failed', what + ' failed: ' + _errorText(e));
}

// When a run ends in an error, every dot of its tab still active failed with it.
export function _failActiveDots(tab, e) {
  const box = document.getElementById('passIndicator-' + tab);
  if (!box) return;
  for (const d of box.querySelectorAll('.pass-dot.active')) _failDot(d.id, e, 'This pass');
}

export function _errorText(e) { return e && e.message ? e.message : String(e); }

export function _unlessAllFailed(results) {
  if (results.length && results.every(r => r.status === 'rejected')) {
    const reason = results[0].reason;
    if (reason instanceof Error && reason.message) throw reason;
    throw new Error(String(reason));
  }
  return results;
}
