// The mic plot: printing order and position groups, framing of the plan, header and page
// count, the channel list, dimension lines, label placement (golden fixtures and the grid
// index against the plain search), and the printed PDF's pages.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { setup, openHeld, allToasts, printedPages, putSession, useSession, printDocument, drawingsWrittenOut, seatFullOrchestra } = require('./harness');

const { putBackAfterEach } = require('./reuse-support');

const harness = setup();
const { openPage } = harness;
const filePage = putBackAfterEach(harness.filePage);
const FIXTURES = path.resolve(__dirname, '../fixtures/print');

const use = useSession;

// Builds the mic plot and returns what the reader sees in it: `html` with every drawing the
// document draws again by reference written out (drawingsWrittenOut), as its plans print;
// `printed`, the document's own text.
async function readPlot(page) {
  const printed = await printDocument(page, 'printMicPlot');
  if (printed === null) return null;
  return page.evaluate(([html, printed]) => {
    const doc = new DOMParser().parseFromString(html, 'text/html');
    const t = el => el ? el.textContent : null;
    const plan = svg => svg && {
      texts: [...svg.querySelectorAll(':scope > text')].map(e => e.textContent),
      xLabels: [...svg.querySelectorAll(':scope > text[y="25.0"]')].map(e => e.textContent),
      yLabels: [...svg.querySelectorAll(':scope > text[x="34.0"]')].map(e => e.textContent),
      symbols: svg.querySelectorAll('circle[r="8"]').length,
      symbolTexts: [...svg.querySelectorAll('circle[r="8"] + text')].map(e => e.textContent),
      badges: [...svg.querySelectorAll('circle[r="4.2"] + text')].map(e => e.textContent),
      dims: [...svg.querySelectorAll('g.flown-dim, g.spot-dim')].map(g => ({
        cls: g.getAttribute('class'), text: t(g.querySelector('text')),
        lines: [...g.querySelectorAll('line')].map(l => ['x1', 'y1', 'x2', 'y2'].map(a => +l.getAttribute(a))),
      })),
      labels: [...svg.querySelectorAll('text.mlab')].map(e => e.textContent),
      labelsAt: [...svg.querySelectorAll('text.mlab, text.dlab')].map(e => [e.textContent, e.getAttribute('x'), e.getAttribute('y')]),
    };
    const main = plan(doc.querySelector('#svgWrap svg')), spots = plan(doc.querySelector('.spot-page svg'));
    return {
      html,
      printed,
      title: doc.title,
      session: t(doc.querySelector('.p1-session')),
      subs: [...doc.querySelectorAll('.plot-page .p1-sub')].map(t),
      legend: t(doc.querySelector('.p1-hdr-right')),
      footers: [...doc.querySelectorAll('.p1-footer, .p2-footer')].map(t),
      p2footer: [...doc.querySelectorAll('.p2-footer span')].map(t),
      pages: doc.querySelectorAll('.plot-page, .list-page, .spot-page').length,
      p2legend: t(doc.querySelector('.tbl-legend')),
      rows: [...doc.querySelectorAll('.list-page tbody tr')].map(tr => [...tr.cells].map(t)),
      spotSub: t(doc.querySelector('.spot-page .p1-sub')),
      main,
      spots,
      // The dimensions of both plans: page 1's, then the spot page's.
      dims: main.dims.concat(spots ? spots.dims : []),
      injected: doc.querySelectorAll('body b, body i, body script').length,
    };
  }, [drawingsWrittenOut(printed.html), printed.html]);
}

const mic = (o) => Object.assign({ stand: 'Short Boom', height: 5, color: '#c8a96e' }, o);

test('microphones print in channel order, and those at one place or whose symbols would overlap share a symbol', async () => {
  const page = await filePage();
  await use(page, { seats: [], mics: [
    mic({ id: 'a', ch: 3, name: 'A', x: 1.00, z: 5 }),
    mic({ id: 'b', ch: '', name: 'B', x: 1.02, z: 5 }),
    mic({ id: 'c', ch: 1, name: 'C', x: 10, z: 5 }),
    mic({ id: 'd', ch: 0, name: 'D', x: 1.03, z: 5 }),
    mic({ id: 'e', ch: 1, name: 'E', x: -10, z: 8 }),
    mic({ id: 'f', ch: '', name: 'F', x: -4, z: 12 }),
    mic({ id: 'g', ch: 7, name: 'G', x: 4, z: 5 }),
  ] });
  const p = await readPlot(page);
  assert.deepEqual(p.rows.map(r => r[1]), ['C', 'E', 'A', 'G', 'B', 'D', 'F']);
  // 1.00 and 1.02 ft meet on the 1/20 ft grid; 1.03, whose symbol would lie over theirs (the plan
  // is some 10 px a foot), joins them; 3 ft off (4 ft) stands apart.
  assert.equal(p.main.symbols, 5);
  assert.deepEqual(p.main.badges, ['3']);
  // A symbol carries its first member's channel; one without a channel stays empty.
  assert.deepEqual(p.main.symbolTexts.sort(), ['1', '1', '3', '7'].sort());
  // The group's label lists its members in channel order.
  assert.ok(p.main.labels.includes('3 A') && p.main.labels.includes('B') && p.main.labels.includes('0 D'), p.main.labels.join('|'));
});

test('an empty list only says so', async () => {
  const page = await openHeld(openPage);
  await use(page, { mics: [] });
  assert.equal(await readPlot(page), null);
  assert.deepEqual(await allToasts(page), [{ kind: 'info', text: 'No microphones to print. Add mics first.' }]);
  assert.equal(await page.$('#_printContent'), null);
});

