// The host's internal interface object: command calls, callbacks and event delivery. Placed in
// every document before the page's scripts; the host fills in the run's invoke key and labels.
(function () {
  'use strict';
  if (window.__QUORVEL_INTERNALS__) return;
  // Only the host's own documents (never a blob: or data: document) may call the host.
  if (location.protocol + '//' + location.host !== __ORIGIN__) return;
  var key = __INVOKE_KEY__;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorvelIpc;
  var callbacks = new Map();
  var nextCallback = 1;

  function invoke(cmd, args) {
    if (!handler) return Promise.reject('host channel unavailable');
    var text;
    try {
      text = JSON.stringify({ cmd: String(cmd), key: key, args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(String(e && e.message || e));
    }
    return handler.postMessage(text).then(function (reply) {
      var r = JSON.parse(reply);
      if (r.ok) return r.value;
      throw r.error;
    });
  }

  function registerCallback(fn, once) {
    var id = nextCallback++;
    callbacks.set(id, function (data) {
      if (once) callbacks.delete(id);
      return fn(data);
    });
    return id;
  }

  function unregisterCallback(id) { callbacks.delete(id); }

  // Called by the host with an event object for one listener.
  function deliver(id, data) {
    var fn = callbacks.get(id);
    if (fn) fn(data);
  }

  // What the page runs as its print starts (holdPrint, with the print it asks for): the host
  // calls printStarts just before the engine prints, and prints once what it returns has
  // settled, so that the page's document is in place by then and from then on.
  var printStart = null;
  function holdPrint(fn) { printStart = typeof fn === 'function' ? fn : null; }
  function printStarts() {
    var fn = printStart;
    printStart = null;
    return new Promise(function (resolve) { resolve(fn ? fn() : undefined); }).then(function () { return 'ready'; });
  }

  // Undo and redo inside a text field belong to the field. The engine leaves these keys to the
  // window, whose menu would take them for the page's own Undo; so a text field that nobody
  // else handled the key for runs its own undo here, which keeps the key in the page.
  window.addEventListener('keydown', function (e) {
    if (e.defaultPrevented || !e.ctrlKey || e.altKey || e.metaKey) return;
    var pressed = e.key.toLowerCase();
    var command = pressed === 'z' ? (e.shiftKey ? 'redo' : 'undo') : pressed === 'y' && !e.shiftKey ? 'redo' : null;
    if (!command) return;
    var t = e.target;
    var editable = t && (t.isContentEditable || t.tagName === 'TEXTAREA' ||
      (t.tagName === 'INPUT' && /^(text|search|url|tel|email|password|number|)$/i.test(t.type || '')));
    if (!editable || t.readOnly || t.disabled) return;
    document.execCommand(command);
    e.preventDefault();
  }, false);

  Object.defineProperty(window, '__QUORVEL_INTERNALS__', {
    value: Object.freeze({
      invoke: invoke,
      registerCallback: registerCallback,
      unregisterCallback: unregisterCallback,
      deliver: deliver,
      holdPrint: holdPrint,
      printStarts: printStarts,
      metadata: Object.freeze({
        currentWindow: { label: __WINDOW_LABEL__ },
        currentWebview: { label: __WEBVIEW_LABEL__ },
        // "memory" when the host cannot write its data folder: stored data lasts until exit.
        storage: __STORAGE__
      })
    }),
    writable: false,
    configurable: false,
    enumerable: false
  });
})();
