// Menu shortcuts pressed through the X server reach the page as "menu" events; keys the page
// handles itself stay with the page. The menu bar is the one the page's command declarations
// (as the build writes them from the command table) lay out, and each of its shortcuts runs its
// declared command.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, pressKey, run, dialogWindow, tempHome, until, chooseMenuItem, findWindows, visibleWindows, windowNamed } = require('./lib/host');
const { commandDeclarations } = require('../page/harness');

const DECLARED = commandDeclarations();
const STANDARD_ITEMS = ['close-window', 'quit', 'cut', 'copy', 'paste', 'select-all', 'about'];
const KEY_NAMES = { ',': 'comma', '/': 'slash', '.': 'period', '[': 'bracketleft', ']': 'bracketright' };
// A label as the toolkit holds it ("_File", "Cu_t") and as it shows it.
const plain = (label) => label.replace(/_(.)/g, '$1');
const accessKey = (label) => (/_([^_])/.exec(label.replace(/__/g, '')) || [])[1];

// "CmdOrCtrl+Shift+S" as the toolkit holds it ({key, ctrl, shift, alt}) and as xdotool presses it.
function accelerator(text) {
  const parts = text.split('+');
  const last = parts.pop();
  const key = last.length === 1 ? last.toLowerCase() : last;
  const mods = { ctrl: parts.includes('CmdOrCtrl'), shift: parts.includes('Shift'), alt: parts.includes('Alt') };
  const press = [mods.ctrl && 'ctrl', mods.shift && 'shift', mods.alt && 'alt', KEY_NAMES[key] || key].filter(Boolean).join('+');
  return { shown: { key, ...mods }, press };
}

// One host serves every check below, in the order written: the last one ends it. It records
// its menu bar to `menuFile`. Each check puts back what it changed in the page.
let shared;
function menuHost() {
  shared ||= (async () => {
    const home = tempHome();
    const menuFile = path.join(home, 'menu.json');
    const host = await openHost({ home, env: { QUORVEL_TEST_MENU_TO: menuFile } });
    return { host, home, menuFile, s: host.session, pid: host.driver.hostPid() };
  })();
  return shared;
}
test.after(async () => { if (shared) await (await shared).host.close(); });