test('the plan frames the hall stage or the studio room', async () => {
  const page = await filePage();
  const cases = [
    { name: 'hall', s: { seats: [], mics: [mic({ ch: 1, x: 0, z: 10 })] },
      grid: 10, y: ["0'", "10'", "20'", "30'", "40'"], has: ['UPSTAGE', 'COND', 'LEFT (AUDIENCE VIEW)'], not: ['HALL / AUDIENCE'] },
    { name: 'hall, microphone deep in the audience', s: { seats: [], mics: [mic({ ch: 1, x: 0, z: -44 })] },
      grid: 10, y: ["-40'", "-30'", "-20'", "-10'", "0'", "10'", "20'", "30'", "40'"], has: ['HALL / AUDIENCE'], not: [] },
    // The hall's own stage, with a chorus row past its back wall and a trumpet offstage to the left.
    { name: 'hall of 80 × 60 ft, players beyond its back and its side', s: { stage: { w: 80, d: 60 },
      seats: [{ label: 'S', section: 'strings', x: 0, z: 66 }, { label: 'Tp', section: 'brass', x: -51, z: 20 }], mics: [mic({ ch: 1, x: 0, z: 10 })] },
      grid: 10, x: ["-50'", "-40'", "-30'", "-20'", "-10'", 'CTR', "+10'", "+20'", "+30'", "+40'"],
      y: ["0'", "10'", "20'", "30'", "40'", "50'", "60'", "70'"], has: ['UPSTAGE', 'S', 'Tp'], not: [], stage: 'Stage 80′ wide × 60′ deep' },
    { name: 'studio, one microphone', s: { venue: 'studio', seats: [], mics: [mic({ ch: 1, x: 0, z: 5 })] },
      grid: 5, x: ["-10'", "-5'", 'CTR', "+5'", "+10'"], y: ["0'", "5'", "10'"], has: ['TOWARD BACK WALL ↑', 'FRONT LINE · 0′'], not: ['COND'] },
  ];
  for (const c of cases) {
    await use(page, c.s);
    const p = await readPlot(page);
    assert.ok(p.subs[1].includes(`Grid ${c.grid}′`), c.name + ': ' + p.subs[1]);
    assert.ok(p.subs[0].includes(c.stage || (c.s.venue ? 'Studio' : 'Stage 66′ wide × 46′ deep')), c.name + ': ' + p.subs[0]);
    if (c.x) assert.deepEqual(p.main.xLabels, c.x, c.name);
    assert.deepEqual(p.main.yLabels, c.y, c.name);
    for (const t of c.has) assert.ok(p.main.texts.includes(t), `${c.name}: ${t} missing from ${p.main.texts.join('|')}`);
    for (const t of c.not) assert.ok(!p.main.texts.includes(t), `${c.name}: ${t} present`);
  }
});

test('the header counts, names risers once each and escapes the session name everywhere', async () => {
  const page = await filePage();
  const seat = (x, h) => ({ label: 'Vc', section: 'strings', x, z: 10, riser: { h, w: 4, d: 4 } });
  await use(page, { name: 'Bach & <b>Sons</b>', seats: [seat(-4, 8 / 12), seat(0, 16 / 12), seat(4, 8 / 12), seat(8, 16 / 12)],
    mics: [mic({ ch: 1, name: 'Spot', x: 0, z: 6 })] });
  const p = await readPlot(page);
  assert.equal(p.title, 'Mic Plot — Bach & <b>Sons</b>');
  assert.equal(p.session, 'BACH & <B>SONS</B>');
  assert.equal(p.injected, 0);
  assert.ok(p.footers[0].includes('Bach & <b>Sons</b> · '), p.footers[0]);
  assert.match(p.subs[0], /^1 microphone\s+·\s+Stage 66′ wide × 46′ deep\s+·\s+[A-Z][a-z]+ \d{1,2}, \d{4}$/);
  assert.match(p.subs[1], /Risers 8″, 16″$/);
});

test('text beyond ASCII reads the same, written into the document as character references', async () => {
  const page = await filePage();
  const name = 'Flûte ↕ 🎻', notes = 'naïve — “close”';
  await use(page, { name: 'Élan Quartet', seats: [{ label: 'Violoncelle à 2', section: 'strings', x: 6, z: 10 }],
    mics: [mic({ ch: 1, name, model: 'Schöps', notes, x: 0, z: 6 }), mic({ ch: 2, name: 'Harp', stand: 'Suspended / Flown', x: -9, z: 20 })] });
  const p = await readPlot(page);
  // eslint-disable-next-line no-control-regex
  assert.equal(p.html.match(/[^\x00-\x7f]/), null);
  assert.equal(p.title, 'Mic Plot — Élan Quartet');
  assert.equal(p.session, 'ÉLAN QUARTET');
  assert.deepEqual([p.rows[0][1], p.rows[0][2], p.rows[0][4], p.rows[0][9]], [name, 'Schöps', `↕ 5'`, notes]);
  assert.equal(p.rows[1][2], '—');
  for (const plan of [p.main, p.spots]) {
    assert.ok(plan.labels.includes(`1 ${name}  ↕5'`), plan.labels.join('|'));
    assert.ok(plan.texts.includes('Violoncelle à 2'), plan.texts.join('|'));
  }
  assert.ok(p.main.texts.includes('← LEFT · X (ft from centre) · RIGHT →') && p.main.texts.includes('▼  STAGE EDGE  ▼'));
});

test('the spot-mic page prints when the option is on and a microphone qualifies', async () => {
  const page = await filePage();
  const chair = { label: 'Vln', section: 'strings', x: 0, z: 10, ww: 2, wd: 2 };
  const cases = [
    ['option off', { spot: '0', mics: [mic({ ch: 1, x: 3, z: 10 })] }, 2],
    ['hall, every microphone flown', { mics: [mic({ ch: 1, stand: 'Suspended / Flown', x: 0, z: 3 }), mic({ ch: 2, stand: 'fly bar', x: 2, z: 3 })] }, 2],
    ['hall, one on a stand', { spot: '1', mics: [mic({ ch: 1, stand: 'Suspended / Flown', x: 0, z: 3 }), mic({ ch: 2, x: 2, z: 3 })] }, 3],
    ['studio, 2.3 ft from a chair', { venue: 'studio', mics: [mic({ ch: 1, x: 3.3, z: 10 })] }, 3],
    ['studio, 2.31 ft from a chair', { venue: 'studio', mics: [mic({ ch: 1, x: 3.31, z: 10 })] }, 2],
  ];
  for (const [name, s, n] of cases) {
    await page.evaluate(() => deviceStore.del('quorvel_print_spotpage'));
    await use(page, Object.assign({ seats: [chair] }, s));
    const p = await readPlot(page);
    assert.equal(p.pages, n, name);
    assert.ok(p.subs[1].includes(`Page 1 of ${n}`), name);
    assert.ok(p.p2legend.endsWith(`Page 2 of ${n}`), name);
    if (n === 3) assert.ok(p.spotSub.endsWith(' · Page 3 of 3'), name);
  }
});

