// A drawing's styles read as the engine reads CSS: tokens by the rules of CSS tokenization (each
// case below is a rule of it a check by pattern would get wrong), rules and declarations, and
// selectors matched against a small tree.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { CSS_GROUP_DEPTH, cssDeclarations, cssRules, cssTokens, selectorMatches } from '../../page/js/model/css-tokens.js';

// Tokens written short: type and value, a number's value and unit, whitespace as ' '.
const short = text => cssTokens(text).map(t => {
  if (t.type === 'whitespace') return ' ';
  if ('number' in t) return t.type + ':' + t.number + (t.unit !== undefined ? '/' + t.unit : '') + (t.integer ? '' : '.');
  if (t.type === 'hash') return 'hash:' + t.value + (t.id ? '/id' : '');
  return t.type === t.value ? t.type : t.type + ':' + t.value;
});

test('CSS text into tokens', () => {
  // [the text, its tokens]
  const cases = [
    // Comments give nothing, to their end or the text's.
    ['a/* x */b', ['ident:a', 'ident:b']],
    ['a/* x', ['ident:a']],
    ['a/**/ /*/*/b', ['ident:a', ' ', 'ident:b']],
    // Escapes: up to six hex digits and one white space after them, or the character itself.
    ['\\72 ed', ['ident:red']],
    ['\\000072x', ['ident:rx']],
    ['\\72\n\ted', ['ident:r', ' ', 'ident:ed']],
    ['\\0 a \\110000 \\D800 ', ['ident:\uFFFDa', ' ', 'ident:\uFFFD\uFFFD']],
    ['\\:x \\.y', ['ident::x', ' ', 'ident:.y']],
    ['\\\n', ['delim:\\', ' ']],
    ['a\\', ['ident:a\uFFFD']],
    // Strings: either quote, escapes, a line joined by an escaped break, a bad string at a break.
    ['"a\\"b" \'c\\27 d\'', ['string:a"b', ' ', 'string:c\'d']],
    ['"a\\\nb" "a\\\r\nb" "a\\\fb"', ['string:ab', ' ', 'string:ab', ' ', 'string:ab']],
    ['"a\nb"', ['bad-string:a', ' ', 'ident:b', 'string:']],
    ['"open', ['string:open']],
    // url( is a token of its own unless a quote follows; a function otherwise.
    ['url(#p)', ['url:#p']],
    ['URL(  #p  )', ['url:#p']],
    ['u\\72 l(#p)', ['url:#p']],
    ['url(\\23 p)', ['url:#p']],
    ['url( "#p" )', ['function:url', ' ', 'string:#p', ' ', ')']],
    ['url(a b) x', ['bad-url:', ' ', 'ident:x']],
    ['url(a"b) x', ['bad-url:', ' ', 'ident:x']],
    ['url(a\\)b)', ['url:a)b']],
    ['url(', ['url:']],
    ['var(--x, url(#q))', ['function:var', 'ident:--x', ',', ' ', 'url:#q', ')']],
    // Numbers, percentages and dimensions; the signs and dots that start them and those that do not.
    ['12 +.5 -1e3px 1e 10% 1.5em', ['number:12', ' ', 'number:0.5.', ' ', 'dimension:-1000/px.', ' ', 'dimension:1/e', ' ', 'percentage:10', ' ', 'dimension:1.5/em.']],
    ['.5.5 1e+2 1e-x', ['number:0.5.', 'number:0.5.', ' ', 'number:100.', ' ', 'dimension:1/e-x']],
    ['- 5 -x --x -5 -\\31', ['delim:-', ' ', 'number:5', ' ', 'ident:-x', ' ', 'ident:--x', ' ', 'number:-5', ' ', 'ident:-1']],
    ['<!-- --> <! @import @ #1a #a1 #', ['CDO:<!--', ' ', 'CDC:-->', ' ', 'delim:<', 'delim:!', ' ', 'at-keyword:import', ' ', 'delim:@', ' ', 'hash:1a', ' ', 'hash:a1/id', ' ', 'delim:#']],
    ['a{b:c;}[d](e)', ['ident:a', '{', 'ident:b', ':', 'ident:c', ';', '}', '[', 'ident:d', ']', '(', 'ident:e', ')']],
    // NUL and lone surrogates are the replacement character; a name may hold any character past ASCII.
    ['a\0b \uD800 é', ['ident:a\uFFFDb', ' ', 'ident:\uFFFD', ' ', 'ident:é']],
  ];
  for (const [text, want] of cases) assert.deepEqual(short(text), want, JSON.stringify(text));
});

