// Reminders (src/platform/web/services.cpp, the page's notification store): the pending set is
// kept in IndexedDB with wall-clock due times, where the service worker (web/reminders_sw.js)
// reads it and shows the ones that are due. The game changes the set from inside the page's
// hidden event (its pause), so the write starts before the browser may stop the page.

/* global quiverReminders, indexedDB, Notification, navigator, ServiceWorkerRegistration */

mergeInto(LibraryManager.library, {
  $quiverReminders: {
    DB: "quiver-reminders",
    STORE: "due",
    open: function () {
      return new Promise(function (done, fail) {
        var request = indexedDB.open("quiver-reminders", 1);
        request.onupgradeneeded = function () {
          request.result.createObjectStore("due", { autoIncrement: true });
        };
        request.onsuccess = function () { done(request.result); };
        request.onerror = function () { fail(request.error); };
      });
    },
    db: null,
    asked: false,
    wake: null,
    // The permission is asked at the player's next tap after a moment they chose to keep playing
    // (a won level, web/js/library_quiver_device.js): never at load, where the browser would
    // refuse or ask with nothing to say why, and never at the first tap, whose prompt would take
    // the game's focus (and pause it) as the player starts.
    offerAsk: function () {
      if (typeof window === "undefined" || !("Notification" in window)) return;
      if (quiverReminders.asked || Notification.permission !== "default") return;
      quiverReminders.asked = true;
      function tapped() {
        window.removeEventListener("pointerup", tapped, true);
        var answered = Promise.resolve(Notification.requestPermission());
        if (window.quiverApp && window.quiverApp.prompted) window.quiverApp.prompted(answered);
        answered.then(function (answer) {
          if (answer === "granted" && quiverReminders.wake) quiverReminders.wake();
        }, function () {});
      }
      window.addEventListener("pointerup", tapped, true);
    },
  },

  // One change, whole: when cancelAll every stored reminder goes first; then `added` (JSON: an
  // array of {title, body, due}, due in ms since 1970) are stored. 0 where there is no
  // IndexedDB (the node runner), else 1: the write itself finishes after the call.
  quiver_reminders_apply__deps: ["$quiverReminders"],
  quiver_reminders_apply: function (cancelAll, added) {
    if (typeof indexedDB === "undefined") return 0;
    var list = JSON.parse(UTF8ToString(added));
    var r = quiverReminders;
    if (!r.db) r.db = r.open();
    r.db.then(function (db) {
      var tx = db.transaction(r.STORE, "readwrite");
      var store = tx.objectStore(r.STORE);
      if (cancelAll) store.clear();
      list.forEach(function (item) { store.add(item); });
      tx.onerror = function () { console.warn("reminders: not stored: " + tx.error); };
    }, function (e) {
      console.warn("reminders: the browser's store cannot be opened: " + e);
    });
    return 1;
  },

  // What can show a reminder while the game is closed: 2 when a service worker is woken now and
  // then to show them (periodic background sync), 1 when reminders are kept for the worker to
  // show at the next visit, 0 when the browser shows no notifications from this page at all.
  quiver_reminders_reach: function () {
    if (typeof window === "undefined" || !("Notification" in window) ||
        !("serviceWorker" in navigator) || Notification.permission === "denied") return 0;
    return "periodicSync" in ServiceWorkerRegistration.prototype ? 2 : 1;
  },

  // Once the permission to show notifications is had, asks for the service worker to be woken
  // for the reminders. The permission itself is asked by offerAsk, never at load.
  quiver_reminders_install__deps: ["$quiverReminders"],
  quiver_reminders_install: function () {
    if (typeof window === "undefined" || !("Notification" in window)) return;
    quiverReminders.wake = function () {
      if (!("serviceWorker" in navigator)) return;
      navigator.serviceWorker.ready.then(function (reg) {
        if (!reg.periodicSync) return;
        return reg.periodicSync.register("quiver-reminders", { minInterval: 6 * 3600 * 1000 });
      }).catch(function (e) { console.warn("reminders: no background wake-up: " + e); });
    };
    if (Notification.permission === "granted") quiverReminders.wake();
  },
});