test('the spot page carries the plan built for it, with a clip of its own', async () => {
  const page = await filePage();
  const chair = { label: 'Vln', section: 'strings', x: 0, z: 10, ww: 2, wd: 2 };
  const cases = [
    // The hall's spot plan has the main plan's layout, without the ring only the main plan draws;
    // a name that spells a clip's name stays text.
    ['hall', { spot: '1', room: { volume: 15000, rt60: 2 }, mics: [mic({ ch: 1, stand: 'Suspended / Flown', name: 'planclip-main', x: -4, z: 3 }),
      mic({ ch: 2, name: 'Vln spot', x: 2, z: 10 }), mic({ ch: 3, name: 'Harp', x: 12, z: 14 })] }],
    ['studio close-up', { venue: 'studio', mics: [mic({ ch: 1, x: 3.3, z: 10 }), mic({ ch: 2, name: 'Room', x: 20, z: 30 })] }],
  ];
  for (const [name, s] of cases) {
    const room = s.room || null;
    await page.evaluate(() => deviceStore.del('quorvel_print_spotpage'));
    await use(page, Object.assign({ seats: [chair] }, s));
    const p = await readPlot(page);
    const built = await page.evaluate(() => ({ main: _plotPlan('main', _plotScene()).svg, spots: _plotPlan('spots', _plotScene()).svg }));
    assert.equal(p.pages, 3, name);
    const doc = p.html;
    assert.ok(doc.includes(built.main), name + ': page 1');
    assert.ok(doc.includes(built.spots), name + ': spot page');
    assert.equal(built.main.includes('plot-hearing-ring'), !!room, name);
    assert.equal(doc.split('plot-hearing-ring').length - 1, room ? 1 : 0, name);
    // Each plan names its own clip and arrowheads.
    for (const id of ['planclip-spots', 'arw-f-spots', 'arw-b-spots']) {
      assert.equal(doc.split('id="' + id + '"').length, 2, name + ': ' + id);
      assert.ok(!built.main.includes(id), name + ': ' + id);
    }
    assert.equal(doc.split('url(#planclip-spots)').length, 2, name);
    // The hall's spot plan draws page 1's drawing again by reference, without a chair of its own;
    // the studio's close-up is drawn for itself.
    const spotPage = p.printed.slice(p.printed.indexOf('<div class="spot-page">'));
    assert.equal(spotPage.includes('<use href="#'), name === 'hall', name);
    assert.equal(/class="pc[hs] /.test(spotPage), name !== 'hall', name);
  }
});

test('the channel list: badges, dashes, gains, positions and short stands', async () => {
  const page = await openPage();
  await use(page, { seats: [], mics: [
    mic({ ch: 1, name: 'Main L', model: 'MK2H', stand: 'Suspended / Flown', height: 13.5, x: -3.5, z: 2, gain: 0, preamp: 'Neve', notes: 'tree' }),
    mic({ ch: 2, name: 'Harp', stand: "Manfrotto 12'", height: 0, x: 0.05, z: -0.05, gain: 42 }),
    mic({ ch: 3, name: '', stand: 'suspended / flown', height: 'x', x: 12, z: -6, gain: '' }),
    mic({ ch: '', name: 'Room', stand: 'Regular Boom', height: 8, x: 20.25, z: 30, gain: null }),
  ] });
  const p = await readPlot(page);
  assert.deepEqual(p.rows, [
    ['1', 'Main L', 'MK2H', 'Susp/Flown', `↕ 13'6"`, `3'6" L`, `2' UP`, 'Neve', '0dB', 'tree'],
    ['2', 'Harp', '—', "Manf 12'", '↕ —', 'CTR', '0', '—', '42dB', ''],
    ['3', '—', '—', 'suspended / flown', '↕ 6\'', `12' R`, `6' AUD`, '—', '—', ''],
    ['—', 'Room', '—', 'Reg Boom', `↕ 8'`, `20'3" R`, `30' UP`, '—', '—', ''],
  ]);
  // As printed (the print layer's styles): flown rows are tinted, the others striped; each column
  // keeps its own look; the badge's ring and tint take the microphone's colour, dashed and blue when
  // flown, its channel in the print's ink.
  await page.evaluate(() => { window.print = () => {}; printMicPlot(); });
  await page.emulateMedia({ media: 'print' });
  const looks = await page.evaluate(() => {
    const css = (el, props) => props.map(k => getComputedStyle(el)[k]).join(' | ');
    const rows = [...document.querySelectorAll('#_printContent .list-page tbody tr')];
    return {
      rows: rows.map(tr => getComputedStyle(tr).backgroundColor),
      cells: [...rows[1].cells].map(td => css(td, ['textAlign', 'fontWeight', 'fontSize', 'color', 'fontStyle', 'padding', 'whiteSpace', 'borderBottom'])),
      monospace: [...rows[1].cells].map(td => getComputedStyle(td).fontFamily.includes('DM Mono')),
      badges: rows.map(tr => css(tr.cells[0].firstElementChild, ['display', 'width', 'height', 'borderRadius', 'fontSize', 'fontWeight', 'color', 'backgroundColor', 'borderStyle', 'borderColor'])),
    };
  });
  await page.emulateMedia({ media: null });
  const [grey, blue] = ['rgb(249, 249, 249)', 'rgb(238, 244, 255)'];
  assert.deepEqual(looks.rows, [blue, grey, blue, grey]);
  const line = '1px solid rgb(232, 232, 232)';
  assert.deepEqual(looks.cells, [
    `center | 400 | 8.5px | rgb(17, 17, 17) | normal | 2px 6px | nowrap | ${line}`,
    `start | 700 | 10px | rgb(17, 17, 17) | normal | 2px 8px | nowrap | ${line}`,
    `start | 400 | 9px | rgb(17, 17, 17) | normal | 2px 8px | nowrap | ${line}`,
    `start | 400 | 8.5px | rgb(102, 102, 102) | normal | 2px 8px | nowrap | ${line}`,
    `center | 700 | 10px | rgb(17, 17, 17) | normal | 2px 4px | nowrap | ${line}`,
    `center | 400 | 9px | rgb(17, 17, 17) | normal | 2px 4px | nowrap | ${line}`,
    `center | 400 | 9px | rgb(17, 17, 17) | normal | 2px 4px | nowrap | ${line}`,
    `start | 400 | 9px | rgb(102, 102, 102) | normal | 2px 8px | nowrap | ${line}`,
    `center | 400 | 9px | rgb(17, 17, 17) | normal | 2px 4px | nowrap | ${line}`,
    `start | 400 | 8.5px | rgb(102, 102, 102) | italic | 2px 8px | normal | ${line}`,
  ]);
  assert.deepEqual(looks.monospace, [false, false, false, false, false, true, true, false, true, false]);
  const badge = (rgb, style) => `inline-flex | 16px | 16px | 50% | 9px | 700 | rgb(17, 17, 17) | rgba(${rgb}, 0.133) | ${style} | rgb(${rgb})`;
  assert.deepEqual(looks.badges, [badge('85, 153, 221', 'dashed'), badge('200, 169, 110', 'solid'),
    badge('85, 153, 221', 'dashed'), badge('200, 169, 110', 'solid')]);
  assert.deepEqual(p.p2footer, ['', `4 channels · feet′inches″ · L/R from centre · STAGE EDGE = downstage lip`]);

  // A plan in metres: the lengths of the list and the plan, and the grid, ruled every 2 m.
  await use(page, { seats: [], metric: true, mics: [mic({ ch: 1, name: 'M', height: 10, x: -3.048 / 0.3048, z: 2 })] });
  const q = await readPlot(page);
  assert.deepEqual(q.rows[0].slice(4, 7), ['↕ 3.05m', '3.04m L', '0.60m UP']);
  assert.ok(q.subs[1].includes('Grid 2 m') && q.subs[0].includes('Stage 20.12 m wide × 14.02 m deep'), q.subs.join(' / '));
  assert.deepEqual(q.main.xLabels.filter(l => !/^(CTR|[+-]\d+m)$/.test(l)), [], q.main.xLabels.join('|'));
  assert.deepEqual(q.main.yLabels.filter(l => !/^-?\d+m$/.test(l)), [], q.main.yLabels.join('|'));
  assert.ok(q.main.xLabels.includes('-10m') && q.main.yLabels.includes('14m'), q.main.xLabels.concat(q.main.yLabels).join('|'));
  assert.ok(!q.main.texts.some(t => /\(ft/.test(t)), 'the axes say metres');
  assert.ok(q.dims.some(d => d.text === '3.04m'));
});

test('dimension lines: pairs, centre-line rows and depths', async () => {
  const page = await filePage();
  // A mirrored pair gets one spacing dimension and no centre-line dimensions.
  await use(page, { seats: [], mics: [
    mic({ ch: 1, name: 'Outrigger L', x: -10, z: 3 }), mic({ ch: 2, name: 'Outrigger R', x: 10.5, z: 3.2 })] });
  let p = await readPlot(page);
  const texts = p.dims.map(d => d.text);
  assert.deepEqual(texts.filter(t => t === `20'6"`).length, 1, texts.join('|'));
  assert.ok(!texts.includes(`10'`) && !texts.includes(`10'6"`), texts.join('|'));

  // Names that differ beyond the side words, or flown beside stand mics, never pair.
  for (const [a, b] of [[{ name: 'spot 1' }, { name: 'spot 2' }],
    [{ name: 'Wide L', stand: 'Suspended / Flown' }, { name: 'Wide R' }]]) {
    await use(page, { seats: [], mics: [mic(Object.assign({ ch: 1, x: -8, z: 20 }, a)), mic(Object.assign({ ch: 2, x: 8, z: 20 }, b))] });
    p = await readPlot(page);
    assert.deepEqual(p.dims.map(d => d.text).filter(t => t === `8'`).length, 2, JSON.stringify(p.dims.map(d => d.text)));
  }

  // Unpaired at one depth: the left one takes the depth and the first centre-line row level with
  // its symbol, the right one the next row 12 px lower and no drop line.
  await use(page, { seats: [], mics: [mic({ ch: 1, name: 'A', x: -12, z: 20 }), mic({ ch: 2, name: 'B', x: 12, z: 20 })] });
  p = await readPlot(page);
  const [depth, left, right] = p.dims;
  assert.equal(depth.text, `20'`);
  assert.ok(Math.abs(depth.lines[0][0] + 9.5 - left.lines[0][0]) < 0.11);
  const cy = depth.lines[0][1] + 9.5;                 // depth line starts 9.5 px above the symbol
  assert.equal(left.lines.length, 1);
  assert.equal(left.lines[0][1], cy);
  assert.equal(right.lines.length, 1);                // no drop line
  assert.equal(right.lines[0][1], +(cy + 12).toFixed(1));
  assert.deepEqual([left.text, right.text], [`12'`, `12'`]);

  // On the centre line: no centre-line dimension; on the reference line: no depth dimension.
  await use(page, { seats: [], mics: [mic({ ch: 1, name: 'C', x: 0.05, z: 10 }), mic({ ch: 2, name: 'D', x: 6, z: 0.05 })] });
  p = await readPlot(page);
  assert.deepEqual(p.dims.map(d => d.text), [`10'`, `6'`]);

  // In the hall, page 1 dimensions the flown microphones and the spot page the others, each
  // dimension printed once; both pages lay out every dimension, so that each label stands on
  // both where it stands on either.
  await use(page, { seats: [], mics: [mic({ ch: 1, name: 'Tree', stand: 'Suspended / Flown', x: -2, z: 4 }), mic({ ch: 2, name: 'Spot', x: 9, z: 14 })] });
  p = await readPlot(page);
  assert.deepEqual(p.main.dims.map(d => [d.cls, d.text]), [['flown-dim', `4'`], ['flown-dim', `2'`]]);
  assert.deepEqual(p.spots.dims.map(d => [d.cls, d.text]), [['spot-dim', `14'`], ['spot-dim', `9'`]]);
  assert.equal(p.html.split('<g class="flown-dim">').length - 1 + p.html.split('<g class="spot-dim">').length - 1, 4);
  const micLabels = plan => plan.labelsAt.filter(l => !plan.dims.some(d => d.text === l[0]));
  assert.deepEqual(micLabels(p.main), micLabels(p.spots));
});

// Label placement of a few crowded scenes, kept as golden fixtures: the label and dimension-label
// spots chosen for each. A change of the placement shows here as a diff to review.
async function placementOf(page, scene) {
  await putSession(page, { mics: scene.mics, instruments: scene.seats, panels: scene.panels, venue: scene.venue, units: 'ft' });
  return page.evaluate(() => {
    const plan = _plotPlan('main', _plotScene());
    const svg = new DOMParser().parseFromString(plan.svg.replace('</svg>', plan.dims.spots.join('') + '</svg>'), 'image/svg+xml');
    return {
      labels: [...svg.querySelectorAll('text.mlab')].map(e =>
        [e.textContent, +e.getAttribute('x'), +e.getAttribute('y'), e.classList.contains('e') ? 'end' : 'start']),
      leaders: svg.querySelectorAll('line.ldr').length,
      // The labels of the dimensions of either plan's kind, all laid out on this plan.
      dimLabels: [...svg.querySelectorAll('text.dlab')].map(e => [e.textContent, +e.getAttribute('x'), +e.getAttribute('y')])
        .sort((a, b) => a[1] - b[1] || a[2] - b[2] || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0)),
    };
  });
}

const GOLDEN = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'scenes.json'), 'utf8'));

