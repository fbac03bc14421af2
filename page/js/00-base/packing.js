// Link packing: a whole set-up travels in an address fragment as one format letter and a
// base64url body. "z" = raw DEFLATE of the UTF-8 JSON, "j" = the UTF-8 JSON itself.

export const LINK_MAX_INFLATED = 4194304;   // 4 MiB: a "z" body may inflate to this and no more

// A link whose body is beyond the cap: told as too large, not as damaged.
export class LinkTooLarge extends Error {
  constructor() { super('link too large'); this.name = 'LinkTooLarge'; }
}

// Bytes → base64url without "=" padding. Built in 32 KiB slices so that a large body never
// hits the argument limit of String.fromCharCode.
function _b64url(bytes) {
  const u8 = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes || []);
  let bin = '';
  for (let i = 0; i < u8.length; i += 32768) {
    bin += String.fromCharCode.apply(null, u8.subarray(i, i + 32768));
  }
  return btoa(bin).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// base64url → bytes. Throws on a character outside the alphabet or an impossible length
// (a remainder of 1 when divided by 4).
function _unb64url(text) {
  let s = String(text == null ? '' : text).replace(/-/g, '+').replace(/_/g, '/');
  s += '='.repeat((4 - s.length % 4) % 4);
  // atob would quietly skip white space; a link body never holds any.
  if (!/^[A-Za-z0-9+/]*={0,2}$/.test(s)) throw new Error('bad base64');
  const bin = atob(s);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

async function _readAllBytes(stream) {
  const buf = await new Response(stream).arrayBuffer();
  return new Uint8Array(buf);
}

// value → promise of its packed text. Rejects only when the value has no JSON form.
export async function packSession(value) {
  const json = JSON.stringify(value);
  if (typeof json !== 'string') throw new Error('nothing to pack');
  const bytes = new TextEncoder().encode(json);
  if (typeof CompressionStream === 'function') {
    try {
      const cs = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
      return 'z' + _b64url(await _readAllBytes(cs));
    } catch (e) {
      // An engine that knows no raw deflate refuses the format (or fails the stream): the plain form.
      if (!(e instanceof TypeError) && !(e instanceof DOMException)) throw e;
    }
  }
  return 'j' + _b64url(bytes);
}

// Compressed bytes go to the inflater this many at a time. One step inflates to at most about a
// thousand times as much (deflate's greatest ratio), and the next is given only once the last one's
// output has been read and counted: a link that would inflate to gigabytes is stopped within about
// a megabyte of the cap, having been neither inflated nor held whole.
const _LINK_INFLATE_STEP = 1024;

async function _inflateCapped(bytes, cap) {
  const stream = new DecompressionStream('deflate-raw');
  const writer = stream.writable.getWriter(), reader = stream.readable.getReader();
  const feeding = (async () => {
    for (let at = 0; at < bytes.length; at += _LINK_INFLATE_STEP) await writer.write(bytes.subarray(at, at + _LINK_INFLATE_STEP));
    await writer.close();
  })();
  // The reading below meets a failure of the feeding too; it is taken as the feeding's answer, so
  // that it is never an unhandled rejection, and raised after the reading.
  const fed = feeding.then(() => null, e => e);
  const chunks = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > cap) throw new LinkTooLarge();
      chunks.push(value);
    }
    const feedFailure = await fed;
    if (feedFailure) throw feedFailure;
  } catch (e) {
    // Both ends stop; a stream the failure already broke refuses, which settles all the same.
    Promise.allSettled([reader.cancel(), writer.abort()]);
    throw e;
  }
  const out = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) { out.set(c, at); at += c.length; }
  return out;
}

// packed text → promise of the JSON value.
export async function unpackSession(packed) {
  const text = String(packed == null ? '' : packed);
  const letter = text.charAt(0);
  const body = _unb64url(text.slice(1));   // decoding first: a bad body rejects whatever the letter
  let bytes;
  if (letter === 'z') {
    if (typeof DecompressionStream !== 'function') {
      const e = new Error('unsupported');
      e.unsupported = true;
      throw e;
    }
    bytes = await _inflateCapped(body, LINK_MAX_INFLATED);
  } else if (letter === 'j') {
    if (body.length > LINK_MAX_INFLATED) throw new LinkTooLarge();
    bytes = body;
  } else {
    throw new Error('unknown link format');
  }
  return JSON.parse(new TextDecoder('utf-8').decode(bytes));
}
