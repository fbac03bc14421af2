// The brief's text field and its Analyse button, which waits for a few lines and for the drafting
// under way.

export const _BRIEF_MIN = 8;

// True while a drafting runs: the button waits for it, and a second press does nothing.
export let _briefRunning = false;
export function _setBriefRunning(v) { _briefRunning = v; return v; }

export function _briefText() {
  const el = document.getElementById('briefText');
  return el ? el.value : '';
}

export function briefChanged() {
  const btn = document.getElementById('btnAnalyse-brief');
  if (btn) btn.disabled = _briefRunning || _briefText().trim().length < _BRIEF_MIN;
}

export function briefAdd(phrase) {
  const el = document.getElementById('briefText');
  if (!el) return;
  const t = el.value.trim();
  if (t.includes(phrase)) return;
  el.value = t ? t.replace(/[.\s]+$/, '') + '. ' + phrase : phrase;
  briefChanged();
  el.focus();
}