test('the menu bar is the declared one, and each of its shortcuts runs its declared command', async (t) => {
  const { menuFile, s, pid } = await menuHost();
  const commands = new Map(DECLARED.commands.map(c => [c.id, c]));

  await t.test('its menus, labels, accelerators and standard items', async () => {
    await until(() => fs.existsSync(menuFile), 'the menu to be recorded');
    const shown = JSON.parse(fs.readFileSync(menuFile, 'utf8')).map(m => ({
      title: plain(m.title),
      // Every item can act until a menu opens and asks the page.
      items: m.items.map(({ enabled, checked, ...i }) => (i.separator ? '-'
        : (assert.equal(enabled, true, i.label),
        i.id === undefined ? 'standard' : { ...i, label: plain(i.label), check: checked !== undefined }))),
    }));
    const declared = DECLARED.menuBar.map(m => ({
      title: m.title,
      items: m.items.map(name => {
        if (name === '-' || STANDARD_ITEMS.includes(name)) return name === '-' ? '-' : 'standard';
        const c = commands.get(name);
        return { id: c.menu.id, label: c.label, accelerator: accelerator(c.menu.accelerator).shown, check: !!c.menu.check };
      }),
    }));
    assert.deepEqual(shown, declared);
  });

  await t.test('every menu and item has an access key of its own in its menu, as GNOME asks', async () => {
    const menus = JSON.parse(fs.readFileSync(menuFile, 'utf8'));
    for (const labels of [menus.map(m => m.title), ...menus.map(m => m.items.filter(i => !i.separator).map(i => i.label))]) {
      const keys = labels.map(l => (accessKey(l) || '').toLowerCase());
      assert.ok(keys.every(Boolean), `an access key for each of ${labels}`);
      assert.equal(new Set(keys).size, keys.length, `no access key twice in ${labels}`);
    }
    assert.equal(menus[0].title, '_File');
  });

  // The page records the commands it is asked to run instead of running them, until the end of
  // this test.
  const record = () => s.exec(`
    window.__kept ||= { run: window._runCommand, enabled: window._commandEnabled };
    window.__ran = [];
    window._runCommand = id => window.__ran.push(id);
    window._commandEnabled = () => true;
    if (document.activeElement) document.activeElement.blur();`);
  t.after(() => s.exec('if (window.__kept) { window._runCommand = window.__kept.run; window._commandEnabled = window.__kept.enabled; }'));

  await t.test('each shortcut runs its command, through the page\'s own keys or the menu, once', async () => {
    await s.waitFor('return window._initApp && window._initApp.done === true');
    await record();
    const items = DECLARED.commands.filter(c => c.menu);
    for (const c of items) {
      await pressKey(pid, accelerator(c.menu.accelerator).press);
      await s.waitFor('return window.__ran.includes(arguments[0])', c.id);
    }
    assert.deepEqual(await s.exec('return window.__ran'), items.map(c => c.id));
  });

  await t.test('each item chosen in its menu runs its command', async () => {
    await record();
    const chosen = [];
    for (const [m, menu] of DECLARED.menuBar.entries()) {
      const items = menu.items.filter(name => name !== '-');
      for (const [k, name] of items.entries()) {
        if (STANDARD_ITEMS.includes(name)) continue;
        await chooseMenuItem(pid, m, k + 1);
        await s.waitFor('return window.__ran.includes(arguments[0])', name);
        chosen.push(name);
      }
    }
    assert.deepEqual(await s.exec('return window.__ran'), chosen);
    assert.equal(chosen.length, DECLARED.commands.filter(c => c.menu).length);
  });

  await t.test('Help ▸ About Quorvel opens the about box, tall enough to read its licences', async () => {
    const help = DECLARED.menuBar.findIndex(m => m.title === 'Help');
    const about = DECLARED.menuBar[help].items.filter(name => name !== '-').indexOf('about');
    await chooseMenuItem(pid, help, about + 1);
    const box = await dialogWindow(pid);
    assert.equal(await run('xdotool', ['getwindowname', box]), 'About Quorvel');
    // The licence text fills the box but for its title and buttons: some 300 lines, which the
    // toolkit's own size showed six of.
    const [width, height] = /Geometry: (\d+)x(\d+)/.exec(await run('xdotool', ['getwindowgeometry', box])).slice(1).map(Number);
    assert.ok(width >= 600 && height >= 600, `${width} x ${height}`);
    await run('xdotool', ['windowfocus', box]);
    await run('xdotool', ['key', 'Escape']);
    await until(async () => (await findWindows('--onlyvisible', '--name', '^About Quorvel$')).length === 0,
      'the about box to close');
  });
});

