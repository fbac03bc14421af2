// What survives a restart of the host and what does not.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempHome } = require('./lib/host');

test('a restart keeps local storage and forgets picked files', async () => {
  const home = tempHome();
  const answer = path.join(home, 'dialog-answer');
  const saved = path.join(home, 'kept.json');
  fs.writeFileSync(answer, saved);
  const env = { QUORVEL_TEST_DIALOG_ANSWER: answer };

  const first = await openHost({ home, env });
  try {
    await first.session.exec(`localStorage.setItem('quorvel_e2e_marker', 'kept across runs')`);
    const r = await first.session.exec(`return window.QuorvelNative.saveFile({ name: 'kept.json', blob: new Blob(['{}']) })`);
    assert.equal(r, 'saved');
  } finally {
    await first.close();
  }

  const second = await openHost({ home, env });
  try {
    assert.equal(await second.session.exec(`return localStorage.getItem('quorvel_e2e_marker')`), 'kept across runs');
    const read = await second.session.exec(
      `return window.__QUORVEL__.fs.readTextFile(arguments[0]).then(() => 'read', e => 'rejected: ' + e)`, saved);
    assert.match(read, /^rejected: forbidden path/, 'a pick of the last run grants nothing');
  } finally {
    await second.close();
  }
});
