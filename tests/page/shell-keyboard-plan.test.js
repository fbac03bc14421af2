// A plan made by the keyboard alone: the welcome left by "Start blank", a microphone added, moved,
// opened, named and deleted, a chair added, selected, moved and removed; Mic List cards and Stage
// Plot rows reached by Tab and opened by Enter; the focus back on what opened a dialog; targets
// of 24 × 24 px at least.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, putSession } = require('./harness');

const { openPage, filePage } = setup();

// What has the focus: its id, else its role and name, else its tag.
const focused = page => page.evaluate(() => {
  const a = document.activeElement;
  if (!a || a === document.body) return 'body';
  return a.id || (a.getAttribute('aria-label') ? a.getAttribute('role') + ':' + a.getAttribute('aria-label') : a.tagName.toLowerCase() + ':' + a.textContent.trim());
});

// Tab (or Shift+Tab) until the focus is on an element that `selector` matches; fails after 300 presses.
async function tabTo(page, selector, back = false) {
  for (let i = 0; i < 300; i++) {
    if (await page.evaluate(s => !!document.activeElement && document.activeElement.matches(s), selector)) return;
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
  }
  assert.fail('Tab never reached ' + selector + ' (focus on ' + await focused(page) + ')');
}

test('a small plan made by the keyboard alone', async () => {
  const page = await openPage({ human: true, clock: true });
  await page.clock.runFor(350);
  assert.equal(await page.evaluate(() => onboardingModal.classList.contains('active')), true, 'the welcome shows');
  await tabTo(page, '#onboardingModal button[data-arg="blank"]');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => mics.length), 0);
  assert.equal(await focused(page), 'stage3d', '"Start blank" leaves the focus on the stage, not the page');

  // ＋ Add Mic by the keyboard places a microphone on the stage, selected, the stage focused.
  await tabTo(page, '#btnAddMicHdr');
  await page.keyboard.press('Enter');
  const first = await page.evaluate(() => ({ n: mics.length, id: selectedId, x: mics[0].x, z: mics[0].z, placing: placingMode }));
  assert.deepEqual([first.n, first.id !== null, first.placing], [1, true, false]);
  assert.equal(await focused(page), 'stage3d');
  assert.notEqual(await page.$eval('#stage3d', c => getComputedStyle(c).outlineStyle), 'none', 'the focused stage shows its focus');
  // A second lands on a free spot, not on the first.
  await tabTo(page, '#btnAddMicHdr', true);
  await page.keyboard.press('Enter');
  const two = await page.evaluate(() => mics.map(m => [m.x, m.z]));
  assert.equal(two.length, 2);
  assert.ok(Math.hypot(two[0][0] - two[1][0], two[0][1] - two[1][1]) >= 1.5, 'apart: ' + JSON.stringify(two));

  // Arrows move the selection; Enter opens it in the form; Enter in a field saves.
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => mics[1].x), two[1][0] + 1);
  await page.keyboard.press('Enter');
  assert.equal(await focused(page), 'f_name', 'Enter on the stage opens the selected microphone');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('Main L');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => mics[1].name), 'Main L');

  // The card is reached by Tab, named, and Enter opens it without copying it.
  await tabTo(page, '.mic-card[aria-label="CH 2 Main L"]');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('role')), 'listitem');
  await page.keyboard.press('Enter');
  assert.deepEqual(await page.evaluate(() => [mics.length, selectedId === mics[1].id, document.getElementById('editForm').style.display]), [2, true, 'block']);
  assert.equal(await focused(page), 'f_name');

  // The first microphone deleted from the stage.
  await tabTo(page, '.mic-card[aria-label="CH 1 Mic 1"]', true);
  await page.keyboard.press('Enter');
  await tabTo(page, '#stage3d');
  await page.keyboard.press('Delete');
  assert.deepEqual(await page.evaluate(() => mics.map(m => m.name)), ['Main L']);

  // A chair: the Stage Plot tab, its form, its row, moved, opened and removed.
  await tabTo(page, '.tab[data-arg="stageplot"]');
  await page.keyboard.press('Enter');
  await tabTo(page, '#spAddBtn');
  await page.keyboard.press('Enter');
  await tabTo(page, '#addInstLabel');
  await page.keyboard.type('Harpsichord');
  await tabTo(page, '#addInstCount');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('1');
  await page.keyboard.press('Enter');
  const chair = await page.evaluate(() => INSTRUMENTS.filter(c => c.label === 'Harpsichord').map(c => ({ id: c.id, x: c.x, z: c.z })));
  assert.equal(chair.length, 1);
  await tabTo(page, '.sp-row[aria-label="Harpsichord"]');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => selectedInstId), chair[0].id);
  await page.keyboard.press('ArrowUp');
  assert.notDeepEqual(await page.evaluate(id => { const c = INSTRUMENTS.find(c => c.id === id); return [c.x, c.z]; }, chair[0].id), [chair[0].x, chair[0].z]);
  await tabTo(page, '#stage3d');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.getElementById('chairForm').contains(document.activeElement)), true, 'Enter opens the chair in its form');
  await tabTo(page, '#stage3d', true);
  await page.keyboard.press('Delete');
  assert.equal(await page.evaluate(() => INSTRUMENTS.filter(c => c.label === 'Harpsichord').length), 0);
  assert.deepEqual(page.errors, []);
});

