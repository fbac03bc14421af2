// The print entry with its channel preflight, the Ctrl+P key, and the in-page print layer with
// its ways of printing and falling back to a view link.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, openHeld, allToasts, putSession } = require('./harness');

const { openPage } = setup();

// Records the documents handed to the print layer (by their title) instead of printing them.
async function recordPrints(page) {
  await page.evaluate(() => {
    window.__printed = [];
    // The title as the reader sees it (the document may write its characters as references).
    window.openPrintWindow = html => window.__printed.push(new DOMParser().parseFromString(html, 'text/html').title.split(' — ')[0]);
  });
}
const printed = page => page.evaluate(() => window.__printed);
const putMics = (page, list) => putSession(page, { mics: list });
const m = (id, ch, name) => ({ id, ch, name, x: 0, z: 5, height: 5 });

test('the preflight report groups channels as trimmed text', async () => {
  const page = await openPage();
  const cases = [
    ['three on 5, two on 2', [m('a', 5, 'A'), m('b', 2, 'B'), m('c', 5, 'C'), m('d', 2, 'D'), m('e', 5, 'E')],
      { dups: [['2', ['b', 'd']], ['5', ['a', 'c', 'e']]], noCh: 0, noName: 0 }],
    ['a number and its text', [m('a', 7, 'A'), m('b', ' 7 ', 'B'), m('c', '05', 'C'), m('d', '5', 'D')],
      { dups: [['7', ['a', 'b']]], noCh: 0, noName: 0 }],
    ['missing channels and names alone', [m('a', '', ''), m('b', null, '  '), m('c', 3, 'C')],
      { dups: [], noCh: 2, noName: 2 }],
    ['text channels sort as 0', [m('a', 'x', 'A'), m('b', 3, 'B'), m('c', 'x', 'C'), m('d', 3, 'D')],
      { dups: [['x', ['a', 'c']], ['3', ['b', 'd']]], noCh: 0, noName: 0 }],
  ];
  for (const [name, list, want] of cases) {
    const got = await page.evaluate(list => {
      mics = list;          // raw, not read as a file is: the preflight meets a channel that stands as text
      const r = _preflightIssues();
      return { dups: r.dups.map(d => [d.ch, d.mics.map(x => x.id)]), noCh: r.noCh, noName: r.noName };
    }, list);
    assert.deepEqual(got, want, name);
  }
});

test('repeated channels stop the print and explain; "Print anyway" prints the chosen document', async () => {
  const page = await openHeld(openPage);
  await recordPrints(page);
  const list = [];
  for (let c = 1; c <= 8; c++) list.push(m('a' + c, c, c === 3 ? 'A<b>&' : 'A' + c), m('b' + c, c, c === 3 ? '' : 'B' + c));
  list.push(m('n1', '', 'No ch'), m('n2', 9, ''));
  await putMics(page, list);
  await page.evaluate(() => printChecked('list'));
  assert.equal(await page.$eval('#preflightModal', e => e.classList.contains('active')), true);
  assert.deepEqual(await page.$$eval('#preflightList li', lis => lis.map(li => li.innerHTML)), [
    'Channel <b>1</b> is on 2 mics: A1, B1',
    'Channel <b>2</b> is on 2 mics: A2, B2',
    'Channel <b>3</b> is on 2 mics: A&lt;b&gt;&amp;, unnamed',
    'Channel <b>4</b> is on 2 mics: A4, B4',
    'Channel <b>5</b> is on 2 mics: A5, B5',
    'Channel <b>6</b> is on 2 mics: A6, B6',
    '…and 2 more repeated channels',
    '1 mic has no channel number (listed last)',
    '2 mics have no name',
  ]);
  assert.deepEqual(await printed(page), []);
  // The focus moves to "Fix channels" on the next turn.
  await page.clock.runFor(1);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'preflightFix');
  await page.click('#preflightGo');
  assert.equal(await page.$eval('#preflightModal', e => e.classList.contains('active')), false);
  assert.deepEqual(await printed(page), ['Input List']);
});

