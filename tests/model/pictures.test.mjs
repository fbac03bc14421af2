// What a picture will cost, read from bytes made here: every frame of a GIF, an animated PNG and
// an animated WebP, the size marker a JPEG decoder finds behind stray bytes, an icon's entries,
// and SVG drawings whose <use> copies fan out. Each hostile picture is a few kilobytes that a
// decoder would turn into gigabytes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FANS, ascii, bytes, fanOut, gif, honestDrawings, hostileDrawings, ico, jpeg, levels, png, svg, webp } from './pictures.mjs';
import {
  LOGO_MAX_PIXELS, PICTURE_MAX_PIXELS, SVG_LIMITS, isSvgHead, pictureRefusalText, _pictureVerdict,
} from '../../page/js/model/pictures.js';
import { readXml } from '../../page/js/model/xml.js';

const svgSized = attrs => bytes(ascii('<svg xmlns="http://www.w3.org/2000/svg" ' + attrs + '><rect width="10" height="10"/></svg>'));

test('what each picture will cost, read before it is decoded', () => {
  const big = { pixels: { w: 16384, h: 16384 } };
  // [what, the bytes, the pixel limit, the verdict]
  const cases = [
    ['a GIF of 1 × 1 whose first frame is 16,384²', gif(1, 1, [[0, 0, 16384, 16384]]), PICTURE_MAX_PIXELS, big],
    ['a GIF whose third frame lies past its screen', gif(100, 100, [[0, 0, 10, 10], [0, 0, 100, 100], [12000, 12000, 4384, 4384]]), PICTURE_MAX_PIXELS, big],
    ['an honest GIF', gif(640, 480, [[0, 0, 640, 480], [10, 10, 20, 20]]), PICTURE_MAX_PIXELS, null],
    ['a JPEG with a stray byte before its 16,000² size marker', jpeg(16000, 16000, [0x00]), PICTURE_MAX_PIXELS, { pixels: { w: 16000, h: 16000 } }],
    ['a JPEG with stray bytes and fill before its size', jpeg(16000, 16000, [1, 2, 3, 0xFF, 0x00, 7]), PICTURE_MAX_PIXELS, { pixels: { w: 16000, h: 16000 } }],
    ['an honest JPEG with a stray byte', jpeg(4000, 3000, [0x42]), PICTURE_MAX_PIXELS, null],
    ['a PNG logo of 16,384²', png(16384, 16384), LOGO_MAX_PIXELS, big],
    ['a PNG of 5,000² as a logo', png(5000, 5000), LOGO_MAX_PIXELS, { pixels: { w: 5000, h: 5000 } }],
    ['a PNG of 5,000² as a photo', png(5000, 5000), PICTURE_MAX_PIXELS, null],
    ['an animated PNG whose frame lies past its header', png(10, 10, [[0, 0, 10, 10], [8, 8, 16376, 16376]]), PICTURE_MAX_PIXELS, big],
    ['an animated WebP of 1 × 1 with a frame of 16,384²', webp(1, 1, [[0, 0, 16384, 16384]]), PICTURE_MAX_PIXELS, big],
    ['an honest animated WebP', webp(400, 300, [[0, 0, 400, 300], [100, 100, 300, 200]]), PICTURE_MAX_PIXELS, null],
    ['an icon holding a PNG of 16,384²', ico(16384, 16384), PICTURE_MAX_PIXELS, big],
    ['a drawing whose <use> copies fan out to 10⁶ rectangles', fanOut(10, 6), PICTURE_MAX_PIXELS, { svg: FANS }],
    ['a drawing whose xlink:href copies fan out to 10⁵', fanOut(10, 5, 'xlink:href'), PICTURE_MAX_PIXELS, { svg: FANS }],
    ['a drawing whose ids and hrefs are written twice, under another prefix after them', svg('<g xmlns:q="urn:q">' + levels(10, 6,
      i => '<use href="#l' + i + '" q:href="#none"/>', (i, b) => '<g id="l' + i + '" q:id="z' + i + '">' + b + '</g>') + '</g>'), PICTURE_MAX_PIXELS, { svg: FANS }],
    ['a drawing of copies nested 13 deep (12 levels and the one that draws them)', fanOut(1, 12), LOGO_MAX_PIXELS,
      { svg: 'its copies (<use>) go 13 deep inside one another; up to 8 can be read' }],
    ['a drawing of a few copies', fanOut(3, 3), LOGO_MAX_PIXELS, null],
    ['a drawing of 30,000 rectangles', svg('<rect width="1" height="1"/>'.repeat(30000)), PICTURE_MAX_PIXELS,
      { svg: 'it draws more than 20,000 shapes; drawings of up to 20,000 can be read' }],
    ['a drawing that copies itself', svg('<g id="a"><use href="#a"/></g>'), PICTURE_MAX_PIXELS,
      { svg: 'it draws itself: a copy, pattern or marker in it refers to what holds it' }],
    ['a drawing with a picture inside', svg('<image href="data:image/png;base64,AAAA"/>'), LOGO_MAX_PIXELS, { svg: 'it holds a picture or a page of its own' }],
    ['a drawing that declares entities', bytes(ascii('<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaa">]><svg>&a;</svg>')), LOGO_MAX_PIXELS,
      { svg: 'it does not read as a drawing: its document type declares entities or markup of its own (line 1)' }],
    ['a drawing of 2 MB', svg('<!--' + 'x'.repeat(2e6) + '-->'), PICTURE_MAX_PIXELS, { svg: 'it is a drawing of 1,954 KB; drawings of up to 1,024 KB can be read' }],
    // A drawing by its own size, in any unit: width and height, else its view box.
    ['a drawing of 200 × 150 inches', svgSized('width="200in" height="150in"'), PICTURE_MAX_PIXELS, { pixels: { w: 19200, h: 14400 } }],
    ['a drawing of 20,000² by its view box alone', svgSized('viewBox="0 0 20000 20000"'), PICTURE_MAX_PIXELS, { pixels: { w: 20000, h: 20000 } }],
    ['a drawing 16,000 wide whose height follows its view box', svgSized('width="16000" viewBox="0 0 4 3"'), PICTURE_MAX_PIXELS, { pixels: { w: 16000, h: 12000 } }],
    ['a drawing of 3,000 × 2,250 points as a logo', svgSized('width="3000pt" height="2250pt"'), LOGO_MAX_PIXELS, null],
    ['a drawing of 5,000 × 5,000 as a logo', svgSized('width="5000" height="5000"'), LOGO_MAX_PIXELS, { pixels: { w: 5000, h: 5000 } }],
    ['a drawing whose style sheet makes it 20,000²', svgSized('width="100" height="100"><style>svg { width: 20000px; height: 20000px }</style'), PICTURE_MAX_PIXELS,
      { pixels: { w: 20000, h: 20000 } }],
    ['a drawing whose size is a calculation', svgSized('width="calc(20000px)" height="100"'), PICTURE_MAX_PIXELS, { svg: 'its size is a calculation, which is not read' }],
    ['a drawing of 100% with a small view box', svgSized('width="100%" height="100%" viewBox="0 0 800 600"'), LOGO_MAX_PIXELS, null],
    ['a picture cut short after its header', gif(1, 1, [[0, 0, 16384, 16384]]).subarray(0, 13), PICTURE_MAX_PIXELS, null],
    ['no picture', bytes(ascii('%PDF-1.7')), PICTURE_MAX_PIXELS, null],
  ];
  for (const [what, file, limit, want] of cases) {
    assert.ok(file.length < 2.1e6, what + ' is a small file');
    assert.deepEqual(_pictureVerdict(file, limit), want, what);
  }
  assert.equal(SVG_LIMITS.elements, 20000);
});

