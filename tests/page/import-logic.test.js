// The import's pure rules: the tolerant reply reader, fitting, file sorting, frame sampling and the
// sketch's section keys and seat blocks.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness.js');

const { openPage } = setup();

const UNREADABLE = 'Response truncated and unrecoverable. Try fewer images per batch.';

test('the reply reader takes clean, fenced, wrapped and cut-off replies, and marks the cut-off ones partial', async () => {
  const page = await openPage();
  const obj = '{"confidence":"high","mics":[{"name":"A","x":1},{"name":"B","x":2},{"name":"C","x":3}]}';
  const cut = '{"confidence":"high","mics":[{"name":"A","x":1},{"name":"B","x":2},{"name":"C",';
  const pos = '{"description":"d","positions":[{"label":"Vln I","x":-2,"z":8},{"label":"Vln II","x":2,"z":8},{"label":"V';
  // [reply, expected value, partial]
  const cases = [
    [obj, JSON.parse(obj), false],
    ['```json\n' + obj + '\n```', JSON.parse(obj), false],
    ['```\n' + obj + '\n```', JSON.parse(obj), false],
    ['```JSON\n' + obj + '\n```', JSON.parse(obj), false],
    ['Here you go: ' + obj + ' Hope it helps.', JSON.parse(obj), false],
    [cut, { confidence: 'high', mics: [{ name: 'A', x: 1 }, { name: 'B', x: 2 }] }, true],
    ['Sure! ' + cut, { confidence: 'medium', description: 'Partial — response was truncated', mics: [{ name: 'A', x: 1 }, { name: 'B', x: 2 }] }, true],
    [pos, { description: 'd', positions: [{ label: 'Vln I', x: -2, z: 8 }, { label: 'Vln II', x: 2, z: 8 }] }, true],
    ['  [1, 2, 3] ', [1, 2, 3], false],
  ];
  for (const [text, want, partial] of cases) {
    const got = await page.evaluate(t => _readReply(t), text);
    assert.deepEqual(got, { value: want, partial }, text.slice(0, 40));
  }
  // What nothing can be read from says what the reply was.
  const prose = 'I cannot help with that. '.repeat(4);
  for (const [bad, message] of [
    ['I cannot help with that.', 'The model’s reply was not the JSON asked for: “I cannot help with that.”. Try again.'],
    [prose, 'The model’s reply was not the JSON asked for: “' + prose.slice(0, 80) + '…”. Try again.'],
    ['', 'The model’s reply was empty. Try again.'], [' \n', 'The model’s reply was empty. Try again.'], [null, 'The model’s reply was empty. Try again.'],
    ['{"a": ', UNREADABLE], ['```json\n[{"a": 1', UNREADABLE],
  ]) {
    const err = await page.evaluate(t => { try { parseJsonRobust(t); return null; } catch (e) { return [e.name, e.message]; } }, bad);
    assert.deepEqual(err, ['SyntaxError', message], String(bad));
  }
});

