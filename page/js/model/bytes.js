// Files as bytes: a text written into UTF-8 as it is made, byte arrays joined into one, and a zip
// archive of files stored as they are. The recording sessions' writers and the archive of an
// Ardour session folder are made with them.

/**
 * A file's UTF-8 bytes written as they are made: `put` takes a tagged template (w.put`<a id="${id}">`,
 * each value as String gives it); `parts()` gives what was written as byte arrays to be taken in
 * order (for a Blob or an archive), `bytes()` as one array. The texts are gathered a batch at a
 * time, joined, and the batch encoded (encodeInto) into pieces of memory that are filled in turn
 * and never copied: the first of `size` bytes, each further one half of all written so far. The
 * file's text is never made whole: a session file of thousands of tracks is tens of megabytes,
 * and one flat text of it, or one encoding of it, costs more than all the batches; and fresh
 * memory costs as it is first written, so nothing is written twice. The bytes are those of the
 * whole text encoded at once.
 */
export function _utf8Writer(size) {
  const done = [];
  let buf = new Uint8Array(Math.max(256, size | 0)), at = 0, total = 0;
  let batch = [];
  const encoder = new TextEncoder();
  // A half of a surrogate pair that ends a batch waits for the next batch, where its other half is.
  // encodeInto writes whole characters only, so a piece that fills up ends between two characters.
  const flush = last => {
    let s = batch.join('');
    batch = [];
    const end = s.charCodeAt(s.length - 1);
    if (!last && end >= 0xd800 && end <= 0xdbff) { batch.push(s.slice(-1)); s = s.slice(0, -1); }
    for (;;) {
      const r = encoder.encodeInto(s, buf.subarray(at));
      at += r.written;
      total += r.written;
      if (r.read === s.length) return;
      s = s.slice(r.read);
      done.push(buf.subarray(0, at));
      buf = new Uint8Array(Math.max(1 << 16, total >> 1));
      at = 0;
    }
  };
  const parts = () => {
    flush(true);
    return at ? done.concat([buf.subarray(0, at)]) : done.slice();
  };
  return {
    put(strings, ...values) {
      batch.push(strings[0]);
      for (let i = 0; i < values.length; i++) batch.push(String(values[i]), strings[i + 1]);
      if (batch.length > 4096) flush(false);
    },
    parts,
    bytes() { return joinBytes(parts()); },
  };
}

// Byte arrays joined into one.
export function joinBytes(parts) {
  if (parts.length === 1) return parts[0];
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
}

// ── a zip archive ─────────────────────────────────────────────────────────────

// The CRC-32 of zip archives, eight bytes a step: _crcTables[k][b] is the CRC of byte b followed
// by k zero bytes.
let _crcTables = null;

function _crcTablesMade() {
  const t = [];
  for (let k = 0; k < 8; k++) t.push(new Uint32Array(256));
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[0][n] = c >>> 0;
  }
  for (let n = 0; n < 256; n++) {
    for (let k = 1; k < 8; k++) t[k][n] = (t[k - 1][n] >>> 8) ^ t[0][t[k - 1][n] & 0xff];
  }
  return t;
}

// The CRC-32 of `parts` (byte arrays) taken in order.
function _crc32(parts) {
  if (!_crcTables) _crcTables = _crcTablesMade();
  const [t0, t1, t2, t3, t4, t5, t6, t7] = _crcTables;
  let c = 0xffffffff;
  for (const b of parts) {
    const n = b.length;
    let i = 0;
    for (; i + 8 <= n; i += 8) {
      const lo = (c ^ (b[i] | b[i + 1] << 8 | b[i + 2] << 16 | b[i + 3] << 24)) >>> 0;
      c = t7[lo & 0xff] ^ t6[(lo >>> 8) & 0xff] ^ t5[(lo >>> 16) & 0xff] ^ t4[lo >>> 24] ^
        t3[b[i + 4]] ^ t2[b[i + 5]] ^ t1[b[i + 6]] ^ t0[b[i + 7]];
    }
    for (; i < n; i++) c = t0[(c ^ b[i]) & 0xff] ^ (c >>> 8);
  }
  return (c ^ 0xffffffff) >>> 0;
}

/**
 * A zip archive of `entries` ([{ name, parts }], names with "/" between folders, in UTF-8 and
 * marked so, each file's bytes the byte arrays of `parts` in order), dated `when`, as the byte
 * arrays to hand a Blob in order. The files are stored as they are: the archive is made in one
 * pass over their bytes (their checksum), and nothing of them is copied or compressed.
 */
