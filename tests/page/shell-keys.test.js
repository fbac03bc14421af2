// The page's keyboard: Escape closes the dialog on top, Tab stays inside it, the editor's keys
// act on the stage only when no dialog is open, and the shortcuts dialog.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, commandDeclarations } = require('./harness');

const { openPage, filePage } = setup();

const isOpen = (page, id) => page.evaluate(id => {
  const el = document.getElementById(id);
  return id === 'settingsModal' ? el.classList.contains('open')
    : id === 'micCtxMenu' || id === 'saveMenu' ? el.style.display === 'block' : el.classList.contains('active');
}, id);

// How each dialog or menu is opened, and what its own closing step leaves behind.
const ESCAPE_CASES = [
  { id: 'onboardingModal', open: () => document.getElementById('onboardingModal').classList.add('active'),
    after: () => localStorage.getItem('quorvel_onboarded') },
  { id: 'preflightModal', open: () => document.getElementById('preflightModal').classList.add('active') },
  { id: 'historyModal', open: () => openHistory() },
  { id: 'settingsModal', open: () => openSettings() },
  { id: 'templatesModal', open: () => openTemplatesModal() },
  { id: 'photoModal', open: () => openPhotoModal('layout') },
  { id: 'shortcutsModal', open: () => toggleShortcuts() },
  { id: 'installModal', open: () => openInstallPanel() },
  { id: 'saveMenu', open: () => document.getElementById('saveMenuBtn').click() },
  { id: 'micCtxMenu', open: () => showMicCtxMenu(mics[0].id, 100, 100) },
];

test('Escape closes each dialog and menu through its own closing step, one per press', async () => {
  const page = await filePage();
  for (const c of ESCAPE_CASES) {
    await page.evaluate(c.open);
    assert.equal(await isOpen(page, c.id), true, c.id + ' opens');
    await page.keyboard.press('Escape');
    assert.equal(await isOpen(page, c.id), false, c.id + ' closes');
    if (c.after) assert.equal(await page.evaluate(c.after), '1', c.id + ' closing step ran');
  }
  assert.deepEqual(page.errors, []);
});

test('the dialog opened last lies on top; Escape closes only it', async () => {
  const page = await filePage();
  // Templates and shortcuts share one stacking level: the order of opening decides.
  await page.evaluate(() => { openTemplatesModal(); toggleShortcuts(); });
  assert.equal(await page.evaluate(() => _topDialog().id), 'shortcutsModal');
  await page.keyboard.press('Escape');
  assert.deepEqual([await isOpen(page, 'shortcutsModal'), await isOpen(page, 'templatesModal')], [false, true]);
  await page.evaluate(() => toggleShortcuts());
  assert.equal(await page.evaluate(() => _topDialog().id), 'shortcutsModal', 'reopened, it is on top again');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => _topDialog()), null);

  // Whatever level the style sheet gives each: Settings, the lowest, opened over the earlier
  // versions lies on top of them.
  await page.evaluate(() => { openHistory(); openSettings(); });
  assert.equal(await page.evaluate(() => _topDialog().id), 'settingsModal');
  await page.keyboard.press('Escape');
  assert.deepEqual([await isOpen(page, 'settingsModal'), await isOpen(page, 'historyModal')], [false, true]);

  // The welcome dialog is closed first only when it is the one on top.
  await page.keyboard.press('Escape');
  await page.evaluate(() => { document.getElementById('onboardingModal').classList.add('active'); toggleShortcuts(); });
  await page.keyboard.press('Escape');
  assert.deepEqual([await isOpen(page, 'shortcutsModal'), await isOpen(page, 'onboardingModal')], [false, true]);
});

test('Escape inside a text field closes its dialog, leaves fullscreen, and never cancels placing', async () => {
  const page = await filePage();
  await page.evaluate(() => openSettings());
  await page.focus('#settingsSessionName');
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(page, 'settingsModal'), false);

  await page.evaluate(() => { toggleFullscreen(); addMic(); });
  await page.focus('#sessionName');
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('.stage-pane').classList.contains('fake-fullscreen'), placingMode]),
    [false, true]);
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => placingMode), false);
});

