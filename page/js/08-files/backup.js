// The two file forms of a whole session: the JSON data backup and the page file, a copy of this
// page that carries the session in the declaration of _EMBEDDED_SESSION.

import { downloadBlob, fileName } from '../00-base/handoff.js';
import { reportFault } from '../00-base/faults.js';
import { deviceStore } from '../00-base/store.js';
import { toast } from '../00-base/toasts.js';
import { liveSessionName } from '../01-session/autosave.js';
import { sessionRecordOrdered } from '../01-session/session-record.js';
import { INSTRUMENTS } from '../01-session/sections.js';
import { PANELS, mics } from '../01-session/state.js';
import { hideEditForm } from '../02-mics/form.js';
import { EMBED_HEAD, findEmbedDecl } from '../model/session-file.js';
import { sha256 } from '../model/bytes.js';
import { SESSION_CAPS, capNote, overCap } from '../model/session-record.js';

// The members a data backup (and a page file) leads with, in the order the files have always kept
// them; every other member of the session record follows in the writer's order (the custom
// sections come before the seating that stands in them).
const _BACKUP_LEAD = ['session', 'mics', 'sections', 'instruments', 'panels', 'camera', 'venue', 'delay'];

// The backup's record: the whole session record, with the stage's view and without a version or
// a save time.
export function _backupRecord() {
  return sessionRecordOrdered({ savedAt: false, version: false, view: true }, _BACKUP_LEAD);
}

// What a saved file leaves out when it is opened again, said beside the save's confirmation: a
// plot restored from an earlier build's autosave may hold more than a file keeps ('' when not).
function _fileCapsNote() {
  const note = capNote({ mics: overCap(mics.length, SESSION_CAPS.mics), instruments: overCap(INSTRUMENTS.length, SESSION_CAPS.instruments),
    panels: overCap(PANELS.length, SESSION_CAPS.panels) });
  return note ? '. This plot holds more than a file keeps, so opening the file leaves some out' + note : '';
}

export function saveSession() {
  let text;
  try {
    text = JSON.stringify(_backupRecord(), null, 2);
  } catch (e) {
    // A session too large for one text is the one failure expected here; any other is a fault.
    if (e instanceof RangeError) toast('Couldn’t build the data backup: ' + String(e.message).slice(0, 80) + '. Use ⬇ Save → App file instead.', 'err', 7000);
    else reportFault('saving the data backup', e);
    return;
  }
  downloadBlob(new Blob([text], { type: 'application/json' }),
    fileName(liveSessionName(), 'Untitled Session', '_quorvel.json'),
    'Data backup saved (.json) — restore it anytime with ⬆ Load' + _fileCapsNote());
}

// The declaration of a page file that carries `sessionJson`: a JSON string literal in which no
// "<" can end its script element.
function _embedDeclaration(sessionJson) {
  return EMBED_HEAD + JSON.stringify(sessionJson).replace(/</g, '\\u003c') + ';';
}

function _spliceAt(text, start, end, insert) {
  return text.slice(0, start) + insert + text.slice(end);
}

// The lists the page renders from the session as it starts. A copy leaves them empty (the
// opened file renders them again), so that saving a large session does not copy and encode
// megabytes of list markup.
const _RERENDERED_LISTS = ['micList', 'spillTable', 'inputTableBody', 'inputTableGhosts', 'spList', 'delayRef'];

// A deep copy of `node` in which the elements of `hollow` keep their attributes but no content.
// Only the branches that lead to such an element are copied node by node.
function _copyHollowing(node, hollow) {
  if (hollow.has(node)) return node.cloneNode(false);
  let inside = false;
  for (const h of hollow) if (node.contains(h)) { inside = true; break; }
  if (!inside) return node.cloneNode(true);
  const copy = node.cloneNode(false);
  for (let c = node.firstChild; c; c = c.nextSibling) copy.appendChild(_copyHollowing(c, hollow));
  return copy;
}

// A deep copy of the live document as a saved page should open: dialogs closed, transient
// overlays hidden, imported media dropped, and nothing of the device's own (keys, earlier
// versions, saved halls) in it.
function _savedCopyRoot() {
  const hollow = new Set(_RERENDERED_LISTS.map(id => document.getElementById(id)).filter(Boolean));
  const root = _copyHollowing(document.documentElement, hollow);
  const one = sel => root.querySelector(sel);
  const all = sel => Array.from(root.querySelectorAll(sel));
  const empty = el => { if (el) el.innerHTML = ''; };
  empty(one('#toast-container'));
  for (const el of all('.modal-overlay.active')) el.classList.remove('active');
  for (const el of all('.stack-top')) el.classList.remove('stack-top');
  const settings = one('#settingsModal');
  if (settings) settings.classList.remove('open');
  hideEditForm(root);
  const bar = one('#selectionBar');
  if (bar) bar.classList.remove('visible');
  const menu = one('#saveMenu');
  if (menu) menu.style.display = 'none';
  const banner = one('#viewBanner');
  if (banner) banner.setAttribute('hidden', '');
  const body = root.querySelector('body');
  if (body) body.classList.remove('has-fullscreen');
  empty(one('#mediaGrid'));
  for (const el of all('[id^="aiResults-"]')) empty(el);
  for (const img of all('img')) {
    const src = img.getAttribute('src') || '';
    if (/^(data|blob):/i.test(src)) {
      img.removeAttribute('src');
      img.style.display = 'none';
    }
  }
  // The device's private data never travels in a file.
  empty(one('#historyList'));
  empty(one('#tplHallGrid'));
  for (const el of all('input[type="password"], input[id*="ApiKey" i], input[id*="apikey" i], input[id*="token" i]')) {
    el.removeAttribute('value');
  }
  return root;
}

