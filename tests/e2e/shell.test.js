// The application shell in the real host: the embedded information files, the menu items that
// open the shell's dialogs, and links that go to the system browser through the opener.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, pressKey, until, tempHome, chooseMenuItem } = require('./lib/host');
const { hintLooks, inputListBoxes } = require('../page/harness');

// Picks an item of the Tools menu, the fourth, or of the Help menu, the fifth, by keyboard.
const toolsMenu = (pid, downs) => chooseMenuItem(pid, 3, downs);
const helpMenu = (pid, downs) => chooseMenuItem(pid, 4, downs);

test('the shell in the desktop host', async (t) => {
  const home = tempHome();
  const openerLog = path.join(home, 'opened.txt');
  const host = await openHost({ home, env: { QUORVEL_TEST_OPENER_LOG: openerLog } });
  t.after(() => host.close());
  const s = host.session;
  const pid = host.driver.hostPid();
  await s.waitFor('return window._initApp && window._initApp.done === true');

  await t.test('the asset table carries the information files but no service worker or install manifest', async () => {
    const files = ['privacy.html', 'terms.html', 'contact.html', '404.html', 'manifest.webmanifest', 'icon.svg', 'icon-192.png',
      'icon-512.png', 'icon-maskable-512.png', 'apple-touch-icon.png', 'sitemap.xml', 'robots.txt', 'sw.js'];
    const got = await s.exec(`return Promise.all(arguments[0].map(f => fetch(f).then(async r => {
      const b = new Uint8Array(await r.arrayBuffer());
      const text = new TextDecoder().decode(b.slice(0, 4000));
      return [f, r.status, text.includes('<title>Quorvel — Orchestral Recording</title>'), b.length];
    })))`, files);
    for (const [f, status, isApp, size] of got) {
      assert.equal(status, 200, f);
      const webOnly = f === 'sw.js' || f === 'manifest.webmanifest';
      assert.equal(isApp, webOnly, f + (webOnly ? ' is answered with the application page' : ' is its own file'));
      if (!webOnly) assert.equal(size, fs.statSync(path.resolve(__dirname, '../../page/static', f)).size, f);
    }
  });

  await t.test('the menu opens Settings, the import dialog and the shortcuts; Settings shows the privacy row and no install row', async () => {
    const open = (sel, cls) => s.waitFor(`return document.querySelector('${sel}').classList.contains('${cls}')`);
    const closed = (sel, cls) => s.waitFor(`return !document.querySelector('${sel}').classList.contains('${cls}')`);
    await pressKey(pid, 'ctrl+comma');                    // Tools ▸ Settings…
    await open('#settingsModal', 'open');
    const rows = await s.exec(`return [!document.getElementById('privacyRow').hidden,
      getComputedStyle(document.getElementById('installRow')).display, !!document.getElementById('siteLinks')]`);
    assert.deepEqual(rows, [true, 'none', false]);
    await pressKey(pid, 'Escape');
    await closed('#settingsModal', 'open');
    await pressKey(pid, 'ctrl+shift+i');                        // Tools ▸ AI Import…
    await open('#photoModal', 'active');
    assert.equal(await s.exec('return visionMode'), 'mics');
    await pressKey(pid, 'Escape');
    await closed('#photoModal', 'active');
    await helpMenu(pid, 1);                               // Help ▸ Keyboard Shortcuts
    await open('#shortcutsModal', 'active');
    await pressKey(pid, 'Escape');
    await closed('#shortcutsModal', 'active');
    await toolsMenu(pid, 3);                              // Tools ▸ Settings… by the menu itself
    await open('#settingsModal', 'open');
    await pressKey(pid, 'Escape');
    await closed('#settingsModal', 'open');
  });

  await t.test('Help ▸ Keyboard Shortcuts over the import dialog lies on top, with the focus and Escape', async () => {
    const open = (sel, cls) => s.waitFor(`return document.querySelector('${sel}').classList.contains('${cls}')`);
    await pressKey(pid, 'ctrl+shift+i');                        // Tools ▸ AI Import…
    await open('#photoModal', 'active');
    await helpMenu(pid, 1);                               // Help ▸ Keyboard Shortcuts
    await open('#shortcutsModal', 'active');
    const seen = () => s.exec(`const top = _topDialog(), b = top.querySelector('.modal').getBoundingClientRect();
      return [top.id, top.contains(document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2)),
        top.contains(document.activeElement)];`);
    assert.deepEqual(await s.waitFor(`return _topDialog() === shortcutsModal && shortcutsModal.contains(document.activeElement)`)
      .then(seen), ['shortcutsModal', true, true]);
    await pressKey(pid, 'Escape');
    await s.waitFor(`return !shortcutsModal.classList.contains('active')`);
    assert.deepEqual(await seen(), ['photoModal', true, true], 'the import dialog comes back with the focus');
    await pressKey(pid, 'Escape');
    await s.waitFor(`return !photoModal.classList.contains('active')`);
  });

  await t.test('Settings\' placeholders read as hints, not as typed values', async () => {
    // This engine gives no computed style of a placeholder: the page's own rule for it, as this
    // engine read the style sheet, is resolved beside each field instead.
    const got = await s.exec(`openSettings();
      const rule = Array.from(document.styleSheets).flatMap(sh => Array.from(sh.cssRules))
        .find(r => r.selectorText === '::placeholder');
      const fields = Array.from(document.querySelectorAll('#settingsModal input[placeholder]'), el => {
        const cs = getComputedStyle(el);
        const probe = el.parentNode.appendChild(document.createElement('span'));
        probe.style.color = rule ? rule.style.getPropertyValue('color') : '';
        const hint = getComputedStyle(probe).color;
        probe.remove();
        return { id: el.id, value: cs.color, hint, field: cs.backgroundColor };
      });
      closeSettings();
      return { rule: !!rule, supported: CSS.supports('selector(::placeholder)'), fields };`);
    assert.deepEqual([got.rule, got.supported], [true, true], 'the engine keeps the page\'s placeholder rule');
    assert.ok(got.fields.some(f => f.id === 'settingsSessionName'));
    for (const f of got.fields) {
      assert.deepEqual(hintLooks(f.hint, f.value, f.field), { dim: true, legible: true }, `${f.id}: ${f.hint} beside ${f.value} on ${f.field}`);
    }
  });

  await t.test('a long Input List in blocks lines up as one table in this engine', async () => {
    const got = await s.exec(`
      mics = Array.from({ length: 700 }, (_, i) => ({ id: 'm' + i, ch: i + 1, name: i === 650 ? 'Contrabassoon-and-tuba-section' : 'Spot ' + (i % 90),
        model: 'KM 184', stand: 'Short Boom', preamp: i === 420 ? 'Large diaphragm preamp with a long name' : 'API', gain: 30, height: 6,
        x: (i % 40) - 20, z: 10, color: '#c8a96e' }));
      switchTab('export'); renderInputTable();
      const out = (${inputListBoxes})();
      mics = []; renderInputTable(); switchTab('mics');
      return out;`);
    assert.equal(got.head, got.whole);
    assert.equal(got.blocks.length, 4);
    for (const b of got.blocks) assert.equal(b, got.whole);
    assert.equal(got.gap, 0, 'the first row starts where the header ends');
    // The header's own bottom border is all this engine adds to its height.
    assert.ok(got.extra <= 1 && got.hidden <= 1, JSON.stringify(got));
  });

  await t.test('a link to an information page opens the web site in the system browser', async () => {
    const before = await s.url();
    await s.exec(`openSettings(); document.getElementById('privacyLink').click(); return true;`);
    await until(() => fs.existsSync(openerLog) && fs.readFileSync(openerLog, 'utf8').trim(), 'the opener');
    assert.equal(fs.readFileSync(openerLog, 'utf8'), 'https://quorvel.app/privacy\n');
    assert.equal(await s.url(), before, 'the page itself stays');
  });
});