// Tab from outside, Tab on the last element and Shift+Tab on the first stay inside the dialog.
test('Tab keeps the focus inside each dialog', async () => {
  // A page of its own: the install coach wants an iPhone, and the browser's own navigator is no
  // part of what the file's page is brought back to.
  const page = await openPage();
  const opens = [
    ['settingsModal', () => openSettings()], ['historyModal', () => openHistory()],
    ['templatesModal', () => openTemplatesModal()], ['shortcutsModal', () => toggleShortcuts()],
    ['installModal', () => openInstallPanel()],
    ['onboardingModal', () => document.getElementById('onboardingModal').classList.add('active')],
    ['photoModal', () => openPhotoModal('mics')],
    ['installCoach', () => {
      Object.defineProperty(navigator, 'userAgent', { value: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) Safari/604.1', configurable: true });
      showInstallCoach();
    }],
  ];
  for (const [id, open] of opens) {
    await page.evaluate(() => { document.querySelectorAll('.modal-overlay.active').forEach(e => e.classList.remove('active')); closeSettings(); });
    await page.evaluate(open);
    await page.evaluate(() => document.activeElement && document.activeElement.blur());
    const ends = await page.evaluate(id => {
      const l = _focusables(document.getElementById(id));
      l[l.length - 1].dataset.end = 'last'; l[0].dataset.end = 'first';
      return l.length;
    }, id);
    assert.ok(ends >= 1, id + ' has focusable controls');
    const where = () => page.evaluate(id => document.getElementById(id).contains(document.activeElement) &&
      (document.activeElement.dataset.end || 'inside'), id);
    await page.keyboard.press('Tab');
    assert.equal(await where(), 'first', id + ': Tab from outside');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await where(), ends > 1 ? 'last' : 'first', id + ': Shift+Tab on the first');
    await page.keyboard.press('Tab');
    assert.equal(await where(), 'first', id + ': Tab on the last');
  }
});

test('Tab follows the top dialog, and a dialog without usable controls keeps the focus where it is', async () => {
  const page = await filePage();
  await page.evaluate(() => { toggleShortcuts(); openTemplatesModal(); });
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => templatesModal.contains(document.activeElement)), true, 'opened last');

  await page.evaluate(() => {
    templatesModal.classList.remove('active');
    shortcutsModal.querySelectorAll('button').forEach(b => { b.disabled = true; });
    document.getElementById('sessionName').focus();
  });
  try {
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'sessionName');
  } finally {
    await page.evaluate(() => shortcutsModal.querySelectorAll('button').forEach(b => { b.disabled = false; }));
  }
});

test('editing keys act on the stage, never behind an open dialog', async () => {
  const page = await filePage();
  const first = await page.evaluate(() => { selectMic(mics[0].id); return { id: mics[0].id, x: mics[0].x, n: mics.length }; });
  const state = () => page.evaluate(id => { const m = mics.find(m => m.id === id); return { x: m ? m.x : null, n: mics.length }; }, first.id);

  await page.evaluate(() => toggleShortcuts());
  for (const key of ['ArrowRight', 'Delete', 'Backspace', 'Control+d']) await page.keyboard.press(key);
  assert.deepEqual(await state(), { x: first.x, n: first.n });

  await page.keyboard.press('Escape');
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await state(), { x: first.x + 0.5, n: first.n });
  await page.keyboard.press('Control+d');
  assert.equal((await state()).n, first.n + 1);
  await page.evaluate(id => selectMic(id), first.id);
  await page.keyboard.press('Backspace');
  assert.equal((await state()).x, null, 'the selected microphone is deleted');
});

