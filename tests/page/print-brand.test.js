// Printout branding: what is read back from storage, how the printouts show it, the Settings
// row that stores and clears it, and the logo's resizing and encoding.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, allToasts, printedPages } = require('./harness');

const { openPage } = setup();
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';

test('the stored brand is read back clean', async () => {
  const page = await openPage();
  const cases = [
    ['absent', null, { name: '', line: '', logo: '' }],
    ['not JSON', '{name:', { name: '', line: '', logo: '' }],
    ['not an object', '[1,2]', { name: '', line: '', logo: '' }],
    ['long texts cut', JSON.stringify({ name: 'n'.repeat(90), line: 'l'.repeat(130) }), { name: 'n'.repeat(80), line: 'l'.repeat(120), logo: '' }],
    ['numbers become text', JSON.stringify({ name: 42, line: null }), { name: '42', line: '', logo: '' }],
    ['a PNG logo', JSON.stringify({ logo: PNG }), { name: '', line: '', logo: PNG }],
    ['a GIF logo', JSON.stringify({ logo: 'data:image/gif;base64,R0lGOD==' }), { name: '', line: '', logo: '' }],
    ['an SVG logo', JSON.stringify({ logo: 'data:image/svg+xml;base64,PHN2Zz4=' }), { name: '', line: '', logo: '' }],
    ['an outside address', JSON.stringify({ logo: 'https://example.com/logo.png' }), { name: '', line: '', logo: '' }],
    ['markup after the data', JSON.stringify({ logo: 'data:image/png;base64,AAAA" onerror="alert(1)' }), { name: '', line: '', logo: '' }],
    ['beyond the size limit', JSON.stringify({ logo: 'data:image/png;base64,' + 'A'.repeat(1000001) }), { name: '', line: '', logo: '' }],
  ];
  for (const [name, stored, want] of cases) {
    const got = await page.evaluate(v => { if (v === null) deviceStore.del('quorvel_brand'); else deviceStore.set('quorvel_brand', v); return _brand(); }, stored);
    assert.deepEqual(got, want, name);
  }
});

test('header block and footer text follow what is set, escaped', async () => {
  const page = await openPage();
  const cases = [
    ['nothing', {}, { img: false, text: '', foot: '' }],
    ['only a logo', { logo: PNG }, { img: true, text: '', foot: '' }],
    ['only the line', { line: 'call 555' }, { img: false, text: 'call 555', foot: 'call 555' }],
    ['name and line', { name: 'A & <B>', line: 'a@b' }, { img: false, text: 'A & <B>a@b', foot: 'A &amp; &lt;B&gt; · a@b' }],
  ];
  for (const [name, brand, want] of cases) {
    const got = await page.evaluate(b => {
      deviceStore.set('quorvel_brand', JSON.stringify(b));
      const box = document.createElement('div');
      box.innerHTML = _printBrandHeader();
      return { img: !!box.querySelector('.qv-brand img[alt=""]'), text: box.textContent, foot: _printFooterBrand(), set: _brandSet() };
    }, brand);
    assert.deepEqual(got, Object.assign({ set: name !== 'nothing' }, want), name);
  }
  // With only a logo the stage-plot footer starts with its own words.
  const foot = await page.evaluate(png => {
    deviceStore.set('quorvel_brand', JSON.stringify({ logo: png }));
    let html; const real = openPrintWindow; window.openPrintWindow = t => { html = t; };
    try { printStagePlot(); } finally { window.openPrintWindow = real; }
    return new DOMParser().parseFromString(html, 'text/html').querySelector('.footer span').textContent;
  }, PNG);
  assert.match(foot, /^Stage plot · /);
});

