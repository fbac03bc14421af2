// Media intake: files dropped or picked on the import dialog are sorted into images and videos
// by what they are (file-kinds.js); every image is prepared once (prepare.js) and joins the media
// library, a video joins it at once, and a dropped workbook goes to the table import instead.

import { reportFault } from '../00-base/faults.js';
import { toast } from '../00-base/toasts.js';
import { plural } from '../model/values.js';
import { isSheetName } from './docs-sheets.js';
import { importTableFile } from './docs-table.js';
import { _judgeFile } from './file-kinds.js';
import { _addUnreadableVideo, _libraryRenderTimer, _setLibraryRenderTimer, addVideoItem, clearMedia, renderMediaLibrary } from './library.js';
import { PictureRefused, _VISION_MAX, _imageFileForApi, _notAnImageText } from './prepare.js';
import { _itemIdCounter, _setItemIdCounter, mediaItems } from './state.js';

// Each file goes on as soon as it is judged, so that photos are prepared side by side; the files
// that are neither pictures nor videos by name are named in one notice once all are judged.
export function handleFileList(files) {
  let list = Array.from(files || []);
  // A dropped workbook goes to the table import (the documents tab) instead of the photos.
  const sheet = list.find(f => isSheetName(f));
  if (sheet) {
    importTableFile({ target: { files: [sheet] } });
    list = list.filter(f => f !== sheet);
    if (!list.length) return;
  }
  const skipped = new Array(list.length).fill(null);
  Promise.all(list.map((file, i) => _judgeFile(file).catch(e => { reportFault('looking into ' + ((file && file.name) || 'the file'), e); return null; }).then(kind => {
    if (kind === 'image') addImageItem(file);
    else if (kind === 'video') addVideoItem(file);
    else if (kind === 'not-image') toast(_notAnImageText((file && file.name) || ''), 'err', 8000);
    else if (kind === 'not-video') _addUnreadableVideo(file);
    else skipped[i] = (file && file.name) || 'file';
  }))).then(() => {
    const names = skipped.filter(n => n !== null);
    if (names.length) {
      toast('Skipped ' + plural(names.length, 'unsupported file') + ': ' + names.slice(0, 3).join(', ') +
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

// While several photos are being prepared the library is redrawn at most every 300 ms, and at
// once when the last one is ready: every redraw repaints the whole dialog over its blurred
// backdrop, which costs as much as preparing a photo where the engine paints without a GPU.
let _imagesPreparing = 0;
const _LIBRARY_BURST_MS = 300;

function _renderAfterJoin() {
  if (_imagesPreparing === 0) { renderMediaLibrary(); return; }
  if (_libraryRenderTimer === null) _setLibraryRenderTimer(setTimeout(renderMediaLibrary, _LIBRARY_BURST_MS));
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
    if (e instanceof PictureRefused) toast(e.message, 'err', 8000);
    else reportFault('adding ' + (name || 'the picture'), e);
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

export function wireDropZone() {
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
