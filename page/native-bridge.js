// Host bridge: inside the desktop host this defines window.QuorvelNative (save, open, open links)
// and hands the host's "menu" events to the page's commands. In a browser, or when the host's
// script object lacks its dialog or file-system interface, it does nothing.
(function () {
  'use strict';
  var host = window.__QUORVEL__;
  if (!host || !host.dialog || !host.fs) return;

  var ua = navigator.userAgent || '';
  var platform = ua.indexOf('Macintosh') >= 0 ? 'macos' : ua.indexOf('Windows') >= 0 ? 'windows' : 'linux';

  // The part of the name after its last "." (the whole name without one); "txt" when empty.
  function extensionOf(name) {
    var dot = name.lastIndexOf('.');
    var ext = dot >= 0 ? name.slice(dot + 1) : name;
    return (ext || 'txt').toLowerCase();
  }

  // Runs of characters that file systems refuse become one "_". The name is kept whole: the page
  // names its files within the file systems' 255 bytes, with their endings.
  function defaultFileName(name) {
    // eslint-disable-next-line no-control-regex
    return (name || 'Quorvel').replace(/[\\/:*?"<>|\u0000-\u001F]+/g, '_');
  }

  function saveFile(file) {
    var name = file.name;
    if (typeof name !== 'string') throw new TypeError('saveFile needs a file name');
    var ext = extensionOf(name);
    return host.dialog.save({
      defaultPath: defaultFileName(name),
      filters: [{ name: ext.toUpperCase(), extensions: [ext] }]
    }).then(function (path) {
      if (!path) return 'cancelled';
      return file.blob.arrayBuffer().then(function (buf) {
        return host.fs.writeFile(path, new Uint8Array(buf));
      }).then(function () { return 'saved'; });
    });
  }

  // Saves a folder of files: the user picks the folder's place and name in the save dialog
  // (`name` its suggestion), and the host makes it there with `files` ([{ name, bytes }]) inside.
  // Resolves to "saved" or "cancelled".
  function saveFolder(folder) {
    var name = folder.name;
    if (typeof name !== 'string') throw new TypeError('saveFolder needs a folder name');
    return host.dialog.save({ defaultPath: defaultFileName(name), filters: [] }).then(function (path) {
      if (!path) return 'cancelled';
      var files = folder.files.map(function (f) { return { name: f.name, data: f.bytes }; });
      return host.fs.writeFolder(path, files).then(function () { return 'saved'; });
    });
  }

  // The file name of a path the host gave: a path, or a file address (the host's form of a name
  // that is not UTF-8; bytes that are not UTF-8 show as U+FFFD).
  function nameOf(path) {
    var last = String(path).split(/[\\/]/).pop();
    if (!/^file:/i.test(String(path))) return last;
    var bytes = [];
    for (var i = 0; i < last.length; i++) {
      var hex = last.charAt(i) === '%' ? last.slice(i + 1, i + 3) : '';
      if (/^[0-9a-f]{2}$/i.test(hex)) { bytes.push(parseInt(hex, 16)); i += 2; }
      else bytes.push.apply(bytes, Array.from(new TextEncoder().encode(last.charAt(i))));
    }
    return new TextDecoder('utf-8').decode(new Uint8Array(bytes));
  }

  // A picked file's name and whole text (read as UTF-8), with its bytes where the host gives
  // them (a spreadsheet is no text). A failure is an Error with the host's reason and the
  // file's name (`fileName`).
  function readPicked(path) {
    var name = nameOf(path);
    var failed = function (reason) {
      var e = new Error(String(reason && reason.message || reason));
      e.fileName = name;
      throw e;
    };
    if (typeof host.fs.readFile === 'function') {
      return host.fs.readFile(path).then(function (bytes) {
        return { name: name, text: new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes), bytes: bytes };
      }, failed);
    }
    return host.fs.readTextFile(path).then(function (text) {
      return { name: name, text: text };
    }, failed);
  }

  // The file the program was started with, shown over the page until it has been read and
  // opened (or refused): the host names it to the first document only.
  var opening = host.app && typeof host.app.opening === 'string' ? host.app.opening : null;
  function showOpening(name) {
    var root = document.documentElement;
    if (name === null) {
      root.classList.remove('opening-file');
      root.style.removeProperty('--opening-file');
      if (!root.getAttribute('style')) root.removeAttribute('style');
      return;
    }
    // A CSS string: every character but letters, digits and spaces as an escape.
    var css = '"' + name.replace(/[^\p{L}\p{N} ]/gu, function (c) { return '\\' + c.codePointAt(0).toString(16) + ' '; }) + '"';
    root.style.setProperty('--opening-file', css);
    root.classList.add('opening-file');
  }
  if (opening) showOpening(opening);

  function openFile(options) {
    var extensions = options && options.extensions ? options.extensions : ['json', 'html'];
    return host.dialog.open({
      multiple: false,
      directory: false,
      filters: [{ name: 'Quorvel session', extensions: extensions }]
    }).then(function (result) {
      var path = Array.isArray(result) ? result[0] : result;
      if (!path) return null;
      return readPicked(path);
    });
  }

  // Files given to the program (its command line, the file manager, a second start) arrive as
  // "open-file" events, which the host keeps until the page listens. `handler` receives what
  // openFile resolves to, as a promise, for each.
  function onOpenFile(handler) {
    if (!host.event || typeof host.event.listen !== 'function') return;
    host.event.listen('open-file', function (event) {
      var path = event && event.payload ? event.payload.path : undefined;
      if (typeof path !== 'string' || !path) return;
      var done = function () { if (opening) { opening = null; showOpening(null); } };
      Promise.resolve(handler(readPicked(path))).then(done, done);
    });
  }

  // The host watches its data folder: `handler(false, why)` when what the page stores no longer
  // reaches the folder the next start reads (why: "stopped", the folder filled up or turned
  // read-only; "replaced", it was moved or removed, or another stands at its path),
  // `handler(true)` when it does again.
  function onStorageChange(handler) {
    if (!host.event || typeof host.event.listen !== 'function') return;
    host.event.listen('storage', function (event) {
      var p = event && event.payload;
      if (!p || typeof p.persistent !== 'boolean') return;
      if (p.persistent) handler(true);
      else handler(false, p.why === 'replaced' ? 'replaced' : 'stopped');
    });
  }

  // Prints the page as one of the application's documents ("mic-plot", "input-list",
  // "stage-plot"), which the program prints in its own orientation, on `paper` ("A4" or
  // "letter", the page's), which its print dialog starts on. `ready` runs as the printing
  // starts, after the print dialog: the program prints once what it returns has settled.
  function print(name, ready, paper) {
    var args = name ? { document: String(name) } : {};
    if (paper) args.paper = String(paper);
    return host.webview.print(args, ready);
  }

  function openExternal(url) {
    if (!host.opener || typeof host.opener.openUrl !== 'function') {
      return Promise.reject(new Error('shell plugin missing'));
    }
    return host.opener.openUrl(String(url));
  }

  // Where the host keeps what the page stores: "device" (its data folder), "read-only" and
  // "in-use" (a copy of the folder, which is read-only or another program's: the page reads what
  // it holds), "memory" (nothing read). Only on the device does it outlast the program.
  var storage = host.app && host.app.storage;
  if (storage === undefined) storage = 'device';
  else if (['device', 'read-only', 'in-use'].indexOf(storage) < 0) storage = 'memory';

  window.QuorvelNative = {
    platform: platform,
    storage: storage,
    // True when what the page stores lasts only until the program ends.
    storageMemoryOnly: storage !== 'device',
    saveFile: saveFile,
    openFile: openFile,
    onOpenFile: onOpenFile,
    onStorageChange: onStorageChange,
    openExternal: openExternal
  };
  if (host.webview && typeof host.webview.print === 'function') window.QuorvelNative.print = print;
  // The session the program keeps in its data folder, beyond what the engine's local storage
  // takes: the text kept when this document started (null when none), and keepSession(text),
  // which replaces it (null removes it) and settles once the folder holds it, or with why not.
  if (host.app && typeof host.app.keepSession === 'function') {
    window.QuorvelNative.keptSession = typeof host.app.keptSession === 'string' ? host.app.keptSession : null;
    window.QuorvelNative.keepSession = function (text) { return host.app.keepSession(text === null ? null : String(text)); };
  }
  // Hosts from before folder writes have no writeFolder.
  if (typeof host.fs.writeFolder === 'function') window.QuorvelNative.saveFolder = saveFolder;

  // A menu item's id goes to the page, whose command table (js/09-shell/commands.js) says what
  // it runs. menuCommand is looked up when the event arrives: the page defines it after this runs.
  if (host.event && typeof host.event.listen === 'function') {
    host.event.listen('menu', function (event) {
      var id = event ? event.payload : undefined;
      if (typeof id !== 'string') return;
      try { window.menuCommand(id); } catch (e) { /* the page reports its own failures */ }
    });
  }
})();
