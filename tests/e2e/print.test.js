// window.print() under automation prints to a PDF file without a dialog; canvases keep their
// colours. The documents print on the page's paper; the print dialog's last choice is kept in the
// program's settings folder (~/.config/quorvel, here the test's XDG_CONFIG_HOME).
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { openHost, tempHome, run, until, sideBySide, noBus, dataFolder, windowNamed } = require('./lib/host');
const { readPpm, pdfText, pdfWords, overlappingWords, pdfFonts, PRINT_FACES, PRINT_MOST_BYTES } = require('../page/harness');

// A host whose prints go to <home>/out/<name>; `env` adds to its environment.
async function printingHost(t, name, { home = tempHome(), env = {} } = {}) {
  const pdf = path.join(home, 'out', name);
  fs.mkdirSync(path.dirname(pdf), { recursive: true });
  const host = await openHost({ home, env: { ...env, QUORVEL_TEST_PRINT_TO: pdf } });
  t.after(() => host.close());
  return { home, pdf, s: host.session };
}

// The paper the print dialog kept last: US Letter, `pad` bytes of comment after it.
const keptLetter = (pad = 0) => '[Page Setup]\nPPDName=Letter\nDisplayName=US Letter\nWidth=215.9\nHeight=279.4\n' +
  'MarginTop=6.35\nMarginBottom=6.35\nMarginLeft=6.35\nMarginRight=6.35\nOrientation=portrait\n' +
  (pad ? '#' + 'x'.repeat(pad - 2) + '\n' : '');
const keptA4 = '[Page Setup]\nPPDName=A4\nDisplayName=A4\nWidth=210\nHeight=297\n' +
  'MarginTop=6.35\nMarginBottom=6.35\nMarginLeft=6.35\nMarginRight=6.35\nOrientation=portrait\n';
const A4 = [595, 842];
const LETTER = [612, 792];
const turned = ([w, h]) => [h, w];
const A4_LANDSCAPE = turned(A4);
const LETTER_LANDSCAPE = turned(LETTER);

// The program's settings folder under the hosts' XDG_CONFIG_HOME.
const settingsFolder = (home) => path.join(home, 'config', 'quorvel');
// Writes `text` as the print choice `name` kept in the settings folder.
function keep(home, name, text) {
  fs.mkdirSync(settingsFolder(home), { recursive: true });
  fs.writeFileSync(path.join(settingsFolder(home), name), text);
}

// The tests run side by side, each with a host of its own; none presses a key.
const side = sideBySide();

// Waits for the printout of `start()` under QUORVEL_TEST_PRINT_TO and gives its page size in
// points, [width, height].
async function printedSize(pdf, start) {
  fs.rmSync(pdf, { force: true });
  fs.rmSync(`${pdf}.done`, { force: true });
  await start();
  await until(() => fs.existsSync(`${pdf}.done`), 'the printout', 100);
  assert.equal(fs.readFileSync(`${pdf}.done`, 'utf8'), 'ok');
  const size = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(await run('pdfinfo', [pdf]));
  return [Math.round(Number(size[1])), Math.round(Number(size[2]))];
}

