// Small normalisers for transcribed input-list rows: ditto marks, feet and inches, the maker in
// front of a model, stand wording, the default height of a stand and the comparison key of labels.
// All pure: values in, values out (the maker completion also asks the model catalogue).

// A ditto mark at the start of a cell; what follows it (trimmed) is an addition to the value above.
import { textOf } from '../model/text.js';
import { catalogueMakerName, catalogueModel, catalogueStand } from '../model/catalogue.js';
import { isFlownStand } from '../model/records.js';

const _DITTO_RE = /^\s*(\/{2,}|〃|"|''|ditto\b|do\.(?=\s|$)|same\b)\s*/i;
const _DITTO_FIELDS = ['mic', 'stand', 'preamp', 'fader', 'gain', 'height', 'comments'];

const _MIC_BRANDS = ['Schoeps', 'DPA', 'Neumann', 'Sennheiser', 'AKG', 'Shure', 'Royer', 'Sanken',
  'Beyerdynamic', 'Josephson', 'Crown', 'AEA', 'Coles', 'Earthworks', 'Audio-Technica', 'Gefell',
  'Microtech Gefell', 'Telefunken', 'Soundfield', 'Rode', 'Bock', 'Coutant', 'Line Audio', 'Ehrlund',
  'Brauner', 'Mojave', 'Wunder', 'Stam'];

// Makers recognised by the start of a model name, tried in order.
const _BRAND_PREFIX = [
  ['Sennheiser', /^mkh|^me ?\d|^md ?\d|^e ?\d{3}\b/i],
  ['Neumann', /^(km|tlm|kms|kmr|u ?\d{2}|m ?1[45]\d)/i],
  ['Schoeps', /^(mk ?\d|cmc|ccm|blm|v4\b)/i],
  ['DPA', /^(4\d{3}|d:?(?:dicate|facto|vote|screet))/i],
  ['Royer', /^(sf-?\d|r-?1\d{2}\b)/i],
  ['Shure', /^(ksm|sm ?\d|beta ?\d)/i],
  ['AKG', /^(c ?414|414|c ?451|c ?12\b)/i],
  ['Sanken', /^(cu-?\d|cos-?\d)/i],
  ['Beyerdynamic', /^(m ?160|m ?130|m ?88|m ?201)/i],
  ['AEA', /^(r ?44|r ?84|r ?88|n ?22|ku ?4)/i],
];

// A cell as text: null and missing give "", numbers and the like their text form.
export function _docText(v) { return v === null || v === undefined ? '' : textOf(v); }
function _docSquash(v) { return _docText(v).trim().replace(/\s+/g, ' '); }

export function _docResolveDitto(rows) {
  const above = {};
  for (const f of _DITTO_FIELDS) above[f] = '';
  return (Array.isArray(rows) ? rows : []).map(row => {
    const out = Object.assign({}, row, { _extra: [] });
    for (const f of _DITTO_FIELDS) {
      const cell = _docText(row ? row[f] : '').trim();
      const m = _DITTO_RE.exec(cell);
      const isDitto = !!m && (m[1] !== '"' || cell.length <= 2);
      let value = cell;
      if (isDitto) {
        const add = cell.slice(m[0].length).trim();
        if (f === 'stand') {
          value = above.stand;
          if (add) out._extra.push(add);
        } else if (f === 'comments' && add) {
          value = above.comments ? above.comments + '; ' + add : add;
        } else {
          value = add ? (above[f] ? above[f] + ' ' + add : add) : above[f];
        }
      }
      out[f] = value;
      if (value !== '') above[f] = value;
    }
    return out;
  });
}

const _FT_NUM = '(\\d+(?:\\.\\d+)?)';
const _FT_FORMS = [
  // feet, then optional inches
  [new RegExp('^' + _FT_NUM + ' ?(?:\'|ft\\.?|feet|foot)(?: ?' + _FT_NUM + ' ?(?:"|inches|inch|in\\.?)?)?$', 'i'),
    m => +m[1] + (m[2] ? +m[2] / 12 : 0)],
  [/^(\d+) ?- ?(\d{1,2})$/, m => +m[1] + +m[2] / 12],
  [new RegExp('^' + _FT_NUM + ' ?(?:"|inches|inch|in\\.?)$', 'i'), m => +m[1] / 12],
  [new RegExp('^' + _FT_NUM + ' ?m$', 'i'), m => +m[1] / 0.3048],
  [new RegExp('^' + _FT_NUM + ' ?cm$', 'i'), m => +m[1] / 30.48],
  [new RegExp('^' + _FT_NUM + '$'), m => (+m[1] <= 30 ? +m[1] : +m[1] / 12)],
  [new RegExp(_FT_NUM + '\' ?' + _FT_NUM + '?'), m => +m[1] + (m[2] ? +m[2] / 12 : 0)],
];

// A length written by hand, in feet; null when it cannot be read. A decimal comma between digits
// ("2,5") reads as a decimal point, as spreadsheets in many countries write it.
export function _parseFtIn(value) {
  if (value === null || value === undefined) return null;
  const t = textOf(value).trim()
    .replace(/[’‘′`´]/g, "'").replace(/[”“″]/g, '"')
    .replace(/\s+/g, ' ')
    .replace(/(\d),(\d)/g, '$1.$2');
  if (!t) return null;
  for (const [re, fn] of _FT_FORMS) {
    const m = re.exec(t);
    if (m) return fn(m);
  }
  return null;
}

export function _docCanonModel(text) {
  const t = _docSquash(text);
  if (!t) return '';
  const low = t.toLowerCase();
  for (const b of _MIC_BRANDS) {
    const bl = b.toLowerCase();
    if (low === bl || low.startsWith(bl + ' ')) return t;
  }
  for (const b of _MIC_BRANDS) {
    if (low.endsWith(' ' + b.toLowerCase())) return b + ' ' + t.slice(0, t.length - b.length).trim();
  }
  let maker = '';
  for (const [b, re] of _BRAND_PREFIX) if (re.test(t)) { maker = b; break; }
  if (!maker) {
    const entry = catalogueModel(t);
    const word = entry ? entry.maker : '';
    if (word && word !== 'EXTINCT') maker = catalogueMakerName(word);
  }
  return maker ? maker + ' ' + t : t;
}

export function _docCanonStand(text, keep) {
  const t = _docSquash(text);
  if (!t) return '';
  if (!keep && /hang|flown|\bfly\b|suspend|winch|rigg|ceiling|cable|motor/i.test(t)) return 'Suspended / Flown';
  const known = catalogueStand(t);
  if (known) return known[0];
  return t.replace(/(^| )([a-z])/g, (_, sp, c) => sp + c.toUpperCase());
}

export function _docDefaultHeight(stand) {
  if (isFlownStand(stand)) return 12;
  const s = _docText(stand);
  if (/short/i.test(s)) return 5;
  if (/tall|manfrotto|tower/i.test(s)) return 8;
  return 7;
}

export function _docNorm(value) {
  return _docText(value).toLowerCase().replace(/[^a-z0-9]/g, '');
}

// A gain cell as a number of dB: the first number in it ("40/45" gives 40, "+45 dB" 45, "34,5"
// 34.5). `note` keeps the cell's own text when it says more than that one number, so that a
// range or a word ("high") is not lost; empty when the cell is a plain number of dB.
export function _docGain(text) {
  const t = _docSquash(text);
  if (!t) return { gain: '', note: '' };
  const m = /[-+]?\d+(?:[.,]\d+)?/.exec(t);
  let gain = '';
  if (m) {
    // A sign counts only when it stands right before the digits and starts the cell or a word.
    let s = m[0];
    if (/^[-+]/.test(s) && m.index > 0 && /[\w.]/.test(t.charAt(m.index - 1))) s = s.slice(1);
    const n = Number(s.replace(',', '.'));
    if (Number.isFinite(n)) gain = n;
  }
  const plain = /^[-+]?\d+(?:[.,]\d+)?(?: ?dB)?$/i.test(t);
  return { gain, note: plain ? '' : 'Gain ' + t };
}
