// Media intake: files dropped or picked on the import dialog are sorted into images and videos,
// judged by their first bytes as well as by their name, and every image is prepared once into the
// JPEG that later goes to the model service (at most 1568 pixels on its longer side, over white).
// HEIC photos the engine cannot decode are converted by the HEIC decoder, loaded on first use.
//
// The first bytes decide what reaches a decoder: a file named or typed as a picture or a video
// goes to the engine's picture or media decoders (in the desktop program a media framework that
// tells formats by their content, whatever the name says) and to the HEIC decoder only when its
// bytes begin like a picture or a video. A file whose name promises one but whose bytes are
// something else (a document or program renamed, a damaged file) is answered with the message
// its kind is owed, without being decoded.

import { _isServed } from '../00-base/env.js';
import { _pictureRefusal } from '../00-base/pictures.js';
import { toast } from '../00-base/toasts.js';
import { PICTURE_MAX_PIXELS, _ascii, _startsWith, _svgKind } from '../model/pictures.js';
import { _plural, num } from '../model/values.js';
import { _isSheetName } from './docs-sheets.js';
import { importTableFile } from './docs-table.js';
import { _addUnreadableVideo, addVideoItem, clearMedia, renderMediaLibrary } from './library.js';
import { _itemIdCounter, _setItemIdCounter, mediaItems } from './state.js';

export const _VISION_MAX = 1568;
const _IMG_EXT = /\.(jpg|jpeg|png|gif|webp|heic|heif|bmp|tif|tiff|avif|svg)$/i;
const _VID_EXT = /\.(mp4|mov|m4v|webm|mkv|avi|3gp|hevc)$/i;
const _HEIC_BRANDS = ['heic', 'heix', 'hevc', 'hevx', 'heim', 'heis', 'mif1', 'msf1'];
const _PREPARED_QUALITY = 0.9;
const _HEIC_QUALITY = 0.92;
export let _heicLib = null;

const _HEIC_ADVICE = 'Open Quorvel in Safari, or export it as JPEG (iPhone: Settings → Camera → Formats → Most Compatible).';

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
  if (_startsWith(bytes, [0xFF, 0xD8, 0xFF]) || _startsWith(bytes, [0x89, 0x50, 0x4E, 0x47]) ||
      _ascii(bytes, 0, 4) === 'GIF8' || _ascii(bytes, 0, 2) === 'BM' ||
      _startsWith(bytes, [0x49, 0x49, 0x2A, 0x00]) || _startsWith(bytes, [0x4D, 0x4D, 0x00, 0x2A]) ||
      _startsWith(bytes, [0x00, 0x00, 0x01, 0x00]) || _startsWith(bytes, [0xFF, 0x0A]) ||
      (_ascii(bytes, 0, 4) === 'RIFF' && _ascii(bytes, 8, 4) === 'WEBP')) return 'image';
  const box = _ascii(bytes, 4, 4);
  if (box === 'ftyp') {
    const brand = _ascii(bytes, 8, 4).toLowerCase();
    return _HEIC_BRANDS.indexOf(brand) >= 0 || brand === 'avif' || brand === 'avis' ? 'image' : 'video';
  }
  if (['moov', 'mdat', 'wide', 'free', 'skip'].indexOf(box) >= 0) return 'video';
  if (_startsWith(bytes, [0x1A, 0x45, 0xDF, 0xA3]) || _ascii(bytes, 0, 4) === 'OggS' || _ascii(bytes, 0, 3) === 'FLV' ||
      (_ascii(bytes, 0, 4) === 'RIFF' && _ascii(bytes, 8, 3) === 'AVI') ||
      _startsWith(bytes, [0x00, 0x00, 0x01, 0xBA]) || _startsWith(bytes, [0x00, 0x00, 0x01, 0xB3]) ||
      _startsWith(bytes, [0x00, 0x00, 0x00, 0x01]) || _startsWith(bytes, [0x00, 0x00, 0x01])) return 'video';
  return _svgKind(_ascii(bytes, 0, bytes.length));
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
async function _judgeFile(file) {
  const byName = _mediaKind(file);
  if (!byName) return null;
  let byContent;
  try { byContent = await _fileContentKind(file); } catch (e) { return byName; }
  return byContent || 'not-' + byName;
}

