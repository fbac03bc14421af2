// An orchestra's instrumentation as librarians write it, read into the players it names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { GUESSED_STRINGS, largestInstrumentation, readInstrumentation } from '../../page/js/model/instrumentation.js';

// The parts read as "players label" (≈ a guessed count), and what was not read.
const seen = text => {
  const r = readInstrumentation(text);
  return r && { parts: r.parts.map(p => p.players + ' ' + p.label + (p.guessed ? ' ≈' : '')).join(', '), unread: r.unread.map(u => u.text + ' in the ' + u.where) };
};
const STR = '14 Vln I, 12 Vln II, 10 Vla, 8 Vc, 6 Db';
const GUESS = GUESSED_STRINGS.map((n, k) => n + ' ' + ['Vln I', 'Vln II', 'Vla', 'Vc', 'Db'][k] + ' ≈').join(', ');

test('the shorthand and its German, French and Italian word forms seat the players they name', () => {
  const rows = [
    ['3(III=picc).2+ca.2+bcl.2+cbn – 4.3.3.1 – timp.3perc – hp – cel – str (14.12.10.8.6)',
      '2 Fl, 1 Fl 3 / Picc, 2 Ob, 1 Eh, 2 Cl, 1 BCl, 2 Bn, 1 CBn, 4 Hn, 3 Tp, 3 Tb, 1 Tuba, 1 Timp, 3 Perc, 1 Harp, 1 Cel, ' + STR],
    ['2(2nd dbl picc).2.2.2 - 2.2.0.0 - timp+3perc - 14/12/10/8/6', '1 Fl, 1 Fl 2 / Picc, 2 Ob, 2 Cl, 2 Bn, 2 Hn, 2 Tp, 1 Timp, 3 Perc, ' + STR],
    ['2+picc.2.2.2 — 4.2.3.1 — timp, 3 perc — 2hp — pf, hpd, org — Str.: 14.12.10.8.6',
      '2 Fl, 1 Picc, 2 Ob, 2 Cl, 2 Bn, 4 Hn, 2 Tp, 3 Tb, 1 Tuba, 1 Timp, 3 Perc, 2 Harp, 1 Piano, 1 Hpsd, 1 Org, ' + STR],
    ['2 Fl., 2 Ob., 2 Kl., 2 Fg. – 4 Hr., 2 Trp., Pk. – Str.', '2 Fl, 2 Ob, 2 Cl, 2 Bn, 4 Hn, 2 Tp, 1 Timp, ' + GUESS],
    ['2 Flöten (2. auch Piccolo), 2 Oboen, 2 Klarinetten, 2 Fagotte – 4 Hr., 2 Trp., 3 Pos., Pk., Schlgz. (2) – Hf., Str.',
      '1 Fl, 1 Fl 2 / Picc, 2 Ob, 2 Cl, 2 Bn, 4 Hn, 2 Tp, 3 Tb, 1 Timp, 2 Perc, 1 Harp, ' + GUESS],
    ['2 flûtes, 2 hautbois, 2 clarinettes, 2 bassons, 4 cors, 2 trompettes, timbales, cordes', '2 Fl, 2 Ob, 2 Cl, 2 Bn, 4 Hn, 2 Tp, 1 Timp, ' + GUESS],
    ['2 flauti, 2 oboi, 2 clarinetti, 2 fagotti, 4 corni, 2 trombe, timpani, archi', '2 Fl, 2 Ob, 2 Cl, 2 Bn, 4 Hn, 2 Tp, 1 Timp, ' + GUESS],
    // Hyphens as dashes, but within a word the table knows.
    ['2.2.2.2-4.2.3.1-timp+tam-tam-str (14/12/10/8/6)', '2 Fl, 2 Ob, 2 Cl, 2 Bn, 4 Hn, 2 Tp, 3 Tb, 1 Tuba, 1 Timp, 1 Perc, ' + STR],
    // Desks count two players.
    ['2 Fl, 2 Ob – 2 Hn – Str. (8.7.6.5.4 Pulte)', '2 Fl, 2 Ob, 2 Hn, 16 Vln I, 14 Vln II, 12 Vla, 10 Vc, 8 Db'],
  ];
  for (const [text, parts] of rows) assert.deepEqual(seen(text), { parts, unread: [] }, text);
});

test('a part it cannot read is named with the section it stands among; a line that is no instrumentation is none', () => {
  assert.deepEqual(seen('2.2.2.2 – 4.2.xyz.1 – timp – str (14.12.10.8.6)'),
    { parts: '2 Fl, 2 Ob, 2 Cl, 2 Bn, 4 Hn, 2 Tp, 1 Tuba, 1 Timp, ' + STR, unread: ['xyz in the brass'] });
  // Four string counts say no part of each.
  assert.deepEqual(seen('2 Fl, 2 Ob – 2 Hr – Str (12.10.8.6)').unread, ['Str (12.10.8.6) in the strings']);
  // A doubling of a player past the count is not read.
  assert.deepEqual(seen('2(III=picc).2.2.2 – 4.2.3.1 – str').unread, ['2(III=picc) in the woodwinds']);
  for (const text of ['Work', 'Brahms: Symphony No. 2 in D major, op. 73', 'Vln I', 'Fl, Ob, Cl', 'Tree L/R', 'Main L, Main R, Hall',
    'Kanal 3, 4, 5', '13 L / 14 R', 'SB1-01', 'Harp 1 – Harp 2', '', '2 Fl, 2 Ob – 2 Hn – str, '.repeat(30)]) {
    assert.equal(readInstrumentation(text), null, text);
  }
});

test('a concert of several works is seated for the most players each part needs, a count read before a guess', () => {
  const works = ['2.2.2.2 – 2.2.0.0 – timp – str', '3.2.2.2 – 4.3.3.1 – timp – str (14.12.10.8.6)'].map(readInstrumentation);
  const by = Object.fromEntries(largestInstrumentation(works).map(p => [p.label, p.players + (p.guessed ? ' ≈' : '')]));
  assert.deepEqual(by, { Fl: '3', Ob: '2', Cl: '2', Bn: '2', Hn: '4', Tp: '3', Tb: '3', Tuba: '1', Timp: '1', 'Vln I': '14', 'Vln II': '12', Vla: '10', Vc: '8', Db: '6' });
});