test('label placement matches the golden fixtures', async () => {
  const page = await filePage();
  for (const [name, scene] of Object.entries(GOLDEN.scenes)) {
    const got = await placementOf(page, scene);
    const file = path.join(FIXTURES, 'placement-' + name + '.json');
    if (process.env.QUORVEL_WRITE_FIXTURES) fs.writeFileSync(file, JSON.stringify(got, null, 1) + '\n');
    assert.deepEqual(got, JSON.parse(fs.readFileSync(file, 'utf8')), name);
  }
});

test('the grid index chooses exactly what the plain search chooses', async () => {
  const page = await filePage();
  let seed = 7;
  const rnd = () => { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return seed / 0x7fffffff; };
  const names = ['Main', 'Out', 'Spot', 'Room', 'Vln', 'Harp', 'Wide'];
  const diffs = [];
  for (let s = 0; s < 24; s++) {
    const n = [3, 12, 40, 120][s % 4];
    const spread = s % 3 === 0 ? 8 : 30;
    const list = Array.from({ length: n }, (_, i) => ({
      id: 'm' + i, ch: rnd() < 0.15 ? '' : 1 + Math.floor(rnd() * n), name: names[i % names.length] + (rnd() < 0.5 ? ' L' : ' R'),
      stand: rnd() < 0.4 ? 'Suspended / Flown' : 'Short Boom', height: Math.floor(rnd() * 20),
      x: Math.round((rnd() - 0.5) * 2 * spread * 10) / 10, z: Math.round((rnd() * 1.4 - 0.4) * spread * 10) / 10 }));
    if (s % 5 === 0) for (let i = 0; i < 6; i++) list.push(Object.assign({}, list[i], { id: 'd' + i, x: -list[i].x }));
    const panels = Array.from({ length: s % 3 }, () => ({ x: (rnd() - 0.5) * 40, z: rnd() * 30, w: 4, d: 0.5, a: rnd() * 90 }));
    await putSession(page, { mics: list, panels, venue: s % 2 ? 'studio' : 'hall' });
    const same = await page.evaluate(() => {
      const sc = _plotScene();
      labelIndexOff = true;
      const plain = [_plotPlan('main', sc).svg, _plotPlan('spots', sc).svg];
      labelIndexOff = false;
      const indexed = [_plotPlan('main', sc).svg, _plotPlan('spots', sc).svg];
      return plain[0] === indexed[0] && plain[1] === indexed[1];
    });
    if (!same) diffs.push(s);
  }
  assert.deepEqual(diffs, []);
});

