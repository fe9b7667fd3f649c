// Reminders in the page's service worker (imported by sw.js with importScripts): the game keeps
// its pending reminders in IndexedDB with wall-clock due times (web/js/library_quiver_reminders.js);
// the worker shows the ones that are due, and removes them, whenever it starts and when the
// browser wakes it for periodic sync "quiver-reminders". Nothing else in the worker is touched.
"use strict";

function quiverOpenReminders() {
  return new Promise((done, fail) => {
    const request = indexedDB.open("quiver-reminders", 1);
    request.onupgradeneeded = () => request.result.createObjectStore("due", { autoIncrement: true });
    request.onsuccess = () => done(request.result);
    request.onerror = () => fail(request.error);
  });
}

async function quiverShowDueReminders() {
  if (self.Notification && Notification.permission !== "granted") return;
  const db = await quiverOpenReminders();
  const due = await new Promise((done, fail) => {
    const tx = db.transaction("due", "readwrite");
    const store = tx.objectStore("due");
    const found = [];
    const now = Date.now();
    store.openCursor().onsuccess = (event) => {
      const cursor = event.target.result;
      if (!cursor) return;
      const item = cursor.value;
      if (typeof item.due === "number" && item.due <= now) {
        found.push(item);
        cursor.delete();
      }
      cursor.continue();
    };
    tx.oncomplete = () => done(found);
    tx.onerror = () => fail(tx.error);
  });
  db.close();
  for (const item of due) {
    await self.registration.showNotification(String(item.title), {
      body: String(item.body), tag: "quiver-reminder-" + item.due, icon: item.icon || undefined,
    });
  }
}

self.addEventListener("periodicsync", (event) => {
  if (event.tag === "quiver-reminders") event.waitUntil(quiverShowDueReminders());
});

self.addEventListener("notificationclick", (event) => {
  event.notification.close();
  event.waitUntil((async () => {
    const open = await self.clients.matchAll({ type: "window", includeUncontrolled: true });
    if (open.length) return open[0].focus();
    return self.clients.openWindow(new URL("./", self.location.href).href);
  })());
});

// Whenever the worker starts (the browser starts it for the page's visits, too).
quiverShowDueReminders().catch(() => {});
