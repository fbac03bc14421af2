// The responsive rules by computed styles at their breakpoints, and the phone layout driven by
// touch in an emulated phone.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');

const { openPage } = setup();

const PHONE = { viewport: { width: 390, height: 844 }, contextOptions: { hasTouch: true, isMobile: true } };

const layout = page => page.evaluate(() => {
  const cs = sel => getComputedStyle(document.querySelector(sel));
  const panel = cs('#sidePanel');
  return {
    columns: cs('.main').gridTemplateColumns.split(' ').length,
    panelW: Math.round(document.getElementById('sidePanel').getBoundingClientRect().width),
    panelH: Math.round(document.getElementById('sidePanel').getBoundingClientRect().height),
    left: panel.borderLeftWidth, top: panel.borderTopWidth,
    handle: cs('#panelHandle').display, actions: cs('#mobileActions').display, logo: cs('header .logo').display,
    addHdr: cs('#btnAddMicHdr').display, toggle: cs('#toolbarToggle').display,
  };
});

test('the side panel by window size: beside the stage, narrower, a bottom sheet, and sideways phones', async () => {
  const cases = [
    [{ width: 1181, height: 900 }, { columns: 2, panelW: 420, left: '1px', top: '0px', handle: 'none', actions: 'none', logo: 'block', addHdr: 'flex', toggle: 'none' }],
    [{ width: 769, height: 900 }, { columns: 2, panelW: 340, left: '1px', top: '0px', handle: 'none', actions: 'none', logo: 'block', addHdr: 'flex', toggle: 'none' }],
    [{ width: 768, height: 900 }, { columns: 1, panelW: 768, panelH: 378, left: '0px', top: '1px', handle: 'flex', actions: 'flex', logo: 'block', addHdr: 'none', toggle: 'flex' }],
    [{ width: 844, height: 390 }, { columns: 2, panelW: 300, panelH: null, left: '1px', top: '0px', handle: 'none', actions: 'none', logo: 'none', addHdr: 'flex', toggle: 'flex' }],
    [{ width: 700, height: 390 }, { columns: 2, panelW: 300, panelH: null, left: '1px', top: '0px', handle: 'flex', actions: 'flex', logo: 'none', addHdr: 'none', toggle: 'flex' }],
  ];
  for (const [viewport, want] of cases) {
    const page = await openPage({ viewport });
    const got = await layout(page);
    if (want.panelH === undefined || want.panelH === null) { delete got.panelH; delete want.panelH; }
    assert.deepEqual(got, want, JSON.stringify(viewport));
  }
});

test('phones: dialogs take the width, the smallest phones swap the clear buttons, the editor takes over its tab', async () => {
  const page = await openPage({ viewport: { width: 480, height: 800 } });
  const s = await page.evaluate(() => {
    toggleShortcuts();
    return {
      modal: Math.round(shortcutsModal.querySelector('.modal').getBoundingClientRect().width),
      hideSm: getComputedStyle(document.querySelector('#mobileActions .btn-hide-sm')).display,
      showSm: getComputedStyle(document.querySelector('.mic-filter-row .btn-show-sm')).display,
    };
  });
  assert.deepEqual(s, { modal: 430, hideSm: 'none', showSm: 'flex' });  // inline-flex, blockified in its row
  await page.evaluate(() => { toggleShortcuts(); selectMic(mics[0].id); });
  assert.deepEqual(await page.evaluate(() => [editForm.style.display !== 'none', getComputedStyle(document.querySelector('#tab-mics .mic-list')).display]),
    [true, 'none']);
  await page.evaluate(() => { hideEditForm(); });
  assert.notEqual(await page.evaluate(() => getComputedStyle(document.querySelector('#tab-mics .mic-list')).display), 'none');
  const narrow = await openPage({ viewport: { width: 360, height: 700 } });
  assert.equal(await narrow.evaluate(() => { openHistory(); return Math.round(document.querySelector('#historyModal .modal').getBoundingClientRect().width); }),
    360 - 16, 'the full width less 8 px a side');
});

