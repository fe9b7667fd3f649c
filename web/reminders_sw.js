// Reminders in the page's service worker (imported by sw.js with importScripts): the game keeps
// its pending reminders in IndexedDB with wall-clock due times (web/js/library_quiver_reminders.js);
// the worker shows the ones that are due, and removes them, at the first request after it
// starts and when the browser wakes it for periodic sync "quiver-reminders". Nothing else in the worker is touched.
"use strict";

function quiverOpenReminders() {
  return new Promise((done, fail) => {
    const request = indexedDB.open("quiver-reminders", 1);
    request.onupgradeneeded = () => request.result.createObjectStore("due", { autoIncrement: true });
    request.onsuccess = () => done(request.result);
    request.onerror = () => fail(request.error);
  });
}

// A due reminder leaves the store only once it has been shown: a worker stopped halfway, or a
// notification the browser refuses, keeps it for the next start. Two starts at once show it
// twice at most, and its tag makes the second replace the first.
async function quiverShowDueReminders() {
  if (self.Notification && Notification.permission !== "granted") return;
  const db = await quiverOpenReminders();
  try {
    const due = await new Promise((done, fail) => {
      const tx = db.transaction("due", "readonly");
      const found = [];
      const now = Date.now();
      tx.objectStore("due").openCursor().onsuccess = (event) => {
        const cursor = event.target.result;
        if (!cursor) return;
        const item = cursor.value;
        if (item && typeof item.due === "number" && item.due <= now) found.push([cursor.primaryKey, item]);
        cursor.continue();
      };
      tx.oncomplete = () => done(found);
      tx.onerror = () => fail(tx.error);
    });
    const shown = [];
    for (const [key, item] of due) {
      try {
        await self.registration.showNotification(String(item.title), {
          body: String(item.body), tag: "quiver-reminder-" + item.due, icon: item.icon || undefined,
        });
        shown.push(key);
      } catch (e) {
        console.warn("reminders: not shown: " + e);
      }
    }
    if (!shown.length) return;
    await new Promise((done, fail) => {
      const tx = db.transaction("due", "readwrite");
      const store = tx.objectStore("due");
      for (const key of shown) store.delete(key);
      tx.oncomplete = () => done();
      tx.onerror = () => fail(tx.error);
    });
  } finally {
    db.close();
  }
}

self.addEventListener("periodicsync", (event) => {
  if (event.tag === "quiver-reminders") event.waitUntil(quiverShowDueReminders());
});

// The first request of each start of the worker (a visit of the page, after the browser had
// stopped it): the reminders that fell due meanwhile are shown. Inside the event, whose
// lifetime the browser keeps the worker for; work begun as the script is first run may be
// cut off with the worker.
let quiverLookedAtStart = false;
self.addEventListener("fetch", (event) => {
  if (quiverLookedAtStart) return;
  quiverLookedAtStart = true;
  event.waitUntil(quiverShowDueReminders().catch((e) => console.warn("reminders: " + e)));
});

self.addEventListener("notificationclick", (event) => {
  event.notification.close();
  event.waitUntil((async () => {
    const open = await self.clients.matchAll({ type: "window", includeUncontrolled: true });
    if (open.length) return open[0].focus();
    return self.clients.openWindow(new URL("./", self.location.href).href);
  })());
});
