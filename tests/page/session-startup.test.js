// The page frame and start-up: the notice, the head, the header, the tabs and the name field.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');

const { openPage, filePage } = setup();

test('the frame: head, header, side panel and no visible notice', async () => {
  const page = await openPage();
  const out = await page.evaluate(() => ({
    title: document.title,
    // The page's security policy stands first, before anything it governs; the bridge is the first
    // script to run, the main script deferred until the markup is parsed.
    first: document.head.firstElementChild.getAttribute('http-equiv'),
    firstScript: document.head.querySelector('script:not([defer])').getAttribute('src'),
    main: [...document.scripts].filter(s => s.defer).map(s => [s.getAttribute('src'), s.parentNode === document.head]),
    build: document.querySelector('meta[name="quorvel-build"]').content,
    lastInHead: document.head.lastElementChild.getAttribute('name'),
    notice: !!document.getElementById('noJsFallback'),
    h1: [...document.querySelectorAll('h1')].map(h => h.textContent),
    tabs: [...document.querySelectorAll('.tab')].map(t => [t.textContent.replace(/\d+$/, '').trim(), t.getAttribute('role'), t.getAttribute('aria-selected')]),
    panes: [...document.querySelectorAll('.tab-content')].map(p => p.id),
    embedded: _EMBEDDED_SESSION,
    header: ['sessionName', 'btnAiImport', 'btnAddMicHdr', 'btnFullscreen', 'clearBtn'].every(id => document.getElementById(id)),
    placeholder: document.getElementById('sessionName').placeholder,
  }));
  assert.equal(out.title, 'Quorvel — Orchestral Recording');
  assert.equal(out.first, 'Content-Security-Policy');
  assert.equal(out.firstScript, 'native-bridge.js');
  assert.deepEqual(out.main, [['app.js', true]]);
  assert.match(out.build, /^desktop-[0-9a-f]{7}$/);
  assert.equal(out.lastInHead, 'quorvel-build');
  assert.equal(out.notice, false);
  assert.deepEqual(out.h1, ['Quorvel']);
  assert.deepEqual(out.tabs, [['Mic List', 'tab', 'true'], ['Input List', 'tab', 'false'], ['Stage Plot', 'tab', 'false']]);
  assert.deepEqual(out.panes, ['tab-mics', 'tab-stageplot', 'tab-export']);
  assert.equal(out.embedded, null);
  assert.ok(out.header);
  assert.equal(out.placeholder, 'Untitled Session');
  assert.deepEqual(page.errors.map(String), []);
});

test('without scripts the notice covers the stage pane', async () => {
  const page = await openPage({ app: false, contextOptions: { javaScriptEnabled: false } });
  assert.equal(await page.isVisible('#noJsFallback'), true);
  assert.match(await page.textContent('#noJsFallback'), /Quorvel needs JavaScript/);
});

test('the name field selects its text on the first click and places the caret on the second', async () => {
  const page = await filePage();
  await page.fill('#sessionName', 'Bruckner 7');
  await page.evaluate(() => document.activeElement.blur());
  await page.click('#sessionName');
  let sel = await page.evaluate(() => { const e = document.getElementById('sessionName'); return [e.selectionStart, e.selectionEnd]; });
  assert.deepEqual(sel, [0, 10]);
  await page.click('#sessionName', { position: { x: 12, y: 8 } });
  sel = await page.evaluate(() => { const e = document.getElementById('sessionName'); return e.selectionEnd - e.selectionStart; });
  assert.equal(sel, 0);
});

test('the address "#install" loses its fragment at once', async () => {
  const page = await openPage({ hash: '#install' });
  assert.equal(await page.evaluate(() => location.hash), '');
  assert.equal(await page.evaluate(() => _arrivedToInstall), true);
});

