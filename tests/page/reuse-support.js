// Helpers for the tests that run on their file's one page (the harness's filePage).
'use strict';

// The file's page (filePage with `opts` and the fake clock, which filePage installs paused before
// the load and which stays paused but where a test steps it), with every notice it shows from now
// on recorded in window.__toasts, as openHeld records them: a held page, as openHeld gives one,
// without a load. (The reset of the next test takes the recorder away again.)
async function heldFilePage(filePage, opts = {}) {
  const page = await filePage({ ...opts, clock: true });
  await page.evaluate(() => {
    window.__toasts = [];
    const show = toast;
    window.toast = (m, k = 'info', ms = 3000, a) => { window.__toasts.push({ kind: k, text: String(m) }); return show(m, k, ms, a); };
  });
  return page;
}

module.exports = { heldFilePage };
