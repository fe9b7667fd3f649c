// The page as an app a phone keeps: offline through the service worker (sw.js), installed from
// the browser's offer, the screen kept awake in a level, short vibrations, and stored progress
// the browser is asked to keep. The game reaches these through window.quiverApp (the page's
// device service, web/js/library_quiver_device.js); the page's loader calls quiverApp.start(load) and loads the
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
      function move() {
        if (moved) return;
        moved = true;
        location.reload();
      }
      sw.addEventListener("controllerchange", move);
      waiting.addEventListener("statechange", function () {
        if (waiting.state === "activated") move();
      });
      // The old worker lets go only once the page has finished loading from it.
      function ask() { waiting.postMessage({ type: "take-over" }); }
      if (document.readyState === "complete") ask(); else window.addEventListener("load", ask);
      // A worker that never takes over (it failed) must not keep the game from starting.
      setTimeout(function () {
        if (moved) return;
        moved = true;
        console.warn("the new build did not take over (" + waiting.state + "): this one plays");
        load();
      }, 10000);
    }, function () { load(); });
  }

  // --- installing ----------------------------------------------------------------------------
  // The browser offers only what is not installed: an offer is the sign. (The display mode does
  // not tell: a browser in full screen, as the page asks for at the first tap, reads as the
  // installed app's "fullscreen".)
  var offer = null;        // the browser's install offer, kept until the player takes it
  var installed = false;   // installed from this page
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

  // --- the game's own prompts ------------------------------------------------------------------
  // A question the game asks through the browser (install the game, show notifications) takes
  // the page's focus while it is up: that is no departure to the background, and the player's
  // answer no return from another app (which would greet them with the app-open ad). The focus
  // may come back a moment after the answer: that moment counts too.
  var prompts = 0, promptEnded = 0, AFTER_PROMPT_MS = 1000;
  function prompted(answer) {
    ++prompts;
    function done() {
      --prompts;
      promptEnded = performance.now();
    }
    Promise.resolve(answer).then(done, done);
    return answer;
  }
  function ownPrompt() { return prompts > 0 || (promptEnded > 0 && performance.now() - promptEnded < AFTER_PROMPT_MS); }

  function install() {
    if (!offer) return;
    var e = offer;
    offer = null;          // an offer is good for one prompt
    e.prompt();
    prompted(e.userChoice).then(function (choice) {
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
    // The browser refuses (and complains in the console) until the player has touched the page.
    var touched = !navigator.userActivation || navigator.userActivation.hasBeenActive;
    if (!canVibrate() || !touched) return;
    try { navigator.vibrate(ms); } catch (refused) { console.warn("no vibration: " + refused); }
  }

  // --- the frame rate: the canvas's pixel ratio ---------------------------------------------
  // The page draws every device pixel while frames keep the display's pace. When they run late
  // (a weak GPU, or the browser drawing on the CPU) the canvas is drawn at a lower ratio and
  // stretched, in steps, never below what keeps the game's smallest text sharp (the view at
  // least 720 pixels high, the game's reference); with room again it goes back up, though not
  // soon to a ratio that ran late. The game reads the ratio through its device pixel ratio
  // (web/js/library_quiver_device.js), so its window, the finger and the renderer follow it.
  var STEP = 0.25, JUDGE_FRAMES = 45, SETTLE_MS = 1000, REMEMBER_SLOW_MS = 30000;
  // The first seconds (the game's start-up, its first pictures) say nothing of its pace.
  var chosen = null, gaps = [], gapsTime = 0, last = -1, settleUntil = 3000, slowAt = {};
  function deviceRatio() { return (typeof devicePixelRatio === "number" && devicePixelRatio > 0) ? devicePixelRatio : 1; }
  function floorRatio() {
    var tall = Math.min(innerWidth * 9 / 16, innerHeight);  // the 16:9 view's CSS height
    return Math.min(deviceRatio(), Math.max(1, 720 / Math.max(1, tall)));
  }
  function pixelRatio() {
    var d = deviceRatio();
    if (chosen === null || chosen > d) return d;
    return Math.max(chosen, floorRatio());
  }
  function setRatio(r, why) {
    var d = deviceRatio();
    r = Math.min(d, Math.max(floorRatio(), Math.round(r / STEP) * STEP));
    if (r === pixelRatio()) return;
    chosen = r >= d ? null : r;
    settleUntil = performance.now() + SETTLE_MS;
    gaps = [];
    gapsTime = 0;
    console.log("pixel ratio " + pixelRatio().toFixed(2) + " of " + d.toFixed(2) + " (" + why + ")");
  }
  function frameTick(t) {
    requestAnimationFrame(frameTick);
    var gap = last < 0 ? -1 : t - last;
    last = t;
    if (gap <= 0 || gap > 250 || document.hidden || t < settleUntil) return;  // away, or just changed
    gaps.push(gap);
    gapsTime += gap;
    // Judged every JUDGE_FRAMES frames, or every second when frames are slow to come.
    if (gaps.length < JUDGE_FRAMES && (gapsTime < 1000 || gaps.length < 8)) return;
    gapsTime = 0;
    var sorted = gaps.slice().sort(function (a, b) { return a - b; });
    gaps = [];
    var display = Math.max(6, sorted[Math.floor(sorted.length * 0.1)]);  // the display's interval
    var median = sorted[Math.floor(sorted.length / 2)];
    var late = sorted.filter(function (g) { return g > display * 1.5; }).length / sorted.length;
    var now = performance.now(), r = pixelRatio();
    if (median > display * 1.3 || late > 0.2) {
      slowAt[r.toFixed(2)] = now;
      setRatio(r - STEP * Math.max(1, Math.round((median / display - 1) * 2)), "frames late: median " + median.toFixed(1) + " ms");
    } else if (late < 0.03 && r < deviceRatio()) {
      var up = Math.min(deviceRatio(), r + STEP);
      var seen = slowAt[(Math.round(up / STEP) * STEP).toFixed(2)];
      if (seen === undefined || now - seen > REMEMBER_SLOW_MS) setRatio(up, "room to spare");
    }
  }
  requestAnimationFrame(frameTick);

  // --- the safe area ---------------------------------------------------------------------------
  // A phone's notch, rounded corners and home indicator: env(safe-area-inset-*), measured on a
  // hidden element, again whenever the page's size or the screen's turn changes.
  var insets = [0, 0, 0, 0], probe = null;
  function measureInsets() {
    if (!document.body) return;
    if (!probe) {
      probe = document.createElement("div");
      probe.style.cssText = "position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;" +
        "padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)";
      document.body.appendChild(probe);
    }
    var st = getComputedStyle(probe);
    insets = [st.paddingLeft, st.paddingTop, st.paddingRight, st.paddingBottom].map(function (v) {
      var n = parseFloat(v);
      return isFinite(n) && n > 0 ? n : 0;
    });
  }
  window.addEventListener("resize", measureInsets);
  window.addEventListener("orientationchange", measureInsets);
  document.addEventListener("DOMContentLoaded", measureInsets);

  window.quiverApp = {
    safeInsets: function () { return insets; },
    pixelRatio: pixelRatio,
    start: start,
    registerWorker: registerWorker,
    canInstall: canInstall,
    install: install,
    prompted: prompted,
    ownPrompt: ownPrompt,
    keepStorage: keepStorage,
    keepAwake: keepAwake,
    awake: function () { return lock !== null; },
    canVibrate: canVibrate,
    vibrate: vibrate
  };
})();