test('settings: the room and the units change at once and undo, Save renames the session, a step of its own', async () => {
  const page = await openPage({ clock: true });
  await page.click('button[title="Settings"]');
  assert.equal(await page.isVisible('#settingsModal'), true);
  await page.selectOption('#settingsVenue', 'studio');
  assert.equal(await page.evaluate(() => VENUE), 'studio');
  await page.fill('#settingsSessionName', '  Verdi Requiem ');
  await page.check('#settingsMetric');
  await page.click('#settingsModal .btn.primary');
  await page.clock.runFor(1200);
  const out = await page.evaluate(() => ({ open: document.getElementById('settingsModal').classList.contains('open'),
    name: document.getElementById('sessionName').value, metric: localStorage.getItem('quorvel_metric'), useMetric }));
  assert.deepEqual(out, { open: false, name: 'Verdi Requiem', metric: '1', useMetric: true });
  await page.evaluate(() => undo());
  assert.deepEqual(await page.evaluate(() => [document.getElementById('sessionName').value, VENUE, UNITS]), ['', 'studio', 'm']);
  await page.evaluate(() => undo());
  assert.deepEqual(await page.evaluate(() => [VENUE, UNITS]), ['studio', 'ft']);
  await page.evaluate(() => undo());
  assert.equal(await page.evaluate(() => VENUE), 'hall');
  await page.evaluate(() => { openSettings(); openHistory(); });
  assert.equal(await page.isVisible('#historyModal'), true, 'earlier versions open over settings');
});

test('the toolbar\'s shortcuts button opens the shortcuts list', async () => {
  const page = await filePage();
  await page.click('button[title^="Shortcuts"]');
  assert.equal(await page.evaluate(() => document.getElementById('shortcutsModal').classList.contains('active')), true);
  assert.deepEqual(page.errors.map(String), []);
});

// Every request a page makes from its reload until its fonts are in, as addresses.
async function requestsOfAStart(page, ready) {
  const seen = [];
  const log = r => seen.push(r.url());
  page.on('request', log);
  await page.reload();
  await page.waitForFunction(ready);
  await page.evaluate(() => document.fonts.ready.then(() => null));
  page.off('request', log);
  return seen;
}
const outside = (urls, base) => urls.filter(u => !u.startsWith(base + '/') && !/^(data|blob):/.test(u));

test('the page and the site\'s pages start without a request to any outside host, their fonts served beside them', async () => {
  const page = await openPage();
  const base = new URL(page.url()).origin;
  const urls = await requestsOfAStart(page, () => window._initApp && window._initApp.done === true);
  assert.deepEqual(outside(urls, base), []);
  // The page's letters come from its own files, its symbols from the faces inline in the frame.
  const fonts = await page.evaluate(() => ({
    loaded: [...document.fonts].filter(f => f.status === 'loaded').map(f => `${f.family} ${f.weight} ${f.style}`),
    mono: getComputedStyle(document.body).fontFamily,
  }));
  assert.ok(fonts.loaded.includes('DM Mono 400 normal'), fonts.loaded.join(', '));
  assert.ok(fonts.loaded.includes('Quorvel Symbols 100 900 normal'), fonts.loaded.join(', '));
  assert.match(fonts.mono, /^"Quorvel Symbols", "DM Mono", monospace$/);
  assert.ok(urls.some(u => u === base + '/fonts/dm-mono-latin-400-normal.woff2'), urls.join('\n'));
  // A face the frame preloads is one the start shows (else the browser fetches it for nothing).
  const preloaded = await page.evaluate(() => {
    const rules = [...document.getElementById('fontFaces').sheet.cssRules];
    return [...document.querySelectorAll('link[rel="preload"][as="font"]')].map(l => {
      const rule = rules.find(r => r.style.getPropertyValue('src').includes(l.getAttribute('href')));
      return rule ? `${rule.style.getPropertyValue('font-family').replace(/["']/g, '')} ${rule.style.getPropertyValue('font-weight')} ${rule.style.getPropertyValue('font-style')}` : l.href;
    });
  });
  assert.ok(preloaded.length > 0 && preloaded.every(f => fonts.loaded.includes(f)), `preloaded ${preloaded.join(', ')}; loaded ${fonts.loaded.join(', ')}`);

  for (const site of ['/contact.html', '/privacy.html']) {
    const p = await openPage({ path: site, app: false });
    const siteUrls = await requestsOfAStart(p, () => document.readyState === 'complete');
    assert.deepEqual(outside(siteUrls, base), [], site);
  }
  assert.deepEqual(page.errors.map(String), []);
});

