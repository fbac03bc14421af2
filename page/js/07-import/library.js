// The media library: photos and videos of the photo tabs, each with the frames that will be sent.
// A video gives five frames as soon as its length is known; more are taken by scrubbing and
// Capture. Frames are encoded once, when taken, and kept as JPEG text.

import { resetAiStatus } from '../06-ai/status.js';
import { escHtml } from '../model/text.js';
import { plural, num } from '../model/values.js';
import { _applyImportVisibility } from './dialog.js';
import { _VISION_MAX, _encodeFitted } from './prepare.js';
import { _importRunning } from './runs.js';
import { _PHOTO_TABS, _itemIdCounter, _setItemIdCounter, detectedSketch, mediaItems, setDetectedLayout, setDetectedMics, setMediaItems } from './state.js';

const _AUTO_FRAMES = 5;
const _MIN_AUTO_SECONDS = 0.5;
const _AUTO_QUALITY = 0.82;
const _CAPTURE_QUALITY = 0.85;

export function fmtTime(seconds) {
  const s = Math.max(0, Math.floor(num(seconds, 0)));
  const m = Math.floor(s / 60);
  const r = s % 60;
  return m + ':' + (r < 10 ? '0' : '') + r;
}

function _findMedia(id) { return mediaItems.find(it => it.id === id) || null; }

function _videoFrame(item, time, quality) {
  const v = item.videoEl;
  const img = _encodeFitted(v, v.videoWidth, v.videoHeight, _VISION_MAX, quality);
  return { base64: img.base64, mimeType: 'image/jpeg', thumb: img.dataUrl, label: item.name + ' @' + fmtTime(time) };
}

function _newVideoItem(file, url, v) {
  return { id: _setItemIdCounter(_itemIdCounter + 1), name: (file && file.name) || '', type: 'video', frames: [], videoURL: url, videoEl: v, duration: 0, _extractRun: 0 };
}

// A video the engine could not load keeps its card, without frames, saying so.
function _videoFailed(item) {
  console.warn('Video failed to load:', item.name);
  item.frames = [];
  item._failed = true;
  renderMediaLibrary();
}

export function addVideoItem(file) {
  const url = URL.createObjectURL(file);
  const v = document.createElement('video');
  v.muted = true;
  v.playsInline = true;
  v.setAttribute('playsinline', '');
  v.preload = 'metadata';
  v.src = url;
  const item = _newVideoItem(file, url, v);
  mediaItems.push(item);
  renderMediaLibrary();
  v.addEventListener('loadedmetadata', () => {
    item.duration = v.duration;
    autoExtractFrames(item, _AUTO_FRAMES, renderMediaLibrary);
  }, { once: true });
  v.addEventListener('error', () => _videoFailed(item), { once: true });
}

// A file named as a video whose bytes are no video: its card says it failed to load, and the
// bytes never reach the media decoder.
export function _addUnreadableVideo(file) {
  const item = _newVideoItem(file, null, null);
  mediaItems.push(item);
  _videoFailed(item);
}

function autoExtractFrames(item, count, done) {
  const v = item && item.videoEl;
  if (!v || !Number.isFinite(v.duration) || v.duration < _MIN_AUTO_SECONDS) {
    if (done) done();
    return;
  }
  const run = ++item._extractRun;
  const times = [];
  for (let k = 0; k < count; k++) times.push(v.duration * (k + 0.5) / count);
  item.frames = [];
  let i = 0;
  const next = () => {
    if (item._extractRun !== run) return;
    if (i >= times.length) { if (done) done(); return; }
    const t = times[i];
    v.onseeked = () => {
      if (item._extractRun !== run) return;
      v.onseeked = null;
      try { item.frames.push(_videoFrame(item, t, _AUTO_QUALITY)); } catch (e) { console.warn('Frame not taken:', item.name, e); }
      i += 1;
      next();
    };
    v.currentTime = t;
  };
  next();
}

export function captureFrameFromItem(id) {
  const item = _findMedia(id);
  if (!item || !item.videoEl) return;
  try { item.frames.push(_videoFrame(item, item.videoEl.currentTime, _CAPTURE_QUALITY)); } catch (e) { console.warn('Frame not taken:', item.name, e); }
  renderMediaLibrary();
}

export function scrubItem(id, percent) {
  const item = _findMedia(id);
  if (!item || !item.videoEl || !Number.isFinite(item.videoEl.duration)) return;
  const t = num(percent, 0) / 100 * item.videoEl.duration;
  item.videoEl.currentTime = t;
  const reading = document.getElementById('scrubTime_' + id);
  if (reading) reading.textContent = fmtTime(t) + ' / ' + fmtTime(item.duration);
}

export function removeMediaItem(id) {
  const i = mediaItems.findIndex(it => it.id === id);
  if (i < 0) return;
  const item = mediaItems[i];
  if (item.videoURL) URL.revokeObjectURL(item.videoURL);
  mediaItems.splice(i, 1);
  renderMediaLibrary();
}

export function reExtractFrames(id) {
  const item = _findMedia(id);
  if (!item) return;
  autoExtractFrames(item, _AUTO_FRAMES, renderMediaLibrary);
}

export function clearMedia() {
  for (const item of mediaItems) if (item.videoURL) URL.revokeObjectURL(item.videoURL);
  setMediaItems([]);
  renderMediaLibrary();
  for (const tab of _PHOTO_TABS) resetAiStatus(tab);
  setDetectedMics([]);
  setDetectedLayout([]);
  detectedSketch.mics = [];
  detectedSketch.sections = [];
}

export function getAllFrames() {
  const out = [];
  for (const item of mediaItems) for (const f of item.frames) out.push(f);
  return out;
}

