// The symbols the page shows (arrows, signs, pictographs: every code point from U+2100 on) and
// the page's own font that draws them.
//
// The page's texts keep their symbols ("⬇ Import Channels…"), but no system font draws them: a
// small monochrome subset, made by tools/make-symbol-font from fonts with permissive licences
// and kept in page/fonts/, is declared as the family "Quorvel Symbols" with the code points it
// holds as its unicode-range, ahead of the text fonts in the page's font stacks. So the browser
// never looks for an emoji font, and every system shows the same glyphs.
//
// The symbols are gathered from what the page can show: its markup (without comments), the
// command declarations, the texts of its scripts (string and template literals, not comments)
// and the style sheet's strings.
'use strict';
const fs = require('fs');
const path = require('path');
const acorn = require('acorn');

const FAMILY = 'Quorvel Symbols';
const MANIFEST = 'symbols.json';   // in page/fonts/: the subset's files and the code points of each
const FIRST_SYMBOL = 0x2100;
// Code points that select or join and draw nothing; a font lacking them costs no fallback.
const DRAWS_NOTHING = cp => (cp >= 0xfe00 && cp <= 0xfe0f) || cp === 0x200d || (cp >= 0xe0100 && cp <= 0xe01ef);

function symbolsOf(text, into) {
  for (const ch of text) {
    const cp = ch.codePointAt(0);
    if (cp >= FIRST_SYMBOL) into.add(cp);
  }
  return into;
}

function scriptTexts(source, file) {
  const out = [];
  try {
    for (const t of acorn.tokenizer(source, { ecmaVersion: 'latest', allowHashBang: true })) {
      if (t.type === acorn.tokTypes.string || t.type === acorn.tokTypes.template) out.push(String(t.value));
    }
  } catch (e) {
    throw new Error(`${file}: ${e.message}`);
  }
  return out;
}

function filesUnder(dir, ext) {
  if (!fs.existsSync(dir)) return [];
  const out = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) out.push(...filesUnder(p, ext));
    else if (e.name.endsWith(ext)) out.push(p);
  }
  return out.sort();
}

// code point → the first file (relative to the page folder) that uses it.
function pageSymbols(pageDir) {
  const where = new Map();
  const note = (text, file) => {
    for (const cp of symbolsOf(text, new Set())) if (!where.has(cp)) where.set(cp, path.relative(pageDir, file));
  };
  const markup = [path.join(pageDir, 'mic-plot.html'), ...filesUnder(path.join(pageDir, 'parts'), '.html')];
  for (const f of markup) {
    if (!fs.existsSync(f)) continue;
    const html = fs.readFileSync(f, 'utf8').replace(/<!--[\s\S]*?-->/g, '');
    note(html.replace(/<script>([\s\S]*?)<\/script>/g, ''), f);
    for (const m of html.matchAll(/<script>([\s\S]*?)<\/script>/g)) for (const t of scriptTexts(m[1], f)) note(t, f);
  }
  const layout = path.join(pageDir, 'menus.json');
  if (fs.existsSync(layout)) note(fs.readFileSync(layout, 'utf8'), layout);
  for (const f of filesUnder(path.join(pageDir, 'js'), '.js')) for (const t of scriptTexts(fs.readFileSync(f, 'utf8'), f)) note(t, f);
  for (const f of filesUnder(path.join(pageDir, 'css'), '.css')) {
    const css = fs.readFileSync(f, 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');
    for (const m of css.matchAll(/"[^"\n]*"|'[^'\n]*'/g)) note(m[0], f);
  }
  return where;
}

function readManifest(pageDir) {
  const file = path.join(pageDir, 'fonts', MANIFEST);
  if (!fs.existsSync(file)) throw new Error(`page/fonts/${MANIFEST} is missing: run tools/make-symbol-font`);
  const m = JSON.parse(fs.readFileSync(file, 'utf8'));
  for (const f of m.files) {
    if (!fs.existsSync(path.join(pageDir, 'fonts', f.file))) throw new Error(`page/fonts/${f.file} is missing: run tools/make-symbol-font`);
  }
  return m;
}

// "U+2190-2193,U+2B07": consecutive code points joined into ranges.
function unicodeRange(codePoints) {
  const cps = [...codePoints].sort((a, b) => a - b);
  const parts = [];
  for (let i = 0; i < cps.length; i++) {
    let j = i;
    while (j + 1 < cps.length && cps[j + 1] === cps[j] + 1) j++;
    const hex = cp => cp.toString(16).toUpperCase();
    parts.push(j > i ? `U+${hex(cps[i])}-${hex(cps[j])}` : `U+${hex(cps[i])}`);
    i = j;
  }
  return parts.join(',');
}

// The symbols that the page uses and the subset lacks, as "U+2B07 ⬇ (js/…)" lines.
function missingSymbols(pageDir, manifest) {
  const held = new Set(manifest.files.flatMap(f => f.codePoints));
  const out = [];
  for (const [cp, file] of [...pageSymbols(pageDir)].sort((a, b) => a[0] - b[0])) {
    if (!held.has(cp) && !DRAWS_NOTHING(cp)) out.push(`U+${cp.toString(16).toUpperCase()} ${String.fromCodePoint(cp)} (${file})`);
  }
  return out;
}

// The @font-face rules of the subset, its files under `urlBase`.
function symbolFontFaces(manifest, urlBase) {
  return manifest.files.map(f => `@font-face {\n  font-family: '${FAMILY}';\n  font-style: normal;\n  font-weight: 100 900;\n` +
    `  font-display: block;\n  src: url(${urlBase}${f.file}) format('woff2');\n  unicode-range: ${unicodeRange(f.codePoints)};\n}\n`).join('');
}

module.exports = { FAMILY, MANIFEST, DRAWS_NOTHING, pageSymbols, readManifest, missingSymbols, symbolFontFaces, unicodeRange };

// `node tools/page-symbols.js [page-dir]` prints the page's symbols as a JSON list of code points
// (tools/make-symbol-font reads it).
if (require.main === module) {
  const dir = path.resolve(process.argv[2] || path.join(__dirname, '..', 'page'));
  process.stdout.write(JSON.stringify([...pageSymbols(dir).keys()].sort((a, b) => a - b)) + '\n');
}
