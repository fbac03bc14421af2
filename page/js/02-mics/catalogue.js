// The edit form's model choice (#f_model), made from the catalogue (MIC_CATALOGUE in
// js/01-session/catalogue.js): each option's value is "BRAND|model|gain". Choosing a model fills the
// gain and the pattern choice; catalogue values turn back into display texts here.

// Fills the model choice with the catalogue's makers and models, between its first option (none
// chosen) and its last ("Other…"). Made again from the table each time, so a page file saved with
// the choice filled opens with it filled once.
import { MIC_CATALOGUE, MIC_CATALOGUE_MAKERS, catalogueMakerName } from '../model/catalogue.js';

let _modelChoiceMade = false;

/** Makes the model choice's options once: the start leaves them until its load event has passed, the form's first filling makes them sooner. */
export function _modelChoiceReady() {
  if (_modelChoiceMade) return;
  _modelChoiceMade = true;
  _fillModelChoice();
}

function _fillModelChoice() {
  const sel = document.getElementById('f_model');
  if (!sel) return;
  for (const g of Array.from(sel.querySelectorAll('optgroup'))) g.remove();
  const other = sel.querySelector('option[value="__other__"]');
  for (const [maker] of MIC_CATALOGUE_MAKERS) {
    const group = document.createElement('optgroup');
    group.label = maker;
    for (const e of MIC_CATALOGUE) {
      if (e.maker !== maker) continue;
      const o = document.createElement('option');
      o.value = e.value;
      o.textContent = e.text;
      group.appendChild(o);
    }
    sel.insertBefore(group, other);
  }
}

export function _brandCase(word) {
  const w = String(word == null ? '' : word);
  if (w.length <= 4) return w.toUpperCase();
  return w.charAt(0).toUpperCase() + w.slice(1).toLowerCase();
}

// The model text of a choice's value: the maker as the catalogue spells it, then the model.
export function _modelLabel(value) {
  const parts = String(value == null ? '' : value).split('|');
  const brand = parts[0] || '';
  const model = parts[1] || '';
  if (parts.length < 2) return '';
  if (!brand) return model;
  return (catalogueMakerName(brand) || _brandCase(brand)) + ' ' + model;
}

// The form's gain hint: where the figure in the field came from ('' when the user typed it).
export function _setGainHint(text) {
  const hint = document.getElementById('f_gain_hint');
  if (hint) hint.textContent = text;
}

/** Typing in the gain field: the figure is the user's own now. */
export function gainTyped() {
  _setGainHint('');
}

export function onModelSelect(value) {
  const other = document.getElementById('f_model_other');
  if (other) {
    other.style.display = value === '__other__' ? '' : 'none';
    if (value === '__other__') other.focus();
  }
  if (!value || value === '__other__') return;
  const entry = MIC_CATALOGUE.find(e => e.value === value);
  // The model's starting gain fills the gain field, and the hint beside it says where it came from.
  const g = parseFloat(String(value).split('|')[2]);
  const gain = document.getElementById('f_gain');
  if (Number.isFinite(g) && gain) {
    gain.value = (Math.round(g * 10) / 10).toFixed(1);
    _setGainHint('a starting figure from the ' + (entry ? entry.text : _modelLabel(value)) + '\u2019s sensitivity');
  }
  // The model's pattern fills the pattern choice (the user may change it before saving).
  const choice = document.getElementById('f_pattern');
  if (entry && entry.pattern && choice) choice.value = entry.pattern;
}
