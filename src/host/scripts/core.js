// The host's global script object: core part (app, events, windows, web views, paths, menus,
// tray, images). Plugins attach their interfaces to it afterwards.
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

  function call(module) {
    return function (op) { return function (args) { return invoke(module + '|' + op, args); }; };
  }
  var app = call('app'), win = call('window'), view = call('webview'), path = call('path');
  var menu = call('menu'), tray = call('tray'), image = call('image');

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
        getName: app('name'), getVersion: app('version'), getIdentifier: app('identifier'),
        getBundleType: app('bundle_type'), getHostVersion: app('host_version'),
        // "memory" when the host could not open its data folder for writing at start.
        storage: internals.metadata.storage
      },
      window: {
        getCurrent: function () { return { label: internals.metadata.currentWindow.label }; },
        title: win('title'), innerSize: win('inner_size'), outerSize: win('outer_size'),
        isMaximized: win('is_maximized'), toggleMaximize: win('toggle_maximize')
      },
      webview: {
        getCurrent: function () { return { label: internals.metadata.currentWebview.label }; },
        print: view('print')
      },
      path: { join: path('join'), basename: path('basename'), dirname: path('dirname'), extname: path('extname') },
      menu: { items: menu('items'), get: menu('get') },
      tray: { getById: tray('get_by_id') },
      image: { size: image('size') }
    },
    writable: false,
    configurable: false,
    enumerable: false
  });
})();
