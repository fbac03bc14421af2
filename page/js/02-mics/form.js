// The microphone edit form: filling it from a microphone, writing it back with
// validation (one undo entry, one toast listing what was kept or clamped), closing it,
// the stand "Other…" field and the random colour.

const _MIC_FORM_ENTER_FIELDS = ['f_ch', 'f_name', 'f_model_other', 'f_preamp', 'f_gain',
  'f_stand_other', 'f_height', 'f_notes', 'f_x', 'f_z'];

// The form's text fields and the members they fill: each takes at most the characters the record
// keeps (_MIC_STR_MAX), so that nothing typed is cut when the session is read again.
const _MIC_FORM_TEXT_FIELDS = [['f_name', 'name'], ['f_model_other', 'model'], ['f_preamp', 'preamp'],
  ['f_stand_other', 'stand'], ['f_notes', 'notes']];

function _limitMicForm() {
  for (const [id, member] of _MIC_FORM_TEXT_FIELDS) {
    const el = document.getElementById(id);
    if (el) el.maxLength = _MIC_STR_MAX[member];
  }
}

let _editColorFilled = '';       // what the colour picker was filled with

function _fv(id) {
  const el = document.getElementById(id);
  return el ? el.value : '';
}

function _setFv(id, v) {
  const el = document.getElementById(id);
  if (el) el.value = v;
}

// A field's text for a record value: missing, empty and zero read as an empty field.
function _formText(v) {
  return (v == null || v === '' || v === 0) ? '' : String(v);
}

function _fillStand(stand) {
  const sel = document.getElementById('f_stand');
  const other = document.getElementById('f_stand_other');
  if (!sel) return;
  const s = String(stand == null ? '' : stand).trim();
  let pick = s ? null : '';
  if (s) {
    for (let i = 0; i < sel.options.length; i++) {
      const v = sel.options[i].value;
      if (v && v !== '__other__' && v.toLowerCase() === s.toLowerCase()) { pick = v; break; }
    }
  }
  if (pick !== null) {
    sel.value = pick;
    if (other) { other.style.display = 'none'; other.value = ''; }
  } else {
    sel.value = '__other__';
    if (other) { other.style.display = 'block'; other.value = String(stand); }
  }
}

// The colour picker holds only #rrggbb; shorter and longer hex forms are widened or
// cut to the nearest colour it can show.
function _pickerColor(c) {
  const m = /^#([0-9a-f]{3,8})$/i.exec(String(c || ''));
  if (!m) return MIC_DEFAULT_COLOR;
  const h = m[1].toLowerCase();
  if (h.length === 3 || h.length === 4) return '#' + h[0] + h[0] + h[1] + h[1] + h[2] + h[2];
  if (h.length === 6 || h.length === 8) return '#' + h.slice(0, 6);
  return MIC_DEFAULT_COLOR;
}

function _fillModel(model) {
  const sel = document.getElementById('f_model');
  const other = document.getElementById('f_model_other');
  if (!sel) return;
  const text = String(model == null ? '' : model);
  const opt = _findModelOption(text);
  if (opt) sel.value = opt.value;
  else sel.value = text ? '__other__' : '';
  if (other) {
    const isOther = sel.value === '__other__';
    other.style.display = isOther ? '' : 'none';
    other.value = isOther ? text : '';
  }
  _editModelInitial = sel.value;
}

function selectMic(id) {
  try {
    const sp = document.getElementById('sidePanel');
    if (sp && sp.classList.contains('docked') && typeof window._panelDock === 'function') window._panelDock(false);
  } catch (e) { /* layout only */ }
  if (id !== editingId) _disarmDelete();
  setSelection({ mic: id, editing: id, chair: null });
  const m = _micById(id);
  if (!m) return;
  toScreen('selectionBar', true, 'Microphone', 'CH' + _chShown(m) + ' — ' + (m.name || 'Mic'));

  const form = document.getElementById('editForm');
  if (form) form.style.display = 'block';
  const title = document.getElementById('editFormTitle');
  if (title) title.textContent = 'Edit — ' + (m.name || 'Microphone');
  _setFv('f_ch', _formText(m.ch));
  _setFv('f_name', _formText(m.name));
  _setFv('f_preamp', _formText(m.preamp));
  _setFv('f_gain', _formText(m.gain));
  _setFv('f_notes', _formText(m.notes));
  _setFv('f_height', (m.height == null || m.height === 0 || m.height === '') ? '' : formatHeightDisp(m.height));
  try { _syncHeightHint(); } catch (e) { /* hint only */ }
  _syncEditPosFields(m);
  _fillStand(m.stand);
  _editColorFilled = _pickerColor(m.color || MIC_DEFAULT_COLOR);
  _setFv('f_color', _editColorFilled);
  _fillModel(m.model);

  if (!_syncMicListSelection()) renderMicList();
  toScreen('stage');
  toScreen('tab', 'mics');
}