test('fitting, time text, file sorting and content sniffing', async () => {
  const page = await openPage();
  const fits = await page.evaluate(() => [
    _fitDims(4032, 3024), _fitDims(1920, 1080), _fitDims(1080, 1920), _fitDims(1000, 800),
    _fitDims(3840, 2160, 2000), _fitDims('abc', 0), _fitDims(1568.9, 20000),
  ]);
  assert.deepEqual(fits, [{ w: 1568, h: 1176 }, { w: 1568, h: 882 }, { w: 882, h: 1568 }, { w: 1000, h: 800 },
    { w: 2000, h: 1125 }, { w: 1, h: 1 }, { w: 123, h: 1568 }]);
  assert.deepEqual(await page.evaluate(() => [0, 7.9, 67.5, 3725].map(fmtTime)), ['0:00', '0:07', '1:07', '62:05']);

  const kinds = await page.evaluate(() => [
    ['', 'IMG_1.HEIC'], ['', 'clip.MOV'], ['application/octet-stream', 'clip.mov'], ['application/octet-stream', 'a.heic'],
    ['image/png', 'x'], ['video/webm', 'x'], ['application/pdf', 'plot.pdf'], ['', 'notes.txt'], ['', 'a.jpg.zip'],
  ].map(([type, name]) => _mediaKind({ type, name })));
  assert.deepEqual(kinds, ['image', 'video', null, 'image', 'image', 'video', null, null, null]);

  const sniffed = await page.evaluate(() => {
    const b = s => Uint8Array.from(s, c => c.charCodeAt(0));
    return [
      b('\xFF\xD8\xFF\xE0'), b('\x89PNG\r\n'), b('\0\0\0\x18ftypheic'), b('\0\0\0\x18ftypmif1'), b('\0\0\0\x20ftypisom'),
      b('\0\0\0\x14ftypqt  '), b('\x1A\x45\xDF\xA3'), b('%PDF-1.7'), b('hello world'), b(''), b('<?xml version="1.0"?><svg'),
    ].map(_contentKind);
  });
  assert.deepEqual(sniffed, ['image', 'image', 'image', 'image', 'video', 'video', 'video', null, null, null, 'image']);

  // Markup is an SVG picture by its root element or document type, after the prologue; while the
  // bytes end inside the prologue it cannot tell yet (undefined).
  const markup = [
    ['<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">', 'image'],
    ['\xEF\xBB\xBF \r\n<?xml version="1.0"?>\n<!-- drawn by hand -->\n<!DOCTYPE svg>\n<svg>', 'image'],
    ['<!--a--><!--b--><!doctype SVG [ <!ENTITY x "y"> ]>', 'image'],
    ['<?xml version="1.0"?><?xml-stylesheet href="a.css"?><svg:svg xmlns:svg="http://www.w3.org/2000/svg"/>', 'image'],
    ['\t<svg xmlns="http://www.w3.org/2000/svg" width="4">', 'image'],
    ['<!DOCTYPE html><html>', null], ['<!-- a page --><html>', null], ['<?xml version="1.0"?><plist>', null],
    ['<svgfont>', null], ['<b>svg</b>', null], ['<!DOCTYPE svgx><svgx>', null],
    // A document type of another name, a prefix, or UTF-16 with its mark: the root decides.
    ['<!DOCTYPE html [ <!ENTITY a "b"> ]><s:svg xmlns:s="http://www.w3.org/2000/svg">', 'image'], ['<!DOCTYPE svgx>', undefined],
    ['\xFF\xFE<\0s\0v\0g\0 \0x\0m\0l\0n\0s\0', 'image'],
    ['<?xml version="1.0" encoding="UTF-8" standalone="no"', undefined], ['<!-- Created with a drawing program', undefined],
    ['<?xml version="1.0"?>\n<!DOC', undefined],
  ];
  const kinds2 = await page.evaluate(list => list.map(([s]) => _contentKind(Uint8Array.from(s, c => c.charCodeAt(0)))), markup);
  assert.deepEqual(kinds2, markup.map(m => m[1]));

  const heic = await page.evaluate(() => {
    const b = s => Uint8Array.from(s, c => c.charCodeAt(0));
    return [_isHeicHead(b('\0\0\0\x18ftypmif1'), 'a.jpg'), _isHeicHead(b('\0\0\0\x18ftypisom'), 'a.jpg'),
      _isHeicHead(null, 'A.HEIF'), _isHeicHead(b('\xFF\xD8\xFF'), 'a.jpeg')];
  });
  assert.deepEqual(heic, [true, false, true, false]);
});

test('frames are taken in turn from the sources, and a batch fails only when every task failed', async () => {
  const page = await openPage();
  const order = await page.evaluate(() => {
    const f = (n, src) => Array.from({ length: n }, (_, i) => ({ base64: src + i, label: src + i }));
    mediaItems = [{ id: 1, name: 'img.jpg', type: 'image', frames: f(1, 'i') }, { id: 2, name: 'empty.mov', type: 'video', frames: [] },
      { id: 3, name: 'v5.mov', type: 'video', frames: f(5, 'a') }, { id: 4, name: 'v3.mov', type: 'video', frames: f(3, 'b') }];
    const names = l => l.map(x => x.label + '<' + x.sourceName);
    const copy = sampleFrames(24);
    copy[0].label = 'changed';
    return { all: names(sampleFrames(24)), four: names(sampleFrames(4)), kept: mediaItems[0].frames[0].label };
  });
  // Each frame under its source's kind and place in the library, never the file's name.
  assert.deepEqual(order.all, ['i0<photo 1', 'a0<video 3', 'b0<video 4', 'a1<video 3', 'b1<video 4', 'a2<video 3', 'b2<video 4', 'a3<video 3', 'a4<video 3']);
  assert.deepEqual(order.four, ['i0<photo 1', 'a0<video 3', 'b0<video 4', 'a1<video 3']);
  assert.equal(order.kept, 'i0', 'sampled frames are copies');

  const outcome = await page.evaluate(() => {
    const ok = { status: 'fulfilled', value: 1 }, bad = m => ({ status: 'rejected', reason: new Error(m) });
    const mixed = _unlessAllFailed([bad('x'), ok, bad('y')]).length;
    let thrown = null;
    try { _unlessAllFailed([bad('first'), bad('second'), { status: 'rejected', reason: 'third' }]); } catch (e) { thrown = e.message; }
    let text = null;
    try { _unlessAllFailed([{ status: 'rejected', reason: 'plain' }]); } catch (e) { text = e.message; }
    return { mixed, thrown, text, empty: _unlessAllFailed([]).length };
  });
  assert.deepEqual(outcome, { mixed: 3, thrown: 'first', text: 'plain', empty: 0 });
});

