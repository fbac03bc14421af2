// Install coaching: which browser and device the page is on, the reminder notices and their
// interval, the install dialog, the browser's own prompt and the iPhone/iPad coach.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, allToasts } = require('./harness');

const { openPage } = setup();

const UA = {
  iphone17: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Mobile/15E148 Safari/604.1',
  iphoneNew: 'Mozilla/5.0 (iPhone) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/26.0 Mobile/15E148 Safari/604.1',
  ipad: 'Mozilla/5.0 (iPad; CPU OS 16_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/16.0 Mobile/15E148 Safari/604.1',
  macSafari: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15',
  chromeIphone: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) CriOS/126.0 Mobile/15E148 Safari/604.1',
  instagram: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148 Instagram 300.0',
  android: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36',
  firefox: 'Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0',
  chrome: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36',
  edgeMac: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36 Edg/131.0',
};

test('the user-agent table', async () => {
  const page = await openPage();
  const cases = [
    [UA.iphone17, 0, 'ios', 17], [UA.iphoneNew, 5, 'ios', 0], [UA.ipad, 5, 'ipad', 16],
    [UA.macSafari, 5, 'ipad', 0], [UA.macSafari, 0, 'macsafari', 0], [UA.chromeIphone, 5, 'iosother', 17],
    [UA.instagram, 5, 'iosinapp', 17], [UA.android, 5, 'android', 0], [UA.firefox, 0, 'firefox', 0],
    [UA.chrome, 0, 'chromium', 0], [UA.edgeMac, 0, 'chromium', 0],
  ];
  const got = await page.evaluate(cases => cases.map(([ua, touch]) => {
    Object.defineProperty(navigator, 'userAgent', { value: ua, configurable: true });
    Object.defineProperty(navigator, 'maxTouchPoints', { value: touch, configurable: true });
    return [ua, touch, _installPlatform(), _iosMajor()];
  }), cases);
  assert.deepEqual(got, cases);
});

// A person on the web site with the given browser; the clock starts at T.
const T = Date.parse('2026-06-01T12:00:00Z');
async function visit(ua, opts = {}) {
  const touch = opts.touch || 0;
  const page = await openPage({ site: true, human: true, clock: opts.clock || T, storage: opts.storage,
    contextOptions: { userAgent: ua },
    init: `Object.defineProperty(Navigator.prototype, 'maxTouchPoints', { get: () => ${touch} });` +
      (opts.init || ''),
    hash: opts.hash });
  await page.evaluate(() => {
    window.__toasts = [];
    const show = toast;
    window.toast = (m, k = 'info', ms = 3000, a) => { window.__toasts.push({ kind: k, text: String(m), action: a && a.label }); return show(m, k, ms, a); };
  });
  return page;
}
const stored = page => page.evaluate(() => localStorage.getItem('quorvel_install_shown'));

test('each kind gets its own reminder after a declined welcome, and the time is kept', async () => {
  const ADD = '"Add to Home Screen"';
  const cases = [
    [UA.iphone17, 5, `📲 Get the Quorvel app: tap Share, then ${ADD}. Works offline backstage.`, 'Show me'],
    [UA.iphoneNew, 5, `📲 Get the Quorvel app: tap ⋯ then Share, then ${ADD}. Works offline backstage.`, 'Show me'],
    [UA.ipad, 5, `📲 Get the Quorvel app: tap Share ⬆ (top right), then ${ADD}. Works offline backstage.`, 'Show me'],
    [UA.chromeIphone, 5, `📲 Get the Quorvel app: Share ⬆, then ${ADD}. Works offline backstage.`, 'Show me'],
    [UA.macSafari, 0, '📲 Add Quorvel to your Dock: File → Add to Dock… It opens like a normal app and works offline.', 'How'],
    [UA.instagram, 5, null, null],
    [UA.firefox, 0, null, null],
    [UA.android, 5, null, null],
  ];
  for (const [ua, touch, text, action] of cases) {
    const page = await visit(ua, { touch, storage: { quorvel_onboarded: '1' } });
    await page.clock.runFor(350 + 850);
    const toasts = await allToasts(page);
    assert.deepEqual(toasts, text ? [{ kind: 'info', text, action }] : [], ua);
    const keptTime = ua === UA.firefox || ua === UA.android ? null : String(T + 1200);
    assert.equal(await stored(page), keptTime, ua);
  }
});

test('a reminder is due three days after the last one, not sooner', async () => {
  // The time of the last reminder is read from the storage at each asking.
  const page = await visit(UA.macSafari, { storage: { quorvel_onboarded: '1', quorvel_install_shown: String(T - 259199999) } });
  for (const [since, due] of [[259199999, false], [259200000, true]]) {
    await page.evaluate(last => localStorage.setItem('quorvel_install_shown', last), String(T - since));
    assert.equal(await page.evaluate(() => maybeInstallHint(false)), due ? 'macsafari' : false, String(since));
  }
});

// The browser's install prompt, as a stand-in event with a chosen outcome.
const firePrompt = (page, outcome) => page.evaluate(outcome => {
  const e = new Event('beforeinstallprompt', { cancelable: true });
  window.__prompted = 0;
  e.prompt = () => { window.__prompted++; return Promise.resolve(); };
  e.userChoice = Promise.resolve({ outcome });
  window.dispatchEvent(e);
  return e.defaultPrevented;
}, outcome);