test('menu accelerators and the focused web view', async (t) => {
  const { s, pid } = await menuHost();

  // Stand-ins for what the menu's commands run, and a listener of our own.
  await s.exec(`
    window.__calls = [];
    window.__events = [];
    const run = window._runCommand, standIns = { openTemplatesModal: 'templates', openSettings: 'settings' };
    window.__keptHere = { run, openPhotoModal: window.openPhotoModal };
    window._runCommand = (id, el, ev) => (standIns[id] ? window.__calls.push(standIns[id]) : run(id, el, ev));
    window.openPhotoModal = (tab) => window.__calls.push('ai:' + tab);
    window.__listeners = [];
    return window.__QUORVEL__.event.listen('menu', e => window.__events.push(e.payload)).then(() => true);`);
  t.after(() => s.exec(`window._runCommand = window.__keptHere.run; window.openPhotoModal = window.__keptHere.openPhotoModal;
    for (const [f, capture] of window.__listeners) document.removeEventListener('keydown', f, capture);
    document.getElementById('__field')?.remove();`));

  // Keys reach the window in the order they are pressed: once the menu event of a later
  // shortcut has arrived, an earlier key that was going to reach the menu has done so.
  const menuSentinel = async () => {
    const n = await s.exec(`if (document.activeElement) document.activeElement.blur(); return window.__events.length`);
    await pressKey(pid, 'ctrl+shift+l');
    await s.waitFor(`return window.__events.length > arguments[0]`, n);
  };

  await t.test('a shortcut the page leaves alone activates its menu item', async () => {
    for (const [keys, id, call] of [['ctrl+shift+l', 'templates', 'templates'], ['ctrl+comma', 'settings', 'settings']]) {
      await pressKey(pid, keys);
      await s.waitFor(`return window.__events.includes(arguments[0])`, id);
      assert.ok(await s.exec(`return window.__calls.includes(arguments[0])`, call), id);
    }
  });

  await t.test('a key the page handles itself does not reach the menu', async () => {
    await s.exec(`
      window.__pageKeys = 0;
      const count = e => {
        if (e.ctrlKey && e.shiftKey && e.key.toLowerCase() === 'i') { e.preventDefault(); window.__pageKeys++; }
      };
      document.addEventListener('keydown', count, true);
      window.__listeners.push([count, true]);`);
    await pressKey(pid, 'ctrl+shift+i');
    await s.waitFor(`return window.__pageKeys === 1`);
    await menuSentinel();
    assert.equal(await s.exec(`return window.__events.includes('ai')`), false);
    assert.equal(await s.exec(`return window.__calls.includes('ai:mics')`), false);
  });

  await t.test('a text field keeps its keys, and each key reaches the page once', async () => {
    await s.exec(`
      window.__keys = [];
      const keep = e => window.__keys.push(e.key);
      document.addEventListener('keydown', keep);
      window.__listeners.push([keep, false]);
      const field = document.createElement('textarea');
      field.id = '__field';
      field.style = 'position:fixed;top:40px;left:40px;z-index:2147483647';
      document.body.appendChild(field);
      field.focus();`);
    await pressKey(pid, 'q');
    await pressKey(pid, 'w');
    await s.waitFor(`return document.getElementById('__field').value === 'qw'`);
    await pressKey(pid, 'ctrl+z');
    await s.waitFor(`return document.getElementById('__field').value === ''`);
    await pressKey(pid, 'shift+F7');  // a key nobody handles
    await menuSentinel();
    const keys = await s.exec(`return window.__keys`);
    assert.deepEqual(keys.slice(0, 6), ['q', 'w', 'Control', 'z', 'Shift', 'F7']);
    assert.equal(keys.filter(k => k === 'F7').length, 1);
    assert.equal(await s.exec(`return window.__events.includes('undo')`), false);
  });

  await t.test('F1 opens the keyboard shortcuts and selects no text', async () => {
    await s.exec(`document.getElementById('shortcutsModal')?.classList.remove('active'); window.getSelection().removeAllRanges();
      if (document.activeElement) document.activeElement.blur();`);
    await pressKey(pid, 'F1');
    await s.waitFor(`return document.getElementById('shortcutsModal').classList.contains('active')`);
    assert.equal(await s.exec(`return window.getSelection().toString()`), '');
    await s.exec(`document.getElementById('shortcutsModal').classList.remove('active')`);
  });

  await t.test('Shift+Ctrl+S is Save As: the page file, asked where', async () => {
    await s.exec(`window.__keptRun = window._runCommand; window.__ran = []; window._runCommand = id => window.__ran.push(id);
      if (document.activeElement) document.activeElement.blur();`);
    t.after(() => s.exec('if (window.__keptRun) window._runCommand = window.__keptRun;'));
    await pressKey(pid, 'ctrl+shift+s');
    await s.waitFor('return window.__ran.length > 0');
    assert.deepEqual(await s.exec('return window.__ran'), ['saveSessionHtml']);
    await s.exec('window._runCommand = window.__keptRun;');
  });

  await t.test('Alt+F opens the File menu', async () => {
    await pressKey(pid, 'alt+f');
    await until(async () => (await visibleWindows(pid)).length >= 2, 'the File menu to open');
    await run('xdotool', ['key', 'Escape']);
    await until(async () => (await visibleWindows(pid)).length === 1, 'the File menu to close');
  });

  await t.test('Ctrl+O opens the open dialog and leaves the stage\'s tool alone', async () => {
    await s.exec(`setTool('pan'); if (document.activeElement) document.activeElement.blur();`);
    await pressKey(pid, 'ctrl+o');
    const dialog = await dialogWindow(pid);
    assert.equal(await s.exec(`return activeTool`), 'pan');
    await run('xdotool', ['windowfocus', dialog]);
    await run('xdotool', ['key', 'Escape']);
    assert.equal(await s.exec(`return activeTool`), 'pan');
    // The keys of the checks after this one go to the main window.
    await until(async () => (await visibleWindows(pid)).length === 1, 'the open dialog to close');
  });
});

