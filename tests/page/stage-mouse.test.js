// Mouse and wheel on the stage, driven through the browser: picking, single and group drags,
// gobos, the rectangle, orbit, pan, zoom, and the view reset with its undo entry.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, toasts, seatFullOrchestra, putSession } = require('./harness');

const { openPage, filePage } = setup();
let page;
const ev = (fn, arg) => page.evaluate(fn, arg);

// Client position of a stage point (ft) under the current camera.
async function at(x, y, z) {
  return ev(([x, y, z]) => {
    const p = project(x, y, z), r = canvas.getBoundingClientRect();
    return { x: r.left + p.sx * r.width / viewWidth(), y: r.top + p.sy * r.height / viewHeight() };
  }, [x, y, z]);
}

// A page at its start framed at a known camera, set once the canvas has its size and its first
// framing (a later sizing then keeps the camera): the file's one page, or with `opts` one of its own.
async function fresh(opts) {
  page = opts ? await openPage(Object.assign({ seed: 11 }, opts)) : await filePage({ seed: 11 });
  await page.waitForFunction(() => viewInitialized);
  await framed();
}
const framed = () => ev(() => { azimuth = 0; elevation = 50; zoom = 5; panX = 0; panY = _defaultPanY(); draw(); });

const mic = id => ev(id => { const m = mics.find(m => m.id === id); return m && { x: m.x, z: m.z }; }, id);
const top = () => ev(() => { const e = undoStack[undoStack.length - 1]; return e ? JSON.parse(JSON.stringify(e)) : null; });

// A fresh page with Main L grabbed by its head and carried 10 px right: a drag under way, its
// form open. Its head's client position at the grab.
async function grabMainL() {
  await fresh();
  const head = await at(-3.5, 14, 9);
  await page.mouse.move(head.x, head.y);
  await page.mouse.down();
  await page.mouse.move(head.x + 10, head.y, { steps: 2 });
  return head;
}

test('a dragged microphone follows the pointer from where it was grabbed', async () => {
  await fresh();
  const head = await at(-3.5, 14, 9);                  // Main L's capsule, far above its foot
  await page.mouse.move(head.x, head.y);
  await page.mouse.down();
  await page.mouse.move(head.x, head.y + 2, { steps: 2 });   // a little toward the audience
  const small = await mic('s1');
  assert.ok(small.z <= 9 && small.z > 8.5, 'never jumps upstage: ' + JSON.stringify(small));
  await page.mouse.move(head.x + 30, head.y + 2, { steps: 5 });
  const moved = await mic('s1');
  assert.equal(moved.x, -0.5);                       // 30 px at zoom 5 is 3 ft
  await page.mouse.up();
  assert.deepEqual(await top(), { type: 'move', kind: 'mic', id: 's1', x: -3.5, z: 9 });
  assert.match(await ev(() => document.getElementById('selBarName').textContent), /CH1 — Main L/);
  await ev(() => undo());
  assert.deepEqual(await mic('s1'), { x: -3.5, z: 9 });
  await ev(() => redo());
  assert.equal((await mic('s1')).x, -0.5);
  // Pressed and released in place: nothing recorded.
  const n = await ev(() => undoStack.length);
  const h2 = await at(-0.5, 14, moved.z);
  await page.mouse.click(h2.x, h2.y);
  assert.equal(await ev(() => undoStack.length), n);
});