test('every symbol shown at start is drawn from the page\'s own fonts, none from a system font', async () => {
  const page = await openPage();
  await page.evaluate(() => document.fonts.ready.then(() => null));
  // The elements whose own text holds a symbol (U+2100 on) and that are laid out, left with only
  // their symbols (their letters may be the system's, in a control that names no face).
  const marked = await page.evaluate(() => {
    const out = [];
    for (const el of document.body.querySelectorAll('*')) {
      const texts = [...el.childNodes].filter(n => n.nodeType === 3);
      const own = texts.map(n => n.data).join('');
      if (/[\u{2100}-\u{10FFFF}]/u.test(own) && el.getClientRects().length) {
        el.setAttribute('data-symbol-probe', out.length);
        out.push(own.trim());
        for (const n of texts) n.data = (n.data.match(/[\u{2100}-\u{10FFFF}]/gu) || []).join('');
      }
    }
    return out;
  });
  assert.ok(marked.length >= 10, `symbols laid out at start: ${marked.length}`);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('DOM.enable');
  await cdp.send('CSS.enable');
  const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
  const { nodeIds } = await cdp.send('DOM.querySelectorAll', { nodeId: root.nodeId, selector: '[data-symbol-probe]' });
  assert.equal(nodeIds.length, marked.length);
  const system = [];
  for (const [i, nodeId] of nodeIds.entries()) {
    const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
    const others = fonts.filter(f => !f.isCustomFont).map(f => f.familyName);
    if (others.length) system.push(`${marked[i]}: ${others.join(', ')}`);
  }
  await cdp.detach();
  assert.deepEqual(system, []);
});

test('a canvas sized at start-up is not sized again until its pane changes size', async () => {
  const page = await openPage();
  const out = await page.evaluate(() => {
    resizeCanvas(false);
    const settled = canvasNeedsSizing();
    const pane = canvas.parentElement;
    pane.style.width = (pane.clientWidth - 40) + 'px';
    const narrower = canvasNeedsSizing();
    resizeCanvas(false);
    const again = canvasNeedsSizing();
    pane.style.width = '';
    return { settled, narrower, again, back: canvasNeedsSizing() };
  });
  assert.deepEqual(out, { settled: false, narrower: true, again: false, back: true });
});

// The mic form's choices are not on the first screen: the start makes them once its load event has
// passed and the stage's first frame is drawn, or the form makes them when it is opened sooner.
test('the mic form\'s choices are made after the load event, or by the form opened before it', async () => {
  const choices = page => page.evaluate(() => ({
    models: document.querySelectorAll('#f_model option').length,
    stands: document.querySelectorAll('#f_stand option').length,
    shown: [document.getElementById('f_model').value, document.getElementById('f_stand').value],
  }));
  const opened = await openPage({ clock: true, keepStartupHeld: true });
  await opened.waitForFunction(() => document.readyState === 'complete');
  // Each choice holds its catalogue between its first option and its "Other…".
  const made = await opened.evaluate(() => ({ models: MIC_CATALOGUE.length + 2, stands: MIC_STANDS.length + 2 }));
  const before = await choices(opened);
  assert.deepEqual([before.models, before.stands], [2, 2], 'nothing made before the frame after the load event');
  // Opened before then, the form shows the microphone's own model and stand among the choices.
  const want = await opened.evaluate(() => {
    selectMic('s4');
    return [catalogueModel('Schoeps MK4').value, catalogueStand('Suspended / flown')[0]];
  });
  assert.deepEqual(await choices(opened), { ...made, shown: want });
  await opened.clock.runFor(1000);
  assert.deepEqual(await choices(opened), { ...made, shown: want }, 'made once');

  const later = await openPage({ clock: true, keepStartupHeld: true });
  await later.waitForFunction(() => document.readyState === 'complete');
  await later.clock.runFor(1000);
  assert.deepEqual(await choices(later), { ...made, shown: ['', ''] });
  assert.deepEqual([...opened.errors, ...later.errors].map(String), []);
});