test('"Fix channels" opens the second microphone of the lowest repeated channel', async () => {
  const page = await openHeld(openPage);
  await recordPrints(page);
  await putMics(page, [m('a', 5, 'A'), m('b', 2, 'B'), m('c', 5, 'C'), m('d', 2, 'D'), m('e', 5, 'E')]);
  await page.evaluate(() => {
    window.__selected = [];
    const select = HTMLInputElement.prototype.select;
    HTMLInputElement.prototype.select = function () { window.__selected.push(this.id + '=' + this.value); return select.call(this); };
    printChecked('plot');
  });
  await page.click('#preflightFix');
  await page.clock.runFor(49);
  assert.deepEqual(await page.evaluate(() => window.__selected), []);
  await page.clock.runFor(1);
  assert.deepEqual(await page.evaluate(() => [selectedId, editingId, document.activeElement.id, window.__selected, _preflightAction]),
    ['d', 'd', 'f_ch', ['f_ch=2'], null]);
  assert.deepEqual(await printed(page), []);

  // Deleted while the dialog was open: the button only closes it.
  await page.evaluate(() => { setSelection({ mic: null, editing: null }); printChecked('plot'); commitEdit(deleteEdit({ mics: ['d'] })); });
  await page.click('#preflightFix');
  await page.clock.runFor(100);
  assert.deepEqual(await page.evaluate(() => [selectedId, document.getElementById('preflightModal').classList.contains('active')]), [null, false]);
});

test('closing the dialog prints nothing; the next request runs the preflight again', async () => {
  const page = await openHeld(openPage);
  await recordPrints(page);
  await putMics(page, [m('a', 1, 'A'), m('b', 1, 'B')]);
  for (const close of [() => page.keyboard.press('Escape'), () => page.mouse.click(5, 5)]) {
    await page.evaluate(() => printChecked('plot'));
    assert.equal(await page.$eval('#preflightModal', e => e.classList.contains('active')), true);
    await close();
    assert.equal(await page.$eval('#preflightModal', e => e.classList.contains('active')), false);
  }
  assert.deepEqual(await printed(page), []);
  // Without repeats every kind but "list" prints the mic plot at once, gaps or not.
  await putMics(page, [m('a', 1, ''), m('b', '', 'B')]);
  await page.evaluate(() => { printChecked(); printChecked('stage'); printChecked('list'); });
  assert.deepEqual(await printed(page), ['Mic Plot', 'Mic Plot', 'Input List']);
});

test('Ctrl+P prints the open tab\'s document, also from a text field; Ctrl+Shift+P does not', async () => {
  const page = await openHeld(openPage);
  await recordPrints(page);
  await putMics(page, [m('a', 1, 'A')]);
  for (const [tab, title] of [['export', 'Input List'], ['stageplot', 'Stage Plot'], ['mics', 'Mic Plot']]) {
    await page.evaluate(tab => { window.__printed = []; switchTab(tab); }, tab);
    await page.keyboard.press('Control+p');
    await page.focus('#sessionName');
    await page.keyboard.press('Control+P');
    await page.keyboard.press('Control+Shift+P');
    assert.deepEqual(await printed(page), [title, title], tab);
  }
});

// ---- The print layer ----------------------------------------------------------------------

const DOC = '<!DOCTYPE html><html><head><title>T</title><STYLE>.a{color:red}</style>' +
  '<style>@page{size:landscape;margin:0.3in} .b{color:blue}</style></head><Body class="x"><div class="a">Hello</div></BODY></html>';

const layer = page => page.evaluate(() => ({
  content: document.querySelectorAll('#_printContent').length,
  styles: document.querySelectorAll('#_printStyles').length,
  html: (document.getElementById('_printContent') || {}).innerHTML,
  css: (document.getElementById('_printStyles') || {}).textContent,
}));

