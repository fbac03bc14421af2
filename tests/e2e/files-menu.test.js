// Sessions through the File menu of the real host: Save, Backup and Open in the toolkit's own
// dialogs (driven through the X server like a user would), a cancelled save, and a save into a
// folder that refuses it, which ends in a download the host stores and reports.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempHome, pressKey, focusWindow, run, dialogWindow, readOnly } = require('./lib/host');

// Records every toast the page shows as [kind, text].
const RECORD_TOASTS = `
  window.__t = [];
  const show = toast;
  window.toast = (m, k = 'info', ms, a) => { window.__t.push([k, String(m)]); return show(m, k, ms, a); };
  return true;`;

test('the File menu saves, backs up and opens sessions through the native dialogs', async (t) => {
  const home = tempHome();
  const downloads = path.join(home, 'Downloads');
  const host = await openHost({ home, env: { XDG_DOWNLOAD_DIR: downloads } });
  t.after(() => host.close());
  const s = host.session;
  const pid = host.driver.hostPid();
  await s.exec(RECORD_TOASTS);
  const seen = () => s.exec('return window.__t');
  const waitToast = text => s.waitFor('return window.__t.some(t => t[1].includes(arguments[0]))', text)
    .catch(async (e) => { e.message += `; the toasts shown: ${JSON.stringify(await seen())}`; throw e; });
  // Answers the dialog that opens: the save dialog takes a typed path in its name field, the
  // open dialog in its location field.
  async function answer(file, kind) {
    const dlg = await dialogWindow(pid);
    await focusWindow(dlg);
    await run('xdotool', ['key', kind === 'open' ? 'ctrl+l' : 'ctrl+a']);
    await run('xdotool', ['type', '--delay', '5', file]);
    await run('xdotool', ['key', 'Return']);
  }
  const NOTE = 'ends </script> and $& — Größe 弦';
  const n = await s.exec(`
    renameSession('Host  Gala');
    mics = [Object.assign({}, mics[0], { notes: arguments[0] }), ...mics.slice(1)];
    return mics.length;`, NOTE);
  assert.ok(n > 0);

  const page = path.join(home, 'Host_Gala.html');
  const backup = path.join(home, 'Host_Gala_quorvel.json');

  await t.test('Save writes the app file', async () => {
    await pressKey(pid, 'ctrl+s');
    await answer(page, 'save');
    await waitToast('Saved as HTML');
    const text = fs.readFileSync(page, 'utf8');
    assert.match(text, /^<!DOCTYPE html>\n<html/);
    assert.equal(text.split('const _EMBEDDED_SESSION = "').length, 2);
  });

  await t.test('Backup writes the data backup', async () => {
    await pressKey(pid, 'ctrl+shift+b');
    await answer(backup, 'save');
    await waitToast('Data backup saved (.json)');
    const rec = JSON.parse(fs.readFileSync(backup, 'utf8'));
    assert.equal(rec.session, 'Host  Gala');
    assert.equal(rec.mics.length, n);
    assert.equal(rec.mics[0].notes, NOTE);
  });

  await t.test('Open brings back either file', async () => {
    for (const file of [backup, page]) {
      await s.exec(`window.__t.length = 0; applySessionData({ session: 'Scratch', mics: [] }); return true;`);
      await pressKey(pid, 'ctrl+o');
      await answer(file, 'open');
      await waitToast('Session loaded');
      assert.deepEqual(await seen(), [['ok', 'Session loaded · ' + n + ' mics. Undo brings back the plot it replaced.']], file);
      assert.deepEqual(await s.exec(`return [document.getElementById('sessionName').value, mics[0].notes]`), ['Host  Gala', NOTE], file);
    }
  });

  await t.test('a cancelled save writes nothing', async () => {
    const before = fs.readdirSync(home).sort();
    await s.exec('window.__t.length = 0; return true;');
    await pressKey(pid, 'ctrl+shift+b');
    const dlg = await dialogWindow(pid);
    await focusWindow(dlg);
    await run('xdotool', ['key', 'Escape']);
    await waitToast('Save cancelled');
    assert.deepEqual(await seen(), [['info', 'Save cancelled — nothing saved']]);
    assert.deepEqual(fs.readdirSync(home).sort(), before);
  });

  await t.test('a folder that refuses the file: the failure is told, then the download is stored', async () => {
    const locked = path.join(home, 'locked');
    fs.mkdirSync(locked);
    const unlock = await readOnly(locked);
    t.after(unlock);
    await s.exec('window.__t.length = 0; return true;');
    await pressKey(pid, 'ctrl+shift+b');
    await answer(path.join(locked, 'Host_Gala_quorvel.json'), 'save');
    await waitToast('Data backup saved (.json)');
    const shown = await seen();
    assert.equal(shown.length, 2);
    assert.equal(shown[0][0], 'err');
    assert.match(shown[0][1], /^Couldn’t save Host_Gala_quorvel\.json there \(.+\)\. Trying a download instead\.$/);
    assert.deepEqual(shown[1], ['ok', 'Data backup saved (.json) — restore it anytime with ⬆ Load']);
    assert.deepEqual(fs.readdirSync(locked), []);
    const stored = JSON.parse(fs.readFileSync(path.join(downloads, 'Host_Gala_quorvel.json'), 'utf8'));
    assert.equal(stored.mics.length, n);
  });

  await t.test('New Session clears the microphones at once, in one step Undo takes back', async () => {
    await s.exec('window.__t.length = 0; return true;');
    await pressKey(pid, 'ctrl+n');
    await waitToast('All mics cleared');
    assert.deepEqual(await s.exec(`return [mics.length, document.getElementById('sessionName').value];`), [0, 'Host  Gala']);
    await s.exec('undo(); return true;');
    assert.equal(await s.exec('return mics.length;'), n);
  });
});