test('the focus goes back to what opened a dialog, and a dialog opened by a key takes it', async () => {
  const page = await filePage();
  const cases = [
    // [what opens it, the dialog, what closes it]
    ['button[aria-label="Settings"]', '#settingsModal', 'Escape'],
    ['button[aria-label="Settings"]', '#settingsModal', '#settingsModal button:has-text("Cancel")'],
    ['#saveMenuBtn', '#saveMenu', 'Escape'],
  ];
  for (const [opener, dialog, close] of cases) {
    await page.focus(opener);
    await page.keyboard.press('Enter');
    if (dialog !== '#saveMenu') {
      assert.equal(await page.evaluate(d => document.querySelector(d).contains(document.activeElement), dialog), true, opener + ' gives ' + dialog + ' the focus');
    }
    if (close === 'Escape') await page.keyboard.press('Escape');
    else { await page.focus(close); await page.keyboard.press('Enter'); }
    assert.equal(await page.evaluate(o => document.activeElement === document.querySelector(o), opener), true, dialog + ' closed by ' + close + ': focus on ' + await focused(page));
  }
  assert.deepEqual(page.errors, []);
});

test('the small targets are 24 × 24 px at least', async () => {
  const page = await filePage();
  await page.evaluate(() => switchTab('stageplot'));
  const small = await page.evaluate(() => ['#saveMenuBtn', '.sp-row-del', '.sp-row-open', '.mic-dup-btn'].flatMap(sel => {
    if (sel.startsWith('.mic')) switchTab('mics');
    return [...document.querySelectorAll(sel)].filter(el => el.getClientRects().length).slice(0, 3).map(el => {
      const r = el.getBoundingClientRect();
      return [sel, Math.round(r.width * 10) / 10, Math.round(r.height * 10) / 10];
    }).filter(([, w, h]) => w < 24 || h < 24);
  }));
  assert.deepEqual(small, []);
});

// A rename by keys that moves on without Enter: what is typed goes to the microphone it was typed
// for, whether the form moves on by Enter on another card, a click on one, or Tab out of a field,
// one undo step each; Escape closes the form, and a second Escape leaves it closed.
test('typing in the form moves with the microphone it was typed for', async () => {
  const page = await filePage();
  await putSession(page, { units: 'm', mics: [4, 5, 6].map(ch => ({ id: 'm' + ch, ch, name: 'CH ' + ch, x: ch - 5, z: 8, height: 3 })) });
  const card = ch => '#micList .mic-card[data-mic-id="m' + ch + '"]';
  const type = async (field, text) => { await page.focus(field); await page.keyboard.press('Control+A'); await page.keyboard.type(text); };
  await page.focus(card(4));
  await page.keyboard.press('Enter');
  await type('#f_name', 'Vln I');
  await type('#f_height', '2.5');
  await page.focus(card(5));
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => editingId), 'm5');
  await type('#f_name', 'Vla');
  await type('#f_height', '2,75');
  await page.click(card(6));
  await type('#f_name', 'Vc');
  await type('#f_height', '1.8');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('editForm').style.display), 'none', 'the first Escape closes the form');
  assert.equal(await focused(page), 'listitem:CH 6 Vc', 'the focus is on the card of the microphone closed');
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => mics.map(m => [m.ch, m.name, Math.round(m.height * 0.3048 * 1e6) / 1e6])),
    [[4, 'Vln I', 2.5], [5, 'Vla', 2.75], [6, 'Vc', 1.8]], 'every name and height on its own microphone');
  assert.equal(await page.evaluate(() => undoStack.length), 3, 'one step a microphone');
  assert.deepEqual(page.errors, []);
});