// What a drag writes outside the stage, it writes in place: a node put in or taken out, or a style
// or class changed, has the engine lay out or match the style sheet's rules again beyond the stage
// at every move.
test('a drag with the form open writes the read-out and the form in place, and they follow the microphone', async () => {
  const head = await grabMainL();
  const frame = () => ev(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
  await frame();
  assert.equal(await ev(() => [editingId, document.getElementById('editForm').style.display].join()), 's1,block');
  await ev(() => {
    window.__changes = [];
    window.__obs = new MutationObserver(rs => {
      for (const r of rs) if (r.target !== canvas) window.__changes.push(r.type + ' ' + (r.attributeName || '') + ' ' + (r.target.id || r.target.nodeName));
    });
    window.__obs.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['style', 'class'] });
  });
  for (let i = 1; i <= 6; i++) {
    await page.mouse.move(head.x + 10 + 10 * i, head.y + 3 * i);
    await frame();
  }
  const seen = await ev(() => {
    const m = mics.find(m => m.id === 's1');
    window.__obs.takeRecords();
    window.__obs.disconnect();
    return { changes: window.__changes, x: f_x.value === posFieldText(m.x), z: f_z.value === posFieldText(m.z),
      readout: document.getElementById('coordDisplay').textContent.includes(posLabelShort(m.x, m.z)) };
  });
  await page.mouse.up();
  assert.deepEqual(seen, { changes: [], x: true, z: true, readout: true });
  assert.notEqual((await mic('s1')).x, -3.5);
});

// A hand's drag moves the pointer in every picture. The form beside the stage is then written a few
// times a second, each time in a picture of its own (where the desktop program's engine paints
// everything between a changed canvas and a changed form), and shows the place exactly once the
// pointer rests for a picture, and at once when the button is let go. The moves come from inside
// the page, one in each animation frame, so that every picture has its move however slow the
// machine is.
test('under a hand\'s drag the form follows a few times a second, exactly once the pointer rests or lets go', async () => {
  const head = await grabMainL();
  assert.equal(await ev(() => editingId), 's1');
  const shows = () => ev(() => {
    const m = mics.find(m => m.id === 's1');
    return [f_x.value === posFieldText(m.x), f_z.value === posFieldText(m.z)];
  });
  try {
    // Moves 4 px right and 1 px down a picture: each one changes the X the form shows.
    const writes = await ev(([x, y]) => new Promise(done => {
      const fx = document.getElementById('f_x'), own = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
      let n = 0, frames = 0;
      Object.defineProperty(fx, 'value', { configurable: true, get() { return own.get.call(this); }, set(v) { n++; own.set.call(this, v); } });
      const step = () => {
        if (++frames > 18) { done(n); return; }
        canvas.dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: x + 4 * frames, clientY: y + frames, buttons: 1 }));
        requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    }), [head.x + 10, head.y]);
    assert.ok(writes >= 1 && writes <= 4, `the form written ${writes} times in 18 pictures`);
    await ev(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.deepEqual(await shows(), [true, true], 'once the pointer rests');
    await ev(([x, y]) => canvas.dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: x, clientY: y, buttons: 1 })), [head.x + 120, head.y + 30]);
    await page.mouse.up();
    assert.deepEqual(await shows(), [true, true], 'at the release');
    assert.deepEqual(await mic('s1'), { x: 8.5, z: 5.1 });
  } finally {
    await ev(() => { delete document.getElementById('f_x').value; });
  }
});