test('the layer takes the body and the styles, page rules first, the rest only in print', async () => {
  const page = await openHeld(openPage);
  await page.evaluate(() => { window.__prints = 0; window.print = () => { window.__prints++; }; });
  await page.evaluate(doc => Promise.all([openPrintWindow(doc), openPrintWindow(doc)]), DOC);
  const l = await layer(page);
  assert.deepEqual([l.content, l.styles, l.html], [1, 1, '<div class="a">Hello</div>']);
  // The document's page rule on the user's paper (the test browser's locale's until one is chosen).
  const paper = await page.evaluate(() => printPaper());
  assert.ok(l.css.startsWith('@page{size:' + paper + ' landscape;margin:0.3in}\n'), l.css);
  const block = l.css.slice(l.css.indexOf('@media print{'));
  assert.ok(block.indexOf('.a{color:red}') > 0 && block.indexOf('.a{color:red}') < block.indexOf('.b{color:blue}'));
  assert.equal(l.css.split('@page').length, 2);
  // On screen the layer is hidden and the document's own rules do not apply.
  assert.equal(await page.$eval('#_printContent', e => getComputedStyle(e).display), 'none');
  // A text without a body element is taken whole.
  await page.evaluate(() => openPrintWindow('<p>Just this</p>'));
  assert.equal((await layer(page)).html, '<p>Just this</p>');
  assert.equal(await page.evaluate(() => window.__prints), 3);
});

test('the layer goes after printing, or after 30 s at the latest', async () => {
  const page = await openHeld(openPage);
  await page.evaluate(() => { window.print = () => {}; });
  await page.evaluate(doc => openPrintWindow(doc), DOC);
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
  assert.deepEqual(await layer(page).then(l => [l.content, l.styles]), [0, 0]);
  await page.evaluate(doc => openPrintWindow(doc), DOC);
  await page.clock.runFor(29000);
  assert.equal((await layer(page)).content, 1);
  await page.clock.runFor(1000);
  assert.deepEqual(await layer(page).then(l => [l.content, l.styles]), [0, 0]);
});

test('a print command that refuses sends the user elsewhere', async () => {
  const page = await openHeld(openPage);
  await putMics(page, [m('a', 1, 'A')]);
  await page.evaluate(() => { window.__opened = []; window.open = (u) => { window.__opened.push(u); return {}; }; });

  // A promise that rejects: the layer goes and the web edition is named.
  await page.evaluate(doc => { window.print = () => Promise.reject(new Error('no')); openPrintWindow(doc); }, DOC);
  await page.waitForFunction(() => !document.getElementById('_printContent'));
  assert.deepEqual((await allToasts(page)).pop(),
    { kind: 'err', text: "Printing isn't available in this app build. Open quorvel.app/app in a browser to print." });

  // A command that throws: the plot opens as a view link.
  await page.evaluate(doc => { window.print = () => { throw new Error('no'); }; openPrintWindow(doc); }, DOC);
  await page.waitForFunction(() => window.__opened.length === 1);
  assert.equal((await layer(page)).content, 0);
  const link = await page.evaluate(() => window.__opened[0]);
  assert.ok(link.startsWith(await page.evaluate(() => location.origin + location.pathname) + '#view='), link);
  const back = await page.evaluate(async link => unpackSession(link.split('#view=')[1]), link);
  // The whole session, as a view link carries it.
  assert.deepEqual(Object.keys(back), ['session', 'mics', 'venue', 'panels', 'delay', 'units', 'format', 'view', 'instruments', '_v']);
  assert.equal(back.mics[0].name, 'A');
  assert.deepEqual((await allToasts(page)).pop(),
    { kind: 'info', text: 'Printing opens in your browser: use its Share ▸ Print (or Save as PDF).' });
});

