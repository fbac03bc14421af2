// At twice the scale on a 1920 × 1080 screen (a work area of 960 × 540 logical pixels) the whole
// window, to its bottom edge, is on the screen.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { openHost, run, until, screenOfSize } = require('./lib/host');

// The geometry xwininfo gives of X window `win`, in the screen's pixels.
async function geometry(win, display) {
  const info = await run('xwininfo', ['-id', win], { env: { ...process.env, DISPLAY: display } });
  const field = (name) => Number(new RegExp(`^\\s*${name}:\\s+(-?\\d+)$`, 'm').exec(info)[1]);
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'), height: field('Height') };
}

test('at twice the scale the window fits a 1920 × 1080 screen', async (t) => {
  const screen = await screenOfSize(1920, 1080);
  t.after(() => screen.stop());
  const host = await openHost({ env: { DISPLAY: screen.display, GDK_SCALE: '2' } });
  t.after(() => host.close());
  await host.session.waitFor('return _initApp.done === true');
  const env = { ...process.env, DISPLAY: screen.display };
  const pid = host.driver.hostPid();
  const [win] = await until(async () => {
    const shown = await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)], { env }).catch(() => '');
    return shown.split('\n').filter(Boolean).length && shown.split('\n').filter(Boolean);
  }, 'the window on the scaled screen', 100);
  const g = await geometry(win, screen.display);
  assert.ok(g.x >= 0 && g.y >= 0 && g.x + g.width <= 1920 && g.y + g.height <= 1080, JSON.stringify(g));
  // The page inside it gets all of the window's logical height below the menu bar, not less.
  const inner = await host.session.exec('return [innerWidth, innerHeight, devicePixelRatio]');
  assert.equal(inner[2], 2);
  assert.ok(inner[1] * 2 <= g.height && inner[0] * 2 <= g.width, `${inner} in ${JSON.stringify(g)}`);
});