// A flute spot among a full orchestra in a hall, dragged 8 ft across with the mouse: what the Mic
// List shows of its hearing afterwards is what the model gives for where it now stands, and the
// drag is one entry and one autosave; Undo shows its first figures again.
test('a spot dragged in a hall: its spill row reads its new place; one entry, one autosave', async () => {
  await fresh();
  await seatFullOrchestra(page);
  await framed();
  await ev(() => {
    pickRoomType('musikverein');   // 15,000 m³, 2 s
    commitEdit(addMicEdit(sanitizeMic({ id: 'fl', ch: 10, name: 'Fl 1', x: -4.5, z: 21, height: 5, pattern: 'cardioid', aim: 0 })));
    switchTab('mics');
  });
  // The spot's row as shown, [D/R, loudest neighbour], and as the model gives it for where it stands.
  const shown = () => ev(() => {
    const tr = document.querySelector('#spillTable tbody tr[data-mic="fl"]');
    return [tr.cells[2].textContent, tr.cells[3].firstChild.textContent];
  });
  const model = () => ev(() => {
    const r = hearingTable(liveSession(), [mics.find(m => m.id === 'fl')], liveHearingSeating().seating)[0];
    return [dbText(r.dr), r.neighbour.abbr + ' ' + dbText(r.neighbour.db)];
  });
  const first = await shown();
  assert.deepEqual(first, await model());
  await ev(() => {
    window.__saves = 0;
    const a = autosave;
    window.autosave = function () { window.__saves++; return a.apply(this, arguments); };
  });
  const depth = await ev(() => undoStack.length);

  const p = await at(-4.5, 5, 21);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  await page.mouse.move(p.x + 80, p.y, { steps: 8 });      // 80 px at zoom 5 is 8 ft
  await page.mouse.up();
  assert.deepEqual(await mic('fl'), { x: 3.5, z: 21 });
  const moved = await shown();
  assert.deepEqual(moved, await model(), 'the row reads the spot where it now stands');
  assert.notDeepEqual(moved, first);
  assert.deepEqual(await ev(() => [undoStack.length, window.__saves]), [depth + 1, 1]);

  await ev(() => undo());
  assert.deepEqual(await shown(), first);
  await ev(() => redo());
  assert.deepEqual(await shown(), moved);
  assert.deepEqual(page.errors.map(String), []);
});

test('a drag\'s frames, copied from layers, show the picture painted whole: a spot that tints the players, a main that tints none, after lighter frames', async () => {
  // A full orchestra, gobos, a hall: the spot's spill tints every player anew at each step, the
  // main's leaves the players' picture as it is. The violins on risers, in view and away from the
  // dragged microphone.
  await fresh();
  await seatFullOrchestra(page, c => (c.x < -8 && c.z < 30 ? Object.assign({}, c, { riser: { h: 1, w: 3, d: 3, a: 0 } }) : c));
  await framed();
  await ev(() => {
    pickRoomType('musikverein');
    commitEdit(addMicEdit(sanitizeMic({ id: 'vc', ch: 10, name: 'Vc', x: 13, z: 18, height: 5, pattern: 'cardioid', aim: 0 })));
    commitEdit(addMicEdit(sanitizeMic({ id: 'mn', ch: 1, name: 'Main', x: 12, z: -6, height: 10, pattern: 'omni', aim: 0 })));
  });
  await putSession(page, { panels: [{ x: -8, z: 14, w: 4, d: 0.3, a: 20, h: 4 }, { x: 9, z: 30, w: 6, d: 0.3, a: -10, h: 5 }] }, { keep: true });
  await framed();
  const frameDone = () => ev(() => new Promise(r => requestAnimationFrame(() => setTimeout(r, 0))));
  for (const [id, x, y, z, tints] of [['vc', 13, 5, 18, true], ['mn', 12, 10, -6, false]]) {
    const p = await at(x, y, z);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    for (let k = 1; k <= 4; k++) {
      // The last step's frame: its copies of canvases of the stage's size (its layers) counted.
      if (k === 4) {
        await ev(() => {
          const w = ctx.canvas.width, h = ctx.canvas.height, put = ctx.drawImage;
          ctx.__copies = 0;
          ctx.drawImage = function (src) { if (src.width === w && src.height === h) ctx.__copies++; return put.apply(this, arguments); };
        });
      }
      await page.mouse.move(p.x + 6 * k, p.y + 2 * k);
      await frameDone();
      // The camera turned in the middle of the drag (by the keys), its lighter frames, then at
      // rest: the layers they paint are not those of the whole picture that follows.
      if (k === 2) await ev(() => { azimuth += 1; for (let n = 0; n < 2; n++) drawStage(viewWidth(), viewHeight(), true); });
    }
    const r = await ev(() => {
      const w = ctx.canvas.width, h = ctx.canvas.height, copies = ctx.__copies;
      delete ctx.drawImage;
      const layered = ctx.getImageData(0, 0, w, h).data;
      const held = draggingMic;
      setDraggingMic(null);
      try { drawStage(viewWidth(), viewHeight()); } finally { setDraggingMic(held); }
      const whole = ctx.getImageData(0, 0, w, h).data;
      // The dragged microphone is painted over the others, its name where the drag keeps it and
      // the labels around it placed against it: the pixels within 160 of its head are left out.
      const head = project(held.x, _micHeight(held), held.z), hx = head.sx * canvasPixelRatio, hy = head.sy * canvasPixelRatio;
      let differ = 0;
      for (let i = 0; i < whole.length; i += 4) {
        const x = (i / 4) % w, y = Math.floor(i / 4 / w);
        if (Math.hypot(x - hx, y - hy) < 160) continue;
        if (Math.max(Math.abs(layered[i] - whole[i]), Math.abs(layered[i + 1] - whole[i + 1]), Math.abs(layered[i + 2] - whole[i + 2])) > 8) differ++;
      }
      return { dragging: held && held.id, tinted: !!_hearingView.spill, copies, differ, pixels: w * h };
    });
    await page.mouse.up();
    assert.equal(r.dragging, id);
    assert.equal(r.tinted, tints, JSON.stringify(r));
    // The ground, the seating (or its gobos and risers alone) and the microphones that stand still.
    assert.ok(r.copies >= 3, JSON.stringify(r));
    assert.equal(r.differ, 0, 'the frame from layers is the whole picture: ' + JSON.stringify(r));
  }
  assert.deepEqual(page.errors.map(String), []);
});

