// The words that name an input list's columns, in the languages engineers write their lists in
// (English, German, French, Italian, Spanish, Dutch; Swedish, Danish, Norwegian, Finnish, Polish,
// Czech, Hungarian), the unit a header names, and the header row
// of a table found by them. Pure: cells in, columns out.

import { hasOwn } from '../model/values.js';
import { _docText } from './docs-normalise.js';

// Every column the table import knows, tried in this order (a key is taken by its leftmost cell;
// a cell whose key is taken tries the keys after it). A word matches whole words of the cell, a
// word of one word its plural too; `start`: only at the start of the cell. `field` is what the
// review calls the column; `derived`: the plan works it out itself, so the column is named and
// not read.
export const _HEADER_WORDS = [
  { key: 'fromLeft', field: 'distance from the left edge', en: ['from left', 'left edge'], de: ['von links', 'abstand links'], fr: ['depuis la gauche', 'bord gauche'], it: ['da sinistra'], es: ['desde la izquierda'], nl: ['van links'] },
  { key: 'fromRight', field: 'distance from the right edge', en: ['from right', 'right edge'], de: ['von rechts', 'abstand rechts'], fr: ['depuis la droite', 'bord droit'], it: ['da destra'], es: ['desde la derecha'], nl: ['van rechts'] },
  { key: 'depth', field: 'depth', en: ['depth', 'onstage', 'on stage', 'upstage', 'z'], de: ['tiefe'], fr: ['profondeur'], it: ['profondità'], es: ['profundidad'], nl: ['diepte'] },
  { key: 'players', field: 'players', en: ['players', 'number of players', 'no of players'], de: ['spieler', 'anzahl spieler', 'besetzung'], fr: ['musiciens', 'nombre de musiciens', 'effectif'], it: ['musicisti', 'numero musicisti', 'organico'], es: ['músicos', 'número de músicos'], nl: ['spelers', 'aantal spelers', 'bezetting'] },
  { key: 'wanted', field: 'whether it is miked', en: ['mic ?', 'miked', 'mic y n'], de: ['mikro ?', 'mikrofon ?', 'mikrofoniert'], fr: ['micro ?', 'sonorisé'], it: ['micro ?', 'microfonato'], es: ['micro ?', 'microfoneado'], nl: ['microfoon ?', 'mic ?'] },
  { key: 'input', field: 'stage-box input', en: ['stage box', 'stagebox', 'box in', 'box input', 'box', 'sb', 'patch', 'snake'], de: ['stagebox', 'multicore', 'box'], fr: ['boîtier', 'boitier', 'boîte de scène', 'stagebox'], it: ['stagebox', 'stage box', 'cassetta palco'], es: ['caja de escenario', 'caja', 'stagebox'], nl: ['stagebox', 'stage box'] },
  { key: 'phantom', field: '+48 V', en: ['phantom', '+48', '+48 v', '48 v', '48v', 'p48'], de: ['phantom', 'phantomspeisung'], fr: ['fantôme', 'alim fantôme', 'alimentation fantôme'], it: ['phantom', 'alimentazione phantom', 'fantasma'], es: ['fantasma', 'alimentación fantasma', 'phantom'], nl: ['fantoom', 'fantoomvoeding', 'phantom'] },
  { key: 'preamp', field: 'preamp', en: ['preamp', 'pre amp', 'pre', 'mic pre', 'head amp', 'headamp'], de: ['vorverstärker', 'vorverst', 'preamp'], fr: ['préampli', 'preampli', 'préamplificateur', 'préamp'], it: ['preamplificatore', 'preamp'], es: ['preamplificador', 'previo'], nl: ['voorversterker'] },
  { key: 'ch', field: 'channel', start: true, en: ['ch', 'chan', 'channel', 'input', 'in', 'inp', '#', 'no', 'num', 'number', 'line'], de: ['kanal', 'kan', 'nr', 'eingang'], fr: ['voie', 'canal', 'entrée', 'n°', 'no'], it: ['canale', 'can', 'ingresso', 'n°', 'n'], es: ['canal', 'entrada', 'nº', 'n°', 'n'], nl: ['kanaal', 'ingang', 'nr'] },
  { key: 'height', field: 'height', en: ['height', 'ht', 'elevation', 'elev'], de: ['höhe', 'hoehe'], fr: ['hauteur', 'haut'], it: ['altezza'], es: ['altura'], nl: ['hoogte'] },
  { key: 'gain', field: 'gain', en: ['gain', 'trim'], de: ['verstärkung', 'gain'], fr: ['gain'], it: ['guadagno', 'gain'], es: ['ganancia'], nl: ['versterking', 'gain'] },
  { key: 'stand', field: 'stand', en: ['stand', 'mount', 'rig', 'rigging'], de: ['stativ', 'halterung'], fr: ['pied', 'support'], it: ['asta', 'supporto', 'stativo'], es: ['pie', 'soporte'], nl: ['statief', 'standaard'] },
  { key: 'comments', field: 'notes', en: ['notes', 'note', 'comment', 'remark', 'remarks'], de: ['bemerkung', 'bemerkungen', 'anmerkung', 'anmerkungen', 'notiz', 'notizen', 'kommentar', 'hinweis'], fr: ['remarque', 'remarques', 'notes', 'commentaire'], it: ['note', 'commenti', 'osservazioni'], es: ['notas', 'observaciones', 'comentarios'], nl: ['opmerking', 'opmerkingen', 'notities'] },
  { key: 'pattern', field: 'polar pattern', en: ['pattern', 'polar pattern', 'polar'], de: ['richtcharakteristik', 'charakteristik'], fr: ['directivité'], it: ['diagramma polare', 'polarità'], es: ['patrón polar', 'patrón'], nl: ['richtkarakteristiek', 'karakteristiek'] },
  { key: 'pad', field: 'pad', en: ['pad'], de: ['vordämpfung', 'dämpfung'], fr: ['atténuateur'], it: ['attenuatore'], es: ['atenuador'], nl: ['demping'] },
  { key: 'hpf', field: 'high-pass', en: ['high pass', 'highpass', 'hpf', 'low cut'], de: ['hochpass', 'trittschallfilter'], fr: ['passe haut', 'coupe bas'], it: ['passa alto'], es: ['paso alto', 'pasa altos'], nl: ['hoogdoorlaat', 'laagafsnijding'] },
  { key: 'aim', field: 'aim', en: ['aim'], de: ['ausrichtung'], fr: ['orientation'], it: ['orientamento'], es: ['orientación'], nl: ['richting'] },
  { key: 'tilt', field: 'tilt', en: ['tilt'], de: ['neigung'], fr: ['inclinaison'], it: ['inclinazione'], es: ['inclinación'], nl: ['helling'] },
  { key: 'delay', field: 'delay', derived: true, en: ['delay'], de: ['verzögerung', 'delay'], fr: ['retard', 'délai'], it: ['ritardo'], es: ['retardo', 'retraso'], nl: ['vertraging'] },
  { key: 'mic', field: 'microphone', en: ['mic', 'microphone', 'model', 'capsule', 'mic model'], de: ['mikrofon', 'mikro', 'mic'], fr: ['micro', 'microphone'], it: ['microfono', 'micro'], es: ['micrófono', 'micro'], nl: ['microfoon', 'mic'] },
  { key: 'source', field: 'source', en: ['source', 'instrument', 'name', 'desc', 'description', 'label', 'position', 'player', 'part'], de: ['quelle', 'instrument', 'name', 'bezeichnung', 'signal', 'stimme'], fr: ['source', 'instrument', 'nom', 'pupitre'], it: ['sorgente', 'fonte', 'strumento', 'nome', 'parte'], es: ['fuente', 'instrumento', 'nombre', 'parte'], nl: ['bron', 'instrument', 'naam', 'partij'] },
];
// The header words of Swedish, Danish, Norwegian, Finnish, Polish, Czech and Hungarian lists, by
// column: languages of their own of the entries above.
const _MORE_HEADER_WORDS = {
  ch: { sv: ['kanal', 'kan', 'nr'], da: ['kanal', 'nr'], no: ['kanal', 'nr'], fi: ['kanava', 'nro'], pl: ['kanał', 'nr', 'lp'], cs: ['kanál', 'č', 'čís', 'číslo'], hu: ['csatorna', 'sorszám', 'ssz'] },
  source: { sv: ['källa', 'instrument', 'namn', 'stämma'], da: ['kilde', 'instrument', 'navn', 'stemme'], no: ['kilde', 'instrument', 'navn', 'stemme'], fi: ['lähde', 'soitin', 'nimi', 'stemma'], pl: ['źródło', 'instrument', 'nazwa', 'głos'], cs: ['zdroj', 'nástroj', 'název', 'hlas'], hu: ['forrás', 'hangszer', 'név', 'szólam'] },
  mic: { sv: ['mikrofon', 'mik'], da: ['mikrofon'], no: ['mikrofon'], fi: ['mikrofoni'], pl: ['mikrofon'], cs: ['mikrofon'], hu: ['mikrofon'] },
  stand: { sv: ['stativ'], da: ['stativ'], no: ['stativ'], fi: ['jalusta', 'teline'], pl: ['statyw'], cs: ['stojan'], hu: ['állvány'] },
  height: { sv: ['höjd'], da: ['højde'], no: ['høyde'], fi: ['korkeus'], pl: ['wysokość'], cs: ['výška'], hu: ['magasság'] },
  phantom: { sv: ['fantommatning', 'fantom'], da: ['fantomfødning', 'fantom'], no: ['fantommating', 'fantom'], fi: ['phantomsyöttö', 'phantom'], pl: ['zasilanie', 'fantom'], cs: ['fantom', 'fantomové napájení'], hu: ['fantomtáp', 'fantom'] },
  preamp: { sv: ['förförstärkare'], da: ['forforstærker'], no: ['forforsterker'], fi: ['esivahvistin'], pl: ['przedwzmacniacz'], cs: ['předzesilovač'], hu: ['előerősítő'] },
  gain: { sv: ['förstärkning'], da: ['forstærkning'], no: ['forsterkning'], fi: ['vahvistus'], pl: ['wzmocnienie'], cs: ['zesílení'], hu: ['erősítés'] },
  comments: { sv: ['anmärkning', 'kommentar'], da: ['bemærkning', 'kommentar'], no: ['merknad', 'kommentar'], fi: ['huomautus', 'huomiot'], pl: ['uwagi', 'komentarz'], cs: ['poznámka', 'poznámky'], hu: ['megjegyzés'] },
  players: { sv: ['musiker'], da: ['musikere'], no: ['musikere'], fi: ['soittajat'], pl: ['muzycy'], cs: ['hráči'], hu: ['zenészek'] },
  depth: { sv: ['djup'], da: ['dybde'], no: ['dybde'], fi: ['syvyys'], pl: ['głębokość'], cs: ['hloubka'], hu: ['mélység'] },
};
export const _HEADER_LANGUAGES = ['en', 'de', 'fr', 'it', 'es', 'nl', 'sv', 'da', 'no', 'fi', 'pl', 'cs', 'hu'];

