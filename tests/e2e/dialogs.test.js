// The real native dialogs (no seam), driven through the X server like a user would.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, run, focusWindow, dialogWindow } = require('./lib/host');

test('the save and open dialogs of the toolkit', async (t) => {
  const host = await openHost();
  t.after(() => host.close());
  const s = host.session;
  const pid = host.driver.hostPid();
  const start = (call) => s.exec(`window.__r = 'pending';
    ${call}.then(r => { window.__r = r; }, e => { window.__r = 'rejected: ' + e; }); return true;`);
  const result = () => s.waitFor(`return window.__r !== 'pending' && window.__r`);

  await t.test('Escape cancels the save dialog', async () => {
    await start(`window.QuorvelNative.saveFile({ name: 'x.json', blob: new Blob(['{}']) })`);
    const dlg = await dialogWindow(pid);
    await focusWindow(dlg);
    await run('xdotool', ['key', 'Escape']);
    assert.equal(await result(), 'cancelled');
  });

  await t.test('a typed path is saved and can be opened again', async () => {
    const target = path.join(host.home, 'typed.json');
    await start(`window.QuorvelNative.saveFile({ name: 'typed.json', blob: new Blob(['{"k":1}']) })`);
    let dlg = await dialogWindow(pid);
    await focusWindow(dlg);
    await run('xdotool', ['key', 'ctrl+a']);
    await run('xdotool', ['type', target]);
    await run('xdotool', ['key', 'Return']);
    assert.equal(await result(), 'saved');
    assert.equal(fs.readFileSync(target, 'utf8'), '{"k":1}');

    await start(`window.QuorvelNative.openFile()`);
    dlg = await dialogWindow(pid);
    await focusWindow(dlg);
    await run('xdotool', ['key', 'ctrl+l']);
    await run('xdotool', ['type', target]);
    await run('xdotool', ['key', 'Return']);
    const opened = await result();
    // The file comes as text and, for workbooks, as the same bytes.
    assert.deepEqual({ name: opened.name, text: opened.text }, { name: 'typed.json', text: '{"k":1}' });
    assert.deepEqual(Object.values(opened.bytes), [...Buffer.from('{"k":1}')]);
  });
});