// Last line of defence: a stored key or device token that some control rendered into the page
// never reaches the file (the session, inserted afterwards, is left alone).
function _withoutDeviceSecrets(html) {
  for (const k of ['quorvel_apikey', 'quorvel_device']) {
    let secret;
    try { secret = deviceStore.get(k); } catch (e) { secret = null; }
    if (typeof secret === 'string' && secret.trim().length >= 8) html = html.split(secret.trim()).join('');
  }
  return html;
}

// A marker that no page holds, put where a piece of the file goes in after the copy is serialised.
function _pieceMarker() {
  return '__QUORVEL_PIECE_' + Math.random().toString(36).slice(2) + Date.now().toString(36) + '__';
}

// What copying the page for a page file throws when a piece of it cannot be had: a file of the
// page that could not be read again, a part of the page the copy lost.
class PageNotCopied extends Error {}

// The page's own file at `path`, read again as the page loaded it.
async function _ownFile(path, what) {
  let res;
  try {
    res = await fetch(new URL(path, document.baseURI), { cache: 'force-cache' });
  } catch (e) {
    if (!(e instanceof TypeError)) throw e;   // the network refused
    throw new PageNotCopied(what + ' could not be read (' + e.message + ')');
  }
  if (!res.ok) throw new PageNotCopied(what + ' could not be read (' + res.status + ')');
  return res;
}

// The page file for a session record (JSON text) as the pieces of a Blob, made from `root`, a copy
// of the document that it changes on the way: the copy's markup, with the declaration that carries
// the session and, when given, `script` (a Blob of the main script's element text) put in apart.
// Kept apart, the pieces go into the file as they are: the session is not copied once more into
// one text, the script's bytes are not decoded, serialised and encoded again, and a page whose
// script has characters beyond Latin-1 does not turn the session's megabytes into two-byte text
// before they are encoded. Throws when this page has no declaration to carry it: a session is
// never spliced into code.
async function _pageFileParts(root, sessionJson, doctypeName, script) {
  const decl = _embedDeclaration(sessionJson);
  const pieces = [];
  if (script) {
    const el = root.querySelector('script[src="' + _MAIN_SCRIPT_FILE + '"]');
    if (!el) throw new PageNotCopied('the page’s script element was lost while copying the page');
    const marker = _pieceMarker();
    el.removeAttribute('src');
    // The page defers the file from its head; a script inline cannot wait for the markup, so the
    // file's text runs at the end of the body, after the session's declaration.
    el.removeAttribute('defer');
    const body = root.querySelector('body');
    if (!body) throw new PageNotCopied('the page’s body was lost while copying the page');
    body.appendChild(el);
    el.textContent = marker;
    pieces.push({ marker, part: script });
  }
  for (const s of root.querySelectorAll('script')) {
    const t = s.textContent;
    const d = findEmbedDecl(t);
    if (!d) continue;
    const marker = _pieceMarker();
    s.textContent = _spliceAt(t, d.start, d.end, marker);
    pieces.push({ marker, part: decl });
    await _letScriptRun(root, [t], [t.slice(0, d.start), decl, t.slice(d.end)]);
    break;
  }
  let html = _withoutDeviceSecrets('<!DOCTYPE ' + (doctypeName || 'html') + '>\n' + root.outerHTML);
  if (pieces.length < (script ? 2 : 1)) {   // no declaration in a script of its own: one in the markup
    const d = findEmbedDecl(html);
    if (!d) throw new PageNotCopied('this page has no session slot');
    const marker = _pieceMarker();
    html = _spliceAt(html, d.start, d.end, marker);
    pieces.push({ marker, part: decl });
  }
  for (const p of pieces) {
    p.at = html.indexOf(p.marker);
    if (p.at < 0) throw new PageNotCopied('a piece of the page was lost while copying it');
  }
  pieces.sort((a, b) => a.at - b.at);
  const parts = [];
  let from = 0;
  for (const p of pieces) {
    parts.push(html.slice(from, p.at), p.part);
    from = p.at + p.marker.length;
  }
  parts.push(html.slice(from));
  return parts;
}

// The security policy's source that lets an inline script of the text `pieces` join run. A page
// that is not a secure one has no digest of the engine's, and takes the slower one of its own.
async function _scriptHash(pieces) {
  const bytes = await new Blob(pieces).arrayBuffer();
  const digest = window.crypto && crypto.subtle ? new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)) : sha256(new Uint8Array(bytes));
  return '\'sha256-' + btoa(String.fromCharCode(...digest)) + '\'';
}

