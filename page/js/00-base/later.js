// Work put off for a while, as the folders that keep no timer of their own ask for it (the
// session's autosave): the page's timer, or the clock a test in Node hands it (_putTimer).
//
// Work that the page's timer reaches late has found the page busy (a long list being made and
// laid out, as when a large plan has just been opened): it waits for the page's next rest, so that
// it does not hold up what the user is waiting to see, at most _REST_WAIT_MS more. Work on time
// runs at once, the page being at rest then.

let _clock = null;
const _LATE_MS = 50;
const _REST_WAIT_MS = 2000;

/** Puts `clock` ({ later(fn, ms) → handle, cancel(handle) }) in place of the page's timer. */
export function putTimer(clock) {
  _clock = clock;
}

/** The clock put in place of the page's timer, or null (the page's own). */
export function baseTimer() {
  return _clock;
}

/**
 * Runs `fn` in `ms` milliseconds, or once the page rests when the timer comes to it late; gives
 * the handle that cancels it (_cancelLater) until it has run.
 */
export function runLater(fn, ms) {
  if (_clock) return _clock.later(fn, ms);
  const handle = { timer: 0, rest: 0 };
  const due = performance.now() + ms;
  handle.timer = setTimeout(() => {
    handle.timer = 0;
    if (performance.now() - due < _LATE_MS || typeof requestIdleCallback !== 'function') {
      fn();
      return;
    }
    handle.rest = requestIdleCallback(() => { handle.rest = 0; fn(); }, { timeout: _REST_WAIT_MS });
  }, ms);
  return handle;
}

/** Cancels the work of `handle` (given by _later) when it has not run yet. */
export function cancelLater(handle) {
  if (_clock) {
    _clock.cancel(handle);
    return;
  }
  if (handle.timer) clearTimeout(handle.timer);
  if (handle.rest) cancelIdleCallback(handle.rest);
}