test('keys on a focused tab move along its strip and open the tab, and go no further', async () => {
  const page = await filePage();
  const x = await page.evaluate(() => { selectMic(mics[0].id); return mics[0].x; });
  const shown = () => page.evaluate(() => [document.querySelector('.tab-content.active').id, document.activeElement.dataset.arg]);
  await page.focus('#tab-btn-mics');
  for (const [key, want] of [
    ['ArrowRight', ['tab-export', 'export']],
    ['End', ['tab-stageplot', 'stageplot']],
    ['ArrowRight', ['tab-mics', 'mics']],        // round to the first
    ['ArrowLeft', ['tab-stageplot', 'stageplot']],  // and back to the last
    ['Home', ['tab-mics', 'mics']],
  ]) {
    await page.keyboard.press(key);
    assert.deepEqual(await shown(), want, key);
  }
  assert.equal(await page.evaluate(() => mics[0].x), x, 'the arrows moved along the tabs, not the selection');
  for (const key of ['Enter', 'Space']) {
    await page.evaluate(() => { switchTab('export'); document.getElementById('tab-btn-mics').focus(); });
    await page.keyboard.press(key);
    assert.deepEqual(await shown(), ['tab-mics', 'mics'], key);
  }
  assert.deepEqual(page.errors, []);
});

test('keys without a selection keep their defaults; tool keys take any modifier but Open\'s', async () => {
  const page = await filePage();
  await page.evaluate(() => {
    window.__defaults = [];
    window.__listen = e => window.__defaults.push(e.key + ':' + e.defaultPrevented);
    document.addEventListener('keydown', window.__listen);
  });
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Backspace');
  assert.deepEqual(await page.evaluate(() => { document.removeEventListener('keydown', window.__listen); return window.__defaults; }),
    ['ArrowDown:false', 'Backspace:false']);

  const tool = () => page.evaluate(() => activeTool);
  await page.keyboard.press('Control+Shift+P');
  assert.equal(await tool(), 'pan');
  await page.keyboard.press('Control+m');
  assert.equal(await tool(), 'multi');
  await page.keyboard.press('m');
  assert.equal(await tool(), 'orbit');
  await page.keyboard.press('p');
  for (const keys of ['Control+o', 'Meta+O']) {
    await page.keyboard.press(keys);
    assert.equal(await tool(), 'pan', keys + ' is Open, not the Orbit tool');
  }
  await page.keyboard.press('Shift+O');
  assert.equal(await tool(), 'orbit');
  await page.focus('#sessionName');
  await page.keyboard.press('p');
  assert.equal(await tool(), 'orbit', 'typing a name selects no tool');
});

test('Ctrl+Z in a text field undoes the typing, elsewhere the last edit', async () => {
  const page = await filePage();
  await page.evaluate(() => { selectMic(mics[0].id); });
  await page.keyboard.press('ArrowRight');
  const x = await page.evaluate(() => mics[0].x);
  await page.click('#sessionName');
  await page.keyboard.type('Mahler');
  await page.keyboard.press('Control+z');
  assert.equal(await page.evaluate(() => mics[0].x), x, 'the nudge stays');
  assert.notEqual(await page.inputValue('#sessionName'), 'Mahler');
  assert.equal(await page.evaluate(() => SESSION_NAME), await page.inputValue('#sessionName'), 'the session has the name the field shows');
  // Outside the field the name typed is the last edit, then the nudge.
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Control+z');
  assert.deepEqual(await page.evaluate(() => [SESSION_NAME, mics[0].x]), ['', x]);
  await page.keyboard.press('Control+z');
  assert.equal(await page.evaluate(() => mics[0].x), x - 0.5);
  await page.keyboard.press('Control+Shift+Z');
  assert.equal(await page.evaluate(() => mics[0].x), x);
});

test('"?" toggles the shortcuts dialog, which closes by its button and its backdrop', async () => {
  const page = await filePage();
  await page.keyboard.press('?');
  assert.equal(await isOpen(page, 'shortcutsModal'), true);
  assert.match(await page.textContent('#shortcutsModal'), /Delete \/ Backspace — remove selection/);
  await page.keyboard.press('?');
  assert.equal(await isOpen(page, 'shortcutsModal'), false);
  await page.keyboard.press('?');
  await page.click('#shortcutsModal button:has-text("Close")');
  assert.equal(await isOpen(page, 'shortcutsModal'), false);
  await page.keyboard.press('?');
  await page.mouse.click(5, 5);
  assert.equal(await isOpen(page, 'shortcutsModal'), false);
  await page.click('#toolbarWrap button[title^="Shortcuts"]');
  assert.equal(await isOpen(page, 'shortcutsModal'), true, 'the toolbar button opens it');
});

