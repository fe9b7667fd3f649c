// The device service's side in the page (src/platform/web/device.cpp): each call hands over to
// window.quiverApp (web/js/app.js), which holds the browser's install offer, the screen's wake
// lock and the storage request. A page without it (the node runner, another page around the
// game) does nothing and offers nothing.

/* global _quiverStoreLeaving, HEAPF32, devicePixelRatio, quiverReminders */
mergeInto(LibraryManager.library, {
  quiver_device_keep_awake: function (on) {
    if (typeof window !== "undefined" && window.quiverApp) window.quiverApp.keepAwake(on !== 0);
  },
  quiver_device_can_vibrate: function () {
    return typeof window !== "undefined" && window.quiverApp && window.quiverApp.canVibrate() ? 1 : 0;
  },
  quiver_device_vibrate: function (ms) {
    if (typeof window !== "undefined" && window.quiverApp) window.quiverApp.vibrate(ms);
  },
  // A won level (or the install): the browser is asked to keep the stored progress, and at the
  // next tap, to show the reminders.
  quiver_device_keep_storage__deps: ["$quiverReminders"],
  quiver_device_keep_storage: function () {
    if (typeof window !== "undefined" && window.quiverApp) window.quiverApp.keepStorage();
    quiverReminders.offerAsk();
  },
  quiver_device_can_install: function () {
    return typeof window !== "undefined" && window.quiverApp && window.quiverApp.canInstall() ? 1 : 0;
  },
  quiver_device_install: function () {
    if (typeof window !== "undefined" && window.quiverApp) window.quiverApp.install();
  }
});

// The browser's store (src/platform/web/browser_store.cpp) copies what it holds at once when the
// page is hidden (the phone's home screen, another tab) or goes away (a reload, the tab closed):
// a page in the background may be ended without another word.
mergeInto(LibraryManager.library, {
  quiver_store_watch_leaving: function () {
    if (typeof document === "undefined") return;
    document.addEventListener("visibilitychange", function () {
      if (document.visibilityState === "hidden") _quiverStoreLeaving();
    });
    window.addEventListener("pagehide", function () { _quiverStoreLeaving(); });
  }
});

// The pixel ratio the game draws at: the device's, or lower while frames run late (web/js/app.js
// chooses). SDL sizes the canvas's pixels by it and the page's fit follows it, so the whole
// game follows one ratio. Without the page's script, the device's.
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio: function () {
    if (typeof window !== "undefined" && window.quiverApp && window.quiverApp.pixelRatio)
      return window.quiverApp.pixelRatio();
    return (typeof devicePixelRatio === "number" && devicePixelRatio) || 1.0;
  }
});

// The screen's safe-area insets (env(safe-area-inset-*): a notch, rounded corners, the home
// indicator) in CSS pixels, read from web/js/app.js, which follows their changes.
mergeInto(LibraryManager.library, {
  quiver_page_safe_insets: function (out) {
    var s = typeof window !== "undefined" && window.quiverApp && window.quiverApp.safeInsets
      ? window.quiverApp.safeInsets() : [0, 0, 0, 0];
    for (var i = 0; i < 4; ++i) HEAPF32[(out >> 2) + i] = s[i];
  }
});
