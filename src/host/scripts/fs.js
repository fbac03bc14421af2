// The file-system interface of the global script object. Bytes cross the channel as base64.
(function () {
  'use strict';
  var host = window.__QUORVEL__;
  if (!host) return;

  function toBase64(data) {
    var bytes = data instanceof Uint8Array ? data
      : data instanceof ArrayBuffer ? new Uint8Array(data)
      : ArrayBuffer.isView(data) ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength)
      : Uint8Array.from(data || []);
    var parts = [];
    for (var i = 0; i < bytes.length; i += 0x8000) {
      parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000)));
    }
    return btoa(parts.join(''));
  }

  function fromBase64(text) {
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
    var binary = atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function pathText(p) { return p instanceof URL ? p.toString() : String(p); }

  host.fs = {
    writeFile: function (path, data, options) {
      return host.core.invoke('fs|write_file', { path: pathText(path), data: toBase64(data), options: options || {} });
    },
    // Makes the folder `path` (a path the user picked; a folder already there is used as it is)
    // and writes `files` ([{ name, data }]) into it, each name one entry of the folder.
    writeFolder: function (path, files) {
      return host.core.invoke('fs|write_folder', {
        path: pathText(path),
        files: Array.prototype.map.call(files || [], function (f) { return { name: String(f.name), data: toBase64(f.data) }; })
      });
    },
    // The host sends the file's bytes as base64; they are read as UTF-8 (a byte order mark stays,
    // a malformed sequence becomes U+FFFD).
    readTextFile: function (path, options) {
      return host.core.invoke('fs|read_text_file', { path: pathText(path), options: options || {} })
        .then(function (encoded) { return new TextDecoder('utf-8', { ignoreBOM: true }).decode(fromBase64(encoded)); });
    },
    // The file's bytes, as they are.
    readFile: function (path, options) {
      return host.core.invoke('fs|read_text_file', { path: pathText(path), options: options || {} })
        .then(fromBase64);
    }
  };
})();