test('a style sheet into rules and declarations', () => {
  const { rules, imports, deep } = cssRules('<!-- @import "x.css"; @charset "utf-8"; @media screen { @supports (fill: red) { .c3 { fill: url(#p3) !important } } }' +
    ' g > rect.a[x="1"], #k:hover { stroke : u\\72 l(#s); bad; : x; --v: { a } } @font-face { src: url(f.woff) } p:: { }  -->');
  assert.equal(imports, 1);
  assert.equal(deep, false);
  assert.deepEqual(rules.map(r => [r.selectors && r.selectors.length, r.declarations.map(d => [d.name, d.important])]), [
    [1, [['fill', true]]],
    [2, [['stroke', false], ['--v', false]]],
    [null, []],                                   // the block of --v, read as a nested rule too
    [null, [['src', false]]],
    [null, []],
  ]);
  assert.deepEqual(rules[0].declarations[0].value, [{ type: 'url', value: '#p3' }]);
  assert.deepEqual(rules[1].declarations[0].value, [{ type: 'url', value: '#s' }]);
  // Keyframes, nested rules and other at-rules may reach any element: their rules have no selectors.
  const reach = cssRules('@keyframes k { to { fill: url(#a) } } .a { stroke: red; .b { fill: url(#b) } } @property --p { initial-value: url(#c) }').rules;
  assert.deepEqual(reach.map(r => [r.selectors === null, r.declarations.map(d => d.name + ' ' + d.value.map(v => v.value).join(''))]), [
    [true, []], [true, ['fill #a']], [false, ['stroke red']], [true, ['fill #b']], [true, ['initial-value #c']],
  ]);
  // A style attribute's list: names in any case, custom properties as written, values trimmed.
  assert.deepEqual(cssDeclarations('FILL: red ;--Mine:url(#a) ; ;stroke:').map(d => [d.name, d.value.map(v => v.value)]),
    [['fill', ['red']], ['--Mine', ['#a']], ['stroke', []]]);
  // Groups nested past the limit are not read, and that is told.
  const nested = n => '@media all {'.repeat(n) + 'a { fill: url(#p) }' + '}'.repeat(n);
  assert.deepEqual([cssRules(nested(CSS_GROUP_DEPTH)).rules.length, cssRules(nested(CSS_GROUP_DEPTH)).deep], [1, false]);
  assert.deepEqual([cssRules(nested(CSS_GROUP_DEPTH + 1)).rules.length, cssRules(nested(CSS_GROUP_DEPTH + 1)).deep], [0, true]);
});

test('selectors matched against elements as the engine would, or more', () => {
  // <svg> <g class="a b" id="k"> <rect x="1" lang="en-GB"/> <g> <rect class="c"/> </g> </g> <rect data-x="Tall"/> </svg>
  const el = (tag, parent, attrs = {}) => ({
    tag, parent, id: attrs.id || '', classes: (attrs.class || '').split(' ').filter(Boolean), attrs: new Map(Object.entries(attrs)),
  });
  const els = [el('svg', -1), el('g', 0, { class: 'a b', id: 'k' }), el('rect', 1, { x: '1', lang: 'en-GB' }), el('g', 1), el('rect', 3, { class: 'c' }),
    el('rect', 0, { 'data-x': 'Tall' })];
  const match = text => {
    const list = cssRules(text + '{a:b}').rules[0].selectors;
    if (!list) return null;
    const hit = new Uint8Array(els.length);
    for (const c of list) selectorMatches(c, els).forEach((v, i) => { hit[i] |= v; });
    return Array.from(hit).flatMap((v, i) => (v ? [i] : []));
  };
  // [the selector, the elements it matches]
  const cases = [
    ['rect', [2, 4, 5]],
    ['*', [0, 1, 2, 3, 4, 5]],
    ['.a.b', [1]], ['.a.c', []], ['#k', [1]], ['g#k.a', [1]],
    ['g rect', [2, 4]], ['g > rect', [2, 4]], ['svg > rect', [5]], ['#k > g > .c', [4]], ['#k > .c', []], ['svg g g rect', [4]],
    ['[x]', [2]], ['[x="1"]', [2]], ['[x="2"]', []], ['[lang|=en]', [2]], ['[data-x^=Ta]', [5]], ['[data-x$=ll]', [5]],
    ['[data-x*=al]', [5]], ['[data-x=tall i]', [5]], ['[data-x=tall]', []], ['[class~=b]', [1]],
    ['rect, .c', [2, 4, 5]],
    // Pseudo-classes and sibling steps are read as met: more matched, never less.
    ['rect:hover', [2, 4, 5]], ['rect:not(.c)', [2, 4, 5]], ['g ~ rect', [2, 4, 5]], ['g + rect', [2, 4, 5]],
    ['svg|rect', [2, 4, 5]],
  ];
  for (const [sel, want] of cases) assert.deepEqual(match(sel), want, sel);
  // What does not read as selectors is null: its rule then reaches every element.
  for (const bad of ['> rect', 'rect >', 'a,,b', '[x=]', 'rect!']) assert.equal(cssRules(bad + '{a:b}').rules[0].selectors, null, bad);
});
