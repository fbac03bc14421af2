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

// The file's page (filePage, as `filePage(opts)` gives it) with what its reset does not reach
// put back after each test, as the page was loaded (else the reset, finding it changed, would load
// the page again): the microphone edit form closed as its Cancel closes it (the selection with
// it); the import dialog's review emptied as a failed read empties it (its draft and sheet choice
// with it), and its media library and reference plot as their Clear buttons empty them (the
// dialog's state lives for the page's life); the sections a test made, which stay in the section table as an opened file's do,
// taken out of it; and every field outside the dialogs back to its value, as the reset puts back
// the dialogs' fields (a closed form keeps what it last showed). A test that takes the page again
// for its next row gets it put back as well.
const LOADED = 'quorvel.reuse.loaded';   // the page's symbol for what it had when loaded
function putBackAfterEach(filePage) {
  let last = null;
  const putBack = page => page.evaluate(key => {
    const loaded = window[Symbol.for(key)];
    if (!loaded) return;
    cancelEdit();
    _clearDocPreview();
    clearMedia();
    clearRefPlot();
    for (const k of Object.keys(INST_SECTIONS)) if (!Object.hasOwn(loaded.sections, k)) delete INST_SECTIONS[k];
    for (const [k, v] of Object.entries(loaded.sections)) putSection(k, v);
    for (const [e, v] of loaded.fields) {
      if (e.type === 'checkbox' || e.type === 'radio') e.checked = v; else e.value = v;
    }
  }, LOADED).catch(() => {});
  afterEach(async () => {
    if (last && !last.isClosed()) await putBack(last);
  });
  // Each call puts it back too: a test's rows each take the page as the one before left it.
  return async opts => {
    if (last && !last.isClosed()) await putBack(last);
    const page = last = await filePage(opts);
    // Noted once a load, as the first reset left the page.
    await page.evaluate(key => {
      if (window[Symbol.for(key)]) return;
      const fields = [...document.querySelectorAll('input, select, textarea')].filter(e => !e.closest('.modal-overlay, #settingsModal'))
        .map(e => [e, e.type === 'checkbox' || e.type === 'radio' ? e.checked : e.value]);
      Object.defineProperty(window, Symbol.for(key), { value: { fields, sections: Object.assign({}, INST_SECTIONS) } });
    }, LOADED);
    return page;
  };
}

module.exports = { heldFilePage, putBackAfterEach };