// The copy's policy lets the script whose text was `was` run as `now` instead: no inline script
// runs in a page file but those its policy names by their hashes.
async function _letScriptRun(root, was, now) {
  const meta = root.querySelector('meta[http-equiv="Content-Security-Policy" i]');
  if (!meta) return;
  const policy = meta.getAttribute('content') || '';
  const script = /(^|;)\s*script-src(?=[\s;]|$)([^;]*)/i.exec(policy);
  if (!script || /'unsafe-inline'/i.test(script[2])) return;
  const [old, fresh] = await Promise.all([_scriptHash(was), _scriptHash(now)]);
  const sources = script[2].split(/\s+/).filter(x => x && x !== old && x !== fresh);
  const at = script.index + script[1].length;
  meta.setAttribute('content', policy.slice(0, at) + ' script-src ' + [...sources, fresh].join(' ') + policy.slice(at + script[0].length - script[1].length));
}

// The page file's record: the backup's, then the version and the save time.
export function _pageFileRecord() {
  return sessionRecordOrdered({ view: true }, _BACKUP_LEAD, ['_v', '_savedAt']);
}

// The page loads its main script from this file (tools/build-www writes it); a page file carries
// the script's text inline instead, so that it opens from disk on its own.
const _MAIN_SCRIPT_FILE = 'app.js';

// The main script's element text in a page file (a line feed either side of the script), as a
// Blob, or null when the page holds its script inline already (a page file has no such element).
// The script is read once, from the copy this page ran (the browser's cache or the service worker
// answers), and kept as bytes: the page's own code, never a place for the device's secrets.
let _mainScriptBlob = null;
async function _mainScriptPart(root) {
  if (!root.querySelector('script[src="' + _MAIN_SCRIPT_FILE + '"]')) return null;
  if (!_mainScriptBlob) {
    const res = await _ownFile(_MAIN_SCRIPT_FILE, 'the page’s script');
    _mainScriptBlob = new Blob(['\n', await res.blob(), '\n']);
  }
  return _mainScriptBlob;
}

// The page's font files (fonts/…, tools/build-www) cannot be reached from a file opened from disk:
// the copy carries the Latin faces of #fontFaces inline as data: URLs (the symbols' faces are
// inline already) and leaves out the files' preloads and #fontFacesMore, whose extended-Latin
// letters fall back to the system's faces. The files are read again as the page loaded them, and
// encoded once for the page's life: every later save takes the same text (a read that failed is
// tried again).
let _inlineFacesMemo = null;
async function _inlineFontFaces(root) {
  const more = root.querySelector('#fontFacesMore');
  if (more) more.remove();
  for (const link of root.querySelectorAll('link[rel="preload"][as="font"]')) link.remove();
  const faces = root.querySelector('#fontFaces');
  if (!faces) return;
  const text = faces.textContent;
  if (!_inlineFacesMemo || _inlineFacesMemo.from !== text) {
    const memo = { from: text, inline: _fontFacesInline(text) };
    _inlineFacesMemo = memo;
    memo.inline.catch(() => { if (_inlineFacesMemo === memo) _inlineFacesMemo = null; });
  }
  faces.textContent = await _inlineFacesMemo.inline;
}

// A style sheet's text with each of its fonts/….woff2 files as a data: URL.
async function _fontFacesInline(text) {
  const urls = [...new Set(Array.from(text.matchAll(/url\((fonts\/[\w.-]+\.woff2)\)/g), m => m[1]))];
  const data = await Promise.all(urls.map(async u => {
    const res = await _ownFile(u, 'the page’s font ' + u);
    const bytes = new Uint8Array(await res.arrayBuffer());
    let bin = '';
    for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return 'data:font/woff2;base64,' + btoa(bin);
  }));
  return urls.reduce((t, u, i) => t.split('url(' + u + ')').join('url(' + data[i] + ')'), text);
}

// Resolves as the hand-over does (see _downloadBlob), or once a failure is told.
export async function saveSessionHtml() {
  let parts;
  try {
    const doctype = document.doctype ? document.doctype.name : 'html';
    const root = _savedCopyRoot();
    const record = JSON.stringify(_pageFileRecord());
    await _inlineFontFaces(root);
    parts = await _pageFileParts(root, record, doctype, await _mainScriptPart(root));
  } catch (e) {
    if (e instanceof PageNotCopied || e instanceof RangeError) {
      toast('Couldn’t build the app file: ' + String(e.message).slice(0, 80) + '. Use ⬇ Save → Data backup instead.', 'err', 7000);
    } else {
      reportFault('saving the app file', e);
    }
    return;
  }
  return downloadBlob(new Blob(parts, { type: 'text/html' }),
    fileName(liveSessionName(), 'Quorvel', '.html'),
    'Saved as HTML — open that file to restore this session' + _fileCapsNote());
}
