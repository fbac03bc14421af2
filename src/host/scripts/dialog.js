// The dialog interface of the global script object: the native file dialogs.
(function () {
  'use strict';
  var host = window.__QUORVEL__;
  if (!host) return;
  function filters(list) {
    return (list || []).map(function (f) {
      return { name: String(f.name || ''), extensions: (f.extensions || []).map(String) };
    });
  }
  host.dialog = {
    // Resolves the chosen path, or null when the user cancels.
    save: function (options) {
      options = options || {};
      return host.core.invoke('dialog|save', {
        title: options.title, defaultPath: options.defaultPath, filters: filters(options.filters)
      });
    },
    // Resolves a path (a list with `multiple`), or null when the user cancels.
    open: function (options) {
      options = options || {};
      return host.core.invoke('dialog|open', {
        title: options.title, defaultPath: options.defaultPath, filters: filters(options.filters),
        multiple: !!options.multiple, directory: !!options.directory, recursive: !!options.recursive
      });
    }
  };
})();