// A microphone's channel as the form's notices show it: "?" when it has none.
function _chShown(m) {
  return (m.ch === '' || m.ch == null) ? '?' : String(m.ch);
}

function saveMic() {
  const m = _micById(editingId);
  if (!m) return;
  const before = _copy(m);
  const warn = [];

  const chText = _fv('f_ch').trim();
  const noCh = m.ch === '' || m.ch == null;
  if (!chText) {
    warn.push(noCh ? 'still no channel' : 'channel kept as ' + m.ch);
  } else {
    const c = parseInt(chText, 10);
    if (c > 0) m.ch = c;
    else warn.push('"' + chText + '" isn’t a channel number — ' + (noCh ? 'still no channel' : 'kept ' + m.ch));
  }

  const name = _fv('f_name').trim();
  if (!name) warn.push('name kept as "' + (m.name == null ? '' : m.name) + '"');
  else m.name = name;

  const modelSel = _fv('f_model');
  if (modelSel === '__other__') {
    const typed = _fv('f_model_other').trim();
    if (typed) m.model = typed;
  } else if (modelSel && modelSel !== _editModelInitial) {
    m.model = _modelLabel(modelSel);
  }

  m.preamp = _fv('f_preamp');
  const g = parseFloat(_fv('f_gain'));
  m.gain = Number.isFinite(g) ? g : '';
  m.stand = getStandValue();

  const hText = _fv('f_height').trim();
  if (!hText) {
    m.height = 6;
  } else {
    const h = parseHeightInput(hText);
    if (Number.isFinite(h)) m.height = fromDisp(h);
    else warn.push('height "' + hText + '" not understood — kept ' + formatHeightDisp(m.height));
  }

  m.notes = _fv('f_notes');

  const xText = _fv('f_x').trim();
  const xv = parseHeightInput(xText);
  if (!Number.isFinite(xv)) {
    if (xText) warn.push('position "' + xText + '" not understood');
  } else {
    const ft = fromDisp(xv);
    const c = Math.max(-MIC_X_MAX, Math.min(MIC_X_MAX, ft));
    if (Math.abs(c - ft) > 0.01) warn.push('kept on the stage (left/right)');
    m.x = c;
  }
  const zText = _fv('f_z').trim();
  const zv = parseHeightInput(zText);
  if (!Number.isFinite(zv)) {
    if (zText) warn.push('depth "' + zText + '" not understood');
  } else {
    const ft = fromDisp(zv);
    const c = Math.max(MIC_Z_MIN, Math.min(MIC_Z_MAX, ft));
    if (Math.abs(c - ft) > 0.01) warn.push('depth limited to ' + formatHeightDisp(c));
    m.z = c;
  }

  // An untouched picker keeps the record's colour (a lower-case #rrggbb of it when it has one).
  const picked = _fv('f_color');
  if (picked && picked !== _editColorFilled) m.color = picked;
  else if (/^#[0-9a-f]{6}$/i.test(String(m.color || ''))) m.color = String(m.color).toLowerCase();
  else if (!m.color) m.color = picked || MIC_DEFAULT_COLOR;

  _setFv('f_ch', _formText(m.ch));
  _setFv('f_name', m.name == null ? '' : m.name);
  _setFv('f_height', m.height === 0 ? '' : formatHeightDisp(m.height));
  try { _syncHeightHint(); } catch (e) { /* hint only */ }
  _syncEditPosFields(m);

  // Every member either record has: a member an older record lacks counts once the form gives it
  // a value, not when the form only fills it with its blank.
  const changed = [...new Set([...Object.keys(before), ...Object.keys(m)])]
    .some(k => before[k] !== m[k] && !(before[k] === undefined && m[k] === ''));
  const title = document.getElementById('editFormTitle');
  if (title) title.textContent = 'Edit — ' + (m.name || 'Microphone');
  try { updatePosNote(m.x, m.z); } catch (e) { /* note only */ }
  _commitEdit(changed ? { type: 'edit-mic', before: before, after: _copy(m) } : null, { mics: true });

  const head = 'CH' + _chShown(m) + ' · ' + (m.name || 'Mic') + ' saved';
  if (warn.length) toast(head + ' — ' + warn.join('; '), 'info', 5000);
  else toast(head, 'ok', 2000);
}

// Hides the edit form (the selection and the form's contents stay as they are).
function _hideEditForm() {
  const f = document.getElementById('editForm');
  if (f) f.style.display = 'none';
}

function cancelEdit() {
  _disarmDelete();
  setSelection({ mic: null, editing: null });
  toScreen('selectionBar', false);
  const form = document.getElementById('editForm');
  if (form) form.style.display = 'none';
  if (!_syncMicListSelection()) renderMicList();
  toScreen('stage');
}

// HSL (h in degrees, s and l in 0..1) to "#rrggbb".
function _hslHex(h, s, l) {
  const a = s * Math.min(l, 1 - l);
  const f = function (n) {
    const k = (n + h / 30) % 12;
    const c = l - a * Math.max(Math.min(k - 3, 9 - k, 1), -1);
    return Math.round(c * 255).toString(16).padStart(2, '0');
  };
  return '#' + f(0) + f(8) + f(4);
}

function randomMicColor() {
  const h = Math.floor(Math.random() * 360);
  const s = 55 + Math.floor(Math.random() * 30);
  const l = 55 + Math.floor(Math.random() * 20);
  _setFv('f_color', _hslHex(h, s / 100, l / 100));
}

// The unit-dependent labels of the form, the read-out and Settings, then the lists and the stage.
function _syncHeightHint() {
  const hint = document.getElementById('f_height_hint');
  if (!hint) return;
  const field = document.getElementById('f_height');
  const raw = field ? field.value : '';
  const v = parseHeightInput(raw);
  hint.textContent = (!useMetric && raw.trim() !== '' && Number.isFinite(v) && raw.indexOf("'") < 0) ? '= ' + ftIn(v) : '';
}

function applyMetricUI() {
  try {
    const cd = document.getElementById('coordDisplay');
    if (cd && (!cd.textContent || cd.textContent.startsWith('Stage '))) toScreen('coordIdle');
  } catch (e) { /* read-out only */ }
  const studio = VENUE === 'studio';
  const lx = document.getElementById('label_x');
  if (lx) {
    lx.innerHTML = 'X — from centre <span class="lbl-hint">(' +
      (studio ? '+ = right · − = left of the centre line' : '+ = right · − = left, as seen from the audience') +
      (useMetric ? ', metres' : '') + ')</span>';
  }
  const lz = document.getElementById('label_z');
  if (lz) {
    const unit = useMetric ? '(m)' : '(ft)';
    lz.innerHTML = studio
      ? 'Z — from the front line ' + unit + ' <span class="lbl-hint">0 = the line · negative = in front of it</span>'
      : 'Z — from the stage edge ' + unit + ' <span class="lbl-hint">0 = stage edge · negative = into the audience</span>';
  }
  const lh = document.getElementById('label_height');
  if (lh) {
    lh.innerHTML = (useMetric ? 'Height (m)' : 'Height (ft / ft\'in")') + ' <span class="lbl-hint" id="f_height_hint"></span>';
  }
  try { _syncHeightHint(); } catch (e) { /* hint only */ }
  const cb = document.getElementById('settingsMetric');
  if (cb) cb.checked = useMetric;
  renderMicList();
  _renderUnlessHeld(renderInputTable, 'tab-export');
  toScreen('stage');
}

function getStandValue() {
  const sel = document.getElementById('f_stand');
  if (!sel) return '';
  if (sel.value === '__other__') {
    const other = document.getElementById('f_stand_other');
    return (other ? other.value.trim() : '') || 'Other';
  }
  return sel.value;
}

// What this file sets going while the page loads (called from start.js).
function _wireForm() {
  document.addEventListener('keydown', function (ev) {
    if (ev.key !== 'Enter' || !ev.target || _MIC_FORM_ENTER_FIELDS.indexOf(ev.target.id) < 0) return;
    ev.preventDefault();
    saveMic();
  });
}
