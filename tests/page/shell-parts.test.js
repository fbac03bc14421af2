// Dialogs nobody has opened yet travel as inert templates and become elements on first opening,
// once, in the live page and in a page file opened from disk.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, captureDownloads, downloads } = require('./harness');

const { openPage } = setup();

// [part, opener, dialog element]
const DEFERRED = [
  ['templates-modal', 'openTemplatesModal', 'templatesModal'],
  ['install-modal', 'openInstallPanel', 'installModal'],
  ['shortcuts-modal', 'openShortcuts', 'shortcutsModal'],
];

// For each deferred part: [templates of it, elements with its dialog's id, dialog open].
const states = page => page.evaluate(rows => rows.map(([part, , id]) => [
  document.querySelectorAll('template[data-part="' + part + '"]').length,
  document.querySelectorAll('[id="' + id + '"]').length,
  !!document.getElementById(id) && document.getElementById(id).classList.contains('active'),
]), DEFERRED);

// Opens every deferred dialog, twice over, closing each with Escape.
async function openEach(page) {
  for (const [, opener, id] of DEFERRED) {
    for (let i = 0; i < 2; i++) {
      await page.evaluate(name => window[name](), opener);
      assert.equal(await page.evaluate(el => document.getElementById(el).classList.contains('active'), id), true, opener);
      await page.keyboard.press('Escape');
      assert.equal(await page.evaluate(el => document.getElementById(el).classList.contains('active'), id), false, opener);
    }
  }
}

test('a deferred dialog is a template until first opened, then one dialog that opens and closes', async () => {
  const page = await openPage();
  assert.deepEqual(await states(page), DEFERRED.map(() => [1, 0, false]));
  await openEach(page);
  assert.deepEqual(await states(page), DEFERRED.map(() => [0, 1, false]));
  assert.deepEqual(page.errors, []);
});

test('a page file carries the dialogs not yet made as templates, and the made ones closed', async () => {
  const page = await openPage();
  await captureDownloads(page);
  await page.evaluate(() => openShortcuts());
  await page.evaluate(() => saveSessionHtml());
  await page.waitForFunction(() => window.__downloads.length === 1);
  const [file] = await downloads(page);

  const reopened = await openPage({ html: file.text, path: '/saved/plot.html' });
  assert.deepEqual(await states(reopened), [[1, 0, false], [1, 0, false], [0, 1, false]]);
  await openEach(reopened);
  assert.deepEqual(await states(reopened), DEFERRED.map(() => [0, 1, false]));
  assert.deepEqual(reopened.errors, []);
});
