// The opener interface of the global script object.
(function () {
  'use strict';
  var host = window.__QUORVEL__;
  if (!host) return;
  host.opener = {
    openUrl: function (url) { return host.core.invoke('opener|open_url', { url: String(url) }); }
  };
})();