test('the stacking order: higher level first, then the one opened last, then document order', async () => {
  const page = await filePage();
  const order = await page.evaluate(() => _stackOrder([
    { id: 'a', z: 10050, opened: 1, index: 0 }, { id: 'b', z: 10050, opened: 3, index: 1 },
    { id: 'c', z: 10070, opened: 2, index: 2 }, { id: 'd', z: 9998, opened: 9, index: 3 },
    { id: 'e', z: 10050, opened: 0, index: 4 }, { id: 'f', z: 10050, opened: 0, index: 5 },
  ]).map(i => i.id).join(''));
  assert.equal(order, 'cbaefd');
});

test('Ctrl+S saves the page file and Ctrl+P prints, also from a text field; Ctrl+Shift+P does not print', async () => {
  const page = await filePage();
  await page.evaluate(() => {
    window.__printed = []; window.printChecked = kind => window.__printed.push(kind);
    window.__saved = 0; const run = _runCommand; window._runCommand = (id, el, ev) => (id === 'saveSessionHtml' ? window.__saved++ : run(id, el, ev));
  });
  await page.focus('#sessionName');
  await page.keyboard.press('Control+s');
  await page.keyboard.press('Control+Shift+S');
  assert.equal(await page.evaluate(() => window.__saved), 2);
  await page.keyboard.press('Control+p');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Control+Shift+P');
  assert.deepEqual(await page.evaluate(() => [window.__printed, activeTool]), [['plot'], 'pan']);
});

// GNOME's Save As: the page file, whose every save asks where; the data backup has a key of its
// own in the menu (Ctrl+Shift+B), which the page leaves to it.
test('inside the desktop program Ctrl+Shift+S saves the page file, as Ctrl+S does, and Ctrl+Shift+B is left to the menu\'s data backup', async () => {
  const page = await openPage({ init: 'window.__QUORVEL__ = { dialog: {}, fs: {} };' });
  await page.evaluate(() => {
    window.__saved = 0; const run = _runCommand; window._runCommand = (id, el, ev) => (id === 'saveSessionHtml' ? window.__saved++ : run(id, el, ev));
    window.__prevented = [];
    document.addEventListener('keydown', e => { if (/^[sb]$/i.test(e.key)) window.__prevented.push(e.defaultPrevented); });
  });
  await page.keyboard.press('Control+Shift+S');
  await page.keyboard.press('Control+s');
  await page.keyboard.press('Control+Shift+B');
  assert.deepEqual(await page.evaluate(() => [window.__saved, window.__prevented]), [2, [true, true, false]]);
});

// Every dialog, opened by its own step (the coach wants an iPhone).
const OPENERS = {
  settingsModal: () => openSettings(),
  historyModal: () => openHistory(),
  templatesModal: () => openTemplatesModal(),
  shortcutsModal: () => toggleShortcuts(),
  photoModal: () => openPhotoModal('mics'),
  installModal: () => openInstallPanel(),
  onboardingModal: () => document.getElementById('onboardingModal').classList.add('active'),
  preflightModal: () => document.getElementById('preflightModal').classList.add('active'),
  installCoach: () => showInstallCoach(),
};

