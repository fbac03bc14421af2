// The stage plot and the input list: framing, drawing and texts of the stage plot; order, cells,
// delays and footer of the input list; and the paper each prints on.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, allToasts, printedPages, printDocument, useSession } = require('./harness');

const { openPage } = setup();

const use = useSession;

const seat = (x, z, o) => Object.assign({ label: 'Vln', section: 'strings', x, z, ww: 2, wd: 2 }, o);

test('the stage plot frames the hall or the studio and picks its grid', async () => {
  const page = await openPage();
  const scale = () => page.evaluate(() => {
    const r = _stagePlotSvg(_stagePlotScene());
    return [r.frame.left, r.frame.right, r.frame.front, r.frame.back, +r.scale.toFixed(2), r.step];
  });
  // The stage with 4 ft before its edge for the edge's caption.
  await use(page, { seats: [seat(0, 10), seat(5, 20)] });
  assert.deepEqual(await scale(), [-33, 33, -4, 46, 11.2, 10]);
  // A microphone 10 ft before the stage is drawn where it stands, with 3 ft to spare; one 20 ft out
  // (past 12 ft) leaves the frame on the stage and is drawn at its edge.
  await use(page, { seats: [seat(0, 10)], mics: [{ ch: 1, x: 3, z: -10 }] });
  assert.deepEqual((await scale()).slice(2, 4), [-13, 46]);
  await use(page, { seats: [seat(0, 10)], mics: [{ ch: 1, x: 3, z: -20 }] });
  assert.deepEqual((await scale()).slice(2, 4), [-4, 46]);
  // Studio, points 10 ft across between z 0 and 6: 24 × 14 ft from z −4, 5 ft grid.
  await use(page, { venue: 'studio', seats: [], mics: [{ ch: 1, x: -5, z: 0 }, { ch: 2, x: 5, z: 6 }] });
  const st = await page.evaluate(() => _stagePlotSvg({ insts: [], mics, panels: [], studio: true }));
  assert.deepEqual([st.frame.left, st.frame.right, st.frame.front, st.frame.back, st.step], [-12, 12, -4, 10, 5]);
  // A studio with players: a room microphone 40 ft before them is drawn at the edge too.
  await use(page, { venue: 'studio', seats: [seat(0, 10)], mics: [{ ch: 1, x: 0, z: -40 }, { ch: 2, x: 2, z: 4 }] });
  assert.deepEqual((await scale()).slice(0, 4), [-11.5, 12.5, -2, 15]);
  // A studio with nothing in it: the same frame about the middle, not an endless grid.
  const empty = await page.evaluate(() => _stagePlotSvg({ insts: [], mics: [], panels: [], studio: true }).frame);
  assert.deepEqual(empty, { left: -12, right: 12, front: -7, back: 7 });
});

test('the stage plot document: header, risers, dots and footer', async () => {
  const page = await openHeld(openPage);
  await use(page, { name: 'Mahler & <i>5</i>', seats: [seat(0, 10, { label: 'Vc<b>', riser: { h: 1.5, w: 4, d: 4 } }), seat(4, 12)],
    panels: [{ x: 0, z: 30, w: 4, d: 0.5 }],
    mics: [{ ch: '', name: 'X', x: 1, z: 5 }, { ch: 2, name: 'B', x: 2, z: 5, stand: 'Suspended / Flown' }, { ch: 1, name: 'A', x: 3, z: 5 }] });
  const d = await printDocument(page, 'printStagePlot');
  assert.equal(d.title, 'Stage Plot — Mahler & <i>5</i>');
  assert.equal(d.head[0], 'STAGE PLOT — MAHLER & <I>5</I>');
  assert.equal(d.head[1], "2 players · Stage 66′ wide × 46′ deep · Stage edge at bottom · 1 gobo / diffuser (dark bars)");
  assert.match(d.head[2], /^[A-Z][a-z]+ \d{1,2}, \d{4}● coloured dot = microphone · grid 10′$/);
  assert.ok(d.texts.includes('18″ riser') && d.texts.includes('Vc<b>'));
  assert.deepEqual(d.dots, ['1', '2', '?']);           // channel order, the missing one last
  assert.equal(d.footer[0], 'Stage plot · Mahler & <i>5</i>');
  assert.match(d.footer[1], /^[A-Z][a-z]+ \d{1,2}, \d{4}$/);
  assert.equal(d.html.indexOf('<i>'), -1);

  await use(page, { seats: [seat(0, 10)], panels: [{ x: 0, z: 30 }, { x: 5, z: 30 }] });
  assert.ok((await printDocument(page, 'printStagePlot')).head[1].endsWith(' · 2 gobos / diffusers (dark bars)'));
  await use(page, { venue: 'studio', seats: [seat(0, 10)] });
  const st = await printDocument(page, 'printStagePlot');
  assert.equal(st.head[1], '1 player · Studio / live room · front line dashed red');
  assert.deepEqual(st.dots, []);

  await use(page, { seats: [] });
  assert.equal(await printDocument(page, 'printStagePlot'), null);
  assert.deepEqual((await allToasts(page)).pop(), { kind: 'info', text: 'No instruments on stage. Add instruments first.' });
});

