// What a picked or dropped file is: its name and type, confirmed by its first bytes (read once and
// kept, for the sorting and the preparation both): a picture, a video, an iPhone HEIC photo.
//
// The first bytes decide what reaches a decoder: a file named or typed as a picture or a video
// goes to the engine's picture or media decoders (in the desktop program a media framework that
// tells formats by their content, whatever the name says) and to the HEIC decoder only when its
// bytes begin like a picture or a video. A file whose name promises one but whose bytes are
// something else (a document or program renamed, a damaged file) is answered with the message
// its kind is owed, without being decoded.

import { ascii, isSvgHead, namedDrawing, startsWith, svgKind } from '../model/pictures.js';

// The kinds of file the program opens (⬆ Load, File ▸ Open, a file given to the desktop program,
// a drop), by the endings of their names, as the refusal of any other names them.
export const OPENED_FILES = Object.freeze([
  Object.freeze({ kind: 'session', what: 'a Quorvel session', ends: Object.freeze(['json', 'html']) }),
  Object.freeze({ kind: 'list', what: 'an input list', ends: Object.freeze(['csv', 'tsv', 'tab']) }),
  Object.freeze({ kind: 'sheet', what: 'a workbook', ends: Object.freeze(['xlsx', 'xlsm', 'xlsb', 'xls', 'ods']) }),
]);

/** The kind a file's name says it is, of OPENED_FILES; '' for a name without an ending, null for an ending of none of them. */
export function openedKindOf(name) {
  const m = /\.([^./\\\s]{1,12})$/.exec(String(name || ''));
  if (!m) return '';
  const end = m[1].toLowerCase();
  const row = OPENED_FILES.find(r => r.ends.includes(end));
  return row ? row.kind : null;
}

/** What the program opens, as a refusal names it: "a Quorvel session (.json, .html), … or a workbook (…)". */
export function openedFilesText() {
  const each = OPENED_FILES.map(r => r.what + ' (' + r.ends.map(e => '.' + e).join(', ') + ')');
  return each.slice(0, -1).join(', ') + ' or ' + each[each.length - 1];
}

const _IMG_EXT = /\.(jpg|jpeg|png|gif|webp|heic|heif|bmp|tif|tiff|avif|svg)$/i;
const _VID_EXT = /\.(mp4|mov|m4v|webm|mkv|avi|3gp|hevc)$/i;
const _HEIC_BRANDS = ['heic', 'heix', 'hevc', 'hevx', 'heim', 'heis', 'mif1', 'msf1'];

export function _mediaKind(file) {
  const type = String((file && file.type) || '').toLowerCase();
  const name = String((file && file.name) || '');
  if (type.startsWith('image/') || ((type === '' || type === 'application/octet-stream') && _IMG_EXT.test(name))) return 'image';
  if (type.startsWith('video/') || (type === '' && _VID_EXT.test(name))) return 'video';
  return null;
}

// What the first bytes of a file hold: "image", "video", or null when they are neither a picture
// nor a video format that the engine may read (a PDF, a text, an archive, an empty file...);
// undefined when they end inside the prologue of what may be an SVG picture.
export function _contentKind(bytes) {
  if (!bytes || !bytes.length) return null;
  if (startsWith(bytes, [0xFF, 0xD8, 0xFF]) || startsWith(bytes, [0x89, 0x50, 0x4E, 0x47]) ||
      ascii(bytes, 0, 4) === 'GIF8' || ascii(bytes, 0, 2) === 'BM' ||
      startsWith(bytes, [0x49, 0x49, 0x2A, 0x00]) || startsWith(bytes, [0x4D, 0x4D, 0x00, 0x2A]) ||
      startsWith(bytes, [0x00, 0x00, 0x01, 0x00]) || startsWith(bytes, [0xFF, 0x0A]) ||
      (ascii(bytes, 0, 4) === 'RIFF' && ascii(bytes, 8, 4) === 'WEBP')) return 'image';
  const box = ascii(bytes, 4, 4);
  if (box === 'ftyp') {
    const brand = ascii(bytes, 8, 4).toLowerCase();
    return _HEIC_BRANDS.indexOf(brand) >= 0 || brand === 'avif' || brand === 'avis' ? 'image' : 'video';
  }
  if (['moov', 'mdat', 'wide', 'free', 'skip'].indexOf(box) >= 0) return 'video';
  if (startsWith(bytes, [0x1A, 0x45, 0xDF, 0xA3]) || ascii(bytes, 0, 4) === 'OggS' || ascii(bytes, 0, 3) === 'FLV' ||
      (ascii(bytes, 0, 4) === 'RIFF' && ascii(bytes, 8, 3) === 'AVI') ||
      startsWith(bytes, [0x00, 0x00, 0x01, 0xBA]) || startsWith(bytes, [0x00, 0x00, 0x01, 0xB3]) ||
      startsWith(bytes, [0x00, 0x00, 0x00, 0x01]) || startsWith(bytes, [0x00, 0x00, 0x01])) return 'video';
  return isSvgHead(bytes) ? 'image' : svgKind(ascii(bytes, 0, bytes.length));
}

// The first bytes of a file, read once: the sorting and the preparation both look at them.
const _fileHeads = new WeakMap();
const _HEAD_BYTES = 32;

// How far an SVG picture's prologue (declaration, comments, document type) is read.
const _MARKUP_HEAD_BYTES = 65536;

export async function _fileHead(file, n) {
  let head = _fileHeads.get(file);
  if (!head || head.length < n) {
    head = new Uint8Array(await file.slice(0, Math.max(n, _HEAD_BYTES)).arrayBuffer());
    _fileHeads.set(file, head);
  }
  return head.subarray(0, n);
}

// The kind of a file's content: its first 32 bytes, and when they open a markup prologue, as
// much of it as it takes to reach the root element (at most 64 KiB).
async function _fileContentKind(file) {
  let head = await _fileHead(file, _HEAD_BYTES);
  let kind = _contentKind(head);
  if (kind === undefined && head.length === _HEAD_BYTES) kind = _contentKind(await _fileHead(file, _MARKUP_HEAD_BYTES));
  return kind || null;
}

// Kind of a picked or dropped file from its name and type, confirmed by its content: "image" or
// "video" (the content decides between the two); "not-image" or "not-video" for a file named as
// one whose bytes are neither; null for a file whose name and type are neither. A file whose first
// bytes cannot be read goes on by its name, so that its preparation reports the read failure.
export async function _judgeFile(file) {
  const byName = _mediaKind(file);
  if (!byName) return null;
  // A drawing by its name or type goes to the drawing check whatever it begins with: the engine
  // draws it as one.
  if (namedDrawing(file)) return 'image';
  let byContent;
  try { byContent = await _fileContentKind(file); } catch (e) {
    if (!(e instanceof DOMException)) throw e;   // unreadable: judged by its name
    return byName;
  }
  return byContent || 'not-' + byName;
}

export function _isHeicHead(bytes, name) {
  if (/\.(heic|heif)$/i.test(String(name || ''))) return true;
  if (!bytes) return false;
  const text = ascii(bytes, 0, bytes.length);
  const at = text.indexOf('ftyp');
  return at >= 0 && _HEIC_BRANDS.indexOf(text.slice(at + 4, at + 8)) >= 0;
}
