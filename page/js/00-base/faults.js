// The page's one reporter of faults. A redraw, a handler or a step of long work that throws where
// the page goes on hands the error here: it reaches the page's errors (the engine reports it as an
// uncaught error, which the console and the tests see) and the user sees one notice a kind of
// work, "Something went wrong drawing the Mic List; your plan is kept". A catch that expects a
// failure (storage full, a file that does not parse) names it and keeps what the user had; it does
// not come here.

import { toast } from './toasts.js';

const _told = new Set();         // the kinds of work whose notice has been shown
const _reported = new WeakSet(); // errors already handed on, so the page's error listener skips them

/** Whether `error` came through reportFault (the page's error listener shows no second notice). */
export function _faultReported(error) {
  return !!error && typeof error === 'object' && _reported.has(error);
}

/**
 * Reports a fault in `what` (words that follow "Something went wrong": "drawing the Mic List")
 * and goes on; returns nothing. The plan is not touched.
 */
export function reportFault(what, error) {
  const err = error instanceof Error ? error : new Error(String(error));
  if (_reported.has(err)) return;   // handed on already, by a guard nearer the fault
  if (!Object.isFrozen(err) && !String(err.message).includes(what)) err.message = what + ': ' + err.message;
  _reported.add(err);
  if (!_told.has(what)) {
    _told.add(what);
    toast('Something went wrong ' + what + '; your plan is kept', 'err', 9000);
  }
  // The engine's own report: the console, the page's error event and the tests' page errors.
  if (typeof reportError === 'function') reportError(err);
  else if (typeof console !== 'undefined') console.error(err);
}

/** Runs `fn` and reports a fault it throws as a fault in `what`; returns fn's answer or undefined. */
export function guarded(what, fn) {
  try {
    return fn();
  } catch (e) {
    reportFault(what, e);
    return undefined;
  }
}