// One host prints the application's documents, then a page of the test's own in place of the
// application's.
side.test('printing to a PDF file under automation', async (t) => {
  const { home, pdf, s } = await printingHost(t, 'doc.pdf');

  await t.test('each document prints in its own orientation, on the page\'s paper over the paper the dialog kept', async () => {
    // [the page's paper, the paper the print dialog kept last (null: none), the document, its size]
    const cases = [
      ['A4', null, 'printMicPlot', A4_LANDSCAPE],
      ['A4', null, 'printInputList', A4],
      ['A4', keptLetter(), 'printStagePlot', A4_LANDSCAPE],
      ['letter', null, 'printMicPlot', LETTER_LANDSCAPE],
      ['letter', keptA4, 'printInputList', LETTER],
      ['letter', keptA4, 'printStagePlot', LETTER_LANDSCAPE],
    ];
    for (const [paper, kept, fn, size] of cases) {
      fs.rmSync(path.join(settingsFolder(home), 'page-setup.ini'), { force: true });
      if (kept) keep(home, 'page-setup.ini', kept);
      await s.exec('keepPrintPaper(arguments[0])', paper);
      assert.deepEqual(await printedSize(pdf, () => s.exec(`${fn}()`)), size, `${fn} on ${paper}`);
    }
  });

  await t.test('a canvas prints in its colours, and the page sees the print start and end', async () => {
    // The last document's print has ended for the page too (its layer goes at the end the engine
    // tells it), so that no end of that print is counted as this one's.
    await s.waitFor(`return !document.getElementById('_printContent')`);
    // The paper as it is before any print dialog has kept one.
    fs.rmSync(path.join(settingsFolder(home), 'page-setup.ini'), { force: true });
    fs.rmSync(pdf, { force: true });
    fs.rmSync(`${pdf}.done`, { force: true });
    await s.exec(`
      document.documentElement.innerHTML = '<head><style>@page{margin:10mm} body{margin:0;background:#fff}</style></head>' +
        '<body><h1>Print probe</h1><canvas id="c" width="600" height="400" style="width:150mm;height:100mm"></canvas></body>';
      const ctx = document.getElementById('c').getContext('2d');
      ctx.fillStyle = '#e01010';
      ctx.fillRect(0, 0, 600, 400);
      ctx.fillStyle = '#1040e0';
      ctx.fillRect(300, 0, 300, 400);
      window.__printEvents = [];
      for (const e of ['beforeprint', 'afterprint']) window.addEventListener(e, () => window.__printEvents.push(e));
      setTimeout(() => window.print(), 0);`);

    const done = `${pdf}.done`;
    await until(() => fs.existsSync(done), 'the printed PDF');
    assert.equal(fs.readFileSync(done, 'utf8'), 'ok');
    assert.equal(fs.readFileSync(pdf).subarray(0, 5).toString(), '%PDF-');
    // The page sees the print start and end, as with the dialog.
    assert.deepEqual(await s.waitFor('return window.__printEvents.length === 2 && window.__printEvents'),
      ['beforeprint', 'afterprint']);

    const prefix = path.join(home, 'out', 'page');
    await run('pdftoppm', ['-r', '40', '-f', '1', '-l', '1', pdf, prefix]);
    const ppm = fs.readdirSync(path.join(home, 'out')).find((n) => n.endsWith('.ppm'));
    const img = readPpm(path.join(home, 'out', ppm));
    const { width, height } = img;
    // A4 at 40 dpi is about 331 x 468 pixels.
    assert.ok(Math.abs(width - 331) <= 2 && Math.abs(height - 468) <= 2, `${width} x ${height}`);
    const red = img.count((r, g, b) => r > 180 && g < 80 && b < 80);
    const blue = img.count((r, g, b) => b > 180 && r < 80 && g < 120);
    const black = img.count((r, g, b) => r < 40 && g < 40 && b < 40);
    // The canvas covers about 150 x 100 mm, some 23,000 pixels at this resolution; half red, half blue.
    assert.ok(red > 8000 && blue > 8000, `red ${red}, blue ${blue}`);
    assert.ok(black < 2000, `black ${black}: the canvas printed dark`);
  });
});