test('every printout carries the brand: logo and name in the header, name and line in the footers', async () => {
  const page = await openPage();
  // A solid red 60 × 20 logo.
  await page.evaluate(() => {
    const c = document.createElement('canvas'); c.width = 60; c.height = 20;
    const g = c.getContext('2d'); g.fillStyle = '#ff0000'; g.fillRect(0, 0, 60, 20);
    deviceStore.set('quorvel_brand', JSON.stringify({ name: 'Acme Recording', line: 'acme@example.com', logo: c.toDataURL('image/png') }));
    window.print = () => {};
    deviceStore.set('quorvel_print_spotpage', '0');
  });
  const red = (r, g, b) => r > 220 && g < 40 && b < 40;
  for (const [what, call, pages] of [['mic plot', () => printChecked('plot'), 2], ['input list', () => printChecked('list'), 1],
    ['stage plot', () => printStagePlot(), 1]]) {
    await page.evaluate(call);
    const out = await printedPages(page, 60);
    assert.equal(out.pages, pages, what);
    assert.ok(out.images[0].count(red, [0, 0, 0.5, 0.2]) > 50, what + ': logo in the header');
    assert.match(out.text[0], /AcmeRecording/, what);
    // The line shows in the header block and again in every footer.
    for (let p = 0; p < pages; p++) {
      assert.equal(out.text[p].split('acme@example.com').length - 1, p === 0 ? 2 : 1, `${what} page ${p + 1}`);
    }
  }
  // The mic plot's list page carries the footer but not the header block.
  await page.evaluate(() => printChecked('plot'));
  const out = await printedPages(page, 60);
  assert.equal(out.images[1].count(red), 0);
});

test('the Settings row stores, shows and clears the brand', async () => {
  const page = await openHeld(openPage);
  await page.evaluate(() => openSettings());
  await page.fill('#brandName', 'Studio North');
  await page.fill('#brandLine', 'call 555 · north.example');
  assert.deepEqual(await page.evaluate(() => JSON.parse(deviceStore.get('quorvel_brand'))),
    { name: 'Studio North', line: 'call 555 · north.example', logo: '' });
  assert.deepEqual(await page.evaluate(() => [getComputedStyle(brandLogoPreview).display, getComputedStyle(brandLogoRemove).display,
    brandHint.textContent.length > 0]), ['none', 'none', true]);

  await page.evaluate(png => { const b = _brand(); b.logo = png; deviceStore.set('quorvel_brand', JSON.stringify(b)); syncBrandUI(); }, PNG);
  assert.deepEqual(await page.evaluate(() => [brandLogoPreview.getAttribute('src').slice(0, 22), brandLogoPreview.style.display,
    brandLogoRemove.style.display]), ['data:image/png;base64,', 'block', '']);
  await page.click('#brandLogoRemove');
  assert.deepEqual(await page.evaluate(() => [_brand().logo, _brand().name, brandLogoPreview.hasAttribute('src'), brandLogoRemove.style.display]),
    ['', 'Studio North', false, 'none']);
  await page.fill('#brandName', '');
  await page.fill('#brandLine', '');
  assert.equal(await page.evaluate(() => _brandSet()), false);

  // Storage refusing: a notice, and the field being typed in keeps its text.
  await page.evaluate(() => { deviceStore.set = () => { throw new Error('full'); }; });
  await page.focus('#brandName');
  await page.keyboard.type('X');
  assert.deepEqual(await page.evaluate(() => [brandName.value, brandLine.value]), ['X', '']);
  // (the autosave the page may have pending meets the same storage and says so too, in either order)
  assert.ok((await allToasts(page)).some(t => t.kind === 'err' && t.text === 'Couldn’t save your printout details (storage full?).'));
});

// A file of the given size drawn in the page: 'flat' one colour (small PNG), 'noise' random pixels.
async function storeLogo(page, w, h, kind = 'flat') {
  return page.evaluate(async ([w, h, kind]) => {
    const c = document.createElement('canvas'); c.width = w; c.height = h;
    const g = c.getContext('2d');
    if (kind === 'noise') {
      const d = g.createImageData(w, h);
      for (let i = 0; i < d.data.length; i += 65536) crypto.getRandomValues(d.data.subarray(i, i + 65536));
      for (let i = 3; i < d.data.length; i += 4) d.data[i] = 255;
      g.putImageData(d, 0, 0);
    } else { g.fillStyle = '#2255aa'; g.fillRect(0, 0, w, h); }
    const blob = await new Promise(r => c.toBlob(r, 'image/png'));
    const ok = await _setBrandLogoFile(new File([blob], 'logo.png', { type: 'image/png' }));
    const logo = _brand().logo;
    const img = new Image(); img.src = logo; await img.decode().catch(() => {});
    return { ok, type: logo.slice(5, logo.indexOf(';')), w: img.naturalWidth, h: img.naturalHeight };
  }, [w, h, kind]);
}

