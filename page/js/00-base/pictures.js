// A picture file judged by what it will cost to decode, before any decoder sees it: the model's
// walk over its bytes (page/js/model/pictures.js), fed from the file in windows. The import of
// photos and the printouts' logo both ask here.

import { reportFault } from './faults.js';
import { SVG_LIMITS, isSvgHead, namedDrawing, pictureRefusalText, pictureSizeSteps, sizeVerdict, svgVerdict } from '../model/pictures.js';

// Reads `n` bytes of a file at `at`, a window of 64 KiB at a time: walking a header in small
// steps reads the file a few times only.
function _fileWindow(file) {
  let from = 0, bytes = new Uint8Array(0);
  return async (at, n) => {
    if (at < from || at + n > from + bytes.length) {
      from = at;
      bytes = new Uint8Array(await file.slice(at, at + Math.max(n, 65536)).arrayBuffer());
    }
    return bytes.subarray(at - from, at - from + n);
  };
}

/**
 * The verdict on a picture file (see _pictureVerdict of the model): null when it may be decoded
 * (or its bytes do not tell: the decoder then judges it), else what makes it too costly.
 */
export async function _pictureFileVerdict(file, maxPixels) {
  const read = _fileWindow(file);
  const head = await read(0, 65536);
  // A drawing by its name or type is drawn as one by the engine, whatever its first bytes say.
  if (namedDrawing(file) || isSvgHead(head)) {
    return svgVerdict(file.size > SVG_LIMITS.bytes ? null : new Uint8Array(await file.arrayBuffer()), file.size, maxPixels);
  }
  const steps = pictureSizeSteps(head.subarray(0, 32), file.size);
  for (let r = steps.next(); ;) {
    if (r.done) return sizeVerdict(r.value, maxPixels);
    r = steps.next(await read(r.value[0], r.value[1]));
  }
}

/**
 * The sentence that refuses a picture named `name` ("Couldn’t use …", ending in what to do
 * instead: save a smaller copy and `verb` that), or '' when it may be decoded. A read that fails
 * leaves the judging to the decoder.
 */
export async function pictureRefusal(file, name, maxPixels, verb) {
  let verdict = null;
  try {
    verdict = await _pictureFileVerdict(file, maxPixels);
  } catch (e) {
    // A file that cannot be read (a DOMException: gone, or refused) is left to the decoder.
    if (!(e instanceof DOMException)) reportFault('checking the picture', e);
  }
  if (!verdict) return '';
  return 'Couldn’t use "' + name + '": ' + pictureRefusalText(verdict, maxPixels) +
    (verdict.svg ? '. Save it as a PNG or JPEG and ' : '. Save a smaller copy and ') + verb + ' that.';
}