test('chairs pass the lip in a hall; gobos snap to quarter feet and stop at the stage\'s side', async () => {
  await fresh();
  const chair = await ev(() => { const c = INSTRUMENTS.find(c => c.id === 'v1a'); return { x: c.x, z: c.z }; });
  const p = await at(chair.x, 0, chair.z);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  await page.mouse.move(p.x, p.y + 300, { steps: 6 });
  await page.mouse.up();
  const after = await ev(() => { const c = INSTRUMENTS.find(c => c.id === 'v1a'); return { x: c.x, z: c.z }; });
  // 300 px at zoom 5 and 50° is 300 / (10·sin 50°) = 39.2 ft toward the audience, to the half foot.
  assert.equal(after.z, -34);
  assert.equal(after.x, chair.x);
  assert.deepEqual(await top(), { type: 'move', kind: 'inst', id: 'v1a', x: chair.x, z: chair.z });

  await ev(() => {
    commitEdit(changeStage({ w: 80, d: 46 }), { stage: true });
    zoom = 5; panX = 0; panY = _defaultPanY();      // the wider stage framed anew: back to the known camera
    addPanel();
  });
  const g = await ev(() => { const g = PANELS[PANELS.length - 1]; return { x: g.x, z: g.z, sel: selectedPanel === g }; });
  assert.equal(g.sel, true);
  assert.equal((await top()).label, 'add gobo');
  const gp = await at(0, 0, g.z);
  await page.mouse.move(gp.x, gp.y);
  await page.mouse.down();
  await page.mouse.move(gp.x + 37, gp.y, { steps: 3 });
  const mid = await ev(() => PANELS[PANELS.length - 1].x);
  assert.equal(mid, 3.75);                           // 3.7 ft snapped to 0.25
  // The read-out follows the pointer once a frame: its last text may wait for the next.
  await page.waitForFunction(() => /^gobo /.test(document.getElementById('coordDisplay').textContent));
  await page.mouse.move(gp.x + 900, gp.y, { steps: 6 });
  await page.mouse.up();
  assert.equal(await ev(() => PANELS[PANELS.length - 1].x), 40);      // the side of the 80 ft stage
  assert.equal((await top()).label, 'move gobo');
});

