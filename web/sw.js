// The page's service worker: keeps every file the game needs in the browser's cache, so that
// after the first visit it starts and plays without the network. Each build has a cache of its
// own, named by the hash of its files; a new build's worker fills its cache, then removes the
// older ones. The list and the hash are filled in when the page is built.
const FILES = /* files */ [];
const CACHE = 'quenora-' + /* version */ '';

// The files come from the server, not from the browser's HTTP cache, which may still hold
// those of the build before.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('quenora-') && n !== CACHE)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The build's own files from the cache, anything else from the network. A page opened without
// its name (the folder's address) is the game's page.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const hit = await cache.match(request, { ignoreSearch: true });
    if (hit) return hit;
    try {
      return await fetch(request);
    } catch (e) {
      const page = request.mode === 'navigate' && await cache.match('quenora.html');
      if (page) return page;
      throw e;
    }
  }));
});
