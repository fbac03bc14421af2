// axe-core over the page's tabs, forms and dialogs: no violation of WCAG 2.2 A and AA (names,
// labels, roles, contrast, targets of 24 × 24 px…) in any of them. axe-core is a development
// dependency (package.json); where it is not installed the test is skipped and says why, unless
// CI is set, where it fails.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { setup } = require('./harness');

const { filePage } = setup();

let axeSource = null;
try {
  axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
} catch (e) {
  if (e.code !== 'MODULE_NOT_FOUND') throw e;
}

// The states looked at: each puts the page in one state from its start.
const STATES = [
  ['the Mic List', () => switchTab('mics')],
  ['the Mic List with a microphone open', () => { switchTab('mics'); selectMic(mics[0].id); }],
  ['the Input List', () => switchTab('export')],
  ['the Stage Plot', () => switchTab('stageplot')],
  ['the Stage Plot with a chair open', () => { switchTab('stageplot'); spRowClick(null, INSTRUMENTS[0].id); }],
  ['Settings', () => openSettings()],
  ['the templates', () => openTemplatesModal()],
  ['the shortcuts', () => toggleShortcuts()],
  ['the earlier versions', () => openHistory()],
  ['the recording format', () => openRecordingDialog()],
  ['the welcome', () => showOnboarding()],
  ['the save menu', () => document.getElementById('saveMenuBtn').click()],
];

const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'];

test('axe-core finds no violation in the tabs, forms and dialogs', async t => {
  if (!axeSource) {
    if (process.env.CI) assert.fail('axe-core is not installed (npm install)');
    t.skip('axe-core is not installed: npm install puts it in node_modules');
    return;
  }
  const found = [];
  for (const [name, put] of STATES) {
    const page = await filePage();
    await page.evaluate(axeSource);
    await page.evaluate(put);
    const violations = await page.evaluate(tags => window.axe.run(document, { runOnly: { type: 'tag', values: tags } })
      .then(r => r.violations.map(v => v.id + ': ' + v.nodes.slice(0, 3).map(n => n.target.join(' ')).join(' | '))), TAGS);
    for (const v of violations) found.push(name + ' — ' + v);
    assert.deepEqual(page.errors, [], name);
  }
  assert.deepEqual(found, []);
});