// A header cell as its words are compared: lower case, each run of other characters one space
// ("?" a word of its own), the unit in brackets left out.
function _headerSquash(text) {
  return _docText(text).normalize('NFC').toLowerCase()
    .replace(/\([^)]*\)|\[[^\]]*\]/g, ' ')
    .replace(/\?/g, ' ? ')
    .replace(/[^\p{L}\p{N}#+°?]+/gu, ' ')
    .trim();
}

// Each entry's words, squashed as cells are, with the languages that write each and the forms a
// cell may hold them in (a word of one word its plural too), each between spaces: made at the
// first table read, not while the page loads.
let _headerMatchers = null;

function _headerMatcherList() {
  if (!_headerMatchers) _headerMatchers = _HEADER_WORDS.map(_headerMatcher);
  return _headerMatchers;
}

function _headerMatcher(e) {
  const words = new Map();
  const more = hasOwn(_MORE_HEADER_WORDS, e.key) ? _MORE_HEADER_WORDS[e.key] : {};
  for (const lang of _HEADER_LANGUAGES) {
    for (const w of e[lang] || more[lang] || []) {
      const s = _headerSquash(w);
      if (!words.has(s)) words.set(s, []);
      words.get(s).push(lang);
    }
  }
  return {
    entry: e,
    words: Array.from(words, ([w, langs]) => ({ w, langs, forms: (w.includes(' ') || /[^\p{L}]/u.test(w) ? [w] : [w, w + 's']).map(f => ' ' + f + ' ') })),
  };
}

// The word of `m` that the squashed cell (`padded`: between spaces) holds, with its languages, or null.
function _headerWordIn(m, padded) {
  for (const { w, langs, forms } of m.words) {
    for (const f of forms) {
      if (m.entry.start ? padded.startsWith(f) : padded.includes(f)) return { word: w, langs };
    }
  }
  return null;
}

/** The entry of _HEADER_WORDS whose key is `key` (a second channel column's is the channel's). */
export function _headerEntry(key) {
  const k = key === 'ch2' ? 'ch' : key;
  return _HEADER_WORDS.find(e => e.key === k) || null;
}

/**
 * What each cell of a header row names: { map: key → column, cells: [{ key, langs } or null] }.
 * A second channel column ("Ch L" beside "Ch R", "A" and "B") is `ch2`.
 */
export function _headerCells(cells) {
  const map = {}, named = [];
  (cells || []).forEach((cell, idx) => {
    const t = _headerSquash(cell);
    named[idx] = null;
    if (!t) return;
    const padded = ' ' + t + ' ';
    for (const m of _headerMatcherList()) {
      const hit = _headerWordIn(m, padded);
      if (!hit) continue;
      let key = m.entry.key;
      // Every column the plan works out itself is named, however many the table has.
      if (m.entry.derived) {
        named[idx] = { key, langs: hit.langs };
        if (!hasOwn(map, key)) map[key] = idx;
        break;
      }
      if (hasOwn(map, key)) {
        if (key !== 'ch' || hasOwn(map, 'ch2')) continue;
        key = 'ch2';
      }
      map[key] = idx;
      named[idx] = { key, langs: hit.langs };
      break;
    }
  });
  return { map, cells: named };
}

/** The columns a header row names: key → column index. */
export function _tableColumns(cells) {
  return _headerCells(cells).map;
}

// The units a header may name, in its brackets or as its last word ("Höhe in m", "Height ft").
const _HEADER_UNITS = [
  ['m', ['m', 'metre', 'metres', 'meter', 'meters', 'mètre', 'mètres', 'metri', 'metro', 'metros']],
  ['cm', ['cm', 'zentimeter', 'centimètres', 'centimetri', 'centímetros', 'centimeter', 'centimetres']],
  ['ft', ['ft', 'feet', 'foot', 'fuß', 'fuss', 'pieds', 'piedi', 'pies', 'voet']],
  ['in', ['in', 'inch', 'inches', 'zoll', 'pouces', 'pollici', 'pulgadas', 'duim', '"', '″']],
];

/** The unit of length a header cell names: "m", "cm", "ft", "in", or '' for none. */
export function _headerUnit(text) {
  const t = _docText(text).normalize('NFC').toLowerCase();
  const said = [];
  for (const m of t.matchAll(/\(([^)]*)\)|\[([^\]]*)\]/g)) said.push(m[1] !== undefined ? m[1] : m[2]);
  const words = t.replace(/\([^)]*\)|\[[^\]]*\]/g, ' ').trim().split(/[\s,;:/]+/);
  if (words.length > 1) said.push(words[words.length - 1]);
  for (const s of said) {
    const first = s.trim().split(/[\s,;:/]+/)[0];
    for (const [unit, names] of _HEADER_UNITS) if (names.includes(first)) return unit;
  }
  return '';
}

