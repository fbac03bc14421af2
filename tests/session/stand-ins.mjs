// What the session folder reaches of the page, stood in for in Node: a storage that fills up
// at a size the test sets, a clock the test steps, and the parts of the screen, recorded. The
// session store of the tests is made with them (session.mjs).
import { SCREEN_PARTS } from '../../page/js/00-base/screen.js';

/**
 * The storage: the browser's rules, kept in a map. A write that would bring the texts held
 * (keys and values) past `limit` characters is refused as the browser refuses it, and what was
 * stored stays.
 */
export const storage = {
  persistent: true,
  items: new Map(),
  limit: Infinity,
  get(k) { return this.items.has(k) ? this.items.get(k) : null; },
  set(k, v) {
    const text = String(v);
    let size = k.length + text.length;
    for (const [key, value] of this.items) if (key !== k) size += key.length + value.length;
    if (size > this.limit) throw new DOMException('full', 'QuotaExceededError');
    this.items.set(k, text);
  },
  del(k) { this.items.delete(k); },
  /** The parsed text stored under `k`, or null. */
  read(k) { const t = this.get(k); return t === null ? null : JSON.parse(t); },
};

/** The clock: work put off runs only when the test steps it past its time. */
export const clock = {
  now: 0,
  next: 1,
  due: new Map(),   // handle → [time, fn]
  later(fn, ms) { const h = this.next++; this.due.set(h, [this.now + ms, fn]); return h; },
  cancel(h) { this.due.delete(h); },
  /** Steps the clock by `ms`, running what falls due in order of its time. */
  runFor(ms) {
    const end = this.now + ms;
    for (;;) {
      const first = [...this.due].filter(([, [t]]) => t <= end).sort((a, b) => a[1][0] - b[1][0])[0];
      if (!first) break;
      this.due.delete(first[0]);
      this.now = first[1][0];
      first[1][1]();
    }
    this.now = end;
  },
  get pending() { return this.due.size; },
};

/** The screen: every part asked for, in order, as [name, ...arguments]; notices also by their text. */
export const screen = {
  asked: [],
  notices: [],
  /** The arguments of the parts named `name` asked for so far. */
  of(name) { return this.asked.filter(a => a[0] === name).map(a => a.slice(1)); },
  clear() { this.asked.length = 0; this.notices.length = 0; },
};
/** The screen as a store takes it: every part asked for is recorded. */
export function recordScreen(name, ...args) {
  if (!SCREEN_PARTS.includes(name)) throw new Error('no such part of the screen: ' + name);
  screen.asked.push([name, ...args]);
  if (name === 'notice') screen.notices.push(String(args[0]));
  return undefined;
}
