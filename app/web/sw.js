// Quillbrook's service worker: keeps this build's page, code and content packages in one cache
// named after the build, so that later visits start from it (and offline); a new build's worker
// (a new sw.js: its version and file list are filled in by make_site.py) carries over the packages
// whose names it still uses (a package's name carries its digest), fetches the rest of its page
// and code, and removes the older caches once it takes over.
"use strict";
const VERSION = "@VERSION@";
const SHELL = @SHELL@;  // the page, its code and the packages every start needs, relative to this file
const CACHE = "quillbrook-" + VERSION;
const scope = new URL(self.registration.scope);
const local = (url) => url.origin === scope.origin && url.pathname.startsWith(scope.pathname);
// Only the page's own files are kept; anything else (an analytics hit, say) goes to the network.
const kept = (url) => local(url) && /^(?:$|index\.html$|[^/]+\.(?:js|wasm|zwasm|png|webmanifest)$|content\/)/
  .test(url.pathname.slice(scope.pathname.length));

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Revalidated against the server: a copy the browser holds already costs no download.
    await cache.addAll(SHELL.map((f) => new Request(f, { cache: "no-cache" })));
    // The first worker takes over at once; a newer one waits until no page of the older build is
    // open (such a page still asks for its own build's files).
    if (!self.registration.active) await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    const manifest = await (await cache.match("content/packages.json")).json();
    const names = new Set();
    for (const p of Object.values(manifest.packages)) for (const f of [p.file, p.zfile]) if (f) names.add("content/" + f);
    for (const key of await caches.keys()) {
      if (key === CACHE || !key.startsWith("quillbrook-")) continue;
      const old = await caches.open(key);
      for (const request of await old.keys()) {
        const path = new URL(request.url).pathname.slice(scope.pathname.length);
        if (names.has(path) && /\.[0-9a-f]{10}\.z?pack$/.test(path) && !(await cache.match(request)))
          await cache.put(request, await old.match(request));
      }
      await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

// The page lists the packages it fetched before this worker ran: they are kept too.
self.addEventListener("message", (event) => {
  const urls = (event.data && event.data.keep) || [];
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const url of urls) {
      const request = new Request(new URL(url, scope).href);
      if (await cache.match(request)) continue;
      try {
        const response = await fetch(request);
        if (response.ok) await cache.put(request, response);
      } catch (e) { /* offline now: the page's next visit fetches it */ }
    }
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || !kept(url)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page itself whatever its query (?test, ?seed=1...).
    const key = request.mode === "navigate" ? new URL("./", scope).href : request;
    const hit = await cache.match(key, { ignoreSearch: request.mode === "navigate" });
    if (hit) return hit;
    const response = await fetch(request);
    if (response.ok && response.status === 200 && request.mode !== "navigate") cache.put(request, response.clone());
    return response;
  })());
});
