// The analysis status panel of each import tab, and the badge after the tab's label.

import { escHtml } from '../model/text.js';
import { toast } from '../00-base/toasts.js';
import { aiMode, onAiModeChange } from './access.js';
import { _aiStartRun, _aiTabRuns } from './cancel.js';

const _TAB_BADGES = { mics: 'micTabBadge', layout: 'layoutTabBadge', docs: 'docsTabBadge', sketch: 'sketchTabBadge', brief: 'briefTabBadge' };

function _el(base, tab) { return document.getElementById(base + '-' + tab); }

export function _setCancelBtn(tab, on) {
  const panel = _el('aiStatus', tab);
  if (!panel) return;
  const existing = panel.querySelector('.ai-cancel-btn');
  if (!on) { if (existing) existing.remove(); return; }
  if (existing) return;
  panel.insertAdjacentHTML('beforeend', '<button type="button" class="btn ai-cancel-btn" data-command="cancelAnalysis" ' +
    'title="Stop the analysis (nothing is imported until you press Import)">✕ Cancel</button>');
}

function _setPanelText(tab, title, body) {
  const t = _el('aiStatusText', tab);
  if (t) t.textContent = title || '';
  const b = _el('aiStatusBody', tab);
  if (b) b.textContent = body || '';
}

function _setButton(base, tab, enabled) {
  const btn = _el(base, tab);
  if (btn) btn.disabled = !enabled;
}

function _showSpinner(tab, on) {
  const s = _el('aiSpinner', tab);
  if (s) s.hidden = !on;
}

/** Starts a run on the tab and shows it working; returns the run for the analysis's calls. */
export function showAnalysing(title, body, showPasses, tab) {
  const run = _aiStartRun(tab);
  const panel = _el('aiStatus', tab);
  if (!panel) return run;
  panel.className = 'ai-status active thinking';
  _setCancelBtn(tab, true);
  _showSpinner(tab, true);
  _setPanelText(tab, title, body);
  const results = _el('aiResults', tab);
  if (results) results.innerHTML = '';
  _setButton('btnAnalyse', tab, false);
  _setButton('btnImport', tab, false);
  const passes = _el('passIndicator', tab);
  if (passes) {
    passes.style.display = showPasses ? 'flex' : 'none';
    if (showPasses) {
      for (const id of ['passDot1', 'passDot2']) { const d = _el(id, tab); if (d) d.className = 'pass-dot'; }
    }
  }
  setTabBadge(tab, 'running');
  return run;
}

export function setBodyText(text, tab) {
  const b = _el('aiStatusBody', tab);
  if (b) b.textContent = text == null ? '' : String(text);
}

function _finishRun(tab) {
  const run = _aiTabRuns.get(tab);
  if (run) run.finished = true;
  return run;
}

export function showDone(title, body, tab) {
  const panel = _el('aiStatus', tab);
  if (!panel) return;
  _finishRun(tab);
  _setCancelBtn(tab, false);
  panel.className = 'ai-status active done';
  _showSpinner(tab, false);
  _setPanelText(tab, title, body);
  _setButton('btnAnalyse', tab, true);
  setTabBadge(tab, 'done');
}

export function showError(message, tab) {
  const panel = _el('aiStatus', tab);
  if (!panel) return;
  const run = _aiTabRuns.get(tab);
  const wasRunning = !!run && !run.finished;
  _finishRun(tab);
  _setCancelBtn(tab, false);
  const text = message === null || message === undefined ? '' : String(message);
  const cancelled = text === 'Cancelled' || (wasRunning && run.cancelled);
  panel.className = cancelled ? 'ai-status active' : 'ai-status active error';
  _showSpinner(tab, false);
  _setPanelText(tab, cancelled ? 'Analysis cancelled' : 'Analysis failed',
    cancelled ? 'Nothing was changed — press Analyse to run again.' : (text || 'Unknown error — try again.'));
  if (!cancelled && /own key|API key|Settings → AI|did not accept this device/i.test(text)) {
    const body = _el('aiStatusBody', tab);
    if (body) {
      body.insertAdjacentHTML('beforeend', '<div class="ai-status-actions">' +
        '<button type="button" class="btn" data-command="openSettings">AI import access…</button>' +
        (aiMode() !== 'demo' ? '<button type="button" class="btn" data-command="tryDemoMode" data-arg="' + escHtml(tab) + '">Try Demo mode</button>' : '') +
        '</div>');
    }
  }
  _setButton('btnAnalyse', tab, true);
  setTabBadge(tab, '');
}

// A reply the time limits ended is offered again: Retry runs the tab's own analysis.
export function offerRetry(tab) {
  const body = _el('aiStatusBody', tab), again = _el('btnAnalyse', tab);
  if (!body || !again || !again.dataset.command) return;
  const row = document.createElement('div'), retry = document.createElement('button');
  row.className = 'ai-status-actions';
  retry.type = 'button';
  retry.className = 'btn';
  retry.dataset.command = again.dataset.command;
  retry.textContent = 'Retry';
  row.appendChild(retry);
  body.appendChild(row);
}

// The failed analysis's offer on tab `tab`: Demo mode instead of the service.
export function tryDemoMode(tab) {
  onAiModeChange('demo');
  resetAiStatus(tab);
  toast('Demo mode — press Analyse again for a sample result', 'info', 3500);
}

export function resetAiStatus(tab) {
  if (!tab) { resetAiStatus('mics'); resetAiStatus('layout'); return; }
  const panel = _el('aiStatus', tab);
  if (!panel) return;
  _setCancelBtn(tab, false);
  panel.classList.remove('active', 'thinking', 'done', 'error');
  const results = _el('aiResults', tab);
  if (results) results.innerHTML = '';
  _setButton('btnImport', tab, false);
  const passes = _el('passIndicator', tab);
  if (passes) passes.style.display = 'none';
  setTabBadge(tab, '');
}

export function setTabBadge(tab, state) {
  const id = Object.prototype.hasOwnProperty.call(_TAB_BADGES, tab) ? _TAB_BADGES[tab] : _TAB_BADGES.mics;
  const badge = document.getElementById(id);
  if (!badge) return;
  badge.textContent = '';
  if (state === 'done') { badge.className = 'done-badge'; badge.title = 'Analysis complete'; }
  else if (state === 'running') { badge.className = 'running-badge'; badge.title = 'Analysing…'; }
  else { badge.className = ''; badge.removeAttribute('title'); }
}