// Delete on a focused Mic List card deletes its microphone and leaves the focus on the card beside
// it; Ctrl+D duplicates it; each one step.
test('Delete and Duplicate on a focused Mic List card', async () => {
  const page = await filePage();
  await putSession(page, { mics: [1, 2, 3].map(ch => ({ id: 'm' + ch, ch, name: 'CH ' + ch, x: ch * 4 - 8, z: 8, height: 10 })) });
  await page.focus('#micList .mic-card[data-mic-id="m2"]');
  await page.keyboard.press('Delete');
  assert.deepEqual(await page.evaluate(() => mics.map(m => m.id)), ['m1', 'm3']);
  assert.equal(await focused(page), 'listitem:CH 3 CH 3', 'the focus stays in the list');
  await page.keyboard.press('Control+d');
  assert.deepEqual(await page.evaluate(() => [mics.length, undoStack.length]), [3, 2]);
  await page.evaluate(() => undo());
  await page.evaluate(() => undo());
  assert.deepEqual(await page.evaluate(() => mics.map(m => m.id)), ['m1', 'm2', 'm3']);
  assert.deepEqual(page.errors, []);
});

// An empty plan takes its sample rate by the keyboard: the Input List's Format shows before any
// microphone does, and the choice is one step.
test('the sample rate is set on an empty plan', async () => {
  const page = await filePage();
  await putSession(page, { mics: [] });
  await page.evaluate(() => switchTab('export'));
  assert.deepEqual(await page.evaluate(() => [delayRate.getClientRects().length > 0, delayRef.getClientRects().length]), [true, 0]);
  const other = await page.evaluate(() => [...delayRate.options].map(o => o.value).find(v => v !== delayRate.value));
  await page.focus('#delayRate');
  await page.selectOption('#delayRate', other);
  assert.deepEqual(await page.evaluate(() => [String(FORMAT.rate), undoStack.length]), [other, 1]);
  assert.deepEqual(page.errors, []);
});

// The first Tab stop is the skip links, seen when focused, each taking the focus to its target: a
// plan made by the keyboard alone through them (a microphone added, named, its height set, deleted
// from its focused card, the deletion undone).
test('the skip links reach the stage, the Mic List and the open form', async () => {
  // A page just loaded, its welcome not shown yet: nothing has had the focus.
  const page = await openPage({ clock: true });
  await putSession(page, { units: 'm', mics: [] });
  const skip = where => '.skip-link[data-arg="' + where + '"]';
  const shown = sel => page.$eval(sel, el => {
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.top >= 0 && r.bottom <= innerHeight && document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === el;
  });
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'button:Skip to the stage', 'the first Tab stop');
  assert.equal(await shown(skip('stage')), true, 'seen while focused');
  assert.equal(await page.$eval(skip('form'), el => el.getClientRects().length), 0, 'no form to skip to while it is closed');
  await page.keyboard.press('Enter');
  assert.equal(await focused(page), 'stage3d');
  // Out of sight once the focus has left them.
  assert.equal(await shown(skip('stage')), false);

  await tabTo(page, '#btnAddMicHdr', true);
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => mics.length), 1);
  // The form opened from the stage, then reached again by its skip link from the top of the page.
  await page.keyboard.press('Enter');
  assert.equal(await focused(page), 'f_name');
  await tabTo(page, skip('form'), true);
  assert.equal(await shown(skip('form')), true);
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement === document.querySelector('#editForm input')), true, 'the form\u2019s first field');
  await tabTo(page, '#f_name');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('Main L');
  await tabTo(page, '#f_height');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('3.5');
  await page.keyboard.press('Enter');
  const made = await page.evaluate(() => mics.map(m => [m.name, Math.round(m.height * 0.3048 * 1e6) / 1e6]));
  assert.deepEqual(made, [['Main L', 3.5]]);

  // The Mic List's card by its skip link; Delete on it, then undo.
  await tabTo(page, skip('list'), true);
  await page.keyboard.press('Enter');
  assert.equal(await focused(page), 'listitem:CH 1 Main L');
  await page.keyboard.press('Delete');
  assert.equal(await page.evaluate(() => mics.length), 0);
  await page.keyboard.press('Control+z');
  assert.deepEqual(await page.evaluate(() => mics.map(m => [m.name, Math.round(m.height * 0.3048 * 1e6) / 1e6])), made);
  // An empty list takes the focus itself.
  await tabTo(page, skip('list'), true);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Delete');
  assert.equal(await page.evaluate(() => mics.length), 0);
  await tabTo(page, skip('list'), true);
  await page.keyboard.press('Enter');
  assert.equal(await focused(page), 'micList');
  assert.deepEqual(page.errors, []);
});