test('sketch sections get a key from their label and expand into blocks of chairs on the drawn stage', async () => {
  const page = await openPage();
  const keys = await page.evaluate(() => ['Cello', 'Double bass', 'Celesta', 'English horn', 'Contrabass', 'Harpsichord', 'Hp',
    'Timp', 'WW', 'Vln I', undefined, 'Tpts', 'BD'].map(_sketchSectionKey));
  assert.deepEqual(keys, ['strings', 'strings', 'keyboard', 'brass', 'woodwind', 'harp', 'harp', 'percussion', 'woodwind',
    'strings', 'strings', 'brass', 'percussion']);

  const seats = s => page.evaluate(sec => _sketchExpandSection(sec, 3).map(c => [c.x, c.z]), s);
  assert.deepEqual(await seats({ label: 'Vln I', x: 0, z: 20, count: 4 }), [[-3, 18.5], [0, 18.5], [3, 18.5], [0, 21.5]]);
  const fourteen = await seats({ label: 'Vln I', x: -13.2, z: 11.5, count: 14, spanW: 16.5, spanD: 13.8 });
  assert.deepEqual(fourteen.map(s => s[1]), [8.5, 8.5, 8.5, 8.5, 8.5, 11.5, 11.5, 11.5, 11.5, 11.5, 14.5, 14.5, 14.5, 14.5]);
  assert.deepEqual(fourteen.slice(10).map(s => s[0]), [-17.7, -14.7, -11.7, -8.7]);
  assert.deepEqual(await seats({ label: 'Vc', x: 30, z: 44, count: 6 }), [[27, 42.5], [30, 42.5], [32, 42.5], [27, 45], [30, 45], [32, 45]]);
  assert.deepEqual((await seats({ label: 'Vc', x: 32, z: 20, count: 10 })).slice(0, 4), [[27.5, 17], [30.5, 17], [32, 17], [32, 17]]);
  assert.deepEqual(await seats({ label: 'Solo', x: 5, z: 10, count: 1 }), [[5, 10]]);
  // Spans of 0 or below say nothing about the shape: the section keeps all its players.
  for (const spans of [{ spanW: -16, spanD: 12 }, { spanW: 16, spanD: 0 }, { spanW: 0, spanD: -3 }]) {
    assert.deepEqual(await seats(Object.assign({ label: 'Vln I', x: 0, z: 20, count: 4 }, spans)), [[-3, 18.5], [0, 18.5], [3, 18.5], [0, 21.5]]);
  }

  const chairs = await page.evaluate(() => [
    _sketchExpandSection({ label: 'Timp', x: 0, z: 30, count: 1 }, 0)[0],
    _sketchExpandSection({ label: 'Timp', x: 0, z: 30, count: 2 }, 1)[1],
    _sketchExpandSection({ label: 'Piano', x: 0, z: 30, count: 1 }, 2)[0],
  ].map(c => [c.id, c.section, c.ww, c.wd, c.label]));
  assert.deepEqual(chairs, [['sk_s0_0', 'percussion', 4, 4, 'Timp'], ['sk_s1_1', 'percussion', 2.4, 2.4, 'Timp'],
    ['sk_s2_0', 'keyboard', 2.4, 2.4, 'Piano']]);
});
