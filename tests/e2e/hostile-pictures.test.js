// Hostile pictures (tests/model/pictures.mjs: headers that claim little) picked in the running
// desktop program's choosers: a photo, the reference plot, the input list document and the logo,
// the file given to the chooser's input as the engine gives a picked one; each row as
// hostile-files' (lib/hostile.js).
'use strict';
const test = require('node:test');
const fs = require('node:fs');
const path = require('node:path');
const { hostileProgram } = require('./lib/hostile');

test('hostile pictures picked in the desktop program\'s choosers', async (t) => {
  const { s, docs, givenBy, row } = await hostileProgram(t);
  // The page's choosers of pictures: [what the picture is picked as, a script that gives the
  // chooser's input, the megapixels allowed and the verb of the refusal, what the pick would change].
  // The logo's chooser is the engine's dialog, which the input the page makes opens: that input
  // is given the file instead.
  const CHOOSERS = [
    ['a photo', 'openPhotoModal("mics"); return document.getElementById("mediaFileInput")', 120, 'add', 'return mediaItems.length'],
    ['the reference plot', 'return document.getElementById("refPlotInput")', 120, 'add', 'return refPlotBase64'],
    ['the input list document', 'closePhotoModal(); switchTab("docs"); return document.getElementById("docInputListFile")', 120, 'add',
      'return docFiles.inputList'],
    ['the logo', `const click = HTMLInputElement.prototype.click;
      let made = null;
      HTMLInputElement.prototype.click = function () { made = this; };
      try { pickBrandLogo(); } finally { HTMLInputElement.prototype.click = click; }
      return made;`, 16.8, 'choose', 'return _brand().logo'],
  ];
  const { hostilePictures, refusalOf } = await import('../model/pictures.mjs');
  for (const p of hostilePictures()) {
    const [name, , bytes] = p;
    const file = path.join(docs, name);
    fs.writeFileSync(file, bytes);
    for (const [as, input, megapixels, verb, kept] of CHOOSERS) {
      await t.test(`${name} — picked as ${as}`, () => row(`${name} as ${as}`, bytes.length,
        () => givenBy(() => s.pickFileFor(input, file)), refusalOf(p, megapixels, verb), kept));
    }
  }

});
