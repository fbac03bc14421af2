// The page frame and start-up: the notice, the head, the header, the tabs and the name field.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, toasts } = require('./harness');

const { openPage } = setup();

test('the frame: head, header, side panel and no visible notice', async () => {
  const page = await openPage();
  const out = await page.evaluate(() => ({
    title: document.title,
    firstScript: document.head.firstElementChild.getAttribute('src'),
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
  assert.equal(out.firstScript, 'native-bridge.js');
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
  const page = await openPage();
  const ctx = await page.context().browser().newContext({ javaScriptEnabled: false });
  const p2 = await ctx.newPage();
  await p2.route(url => !url.href.startsWith(new URL(page.url()).origin), r => r.abort());
  await p2.goto(page.url());
  assert.equal(await p2.isVisible('#noJsFallback'), true);
  assert.match(await p2.textContent('#noJsFallback'), /Quorvel needs JavaScript/);
  await ctx.close();
});

test('the name field selects its text on the first click and places the caret on the second', async () => {
  const page = await openPage();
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
  assert.equal(await page.evaluate(() => window._arrivedToInstall), true);
});

test('settings: the room changes at once and undoes, Save stores the units and the name', async () => {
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
  assert.equal(await page.evaluate(() => VENUE), 'hall');
  await page.evaluate(() => { openSettings(); openHistory(); });
  assert.equal(await page.isVisible('#historyModal'), true, 'earlier versions open over settings');
});

test('controls of features this build lacks say so instead of doing nothing', async () => {
  const page = await openPage();
  await page.click('button[title^="Shortcuts"]');
  assert.deepEqual(await toasts(page), [{ kind: 'info', text: 'The shortcuts list is not in this version of Quorvel yet.', leaving: false }]);
  assert.deepEqual(page.errors.map(String), []);
});
