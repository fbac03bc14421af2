// The host's global script object: core part (app, events, the current window and web view,
// printing). Plugins attach their interfaces to it afterwards.
(function () {
  'use strict';
  var internals = window.__QUORVEL_INTERNALS__;
  if (!internals || window.__QUORVEL__) return;

  function invoke(cmd, args) { return internals.invoke(cmd, args); }

  function listen(event, handler) {
    var id = internals.registerCallback(handler, false);
    return invoke('event|listen', { event: event, handler: id }).then(function () {
      return function unlisten() {
        internals.unregisterCallback(id);
        return invoke('event|unlisten', { event: event, handler: id });
      };
    }, function (e) {
      internals.unregisterCallback(id);
      throw e;
    });
  }

  function once(event, handler) {
    var unlisten = null;
    return listen(event, function (e) {
      if (unlisten) unlisten();
      handler(e);
    }).then(function (u) { unlisten = u; return u; });
  }

  // A function that calls one operation of the host ("module|operation") with its arguments.
  function operation(cmd) { return function (args) { return invoke(cmd, args); }; }

  Object.defineProperty(window, '__QUORVEL__', {
    value: {
      core: { invoke: invoke, transformCallback: internals.registerCallback },
      event: {
        listen: listen,
        once: once,
        emit: function (event, payload) { return invoke('event|emit', { event: event, payload: payload }); },
        emitTo: function (target, event, payload) {
          return invoke('event|emit_to', { target: target, event: event, payload: payload });
        }
      },
      app: {
        getName: operation('app|name'), getVersion: operation('app|version'),
        getIdentifier: operation('app|identifier'), getBundleType: operation('app|bundle_type'),
        getHostVersion: operation('app|host_version'),
        // "memory" when the host could not open its data folder for writing at start.
        storage: internals.metadata.storage
      },
      window: {
        getCurrent: function () { return { label: internals.metadata.currentWindow.label }; }
      },
      webview: {
        getCurrent: function () { return { label: internals.metadata.currentWebview.label }; },
        print: operation('webview|print')
      }
    },
    writable: false,
    configurable: false,
    enumerable: false
  });
})();
