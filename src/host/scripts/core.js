// The host's global script object: core part (events, the current window and web view,
// printing). The dialog, file and opener scripts attach theirs afterwards.
(function () {
  'use strict';
  var internals = window.__QUORVEL_INTERNALS__;
  if (!internals || window.__QUORVEL__) return;

  function invoke(cmd, args) { return internals.invoke(cmd, args); }

  // Registers `handler` for the host's event; resolves once the host holds the registration.
  function listen(event, handler) {
    var id = internals.registerCallback(handler, false);
    return invoke('event|listen', { event: event, handler: id }).then(function () {}, function (e) {
      internals.unregisterCallback(id);
      throw e;
    });
  }

  Object.defineProperty(window, '__QUORVEL__', {
    value: {
      core: { invoke: invoke, transformCallback: internals.registerCallback },
      event: { listen: listen },
      app: {
        // "memory" when the host could not open its data folder for writing at start.
        storage: internals.metadata.storage,
        // Keeps the page's session (its text) in the data folder, or removes the one kept (null).
        // The session kept there when the document started is `keptSession`, set by the host.
        keepSession: function (text) {
          return invoke('session|keep', text === null ? { drop: true } : { text: String(text) });
        }
      },
      window: {
        getCurrent: function () { return { label: internals.metadata.currentWindow.label }; }
      },
      webview: {
        getCurrent: function () { return { label: internals.metadata.currentWebview.label }; },
        // `ready` runs as the print starts; the host prints once what it returns has settled.
        print: function (args, ready) {
          internals.holdPrint(ready);
          return invoke('webview|print', args);
        }
      }
    },
    writable: false,
    configurable: false,
    enumerable: false
  });
})();
