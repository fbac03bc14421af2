// A picture prepared once into the JPEG that goes to the model service: at most 1568 pixels on its
// longer side, over white. HEIC photos the engine cannot decode are converted by the HEIC decoder,
// loaded on first use.

import { pictureRefusal } from '../00-base/pictures.js';
import { toast } from '../00-base/toasts.js';
import { isServed } from '../00-base/env.js';
import { PICTURE_MAX_PIXELS } from '../model/pictures.js';
import { num } from '../model/values.js';
import { _fileHead, _isHeicHead } from './file-kinds.js';

export const _VISION_MAX = 1568;
const _PREPARED_QUALITY = 0.9;
const _HEIC_QUALITY = 0.92;
export let _heicLib = null;
const _HEIC_ADVICE = 'Open Quorvel in Safari, or export it as JPEG (iPhone: Settings → Camera → Formats → Most Compatible).';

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
    const url = URL.createObjectURL(file);
    const img = new Image();
    const done = ok => { URL.revokeObjectURL(url); resolve(ok ? img : null); };
    img.onload = () => done(img.naturalWidth > 0 && img.naturalHeight > 0);
    img.onerror = () => done(false);
    img.src = url;
  });
}

/** What the import throws for a file it cannot take as a picture; its message is the user's notice. */
export class PictureRefused extends Error {}

/** Throws the import's message when a picture would cost more to decode than it may. */
async function _checkPictureSize(file, name) {
  const refusal = await pictureRefusal(file, name, PICTURE_MAX_PIXELS, 'add');
  if (refusal) throw new PictureRefused(refusal);
}

export function _notAnImageText(name) { return 'Couldn\'t read "' + name + '" as an image — use a JPG, PNG or PDF.'; }

export async function _imageFileForApi(file, limit = _VISION_MAX, noConvert = false) {
  const name = (file && file.name) || '';
  let head;
  try { head = await _fileHead(file, 24); } catch (e) {
    if (!(e instanceof DOMException)) throw e;
    throw new PictureRefused('Couldn\'t read "' + name + '".');
  }
  await _checkPictureSize(file, name);
  const img = await _decodePicture(file);
  if (img) return _encodeFitted(img, img.naturalWidth, img.naturalHeight, limit, _PREPARED_QUALITY);

  if (!_isHeicHead(head, name)) throw new PictureRefused(_notAnImageText(name));
  if (noConvert) throw new PictureRefused('Couldn\'t read "' + name + '" in this browser — it\'s an iPhone HEIC photo. ' + _HEIC_ADVICE);
  toast('Converting iPhone photo "' + name + '"…', 'info', 2500);
  try {
    const jpeg = await _heicToJpeg(file);
    const prepared = await _imageFileForApi(jpeg, limit, true);
    prepared.name = name;
    return prepared;
  } catch (e) {
    throw new PictureRefused('Couldn\'t convert "' + name + '" (an iPhone HEIC photo) in this browser. ' + _HEIC_ADVICE);
  }
}

async function _heicToJpeg(file) {
  if (!isServed()) throw new Error('HEIC decoder needs the hosted app');
  if (!_heicLib) {
    _heicLib = import('./heic-to.js').catch(e => { _heicLib = null; throw e; });
  }
  const lib = await _heicLib;
  const blob = await lib.heicTo({ blob: file, type: 'image/jpeg', quality: _HEIC_QUALITY });
  const base = (file && file.name) ? file.name.replace(/\.(heic|heif|jpg|jpeg)$/i, '') : 'photo';
  return new File([blob], base + '.jpg', { type: 'image/jpeg' });
}