test('a hostile drawing is refused, by its bytes and by its name, within a moment', () => {
  for (const [name, type, file, clause] of hostileDrawings()) {
    const t0 = performance.now();
    assert.deepEqual(_pictureVerdict(file, PICTURE_MAX_PIXELS, { name, type }), { svg: clause }, name);
    assert.ok(performance.now() - t0 < 2000, name + ' is judged at once');
  }
  // Named or typed as a drawing, a file is judged as one whatever it begins with.
  const odd = bytes([0xFE, 0xFF], Array.from('<svg/>', c => [0, c.charCodeAt(0)]));
  assert.equal(isSvgHead(odd), true, 'UTF-16 with its mark');
  const gzip = bytes(0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3);
  assert.equal(_pictureVerdict(gzip, PICTURE_MAX_PIXELS), null, 'unnamed, no drawing');
  for (const file of [{ name: 'a.svgz', type: '' }, { name: 'logo', type: 'image/svg+xml' }]) {
    assert.match(_pictureVerdict(gzip, PICTURE_MAX_PIXELS, file).svg, /^it does not read as a drawing: /, file.name);
  }
});

test('drawings as drawing programs write them are taken', () => {
  // [what, the drawing's text]
  const cases = [
    ['a document type without declarations, a comment, CDATA and entities of XML itself',
      '<?xml version="1.0" encoding="UTF-8" standalone="no"?>\n<!-- made by hand -->\n<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">\n' +
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><title>R &amp; D &#169; &lt;2026&gt;</title><style><![CDATA[ .a { fill: url(#g) } ]]></style>' +
      '<defs><linearGradient id="g"><stop offset="0"/><stop offset="1"/></linearGradient></defs><rect class="a" width="10" height="10"/></svg>'],
    ['a hundred shapes with a gradient from the style sheet', '<svg xmlns="http://www.w3.org/2000/svg"><style>path { fill: url(#g) }</style><linearGradient id="g">' +
      '<stop/>'.repeat(10) + '</linearGradient>' + '<path d="M0 0 L 1 1 L 2 2 Z"/>'.repeat(100) + '</svg>'],
    ['a symbol drawn 50 times, a marker at three points, a link to a page', '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">' +
      '<symbol id="s"><circle r="1"/></symbol>' + '<use xlink:href="#s"/>'.repeat(50) + '<marker id="m"><path d="M0 0 L1 1"/></marker>' +
      '<path marker-mid="url(#m)" d="M0 0 L5 5 L9 0"/><a href="https://example.org/">x</a></svg>'],
    ['text in Latin-1', '<?xml version="1.0" encoding="ISO-8859-1"?><svg xmlns="http://www.w3.org/2000/svg"><text>\xE9t\xE9</text></svg>'],
  ];
  for (const [what, text] of cases) assert.equal(_pictureVerdict(bytes(ascii(text)), LOGO_MAX_PIXELS), null, what);
  for (const [name, , file] of honestDrawings()) assert.equal(_pictureVerdict(file, LOGO_MAX_PIXELS, { name }), null, name);
});