test('for every pair of dialogs the one opened last lies on top, takes the focus and Escape, then gives the focus back', async () => {
  const page = await openPage({
    init: () => Object.defineProperty(navigator, 'userAgent', { value: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) Safari/604.1' }),
  });
  const ids = Object.keys(OPENERS);
  const faults = await page.evaluate(async ([ids, openers]) => {
    const open = Object.fromEntries(ids.map((id, i) => [id, new Function('return (' + openers[i] + ')()')]));
    const el = id => document.getElementById(id);
    const settle = () => new Promise(r => queueMicrotask(r));   // the dialog watch runs as a microtask
    // Is the dialog what a pointer meets at the middle of its box?
    const shown = id => {
      const b = el(id).firstElementChild.getBoundingClientRect();
      const hit = document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);
      return el(id).contains(hit);
    };
    const escape = () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    const faults = [];
    for (const a of ids) {
      for (const b of ids) {
        // Settings hides the import dialog while it is open (and brings it back): not a stack.
        if (a === b || (a === 'photoModal' && b === 'settingsModal')) continue;
        document.querySelectorAll('.modal-overlay.active').forEach(d => d.classList.remove('active'));
        el('settingsModal').classList.remove('open');
        await settle();
        open[a]();
        await settle();
        const mine = _focusables(el(a))[0];
        mine.focus();
        open[b]();
        await settle();
        const pair = a + ' then ' + b + ': ';
        if (_topDialog() !== el(b)) faults.push(pair + 'top is ' + (_topDialog() || {}).id);
        if (!shown(b)) faults.push(pair + 'the later one is hidden');
        if (!el(b).contains(document.activeElement)) faults.push(pair + 'focus stays on ' + (document.activeElement.id || document.activeElement.textContent));
        escape();
        await settle();
        if (!el(a).matches('.active, .open') || el(b).matches('.active, .open')) faults.push(pair + 'Escape closed the wrong one');
        else if (!shown(a)) faults.push(pair + 'the earlier one does not come back');
        else if (document.activeElement !== mine) faults.push(pair + 'focus not given back');
      }
    }
    return faults;
  }, [ids, ids.map(id => OPENERS[id].toString())]);
  assert.deepEqual(faults, []);
  assert.deepEqual(page.errors, []);
});

test('with the import dialog open, "?" and the desktop menu\'s Keyboard Shortcuts put the list on top of it', async () => {
  const page = await openPage({
    init: () => {
      window.__QUORVEL__ = { dialog: {}, fs: {}, event: { listen: (name, cb) => { if (name === 'menu') window.__menu = id => cb({ payload: id }); } } };
    },
  });
  // What a pointer meets at the middle of the element's box lies inside it.
  const onTop = sel => page.evaluate(sel => {
    const e = document.querySelector(sel), b = e.getBoundingClientRect();
    return e.contains(document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2));
  }, sel);
  const focusIn = id => page.evaluate(id => document.getElementById(id).contains(document.activeElement), id);
  for (const [how, open] of [['the "?" key', () => page.keyboard.press('?')], ['the menu', () => page.evaluate(() => window.__menu('shortcuts'))]]) {
    await page.evaluate(() => openPhotoModal('mics'));
    await page.focus('#photoModal .modal-close');
    await open();
    assert.equal(await isOpen(page, 'shortcutsModal'), true, how);
    assert.equal(await onTop('#shortcutsModal .modal'), true, how + ': the list is on top');
    assert.equal(await focusIn('shortcutsModal'), true, how + ': the focus moves to it');
    await page.keyboard.press('Tab');
    assert.equal(await focusIn('shortcutsModal'), true, how + ': Tab stays in the list');
    assert.equal(await onTop(':focus'), true, how + ': the focused button can be seen');
    await page.keyboard.press('Escape');
    assert.deepEqual([await isOpen(page, 'shortcutsModal'), await isOpen(page, 'photoModal')], [false, true], how + ': Escape closes the list');
    assert.equal(await page.evaluate(() => document.activeElement === document.querySelector('#photoModal .modal-close')), true,
      how + ': the focus goes back');
    assert.equal(await onTop('#photoModal .modal'), true, how);
    await page.keyboard.press('Escape');
    assert.equal(await isOpen(page, 'photoModal'), false, how);
  }
  assert.deepEqual(page.errors, []);
});

