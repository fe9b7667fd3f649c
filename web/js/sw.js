// The page's service worker: the game starts with no network once it has been opened once.
//
// scripts/web writes this file into build-web/ with the two placeholders below filled in: the
// build's content hash (over every file listed) and the files of the page. Each build's files
// live together in one cache named by its hash, so a page is always answered from one build:
// never a new quiver.js with an old quiver.wasm.
//
// - install: every file of the build is fetched into the build's cache (revalidated against the
//   browser's HTTP cache, so a first visit does not download the game twice). The new worker
//   then waits. When the game is next opened (no other tab of it open), the old worker answers
//   the page itself with a reload and hands over (message "take-over"): the page then comes
//   wholly from the new build. A page that finds a new build waiting anyway asks the same
//   before it loads the game, and reloads once it has (web/js/app.js).
// - activate: the caches of other builds are removed and open pages are taken over.
// - fetch: only this origin's GET requests. The build's files come from its cache first, then
//   the network; quiver.conf (deployment settings) and everything else (services' answers) go to
//   the network only and are never stored.
//
// Other work (reminders) adds its own listeners below the marked line; the listeners here
// answer only their own events.
"use strict";

const BUILD = "__QUIVER_BUILD__";
const FILES = __QUIVER_FILES__;
const CACHE_PREFIX = "quiver-";
const CACHE = CACHE_PREFIX + BUILD;
// The folder the page lives in (the worker's scope), with a trailing slash.
const SCOPE = new URL("./", self.location.href).href;

/// The key a request is stored under: the file's address without query or fragment, the
/// folder's own address standing for index.html.
function fileOf(url) {
  const u = new URL(url);
  if (u.origin !== self.location.origin || !u.href.startsWith(SCOPE)) return null;
  let path = u.pathname.substring(new URL(SCOPE).pathname.length);
  if (path === "") path = "index.html";
  return FILES.includes(path) ? path : null;
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // One by one: a file that fails fails the install, and the old build stays.
    for (const file of FILES) {
      const response = await fetch(new Request(SCOPE + file, { cache: "no-cache" }));
      if (!response.ok) throw new Error(file + ": " + response.status);
      await cache.put(SCOPE + file, response);
    }
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(CACHE_PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener("message", (event) => {
  const data = event.data || {};
  if (data.type === "take-over") self.skipWaiting();
  else if (data.type === "build" && event.source)
    event.source.postMessage({ type: "build", build: BUILD });
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const file = fileOf(request.url);
  if (file === null) return;  // another origin, quiver.conf, a service: the browser's own way
  event.respondWith((async () => {
    // A new build is stored and waits: a page being opened (no other tab of the game) moves to
    // it before any of this build's files are used. This worker answers with a reload at once,
    // so that it has nothing left in hand and the new one takes over; the reload comes to it.
    const waiting = self.registration.waiting;
    if (request.mode === "navigate" && waiting) {
      const open = await self.clients.matchAll({ type: "window" });
      if (open.length < 2) {
        waiting.postMessage({ type: "take-over" });
        return new Response("", { headers: { "Refresh": "0", "Cache-Control": "no-store" } });
      }
    }
    const cache = await caches.open(CACHE);
    const kept = await cache.match(SCOPE + file);
    if (kept) return kept;
    // Gone from the cache (the browser cleared it): the network. Not stored: it may be another
    // build's file by now.
    return fetch(request);
  })());
});

// --- other work of the worker ------------------------------------------------------------------
// The reminders (web/reminders_sw.js, beside index.html): shown when due, and on the browser's
// periodic sync "quiver-reminders".
importScripts("reminders_sw.js");