test('the XML reader takes well-formed text only', () => {
  const events = [];
  const on = { open: (n, a) => events.push(['open', n, a]), close: () => events.push(['close']), text: t => events.push(['text', t]) };
  assert.equal(readXml('<a x="1&#x3E;&gt;" y=\'&quot;\t\'><b:c/>t&amp;<![CDATA[<&>]]></a>', on), '');
  assert.deepEqual(events, [['open', 'a', [['x', '1>>'], ['y', '" ']]], ['open', 'b:c', []], ['close'], ['text', 't&'], ['text', '<&>'], ['close']]);
  // [the text, what is wrong]
  const cases = [
    ['<a><b></a></b>', 'an end tag </a> closes another element (line 1)'],
    ['<a x="1" x="2"/>', '<a> names the attribute x twice (line 1)'],
    ['<a x=1/>', 'the value of x is not in quotes (line 1)'],
    ['<a x="<"/>', 'the value of x holds "<" (line 1)'],
    ['<a x="1"y="2"/>', 'the attributes of <a> are not apart (line 1)'],
    ['<a>&#0;</a>', 'it refers to a character XML does not allow (&#0;) (line 1)'],
    ['<a>&#99999999999;</a>', 'it refers to a character XML does not allow (&#99999999999;) (line 1)'],
    ['<a>& b</a>', 'an ampersand is not the start of a reference (&) (line 1)'],
    ['<a>\u0001</a>', 'it holds a character XML does not allow (line 1)'],
    ['<a>\n<b>', 'the element <b> is never closed (line 2)'],
    ['<a/><b/>', 'something stands after the root element (line 1)'],
    ['text<a/>', 'it has no root element (line 1)'],
    ['<!-- a -- b --><a/>', 'a comment holds "--" (line 1)'],
    ['<a/><?xml version="1.0"?>', 'an XML declaration stands after the start (line 1)'],
    ['<!DOCTYPE a SYSTEM "x" [<!ATTLIST a b CDATA "c">]><a/>', 'its document type declares entities or markup of its own (line 1)'],
    ['<a>]]></a>', 'text holds "]]>" (line 1)'],
    ['<1a/>', 'a name is missing or begins with a character no name may (line 1)'],
  ];
  const quiet = { open() {}, close() {}, text() {} };
  for (const [text, why] of cases) assert.equal(readXml(text, quiet), why, text);
  assert.equal(readXml('<a>'.repeat(3) + '</a>'.repeat(3), quiet, { depth: 2 }), 'its elements nest more than 2 deep (line 1)');
});

test('a refusal names the size and the limit', () => {
  assert.equal(pictureRefusalText({ pixels: { w: 16384, h: 16384 } }, PICTURE_MAX_PIXELS),
    'it is 16,384 × 16,384 pixels (268 megapixels); pictures of up to 120 megapixels can be read');
  assert.equal(pictureRefusalText({ pixels: { w: 5000, h: 5000 } }, LOGO_MAX_PIXELS),
    'it is 5,000 × 5,000 pixels (25 megapixels); pictures of up to 16.8 megapixels can be read');
  assert.equal(pictureRefusalText({ svg: 'it declares entities' }, LOGO_MAX_PIXELS), 'it declares entities');
});