// The user's way: the print dialog opens, "Print to File" is chosen with a file name, Print is
// pressed (QUORVEL_TEST_PRINT_DIALOG does only that, on the real dialog, and chooses a paper there
// when told). Each document prints its content in its own orientation, which the dialog's
// orientation box shows too, on the page's paper (not the one the dialog kept from the last
// print) unless the user chose another in the dialog; the printer and paper are kept in the
// settings folder for the next one, and Print to File proposes the session's name (a safe file
// name) in the user's documents folder, not the file printed last.
side.test('the print dialog prints each document with its content, and keeps what was chosen', async (t) => {
  const home = tempHome();
  const out = path.join(home, 'out');
  fs.mkdirSync(out);
  const papers = path.join(home, 'Papers');
  fs.mkdirSync(papers);
  fs.mkdirSync(path.join(home, 'config'), { recursive: true });  // the host's XDG_CONFIG_HOME
  fs.writeFileSync(path.join(home, 'config', 'user-dirs.dirs'), 'XDG_DOCUMENTS_DIR="$HOME/Papers"\n');
  const choice = path.join(home, 'print-choice');
  keep(home, 'page-setup.ini', keptA4);
  // The dialog's own words in English.
  const host = await openHost({ home, env: { QUORVEL_TEST_PRINT_DIALOG: choice, LC_ALL: 'C.UTF-8', LANGUAGE: undefined } });
  t.after(() => host.close());
  const s = host.session;
  await s.exec(`
    mics = [...mics, sanitizeMic({ id: 'spot1', ch: 10, name: 'Harp spot', stand: 'Short Boom', x: -22, z: 20, height: 5 })];
    renameSession('Dialog print');`);

  // Each document after one of the other orientation, landscape last, after the upright list;
  // the last of another session, whose name holds a separator. [document, the page's paper, the
  // paper the user chooses in the dialog (null: none), the printed page's size, its first page's
  // text, the orientation box, session, file proposed]
  for (const [fn, paper, chosen, size, first, orientation, session, proposed] of [
    ['printMicPlot', 'letter', null, LETTER_LANDSCAPE, /MICPLOT.*DIALOGPRINT/, 'Landscape', 'Dialog print', 'Dialog print — Mic Plot.pdf'],
    ['printInputList', 'A4', null, A4, /INPUTLIST.*Dialogprint.*Harpspot/, 'Portrait', 'Dialog print', 'Dialog print — Input List.pdf'],
    ['printStagePlot', 'letter', null, LETTER_LANDSCAPE, /STAGEPLOT—ACT1\/2/, 'Landscape', 'Act 1/2', 'Act 1_2 — Stage Plot.pdf'],
    ['printMicPlot', 'A4', 'na_letter', LETTER_LANDSCAPE, /MICPLOT.*ACT1\/2/, 'Landscape', 'Act 1/2', 'Act 1_2 — Mic Plot.pdf'],
  ]) {
    const pdf = path.join(out, `${fn}-${paper}.pdf`);
    fs.writeFileSync(choice, chosen ? `${pdf}\n${chosen}\n` : pdf);
    await s.exec(`renameSession(arguments[0]); keepPrintPaper(arguments[1])`, session, paper);
    await windowNamed(host.driver.hostPid(), new RegExp(`^${session} — Quorvel$`));
    await s.exec(`${fn}()`);
    await until(() => fs.existsSync(`${pdf}.done`), `the printout of ${fn}`, 100);
    assert.equal(fs.readFileSync(`${pdf}.done`, 'utf8'), 'ok', fn);
    const info = await run('pdfinfo', [pdf]);
    const [w, h] = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info).slice(1).map((v) => Math.round(Number(v)));
    assert.deepEqual([w, h], size, `${fn}: ${info}`);
    const text = pdfText(pdf);
    assert.match(text[0], first, fn);
    assert.ok(text.every((p) => p.length > 20), `${fn}: a page without its content: ${JSON.stringify(text)}`);
    assert.equal(fs.readFileSync(`${pdf}.dialog`, 'utf8'),
      `orientation=${orientation}\nproposed=${path.join(papers, proposed)}\nfile=${pathToFileURL(pdf).href}\n`,
      `${fn}: the dialog's orientation box, the file it proposes and the one chosen`);
  }
  // Kept for the next print, in the settings folder alone: the printer and the paper, not the
  // file printed to.
  const kept = fs.readFileSync(path.join(settingsFolder(home), 'print-settings.ini'), 'utf8');
  assert.match(kept, /^printer=Print to File$/m);
  assert.doesNotMatch(kept, /^output-(uri|dir|basename)=/m);
  assert.match(fs.readFileSync(path.join(settingsFolder(home), 'page-setup.ini'), 'utf8'), /^DisplayName=US Letter$/m);
  assert.deepEqual(fs.readdirSync(dataFolder(home)).filter((f) => f.endsWith('.ini')), []);
});

// The choice kept from the print dialog is read from regular files alone, of at most 64 KiB: a
// FIFO, a link out of the folder or a larger file is left unread and the default paper printed on.
// A print whose page names no paper (the page's own window.print) starts on the kept paper.
side.test('the kept paper is read only from a regular file of the settings folder, within its size', async (t) => {
  const { home, pdf, s } = await printingHost(t, 'kept.pdf');
  const setup = path.join(settingsFolder(home), 'page-setup.ini');
  fs.mkdirSync(settingsFolder(home), { recursive: true });
  const outside = path.join(home, 'outside');
  fs.mkdirSync(outside);
  fs.writeFileSync(path.join(outside, 'page-setup.ini'), keptLetter());
  const limit = 64 * 1024;
  // [what stands at page-setup.ini, the paper printed on]
  const cases = [
    ['a FIFO', () => run('mkfifo', [setup]), A4],
    ['a link to a file outside', () => fs.symlinkSync(path.join(outside, 'page-setup.ini'), setup), A4],
    ['a file a byte over the limit', () => fs.writeFileSync(setup, keptLetter(limit + 1 - keptLetter().length)), A4],
    ['a file at the limit', () => fs.writeFileSync(setup, keptLetter(limit - keptLetter().length)), LETTER],
  ];
  for (const [what, plant, paper] of cases) {
    fs.rmSync(setup, { force: true });
    await plant();
    assert.deepEqual(await printedSize(pdf, () => s.exec('setTimeout(() => window.print(), 0)')), paper, what);
  }
  assert.equal(fs.readFileSync(path.join(outside, 'page-setup.ini'), 'utf8'), keptLetter());
});