test('the input list: channel order, cells, delays and footer', async () => {
  const page = await openHeld(openPage);
  const mic = (o) => Object.assign({ x: 0, z: 5, height: 5 }, o);
  await use(page, { name: 'Session <1>', delay: { rate: 44100, ref: ['m1'] }, mics: [
    mic({ id: 'm3', ch: 3, name: 'Tree <L>', model: 'MK2H', stand: 'Suspended / Flown', preamp: 'Neve', gain: 0, height: 5.96, notes: 'n & n' }),
    mic({ id: 'me', ch: '', name: 'Spare', gain: '', height: 0 }),
    mic({ id: 'm1', ch: 1, name: 'Main', gain: 48, height: 6, x: 0, z: 3 }),
    mic({ id: 'm0', ch: 0, name: 'Zero', gain: null, height: 0.5, stand: 'fly', x: 10, z: 20 }),
    mic({ id: 'm2', ch: 2, name: '', height: 5.5, x: 20, z: 20 }),
  ] });
  const d = await printDocument(page, 'printInputList');
  assert.equal(d.title, 'Input List — Session <1>');
  assert.deepEqual(d.heads, ['CH', 'SOURCE', 'MIC MODEL', 'STAND TYPE', 'PREAMP', 'GAIN', 'HEIGHT', 'DELAY', 'NOTES']);
  const delays = await page.evaluate(() => ['m3', 'me', 'm0', 'm2'].map(id => {
    const r = micDelay(micById(id), liveDelayRefPoint());
    return r.ms.toFixed(2) + ' · ' + r.samples;
  }));
  assert.deepEqual(d.rows, [
    ['1', 'Main', '—', '—', '—', '48dB', '6′', 'ref', ''],
    ['2', '—', '—', '—', '—', '—', '5′6″', delays[3], ''],
    ['3', 'Tree <L>', 'MK2H', 'Suspended / Flown', 'Neve', '0dB', '6′', delays[0], 'n & n'],
    ['—', 'Spare', '—', '—', '—', '—', '—', delays[1], ''],
    ['—', 'Zero', '—', 'fly', '—', '—', '0′6″', delays[2], ''],
  ]);
  assert.deepEqual(d.flown, [false, false, true, false, true]);
  assert.deepEqual(d.head.slice(0, 2), ['INPUT LIST', 'Session <1>']);
  assert.match(d.head[2], /5 channels$/);
  assert.match(d.footer[0], /^Blue rows = suspended \/ flown mics\s+·\s+Delay = ms to add \(· samples at 44\.1 kHz\) to line the channel’s players up with Main, from their paths to both at 68 °F; “already … after”: none to add$/);
  assert.equal(d.footer[1], '');

  // One channel, no reference: singular count, "ref" cells and only the flown legend.
  await use(page, { mics: [mic({ ch: '', name: 'Solo' })] });
  const one = await printDocument(page, 'printInputList');
  assert.match(one.head[2], /1 channel$/);
  assert.equal(one.rows[0][7], 'ref');
  assert.equal(one.footer[0], 'Blue rows = suspended / flown mics');
});

test('the paper: the three documents on the user\'s paper, the locale\'s until one is chosen; the notes readable', async () => {
  const PAPERS = { A4: [595.92, 842.88], letter: [612, 792] };
  const size = (paper, orientation) => (orientation === 'landscape' ? PAPERS[paper].slice().reverse() : PAPERS[paper]);
  const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) < 2);
  const NOTE = 'Clip to the bridge below the fine tuners, aimed at the upper f-hole; no pad';
  const cases = [
    // [the browser's locale, the paper chosen beside the print buttons (none: the locale's), the paper printed on]
    ['en-US', null, 'letter'],
    ['en-GB', null, 'A4'],
    ['de-DE', null, 'A4'],
    ['en-US', 'A4', 'A4'],
    ['fr-FR', 'letter', 'letter'],
  ];
  for (const [locale, chosen, paper] of cases) {
    const page = await openPage({ contextOptions: { locale } });
    await page.evaluate(() => { window.print = () => {}; });
    await page.evaluate(() => switchTab('export'));
    if (chosen) await page.selectOption('#optPaper', chosen);
    else assert.equal(await page.inputValue('#optPaper'), paper, locale + ': the choice shows the locale\'s paper');
    const many = Array.from({ length: 40 }, (_, i) => ({ ch: i + 1, name: 'Ch ' + (i + 1), x: 0, z: 5, notes: i === 0 ? NOTE : '' }));
    await use(page, { mics: many });
    const docs = [['stage plot', () => printStagePlot(), 'landscape'], ['input list', () => printChecked('list'), 'portrait'], ['mic plot', () => printChecked('plot'), 'landscape']];
    for (const [doc, print, orientation] of docs) {
      await page.evaluate(print);
      // The printout's own page rule decides the size: any other format given is overruled.
      const out = await printedPages(page, 30, paper === 'A4' ? 'Letter' : 'A4');
      assert.ok(near(out.size, size(paper, orientation)), locale + ' ' + chosen + ' ' + doc + ': ' + out.size);
      if (doc !== 'input list') continue;
      assert.match(out.text[0], /INPUTLIST.*1Ch1—/);
      // The notes take a readable measure: some 25 letters a line or more (four lines at most).
      const lines = new Set(out.words[0].filter(w => NOTE.split(' ').includes(w.text)).map(w => Math.round(w.y0)));
      assert.ok(lines.size <= Math.ceil(NOTE.length / 25), 'the note on ' + lines.size + ' lines');
    }
    assert.deepEqual(page.errors, []);
  }
});
