// A stereo pair in the desktop program: a data backup holding an ORTF pair, given on the command
// line, opens with its pair, and the page works out the selected pair's recording angle.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempHome } = require('./lib/host');

test('an ORTF pair opened from a file records about 97°', async (t) => {
  const home = tempHome();
  const docs = path.join(home, 'Documents');
  fs.mkdirSync(docs);
  const file = path.join(docs, 'ortf.json');
  const half = 0.085 / 0.3048;                 // 17 cm apart, in feet
  fs.writeFileSync(file, JSON.stringify({
    session: 'ORTF check',
    mics: [
      { id: 'l', ch: 1, name: 'ORTF L', stand: 'Tall', x: -half, z: 5, height: 10, pattern: 'Cardioid', aim: -55 },
      { id: 'r', ch: 2, name: 'ORTF R', stand: 'Tall', x: half, z: 5, height: 10, pattern: 'cardioid', aim: 415 },
    ],
    pairs: [['r', 'l']],
  }));

  const host = await openHost({ home, args: [file] });
  t.after(() => host.close());
  const s = host.session;
  await s.waitFor(`return document.getElementById('sessionName').value === 'ORTF check' && PAIRS.length === 1`);
  const got = await s.exec(`selectMic('r');
    const two = pairMics(selectedPair());
    const a = two && stereoPairAnalysis(two[0], two[1]);
    return a && { angle: a.angle, left: a.micL.id, aims: two.map(m => m.aim), sentence: a.sentence };`);
  assert.ok(got && Math.abs(got.angle - 97) < 1, JSON.stringify(got));
  assert.equal(got.left, 'l');
  assert.deepEqual(got.aims.sort(), [-55, 55]);
  assert.match(got.sentence, /^The pair records 97°/);
});