test('the printed mic plot: landscape pages with the plan drawn on a light sheet', async () => {
  const page = await filePage();
  await page.evaluate(() => { window.print = () => {}; });
  await use(page, { name: 'Pixel check', mics: [
    mic({ ch: 1, name: 'Main L', stand: 'Suspended / Flown', x: -3, z: 4, height: 12 }),
    mic({ ch: 2, name: 'Main R', stand: 'Suspended / Flown', x: 3, z: 4, height: 12 }),
    mic({ ch: 3, name: 'Harp', x: -20, z: 20, color: '#7eb8c9' }),
  ] });
  await page.evaluate(() => printChecked('plot'));
  // The spot page draws page 1's chairs, labels and symbols by reference: each reference names
  // one element of the whole page, a drawing of page 1's plan.
  const refs = await page.evaluate(() => [...document.querySelectorAll('#_printContent .spot-page use')].map(u => {
    const id = u.getAttribute('href').slice(1), el = document.getElementById(id);
    return [document.querySelectorAll('[id="' + id + '"]').length, !!el && !!el.closest('#_printContent #svgWrap svg')];
  }));
  assert.deepEqual(refs, [[1, true], [1, true], [1, true]]);
  const out = await printedPages(page, 100);
  assert.equal(out.pages, 3);
  assert.deepEqual(out.size, [792, 612]);
  assert.match(out.text[0], /MICPLOT.*PIXELCHECK/);
  assert.match(out.text[1], /MICPLOT—CHANNELLIST.*MainL.*Harp/);
  assert.match(out.text[2], /SPOTMICMEASUREMENTS/);
  const [p1] = out.images;
  const white = (r, g, b) => r > 245 && g > 245 && b > 245;
  const red = (r, g, b) => r > 150 && g < 110 && b < 110;
  const chair = (r, g, b) => r > 200 && g > 150 && g < 235 && b < 215 && r - b > 20;
  // The sheet is light: its corners are white and no dark theme bleeds in.
  assert.ok(white(...out.images[0].rgb(2, 2)) && white(...out.images[1].rgb(p1.width - 3, p1.height - 3)));
  assert.ok(p1.count((r, g, b) => r + g + b < 60) < p1.width * p1.height * 0.05);
  // The plan below the header holds the chairs' section colours and red dimension lines.
  assert.ok(p1.count(chair, [0.05, 0.15, 0.95, 0.95]) > 100);
  assert.ok(p1.count(red, [0.05, 0.15, 0.95, 0.95]) > 20);
  // The spot page prints the same chairs.
  const chairs = img => img.count(chair, [0.05, 0.15, 0.95, 0.95]);
  assert.ok(chairs(out.images[2]) > chairs(p1) / 2, chairs(out.images[2]) + ' chair pixels against ' + chairs(p1));
  // Only the print layer prints: the app's own screen is hidden from the sheet.
  assert.ok(!out.text.join('').includes('AddMic'));
});