test('Chrome on a first visit waits for the browser\'s prompt, then offers it; accepting confirms', async () => {
  const page = await visit(UA.chrome, { storage: { quorvel_onboarded: '1' } });
  await page.clock.runFor(1200);
  assert.deepEqual(await allToasts(page), []);
  assert.equal(await stored(page), null);
  assert.equal(await page.evaluate(() => _installWanted), true);
  assert.equal(await firePrompt(page, 'accepted'), true, 'the browser\'s own banner is held back');
  await page.clock.runFor(399);
  assert.deepEqual(await allToasts(page), []);
  await page.clock.runFor(1);
  assert.deepEqual(await allToasts(page), [{ kind: 'info', action: 'Install',
    text: '📲 Install Quorvel as an app: its own icon, no browser bar, works offline backstage.' }]);
  await page.evaluate(() => openInstallPanel());
  await page.click('#installNowBtn');
  await page.waitForFunction(() => window.__toasts.length === 2);
  assert.deepEqual((await allToasts(page))[1], { kind: 'ok', action: undefined,
    text: 'Quorvel installed. Open it from your dock, Start menu or home screen.' });
  assert.equal(await page.evaluate(() => [window.__prompted, installModal.classList.contains('active'), _installPrompt].join()), '1,false,');
});

test('the install dialog: a declined prompt is spent, and the next press shows the written steps', async () => {
  const page = await visit(UA.chrome, { storage: { quorvel_onboarded: '1' } });
  await page.evaluate(() => openInstallPanel());
  assert.match(await page.textContent('#installHere'), /Mac \/ Windows — Chrome or Edge:/);
  await firePrompt(page, 'dismissed');
  assert.equal(await page.isVisible('#installNowBtn'), true, 'an open dialog is filled again');
  const others = await page.$$eval('#installOtherList > div > b:first-child', bs => bs.map(b => b.textContent));
  assert.ok(!others.includes('Mac / Windows — Chrome or Edge:') && others.length === 7, others.join());
  await page.click('#installNowBtn');
  await page.waitForFunction(() => window.__prompted === 1 && !_installPrompt);
  assert.equal(await page.evaluate(() => installModal.classList.contains('active')), true, 'declined: the dialog stays');
  await page.click('#installNowBtn');
  await page.waitForFunction(() => !document.getElementById('installNowBtn'));
  assert.equal(await page.evaluate(() => installModal.classList.contains('active')), true);
  assert.match(await page.textContent('#installHere'), /Chrome or Edge:.*install icon/);
});

test('Firefox: its own steps, the file hint and the desktop downloads of the site', async () => {
  const page = await visit(UA.firefox);
  await page.route('**/downloads/latest.json', r => r.fulfill({ contentType: 'application/json', body: '{"commit":"a b"}' }));
  await page.evaluate(() => openInstallPanel());
  await page.waitForSelector('#installDesktop:not([hidden])');
  const here = await page.textContent('#installHere');
  assert.match(here, /Firefox: Firefox can't install web apps\. Open quorvel\.app in Chrome/);
  assert.match(here, /Prefer a file you can keep\? Save ▾ → App file \(\.html\) downloads Quorvel itself/);
  assert.deepEqual(await page.$$eval('#installDesktop a', as => as.map(a => a.href)), [
    'https://quorvel.app/downloads/Quorvel.dmg?v=a%20b', 'https://quorvel.app/downloads/Quorvel-Setup.exe?v=a%20b']);
  const others = await page.$$eval('#installOtherList > div > b:first-child', bs => bs.length);
  assert.equal(others, 7, 'every kind but its own');
});

test('the coach points at the button to tap; "#install" opens it on an iPhone', async () => {
  const cases = [[UA.iphone17, 'coach-bottom', 'coach-arrow-centre', '↓'], [UA.iphoneNew, 'coach-bottom', 'coach-arrow-bottom', '↘'],
    [UA.ipad, 'coach-top', 'coach-arrow-top', '↗']];
  for (const [ua, box, arrow, glyph] of cases) {
    const page = await visit(ua, { touch: 5, hash: '#install' });
    assert.equal(await page.evaluate(() => location.hash), '');
    await page.clock.runFor(400);
    const c = await page.evaluate(() => ({
      open: installCoach.classList.contains('active'),
      box: installCoach.querySelector('.install-coach').className,
      arrow: installCoach.querySelector('.coach-arrow').className, glyph: installCoach.querySelector('.coach-arrow').textContent,
      focus: document.activeElement.textContent, steps: installCoach.querySelectorAll('ol li').length,
      welcome: onboardingModal.classList.contains('active'),
    }));
    assert.deepEqual(c, { open: true, box: 'install-coach ' + box, arrow: 'coach-arrow ' + arrow, glyph, focus: 'Got it', steps: 3, welcome: false }, ua);
    await page.click('#installCoach a:has-text("Other devices")');
    assert.deepEqual(await page.evaluate(() => [installCoach.classList.contains('active'), installModal.classList.contains('active')]), [false, true]);
  }
});

test('"#install" on a desktop opens the dialog; inside the host everything stays dormant', async () => {
  let page = await visit(UA.chrome, { hash: '#install' });
  await page.clock.runFor(400);
  assert.equal(await page.evaluate(() => [installModal.classList.contains('active'), _installWanted].join()), 'true,true');

  page = await visit(UA.chrome, { init: 'window.__QUORVEL__ = { dialog: {}, fs: {} };' });
  const host = await page.evaluate(() => {
    openSettings();
    return { kind: _installPlatform(), hint: maybeInstallHint(false), row: getComputedStyle(installRow).display,
      panel: (openInstallPanel(), installHere.textContent) };
  });
  assert.deepEqual(host, { kind: 'installed', hint: false, row: 'none', panel: '✓ You\'re using the installed Quorvel app.' });
});
