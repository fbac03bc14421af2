// A session file's text read: the declarations of a page file, and texts made to cost the reader
// far more than their size (each answered in one pass, 16 MB of them well within the limit).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import limits from '../time-limit.js';
import { findEmbedDecl, parseSessionText } from '../../page/js/model/session-file.js';

const H = 'const _EMBEDDED_SESSION = ';
const MB16 = 16 * 1024 * 1024;
// `unit` repeated to fill 16 MB.
const fill = unit => unit.repeat(Math.ceil(MB16 / unit.length));
const session = name => ({ session: name, mics: [{ id: 'm1', ch: 1 }] });
const lit = v => JSON.stringify(JSON.stringify(v)).replace(/</g, '\\u003c');

test('the declaration scanner reads each form in one pass', () => {
  const find = t => { const d = findEmbedDecl(t); return d && [d.kind, t.slice(d.start, d.end)]; };
  const big = 'x'.repeat(2e6);
  const cases = {
    nul: find('a;' + H + 'null;b'),
    str: find(H + '"a\\"b\\\\";rest'),
    // An escaped quote and a semicolon inside the literal, and a literal the engine cannot decode.
    escapedEnd: find(H + '"a\\";b";rest'),
    undecodable: find(H + '"\\q";'),
    single: find(H + "'{\"mics\":[]}';"),
    object: find(H + '{"mics":[\n1]};\n'),
    noSemicolon: find(H + 'null\n'),
    // The first text that fails is skipped; a later one is found.
    skip: find(H + 'undefined;' + H + 'null;'),
    // Unterminated literals in a large text: no match, no exception, no backtracking.
    open: find(H + '"' + '\\a'.repeat(1e6)),
    openBig: find(H + '{' + big),
    trailingBackslash: find(H + '"abc\\'),
  };
  assert.deepEqual(cases, {
    nul: ['null', H + 'null;'],
    str: ['string', H + '"a\\"b\\\\";'],
    escapedEnd: ['string', H + '"a\\";b";'],
    undecodable: ['string', H + '"\\q";'],
    single: ['single', H + "'{\"mics\":[]}';"],
    object: ['object', H + '{"mics":[\n1]};'],
    noSemicolon: null,
    skip: ['null', H + 'null;'],
    open: null,
    openBig: null,
    trailingBackslash: null,
  });
});

// [what the text is, the text (made when its row runs), the session's name or null when refused]
const HOSTILE = [
  ['openers of the object form, never closed', () => fill(H + '{'), null],
  ['openers of the object form, then a page file\'s declaration', () => fill(H + '{') + H + lit(session('After')) + ';', 'After'],
  ['openers of a literal, each closed by the next one\'s quote', () => fill(H + '"'), null],
  ['openers of a literal, then a page file\'s declaration', () => fill(H + '"') + H + lit(session('After')) + ';', 'After'],
  ['openers of a literal, then backslashes before the only end', () => fill(H + '"').slice(0, MB16 / 2) + fill('\\').slice(0, MB16 / 2) + '";', null],
  ['openers of a single-quoted text, never closed', () => fill(H + "'"), null],
  // Each opener inside the one before it: one literal, read once.
  ['declarations nested in one literal by escaped quotes', () => H + '"' + fill(H + '\\"') + '";', null],
  ['openers behind escaped quotes', () => fill(H + '"\\"'), null],
  ['a literal of backslashes, never closed', () => H + '"' + fill('\\'), null],
  ['a string that never ends', () => '{"mics":["' + fill('x'), null],
  ['a string that never ends in a declaration', () => H + lit(session('x')).slice(0, 20) + fill('x'), null],
  ['lists opened 16 million deep', () => fill('['), null],
  ['records opened 16 million deep', () => fill('{"a":'), null],
  ['microphones nested 8 million deep, every list closed', () => '{"mics":' + '['.repeat(MB16 / 2) + ']'.repeat(MB16 / 2) + '}', null],
  ['a declaration whose session nests 8 million deep', () => H + JSON.stringify('{"mics":' + '['.repeat(MB16 / 2) + ']'.repeat(MB16 / 2) + '}') + ';', null],
  ['the older object form nested 8 million deep', () => H + '{"mics":' + '['.repeat(MB16 / 2) + ']'.repeat(MB16 / 2) + '};\n', null],
];

test('hostile texts of 16 MB are answered in one pass', () => {
  for (const [what, make, want] of HOSTILE) {
    const text = make();
    assert.ok(text.length >= MB16, what + ': 16 MB');
    const t0 = performance.now();
    let got;
    try { got = parseSessionText(text).session; } catch (e) { got = e.message; }
    const ms = performance.now() - t0;
    assert.equal(got, want === null ? 'no session found' : want, what);
    assert.ok(ms < limits.ANSWER_LIMIT, what + ': answered in ' + Math.round(ms) + ' ms');
  }
});

test('a session nested within the reader\'s depth is read, its deep members left to the sanitisers', () => {
  const deep = '{"mics":[{"id":"d","x":1,"extra":' + '['.repeat(20000) + ']'.repeat(20000) + '}],"notes":"[[[[{{{{"}';
  assert.equal(parseSessionText(deep).mics[0].id, 'd');
  assert.equal(parseSessionText(H + JSON.stringify(deep) + ';').mics[0].id, 'd');
});

test('a page file\'s script hash where the engine has no digest: SHA-256 by the published vectors and at every block edge', async () => {
  const { sha256 } = await import('../../page/js/model/bytes.js');
  const { createHash } = await import('node:crypto');
  const hex = b => Buffer.from(b).toString('hex');
  const text = s => new TextEncoder().encode(s);
  // FIPS 180-2, appendix B.
  assert.equal(hex(sha256(text('abc'))), 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad');
  assert.equal(hex(sha256(text('abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq'))),
    '248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1');
  assert.equal(hex(sha256(text(''))), 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855');
  for (const n of [55, 56, 63, 64, 65, 119, 120, 100003]) {
    const bytes = Uint8Array.from({ length: n }, (_, i) => (i * 7919 + 13) & 255);
    assert.equal(hex(sha256(bytes)), createHash('sha256').update(bytes).digest('hex'), `${n} bytes`);
  }
});