test('controls name their commands: a key only when it is that key, a backdrop only on itself, a menu item closes its menu first', async () => {
  const page = await filePage();
  // Enter in the add-a-player field adds; another key does not.
  await page.evaluate(() => { switchTab('stageplot'); openAddInstrument(); });
  const chairs = await page.evaluate(() => INSTRUMENTS.length);
  await page.fill('#addInstLabel', 'Harmonium');
  await page.press('#addInstLabel', 'ArrowLeft');
  assert.equal(await page.evaluate(() => INSTRUMENTS.length), chairs);
  await page.press('#addInstLabel', 'Enter');
  assert.equal(await page.evaluate(() => INSTRUMENTS.filter(c => c.label === 'Harmonium').length), 1);
  // A click inside the dialog leaves it open; one on its backdrop closes it.
  await page.evaluate(() => openHistory());
  await page.click('#historyTitle');
  assert.equal(await isOpen(page, 'historyModal'), true);
  await page.mouse.click(5, 5);
  assert.equal(await isOpen(page, 'historyModal'), false);
  // The save menu's button stops the click before the document's outside-click closes the menu;
  // an item closes the menu, then runs its own command.
  await page.click('#saveMenuBtn');
  assert.equal(await isOpen(page, 'saveMenu'), true);
  await page.evaluate(() => { window.__ran = []; window._downloadBlobClassic = (b, name) => window.__ran.push(name); });
  await page.click('#saveMenu [data-command="hideSaveMenu saveSession"]');
  assert.equal(await isOpen(page, 'saveMenu'), false);
  assert.equal((await page.evaluate(() => window.__ran)).length, 1);
  assert.deepEqual(page.errors, []);
});

// The commands' key bindings, menu items and shortcuts dialog, driven from their declarations
// (as the build writes them from the command table): the page's own reading of them, with each
// command's run recorded instead of done. `__may` says whether the command under test may run (`__may = [id, true]`); of the
// others, those without a condition may, those with one may not.
const DECLARED = commandDeclarations();
const RECORD_RUNS = () => {
  window.__ran = [];
  window.__may = [];
  window._runCommand = id => window.__ran.push(id);
  window._commandEnabled = id => (id === window.__may[0] ? window.__may[1] : typeof COMMANDS[id] === 'function');
};

test('each declared key binding runs its command, Ctrl or Cmd as declared, in a text field and over a dialog only when it says so', async () => {
  const page = await filePage();
  await page.evaluate(RECORD_RUNS);
  const faults = await page.evaluate(() => {
    const field = document.createElement('textarea');
    document.body.append(field);
    try {
      const faults = [];
      // Presses `key` with the binding's modifiers where the focus is; what ran and whether the
      // default was prevented.
      const press = (key, mods) => {
        window.__ran = [];
        const ev = new KeyboardEvent('keydown', Object.assign({ key, bubbles: true, cancelable: true }, mods));
        (document.activeElement || document.body).dispatchEvent(ev);
        return { ran: window.__ran.join(), prevented: ev.defaultPrevented };
      };
      const expect = (what, got, want) => { if (JSON.stringify(got) !== JSON.stringify(want)) faults.push(`${what}: ${JSON.stringify(got)}, not ${JSON.stringify(want)}`); };
      for (const c of COMMAND_DECLARATIONS.commands) {
        for (const b of c.keys || []) {
          const claims = b.prevent === 'always', prevents = !!b.prevent;
          for (const key of [].concat(b.key)) {
            for (const mod of b.mod ? ['ctrlKey', 'metaKey'] : [null]) {
              const mods = { shiftKey: b.shift === true };
              if (mod) mods[mod] = true;
              const what = `${c.id} ${mod ? mod.slice(0, -3) + '+' : ''}${mods.shiftKey ? 'shift+' : ''}${key}`;
              window.__may = [c.id, true];
              document.activeElement.blur();
              expect(what, press(key, mods), { ran: c.id, prevented: prevents });
              field.focus();
              expect(what + ' in a text field', press(key, mods), b.typing ? { ran: c.id, prevented: prevents } : { ran: '', prevented: false });
              document.activeElement.blur();
              if (key !== 'Escape') {     // Escape closes the dialog itself
                openTemplatesModal();
                expect(what + ' over a dialog', press(key, mods), b.overDialog === false ? { ran: '', prevented: false } : { ran: c.id, prevented: prevents });
                closeTemplatesModal();
              }
              window.__may = [c.id, false];
              expect(what + ' while it may not run', press(key, mods), { ran: '', prevented: claims });
            }
          }
        }
      }
      return faults;
    } finally {
      field.remove();
    }
  });
  assert.deepEqual(faults, []);
  assert.deepEqual(page.errors, []);
});

