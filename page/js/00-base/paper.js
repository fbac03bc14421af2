// The paper the printed documents print on: the user's, A4 or US Letter, one for all three
// documents. Chosen beside the print buttons and kept on the device; until it is chosen, the
// paper of the device's locale.

import { deviceStore } from './store.js';

const _PAPER_KEY = 'quorvel_print_paper';

/** The papers a document prints on, as a page rule's size names them. */
export const PRINT_PAPERS = Object.freeze(['A4', 'letter']);

// The regions whose paper is US Letter (the Americas that use it, and the Philippines).
const _LETTER_REGIONS = new Set(['US', 'CA', 'MX', 'PR', 'PH', 'CL', 'CO', 'VE', 'GT', 'CR', 'PA', 'SV', 'DO', 'NI']);

/** The paper of a locale's languages (BCP 47 tags, first first): Letter in a region that uses it, else A4 (pure). */
export function _localePaper(languages) {
  for (const tag of languages || []) {
    const region = /^[a-z]{2,3}(?:-[A-Za-z]{4})?-([A-Za-z]{2})\b/i.exec(String(tag));
    if (region) return _LETTER_REGIONS.has(region[1].toUpperCase()) ? 'letter' : 'A4';
  }
  return 'A4';
}

/** The paper the documents print on: the one chosen on this device, else the locale's. */
export function printPaper() {
  const kept = deviceStore.get(_PAPER_KEY);
  if (PRINT_PAPERS.includes(kept)) return kept;
  return _localePaper(typeof navigator === 'undefined' ? [] : navigator.languages || [navigator.language]);
}

/** Keeps `paper` (one of PRINT_PAPERS) as this device's paper; throws when the storage refuses. */
export function keepPrintPaper(paper) {
  if (PRINT_PAPERS.includes(paper)) deviceStore.set(_PAPER_KEY, paper);
}