// The list's pages counted from its layout: on Letter and A4 the PDF has as many pages as every
// header counts, each list page under its header with whole rows, and the hearing table's
// sentences printed whole.
test('the printed mic plot counts the pages it prints, on Letter and on A4', async () => {
  const page = await filePage();
  await page.evaluate(() => { window.print = () => {}; });
  await seatFullOrchestra(page);
  const seated = (n, extra) => Array.from({ length: n }, (_, i) => mic(Object.assign({ id: 'm' + i, ch: i + 1, name: 'Qz' + (i + 1),
    x: -24 + (i % 9) * 6, z: 4 + Math.floor(i / 9) * 7, pattern: 'cardioid',
    notes: i % 3 ? '' : 'Check the clip and the cable run before the downbeat, and again at the break' }, extra)));
  const cases = [
    // name, microphones, the hall's acoustics, spot page, paper
    ['19 in a hall, Letter', seated(19), { volume: 15000, rt60: 2 }, '1', 'Letter'],
    ['19 in a hall, A4', seated(19), { volume: 15000, rt60: 2 }, '1', 'A4'],
    ['70 flown, no hall, A4', seated(70, { stand: 'Suspended / Flown' }), null, '1', 'A4'],
    ['3, Letter', seated(3), null, '0', 'Letter'],
  ];
  for (const [name, list, room, spot, paper] of cases) {
    await use(page, { mics: list, spot, room });
    const doc = await readPlot(page);
    await page.evaluate(() => printChecked('plot'));
    const out = await printedPages(page, 10, paper);
    const n = doc.pages;
    assert.equal(out.pages, n, name + ': the PDF\'s pages against the headers');
    out.text.forEach((text, i) => assert.ok(text.includes(`Page${i + 1}of${n}`), `${name}: page ${i + 1}: ${text.slice(0, 300)}`));
    // Every list page starts with its header; each microphone's row is on one of them, once.
    const lists = out.text.filter(text => text.includes('MICPLOT—CHANNELLIST'));
    assert.equal(lists.length, n - 1 - (doc.spotSub ? 1 : 0), name);
    for (const m of list) {
      assert.equal(lists.filter(text => new RegExp(`${m.name}(?!\\d)`).test(text.split('WHATEACHMICHEARS')[0])).length, 1, name + ': ' + m.name);
    }
    const sentences = await page.evaluate(() => _plotHearing(_printOrder(mics)) ? _plotHearing(_printOrder(mics)).rows.map(r => r.problem || r.sentence).filter(Boolean) : []);
    assert.equal(sentences.length, room ? list.length : 0, name);
    const printed = lists.join('');
    for (const s of sentences) assert.ok(printed.includes(s.replace(/\s+/g, '')), name + ': ' + s);
    assert.ok(!printed.includes('…'), name);
  }
});

// The stage's "Recording angle" view toggle, set as the stage sets it (given as text: the toggle
// belongs to the stage's files).
const showAngles = (page, on) => page.evaluate(`showRecordingAngle = ${!!on}`);

// The stereo pairs as the mic plot prints them: each wedge of the main plan with its apex, its
// edges' directions measured on the drawing (degrees, 0 upstage, positive to the right) and its
// labels; the wedges of the spot page (its drawings written out); the figures' lines under the
// plan; and each pair's analysis.
async function readPairs(page) {
  const html = drawingsWrittenOut((await printDocument(page, 'printMicPlot')).html);
  return page.evaluate(html => {
    const doc = new DOMParser().parseFromString(html, 'text/html');
    const wedge = g => {
      const pts = g.querySelector('polygon').getAttribute('points').trim().split(' ').map(p => p.split(',').map(Number));
      const [ax, ay] = pts[0];
      const dir = ([x, y]) => Math.atan2(x - ax, ay - y) * 180 / Math.PI;
      return { apex: pts[0], edges: [dir(pts[1]), dir(pts[pts.length - 1])], labels: [...g.querySelectorAll('text')].map(t => t.textContent) };
    };
    // The centres of the symbols of channels 1 and 2, whose midpoint is the pair's; a pair whose
    // symbols would overlap is one symbol at its middle, which channel 1 names.
    const symbol = ch => [...doc.querySelectorAll('#svgWrap svg circle[r="8"]')].filter(c => c.nextElementSibling.textContent === ch)
      .map(c => [+c.getAttribute('cx'), +c.getAttribute('cy')])[0];
    return {
      main: [...doc.querySelectorAll('#svgWrap svg g.plot-pair-wedge')].map(wedge),
      spots: doc.querySelectorAll('.spot-page g.plot-pair-wedge').length,
      figures: [...doc.querySelectorAll('.plot-pair-fig')].map(f => [...f.children].map(s => s.textContent)),
      title: doc.querySelector('.plot-pair-figs-title') && doc.querySelector('.plot-pair-figs-title').textContent,
      mid: symbol('2') ? [(symbol('1')[0] + symbol('2')[0]) / 2, (symbol('1')[1] + symbol('2')[1]) / 2] : symbol('1'),
      analyses: livePairs().map(([a, b]) => stereoPairAnalysis(a, b, mics, INSTRUMENTS)),
    };
  }, html);
}

const ft = cm => cm / 30.48;
const pairMic = (ch, name, x, z, pattern, aim) => mic({ id: 'm' + ch, ch, name, stand: 'Suspended / Flown', x, z, pattern, aim });

