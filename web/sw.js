// The site's service worker: on the first visit it keeps a copy of every file of the site (the
// list below, made with the site), and from then on answers from that copy, so the page and
// every program work offline and the site can be installed. Every address is taken relative to
// this file, so the site works from any folder of a static host. The list's version changes
// whenever a file does; the browser then fetches this worker anew, which copies the new site and
// drops the old copy.
"use strict";

const VERSION = "@SITE_VERSION@";
const FILES = @SITE_FILES@;
const CACHE = `vga-suite-${VERSION}`;
const PREFIX = "vga-suite-";

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // A fresh copy of each (cache: "reload"), never what the browser's own cache holds.
    await cache.addAll(FILES.map((file) => new Request(file, {cache: "reload"})));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The copy first; what it lacks (a file added since, a mesh of the site named in an address)
// from the network, kept for the next time. The page's address is index.html with any options.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || !request.url.startsWith(self.registration.scope)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(request, {ignoreSearch: request.mode === "navigate"});
    if (kept) return kept;
    try {
      const response = await fetch(request);
      if (response.ok && response.type === "basic") await cache.put(request, response.clone());
      return response;
    } catch (error) {
      return Response.error();  // offline, and never kept: for the page as a network failure
    }
  })());
});