test('Shift-clicks build a group that drags as one and records one entry', async () => {
  await fresh();
  const a = await at(-3.5, 14, 9), b = await at(3.5, 14, 9);
  await page.mouse.click(a.x, a.y);
  await page.keyboard.down('Shift');
  await page.mouse.click(b.x, b.y);
  await page.keyboard.up('Shift');
  assert.deepEqual(await ev(() => [Array.from(multiMicIds), selectedId]), [['s1', 's3'], null]);
  assert.equal(await ev(() => document.getElementById('selBarName').textContent), '2 mics — drag any to move all');
  await page.mouse.move(b.x, b.y);
  await page.mouse.down();
  await page.mouse.move(b.x + 10, b.y, { steps: 2 });
  await page.mouse.move(b.x + 20, b.y, { steps: 2 });
  await page.waitForFunction(() => /Moving 2 items.*Δx <b>\+0\.5'/.test(document.getElementById('coordDisplay').innerHTML));
  await page.mouse.up();
  assert.deepEqual(await ev(() => [mics.find(m => m.id === 's1').x, mics.find(m => m.id === 's3').x]), [-1.5, 5.5]);
  const e = await top();
  assert.equal(e.type, 'move-group');
  assert.deepEqual(e.moves.map(m => [m.id, m.x, m.z]), [['s1', -3.5, 9], ['s3', 3.5, 9]]);
  // A plain press on empty floor ends the group and hides the bar.
  const empty = await at(25, 0, 42);
  await page.mouse.click(empty.x, empty.y);
  assert.deepEqual(await ev(() => [multiCount(), document.getElementById('selectionBar').classList.contains('visible')]), [0, false]);
});

test('a rectangle drawn with the multi tool selects what it covers', async () => {
  await fresh();
  await ev(() => setTool('multi'));
  const a = await at(-30, 0, 8), b = await at(30, 0, 10);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 4 });
  assert.equal(await ev(() => marqueeActive), true);
  await page.mouse.up();
  const r = await ev(() => [Array.from(multiMicIds).sort(), multiInstIds.size > 0]);
  assert.deepEqual(r[0], ['s1', 's2', 's3', 's4', 's5']);
  assert.equal(r[1], true);
  assert.ok((await toasts(page)).some(t => /items selected$/.test(t.text)));
  await ev(() => setTool('orbit'));
  assert.equal(await ev(() => multiCount()), 0);
});

test('orbit, pan and wheel move the camera, within their limits', async () => {
  await fresh();
  async function dragFloor(dx, dy) {
    const p = await at(25, 0, 42);                   // empty floor upstage right
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.mouse.move(p.x + dx, p.y + dy, { steps: 4 });
    await page.mouse.up();
  }
  await dragFloor(100, 0);
  assert.equal(await ev(() => Math.round(azimuth * 1000) / 1000), 40);
  await ev(() => { azimuth = 0; });
  await dragFloor(0, -100);
  assert.equal(await ev(() => Math.round(elevation * 1000) / 1000), 80);
  await dragFloor(0, -100);
  assert.deepEqual(await ev(() => [elevation, cameraUserSet, +document.getElementById('elevation').value]), [85, true, 85]);
  await ev(() => { azimuth = 0; elevation = 50; setTool('pan'); });
  const before = await ev(() => [panX, panY]);
  await dragFloor(-30, 12);
  assert.deepEqual(await ev(() => [panX, panY]), [before[0] - 30, before[1] + 12]);
  await ev(() => setTool('orbit'));
  const q = await at(25, 0, 42);
  await page.mouse.move(q.x, q.y);
  await page.mouse.wheel(0, 100);
  await page.waitForFunction(() => Math.abs(zoom - 4.2) < 1e-9);
  await page.mouse.wheel(0, 5000);
  await page.waitForFunction(() => zoom === 2);
  assert.equal(await ev(() => +document.getElementById('zoomSlider').value), 2);
});

