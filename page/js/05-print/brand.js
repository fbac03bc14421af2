// Printout branding: a name, a contact line and a logo that every printout carries in its
// header and footer. It belongs to the device (storage key "quorvel_brand"), never to a session.

import { reportFault } from '../00-base/faults.js';
import { pictureRefusal } from '../00-base/pictures.js';
import { storageRefused, deviceStore } from '../00-base/store.js';
import { toast } from '../00-base/toasts.js';
import { LOGO_MAX_PIXELS } from '../model/pictures.js';
import { textOf, escHtml } from '../model/text.js';
import { _PRINT_GREY, _PRINT_INK } from './common.js';
import { isObj } from '../model/values.js';

const _BRAND_KEY = 'quorvel_brand';
const _BRAND_NAME_MAX = 80;
const _BRAND_LINE_MAX = 120;
const _BRAND_FILE_MAX = 8388608;          // bytes of the chosen file
const _BRAND_PNG_MAX = 300000;            // characters of the PNG form before JPEG is tried
// The longest logo text read back: a 600 × 200 image in the stored forms stays well below it.
const _BRAND_LOGO_MAX = 1000000;
const _BRAND_LOGO_RE = /^data:image\/(?:png|jpeg);base64,[A-Za-z0-9+/=]+$/;

/** @typedef {{ name: string, line: string, logo: string }} PrintBrand */

function _brandLogoOk(v) {
  return typeof v === 'string' && v.length <= _BRAND_LOGO_MAX && _BRAND_LOGO_RE.test(v);
}

// The stored brand, cleaned; damaged or missing parts read as empty.
export function _brand() {
  let v;
  try { v = JSON.parse(deviceStore.get(_BRAND_KEY)); } catch (e) { v = null; }
  if (!isObj(v)) v = {};
  const text = (x, max) => (x === undefined || x === null ? '' : textOf(x)).slice(0, max);
  return {
    name: text(v.name, _BRAND_NAME_MAX),
    line: text(v.line, _BRAND_LINE_MAX),
    logo: _brandLogoOk(v.logo) ? v.logo : '',
  };
}

export function _brandSet() {
  const b = _brand();
  return !!(b.name || b.line || b.logo);
}

function _brandActive() {
  const b = _brand();
  return (b.name || b.line || b.logo) ? b : null;
}

function _brandStore(b) {
  deviceStore.set(_BRAND_KEY, JSON.stringify({ name: b.name, line: b.line, logo: b.logo }));
}

// Stores the details typed or removed; where the device refuses, the user is told.
function _brandKeep(b) {
  try { _brandStore(b); } catch (e) {
    toast('Couldn’t save your printout details (storage full?).', 'err', 4000);
  }
}

// The brand block that heads a printout, or "" without branding.
export function _printBrandHeader() {
  const b = _brandActive();
  if (!b) return '';
  let h = '<div class="qv-brand" style="display:flex;align-items:center;gap:10px;margin-bottom:6px">';
  if (b.logo) {
    h += '<img src="' + escHtml(b.logo) + '" alt="" style="display:block;max-height:38px;max-width:170px;' +
      'width:auto;height:auto;object-fit:contain">';
  }
  if (b.name || b.line) {
    h += '<div style="line-height:1.25">';
    if (b.name) h += '<div style="font-weight:700;font-size:12px;color:' + _PRINT_INK + ';letter-spacing:0">' + escHtml(b.name) + '</div>';
    if (b.line) h += '<div style="font-size:9px;color:' + _PRINT_GREY + ';letter-spacing:0">' + escHtml(b.line) + '</div>';
    h += '</div>';
  }
  return h + '</div>';
}

// The footer text of a printout: name and line joined by " · ", escaped; "" without them.
export function _printFooterBrand() {
  const b = _brandActive();
  if (!b) return '';
  return [b.name, b.line].filter(Boolean).map(escHtml).join(' · ');
}

export function saveBrand() {
  const b = _brand();
  const name = document.getElementById('brandName');
  const line = document.getElementById('brandLine');
  b.name = (name ? name.value : '').slice(0, _BRAND_NAME_MAX);
  b.line = (line ? line.value : '').slice(0, _BRAND_LINE_MAX);
  _brandKeep(b);
  syncBrandUI();
}