// How many of the first rows a header is looked for in, and how many cells of each are weighed.
export const _HEADER_SEARCH_ROWS = 30;
const _HEADER_WIDEST = 256;

// A row of one text across several cells is a merged title, never a header.
function _titleRow(row) {
  const filled = row.map(c => _docText(c).trim()).filter(Boolean);
  return filled.length > 1 && filled.every(c => c === filled[0]);
}

/**
 * The header row of a table's rows, by what its cells name: of the first rows, the one naming the
 * most columns, at least two and a source or a microphone among them, with at least half its
 * filled cells named (a merged title is none); -1 when there is none.
 */
export function _findHeaderRow(rows) {
  let best = -1, bestScore = 0;
  const n = Math.min(_HEADER_SEARCH_ROWS, rows.length);
  for (let r = 0; r < n; r++) {
    // A header names its columns within its first cells; a row as wide as a sheet is weighed by them.
    const row = Array.isArray(rows[r]) ? rows[r].slice(0, _HEADER_WIDEST) : null;
    if (!row || _titleRow(row)) continue;
    const { map, cells } = _headerCells(row);
    const keys = Object.keys(map);
    if (keys.length < 2 || !(hasOwn(map, 'source') || hasOwn(map, 'mic'))) continue;
    const named = cells.filter(Boolean).length;
    const filled = row.filter(c => _docText(c).trim() !== '').length;
    if (named * 2 < filled) continue;
    if (named > bestScore) { best = r; bestScore = named; }
  }
  return best;
}