// The name a picture's or a video's frames go to the model service under: its kind and place in
// the library ("photo 1", "video 2"), never the file's own name, which stays on the device.
export function _sourceName(item) {
  return (item.type === 'video' ? 'video ' : 'photo ') + (mediaItems.indexOf(item) + 1);
}

export function sampleFrames(limit) {
  const sources = mediaItems.filter(it => it.frames && it.frames.length);
  const out = [];
  for (let k = 0; out.length < limit; k++) {
    let took = false;
    for (const item of sources) {
      if (out.length >= limit) break;
      if (k < item.frames.length) {
        out.push(Object.assign({}, item.frames[k], { sourceName: _sourceName(item) }));
        took = true;
      }
    }
    if (!took) break;
  }
  return out;
}

function _mediaCard(item) {
  const name = escHtml(item.name);
  const n = item.frames.length;
  const meta = item.type === 'video'
    ? '<span style="color:var(--accent2)">🎬 Video</span> · ' + plural(n, 'frame')
    : '<span style="color:var(--accent)">🖼 Image</span>';
  const thumbs = n
    ? item.frames.map((f, i) => '<img class="media-item-thumb" decoding="async" data-frame="' + item.id + ':' + i + '" title="' + escHtml(f.label) +
        '" alt="' + escHtml(f.label) + '">').join('')
    : '<span class="media-item-meta">' + (item._failed ? 'Video failed to load' : 'Extracting frames…') + '</span>';
  let html = '<div class="media-item"><div class="media-item-col"><div class="media-item-row">' +
    '<div class="media-item-info"><div class="media-item-name" title="' + name + '">' + name + '</div>' +
    '<div class="media-item-meta">' + meta + '</div></div>' +
    '<div class="media-item-thumb-area">' + thumbs + '</div>' +
    '<div class="media-item-actions"><button type="button" class="btn" style="color:var(--accent3);padding:2px 7px" title="Remove" aria-label="Remove ' +
    name + '" data-command="removeMediaItem" data-arg="' + item.id + '">✕</button></div></div>';
  if (item.type === 'video') {
    html += '<div class="media-item-video-controls"><label for="scrub_' + item.id + '">Scrub:</label>' +
      '<input type="range" id="scrub_' + item.id + '" min="0" max="100" step="1" value="0" data-input="scrubItem" data-arg="' + item.id + '">' +
      '<span class="media-item-meta media-item-time" id="scrubTime_' + item.id + '">0:00 / ' + fmtTime(item.duration) + '</span>' +
      '<button type="button" class="btn" style="color:var(--accent2);font-size:10px;padding:2px 7px" data-command="captureFrameFromItem" data-arg="' + item.id + '">📷 Capture</button>' +
      '<button type="button" class="btn" style="font-size:10px;padding:2px 7px" data-command="reExtractFrames" data-arg="' + item.id + '">⚡ Re-extract</button></div>';
  }
  return html + '</div></div>';
}

export function renderMediaLibrary() {
  if (_libraryRenderTimer !== null) { clearTimeout(_libraryRenderTimer); _setLibraryRenderTimer(null); }
  const sources = mediaItems.length;
  const frames = getAllFrames().length;
  _applyImportVisibility();
  const label = document.getElementById('mediaLibraryLabel');
  if (label) label.textContent = plural(sources, 'source') + ' · ' + plural(frames, 'frame');
  const badge = document.getElementById('totalFramesBadge');
  if (badge) badge.textContent = plural(frames, 'frame') + ' ready';
  for (const tab of _PHOTO_TABS) {
    const b = document.getElementById('btnAnalyse-' + tab);
    if (b) b.disabled = frames === 0 || _importRunning[tab];
  }
  const grid = document.getElementById('mediaGrid');
  if (!grid) return;
  if (!sources) { grid.innerHTML = '<div class="media-empty">No media added yet</div>'; return; }
  grid.replaceChildren(...mediaItems.map(_mediaCardElement));
}

// The card of an item as an element. A photo's card never changes, so it is made once and kept
// (its thumbnail is not decoded again on every redraw); a video's card is drawn afresh each time,
// with its slider back at the start.
function _mediaCardElement(item) {
  if (item.type === 'image' && item._card) return item._card;
  const t = document.createElement('template');
  t.innerHTML = _mediaCard(item);
  const card = t.content.firstElementChild;
  for (const img of card.querySelectorAll('img[data-frame]')) _thumbWhenSeen(img);
  if (item.type === 'image') item._card = card;
  return card;
}

// A thumbnail gets its picture only once it scrolls into the library's view (the browser's own
// lazy loading reaches far beyond the small grid and would decode every photo while others are
// still being prepared). The picture goes in through the property, never through the markup.
let _thumbObserver = null;

function _showThumb(img) {
  const [id, i] = img.dataset.frame.split(':').map(Number);
  const item = _findMedia(id);
  const f = item && item.frames[i];
  if (f) img.src = f.thumb;
}

function _thumbWhenSeen(img) {
  const grid = document.getElementById('mediaGrid');
  if (typeof IntersectionObserver !== 'function' || !grid) { _showThumb(img); return; }
  if (!_thumbObserver) {
    _thumbObserver = new IntersectionObserver(entries => {
      for (const e of entries) {
        if (!e.isIntersecting) continue;
        _thumbObserver.unobserve(e.target);
        _showThumb(e.target);
      }
    }, { root: grid, rootMargin: '60px' });
  }
  _thumbObserver.observe(img);
}

export function _imageBlock(frame) {
  return { type: 'image', source: { type: 'base64', media_type: frame.mimeType || 'image/jpeg', data: frame.base64 } };
}

export let _libraryRenderTimer = null;

export function _setLibraryRenderTimer(v) { _libraryRenderTimer = v; return v; }
