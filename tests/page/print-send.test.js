// The printed documents as the crew receives them: a Baroque ensemble in a church, the orchestral
// sample and a Bach Mass with a chorus of 24 in a section of its own, in feet and in metres, printed to PDF through Chromium and read back with
// poppler. No text over another on any page (the PDF's text boxes), every chair's label readable
// on what it stands on, the stage plot framed on the stage with the far microphones at its edge,
// the faces the page brings and a file of the size its content needs.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, printedPages, overlappingWords, contrast, PRINT_FACES, PRINT_MOST_BYTES, addChorus } = require('./harness');

const { openPage } = setup();

const DOCUMENTS = ['printMicPlot', 'printStagePlot', 'printInputList'];

// Prints the document of `fn` (a page function) as the user does, once its faces are in: the
// printout (printedPages) and its chairs' labels as they print (chairLabels), read first, while
// the print layer stands.
async function printed(page, fn) {
  await page.evaluate(fn => new Promise(resolve => { window.print = resolve; window[fn](); }), fn);
  await page.emulateMedia({ media: 'print' });
  const labels = await chairLabels(page);
  const crossed = await crossedRiserCaptions(page);
  await page.emulateMedia({ media: null });
  return Object.assign(await printedPages(page, 30, 'A4'), { labels, crossed });
}

// The stage plot's riser captions in the print layer that a chair's outline crosses (their boxes
// overlap): "0.20 m riser over a chair".
function crossedRiserCaptions(page) {
  return page.evaluate(() => {
    const layer = document.getElementById('_printContent');
    const over = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    const chairs = [...layer.querySelectorAll('.sp-chair polygon')];
    return [...layer.querySelectorAll('text')].filter(t => /riser$/.test(t.textContent)).flatMap(t => {
      const box = t.getBoundingClientRect();
      return chairs.filter(c => over(box, c.getBoundingClientRect())).map(() => t.textContent + ' over a chair');
    });
  });
}

// The chairs' labels of the document in the print layer as they print, each with its ink and the
// colours it may stand on (rgb() texts), the darkest that any of them can be: on the stage plot a
// label in its chair stands on the chair's colour laid over the floor, or beside it on its own
// white; on the mic plot a player's label stands on the floor or on any chair's faint colour.
function chairLabels(page) {
  return page.evaluate(() => {
    const rgb = c => c.match(/[\d.]+/g).slice(0, 3).map(Number);
    const over = (top, alpha, under) => 'rgb(' + rgb(top).map((v, i) => Math.round(alpha * v + (1 - alpha) * rgb(under)[i])).join(', ') + ')';
    const css = (el, k) => getComputedStyle(el)[k];
    const layer = document.getElementById('_printContent');
    const floors = [...layer.querySelectorAll('svg > rect')].map(r => css(r, 'fill')).filter(f => f.startsWith('rgb'));
    const out = [];
    for (const t of layer.querySelectorAll('text.sp-label')) {
      const ground = t.parentNode.querySelector('rect.sp-label-ground');
      const chair = t.parentNode.querySelector('polygon');
      out.push({ text: t.textContent, ink: css(t, 'fill'), on: ground ? [css(ground, 'fill')]
        : floors.map(f => over(css(chair, 'fill'), +css(chair, 'fillOpacity'), f)) });
    }
    const chairs = [...layer.querySelectorAll('.pch > rect, .pcs > rect')];
    for (const t of layer.querySelectorAll('text.ppl, text.pps')) {
      const on = floors.concat(...chairs.map(c => floors.map(f => over(css(c, 'fill'), +css(c, 'fillOpacity'), f))));
      out.push({ text: t.textContent, ink: css(t, 'fill'), on });
    }
    return out;
  });
}

// Puts a session on the page: the Baroque session's record read as a file is, or the sample the
// page starts with; in metres or feet.
async function useSession(page, name, metric) {
  if (name === 'Baroque in a church') {
    const { baroqueChurchPlot } = await import('../model/sessions.mjs');
    await page.evaluate(r => applySessionRecord(readLiveSessionRecord(r)), baroqueChurchPlot());
  }
  if (name === 'a Bach Mass with a chorus of 24' && !(await page.evaluate(() => INSTRUMENTS.some(c => c.label === 'Chorus')))) {
    // Planned in metres on a 14 × 10 m stage: the Chamber Orchestra seating, a chorus of 24 in a
    // section of its own from the Stage Plot's form, a harpsichord from its catalogue.
    await page.evaluate(() => {
      commitEdit(changeUnits('m'));
      commitEdit(changeStage({ w: 14 / 0.3048, d: 10 / 0.3048 }));
      applyEnsembleTemplate('chamber');
      switchTab('stageplot');
    });
    await addChorus(page);
    await page.selectOption('#addInstSelect', 'Hpsd|keyboard');
    await page.click('#addInstPanel button');
  }
  await page.evaluate(on => commitEdit(changeUnits(on ? 'm' : 'ft')), metric);
}