// Each file goes on as soon as it is judged, so that photos are prepared side by side; the files
// that are neither pictures nor videos by name are named in one notice once all are judged.
export function handleFileList(files) {
  let list = Array.from(files || []);
  // A dropped workbook goes to the table import (the documents tab) instead of the photos.
  const sheet = list.find(f => _isSheetName(f));
  if (sheet) {
    importTableFile({ target: { files: [sheet] } });
    list = list.filter(f => f !== sheet);
    if (!list.length) return;
  }
  const skipped = new Array(list.length).fill(null);
  Promise.all(list.map((file, i) => _judgeFile(file).catch(() => null).then(kind => {
    if (kind === 'image') addImageItem(file);
    else if (kind === 'video') addVideoItem(file);
    else if (kind === 'not-image') toast(_notAnImageText((file && file.name) || ''), 'err', 8000);
    else if (kind === 'not-video') _addUnreadableVideo(file);
    else skipped[i] = (file && file.name) || 'file';
  }))).then(() => {
    const names = skipped.filter(n => n !== null);
    if (names.length) {
      toast('Skipped ' + _plural(names.length, 'unsupported file') + ': ' + names.slice(0, 3).join(', ') +
        ' — use photos (JPG/PNG/HEIC) or video (MP4/MOV)', 'err', 5000);
    }
  });
}

export function handleMediaFiles(event) {
  const input = event && event.target;
  if (!input) return;
  const files = Array.from(input.files || []);
  input.value = '';
  handleFileList(files);
}

export function addMoreMedia() {
  const input = document.getElementById('addMoreInput');
  if (input) input.click();
}

export function clearPhoto() { clearMedia(); }

export function _fitDims(width, height, limit = _VISION_MAX) {
  let w = Math.max(1, Math.trunc(num(width, 0)));
  let h = Math.max(1, Math.trunc(num(height, 0)));
  if (w > limit || h > limit) {
    if (w >= h) { h = Math.floor(h * limit / w + 0.5); w = limit; }
    else { w = Math.floor(w * limit / h + 0.5); h = limit; }
  }
  return { w: Math.max(1, w), h: Math.max(1, h) };
}

// Draws a picture or a video frame onto a white surface of the fitted size and encodes it as JPEG.
export function _encodeFitted(source, width, height, limit, quality) {
  const { w, h } = _fitDims(width, height, limit);
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  const g = c.getContext('2d');
  g.fillStyle = '#fff';
  g.fillRect(0, 0, w, h);
  g.drawImage(source, 0, 0, w, h);
  const dataUrl = c.toDataURL('image/jpeg', quality);
  c.width = c.height = 0;
  return { base64: dataUrl.slice(dataUrl.indexOf(',') + 1), mimeType: 'image/jpeg', dataUrl };
}

// Decodes a file as a picture; resolves with the image element, or null when the engine cannot.
function _decodePicture(file) {
  return new Promise(resolve => {
    let url;
    try { url = URL.createObjectURL(file); } catch (e) { resolve(null); return; }
    const img = new Image();
    const done = ok => { URL.revokeObjectURL(url); resolve(ok ? img : null); };
    img.onload = () => done(img.naturalWidth > 0 && img.naturalHeight > 0);
    img.onerror = () => done(false);
    img.src = url;
  });
}

/** Throws the import's message when a picture would cost more to decode than it may. */
async function _checkPictureSize(file, name) {
  const refusal = await _pictureRefusal(file, name, PICTURE_MAX_PIXELS, 'add');
  if (refusal) throw new Error(refusal);
}

export function _isHeicHead(bytes, name) {
  if (/\.(heic|heif)$/i.test(String(name || ''))) return true;
  if (!bytes) return false;
  const text = _ascii(bytes, 0, bytes.length);
  const at = text.indexOf('ftyp');
  return at >= 0 && _HEIC_BRANDS.indexOf(text.slice(at + 4, at + 8)) >= 0;
}

function _notAnImageText(name) { return 'Couldn\'t read "' + name + '" as an image — use a JPG, PNG or PDF.'; }

