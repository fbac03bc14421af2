// Every symbol the page shows has a font on this machine: each icon character drawn in the real host
// differs from the drawing of a character that no font has (the empty box).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { openHost } = require('./lib/host');

test('icon and symbol characters of the page have glyphs in the desktop program', async (t) => {
  const host = await openHost();
  t.after(() => host.close());
  const result = await host.session.exec(`
    return fetch('/').then(r => r.text()).then(html => {
      // Symbols of every kind in the page's markup and script, the emoji among them.
      const chars = [...new Set(html.match(/[\\p{S}\\p{Extended_Pictographic}]/gu) || [])]
        .filter(c => c.codePointAt(0) > 0x7f);
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 64;
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      const family = getComputedStyle(document.body).fontFamily;
      const drawing = c => {
        ctx.clearRect(0, 0, 64, 64);
        ctx.font = '40px ' + family;
        ctx.fillStyle = '#000';
        ctx.textBaseline = 'middle';
        ctx.fillText(c, 8, 32);
        return Array.from(ctx.getImageData(0, 0, 64, 64).data).join(',');
      };
      const blank = drawing('');
      const tofu = drawing('\\u0378');
      const missing = chars.filter(c => { const d = drawing(c); return d === tofu || d === blank; });
      return { count: chars.length, missing: missing.map(c => c + ' U+' + c.codePointAt(0).toString(16)), tofuDrawn: tofu !== blank };
    });`);
  assert.ok(result.count >= 20, `the page's symbols were found (${result.count})`);
  assert.deepEqual(result.missing, [], 'characters drawn as the missing-glyph box');
});
