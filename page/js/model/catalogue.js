// The microphone catalogue: the models the edit form offers, with the gain its value carries and
// the polar pattern each maker publishes (one of the texts of MIC_PATTERNS; a switchable model's
// usual setting; none where no data sheet gives one). The form's model choice is made from it, the
// table import and the form match free model texts against it, and a microphone that names a
// catalogue model but has no pattern of its own takes the model's (micPatternSource).

// [maker as the value writes it, maker as shown, [[model, gain dB, pattern?], …]], in the choice's order.
// The maker as shown is how every output spells it; the gain is a starting figure worked out from
// the model's published sensitivity, which the form fills in when the model is chosen and names.
export const MIC_CATALOGUE_MAKERS = Object.freeze([
  ['SCHOEPS', 'Schoeps', [
    ['MK2', 28.89, 'omni'], ['MK2H', 28.89, 'omni'], ['MK2S', 30.58, 'omni'], ['MK4', 29.98, 'cardioid'],
    ['MK5 (omni)', 31.92, 'omni'], ['MK5 (card)', 30.58, 'cardioid'], ['MK8', 31.92, 'figure-8'],
    ['MK21', 30.58, 'wide cardioid'], ['MK22', 29.98, 'wide cardioid'], ['MK41', 29.42, 'supercardioid'],
    ['BLM3', 29.42, 'omni'],
  ]],
  ['DPA', 'DPA', [
    ['4006', 33.5, 'omni'], ['4006-TL', 22.62, 'omni'], ['4006A', 21.46, 'omni'],
    ['4011-TL', 33.5, 'cardioid'], ['4011A', 33.5, 'cardioid'], ['4015-TL', 33.5, 'wide cardioid'],
    ['4015A', 33.5, 'wide cardioid'], ['4018A', 31.92, 'supercardioid'], ['4023', 36.6, 'cardioid'],
    ['4027', 36.6], ['4041-SP', 16.6, 'omni'], ['4053', 23.96, 'omni'], ['4060', 27.48, 'omni'],
    ['4099', 37.94, 'supercardioid'], ['4017mkII', 23.96, 'supercardioid'],
  ]],
  ['NEUMANN', 'Neumann', [
    ['KM120', 31.92, 'figure-8'], ['KM130', 31.92, 'omni'], ['KM131', 31.92, 'omni'], ['KM133', 29.98, 'omni'],
    ['KM140', 29.98, 'cardioid'], ['KM143', 29.98, 'wide cardioid'], ['KM145', 30.58, 'cardioid'],
    ['KM150', 33.5, 'hypercardioid'], ['KM183', 31.92, 'omni'], ['KM184', 29.98, 'cardioid'],
    ['KM185', 33.5, 'hypercardioid'], ['TLM103', 26.27, 'cardioid'], ['TLM170', 35.44, 'cardioid'],
    ['TLM193', 28.39, 'cardioid'], ['TLM U47 FET', 35.44, 'cardioid'], ['KMR81i', 28.39, 'supercardioid'],
    ['KMR82i', 27.06, 'supercardioid'], ['KMS105', 40.44, 'supercardioid'],
  ]],
  ['SENNHEISER', 'Sennheiser', [
    ['MKH20', 25.54, 'omni'], ['MKH800', 21.46, 'cardioid'], ['MKH800 TWIN', 21.46, 'cardioid'],
    ['MKH 8020', 23.67, 'omni'], ['MKH 8040', 27.48, 'cardioid'], ['MKH 8050', 27.48, 'supercardioid'],
    ['MKH 8090', 27.48, 'wide cardioid'],
  ]],
  ['AKG', 'AKG', [
    ['414XLS', 26.27, 'cardioid'], ['414XLII', 26.27, 'cardioid'], ['414B/ULS', 31.56, 'cardioid'],
  ]],
  ['SHURE', 'Shure', [
    ['KSM27', 30.5, 'cardioid'], ['KSM32', 29.42, 'cardioid'], ['KSM42', 30.52, 'cardioid'],
    ['KSM44A (omni)', 30.09, 'omni'], ['KSM44A (card)', 24.02, 'cardioid'], ['KSM44A (bi-dir)', 28.99, 'figure-8'],
    ['KSM141', 30.52, 'cardioid'], ['KSM137', 30.52, 'cardioid'], ['SM27', 30.5, 'cardioid'],
    ['SM57', 49.53, 'cardioid'], ['SM58', 48.16, 'cardioid'], ['KSM353', 47.01, 'figure-8'],
    ['BETA 52a', 57.94, 'supercardioid'],
  ]],
  ['ROYER', 'Royer', [
    ['SF-1', 45.54, 'figure-8'], ['SF-2', 31.49, 'figure-8'], ['R101', 41.46, 'figure-8'],
    ['R-121', 43.4, 'figure-8'],
  ]],
  ['SANKEN', 'Sanken', [
    ['CU-41', 36.6, 'cardioid'], ['CU-100K', 21.5, 'omni'],
  ]],
  ['BEYER', 'Beyerdynamic', [
    ['M88', 44.25, 'hypercardioid'],
  ]],
  ['JOSEPHSON', 'Josephson', [
    ['C42', 34.91, 'cardioid'],
  ]],
  ['CROWN', 'Crown', [
    ['PCC 160', 26.65, 'supercardioid'],
  ]],
  ['EXTINCT', 'Extinct', [
    ['BM9', 42.62, 'figure-8'],
  ]],
].map(Object.freeze));

