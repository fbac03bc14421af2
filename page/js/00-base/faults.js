// The page's one reporter of faults. A redraw, a handler, a command or a step of long work that
// throws where the page goes on hands the error here: it reaches the page's errors (the engine
// reports it as an uncaught error, which the console and the tests see) and the user sees one
// notice a kind of work, "Something went wrong drawing the Mic List; your plan is kept", until
// the user acts again (a key, a pointer, a command of the desktop menu), when each kind may be
// told once more. A catch that expects a failure (storage full, a file that does not parse) names
// it and keeps what the user had; it does not come here.

import { toast } from './toasts.js';

const _told = new Set();         // the kinds of work whose notice has been shown since the user last acted
const _reported = new WeakSet(); // errors already handed on, so the page's error listener skips them
let _keptNote = () => '';        // what the notice adds about the plan being kept (see setKeptNote)

/** Whether `error` came through reportFault (the page's error listener shows no second notice). */
export function faultReported(error) {
  return !!error && typeof error === 'object' && _reported.has(error);
}

/** The user acted: a fault told before may be told again. */
export function userActed() {
  _told.clear();
}

/**
 * `note()` gives words the notices add after "your plan is kept" ('' for none): the session folder
 * knows whether the plan also reaches the device.
 */
export function setKeptNote(note) {
  _keptNote = note;
}

// One notice for `key` until the user acts.
function _tell(key, text) {
  if (_told.has(key)) return;
  _told.add(key);
  toast(text + '; your plan is kept' + _keptNote(), 'err', 9000);
}

/**
 * Reports a fault in `what` (words that follow "Something went wrong": "drawing the Mic List")
 * and goes on; returns nothing. The plan is not touched.
 */
export function reportFault(what, error) {
  const err = error instanceof Error ? error : new Error(String(error));
  if (_reported.has(err)) return;   // handed on already, by a guard nearer the fault
  // An engine's error (a DOMException) keeps its message on its prototype, which no one may set.
  const own = Object.getOwnPropertyDescriptor(err, 'message');
  if (own && own.writable && !Object.isFrozen(err) && !String(err.message).includes(what)) err.message = what + ': ' + err.message;
  _reported.add(err);
  _tell(what, 'Something went wrong ' + what);
  // The engine's own report: the console, the page's error event and the tests' page errors.
  if (typeof reportError === 'function') reportError(err);
  else if (typeof console !== 'undefined') console.error(err);
}

/**
 * Tells a fault that no guard caught (the window's error and unhandledrejection events, which the
 * engine has reported already): `message` is the engine's, whose "Uncaught Error: " is no words
 * of the user's. Each different fault is told once until the user acts.
 */
export function tellUncaught(message) {
  const said = String(message || '').replace(/^\s*Uncaught\s+(?:\(in promise\)\s*)?(?:[A-Za-z]*Error|DOMException|exception)?\s*:?\s*/, '').trim();
  _tell('uncaught: ' + said, 'Something went wrong' + (said ? ' (' + said.slice(0, 90) + ')' : ''));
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