test('a GIF of a million empty blocks is walked within the limit', () => {
  const blocks = new Uint8Array(4e6).fill(0x21);    // 4 MB of extensions, each walked block by block
  const file = bytes(gif(1, 1, []).subarray(0, 19), Array.from(blocks));
  const t0 = performance.now();
  assert.equal(_pictureVerdict(file, PICTURE_MAX_PIXELS), null);
  assert.ok(performance.now() - t0 < 20000);
});

test('styles made to cost their reader are read within bounds or refused', () => {
  const doc = (style, body = '<rect width="1" height="1"/>') => bytes(ascii('<svg xmlns="http://www.w3.org/2000/svg"' + style + '>' + body + '</svg>'));
  // Each names the one before it, the last written first.
  const chain = n => ' style="fill: var(--v' + n + ');' + Array.from({ length: n }, (_, i) => '--v' + (n - i) + ': var(--v' + (n - i - 1) + ')').join(';') + '; --v0: url(#p)"';
  // Each custom property names the one before it twice: expanded, 2^40 addresses; as sets, a few.
  const doubling = ' style="--d0: url(#a) url(#b);' + Array.from({ length: 40 }, (_, i) => '--d' + (i + 1) + ': var(--d' + i + ') var(--d' + i + ')').join(';') + '; fill: var(--d40)"';
  const sheet = rules => '<style>' + rules + '</style>';
  // [what, the drawing, the verdict]
  const cases = [
    ['custom properties 60 deep', doc(chain(60)), null],
    ['custom properties 100 deep', doc(chain(100)), { svg: 'its custom properties refer to one another more than 64 deep' }],
    ['custom properties that double 40 times', doc(doubling), null],
    ['a sheet that brings in another', doc('', sheet('@import url(x.css); rect { fill: red }')), { svg: 'its style sheet brings in another (@import)' }],
    ['groups nested 40 deep', doc('', sheet('@media all {'.repeat(40) + 'rect { fill: url(#p) }' + '}'.repeat(40))),
      { svg: 'its style sheet nests its rules more than 32 deep' }],
    ['2,000 rules over 5,000 elements', doc('', sheet(Array.from({ length: 2000 }, (_, i) => 'g g rect' + ':not(.c)'.repeat(i % 2) + ' { fill: red }').join('')) +
      '<g>'.repeat(10) + '<rect/>'.repeat(4990) + '</g>'.repeat(10)),
    { svg: 'its style sheet of 2,000 rules would take more than 2 million steps to apply to its 5,002 elements' }],
    ['2,000 rules of a class each over 5,000 elements', doc('', sheet(Array.from({ length: 2000 }, (_, i) => '.c' + i + ' { fill: url(#g) }').join('')) +
      '<linearGradient id="g"/>' + Array.from({ length: 5000 }, (_, i) => '<rect class="c' + (i % 2000) + '"/>').join('')), null],
    ['200,000 declarations in one style', doc(' style="' + 'a:b;'.repeat(200000) + '"'), null],
    ['a blur of CSS on 500 shapes of a drawing of 4,000 × 3,000', doc(' width="4000" height="3000"', '<rect style="filter: blur(20px) drop-shadow(1px 1px 9px)"/>'.repeat(500)),
      { svg: 'its filters work over about 420,000 megapixels (each filter over the area it is drawn on, once a step, more for a wide blur or morphology); ' +
        'filters over up to 1,000 megapixels can be read' }],
    // Read as reaching every element, a pattern's own shapes too: a pattern so reached fills itself.
    ['patterns reached by keyframes and a nested rule', bytes(ascii(new TextDecoder().decode(svg('<style>@keyframes k { to { fill: url(#l2) } } svg { .x { fill: url(#l1) } }</style>' +
      levels(150, 2, () => '<rect width="1" height="1"/>', (i, b) => '<pattern id="l' + i + '">' + b + '</pattern>') + '<rect/>')))),
    { svg: 'it draws itself: a copy, pattern or marker in it refers to what holds it' }],
    ['a picture behind a custom property', doc(' style="--i: url(data:image/png;base64,AAAA); fill: var(--i)"'), { svg: 'it holds a picture or a page of its own' }],
  ];
  for (const [what, file, want] of cases) assert.deepEqual(_pictureVerdict(file, PICTURE_MAX_PIXELS), want, what);
});