export function syncBrandUI() {
  const b = _brand();
  const name = document.getElementById('brandName');
  const line = document.getElementById('brandLine');
  if (name && document.activeElement !== name) name.value = b.name;
  if (line && document.activeElement !== line) line.value = b.line;
  const preview = document.getElementById('brandLogoPreview');
  if (preview) {
    if (b.logo) { preview.src = b.logo; preview.style.display = 'block'; }
    else { preview.removeAttribute('src'); preview.style.display = 'none'; }
  }
  const remove = document.getElementById('brandLogoRemove');
  if (remove) remove.style.display = b.logo ? '' : 'none';
  const hint = document.getElementById('brandHint');
  if (hint) hint.textContent = 'Printed at the top of every mic plot, input list and stage plot; name and line also go in the footer.';
}

export function pickBrandLogo() {
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = 'image/png,image/jpeg,image/webp,image/svg+xml';
  input.style.display = 'none';
  input.addEventListener('change', () => {
    const file = input.files && input.files[0];
    input.remove();
    if (file) _setBrandLogoFile(file);
  });
  document.body.appendChild(input);
  input.click();
}

// What a picked file that gives no logo throws: no picture, or one too large to keep.
class NotALogo extends Error {}

function _brandDecode(url) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new NotALogo('not an image'));
    img.src = url;
  });
}

// Size of the stored logo: within 600 × 200 px, never enlarged, at least 1 px each way.
function _brandLogoSize(w, h) {
  const W = w || 600, H = h || 200;
  const k = Math.min(1, 600 / W, 200 / H);
  return { w: Math.max(1, Math.round(W * k)), h: Math.max(1, Math.round(H * k)) };
}

function _brandCanvasUrl(img, size, type) {
  const c = document.createElement('canvas');
  c.width = size.w;
  c.height = size.h;
  const g = c.getContext('2d');
  if (type === 'image/jpeg') { g.fillStyle = '#fff'; g.fillRect(0, 0, size.w, size.h); }
  g.drawImage(img, 0, 0, size.w, size.h);
  return type === 'image/jpeg' ? c.toDataURL(type, 0.88) : c.toDataURL(type);
}

export async function _setBrandLogoFile(file) {
  if (!file || !(file.size <= _BRAND_FILE_MAX)) {
    toast('That image is too large. Use a logo under 8 MB.', 'err', 4000);
    return false;
  }
  // Measured before it is decoded: a small file may claim little and hold a gigabyte of pixels.
  const refusal = await pictureRefusal(file, file.name || 'that image', LOGO_MAX_PIXELS, 'choose');
  if (refusal) {
    toast(refusal, 'err', 8000);
    return false;
  }
  let url = null;
  try {
    url = URL.createObjectURL(file);
    const img = await _brandDecode(url);
    const size = _brandLogoSize(img.naturalWidth, img.naturalHeight);
    let data = _brandCanvasUrl(img, size, 'image/png');
    if (data.length > _BRAND_PNG_MAX) data = _brandCanvasUrl(img, size, 'image/jpeg');
    if (!_brandLogoOk(data)) throw new NotALogo('not storable');
    const b = _brand();                     // read now: name and line typed meanwhile survive
    b.logo = data;
    _brandStore(b);
    syncBrandUI();
    toast('Logo saved for your printouts.', 'ok', 2500);
    return true;
  } catch (e) {
    if (storageRefused(e)) toast('Couldn’t keep the logo: this device’s storage is full.', 'err', 4000);
    else if (e instanceof NotALogo || e instanceof DOMException) toast('Couldn’t read that image. Try a PNG or JPEG.', 'err', 4000);
    else reportFault('adding the logo', e);
    return false;
  } finally {
    if (url) URL.revokeObjectURL(url);
  }
}

export function removeBrandLogo() {
  const b = _brand();
  b.logo = '';
  _brandKeep(b);   // refused: the row shows what storage holds
  syncBrandUI();
}
