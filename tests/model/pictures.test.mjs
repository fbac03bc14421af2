// What a picture will cost, read from bytes made here: every frame of a GIF, an animated PNG and
// an animated WebP, the size marker a JPEG decoder finds behind stray bytes, an icon's entries,
// and SVG drawings whose <use> copies fan out. Each hostile picture is a few kilobytes that a
// decoder would turn into gigabytes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ascii, bytes, fanOut, gif, ico, jpeg, png, svg, webp } from './pictures.mjs';
import {
  LOGO_MAX_PIXELS, PICTURE_MAX_PIXELS, SVG_LIMITS, _pictureRefusalText, _pictureVerdict,
} from '../../page/js/model/pictures.js';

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
    ['a drawing whose <use> copies fan out to 10⁶ rectangles', fanOut(10, 6), PICTURE_MAX_PIXELS,
      { svg: 'it draws more than 20,000 shapes once its copies (<use>) are made; drawings of up to 20,000 can be read' }],
    ['a drawing whose xlink:href copies fan out to 10⁵', fanOut(10, 5, 'xlink:href'), PICTURE_MAX_PIXELS,
      { svg: 'it draws more than 20,000 shapes once its copies (<use>) are made; drawings of up to 20,000 can be read' }],
    ['a drawing of copies nested 13 deep (12 levels and the one that draws them)', fanOut(1, 12), LOGO_MAX_PIXELS,
      { svg: 'its copies (<use>) go 13 deep inside one another; up to 8 can be read' }],
    ['a drawing of a few copies', fanOut(3, 3), LOGO_MAX_PIXELS, null],
    ['a drawing of 30,000 rectangles', svg('<rect width="1" height="1"/>'.repeat(30000)), PICTURE_MAX_PIXELS,
      { svg: 'it draws more than 20,000 shapes; drawings of up to 20,000 can be read' }],
    ['a drawing that copies itself', svg('<g id="a"><use href="#a"/></g>'), PICTURE_MAX_PIXELS, { svg: 'a <use> in it draws itself' }],
    ['a drawing with a picture inside', svg('<image href="data:image/png;base64,AAAA"/>'), LOGO_MAX_PIXELS, { svg: 'it holds a picture or a page of its own' }],
    ['a drawing that declares entities', bytes(ascii('<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaa">]><svg>&a;</svg>')), LOGO_MAX_PIXELS, { svg: 'it declares entities' }],
    ['a drawing of 2 MB', svg('<!--' + 'x'.repeat(2e6) + '-->'), PICTURE_MAX_PIXELS, { svg: 'it is a drawing of 1,954 KB; drawings of up to 1,024 KB can be read' }],
    ['a picture cut short after its header', gif(1, 1, [[0, 0, 16384, 16384]]).subarray(0, 13), PICTURE_MAX_PIXELS, null],
    ['no picture', bytes(ascii('%PDF-1.7')), PICTURE_MAX_PIXELS, null],
  ];
  for (const [what, file, limit, want] of cases) {
    assert.ok(file.length < 2.1e6, what + ' is a small file');
    assert.deepEqual(_pictureVerdict(file, limit), want, what);
  }
  assert.equal(SVG_LIMITS.elements, 20000);
});

test('a refusal names the size and the limit', () => {
  assert.equal(_pictureRefusalText({ pixels: { w: 16384, h: 16384 } }, PICTURE_MAX_PIXELS),
    'it is 16,384 × 16,384 pixels (268 megapixels); pictures of up to 120 megapixels can be read');
  assert.equal(_pictureRefusalText({ pixels: { w: 5000, h: 5000 } }, LOGO_MAX_PIXELS),
    'it is 5,000 × 5,000 pixels (25 megapixels); pictures of up to 16.8 megapixels can be read');
  assert.equal(_pictureRefusalText({ svg: 'it declares entities' }, LOGO_MAX_PIXELS), 'it declares entities');
});

test('a GIF of a million empty blocks is walked within the limit', () => {
  const blocks = new Uint8Array(4e6).fill(0x21);    // 4 MB of extensions, each walked block by block
  const file = bytes(gif(1, 1, []).subarray(0, 19), Array.from(blocks));
  const t0 = performance.now();
  assert.equal(_pictureVerdict(file, PICTURE_MAX_PIXELS), null);
  assert.ok(performance.now() - t0 < 20000);
});
