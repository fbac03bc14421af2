// The in-page print layer: a printed document (one complete HTML text) is moved into a hidden
// layer of this page and the engine's print command prints only that layer. Nothing changes on
// screen. Where the page cannot print, the plot opens as a view link in the system browser.

import PRINT_DOCUMENTS from '../../print-documents.json';
import { native, openExternal, shareBase } from '../00-base/env.js';
import { reportFault } from '../00-base/faults.js';
import { printPaper } from '../00-base/paper.js';
import { toast } from '../00-base/toasts.js';
import { packSession } from '../00-base/packing.js';
import { viewPayload } from '../01-session/session-record.js';
import { mics } from '../01-session/state.js';
import { _PRINT_NO_MICS, _PRINT_WEB_APP } from './common.js';

const _PRINT_LAYER_MS = 30000;

// The orientation of one of the application's documents ("landscape" or "portrait"), for its
// "@page" size: page/print-documents.json gives it, and the desktop program prints it so too.
export function _printOrientation(kind) {
  const doc = PRINT_DOCUMENTS.find(d => d.name === kind);
  if (!doc) throw new Error('not a print document: ' + kind);
  return doc.orientation;
}

// A document's page rule on `paper` (by default the user's, printPaper), in the orientation the
// rule names: every document prints on the one paper, whichever wrote its rule.
export function _onPaper(rule, paper = printPaper()) {
  return rule.replace(/size\s*:\s*([^;}]*)/i, (all, value) => {
    const orientation = /\b(landscape|portrait)\b/i.exec(value);
    return 'size:' + paper + (orientation ? ' ' + orientation[1].toLowerCase() : '');
  });
}

