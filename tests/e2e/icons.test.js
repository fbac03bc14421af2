// Every symbol the page shows is drawn from the page's own symbol font in the desktop program:
// each lies in the range of one of its faces, and those faces load under the program's security
// policy, whatever fonts the machine has.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { openHost } = require('./lib/host');

test('icon and symbol characters of the page come from its own font in the desktop program', async (t) => {
  const host = await openHost();
  t.after(() => host.close());
  const result = await host.session.exec(`
    const inRange = (cp, range) => range.split(',').some(r => {
      const [a, b] = r.trim().replace(/^U\\+/i, '').split('-').map(h => parseInt(h, 16));
      return cp >= a && cp <= (b === undefined ? a : b);
    });
    return fetch('/').then(r => r.text()).then(async html => {
      // The page's symbols (U+2100 on), the emoji among them; selectors draw nothing.
      const text = html.replace(/url\\(data:[^)]*\\)/g, '');
      const chars = [...new Set(text.match(/[\\u{2100}-\\u{10FFFF}]/gu) || [])].filter(c => !/[\\uFE00-\\uFE0F]/u.test(c));
      await document.fonts.load('16px "Quorvel Symbols"', chars.join(''));
      const faces = [...document.fonts].filter(f => f.family.replace(/"/g, '') === 'Quorvel Symbols');
      const face = c => faces.find(f => inRange(c.codePointAt(0), f.unicodeRange));
      return {
        count: chars.length,
        outside: chars.filter(c => !face(c)).map(c => c + ' U+' + c.codePointAt(0).toString(16)),
        notLoaded: faces.filter(f => chars.some(c => face(c) === f) && f.status !== 'loaded').map(f => f.unicodeRange + ' ' + f.status),
        first: getComputedStyle(document.body).fontFamily.split(',')[0].replace(/"/g, '').trim(),
      };
    });`);
  assert.ok(result.count >= 20, `the page's symbols were found (${result.count})`);
  assert.deepEqual(result.outside, [], 'symbols outside the symbol font');
  assert.deepEqual(result.notLoaded, [], 'symbol faces that did not load');
  assert.equal(result.first, 'Quorvel Symbols');
});
