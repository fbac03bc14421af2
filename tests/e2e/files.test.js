// Saving and opening through the bridge: the dialog seam supplies the picked path, the file
// scope decides what may be read or written. A folder (the recording session's Ardour session) is
// written never through a link, and only with names that are one entry of it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { scriptHash } = require('../../tools/security-policy');
const { openHost, tempHome, dialogSeam } = require('./lib/host');

test('files through the native dialogs and the picked-file scope', async (t) => {
  const home = tempHome();
  const { env, pick } = dialogSeam(home);
  const host = await openHost({ home, env });
  t.after(() => host.close());
  const s = host.session;
  const docs = path.join(home, 'Documents');
  fs.mkdirSync(docs);

  const SAVE = `return window.QuorvelNative.saveFile({ name: arguments[0], blob: new Blob([Uint8Array.from(arguments[1])]) })
    .then(r => 'resolved: ' + r, e => 'rejected: ' + e)`;
  const OPEN = `return window.QuorvelNative.openFile(arguments[0])
    .then(r => r && Object.assign({}, r, r.bytes ? { bytes: Array.from(r.bytes) } : {}),
      e => 'rejected: ' + (e instanceof Error ? e.message + ' [' + e.fileName + ']' : e))`;
  const READ = `return window.__QUORVEL__.fs.readTextFile(arguments[0]).then(t => 'read: ' + t, e => 'rejected: ' + e)`;

  await t.test('saveFile then openFile round-trips the bytes', async () => {
    const target = path.join(docs, 'My Hall [A]_quorvel.json');
    const text = '{"name":"Hall — Ü ♪","mics":[1,2,3]}\n';
    const bytes = [...Buffer.from(text, 'utf8')];
    pick(target);
    assert.equal(await s.exec(SAVE, 'My Hall [A]_quorvel.json', bytes), 'resolved: saved');
    assert.deepEqual([...fs.readFileSync(target)], bytes);

    // Every byte value survives the channel.
    const all = Array.from({ length: 256 }, (_, i) => i);
    const binary = path.join(docs, 'all-bytes.bin');
    pick(binary);
    assert.equal(await s.exec(SAVE, 'all-bytes.bin', all), 'resolved: saved');
    assert.deepEqual([...fs.readFileSync(binary)], all);

    pick(target);
    assert.deepEqual(await s.exec(OPEN), { name: 'My Hall [A]_quorvel.json', text, bytes });
    assert.equal(await s.exec(READ, target), 'read: ' + text, 'the saved path stays readable in this run');
  });

  await t.test('the page file saved through the dialog carries the page\'s script inline', async () => {
    const target = path.join(docs, 'Plot.html');
    pick(target);
    assert.equal(await s.exec('return saveSessionHtml()'), 'saved');
    const file = fs.readFileSync(target, 'utf8');
    const main = await s.exec("return fetch('app.js').then(r => r.text())");
    assert.ok(main.length > 100000, 'the host serves the main script');
    assert.equal(file.includes('src="app.js"'), false);
    assert.ok(file.includes('<script>\n' + main + '\n</script>'), 'the main script stands inline, unchanged');
    // Its own policy lets its inline scripts run by their hashes: the main script and the session's.
    const policy = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(file)[1];
    const session = /<script>(const _EMBEDDED_SESSION = [^<]*)<\/script>/.exec(file)[1];
    for (const text of ['\n' + main + '\n', session]) assert.ok(policy.includes(scriptHash(text)), text.slice(0, 40));
    assert.doesNotMatch(policy, /unsafe-inline'[^;]*; style-src/);
  });

  await t.test('a cancelled dialog gives "cancelled" and null', async () => {
    pick('');
    assert.equal(await s.exec(SAVE, 'never.json', [1, 2]), 'resolved: cancelled');
    assert.equal(fs.existsSync(path.join(docs, 'never.json')), false);
    assert.equal(await s.exec(OPEN, { extensions: ['json'] }), null);
  });

  await t.test('a dialog failure rejects unchanged', async () => {
    pick('error:the portal went away');
    assert.equal(await s.exec(SAVE, 'x.json', [1]), 'rejected: the portal went away');
  });

  await t.test('files nobody picked, or reached by "..", are refused', async () => {
    const other = path.join(docs, 'other.json');
    fs.writeFileSync(other, 'secret');
    const picked = path.join(docs, 'picked.json');
    pick(picked);
    assert.equal(await s.exec(SAVE, 'picked.json', [65]), 'resolved: saved');
    for (const p of [other, `${docs}/../Documents/picked.json`, `file://${other}`, '/etc/passwd']) {
      assert.match(await s.exec(READ, p), /^rejected: (forbidden path|path with a parent-folder component)/, p);
    }
  });

  await t.test('a picked file in a refused location stays refused', async () => {
    fs.mkdirSync(path.join(home, '.config'));
    const hidden = path.join(home, '.config', 'quorvel.json');
    pick(hidden);
    assert.match(await s.exec(SAVE, 'quorvel.json', [1, 2, 3]), /^rejected: forbidden path/);
    assert.equal(fs.existsSync(hidden), false);
    // A hidden file of the home folder itself.
    const profile = path.join(home, '.bashrc');
    fs.writeFileSync(profile, 'mine');
    pick(profile);
    assert.match(await s.exec(SAVE, '.bashrc', [1]), /^rejected: forbidden path/);
    assert.equal(fs.readFileSync(profile, 'utf8'), 'mine');
    // A link picked in Documents whose target lies in the refused folder.
    const link = path.join(docs, 'innocent.json');
    fs.writeFileSync(path.join(home, '.config', 'real.json'), 'hidden');
    fs.symlinkSync(path.join(home, '.config', 'real.json'), link);
    pick(link);
    // Refused, and the failure names the file the user picked.
    assert.match(await s.exec(OPEN), /^rejected: forbidden path.*\[innocent\.json\]$/);
  });

  // The recording session's Ardour session is saved as a folder. Its layout is kept already, so
  // the export asks nothing, and the plan's format is set in the Input List; the sample session
  // has nine microphones, each with a channel.
  await s.exec(`deviceStore.set('quorvel_recording_session', JSON.stringify({ numbered: false }));
    setRecordingRate('96000'); renameSession('Spring Gala');`);
  const sessions = path.join(docs, 'Sessions');
  fs.mkdirSync(sessions);
  const EXPORT = 'return exportArdourSession()';
  const WRITE = `return window.QuorvelNative.saveFolder({ name: 'x', files: arguments[0].map(f => ({ name: f[0], bytes: new TextEncoder().encode(f[1]) })) })
    .then(r => 'resolved: ' + r, e => 'rejected: ' + e)`;

  await t.test('the export makes the folder the user picked, with the session file inside', async () => {
    const dir = path.join(sessions, 'Gala 2025');
    pick(dir);
    assert.equal(await s.exec(EXPORT), 'saved');
    assert.deepEqual(fs.readdirSync(dir), ['Spring_Gala.ardour']);
    const xml = fs.readFileSync(path.join(dir, 'Spring_Gala.ardour'), 'utf8');
    assert.match(xml, /<Session version="7002" name="Spring_Gala" sample-rate="96000"/);
    assert.equal((xml.match(/flags="AudioTrack,OrderSet"/g) || []).length, 9);
    assert.equal(await s.exec('return ardourSessionFiles(_recordingPlan())["Spring_Gala.ardour"]'), xml, 'the file is the writer\'s text');

    // Saved again into the same place: the folder is used as it is and the file replaced.
    fs.writeFileSync(path.join(dir, 'keep.txt'), 'mine');
    await s.exec(`setRecordingRate('44100'); setRecordingBits('16')`);
    assert.equal(await s.exec(EXPORT), 'saved');
    assert.deepEqual(fs.readdirSync(dir).sort(), ['Spring_Gala.ardour', 'keep.txt']);
    assert.match(fs.readFileSync(path.join(dir, 'Spring_Gala.ardour'), 'utf8'), /sample-rate="44100"/);
  });

  await t.test('a cancelled dialog writes nothing', async () => {
    pick('');
    assert.equal(await s.exec(EXPORT), 'cancelled');
    assert.deepEqual(fs.readdirSync(sessions), ['Gala 2025']);
  });

  await t.test('a link or a file in the folder\'s place is refused; a link of a file\'s name inside is replaced', async () => {
    const elsewhere = path.join(home, 'elsewhere');
    fs.mkdirSync(elsewhere);
    fs.writeFileSync(path.join(elsewhere, 'a.ardour'), 'theirs');
    fs.symlinkSync(elsewhere, path.join(sessions, 'Linked'));
    fs.writeFileSync(path.join(sessions, 'plain.txt'), 'text');
    for (const picked of [path.join(sessions, 'Linked'), path.join(sessions, 'plain.txt')]) {
      pick(picked);
      assert.match(await s.exec(WRITE, [['a.ardour', '<Session/>']]), /^rejected: not a folder \(or a link to one\)/, picked);
    }
    assert.equal(fs.readFileSync(path.join(sessions, 'plain.txt'), 'utf8'), 'text');
    const dir = path.join(sessions, 'Inside');
    fs.mkdirSync(dir);
    fs.symlinkSync(path.join(elsewhere, 'a.ardour'), path.join(dir, 'a.ardour'));
    pick(dir);
    assert.equal(await s.exec(WRITE, [['a.ardour', '<Session/>']]), 'resolved: saved');
    assert.equal(fs.lstatSync(path.join(dir, 'a.ardour')).isFile(), true);
    assert.equal(fs.readFileSync(path.join(dir, 'a.ardour'), 'utf8'), '<Session/>');
    assert.equal(fs.readFileSync(path.join(elsewhere, 'a.ardour'), 'utf8'), 'theirs', 'the link\'s target is untouched');
  });

  await t.test('a write that fails takes back the files it made and says what failed', async () => {
    // A folder in the way of the second file: the first, new, is removed again; the folder the
    // user had stays with what it held.
    const dir = path.join(sessions, 'Blocked');
    fs.mkdirSync(path.join(dir, 'b.ardour'), { recursive: true });
    fs.writeFileSync(path.join(dir, 'old.txt'), 'mine');
    pick(dir);
    assert.match(await s.exec(WRITE, [['a.ardour', 'new'], ['b.ardour', 'x']]),
      /^rejected: .*cannot write b\.ardour.*; the files it had written were removed$/);
    assert.deepEqual(fs.readdirSync(dir).sort(), ['b.ardour', 'old.txt']);
  });

  await t.test('names that are no single entry of the folder are refused before anything is written', async () => {
    const dir = path.join(sessions, 'Names');
    for (const name of ['../escape.ardour', 'sub/file.ardour', '.hidden', '', '..', 'line\nbreak', '.quorvel-save-x.tmp']) {
      pick(dir);
      assert.match(await s.exec(WRITE, [['good.ardour', 'ok'], [name, 'bad']]), /^rejected: not a file name/, JSON.stringify(name));
    }
    pick(dir);
    assert.match(await s.exec(WRITE, [['twice', '1'], ['twice', '2']]), /^rejected: a file name given twice/);
    assert.equal(fs.existsSync(dir), false);
    assert.equal(fs.existsSync(path.join(home, 'escape.ardour')), false);
    pick(path.join(home, '.config', 'Session'));
    assert.match(await s.exec(WRITE, [['a.ardour', 'x']]), /^rejected: forbidden path/);
    assert.equal(fs.existsSync(path.join(home, '.config', 'Session')), false);
  });
});
