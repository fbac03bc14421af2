// Session texts of 16 MB made to cost a reader far more than their size: a page file's declaration
// opened again and again, a string that never ends, lists nested 16 million deep. None holds a
// session. Shared by the page's hostile sessions (tests/page/session-hostile.test.js) and the
// desktop program's (tests/e2e/lib/hostile.js); each text is made when a way in reads it
// (`session.raw`) and never kept.
'use strict';

const MB16 = 16 * 1024 * 1024;
// A text of 16 MB: `unit` repeated after `before`.
const sixteenMB = (unit, before = '') => ({ get raw() { return before + unit.repeat(Math.ceil(MB16 / unit.length)); } });

/** [{ name, session }]: `session.raw` makes the text. */
const HOSTILE_TEXTS = [
  { name: 'a page file\'s declaration opened again and again and never closed (16 MB)', session: sixteenMB('const _EMBEDDED_SESSION = {') },
  { name: 'a string that never ends (16 MB)', session: sixteenMB('x', '{"session":"Open","mics":[{"id":"') },
  { name: 'lists nested 16 million deep', session: sixteenMB('[', '{"mics":') },
];

module.exports = { HOSTILE_TEXTS };