export async function _imageFileForApi(file, limit = _VISION_MAX, noConvert = false) {
  const name = (file && file.name) || '';
  let head;
  try { head = await _fileHead(file, 24); } catch (e) { throw new Error('Couldn\'t read "' + name + '".'); }
  await _checkPictureSize(file, name);
  const img = await _decodePicture(file);
  if (img) return _encodeFitted(img, img.naturalWidth, img.naturalHeight, limit, _PREPARED_QUALITY);

  if (!_isHeicHead(head, name)) throw new Error(_notAnImageText(name));
  if (noConvert) throw new Error('Couldn\'t read "' + name + '" in this browser — it\'s an iPhone HEIC photo. ' + _HEIC_ADVICE);
  try { toast('Converting iPhone photo "' + name + '"…', 'info', 2500); } catch (e) { /* notice only */ }
  try {
    const jpeg = await _heicToJpeg(file);
    const prepared = await _imageFileForApi(jpeg, limit, true);
    prepared.name = name;
    return prepared;
  } catch (e) {
    throw new Error('Couldn\'t convert "' + name + '" (an iPhone HEIC photo) in this browser. ' + _HEIC_ADVICE);
  }
}

async function _heicToJpeg(file) {
  if (!_isServed()) throw new Error('HEIC decoder needs the hosted app');
  if (!_heicLib) {
    _heicLib = import('./heic-to.js').catch(e => { _heicLib = null; throw e; });
  }
  const lib = await _heicLib;
  const blob = await lib.heicTo({ blob: file, type: 'image/jpeg', quality: _HEIC_QUALITY });
  const base = (file && file.name) ? file.name.replace(/\.(heic|heif|jpg|jpeg)$/i, '') : 'photo';
  return new File([blob], base + '.jpg', { type: 'image/jpeg' });
}

// While several photos are being prepared the library is redrawn at most every 300 ms, and at
// once when the last one is ready: every redraw repaints the whole dialog over its blurred
// backdrop, which costs as much as preparing a photo where the engine paints without a GPU.
let _imagesPreparing = 0;
export let _libraryRenderTimer = null;
export function _setLibraryRenderTimer(v) { _libraryRenderTimer = v; return v; }
const _LIBRARY_BURST_MS = 300;

function _renderAfterJoin() {
  if (_imagesPreparing === 0) { renderMediaLibrary(); return; }
  if (_libraryRenderTimer === null) _libraryRenderTimer = setTimeout(renderMediaLibrary, _LIBRARY_BURST_MS);
}

async function addImageItem(file) {
  const id = _setItemIdCounter(_itemIdCounter + 1);
  const name = (file && file.name) || '';
  _imagesPreparing += 1;
  let img;
  try {
    img = await _imageFileForApi(file, _VISION_MAX);
  } catch (e) {
    _imagesPreparing -= 1;
    if (_imagesPreparing === 0 && _libraryRenderTimer !== null) renderMediaLibrary();
    toast(e && e.message ? e.message : String(e), 'err', 8000);
    return false;
  }
  _imagesPreparing -= 1;
  mediaItems.push({
    id, name, type: 'image',
    frames: [{ base64: img.base64, mimeType: 'image/jpeg', thumb: img.dataUrl, label: name }],
    videoURL: null, videoEl: null,
  });
  _renderAfterJoin();
  return true;
}

export function _unlessAllFailed(results) {
  if (results.length && results.every(r => r.status === 'rejected')) {
    const reason = results[0].reason;
    if (reason instanceof Error && reason.message) throw reason;
    throw new Error(String(reason));
  }
  return results;
}

export function _wireDropZone() {
  const zone = document.getElementById('dropZone');
  if (!zone || zone._wired) return;
  zone._wired = true;
  zone.addEventListener('dragover', e => { e.preventDefault(); zone.classList.add('dragover'); });
  zone.addEventListener('dragleave', () => zone.classList.remove('dragover'));
  zone.addEventListener('drop', e => {
    e.preventDefault();
    zone.classList.remove('dragover');
    handleFileList(e.dataTransfer ? e.dataTransfer.files : []);
  });
}
