// The page's service worker: keeps every file the game needs in the browser's cache, so that
// after the first visit it starts and plays without the network. Each build has a cache of its
// own, named by the hash of its files; a new build's worker fills its cache, then removes the
// older ones. The files with their sizes and SHA-256 hashes, and the build's hash, are filled
// in when the page is built.
const FILES = /* files */ {};
const CACHE = 'quenora-' + /* version */ '';
// Where the page of a first visit puts the files it fetched whole (the WebAssembly and the
// large sounds), so that they are not fetched a second time for this cache.
const ARRIVED = 'quenora-arrived';

// Whether BYTES are those of the build's file NAME.
async function isBuilds(name, bytes) {
  const [size, sha256] = FILES[name];
  if (bytes.byteLength !== size) return false;
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('') === sha256;
}

// The build's file NAME into CACHE, fetched once: the one the page handed over when it is this
// build's, else from the server, not from the browser's HTTP cache, which may still hold those
// of the build before. A file that is not this build's (the server has a newer one already)
// fails the install: the cache never mixes two builds, and the next visit brings the new worker.
async function take(cache, arrived, name) {
  let response = await arrived.match(name);
  let bytes = response && await response.arrayBuffer();
  if (!bytes || !await isBuilds(name, bytes)) {
    response = await fetch(new Request(name, { cache: 'reload' }));
    if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
    bytes = await response.arrayBuffer();
    if (!await isBuilds(name, bytes)) throw new Error(`${name} is not this build's`);
  }
  const type = response.headers.get('Content-Type');
  await cache.put(name, new Response(bytes, { headers: type ? { 'Content-Type': type } : {} }));
}

// Every file, or no cache at all; what the page handed over goes either way.
async function fill() {
  const cache = await caches.open(CACHE);
  const arrived = await caches.open(ARRIVED);
  try {
    await Promise.all(Object.keys(FILES).map((name) => take(cache, arrived, name)));
  } catch (e) {
    await caches.delete(CACHE);
    throw e;
  } finally {
    await caches.delete(ARRIVED);
  }
}

self.addEventListener('install', (event) => event.waitUntil(fill()));

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('quenora-') && n !== CACHE && n !== ARRIVED)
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
