// The model catalogue lives in the edit form's model choice (#f_model): each option's
// value is "BRAND|model|gain", and its data-pattern the polar pattern its maker publishes (one of
// the pattern texts; a switchable model's usual setting). This file matches free model texts
// against it and turns catalogue values back into display texts.

// Comparison key of a model text: lower case, parenthesised qualifiers dropped,
// then only letters and digits.
function _normModelKey(text) {
  return String(text == null ? '' : text).toLowerCase()
    .replace(/\([^)]*\)/g, '')
    .replace(/[^a-z0-9]/g, '');
}

// Best catalogue entry for a text (pure): entries are {value, text}; the result is the
// index of the winning entry or -1. An exact brand+model or shown-text key wins at once;
// otherwise a model key the text equals or ends with beats any prefix match, and ties go
// to the earlier entry.
function _matchModelIndex(text, entries) {
  const t = _normModelKey(text);
  if (!t) return -1;
  let best = -1, bestScore = 0;
  for (let i = 0; i < entries.length; i++) {
    const v = entries[i].value;
    if (!v || v === '__other__') continue;
    const parts = v.split('|');
    const m = _normModelKey(parts[1] || '');
    const bm = _normModelKey(parts[0] || '') + m;
    if (t === bm || t === _normModelKey(entries[i].text)) return i;
    let score = 0;
    if (m && (t === m || (m.length >= 3 && t.endsWith(m)))) score = 100 + m.length;
    else if (bm.length >= 5 && t.startsWith(bm)) score = bm.length;
    else if (m.length >= 4 && t.startsWith(m)) score = m.length;
    if (score > bestScore) { bestScore = score; best = i; }
  }
  return best;
}

function _findModelOption(text) {
  const sel = document.getElementById('f_model');
  if (!sel || !text) return null;
  const opts = sel.options;
  const entries = [];
  for (let i = 0; i < opts.length; i++) entries.push({ value: opts[i].value, text: opts[i].textContent });
  const i = _matchModelIndex(text, entries);
  return i < 0 ? null : opts[i];
}

function _brandCase(word) {
  const w = String(word == null ? '' : word);
  if (w.length <= 4) return w.toUpperCase();
  return w.charAt(0).toUpperCase() + w.slice(1).toLowerCase();
}

function _modelLabel(value) {
  const parts = String(value == null ? '' : value).split('|');
  const brand = parts[0] || '';
  const model = parts[1] || '';
  if (parts.length < 2) return '';
  if (!brand) return model;
  return _brandCase(brand) + ' ' + model;
}

function onModelSelect(value) {
  const other = document.getElementById('f_model_other');
  if (other) {
    other.style.display = value === '__other__' ? '' : 'none';
    if (value === '__other__') other.focus();
  }
  if (!value || value === '__other__') return;
  const g = parseFloat(String(value).split('|')[2]);
  const gain = document.getElementById('f_gain');
  if (Number.isFinite(g) && gain) gain.value = (Math.round(g * 10) / 10).toFixed(1);
  // The model's pattern fills the pattern choice (the user may change it before saving).
  const sel = document.getElementById('f_model');
  const opt = sel ? Array.from(sel.options).find(o => o.value === value) : null;
  const pattern = opt ? opt.getAttribute('data-pattern') : null;
  const choice = document.getElementById('f_pattern');
  if (pattern && choice) choice.value = pattern;
}
