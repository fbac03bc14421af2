// The style of what floats above the page: the toast stack, the view-only banner, dialog bodies
// and the install coach's arrow.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');

const { openPage, filePage } = setup();

test('toasts stack at the bottom right of the stage, clear of the side panel, or at the top left while a dialog is open, in their colours', async () => {
  const page = await filePage({ clock: true });
  const stack = () => page.evaluate(() => {
    document.getElementById('toast-container').innerHTML = '';
    for (const k of ['ok', 'err', 'info', 'other']) toast('toast ' + k, k, 60000);
    const els = [...document.querySelectorAll('#toast-container .toast')];
    const c = document.getElementById('toast-container').getBoundingClientRect();
    return {
      box: [Math.round(c.left), Math.round(c.top), Math.round(innerWidth - c.right), Math.round(innerHeight - c.bottom)],
      newestLowest: els[3].getBoundingClientRect().top > els[1].getBoundingClientRect().top,
      colours: els.map(e => getComputedStyle(e).color),
      borders: els.map(e => getComputedStyle(e).borderTopColor),
    };
  });
  const calm = await stack();
  assert.deepEqual(calm.box.slice(2), [await page.evaluate(() => document.querySelector('.panel').getBoundingClientRect().width) + 24, 24]);
  assert.equal(calm.newestLowest, true);
  // ok green, err red, info blue; a kind without a rule keeps the plain look.
  assert.deepEqual(calm.colours, ['rgb(142, 201, 126)', 'rgb(201, 126, 126)', 'rgb(126, 184, 201)', 'rgb(184, 180, 172)']);
  assert.deepEqual(calm.borders, ['rgb(142, 201, 126)', 'rgb(201, 126, 126)', 'rgb(126, 184, 201)', 'rgb(37, 45, 58)']);
  await page.evaluate(() => openTemplatesModal());
  const busy = await stack();
  assert.deepEqual(busy.box.slice(0, 2), [12, 10]);
  assert.equal(busy.newestLowest, false, 'the newest is nearest the top edge');

  // The container lets clicks through around its toasts (and through one on its way out: the
  // oldest of the four has gone to make room).
  const hit = await page.evaluate(() => {
    closeTemplatesModal();
    const c = document.getElementById('toast-container');
    const t = [...c.querySelectorAll('.toast')].find(e => !e._leaving).getBoundingClientRect();
    const gap = document.elementFromPoint(t.left - 4, t.top + 2);
    return [c.contains(gap), c.contains(document.elementFromPoint(t.left + 8, t.top + 8))];
  });
  assert.deepEqual(hit, [false, true]);
});

test('the view-only banner takes no space while hidden and pushes the header down when shown', async () => {
  const page = await openPage({ viewport: { width: 360, height: 700 } });
  const headerTop = () => page.evaluate(() => document.querySelector('header').getBoundingClientRect().top);
  const hiddenTop = await headerTop();
  await page.evaluate(() => document.getElementById('viewBanner').removeAttribute('hidden'));
  const b = await page.evaluate(() => {
    const r = document.getElementById('viewBanner').getBoundingClientRect();
    const text = document.getElementById('viewBannerText').getBoundingClientRect();
    const buttons = document.querySelector('#viewBanner .vb-actions').getBoundingClientRect();
    return { height: r.height, wrapped: buttons.top >= text.bottom, minButton: Math.min(...[...document.querySelectorAll('#viewBanner .btn')].map(x => x.getBoundingClientRect().height)) };
  });
  assert.equal(await headerTop(), hiddenTop + b.height);
  assert.equal(b.wrapped, true, 'on a narrow screen the buttons wrap under the text');
  assert.ok(b.minButton >= 32);
});

test('a dialog body breaks a long address instead of scrolling sideways', async () => {
  const page = await filePage({ clock: true });
  const r = await page.evaluate(() => {
    openTemplatesModal();
    const modal = document.getElementById('templatesModal');
    const body = modal.querySelector('.modal-body');
    const p = document.createElement('p');
    p.textContent = 'https://quorvel.app/app#view=z' + 'A'.repeat(3000);
    body.prepend(p);
    const fits = [body.scrollWidth <= body.clientWidth, p.getBoundingClientRect().width <= body.clientWidth];
    p.remove();
    return fits;
  });
  assert.deepEqual(r, [true, true]);
});

test('the install coach\'s centre arrow stays centred while it bounces', async () => {
  const page = await openPage({ clock: true, motion: true });
  const offsets = await page.evaluate(() => {
    const coach = document.createElement('div');
    coach.id = 'installCoach';
    coach.className = 'modal-overlay active';
    coach.innerHTML = '<div class="coach-arrow coach-arrow-centre">↓</div>';
    document.body.appendChild(coach);
    const arrow = coach.firstChild;
    const [anim] = arrow.getAnimations();
    anim.pause();
    const offsets = [0, 275, 550, 825].map(t => {
      anim.currentTime = t;
      const r = arrow.getBoundingClientRect();
      return Math.round(r.left + r.width / 2 - innerWidth / 2);
    });
    coach.remove();
    return offsets;
  });
  assert.deepEqual(offsets, [0, 0, 0, 0]);
});
