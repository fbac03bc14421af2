// Work put off for a while, as the folders that keep no timer of their own ask for it (the
// session's autosave): the page's timer, or the clock a test in Node hands it (_putTimer).

let _clock = null;

/** Puts `clock` ({ later(fn, ms) → handle, cancel(handle) }) in place of the page's timer. */
export function _putTimer(clock) {
  _clock = clock;
}

/** Runs `fn` in `ms` milliseconds; gives the handle that cancels it (_cancelLater). */
export function _later(fn, ms) {
  return _clock ? _clock.later(fn, ms) : setTimeout(fn, ms);
}

/** Cancels the work of `handle` (given by _later) when it has not run yet. */
export function _cancelLater(handle) {
  if (_clock) _clock.cancel(handle);
  else clearTimeout(handle);
}