// "CmdOrCtrl+Shift+S" as the key press that gives it.
const PRESS_OF = accelerator => {
  const parts = accelerator.split('+');
  const key = parts.pop();
  const shift = parts.includes('Shift');
  // A named key ("Delete", "F1") is its own KeyboardEvent.key.
  const named = key.length > 1 ? key : null;
  return { key: named || (shift ? key.toUpperCase() : key.toLowerCase()), ctrlKey: parts.includes('CmdOrCtrl'), shiftKey: shift };
};

test('inside the desktop program each menu accelerator runs its own command in the page or is left to the menu', async () => {
  const page = await openPage({ init: 'window.__QUORVEL__ = { dialog: {}, fs: {} };' });
  await page.evaluate(RECORD_RUNS);
  const seen = await page.evaluate(pressOf => {
    pressOf = new Function('return (' + pressOf + ')')();
    window._commandEnabled = () => true;
    return COMMAND_DECLARATIONS.commands.filter(c => c.menu).map(c => {
      window.__ran = [];
      const ev = new KeyboardEvent('keydown', Object.assign({ bubbles: true, cancelable: true }, pressOf(c.menu.accelerator)));
      document.dispatchEvent(ev);
      return [c.id, window.__ran.join(), ev.defaultPrevented];
    });
  }, PRESS_OF.toString());
  assert.equal(seen.length, DECLARED.commands.filter(c => c.menu).length);
  for (const [id, ran, prevented] of seen) {
    assert.ok((ran === id && prevented) || (ran === '' && !prevented), `${id}: ran "${ran}", prevented ${prevented}`);
  }
  assert.deepEqual(seen.filter(s => s[1]).map(s => s[0]), ['redo', 'undo', 'saveSessionHtml', 'printOpenTab', 'duplicateSelected',
    'deleteSelected', 'turnMicsLeft', 'turnMicsRight', 'toggleRecordingAngle'], 'the keys the page keeps');
  assert.deepEqual(page.errors, []);
});

test('each menu item runs its declared command while it may; other ids run nothing', async () => {
  const page = await filePage();
  await page.evaluate(RECORD_RUNS);
  const got = await page.evaluate(() => {
    const items = COMMAND_DECLARATIONS.commands.filter(c => c.menu);
    const run = (id, may) => { window.__ran = []; window.__may = may; menuCommand(id); return window.__ran.join(); };
    return {
      runs: items.map(c => [c.menu.id, run(c.menu.id, [c.id, true])]),
      held: items.map(c => run(c.menu.id, [c.id, false])).join(''),
      unknown: ['New', 'toString', '__proto__', 'constructor', 'hasOwnProperty', '', 'saveSession'].map(id => run(id, [id, true])).join(''),
    };
  });
  assert.deepEqual(got.runs, DECLARED.commands.filter(c => c.menu).map(c => [c.menu.id, c.id]));
  assert.equal(got.held, '', 'a command that may not run stays still');
  assert.equal(got.unknown, '');
});

test('the shortcuts dialog shows the declared lines of the web edition, keys in bold, and nothing else', async () => {
  const page = await filePage();
  await page.keyboard.press('?');
  const shown = await page.evaluate(() => Array.from(document.querySelectorAll('#shortcutsList > div'), row =>
    [row.textContent, Array.from(row.querySelectorAll('b'), b => b.textContent)]));
  const shortcutsDialog = DECLARED.shortcutsDialog.map(line => line.filter(e => e.edition !== 'desktop'));
  assert.deepEqual(shown, shortcutsDialog.map(line => [
    line.map(e => [].concat(e.keys).join('') + ' — ' + e.text).join('\u00a0·\u00a0'),
    line.flatMap(e => [].concat(e.keys).filter((_, i) => i % 2 === 0)),
  ]));
  assert.equal(shown[5][0], 'Delete / Backspace — remove selection');
  // Made once: opened again, it holds the same lines.
  await page.keyboard.press('?');
  await page.keyboard.press('?');
  assert.equal(await page.evaluate(() => document.querySelectorAll('#shortcutsList > div').length), shortcutsDialog.length);
});