test('menus as a GTK user expects them', async (t) => {
  const { home, menuFile, s, pid } = await menuHost();
  await s.waitFor('return window._initApp && window._initApp.done === true');
  const recorded = () => JSON.parse(fs.readFileSync(menuFile, 'utf8'));
  const enabledItems = () => Object.fromEntries(recorded().flatMap(m => m.items).filter(i => i.id).map(i => [i.id, i.enabled]));

  await t.test('an open menu greys the items that cannot act', async () => {
    // No edit yet, no selection, no microphone with a channel.
    await s.exec('mics = mics.map(m => Object.assign({}, m, { ch: "" })); if (document.activeElement) document.activeElement.blur();');
    const cases = [
      { expect: { undo: false, redo: false, 'turn-left': false, 'turn-right': false, 'input-list-xlsx': false,
        'recording-reaper': false, 'recording-template': false, 'recording-ardour': false, new: true, print: true } },
      { prepare: 'mics = [Object.assign({}, mics[0], { ch: 1 }), ...mics.slice(1)]; selectMic(mics[0].id); turnSelectedMics(15); document.activeElement.blur();',
        expect: { undo: true, redo: false, 'turn-left': true, 'turn-right': true, 'input-list-xlsx': true, 'recording-ardour': true } },
    ];
    for (const { prepare, expect } of cases) {
      if (prepare) await s.exec(prepare);
      fs.rmSync(menuFile);
      await pressKey(pid, 'F10');  // the File menu opens
      await run('xdotool', ['key', 'Right']);  // then Edit
      await until(() => fs.existsSync(menuFile), 'the menu\'s states');
      const got = enabledItems();
      assert.deepEqual(Object.fromEntries(Object.keys(expect).map(id => [id, got[id]])), expect);
      await run('xdotool', ['key', 'Escape', 'Escape']);
    }
  });

  await t.test('View ▸ Recording Angle is a check item whose tick follows the page, and choosing it toggles once', async () => {
    const view = DECLARED.menuBar.findIndex(m => m.title === 'View');
    const openView = async () => {
      fs.rmSync(menuFile, { force: true });
      await pressKey(pid, 'F10');  // the File menu opens
      await run('xdotool', ['key', ...Array(view).fill('Right')]);
      await until(() => fs.existsSync(menuFile), 'the menu\'s states');
      return recorded().flatMap(m => m.items).find(i => i.id === 'recording-angle').checked;
    };
    const shown = () => s.exec('return showRecordingAngle');
    for (const turn of ['toggleRecordingAngle()', 'toggleRecordingAngle()']) {
      await s.exec(turn);  // as the toolbar's button does, with the menu closed
      assert.equal(await openView(), await shown(), 'the tick shows the page\'s state');
      await run('xdotool', ['key', 'Escape', 'Escape']);
    }
    const before = await shown();
    await chooseMenuItem(pid, view, 1 + DECLARED.menuBar[view].items.indexOf('toggleRecordingAngle'));
    await s.waitFor(`return showRecordingAngle === ${!before}`);
    assert.equal(await openView(), !before, 'the tick follows the choice');
    await run('xdotool', ['key', 'Escape', 'Escape']);
    assert.equal(await shown(), !before, 'setting the tick ran nothing');
  });

  await t.test('the window\'s title names the session', async () => {
    await s.exec(`const f = document.getElementById('sessionName'); f.value = 'Brahms 4'; f.dispatchEvent(new Event('input', { bubbles: true }));`);
    await windowNamed(pid, /^Brahms 4 — Quorvel$/);
  });

  await t.test('the shortcuts dialog lists the menu\'s accelerators as the menu shows them', async () => {
    const bold = await s.exec(`openShortcuts(); return [...document.querySelectorAll('#shortcutsList b')].map(b => b.textContent)`);
    const text = await s.exec(`return document.getElementById('shortcutsList').textContent`);
    assert.doesNotMatch(text, /Cmd|touch|mobile|long-press/);
    for (const item of recorded().flatMap(m => m.items).filter(i => i.accelerator)) {
      const a = item.accelerator;
      const keys = ((a.ctrl ? 'Ctrl+' : '') + (a.shift ? 'Shift+' : '') + (a.alt ? 'Alt+' : '') + a.key).toUpperCase();
      const bolds = bold.map(b => b.toUpperCase());
      assert.ok(bolds.some(b => b === keys || (!a.ctrl && b.split(' / ').includes(keys))), `${item.label}: ${keys} in ${bold}`);
    }
    await s.exec('closeShortcuts()');
  });

  await t.test('Ctrl+W and Ctrl+Q ask first while the microphone form holds unsaved text, and Save keeps it', async () => {
    await s.exec(`selectMic(mics[1].id); const f = document.getElementById('f_name'); f.focus(); f.select();`);
    await pressKey(pid, 'x');
    await s.waitFor(`return document.getElementById('f_name').value === 'x'`);
    await pressKey(pid, 'ctrl+w');
    const ask = await windowNamed(pid, /^Unsaved Changes$/);
    await run('xdotool', ['windowfocus', ask]);
    await run('xdotool', ['key', 'Escape']);  // Keep Editing
    await until(async () => (await findWindows('--onlyvisible', '--name', '^Unsaved Changes$')).length === 0, 'the question to close');
    assert.equal(await s.exec(`return document.getElementById('f_name').value`), 'x', 'the window stays, with the text');

    // Save keeps the form's text, and the program ends; the next start shows it saved. There,
    // Close Without Saving ends it too.
    const answers = [['alt+s', 'x'], ['alt+c', null]];
    let program = { pid, s };
    for (const [key, typed] of answers) {
      await pressKey(program.pid, 'ctrl+q');
      const again = await windowNamed(program.pid, /^Unsaved Changes$/);
      await run('xdotool', ['windowfocus', again]);
      await run('xdotool', ['key', key]);
      const ended = program.pid;
      await until(() => {
        try { return fs.readFileSync(`/proc/${ended}/stat`, 'utf8').split(') ')[1][0] === 'Z'; } catch (_) { return true; }
      }, 'the program to end');
      if (!typed) break;
      const next = await openHost({ home });
      t.after(() => next.close());
      program = { pid: next.driver.hostPid(), s: next.session };
      await program.s.waitFor('return window._initApp && window._initApp.done === true');
      assert.equal(await program.s.exec('return mics[1].name'), typed, 'the saved text');
      await program.s.exec(`selectMic(mics[1].id); const f = document.getElementById('f_name'); f.focus(); f.select();`);
      await pressKey(program.pid, 'y');
      await program.s.waitFor(`return document.getElementById('f_name').value === 'y'`);
    }
  });
});
