// Link packing and hall links: both formats, damaged and oversized payloads, adding a
// received hall to the device's list.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const zlib = require('node:zlib');
const { setup, openHeld, lastToast, deflatedRun } = require('./harness.js');

const { openPage } = setup();

const open = opts => openHeld(openPage, opts);

const CAP = 4194304;
const b64url = buf => Buffer.from(buf).toString('base64url');
const packJ = value => 'j' + b64url(JSON.stringify(value));
const packZ = text => 'z' + b64url(zlib.deflateRawSync(Buffer.from(text, 'utf8')));

// A hall link body whose JSON text is padded with spaces to exactly `size` bytes.
function hallJsonOfSize(size) {
  const json = JSON.stringify({ hall: { name: 'Big Hall', venue: 'studio' }, _v: 4 });
  return json + ' '.repeat(size - Buffer.byteLength(json));
}

const unpack = (page, text) => page.evaluate(t => unpackSession(t).then(
  v => ({ ok: v }), e => ({ err: e.message, unsupported: !!e.unsupported })), text);

// Counts the compressed bytes the page gives its inflaters, in window.__fed.
const COUNT_FED = () => {
  const Inflater = DecompressionStream;
  window.__fed = 0;
  window.DecompressionStream = class {
    constructor(format) {
      const inner = new Inflater(format);
      const writer = inner.writable.getWriter();
      this.readable = inner.readable;
      this.writable = new WritableStream({
        write: c => { window.__fed += c.byteLength; return writer.write(c); },
        close: () => writer.close(),
        abort: r => writer.abort(r),
      });
    }
  };
};

test('packing round-trips text outside ASCII in both formats', async () => {
  const value = { session: 'Sálle “Grande” — nº 2', mics: [{ name: 'Ø 4011' }], _v: 4 };
  const withStreams = await open();
  const z = await withStreams.evaluate(v => packSession(v), value);
  assert.equal(z[0], 'z');
  assert.match(z, /^z[A-Za-z0-9_-]+$/);
  assert.deepEqual((await unpack(withStreams, z)).ok, value);
  // What another engine produced, read here.
  assert.deepEqual((await unpack(withStreams, packZ(JSON.stringify(value)))).ok, value);

  const noStreams = await open({ init: () => { delete window.CompressionStream; delete window.DecompressionStream; } });
  const j = await noStreams.evaluate(v => packSession(v), value);
  assert.equal(j[0], 'j');
  assert.deepEqual((await unpack(noStreams, j)).ok, value);
  assert.deepEqual(await unpack(noStreams, z), { err: 'unsupported', unsupported: true });
});

test('unpacking refuses bad bodies, unknown letters and payloads over 4 MiB inflated', async () => {
  const page = await open({ init: COUNT_FED });
  const exact = '"' + 'a'.repeat(CAP - 2) + '"';
  // A link of 1.4 MB that inflates to 1 GiB: given to the inflater in small steps, it is stopped
  // a few steps past the cap, long before its end.
  const bomb = 'z' + b64url(deflatedRun({ head: '{"mics":[],"x":"', unit: ' ', times: 1 << 30, tail: '"}' }).body);
  const cases = [
    ['inflates to exactly 4 MiB', packZ(exact), r => assert.equal(r.ok.length, CAP - 2)],
    ['inflates to 4 MiB and one byte', packZ(exact + ' '), r => assert.equal(r.err, 'link too large')],
    ['inflates to 1 GiB', bomb, r => assert.deepEqual([r.err, r.fed < 16384], ['link too large', true], 'compressed bytes inflated: ' + r.fed)],
    ['unknown letter, body decodes', 'x' + b64url('{}'), r => assert.equal(r.err, 'unknown link format')],
    ['unknown letter, body does not decode', 'xab#d', r => assert.ok(r.err && r.err !== 'unknown link format')],
    ['body length leaves 1 over a multiple of 4', 'jabcde', r => assert.ok(r.err)],
    ['damaged deflate stream', 'z' + b64url(Buffer.from([0xff, 0xff, 0xff, 0xff, 0x00, 0x12])), r => assert.ok(r.err)],
    ['not JSON', 'j' + b64url('{nope'), r => assert.ok(r.err)],
  ];
  for (const [name, text, check] of cases) {
    await page.evaluate(() => { window.__fed = 0; });
    const r = Object.assign(await unpack(page, text), await page.evaluate(() => ({ fed: window.__fed })));
    try { check(r); } catch (e) { e.message = name + ': ' + e.message; throw e; }
  }
});

test('only a well-formed "#hall=" fragment is a hall link', async () => {
  const page = await open();
  const cases = [
    ['#hall=z12345678', 'z12345678'],
    ['#hall=jAb_-9xyZ0', 'jAb_-9xyZ0'],
    ['#hall=z1234567', ''],
    ['#hall=x12345678', ''],
    ['#hall=z1234567+8', ''],
    ['#hall=z12345678&x', ''],
    ['#view=z12345678', ''],
  ];
  for (const [frag, want] of cases) {
    assert.equal(await page.evaluate(f => hallHashFrom(f), frag), want, frag);
  }
});

const storedHalls = list => ({ quorvel_halls: JSON.stringify(list) });
const stored = page => page.evaluate(() => loadHalls().map(h => [h.id, h.name]));