test('the lists of closed tabs are made when their tab shows, with the edits made before', async () => {
  const rows = page => page.evaluate(() => ({
    mics: document.querySelectorAll('#micList .mic-card').length,
    table: document.querySelectorAll('#inputTableBody tr[data-mic-id]').length,
    chairs: document.querySelectorAll('#spList .sp-row').length,
    // The tabs' own choices: the input list's columns, the stage plot's catalogue.
    columns: document.querySelectorAll('#inputColumns input').length,
    catalogue: document.querySelectorAll('#addInstSelect option').length,
  }));
  const page = await openPage({ clock: true, keepStartupHeld: true });
  const held = await rows(page);
  assert.ok(held.mics >= 9, 'the open tab is filled at once');
  // Frames and timers go by: the closed tabs stay unmade.
  await page.clock.runFor(5000);
  assert.deepEqual(await rows(page), { ...held, table: 0, chairs: 0, columns: 0, catalogue: 0 });

  // Edits while the tabs are closed: a microphone added, one renamed, three chairs removed.
  const removed = await page.evaluate(() => {
    duplicateMic(mics[0].id);
    commitEdit(editMicEdit(mics[0].id, m => { m.name = 'Renamed before shown'; }));
    const gone = INSTRUMENTS.slice(0, 3).map(p => p.id);
    commitEdit(deleteEdit({ chairs: gone }));
    return gone;
  });
  const n = await page.evaluate(() => mics.length);
  assert.equal(n, 10);
  assert.equal((await rows(page)).table, 0);

  await page.evaluate(() => switchTab('export'));
  const table = await page.evaluate(() => ({
    ids: Array.from(document.querySelectorAll('#inputTableBody tr[data-mic-id]'), tr => tr.getAttribute('data-mic-id')).sort(),
    renamed: document.getElementById('inputTableBody').textContent.includes('Renamed before shown'),
    want: mics.map(m => m.id).sort(),
  }));
  assert.deepEqual(table.ids, table.want);
  assert.equal(table.renamed, true);
  assert.ok((await rows(page)).columns > 0, 'the column choice shows with its tab');
  assert.deepEqual([(await rows(page)).chairs, (await rows(page)).catalogue], [0, 0], 'the stage plot tab is still closed');

  await page.evaluate(() => switchTab('stageplot'));
  const listed = await page.evaluate(() => ({
    ids: Array.from(document.querySelectorAll('#spList .sp-row[data-ids]'), r => r.getAttribute('data-ids').split(',')).flat(),
    seated: INSTRUMENTS.map(p => p.id),
  }));
  assert.ok(listed.ids.length > 0);
  assert.ok((await rows(page)).catalogue > 0, 'the catalogue shows with its tab');
  assert.deepEqual(removed.filter(id => listed.ids.includes(id)), [], 'the removed chairs are not listed');
  assert.deepEqual(listed.ids.filter(id => !listed.seated.includes(id)), []);

  // Hidden again, a tab waits for its next showing, which brings in what changed meanwhile.
  await page.evaluate(() => { switchTab('mics'); duplicateMic(mics[0].id); });
  assert.equal((await rows(page)).table, n);
  await page.evaluate(() => switchTab('export'));
  assert.equal((await rows(page)).table, n + 1);
  // So does the Mic List.
  const renamed = () => page.evaluate(() => document.getElementById('micList').textContent.includes('Renamed while hidden'));
  await page.evaluate(() => commitEdit(editMicEdit(mics[0].id, m => { m.name = 'Renamed while hidden'; })));
  assert.equal(await renamed(), false);
  await page.evaluate(() => switchTab('mics'));
  assert.equal(await renamed(), true);
  assert.deepEqual(page.errors.map(String), []);
});