// FIFOs at both kept files: the dialog opens with its defaults, prints, and keeps the new choice
// in their place.
side.test('the print dialog opens and prints past FIFOs at the kept choice, and keeps the new one', async (t) => {
  const home = tempHome();
  const out = path.join(home, 'out');
  fs.mkdirSync(out);
  const settings = settingsFolder(home);
  fs.mkdirSync(settings, { recursive: true });
  for (const name of ['page-setup.ini', 'print-settings.ini']) await run('mkfifo', [path.join(settings, name)]);
  const choice = path.join(home, 'print-choice');
  const pdf = path.join(out, 'list.pdf');
  fs.writeFileSync(choice, pdf);
  const host = await openHost({ home, env: { QUORVEL_TEST_PRINT_DIALOG: choice, LC_ALL: 'C.UTF-8', LANGUAGE: undefined } });
  t.after(() => host.close());
  await host.session.exec('printInputList()');
  await until(() => fs.existsSync(`${pdf}.done`), 'the printout', 100);
  assert.equal(fs.readFileSync(`${pdf}.done`, 'utf8'), 'ok');
  for (const name of ['page-setup.ini', 'print-settings.ini']) assert.equal(fs.lstatSync(path.join(settings, name)).isFile(), true, name);
  assert.match(fs.readFileSync(path.join(settings, 'print-settings.ini'), 'utf8'), /^printer=Print to File$/m);
});

// An earlier build kept the print dialog's choice in the data folder: it is moved to the settings
// folder as the first print asks for it, and from then on only the settings folder's is read (one
// put in the old place again stays there, unread). A program on a copy of the data folder (another
// holds the folder) reads and keeps the choice in the same settings folder.
side.test('the choice an earlier build kept in the data folder moves to the settings folder, once', async (t) => {
  const home = tempHome();
  const env = { ...noBus(home), TMPDIR: path.join(home, 'tmp') };
  fs.mkdirSync(env.TMPDIR);
  const data = dataFolder(home);
  fs.mkdirSync(data, { recursive: true });
  const printer = '[Print Settings]\nprinter=Print to File\n';
  fs.writeFileSync(path.join(data, 'page-setup.ini'), keptLetter());
  fs.writeFileSync(path.join(data, 'print-settings.ini'), printer);
  const { pdf, s } = await printingHost(t, 'moved.pdf', { home, env });
  const pagePrint = () => s.exec('setTimeout(() => window.print(), 0)');
  assert.deepEqual(await printedSize(pdf, pagePrint), LETTER, 'the paper kept by the earlier build');
  assert.equal(fs.readFileSync(path.join(settingsFolder(home), 'page-setup.ini'), 'utf8'), keptLetter());
  assert.equal(fs.readFileSync(path.join(settingsFolder(home), 'print-settings.ini'), 'utf8'), printer);
  assert.deepEqual(fs.readdirSync(data).filter((f) => f.endsWith('.ini')), []);

  fs.writeFileSync(path.join(data, 'page-setup.ini'), keptA4);
  assert.deepEqual(await printedSize(pdf, pagePrint), LETTER, 'the old place is no longer read');
  assert.equal(fs.readFileSync(path.join(data, 'page-setup.ini'), 'utf8'), keptA4);

  const copy = await printingHost(t, 'copy.pdf', { home, env });
  assert.equal(await copy.s.waitFor('return window.QuorvelNative.storage'), 'in-use');
  keep(home, 'page-setup.ini', keptA4);
  assert.deepEqual(await printedSize(copy.pdf, () => copy.s.exec('setTimeout(() => window.print(), 0)')), A4);
});

// The documents as the crew receives them from the desktop program: the orchestral sample in feet
// and a Baroque ensemble in a church in metres (tests/model/sessions.mjs), each document with no
// text over another on any page, drawn with the page's own faces, of the size its content needs.
side.test('the sample and a Baroque session print fit to send', async (t) => {
  const { pdf, s } = await printingHost(t, 'send.pdf');
  const { baroqueChurchPlot } = await import('../model/sessions.mjs');
  for (const [name, metric] of [['the sample', false], ['Baroque in a church', true]]) {
    if (name !== 'the sample') await s.exec('applySessionRecord(readLiveSessionRecord(arguments[0]))', baroqueChurchPlot());
    await s.exec("commitEdit(changeUnits(arguments[0] ? 'm' : 'ft'))", metric);
    for (const fn of ['printMicPlot', 'printStagePlot', 'printInputList']) {
      // Each print starts once the page has seen the one before it end.
      await s.waitFor(`return !document.getElementById('_printContent')`);
      await printedSize(pdf, () => s.exec(`${fn}()`));
      const what = `${name}, ${fn}`;
      const over = overlappingWords(pdfWords(pdf)).map(([p, a, b]) => `page ${p}: "${a.text}" over "${b.text}"`);
      assert.deepEqual(over, [], what);
      const fonts = pdfFonts(pdf);
      assert.ok(fonts.length > 0 && fonts.every((f) => PRINT_FACES.includes(f)), `${what}: ${fonts}`);
      const bytes = fs.statSync(pdf).size;
      assert.ok(bytes <= PRINT_MOST_BYTES, `${what}: ${bytes} bytes`);
    }
  }
});

side.run('printing');