test('a received hall link is offered, and a damaged or oversized one is refused', async () => {
  const page = await open();
  const offer = payload => page.evaluate(p => openSharedHall(p), payload);

  const hall = { id: 'h1', name: 'Brannock Hall', venue: 'studio', stageW: 80, stageD: 50,
    instruments: [{ id: 'a', label: 'Vln I', x: 0, z: 5 }], panels: [{ x: 1, z: 2 }, { x: 3, z: 4 }], mics: [{ id: 'm', name: 'Main' }] };
  const summary = 'Hall shared with you: Brannock Hall (studio · 80 × 50 ft · 1 seat · 2 panels · 1 house mic).';
  for (const payload of [packJ({ hall, _v: 4 }), packZ(JSON.stringify({ hall, _v: 4 }))]) {
    assert.equal(await offer(payload), true, payload[0]);
    assert.equal((await lastToast(page)).text, summary);
  }
  assert.deepEqual(await stored(page), [], 'nothing is stored until the user asks');

  const exact = packZ(hallJsonOfSize(CAP));
  assert.equal(await offer(exact), true, 'exactly 4 MiB inflated is accepted');
  assert.match((await lastToast(page)).text, /^Hall shared with you: Big Hall \(studio/);

  const damaged = 'This hall link is incomplete or damaged — ask for it again.';
  for (const [name, payload] of [
    ['one byte over 4 MiB', packZ(hallJsonOfSize(CAP + 1))],
    ['unknown format letter', 'q' + packJ({ hall, _v: 4 }).slice(1)],
    ['truncated deflate body', packZ(JSON.stringify({ hall, _v: 4 })).slice(0, 20)],
    ['no hall in it', packJ({ session: 'x', _v: 4 })],
    ['hall without a name', packJ({ hall: { name: '  ' }, _v: 4 })],
  ]) {
    assert.equal(await offer(payload), false, name);
    const t = await lastToast(page);
    assert.deepEqual([t.kind, t.text], ['err', damaged], name);
  }
  assert.deepEqual(page.errors, []);
});

test('a received hall larger than a hall holds says what its caps leave out, as every other way in does', async () => {
  const page = await open();
  const many = (n, make) => Array.from({ length: n }, (_, i) => make(i));
  const hall = { name: 'Vast', venue: 'hall',
    mics: many(600, i => ({ id: 'm' + i, name: 'House ' + i, x: i % 60 - 30, z: 40 })),
    instruments: many(2100, i => ({ id: 'p' + i, label: 'Vln', x: i % 60 - 30, z: 10 })),
    panels: many(70, i => ({ x: i % 60 - 30, z: 20 })) };
  await page.evaluate(p => openSharedHall(p), packJ({ hall, _v: 4 }));
  const t = await lastToast(page);
  assert.equal(t.kind, 'info');
  assert.match(t.text, /^Hall shared with you: Vast \(concert hall · 66 × 46 ft · 2000 seats · 60 panels · 500 house mics\) · 100 mics, 100 players and 10 gobos left out \(limits 500 mics, 2000 players, 60 gobos\)\.$/);
  await page.click('#toast-container .toast button:has-text("Add to my halls")');
  assert.deepEqual(await page.evaluate(() => { const h = loadHalls()[0]; return [h.mics.length, h.instruments.length, h.panels.length]; }), [500, 2000, 60]);
});

test('adding a received hall replaces a same-named one, never a differently named one with its id', async () => {
  const page = await open({ storage: storedHalls([
    { id: 'h1', name: 'Studio A', savedAt: 1 },
    { id: 'h2', name: 'brannock hall', savedAt: 2 },
  ]) });
  const add = async hall => {
    await page.evaluate(p => openSharedHall(p), packJ({ hall, _v: 4 }));
    await page.click('#toast-container .toast button:has-text("Add to my halls")');
  };

  // Same id as "Studio A", other name: both stay, the newcomer gets an id of its own.
  await add({ id: 'h1', name: 'Hall B' });
  let list = await stored(page);
  assert.deepEqual(list.map(h => h[1]), ['Hall B', 'Studio A', 'brannock hall']);
  assert.equal(list[1][0], 'h1');
  assert.notEqual(list[0][0], 'h1');
  assert.equal((await lastToast(page)).text, "Hall B added — it's in Templates → Your halls.");

  // Same name in other letter case: replaces it.
  await add({ id: 'h9', name: 'Brannock Hall' });
  list = await stored(page);
  assert.deepEqual(list.map(h => h[1]), ['Brannock Hall', 'Hall B', 'Studio A']);
  assert.equal(list[0][0], 'h9');
});

test('with 24 other halls stored a received hall is refused and the list is unchanged', async () => {
  const halls = Array.from({ length: 24 }, (_, i) => ({ id: 'h' + i, name: 'Hall ' + i, savedAt: i }));
  const page = await open({ storage: storedHalls(halls) });
  const before = await stored(page);
  await page.evaluate(p => openSharedHall(p), packJ({ hall: { id: 'h3', name: 'Newcomer' }, _v: 4 }));
  await page.click('#toast-container .toast button:has-text("Add to my halls")');
  assert.equal((await lastToast(page)).text, 'You can keep 24 halls — delete one first.');
  assert.deepEqual(await stored(page), before);
});

test('a page opened with a hall link offers the hall and clears the fragment', async () => {
  const hall = { id: 'h1', name: 'Linked Hall', stageW: 66, stageD: 46 };
  const page = await openPage({ hash: '#hall=' + packJ({ hall, _v: 4 }) });
  await page.waitForFunction(() => document.querySelector('#toast-container .toast'));
  assert.equal(await page.textContent('#toast-container .toast span:nth-child(2)'),
    'Hall shared with you: Linked Hall (concert hall · 66 × 46 ft).');
  assert.equal(await page.evaluate(() => location.hash), '');
  // A later change of the fragment is answered too.
  await page.evaluate(h => { location.hash = h; }, '#hall=' + packJ({ hall: { name: 'Second' }, _v: 4 }));
  await page.waitForFunction(() => /Second/.test(document.getElementById('toast-container').textContent));
});