test('a page print that fails or a failing bridge print goes to the browser; without mics only a notice', async () => {
  const page = await openHeld(openPage);
  await page.evaluate(() => {
    window.__opened = []; window.open = (u) => { window.__opened.push(u); return {}; };
    window.__prints = 0; window.print = () => { window.__prints++; throw new Error('no printing here'); };
    // A host without a print operation: the page prints itself.
    window.QuorvelNative = { platform: 'linux', openExternal: (u) => { window.__opened.push(u); return Promise.resolve(); } };
  });
  await putMics(page, []);
  await page.evaluate(() => printStagePlot());
  await page.waitForFunction(() => window.__toasts.length > 0);
  assert.deepEqual(await allToasts(page), [{ kind: 'info', text: 'No microphones to print. Add mics first.' }]);
  await putMics(page, [m('a', 1, 'A')]);
  await page.evaluate(() => printMicPlot());
  await page.waitForFunction(() => window.__opened.length === 1);
  assert.match(await page.evaluate(() => window.__opened[0]), /^https:\/\/quorvel\.app\/app#view=[zj]/);

  // A bridge with a print operation is called one microtask later; its failure falls back.
  await page.evaluate(() => {
    window.QuorvelNative = { platform: 'linux', print: () => Promise.reject(new Error('x')),
      openExternal: (u) => { window.__opened.push(u); return Promise.resolve(); } };
    printMicPlot();
    window.__layerAfterCall = !!document.getElementById('_printContent');
  });
  await page.waitForFunction(() => window.__opened.length === 2);
  assert.deepEqual(await page.evaluate(() => [window.__layerAfterCall, !!document.getElementById('_printContent'), window.__prints]), [true, false, 2]);
});

test('the desktop program is told which document it prints and on which paper; the layer goes when its printing ends', async () => {
  const page = await openHeld(openPage);
  await putMics(page, [m('a', 1, 'A')]);
  // The program keeps what the page runs as the printing starts, which the test runs in its place.
  await page.evaluate(() => {
    window.__asked = [];
    window.QuorvelNative = { platform: 'linux', print: (kind, starts, paper) => { window.__asked.push([kind, starts, paper]); return Promise.resolve(); } };
  });
  // [document, the paper chosen beside the print buttons]
  const prints = [['printMicPlot', 'letter'], ['printInputList', 'A4'], ['printStagePlot', 'letter']];
  for (const [fn, paper] of prints) await page.evaluate(([fn, paper]) => { keepPrintPaper(paper); window[fn](); }, [fn, paper]);
  await page.waitForFunction(() => window.__asked.length === 3);
  assert.deepEqual(await page.evaluate(() => window.__asked.map(([kind, , paper]) => [kind, paper])),
    [['mic-plot', 'letter'], ['input-list', 'A4'], ['stage-plot', 'letter']]);
  // An end of printing told before the program starts this printout is the last printout's (told
  // late, on a busy machine): the layer stays for the print to come.
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
  assert.equal((await layer(page)).content, 1);
  assert.equal(await page.evaluate(() => window.__asked[2][1]()), true, 'the layer is in place as the printing starts');
  // The dialog may stay open for long: no timer takes the layer away, the end of printing does.
  await page.clock.runFor(60000);
  assert.equal((await layer(page)).content, 1);
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
  assert.deepEqual(await layer(page).then(l => [l.content, l.styles]), [0, 0]);
});

test('the page on screen does not change while the layer waits', async () => {
  const page = await openHeld(openPage);
  await page.evaluate(() => { window.print = () => {}; });
  // What the screen shows: every element's box and whether it is displayed.
  const screen = () => page.evaluate(() => Array.from(document.body.querySelectorAll('*'))
    .filter(el => el.id !== '_printContent' && !el.closest('#_printContent'))
    .map(el => { const r = el.getBoundingClientRect(); return [getComputedStyle(el).display, r.x, r.y, r.width, r.height].join(' '); })
    .join('\n'));
  const before = await screen();
  await page.evaluate(() => printStagePlot());
  assert.equal((await layer(page)).content, 1);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('_printContent')).display), 'none');
  assert.ok(before === await screen(), 'no element moved, appeared or went');
});

test('the Input List and Stage Plot tabs print their documents', async () => {
  const page = await openHeld(openPage);
  await recordPrints(page);
  await putMics(page, [m('a', 1, 'A')]);
  await page.evaluate(() => switchTab('export'));
  await page.click('button:has-text("Print Input List")');
  await page.click('button:has-text("Print Mic Plot PDF")');
  await page.evaluate(() => switchTab('stageplot'));
  await page.click('#spPrintBtn');
  assert.deepEqual(await printed(page), ['Input List', 'Mic Plot', 'Stage Plot']);
});
