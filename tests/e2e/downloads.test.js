// Browser downloads inside the host: files the page hands to an anchor with `download` land in
// the user's download folder, safely named, never over another file, and the page hears of it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempHome } = require('./lib/host');

// Starts a download the way the page's browser fallback does; gives the index its "download"
// event will have (see download() below).
const START = `
  const [name, text, kind] = arguments;
  if (!window.__downloads) {
    window.__downloads = [];
    await window.__QUORVEL__.event.listen('download', e => window.__downloads.push(e.payload));
  }
  const before = window.__downloads.length;
  const a = document.createElement('a');
  a.href = kind === 'data' ? 'data:application/json;charset=utf-8,' + encodeURIComponent(text)
                           : URL.createObjectURL(new Blob([text], { type: 'application/json' }));
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  return before;`;

// Downloads a file in the session's page and gives the host's "download" event about it.
async function download(s, name, text, kind = 'blob') {
  const at = await s.exec(`return (async () => { ${START} })()`, name, text, kind);
  return s.waitFor('return window.__downloads[arguments[0]]', at);
}

test('page downloads land in the download folder', async (t) => {
  const home = tempHome();
  const folder = path.join(home, 'dl', 'Downloads');  // does not exist yet
  const host = await openHost({ home, env: { XDG_DOWNLOAD_DIR: folder } });
  t.after(() => host.close());
  const s = host.session;
  const run = (name, text, kind) => download(s, name, text, kind);

  await t.test('a blob download is stored under its name, then numbered', async () => {
    assert.deepEqual(await run('My Plot_quorvel.json', '{"a":1}'), { name: 'My Plot_quorvel.json', ok: true });
    assert.equal(fs.readFileSync(path.join(folder, 'My Plot_quorvel.json'), 'utf8'), '{"a":1}');
    assert.deepEqual(await run('My Plot_quorvel.json', '{"a":2}'), { name: 'My Plot_quorvel (1).json', ok: true });
    assert.equal(fs.readFileSync(path.join(folder, 'My Plot_quorvel.json'), 'utf8'), '{"a":1}', 'the first stays');
    assert.equal(fs.readFileSync(path.join(folder, 'My Plot_quorvel (1).json'), 'utf8'), '{"a":2}');
  });

  await t.test('names cannot leave the folder or hide', async () => {
    for (const suggested of ['../../escape.json', '..\\x\\y.json', '.hidden.json', '...', 'a\u0001b.json']) {
      const r = await run(suggested, 'x');
      assert.equal(r.ok, true, suggested);
      // eslint-disable-next-line no-control-regex
      assert.doesNotMatch(r.name, /^\.|[/\\\u0000-\u001f]/, suggested);
      assert.equal(fs.readFileSync(path.join(folder, r.name), 'utf8'), 'x', suggested);
    }
    assert.equal(fs.existsSync(path.join(home, 'escape.json')), false);
    assert.equal(fs.existsSync(path.join(home, 'dl', 'escape.json')), false);
  });

  await t.test('a line break in a name never takes the page away', async () => {
    await s.exec(`window.__kept = 'still here'`);
    for (const suggested of ['a\nb.json', 'c\r.json', 'd\r\ne.json']) {
      const r = await run(suggested, '{"x":1}');
      assert.equal(r.ok, true, JSON.stringify(suggested));
      // eslint-disable-next-line no-control-regex
      assert.doesNotMatch(r.name, /[\u0000-\u001f]/);
      assert.equal(fs.readFileSync(path.join(folder, r.name), 'utf8'), '{"x":1}');
    }
    // The page's own downloads keep their names, the line break made harmless.
    await s.exec(`window.__downloads.length = 0; _downloadBlobClassic(new Blob(['{}'], { type: 'application/json' }), 'f\\ng.json')`);
    assert.deepEqual(await s.waitFor('return window.__downloads[0]'), { name: 'f_g.json', ok: true });
    assert.equal(await s.exec('return window.__kept'), 'still here');
  });

  await t.test('a link in the folder is never written through', async () => {
    const outside = path.join(home, 'outside.txt');
    fs.writeFileSync(outside, 'untouched');
    fs.symlinkSync(outside, path.join(folder, 'plot.json'));
    assert.deepEqual(await run('plot.json', 'new'), { name: 'plot (1).json', ok: true });
    assert.equal(fs.readFileSync(outside, 'utf8'), 'untouched');
    assert.equal(fs.readFileSync(path.join(folder, 'plot (1).json'), 'utf8'), 'new');
  });

  await t.test('a data address downloads too, and nothing is left staged', async () => {
    assert.deepEqual(await run('list.csv', 'a,b\n1,2\n', 'data'), { name: 'list.csv', ok: true });
    assert.equal(fs.readFileSync(path.join(folder, 'list.csv'), 'utf8'), 'a,b\n1,2\n');
    assert.deepEqual(fs.readdirSync(folder).filter((n) => n.startsWith('.')), []);
  });

  await t.test('a folder that cannot be made reports a failed download', async () => {
    // Reopen with the download folder below a file: it can never be created.
    const blocker = path.join(home, 'blocker');
    fs.writeFileSync(blocker, '');
    const other = await openHost({ home: tempHome(), env: { XDG_DOWNLOAD_DIR: path.join(blocker, 'Downloads') } });
    try {
      const r = await download(other.session, 'x.json', '{}');
      assert.equal(r.ok, false);
      assert.equal(r.name, 'x.json');
      assert.match(r.error, /blocker/);
    } finally {
      await other.close();
    }
  });
});
