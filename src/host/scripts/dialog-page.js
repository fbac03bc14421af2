// The dialog service's page script: alert and confirm become requests for native dialogs.
(function () {
  'use strict';
  var internals = window.__QUORVEL_INTERNALS__;
  if (!internals) return;
  window.alert = function (message) {
    internals.invoke('dialog|message', { message: String(message) });
  };
  window.confirm = function (message) {
    return internals.invoke('dialog|confirm', { message: String(message) });
  };
})();