test('while the stage shows recording angles, the plan draws each pair\'s wedge and page 1 lists its figures', async () => {
  const page = await filePage();
  const seats = [{ label: 'Vln', section: 'strings', x: -12, z: 12 }, { label: 'Vc', section: 'strings', x: 10, z: 14 }];
  // [case, microphones, units, wedge drawn, figures' line]
  const sources = /^sources at the outer players’ distance and height: /;
  const cases = [
    ['ORTF', [pairMic(1, 'ORTF L', -ft(8.5), 5, 'cardioid', -55), pairMic(2, 'ORTF R', ft(8.5), 5, 'cardioid', 55)], false, true,
      ['CH1 ORTF L + CH2 ORTF R', 'spacing 6.7″', 'axis 0°', 'cardioid / cardioid', 'aims −55° / +55°', 'opening 110°', /^recording angle \d+° \(\d+° L, \d+° R\)$/, sources]],
    ['turned, asymmetric, in metres', [pairMic(1, 'A', -ft(15), 10, 'cardioid', -80), pairMic(2, 'B', ft(15), 10, 'supercardioid', 20)], true, true,
      ['CH1 A + CH2 B', 'spacing 30 cm', 'axis -30°', 'cardioid / supercardioid', 'aims −80° / +20°', 'opening 100°', /^recording angle \d+° \(\d+° L, \d+° R\)$/, sources]],
    ['coincident omnis', [pairMic(1, 'O1', 0, 6, 'omni', 0), pairMic(2, 'O2', 0, 6, 'omni', 0)], true, false,
      ['CH1 O1 + CH2 O2', 'spacing 0 cm', 'axis 0°', 'omni / omni', 'aims 0° / 0°', 'opening 0°', /gives no stereo image/]],
    ['close omnis', [pairMic(1, 'L', -0.3, 6, 'omni', 0), pairMic(2, 'R', 0.3, 6, 'omni', 0)], false, false,
      ['CH1 L + CH2 R', 'spacing 7.2″', 'axis 0°', 'omni / omni', 'aims 0° / 0°', 'opening 0°', /records wider than 180°/, sources]],
    ['wide omnis: the figures, and what to judge instead, but no wedge', [pairMic(1, 'L', -ft(100), 6, 'omni', 0), pairMic(2, 'R', ft(100), 6, 'omni', 0)], true, false,
      ['CH1 L + CH2 R', 'spacing 200 cm', 'axis 0°', 'omni / omni', 'aims 0° / 0°', 'opening 0°', /^recording angle \d+° /, sources, /wide spaced pair.*Judge the width/]],
    ['unknown pattern', [pairMic(1, 'L', -1, 6, 'shotgun', 0), pairMic(2, 'R', 1, 6, 'omni', 0)], false, false,
      ['CH1 L + CH2 R', /pattern "shotgun" is not one the recording angle can use/]],
  ];
  for (const [name, mics, metric, drawn, line] of cases) {
    await use(page, { seats, spot: '1', metric, mics: mics.concat([mic({ ch: 3, name: 'Spot', x: 6, z: 20 })]), pairs: [['m1', 'm2']] });
    await showAngles(page, false);
    const off = await readPairs(page);
    assert.deepEqual([off.main.length, off.figures.length, off.title], [0, 0, null], name + ': the view is off');
    await showAngles(page, true);
    const p = await readPairs(page);
    const a = p.analyses[0];
    assert.equal(p.main.length, drawn ? 1 : 0, name);
    assert.equal(/shaded on the plan/.test(p.title), drawn, name + ': ' + p.title);
    assert.equal(p.spots, 0, name + ': the spot page draws no wedge');
    assert.equal(p.figures.length, 1, name);
    assert.equal(p.figures[0].length, line.length, name + ': ' + p.figures[0].join(' | '));
    line.forEach((want, i) => typeof want === 'string' ? assert.equal(p.figures[0][i], want, name) : assert.match(p.figures[0][i], want, name));
    if (!drawn) continue;
    // The wedge opens from the pair's midpoint, its edges at the axis less the left half-angle and
    // plus the right one, each labelled with its half-angle.
    const w = p.main[0];
    assert.ok(Math.hypot(w.apex[0] - p.mid[0], w.apex[1] - p.mid[1]) < 0.2, name + ': apex ' + w.apex + ' against ' + p.mid);
    assert.ok(Math.abs(w.edges[0] - (a.axis - a.left)) < 0.2 && Math.abs(w.edges[1] - (a.axis + a.right)) < 0.2,
      name + ': edges ' + w.edges + ' against ' + [a.axis - a.left, a.axis + a.right]);
    assert.deepEqual(w.labels, [Math.round(a.left) + '°', Math.round(a.right) + '°'], name);
  }
  assert.deepEqual(page.errors, []);
});

test('every microphone\'s aim is a tick on the plans, one per different aim of a symbol, and the pairs\' block gives aims and tilts as stored', async () => {
  const page = await filePage();
  // [channel, x, z, aim]: a symbol's microphones share one place; channels 5 and 6 one aim too.
  const placed = [[1, -ft(10), 5, -62.5], [2, ft(10), 5, 62.5], [3, 8, 14, 0], [4, -12, 18, 180], [5, 12, 16, -90], [6, 12, 16, -90],
    [7, -4, 22, 45], [8, -4, 22, 135]];
  // The pair hangs; the others stand on booms, so that the spot page prints.
  // The right one of the pair is tilted down.
  await use(page, { spot: '1', mics: placed.map(([ch, x, z, aim]) => ch <= 2 ? Object.assign(pairMic(ch, 'M' + ch, x, z, 'cardioid', aim), ch === 2 ? { tilt: 10 } : {})
    : mic({ id: 'm' + ch, ch, name: 'M' + ch, x, z, aim })), pairs: [['m1', 'm2']] });
  await showAngles(page, true);
  const html = drawingsWrittenOut((await printDocument(page, 'printMicPlot')).html);
  const got = await page.evaluate(html => {
    const doc = new DOMParser().parseFromString(html, 'text/html');
    const ticks = svg => [...svg.querySelectorAll('line.plot-aim')].map(l => {
      const [x1, y1, x2, y2] = ['x1', 'y1', 'x2', 'y2'].map(a => +l.getAttribute(a));
      return { at: x1.toFixed(1) + ',' + y1.toFixed(1), aim: Math.round(Math.atan2(x2 - x1, y1 - y2) * 1800 / Math.PI) / 10 };
    });
    // Each symbol's channel and centre, to find the ticks it carries.
    const symbols = svg => [...svg.querySelectorAll('circle[r="8"]')].map(c => [c.nextElementSibling ? c.nextElementSibling.textContent : '',
      (+c.getAttribute('cx')).toFixed(1) + ',' + (+c.getAttribute('cy')).toFixed(1)]);
    const plans = [doc.querySelector('#svgWrap svg'), doc.querySelector('.spot-page svg')];
    return {
      plans: plans.map(svg => svg && { ticks: ticks(svg), symbols: symbols(svg) }),
      figures: [...doc.querySelectorAll('.plot-pair-fig')].map(f => [...f.children].map(e => e.textContent)),
    };
  }, html);
  const [main] = got.plans;
  // Channels 5 and 6 share a symbol and an aim: one tick; 7 and 8 share a symbol with two aims: two;
  // the pair 1 and 2, 20 cm apart, is one symbol with both its aims.
  const want = [['1', [-62.5, 62.5]], ['3', [0]], ['4', [180]], ['5', [-90]], ['7', [45, 135]]];
  for (const [ch, aims] of want) {
    const at = main.symbols.find(s => s[0] === ch)[1];
    // Drawn to a tenth of a point, a tick's direction reads within half a degree of its aim.
    const here = main.ticks.filter(t => t.at === at).map(t => (t.aim <= -179.5 ? t.aim + 360 : t.aim)).sort((a, b) => a - b);
    assert.equal(here.length, aims.length, 'CH' + ch + ': ' + here);
    here.forEach((a, i) => assert.ok(Math.abs(a - aims[i]) < 0.5, 'CH' + ch + ': ' + here + ' against ' + aims));
  }
  assert.equal(main.ticks.length, 7);
  assert.ok(got.plans[1] && got.plans[1].ticks.length > 0, 'the spot page draws the ticks of its microphones too');
  assert.deepEqual(got.figures[0].slice(4, 7), ['aims −62.5° / +62.5°', 'opening 124.4°', 'tilt level / 10° down'], 'the opening between the capsules’ axes, tilts counted');
  assert.deepEqual(page.errors, []);
});

