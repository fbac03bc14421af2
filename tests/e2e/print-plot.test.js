// The desktop program prints the open tab's document from its menu shortcut through the engine's
// own print operation (to a PDF file under automation). The mic plot's pages hold the drawn plan
// in colour on a light sheet, the channel list and the spot-mic page, each starting a new page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempHome, pressKey, run, until } = require('./lib/host');
const { readPpm, pdfText } = require('../page/harness');

test('Ctrl+P prints the open tab\'s document from the real host', async (t) => {
  const home = tempHome();
  const out = path.join(home, 'out');
  fs.mkdirSync(out);
  const pdf = path.join(out, 'plot.pdf');
  const host = await openHost({ home, env: { QUORVEL_TEST_PRINT_TO: pdf } });
  t.after(() => host.close());
  const s = host.session;

  // The sample set-up's flown mains, one spot on a stand (so the spot-mic page prints), a brand.
  await s.exec(`
    mics = [...mics, sanitizeMic({ id: 'spot1', ch: 10, name: 'Harp spot', stand: 'Short Boom', x: -22, z: 20, height: 5 })];
    renameSession('Host print');
    deviceStore.set('quorvel_brand', JSON.stringify({ name: 'Acme Recording', line: 'acme@example.com' }));
    window.__printEvents = [];
    for (const e of ['beforeprint', 'afterprint']) window.addEventListener(e, () => window.__printEvents.push(e));`);

  await pressKey(host.driver.hostPid(), 'ctrl+p');
  const done = pdf + '.done';
  await until(() => fs.existsSync(done), 'the printed PDF');
  assert.equal(fs.readFileSync(done, 'utf8'), 'ok');
  // The print layer leaves the page once printing has ended.
  await s.waitFor(`return window.__printEvents.includes('afterprint') && !document.getElementById('_printContent')`);

  const info = await run('pdfinfo', [pdf]);
  const pages = Number(/Pages:\s+(\d+)/.exec(info)[1]);
  assert.equal(pages, 3, info);
  const text = pdfText(pdf);
  assert.match(text[0], /MICPLOT.*HOSTPRINT/);
  assert.match(text[0], /PLANVIEW—STAGEEDGEATBOTTOM/);
  assert.match(text[1], /MICPLOT—CHANNELLIST.*Harpspot/);
  assert.match(text[2], /SPOTMICMEASUREMENTS/);
  for (let p = 0; p < 3; p++) assert.match(text[p], /AcmeRecording·acme@example\.com/, `page ${p + 1} footer`);

  await run('pdftoppm', ['-r', '50', pdf, path.join(out, 'p')]);
  const images = fs.readdirSync(out).filter((n) => n.endsWith('.ppm')).sort().map((n) => readPpm(path.join(out, n)));
  const p1 = images[0];
  const all = p1.width * p1.height;
  const dark = p1.count((r, g, b) => r + g + b < 90);
  const light = p1.count((r, g, b) => r > 235 && g > 235 && b > 235);
  const chairs = p1.count((r, g, b) => r > 200 && g > 150 && g < 235 && b < 215 && r - b > 20);
  const red = p1.count((r, g, b) => r > 150 && g < 110 && b < 110);
  // A light sheet, no dark theme or black canvas; the plan's chairs and red dimensions drawn.
  assert.ok(light > all * 0.6, `light ${light} of ${all}`);
  assert.ok(dark < all * 0.05, `dark ${dark} of ${all}`);
  assert.ok(chairs > 200, `chair pixels ${chairs}`);
  assert.ok(red > 20, `red pixels ${red}`);
  // The channel list starts its own page: no plan on page 2.
  assert.ok(images[1].count((r, g, b) => r > 200 && g > 150 && g < 235 && b < 215 && r - b > 20) < chairs / 10);

  // Another tab open, the same key prints its document, in that document's orientation (A4).
  for (const [tab, size, title] of [['export', [595, 842], /INPUTLIST.*HOSTPRINT/i], ['stageplot', [842, 595], /STAGEPLOT.*HOSTPRINT/]]) {
    await t.test(tab, async () => {
      fs.rmSync(done);
      await s.exec('switchTab(arguments[0])', tab);
      await pressKey(host.driver.hostPid(), 'ctrl+p');
      await until(() => fs.existsSync(done), `the printout from the ${tab} tab`);
      assert.equal(fs.readFileSync(done, 'utf8'), 'ok');
      const page = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(await run('pdfinfo', [pdf])).slice(1).map((v) => Math.round(Number(v)));
      assert.deepEqual(page, size);
      assert.match(pdfText(pdf)[0], title);
    });
  }
});