test('a touch phone: larger targets, tap wording, the toolbar folded to its "Controls" bar', async () => {
  const page = await openPage(PHONE);
  const s = await page.evaluate(() => ({
    tab: parseFloat(getComputedStyle(document.querySelector('.tab')).minHeight),
    metric: getComputedStyle(settingsMetric).width,
    touchHint: getComputedStyle(document.querySelector('.add-mic-hint .t-touch')).display,
    folded: toolbarWrap.classList.contains('collapsed'),
    controls: getComputedStyle(toolbarToggle, '::after').content,
    toolbar: getComputedStyle(document.querySelector('.stage-toolbar')).display,
    canvas: getComputedStyle(stage3d).touchAction,
  }));
  assert.deepEqual(s, { tab: 40, metric: '20px', touchHint: 'inline', folded: true, controls: '"Controls"', toolbar: 'none', canvas: 'none' });
  await page.tap('#toolbarToggle');
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.stage-toolbar')).display), 'flex');
  assert.equal(await page.textContent('#toolbarToggleIcon'), '▾');
});

test('a finger docks the bottom sheet at 26 px and a tap brings it back', async () => {
  const page = await openPage(PHONE);
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, pts) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: pts });
  const box = await page.locator('#panelHandle').boundingBox();
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  const h0 = await page.evaluate(() => sidePanel.getBoundingClientRect().height);
  assert.ok(Math.abs(h0 - 844 * 0.42) < 1, 'the sheet starts 42% of the window high: ' + h0);
  await touch('touchStart', [{ x, y }]);
  await touch('touchMove', [{ x, y: y + 150 }]);
  await touch('touchEnd', []);
  const mid = await page.evaluate(() => [sidePanel.getBoundingClientRect().height, sidePanel.classList.contains('docked'), localStorage.getItem('quorvel_panel_h')]);
  assert.equal(Math.round(mid[0]), 220, 'its minimum holds until it docks');
  assert.equal(mid[1], false);
  const b2 = await page.locator('#panelHandle').boundingBox();
  await touch('touchStart', [{ x, y: b2.y + 10 }]);
  await touch('touchMove', [{ x, y: 840 }]);
  await touch('touchEnd', []);
  const docked = await page.evaluate(() => ({
    h: sidePanel.getBoundingClientRect().height, docked: sidePanel.classList.contains('docked'),
    tabs: getComputedStyle(document.querySelector('#sidePanel .tabs')).display, handle: getComputedStyle(panelHandle).display,
  }));
  assert.deepEqual(docked, { h: 26, docked: true, tabs: 'none', handle: 'flex' });
  const h = await page.locator('#panelHandle').boundingBox();
  await touch('touchStart', [{ x, y: h.y + 5 }]);
  await touch('touchEnd', []);
  assert.equal(await page.evaluate(() => sidePanel.classList.contains('docked')), false);
});

test('a stored sheet height comes back clamped as a drag would clamp it', async () => {
  for (const [stored, want] of [['5000', Math.round(844 * 0.8)], ['400', 400], ['90', null]]) {
    const page = await openPage({ ...PHONE, storage: { quorvel_panel_h: stored } });
    const h = await page.evaluate(() => sidePanel.style.height);
    assert.equal(h, want === null ? '' : want + 'px', stored);
  }
});