export function zipParts(entries, when) {
  const enc = new TextEncoder();
  const d = when instanceof Date && !isNaN(when) ? when : new Date(1980, 0, 1);
  const dosTime = (d.getHours() << 11) | (d.getMinutes() << 5) | (d.getSeconds() >> 1);
  const dosDate = ((Math.max(1980, d.getFullYear()) - 1980) << 9) | ((d.getMonth() + 1) << 5) | d.getDate();
  const out = [], central = [];
  let offset = 0;
  for (const e of entries) {
    const name = enc.encode(e.name);
    const size = e.parts.reduce((n, p) => n + p.length, 0);
    const crc = _crc32(e.parts);
    const head = new Uint8Array(30 + name.length), h = new DataView(head.buffer);
    h.setUint32(0, 0x04034b50, true); h.setUint16(4, 20, true); h.setUint16(6, 0x800, true);
    h.setUint16(8, 0, true); h.setUint16(10, dosTime, true); h.setUint16(12, dosDate, true);
    h.setUint32(14, crc, true); h.setUint32(18, size, true); h.setUint32(22, size, true);
    h.setUint16(26, name.length, true);
    head.set(name, 30);
    const dir = new Uint8Array(46 + name.length), c = new DataView(dir.buffer);
    // Made on Unix (3 << 8), so that an unzip that reads names of FAT-made entries as code page 437
    // (Debian's) takes the UTF-8 flag, with the mode of a file anyone may read (0644).
    c.setUint32(0, 0x02014b50, true); c.setUint16(4, 0x0314, true); c.setUint16(6, 20, true); c.setUint16(8, 0x800, true);
    c.setUint16(10, 0, true); c.setUint16(12, dosTime, true); c.setUint16(14, dosDate, true);
    c.setUint32(16, crc, true); c.setUint32(20, size, true); c.setUint32(24, size, true);
    c.setUint16(28, name.length, true); c.setUint32(38, 0o100644 * 0x10000, true); c.setUint32(42, offset, true);
    dir.set(name, 46);
    out.push(head, ...e.parts);
    central.push(dir);
    offset += head.length + size;
  }
  const size = central.reduce((s, b) => s + b.length, 0);
  const end = new Uint8Array(22), v = new DataView(end.buffer);
  v.setUint32(0, 0x06054b50, true); v.setUint16(8, entries.length, true); v.setUint16(10, entries.length, true);
  v.setUint32(12, size, true); v.setUint32(16, offset, true);
  return out.concat(central, [end]);
}

const SHA256_K = new Uint32Array([
  0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
  0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
  0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
  0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
  0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
  0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
  0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
  0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
]);

/**
 * The SHA-256 digest of `bytes` (32 bytes). The page's own digest is the engine's, which a page
 * that is not a secure one (the web edition served over plain http to another machine) does not
 * have; a saved page file's policy must still name its script's hash there.
 */
export function sha256(bytes) {
  const bits = bytes.length * 8;
  const padded = new Uint8Array(((bytes.length + 9 + 63) >> 6) << 6);
  padded.set(bytes);
  padded[bytes.length] = 0x80;
  const view = new DataView(padded.buffer);
  view.setUint32(padded.length - 8, Math.floor(bits / 0x100000000));
  view.setUint32(padded.length - 4, bits >>> 0);
  const h = new Uint32Array([0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19]);
  const w = new Uint32Array(64);
  const rotr = (x, n) => (x >>> n) | (x << (32 - n));
  for (let at = 0; at < padded.length; at += 64) {
    for (let i = 0; i < 16; i++) w[i] = view.getUint32(at + i * 4);
    for (let i = 16; i < 64; i++) {
      const s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >>> 3);
      const s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >>> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    let [a, b, c, d, e, f, g, k] = h;
    for (let i = 0; i < 64; i++) {
      const t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + SHA256_K[i] + w[i];
      const t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      k = g; g = f; f = e; e = (d + t1) >>> 0; d = c; c = b; b = a; a = (t1 + t2) >>> 0;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += k;
  }
  const out = new Uint8Array(32);
  const outView = new DataView(out.buffer);
  h.forEach((x, i) => outView.setUint32(i * 4, x));
  return out;
}