// The parts of a document text that the layer needs: its "@page" rules, the rest of its
// styles, and its body's content (the whole text when it has no body element).
export function _printLayerParts(html) {
  const text = String(html);
  const styles = [];
  const styleRe = /<style\b[^>]*>([\s\S]*?)<\/style\s*>/gi;
  let m;
  while ((m = styleRe.exec(text)) !== null) styles.push(m[1]);
  const allStyles = styles.join('\n');
  const body = /<body\b[^>]*>([\s\S]*?)<\/body\s*>/i.exec(text);
  const pageRules = [];
  const rest = allStyles.replace(/@page\b[^{]*\{[^{}]*\}/gi, (rule) => { pageRules.push(rule); return ''; });
  return { pageRules, rest, body: body ? body[1] : text };
}

// A browser's print takes 100vh as the height of the printed page; the desktop program's engine
// takes the window's. There the program states the printed page's height before it prints (the
// root's --quorvel-print-height, in widths of the print layer), and page-high blocks use it.
function _printPageHeights(css) {
  return css.replace(/height:\s*100vh/g, 'height:var(--quorvel-print-height,100vh)');
}

export function _printLayerCss(parts) {
  return parts.pageRules.join('\n') + '\n' +
    '#_printContent{display:none}\n' +
    '@media print{\n' +
    'body>*:not(#_printContent){display:none!important}\n' +
    '#_printContent{display:block!important;container-type:inline-size}\n' +
    'html,body{height:auto;min-height:0;overflow:visible;background:#fff!important;color:#111;padding:0}\n' +
    'body{display:block!important}\n' +
    ':root{color-scheme:light}\n' +
    _printPageHeights(parts.rest) + '\n}\n';
}

// Takes the print layer away; with `only`, only while that layer is the one in place (the end of
// an earlier printout, told late, leaves a later document's layer alone).
function _removePrintLayer(only) {
  const content = document.getElementById('_printContent');
  if (only && content !== only) return;
  for (const id of ['_printContent', '_printStyles']) {
    const el = document.getElementById(id);
    if (el) el.remove();
  }
}

// The faces a printed document draws with (_PRINT_SANS, _PRINT_MONO). The layer shows only in
// print, so nothing asks for them before the print starts, and an engine that prints at once
// would draw with the system's fonts instead: they are loaded for the layer's text first.
const _PRINT_FACES = ['400 10px Archivo', '700 10px Archivo', '400 10px "DM Mono"', '400 10px "Quorvel Symbols"'];

export function _printFacesLoaded(text) {
  const fonts = document.fonts;
  if (!fonts || typeof fonts.load !== 'function') return Promise.resolve();
  // A face that fails to load leaves its letters to the next of the stack: print all the same.
  return Promise.all(_PRINT_FACES.map(f => fonts.load(f, text).catch(e => { if (!(e instanceof DOMException)) throw e; return null; })));
}

// Prints one document. `kind` names it to the desktop program ("mic-plot", "input-list",
// "stage-plot"), which prints it in that document's orientation. The document prints once its
// faces are loaded; the layer is in place at once and stays until its own printing has ended.
export function openPrintWindow(html, kind) {
  const parts = _printLayerParts(html);
  const paper = printPaper();
  parts.pageRules = parts.pageRules.map(rule => _onPaper(rule, paper));
  _removePrintLayer();
  const layer = document.createElement('div');
  layer.id = '_printContent';
  layer.innerHTML = parts.body;
  document.body.appendChild(layer);
  const style = document.createElement('style');
  style.id = '_printStyles';
  style.textContent = _printLayerCss(parts);
  document.head.appendChild(style);
  // Each call prints, in the order of the calls, as each did when it printed at once: a call that
  // a later one replaced before its faces were in prints the later one's layer.
  const faces = _printFacesLoaded(layer.textContent);
  const printed = _printsAsked.then(() => faces).then(() => _printLayer(kind, layer, paper));
  _printsAsked = printed.catch(() => {});
  return printed;
}

// The prints asked for so far, each started once those before it have started.
let _printsAsked = Promise.resolve();

function _printLayer(kind, layer, paper) {
  const done = () => _removePrintLayer(layer);
  const bridge = native();
  const fallBack = () => { _removePrintLayer(); _printInBrowser(); };
  if (bridge && typeof bridge.print === 'function') {
    // The program's print dialog stays open as long as the user likes: the layer goes when the
    // printing ends, or with the next printout. The program prints only once the page has said,
    // as the printing starts, that the layer is in place; only an end of printing told after that
    // is this layer's (the end of the last printout may reach the page after this one was asked).
    // Its dialog starts on the paper the document's page rules were written for.
    const starts = () => {
      window.addEventListener('afterprint', done, { once: true });
      return layer.isConnected;
    };
    Promise.resolve().then(() => bridge.print(kind, starts, paper)).catch(fallBack);
    return;
  }
  let result;
  try {
    result = window.print();
  } catch (e) {
    fallBack();
    return;
  }
  window.addEventListener('afterprint', done, { once: true });
  setTimeout(done, _PRINT_LAYER_MS);
  if (result && typeof result.catch === 'function') {
    result.catch(() => {
      _removePrintLayer();
      toast('Printing isn\'t available in this app build. Open ' + _PRINT_WEB_APP + ' in a browser to print.', 'err', 8000);
    });
  }
}

// Opens the whole plot as a view link in the browser, whose shared-plot view prints it.
async function _printInBrowser() {
  if (!mics.length) {
    toast(_PRINT_NO_MICS, 'info', 4000);
    return;
  }
  let link;
  try {
    link = shareBase() + '#view=' + await packSession(viewPayload());
  } catch (e) {
    // A plot too large to pack is the failure expected here.
    if (e instanceof RangeError) toast('Couldn\'t prepare the plot for printing on this device. Use ⬇ Save → App file and print it from a computer.', 'err', 7000);
    else reportFault('preparing the plot for printing', e);
    return;
  }
  toast('Printing opens in your browser: use its Share ▸ Print (or Save as PDF).', 'info', 7000);
  openExternal(link);
}