test('with reduced motion the install coach\'s arrow stands still', async () => {
  for (const [reducedMotion, want] of [['reduce', 'none'], ['no-preference', 'coachBounceCentre']]) {
    const page = await openPage({ viewport: { width: 390, height: 844 }, contextOptions: { reducedMotion } });
    const anim = await page.evaluate(() => {
      Object.defineProperty(navigator, 'userAgent', { value: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) Safari/604.1' });
      showInstallCoach();
      return getComputedStyle(document.querySelector('#installCoach .coach-arrow')).animationName;
    });
    assert.equal(anim, want, reducedMotion);
  }
});

test('phones: the coordinate read-out keeps its 48 px from the top unless the unfolded toolbar reaches there', async () => {
  // Where the read-out and the toolbar's bottom stand in the stage pane, and where the read-out
  // belongs: the style sheet's 48 px, or 8 px under a toolbar that would cover that.
  const place = page => page.evaluate(() => {
    const pane = document.querySelector('.stage-pane').getBoundingClientRect().top;
    const top = Math.round(coordDisplay.getBoundingClientRect().top - pane);
    const toolbar = Math.round(toolbarWrap.getBoundingClientRect().bottom - pane);
    return { top, toolbar, want: toolbar <= 48 ? 48 : toolbar + 8 };
  });
  for (const [pointer, opts] of [['mouse', { viewport: { width: 600, height: 800 } }], ['touch', PHONE]]) {
    const page = await openPage(opts);
    for (const fold of ['folded', 'unfolded']) {
      if (fold === 'unfolded') await page.evaluate(() => toggleToolbar());
      // The pane lays its pills out again after each resize of the canvas.
      await page.waitForFunction(() => {
        const pane = document.querySelector('.stage-pane').getBoundingClientRect().top;
        const toolbar = Math.round(toolbarWrap.getBoundingClientRect().bottom - pane);
        return Math.round(coordDisplay.getBoundingClientRect().top - pane) === (toolbar <= 48 ? 48 : toolbar + 8);
      }).catch(() => {});
      const p = await place(page);
      assert.equal(p.top, p.want, `${pointer}, toolbar ${fold}: ${JSON.stringify(p)}`);
      if (fold === 'folded') assert.ok(p.toolbar <= 48, 'a folded toolbar leaves the 48 px free');
      else assert.ok(p.toolbar > 48, 'an unfolded toolbar reaches below 48 px');
    }
  }
});

// The selection bar and the unfolded toolbar by their boxes: over a phone's small stage the bar
// folds to one line (every part of it side by side, nothing cut off) and stays a small share of
// the stage, and the toolbar wraps rather than scrolling sideways; the desktop keeps them so.
test('the selection bar stays one line over the stage and the toolbar never scrolls sideways, on phones and desktops', async () => {
  // What the bar shows: a player with its turn buttons, two microphones that can make a pair, one
  // microphone of a pair (split and swap).
  const selections = {
    player: () => { const c = INSTRUMENTS[0]; setSelection({ chair: c.id }); showSelectionBar('Instrument', _instBarName(c)); },
    'two mics': () => { multiMicIds.add(mics[0].id); multiMicIds.add(mics[1].id); updateMultiSelectionBar(); },
    'a pair\'s mic': () => { makeStereoPair(mics[0].id, mics[2].id); multiMicIds.add(mics[0].id); updateMultiSelectionBar(); },
    // A name longer than any stage is wide is cut, and the buttons stay (the player renamed by an
    // edit of its chair, which keeps a label longer than a file's reader would).
    'a long name': () => {
      const c = Object.assign({}, INSTRUMENTS[0], { label: 'Violin I, first desk outside, concertmaster, '.repeat(8) });
      commitEdit(changeChair('rename', c));
      setSelection({ chair: c.id }); showSelectionBar('Instrument', _instBarName(c));
    },
  };
  const measure = page => page.evaluate(() => {
    const box = e => e.getBoundingClientRect();
    const bar = document.getElementById('selectionBar'), stage = box(stage3d), pane = box(document.querySelector('.stage-pane'));
    const parts = [...bar.children].filter(e => e.getClientRects().length).map(box);
    const toolbar = document.getElementById('stageToolbar');
    return {
      bar: box(bar).height, stage: stage.height,
      // One line: every part overlaps every other in height.
      oneLine: Math.max(...parts.map(r => r.top)) < Math.min(...parts.map(r => r.bottom)),
      cut: bar.scrollWidth > bar.clientWidth + 1 || parts.some(r => r.right > box(bar).right + 1),
      inPane: box(bar).left >= pane.left && box(bar).right <= pane.right,
      toolbarScrolls: toolbar.scrollWidth > toolbar.clientWidth + 1,
    };
  });
  // [window, at most this share of the stage's height]
  const cases = [
    [PHONE, 1 / 6],
    [{ viewport: { width: 390, height: 844 } }, 1 / 6],   // a narrow window with a mouse
    [{ viewport: { width: 1400, height: 900 } }, 1 / 10],
    [{ viewport: { width: 1600, height: 1000 } }, 1 / 10],
  ];
  for (const [opts, share] of cases) {
    const page = await openPage(opts);
    const where = JSON.stringify(opts.viewport) + (opts.contextOptions ? ' touch' : '');
    for (const [name, select] of Object.entries(selections)) {
      await page.evaluate(`clearSelection(); clearMultiSelect(); hideSelectionBar(); (${select})(); draw();`);
      const m = await measure(page);
      assert.ok(m.oneLine && !m.cut && m.inPane, `${where}, ${name}: one line, nothing cut off, over the stage: ${JSON.stringify(m)}`);
      assert.ok(m.bar <= m.stage * share, `${where}, ${name}: the bar ${m.bar} px over a stage ${m.stage} px high`);
    }
    // The toolbar, unfolded where it folds, wraps.
    if (await page.evaluate(() => toolbarWrap.classList.contains('collapsed'))) await page.evaluate(() => toggleToolbar());
    assert.equal((await measure(page)).toolbarScrolls, false, `${where}: the toolbar scrolls sideways`);
    assert.deepEqual(page.errors, []);
  }
});

// At the desktop sizes an engineer works at, a microphone opened with the hall's acoustics set
// and every optional column on: the list keeps two cards in view, the hearing table and the form
// their share, and no cell of the list, the hearing table or the input list is cut.
test('the Mic List and Input List tabs at 1600 × 1000 and 1280 × 800: two cards, the table and the form in view, no cell cut', async () => {
  for (const viewport of [{ width: 1600, height: 1000 }, { width: 1280, height: 800 }]) {
    const page = await openPage({ viewport });
    const where = JSON.stringify(viewport);
    await page.evaluate(() => {
      commitEdit(changeAcoustics({ room: { volume: 15000, rt60: 2 } }, 'room'), { acoustics: true });
      switchTab('mics');
      selectMic(mics[0].id);
    });
    const cut = sel => page.$$eval(sel, els => els.filter(e => e.getClientRects().length && e.scrollWidth > e.clientWidth + 1)
      .map(e => e.textContent.trim().slice(0, 50)));
    const box = sel => page.$eval(sel, e => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, h: r.height }; });
    const list = await box('#micList'), spill = await box('#spillTable'), form = await box('#editForm');
    const card = await box('#micList .mic-card');
    assert.ok(list.h >= 2 * card.h - 10, where + ' two cards in view: ' + JSON.stringify([list, card]));
    assert.ok(spill.h >= 150 && form.h >= 200, where + ' the hearing table and the form: ' + JSON.stringify([spill, form]));
    assert.ok(form.bottom <= viewport.height, where + ' the form within the window');
    assert.deepEqual(await cut('#micList .mic-card *, #spillTable td, #spillTable th'), [], where);
    await page.evaluate(() => switchTab('export'));
    for (const b of await page.$$('#inputColumns input')) await b.check();
    assert.deepEqual(await cut('#inputTableBody td, .input-list-head th'), [], where + ' input list');
    // The table wider than the tab scrolls sideways; nothing of it is out of reach.
    assert.equal(await page.$eval('#tab-export', t => t.scrollWidth <= t.clientWidth || getComputedStyle(t).overflowX === 'auto'), true, where);
    assert.deepEqual(page.errors, []);
  }
});

