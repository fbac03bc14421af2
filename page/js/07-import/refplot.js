// The reference plot of the Mic Positions tab: an existing mic plot, as a picture or a PDF, that
// the photo analysis reads first and sends along with every batch of photos.

import { toast } from '../00-base/toasts.js';
import { pdfWithoutMetadata } from '../model/pdf-metadata.js';
import { _imageFileForApi } from './prepare.js';

export let refPlotBase64 = null;
export let refPlotMimeType = 'image/jpeg';
const _REF_PLOT_MAX = 2000;

export function _isPdfFile(file) {
  return String(file.type || '').toLowerCase() === 'application/pdf' || /\.pdf$/i.test(String(file.name || ''));
}

// A PDF's bytes as they go to the model service, in base64: its metadata blanked (who wrote it,
// with what, under which title), the rest as it was.
export function _pdfDataForService(base64) {
  return btoa(pdfWithoutMetadata(atob(base64)));
}

export function _readDataUrl(file) {
  return new Promise((resolve, reject) => {
    const r = new FileReader();
    r.onload = () => resolve(String(r.result || ''));
    r.onerror = () => reject(r.error || new Error('read failed'));
    r.readAsDataURL(file);
  });
}

function _showRefPreview(name, thumb) {
  const img = document.getElementById('refPlotThumb');
  if (img) {
    if (thumb) { img.src = thumb; img.hidden = false; } else { img.removeAttribute('src'); img.hidden = true; }
  }
  const label = document.getElementById('refPlotName');
  if (label) label.textContent = (thumb ? '✓ ' : '📄 ') + name;
  const row = document.getElementById('refPlotPreview');
  if (row) row.hidden = false;
  const clear = document.getElementById('clearRefBtn');
  if (clear) clear.hidden = false;
}

export async function loadRefPlot(event) {
  const input = event && event.target;
  const file = input && input.files && input.files[0];
  if (!file) return;
  const name = file.name || '';
  if (_isPdfFile(file)) {
    let data;
    try {
      const url = await _readDataUrl(file);
      data = _pdfDataForService(url.slice(url.indexOf(',') + 1));
    } catch (e) {
      if (!(e instanceof DOMException)) throw e;   // the file could not be read
      toast('Couldn\'t read "' + name + '".', 'err', 8000);
      return;
    }
    // A PDF begins with "%PDF-"; anything else would only fail at the model service.
    let head;
    try { head = atob(data.slice(0, 8)); } catch (e) { head = ''; }
    if (!head.startsWith('%PDF-')) {
      toast('Couldn\'t read "' + name + '" as a PDF.', 'err', 8000);
      return;
    }
    refPlotBase64 = data;
    refPlotMimeType = 'application/pdf';
    _showRefPreview(name, null);
    return;
  }
  try {
    const img = await _imageFileForApi(file, _REF_PLOT_MAX);
    refPlotBase64 = img.base64;
    refPlotMimeType = img.mimeType;
    _showRefPreview(name, img.dataUrl);
  } catch (e) {
    toast(e && e.message ? e.message : String(e), 'err', 8000);
  }
}

export function clearRefPlot() {
  refPlotBase64 = null;
  const row = document.getElementById('refPlotPreview');
  if (row) row.hidden = true;
  const clear = document.getElementById('clearRefBtn');
  if (clear) clear.hidden = true;
  const input = document.getElementById('refPlotInput');
  if (input) input.value = '';
}

function _refPlotBlock() {
  if (refPlotMimeType === 'application/pdf') {
    return { type: 'document', source: { type: 'base64', media_type: 'application/pdf', data: refPlotBase64 }, title: 'Reference mic plot' };
  }
  return { type: 'image', source: { type: 'base64', media_type: refPlotMimeType, data: refPlotBase64 } };
}

export function getRefPlotContent() {
  if (!refPlotBase64) return null;
  return [
    { type: 'text', text: 'REFERENCE MIC PLOT DIAGRAM: This is the actual mic plot layout for this session. Study all labeled mic positions carefully and use them to calibrate estimates from the stage photos. Stage-left = left in diagram.' },
    _refPlotBlock(),
  ];
}