for (const name of ['Baroque in a church', 'the orchestral sample', 'a Bach Mass with a chorus of 24']) {
  test(`${name}: every page of its three documents, in feet and in metres, fit to send`, async () => {
    const page = await openPage();
    for (const metric of [false, true]) {
      await useSession(page, name, metric);
      const units = metric ? 'metres' : 'feet';
      for (const fn of DOCUMENTS) {
        const out = await printed(page, fn);
        const what = `${name}, ${fn}, ${units}`;
        const over = overlappingWords(out.words).map(([p, a, b]) => `page ${p}: "${a.text}" over "${b.text}"`);
        assert.deepEqual(over, [], what);
        assert.deepEqual(out.crossed, [], what);
        assert.deepEqual(out.fonts.filter(f => !PRINT_FACES.includes(f)), [], `${what}: faces ${out.fonts}`);
        assert.ok(out.fonts.length > 0);
        assert.ok(out.bytes <= PRINT_MOST_BYTES, `${what}: ${out.bytes} bytes`);
        if (fn === 'printInputList') continue;
        assert.ok(out.labels.length > 0, what);
        for (const l of out.labels) {
          const least = Math.min(...l.on.map(c => contrast(l.ink, c)));
          assert.ok(least >= 4.5, `${what}: "${l.text}" in ${l.ink} reads ${least.toFixed(2)}:1 on ${l.on.join(' ')}`);
        }
      }
    }
    assert.deepEqual(page.errors, []);
  });
}

test('the Baroque session: the stage plot frames the 14 × 10 m stage, the far microphones at its edge, the pair apart', async () => {
  const page = await openPage();
  await useSession(page, 'Baroque in a church', true);
  const frame = await page.evaluate(() => ({ frame: _stagePlotSvg(_stagePlotScene()).frame, stage: _stagePlotScene().stage }));
  const { left, right, front, back } = frame.frame, { w, d } = frame.stage;
  // The stage whole, and little else: the ambience pair 15 m down the nave stretches nothing.
  assert.ok(left <= -w / 2 && right >= w / 2 && front <= 0 && back >= d, JSON.stringify(frame));
  assert.ok((w * d) / ((right - left) * (back - front)) > 0.75, JSON.stringify(frame));
  // The ORTF's two dots side by side, not one over the other.
  await page.evaluate(() => new Promise(resolve => { window.print = resolve; printStagePlot(); }));
  const dots = await page.evaluate(() => [...document.querySelectorAll('#_printContent svg > circle')]
    .map(c => ({ ch: c.nextElementSibling.textContent, x: +c.getAttribute('cx'), y: +c.getAttribute('cy'), r: +c.getAttribute('r') })));
  const out = await printedPages(page, 30, 'A4');
  // Each far microphone at the edge, with where it stands.
  for (const label of ['6AmbL·3.00mL·15.00mAUD', '7AmbR·3.00mR·15.00mAUD']) assert.ok(out.text[0].includes(label), out.text[0]);
  const [one, two] = ['1', '2'].map(ch => dots.find(c => c.ch === ch));
  assert.ok(Math.hypot(one.x - two.x, one.y - two.y) >= one.r + two.r, JSON.stringify([one, two]));
  // On the mic plot the pair is one mark whose label names both channels.
  const plot = await printed(page, 'printMicPlot');
  assert.match(plot.text[0], /1ORTFL/);
  assert.match(plot.text[0], /2ORTFR/);
  const marks = await page.evaluate(() => {
    const svg = new DOMParser().parseFromString(_plotPlan('main', _plotScene()).svg, 'image/svg+xml');
    return [...svg.querySelectorAll('circle[r="8"]')].map(c => c.nextElementSibling && c.nextElementSibling.textContent);
  });
  assert.ok(marks.includes('1') && !marks.includes('2'), 'the pair is one mark: ' + marks);
});
