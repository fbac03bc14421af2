// Shared pieces of the printed documents: the session name and date they carry and the channel
// order they list microphones in (the mic plot writes its lengths with _plotLen, beside the input
// list's columns in js/01-session/channels.js).

import { _sessionName } from '../01-session/autosave.js';
import { _sortByChannel } from '../model/records.js';

const _PRINT_UNTITLED = 'Untitled Session';
export const _PRINT_NO_MICS = 'No microphones to print. Add mics first.';
// The letters of the printed documents: the page's own faces (tools/build-www), the symbols' face
// ahead of them, so that a printout draws every letter and symbol it holds from the fonts the page
// brings, whatever the system has. The generic family last only for what none of them holds.
export const _PRINT_SANS = "'Quorvel Symbols','Archivo',sans-serif";
export const _PRINT_MONO = "'Quorvel Symbols','DM Mono','Archivo',monospace";

// The web edition's published address, written without its scheme, for messages that send the
// user there.
export const _PRINT_WEB_APP = 'quorvel.app/app';

export function _printSession() {
  return _sessionName() || _PRINT_UNTITLED;
}

// Today's local date in US English long form: "December 12, 2026".
export function _printDate() {
  return new Date().toLocaleDateString('en-US', { year: 'numeric', month: 'long', day: 'numeric' });
}

// A copy of the list in printing order: by channel, a missing or zero channel counting as 999,
// equal channels in list order.
export function _printOrder(list) {
  return _sortByChannel(list, 999);
}

// One decimal, as every scale-dependent coordinate of the plans is written.
export function _f1(v) {
  return (Math.round(v * 10) / 10).toFixed(1);
}

// Markup with every character beyond ASCII written as a character reference. The browser reads
// the same text; the mic plot's document, kept ASCII throughout, stays a one-byte string, half
// the memory of a two-byte one.
export function _asciiMarkup(s) {
  // eslint-disable-next-line no-control-regex
  return /[^\x00-\x7f]/.test(s) ? s.replace(/[^\x00-\x7f]/gu, c => '&#' + c.codePointAt(0) + ';') : s;
}
