// The opener's page script: links that open a new window go to the system browser.
(function () {
  'use strict';
  var internals = window.__QUORVEL_INTERNALS__;
  if (!internals) return;
  function onClick(e) {
    var el = e.target;
    while (el && el.tagName !== 'A') el = el.parentElement;
    if (!el) return;
    var href = el.href;
    if (href && /^(https?:\/\/|mailto:|tel:)/.test(href) && el.target === '_blank') {
      internals.invoke('opener|open_url', { url: href });
      e.preventDefault();
    }
  }
  function attach() { document.body && document.body.addEventListener('click', onClick); }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', attach);
  else attach();
})();
