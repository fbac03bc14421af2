// The recording session's Ardour export in the desktop program: the session folder is written
// through the native save dialog (the dialog seam supplies the picked path), never through a link,
// and only with names that are one entry of the folder.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempHome, dialogSeam } = require('./lib/host');

test('the Ardour session saved as a folder', async (t) => {
  const home = tempHome();
  const { env, pick } = dialogSeam(home);
  const host = await openHost({ home, env });
  t.after(() => host.close());
  const s = host.session;
  const docs = path.join(home, 'Documents');
  fs.mkdirSync(docs);
  await s.waitFor('return window._initApp && window._initApp.done === true');
  // The format is kept already, so the export asks nothing; the sample session has nine
  // microphones, each with a channel.
  await s.exec(`_store.set('quorvel_recording_session', JSON.stringify({ sampleRate: 96000, bitDepth: 24, numbered: false }));
    document.getElementById('sessionName').value = 'Spring Gala';`);
  const EXPORT = 'return exportArdourSession()';
  const WRITE = `return window.QuorvelNative.saveFolder({ name: 'x', files: arguments[0].map(f => ({ name: f[0], bytes: new TextEncoder().encode(f[1]) })) })
    .then(r => 'resolved: ' + r, e => 'rejected: ' + e)`;

  await t.test('the export makes the folder the user picked, with the session file inside', async () => {
    const dir = path.join(docs, 'Gala 2025');
    pick(dir);
    assert.equal(await s.exec(EXPORT), 'saved');
    assert.deepEqual(fs.readdirSync(dir), ['Spring_Gala.ardour']);
    const xml = fs.readFileSync(path.join(dir, 'Spring_Gala.ardour'), 'utf8');
    assert.match(xml, /<Session version="7002" name="Spring_Gala" sample-rate="96000"/);
    assert.equal((xml.match(/flags="AudioTrack,OrderSet"/g) || []).length, 9);
    assert.equal(await s.exec('return ardourSessionFiles({ sampleRate: 96000 })["Spring_Gala.ardour"]'), xml, 'the file is the writer\'s text');

    // Saved again into the same place: the folder is used as it is and the file replaced.
    fs.writeFileSync(path.join(dir, 'keep.txt'), 'mine');
    await s.exec(`_store.set('quorvel_recording_session', JSON.stringify({ sampleRate: 44100, bitDepth: 16, numbered: false }))`);
    assert.equal(await s.exec(EXPORT), 'saved');
    assert.deepEqual(fs.readdirSync(dir).sort(), ['Spring_Gala.ardour', 'keep.txt']);
    assert.match(fs.readFileSync(path.join(dir, 'Spring_Gala.ardour'), 'utf8'), /sample-rate="44100"/);
  });

  await t.test('a cancelled dialog writes nothing', async () => {
    pick('');
    assert.equal(await s.exec(EXPORT), 'cancelled');
    assert.deepEqual(fs.readdirSync(docs), ['Gala 2025']);
  });

  await t.test('a link or a file in the folder\'s place is refused; a link of a file\'s name inside is replaced', async () => {
    const elsewhere = path.join(home, 'elsewhere');
    fs.mkdirSync(elsewhere);
    fs.writeFileSync(path.join(elsewhere, 'a.ardour'), 'theirs');
    fs.symlinkSync(elsewhere, path.join(docs, 'Linked'));
    fs.writeFileSync(path.join(docs, 'plain.txt'), 'text');
    for (const picked of [path.join(docs, 'Linked'), path.join(docs, 'plain.txt')]) {
      pick(picked);
      assert.match(await s.exec(WRITE, [['a.ardour', '<Session/>']]), /^rejected: not a folder \(or a link to one\)/, picked);
    }
    assert.equal(fs.readFileSync(path.join(docs, 'plain.txt'), 'utf8'), 'text');
    const dir = path.join(docs, 'Inside');
    fs.mkdirSync(dir);
    fs.symlinkSync(path.join(elsewhere, 'a.ardour'), path.join(dir, 'a.ardour'));
    pick(dir);
    assert.equal(await s.exec(WRITE, [['a.ardour', '<Session/>']]), 'resolved: saved');
    assert.equal(fs.lstatSync(path.join(dir, 'a.ardour')).isFile(), true);
    assert.equal(fs.readFileSync(path.join(dir, 'a.ardour'), 'utf8'), '<Session/>');
    assert.equal(fs.readFileSync(path.join(elsewhere, 'a.ardour'), 'utf8'), 'theirs', 'the link\'s target is untouched');
  });

  await t.test('names that are no single entry of the folder are refused before anything is written', async () => {
    const dir = path.join(docs, 'Names');
    for (const name of ['../escape.ardour', 'sub/file.ardour', '.hidden', '', '..', 'line\nbreak', '.quorvel-save-x.tmp']) {
      pick(dir);
      assert.match(await s.exec(WRITE, [['good.ardour', 'ok'], [name, 'bad']]), /^rejected: not a file name/, JSON.stringify(name));
    }
    pick(dir);
    assert.match(await s.exec(WRITE, [['twice', '1'], ['twice', '2']]), /^rejected: a file name given twice/);
    assert.equal(fs.existsSync(dir), false);
    assert.equal(fs.existsSync(path.join(home, 'escape.ardour')), false);
    pick(path.join(home, '.config'));
    assert.match(await s.exec(WRITE, [['a.ardour', 'x']]), /^rejected: forbidden path/);
    assert.equal(fs.existsSync(path.join(home, '.config')), false);
  });
});