test('the view reset puts mics and seating back in one undoable step', async () => {
  await fresh();
  await ev(() => {
    placeItems([{ kind: 'mic', id: mics[0].id, x: 10, z: mics[0].z }, { kind: 'inst', id: INSTRUMENTS[0].id, x: 20, z: INSTRUMENTS[0].z }]);
    commitEdit(changeSeating('add Extra', INSTRUMENTS.concat([{ id: 'extra', label: 'Extra', section: 'strings', x: 0, z: 5, ww: 2, wd: 2 }])));
    azimuth = 100;
  });
  await page.click('button[title="Reset to default view"]');
  const r = await ev(() => [mics[0].x, INSTRUMENTS[0].x, INSTRUMENTS.some(c => c.id === 'extra'), azimuth, undoStack[undoStack.length - 1].label]);
  assert.deepEqual(r, [-3.5, -8.92, false, 0, 'view reset']);
  assert.match(await page.getAttribute('#btnUndo', 'title'), /^Undo: view reset /);
  assert.ok((await toasts(page)).some(t => t.text === 'View, layout and mic positions reset'));
  await ev(() => undo());
  assert.deepEqual(await ev(() => [mics[0].x, INSTRUMENTS[0].x, INSTRUMENTS.some(c => c.id === 'extra')]), [10, 20, true]);
});

test('undoing a gobo edit or a turn keeps players added since', async () => {
  await fresh();
  await ev(() => addPanel());
  // Players added with no entry of their own, so that the undo below can only be the gobo's.
  await ev(() => { _setSeating(INSTRUMENTS.concat([{ id: 'late', label: 'Late', section: 'harp', x: 3, z: 3, ww: 2, wd: 2 }])); });
  await ev(() => undo());
  assert.deepEqual(await ev(() => [PANELS.length, INSTRUMENTS.some(c => c.id === 'late'), mics.length]), [0, true, 9]);
  await ev(() => { selectedInstId = 'v1a'; clearMultiSelect(); rotateSelectedInst(15); });
  await ev(() => { _setSeating(INSTRUMENTS.concat([{ id: 'later', label: 'Later', section: 'harp', x: 4, z: 3, ww: 2, wd: 2 }])); });
  await ev(() => undo());
  const r = await ev(() => [INSTRUMENTS.find(c => c.id === 'v1a').facing, INSTRUMENTS.some(c => c.id === 'later'), INSTRUMENTS.some(c => c.id === 'late')]);
  assert.deepEqual(r, [undefined, true, true]);
});

test('deleting a group, a chair or a microphone; the toast Undo takes back only its own deletion', async () => {
  await fresh({ clock: true });   // toasts stay until their Undo is pressed
  await ev(() => { clearMultiSelect(); multiMicIds.add('s1'); multiInstIds.add('v1a'); deleteSelected(); });
  assert.deepEqual(await ev(() => [mics.some(m => m.id === 's1'), INSTRUMENTS.some(c => c.id === 'v1a')]), [false, false]);
  assert.ok((await toasts(page)).some(t => t.text === '2 items deleted'));
  await ev(() => { selectMic('s2'); deleteSelected(); });
  assert.ok((await toasts(page)).some(t => t.text === 'Main C deleted'));
  // The older toast's Undo no longer applies once a later deletion was recorded.
  await page.locator('#toast-container .toast', { hasText: '2 items deleted' }).locator('button').click();
  assert.deepEqual(await ev(() => [mics.some(m => m.id === 's1'), mics.some(m => m.id === 's2')]), [false, false]);
  await page.locator('#toast-container .toast', { hasText: 'Main C deleted' }).locator('button').click();
  assert.deepEqual(await ev(() => [mics.some(m => m.id === 's1'), mics.some(m => m.id === 's2')]), [false, true]);
  await ev(() => undo());
  assert.deepEqual(await ev(() => [mics.some(m => m.id === 's1'), INSTRUMENTS.findIndex(c => c.id === 'v1a')]), [true, 0]);
});
