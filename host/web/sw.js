// Keeps this build's files for playing with no network. scripts/web.sh
// fills in the files and a digest of their contents: a new build is a new
// worker with a cache of its own, and the old cache goes when it takes over.
'use strict';
const BUILD = '/*BUILD*/';
const FILES = [/*FILES*/];
const CACHE = 'soruk-' + BUILD;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((n) => n.startsWith('soruk-') && n !== CACHE).map((n) => caches.delete(n)))));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page, with any options in its address, is the one page.
  const path = new URL(request.url).pathname;
  const page = request.mode === 'navigate' && (path.endsWith('/') || path.endsWith('/index.html'));
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const kept = await cache.match(page ? './' : request, { ignoreSearch: page });
    return kept || fetch(request);
  }));
});
