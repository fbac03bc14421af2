// The web edition's service worker: keeps this build of the page and its files in the cache
// "quorvel-<build>" and serves them first, so the page opens without a network. A new build
// installs beside the old one, takes over at once and removes the older caches; the page tells
// the user that a reload brings the new version.
'use strict';
const BUILD = '@BUILD_ID@';
const CACHE = 'quorvel-' + BUILD;
const CORE = ['index.html', 'mic-plot.html', 'app.js', 'native-bridge.js'];
const EXTRA = ['manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png',
  'apple-touch-icon.png', 'heic-to.js', 'sheet-worker.js', 'xlsx.js', 'privacy.html', 'terms.html', 'contact.html', 'contact.js',
  'fonts/site.css', /*@FONTS@*/];

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(CORE);
    await Promise.all(EXTRA.map(u => cache.add(u).catch(() => {})));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    const names = await caches.keys();
    await Promise.all(names.filter(n => n.startsWith('quorvel-') && n !== CACHE).map(n => caches.delete(n)));
    await self.clients.claim();
  })());
});

// "app" beside the page (where the manifest starts the installed app, and its shortcuts) is the
// page itself: the cached index.html, so that it opens offline too, and never as a page of
// another build than the files cached beside it.
const APP_ADDRESS = 'app';

self.addEventListener('fetch', event => {
  const req = event.request;
  const url = new URL(req.url);
  if (req.method !== 'GET' || url.origin !== self.location.origin) return;
  const appAddress = req.mode === 'navigate' && url.pathname === new URL(APP_ADDRESS, self.registration.scope).pathname;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(appAddress ? 'index.html' : req, { ignoreSearch: req.mode === 'navigate' });
    if (hit) return hit;
    try {
      return await fetch(req);
    } catch (e) {
      if (req.mode === 'navigate') {
        const page = await cache.match('index.html');
        if (page) return page;
      }
      throw e;
    }
  })());
});
