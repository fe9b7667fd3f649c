// The page as an app a phone keeps: offline through the service worker (sw.js), installed from
// the browser's offer, the screen kept awake in a level, short vibrations, and stored progress
// the browser is asked to keep. The game reaches these through window.quiverApp (the page's
// device service, web/js/device.js); the page's loader calls quiverApp.start(load) and loads the
// game's script when it is called back.
(function () {
  "use strict";

  // --- offline: the service worker ---------------------------------------------------------
  // A new build's worker waits, its files cached, until a page asks it to take over. A page asks
  // only before it has loaded any of the game's files, then reloads under the new worker: so
  // a page is always wholly one build's, and moves to the next one in one step.
  var sw = navigator.serviceWorker;
  var test = /(^|[?&])test(&|=|$)/.test(location.search);

  function registerWorker() {
    if (!sw || location.protocol === "file:") return;
    sw.register("sw.js").catch(function (e) {
      console.warn("offline start is not available: " + e);
    });
  }

  /// Calls `load` once the page is the newest build the browser holds.
  function start(load) {
    if (!sw || !sw.controller) {
      load();
      return;
    }
    sw.getRegistration().then(function (reg) {
      var waiting = reg && reg.waiting;
      if (!waiting) { load(); return; }
      console.log("a new build is stored: moving to it");
      var moved = false;
      sw.addEventListener("controllerchange", function () {
        if (moved) return;
        moved = true;
        location.reload();
      });
      waiting.postMessage({ type: "take-over" });
      // A worker that never takes over (it failed) must not keep the game from starting.
      setTimeout(function () { if (!moved) { moved = true; load(); } }, 3000);
    }, function () { load(); });
  }

  // --- installing ----------------------------------------------------------------------------
  var offer = null;        // the browser's install offer, kept until the player takes it
  var installed = window.matchMedia && matchMedia("(display-mode: fullscreen), (display-mode: standalone)").matches;
  window.addEventListener("beforeinstallprompt", function (e) {
    e.preventDefault();    // the game shows its own button, on the main menu
    offer = e;
  });
  window.addEventListener("appinstalled", function () {
    offer = null;
    installed = true;
    keepStorage();
    console.log("the game is installed");
  });

  function canInstall() { return offer !== null && !installed; }

  function install() {
    if (!offer) return;
    var e = offer;
    offer = null;          // an offer is good for one prompt
    e.prompt();
    e.userChoice.then(function (choice) {
      console.log("install offer: " + (choice && choice.outcome));
      if (choice && choice.outcome === "accepted") keepStorage();
    }, function () {});
  }

  // --- stored progress -----------------------------------------------------------------------
  // Asked once, at a moment the player chose (a first won level, the install): a browser under
  // storage pressure then keeps the page's store.
  var asked = false;
  function keepStorage() {
    if (asked || !navigator.storage || !navigator.storage.persist) return;
    asked = true;
    navigator.storage.persist().then(function (kept) {
      console.log("stored progress kept by the browser: " + (kept ? "yes" : "no"));
    }, function () {});
  }

  // --- the screen kept awake ----------------------------------------------------------------
  // Wanted while a level runs. The browser lets the lock go when the page is hidden; it is taken
  // again on return if still wanted.
  var awakeWanted = false, lock = null, asking = false;
  function takeLock() {
    if (!awakeWanted || lock || asking || document.hidden || !navigator.wakeLock) return;
    asking = true;
    navigator.wakeLock.request("screen").then(function (l) {
      asking = false;
      lock = l;
      l.addEventListener("release", function () { if (lock === l) lock = null; });
      if (!awakeWanted) dropLock();
      if (test) console.log("screen kept awake");
    }, function (e) {
      asking = false;
      if (test) console.log("screen wake lock refused: " + e.name);
    });
  }
  function dropLock() {
    if (!lock) return;
    var l = lock;
    lock = null;
    l.release().catch(function () {});
    if (test) console.log("screen let sleep");
  }
  function keepAwake(on) {
    awakeWanted = !!on;
    if (awakeWanted) takeLock(); else dropLock();
  }
  document.addEventListener("visibilitychange", function () {
    if (!document.hidden) takeLock();
  });

  // --- vibration -----------------------------------------------------------------------------
  function canVibrate() { return typeof navigator.vibrate === "function"; }
  function vibrate(ms) {
    if (!canVibrate()) return;
    try { navigator.vibrate(ms); } catch (e) { /* refused: no vibration */ }
  }

  window.quiverApp = {
    start: start,
    registerWorker: registerWorker,
    canInstall: canInstall,
    install: install,
    keepStorage: keepStorage,
    keepAwake: keepAwake,
    awake: function () { return lock !== null; },
    canVibrate: canVibrate,
    vibrate: vibrate
  };
})();