test('the wedge labels of several pairs hanging side by side stay in the frame and apart', async () => {
  const page = await filePage();
  // Three ORTF pairs a foot apart and a fourth turned toward the stage's side: their edges run
  // side by side, so labels at one distance from each apex would stack.
  const ortf = (k, x, axis) => [pairMic(2 * k - 1, 'P' + k + ' L', x - ft(8.5), 5, 'cardioid', axis - 55),
    pairMic(2 * k, 'P' + k + ' R', x + ft(8.5), 5, 'cardioid', axis + 55)];
  await use(page, { mics: [...ortf(1, -1, 0), ...ortf(2, 0, 0), ...ortf(3, 1, 0), ...ortf(4, 30, -60)],
    pairs: [['m1', 'm2'], ['m3', 'm4'], ['m5', 'm6'], ['m7', 'm8']] });
  await showAngles(page, true);
  const { html } = await printDocument(page, 'printMicPlot');
  const labels = await page.evaluate(html => {
    const doc = new DOMParser().parseFromString(html, 'text/html');
    return [...doc.querySelectorAll('#svgWrap svg text.wedge-label')].map(t => ({ x: +t.getAttribute('x'), y: +t.getAttribute('y'),
      end: t.getAttribute('text-anchor') === 'end', text: t.textContent }));
  }, html);
  assert.equal(labels.length, 8);
  // Each label's anchor is in the plan's frame, and no two labels on one line of text come closer
  // than their lengths allow: at most 0.75 em a character (bold sans digits are 0.56 em wide).
  for (const l of labels) assert.ok(l.x >= 40 && l.x <= 778 && l.y >= 30 && l.y <= 534, JSON.stringify(l));
  for (let i = 0; i < labels.length; i++) {
    for (let j = i + 1; j < labels.length; j++) {
      const [a, b] = [labels[i], labels[j]];
      const span = l => l.end ? [l.x - 6 * l.text.length, l.x] : [l.x, l.x + 6 * l.text.length];
      const [sa, sb] = [span(a), span(b)];
      const apart = Math.abs(a.y - b.y) >= 9 || sa[1] <= sb[0] || sb[1] <= sa[0];
      assert.ok(apart, 'labels overlap: ' + JSON.stringify([a, b]));
    }
  }
  assert.deepEqual(page.errors, []);
});

test('the printed mic plot shows the wedge and the figures of a pair', async () => {
  const page = await filePage();
  await page.evaluate(() => { window.print = () => {}; });
  await use(page, { name: 'Wedge check', mics: [pairMic(1, 'ORTF L', -ft(8.5), 5, 'cardioid', -55), pairMic(2, 'ORTF R', ft(8.5), 5, 'cardioid', 55)],
    pairs: [['m1', 'm2']] });
  const magenta = (r, g, b) => r > 120 && r - g > 60 && b - g > 20;
  const printed = async on => {
    await showAngles(page, on);
    await page.evaluate(() => printChecked('plot'));
    const out = await printedPages(page, 100);
    return { text: out.text[0], wedge: out.images[0].count(magenta, [0.02, 0.1, 0.98, 0.98]) };
  };
  const off = await printed(false), on = await printed(true);
  assert.ok(on.wedge > 200 && off.wedge < on.wedge / 10, 'wedge pixels: ' + on.wedge + ' on, ' + off.wedge + ' off');
  assert.match(on.text, /STEREOPAIRS.*CH1ORTFL\+CH2ORTFR·spacing6\.7″·axis0°·cardioid\/cardioid·aims−55°\/\+55°·opening110°·recordingangle\d+°\(\d+°L,\d+°R\)·sourcesattheouterplayers’distanceandheight/);
  assert.ok(!off.text.includes('STEREOPAIRS'));
});

test('with the hall\'s acoustics the plan draws the critical-distance ring and page 2 lists what each mic hears', async () => {
  const page = await filePage();
  const seats = [{ label: 'Ob 1', section: 'woodwind', x: -1, z: 20 }, { label: 'Tp 1', section: 'brass', x: 1, z: 30 }];
  await use(page, { seats, mics: [mic({ id: 'o', ch: 1, name: 'Oboe spot', x: 0, z: 17, pattern: 'cardioid' }), mic({ id: 'x', ch: 2, name: 'Spot 2', x: 0, z: 18 })] });
  const read = () => printDocument(page, 'printMicPlot').then(({ html }) => page.evaluate(html => {
    const doc = new DOMParser().parseFromString(html, 'text/html');
    const ring = doc.querySelector('#svgWrap svg g.plot-hearing-ring');
    return {
      ring: ring && { r: +ring.querySelector('circle').getAttribute('r'), label: ring.querySelector('text').textContent },
      rows: [...doc.querySelectorAll('.plot-hearing tbody tr')].map(tr => [...tr.cells].map(td => td.textContent)),
      title: doc.querySelector('.plot-hearing-title') && doc.querySelector('.plot-hearing-title').textContent,
    };
  }, html));
  const off = await read();
  assert.deepEqual([off.ring, off.rows, off.title], [null, [], null], 'no room: nothing of the hearing model');
  await page.evaluate(() => pickRoomType('musikverein'));   // Settings: 15,000 m³, 2 s
  const on = await read();
  assert.equal(on.ring.label, 'critical distance 22′11″');
  assert.ok(on.ring.r > 20, 'the ring is drawn to the plan\'s scale: ' + on.ring.r);
  assert.match(on.title, /^What each mic hears at ff\s+·\s+hall 529,720 ft³, 2 s.*critical distance 22′11″/);
  assert.equal(on.rows.length, 2);
  assert.deepEqual(on.rows[0].slice(0, 2), ['Oboe spot', 'oboe']);
  assert.match(on.rows[0][3], /^Tp [+−±]\d+ dB (under|over) Ob: the oboe spot hears the trumpets/);
  assert.match(on.rows[1][1], /has no polar pattern/);
  assert.deepEqual(page.errors, []);
});

// A lone microphone's label on the plans ends in its height as the list writes it, to the last
// digit: heights on the half and quarter metre, and in feet a height between two inches.
test('the plans write each height as the list does, in metres and in feet', async () => {
  const page = await filePage();
  for (const metric of [true, false]) {
    const heights = metric ? [3.25, 2.75, 1.75].map(m => m / 0.3048) : [10.625, 9.04, 5.75];
    await use(page, { seats: [], metric, mics: heights.map((height, i) => mic({ ch: i + 1, name: 'S' + i, height, x: -12 + 12 * i, z: 8 })) });
    const p = await readPlot(page);
    const listed = p.rows.map(r => r[4].replace('↕ ', ''));
    if (metric) assert.deepEqual(listed, ['3.25m', '2.75m', '1.75m']);
    const drawn = p.main.labels.slice().sort().map(l => l.split('↕')[1]);
    assert.deepEqual(drawn, listed, (metric ? 'metres: ' : 'feet: ') + p.main.labels.join('|'));
  }
});
