// The one time limit of the test harnesses: how long any wait for a condition (a page function,
// a selector, a navigation, a WebDriver script, a polling loop) may take before the test fails.
// A limit is not a pause: a wait ends as soon as its condition holds, so a generous limit costs
// nothing on a quick machine. QUORVEL_TEST_TIME_SCALE multiplies it for slow or busy machines.
'use strict';

const BASE_MS = 300000;

// A positive decimal number such as 3 or 2.5, as CMakeLists.txt reads it too; unset or empty is 1.
function timeScale(text = process.env.QUORVEL_TEST_TIME_SCALE) {
  if (text === undefined || text === '') return 1;
  if (!/^(\d+\.?\d*|\.\d+)$/.test(text) || !(Number(text) > 0)) {
    throw new Error(`QUORVEL_TEST_TIME_SCALE must be a positive number, not "${text}"`);
  }
  return Number(text);
}

const TIME_SCALE = timeScale();
const TIME_LIMIT = Math.round(BASE_MS * TIME_SCALE);

// How long the page may take to answer one hostile input (a 16 MB file that lies, a picture that
// claims little and holds much): thirty times the 2 s it takes on an idle machine, so that a
// machine running the whole suite on every core passes (a binary workbook answered in 27–44 s
// there) while a reader whose cost grows with the square of the input (many minutes at 16 MB)
// fails. A condition the answer must meet, not a benchmark.
const ANSWER_LIMIT = Math.round(60000 * TIME_SCALE);

module.exports = { TIME_LIMIT, TIME_SCALE, ANSWER_LIMIT };