test('a chosen logo is fitted within 600 × 200 px and stored as PNG, or JPEG when large', async () => {
  const page = await openHeld(openPage);
  for (const [w, h, want] of [[3000, 500, [600, 100]], [400, 800, [100, 200]], [300, 100, [300, 100]]]) {
    const got = await storeLogo(page, w, h);
    assert.deepEqual([got.ok, got.type, got.w, got.h], [true, 'image/png', ...want], `${w} × ${h}`);
  }
  const photo = await storeLogo(page, 600, 200, 'noise');
  assert.deepEqual([photo.ok, photo.type, photo.w, photo.h], [true, 'image/jpeg', 600, 200]);
  assert.deepEqual((await allToasts(page)).pop(), { kind: 'ok', text: 'Logo saved for your printouts.' });
});

test('a logo that would cost more to decode than a logo may is refused before any decoder sees it', async () => {
  const page = await openHeld(openPage);
  await storeLogo(page, 50, 20);
  const before = await page.evaluate(() => _brand().logo);
  const { hostilePictures, refusalOf, png } = await import('../model/pictures.mjs');
  // A logo of 5,000² is a fair photo and too large a logo.
  const pictures = hostilePictures().concat([['wide.png', 'image/png', png(5000, 5000), 'it is 5,000 × 5,000 pixels (25 megapixels)', 'pixels']]);
  const got = await page.evaluate(async list => {
    const decoded = [];
    const make = URL.createObjectURL;
    URL.createObjectURL = b => { decoded.push(b && b.name); return make(b); };
    const ok = [];
    for (const [name, type, bytes] of list) ok.push(await _setBrandLogoFile(new File([new Uint8Array(bytes)], name, { type })));
    URL.createObjectURL = make;
    return { ok, decoded };
  }, pictures.map(([name, type, bytes]) => [name, type, Array.from(bytes)]));
  assert.deepEqual(got, { ok: pictures.map(() => false), decoded: [] });
  assert.deepEqual((await allToasts(page)).slice(-pictures.length).map(t => [t.kind, t.text]), pictures.map(p => ['err', refusalOf(p, 16.8, 'choose')]));
  assert.equal(await page.evaluate(() => _brand().logo), before);
  assert.deepEqual(page.errors, []);
});

test('a logo that is too large or unreadable changes nothing; typing meanwhile survives', async () => {
  const page = await openHeld(openPage);
  await storeLogo(page, 50, 20);
  const before = await page.evaluate(() => _brand().logo);
  const results = await page.evaluate(async () => [
    await _setBrandLogoFile(new File([new Uint8Array(8388609)], 'big.png', { type: 'image/png' })),
    await _setBrandLogoFile(new File(['<svg onload=alert(1)>'], 'bad.png', { type: 'image/png' })),
    await _setBrandLogoFile(null),
  ]);
  assert.deepEqual(results, [false, false, false]);
  assert.deepEqual((await allToasts(page)).slice(-3).map(t => t.text), ['That image is too large. Use a logo under 8 MB.',
    'Couldn’t use "bad.png": it does not read as a drawing: the value of onload is not in quotes (line 1). Save it as a PNG or JPEG and choose that.',
    'That image is too large. Use a logo under 8 MB.']);
  assert.equal(await page.evaluate(() => _brand().logo), before);

  // A name typed while a logo is being read is kept beside the new logo.
  const kept = await page.evaluate(async () => {
    const c = document.createElement('canvas'); c.width = 40; c.height = 40;
    const blob = await new Promise(r => c.toBlob(r, 'image/png'));
    const pending = _setBrandLogoFile(new File([blob], 'l.png', { type: 'image/png' }));
    document.getElementById('brandName').value = 'Typed meanwhile';
    saveBrand();
    await pending;
    const b = _brand();
    return [b.name, b.logo.startsWith('data:image/png;base64,')];
  });
  assert.deepEqual(kept, ['Typed meanwhile', true]);
});