// Notices stack away from the control just used where they would cover it, and one on its way out
// lets a press through to what is under it.
test('notices keep clear of the control just used, and a leaving one takes no press', async () => {
  const page = await openPage({ viewport: { width: 1920, height: 1080 } });
  const r = await page.evaluate(() => {
    const box = document.getElementById('toast-container').getBoundingClientRect();
    const b = document.createElement('button');
    b.textContent = 'under the notices';
    Object.assign(b.style, { position: 'fixed', right: (innerWidth - box.right) + 'px', bottom: (innerHeight - box.bottom) + 'px', width: '120px', height: '30px' });
    document.body.appendChild(b);
    b.focus();
    toast('first notice', 'info', 0);
    toast('second notice', 'info', 0);
    const a = b.getBoundingClientRect();
    const covered = [...document.querySelectorAll('#toast-container .toast')].some(t => {
      const c = t.getBoundingClientRect();
      return a.left < c.right && c.left < a.right && a.top < c.bottom && c.top < a.bottom;
    });
    const last = document.querySelector('#toast-container .toast:last-child');
    const c = last.getBoundingClientRect();
    toastLeave(last);
    const through = document.elementFromPoint(c.left + c.width / 2, c.top + c.height / 2);
    return { covered, through: !last.contains(through) };
  });
  assert.deepEqual(r, { covered: false, through: true });
  assert.deepEqual(page.errors, []);
});