/**
 * Every catalogue model as { value, text, maker, pattern }: `value` is "MAKER|model|gain" (what the
 * form's choice holds), `text` what the choice shows, `pattern` a pattern text or ''.
 */
export const MIC_CATALOGUE = Object.freeze(MIC_CATALOGUE_MAKERS.flatMap(([maker, shown, models]) =>
  models.map(([model, gain, pattern]) => Object.freeze({
    value: maker + '|' + model + '|' + gain, text: shown + ' ' + model, maker, pattern: pattern || '' }))));

/** A catalogue maker's name as every output spells it ("Schoeps"; "Beyerdynamic" for BEYER); '' for none. */
export function catalogueMakerName(maker) {
  const row = MIC_CATALOGUE_MAKERS.find(r => r[0] === maker);
  return row ? row[1] : '';
}

// The words an earlier catalogue put after a model to tell its generations apart ("4006A (new)"):
// the model's own name tells them apart, and no output writes them.
const _MODEL_AGE_RE = /\s*\((?:new|old|oldest)\)/gi;

/** A model text as the lists write it: without an earlier catalogue's "(new)" or "(old)". */
export function modelText(text) {
  return String(text == null ? '' : text).replace(_MODEL_AGE_RE, '').trim();
}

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

// The texts matched so far, since every stage frame and card asks again for the same few models.
const _catalogueMatches = new Map();

/** The catalogue entry a model text names (see _matchModelIndex), or null. */
export function catalogueModel(text) {
  const key = String(text == null ? '' : text);
  if (!key.trim()) return null;
  if (_catalogueMatches.has(key)) return _catalogueMatches.get(key);
  const i = _matchModelIndex(key, MIC_CATALOGUE);
  const entry = i < 0 ? null : MIC_CATALOGUE[i];
  if (_catalogueMatches.size >= 4096) _catalogueMatches.clear();
  _catalogueMatches.set(key, entry);
  return entry;
}

/**
 * Where a microphone's polar pattern comes from: { text, fromModel }. Its own `pattern` when it has
 * one (a text of the user's own included), else the pattern its catalogue model publishes
 * (fromModel true), else { text: '', fromModel: false }. Nothing is written to the record: the
 * model's pattern holds until the pattern is edited.
 */
export function micPatternSource(m) {
  const text = micPattern(m);
  return { text, fromModel: text !== '' && text !== (m && m.pattern) };
}

/** A microphone's polar pattern text: its own, else its catalogue model's; '' when neither. */
export function micPattern(m) {
  const own = m && typeof m.pattern === 'string' ? m.pattern : '';
  if (own.trim()) return own;
  const entry = m ? catalogueModel(m.model) : null;
  return entry ? entry.pattern : '';
}

/**
 * The preamps whose gain range a microphone's gain is held to, as [the words that name it in a
 * preamp's text, the preamp as the notices name it, its gain range in dB ([lowest, highest]),
 * where that range comes from], each range its maker's published figure: a preamp whose figure is
 * not at hand is left out rather than given a guessed range.
 */
export const PREAMP_GAINS = Object.freeze([
  [/\b1073\b/, 'Neve 1073', [20, 80], 'the maker\u2019s: a gain switch of +20 to +80 dB in 5 dB steps'],
].map(Object.freeze));

/**
 * The preamp a microphone's preamp text names, as { name, range, source } (see PREAMP_GAINS), or
 * null for a text that names none of them ("M701-3", "", a console's channel).
 */
export function preampGainRange(preamp) {
  const t = String(preamp == null ? '' : preamp).toLowerCase();
  const row = t ? PREAMP_GAINS.find(r => r[0].test(t)) : null;
  return row ? { name: row[1], range: row[2], source: row[3] } : null;
}

/**
 * The stands the edit form offers, in its order, each as a plan in feet names it and, where that
 * name carries a figure in feet (a light stand's reach), as a plan in metres names it: the reach
 * in metres to the decimetre, as its maker's metric sheets give it. A record keeps the name in
 * feet; every view writes it in the plan's units (standName).
 */
export const MIC_STANDS = Object.freeze([
  ['Regular Boom'], ['Short Boom'], ['Medium Boom'],
  ["Manfrotto 12'", 'Manfrotto 3.7 m'], ["Manfrotto 11'", 'Manfrotto 3.4 m'],
  ['Suspended / Flown'], ['Hanger'], ['Clamp'], ['Floor stand'],
].map(Object.freeze));

/** The row of MIC_STANDS whose name, in either units, is `stand` (any case, spaces trimmed); null for any other text. */
export function catalogueStand(stand) {
  const t = String(stand == null ? '' : stand).trim().toLowerCase();
  return t ? MIC_STANDS.find(row => row.some(name => name.toLowerCase() === t)) || null : null;
}

/**
 * A stand's name in a plan's units (`metric`): a stand of MIC_STANDS named by a figure as those
 * units name it; any other text as given.
 */
export function standName(stand, metric) {
  const row = catalogueStand(stand);
  if (!row || !row[1]) return stand;
  return metric ? row[1] : row[0];
}
