// Helpers for the tests that run on their file's one page (the harness's filePage).
'use strict';
const { afterEach } = require('node:test');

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

// The file's page (filePage, as `filePage(opts)` gives it) with what its reset leaves as a test
// left it put back after each test: the microphone edit form closed as its Cancel closes it (the
// selection with it), the import dialog's review emptied as a failed read empties it (its draft
// and sheet choice with it), and every field outside the dialogs back to the value it had when
// the page was loaded, as the reset puts back the dialogs' fields (a closed form keeps what it
// last showed, and the reset, finding a field changed, would load the page again).
const FIELDS = 'quorvel.reuse.fields';   // the page's symbol for them
function formsPutBack(filePage) {
  let last = null;
  afterEach(async () => {
    if (!last || last.isClosed()) return;
    await last.evaluate(key => {
      if (typeof cancelEdit === 'function') cancelEdit();
      if (typeof _clearDocPreview === 'function') _clearDocPreview();
      for (const [e, v] of window[Symbol.for(key)] || []) {
        if (e.type === 'checkbox' || e.type === 'radio') e.checked = v; else e.value = v;
      }
    }, FIELDS).catch(() => {});
  });
  return async opts => {
    const page = last = await filePage(opts);
    // Noted once a load, as the first reset left the page.
    await page.evaluate(key => {
      if (window[Symbol.for(key)]) return;
      const fields = [...document.querySelectorAll('input, select, textarea')].filter(e => !e.closest('.modal-overlay, #settingsModal'))
        .map(e => [e, e.type === 'checkbox' || e.type === 'radio' ? e.checked : e.value]);
      Object.defineProperty(window, Symbol.for(key), { value: fields });
    }, FIELDS);
    return page;
  };
}

module.exports = { heldFilePage, formsPutBack };
