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
  // The page draws every device pixel while frames keep the display's pace. The pace is judged
  // by the rate a window of frames achieves (their mean spacing against the display's interval):
  // below ON_TIME of the display's rate (56 frames/s on a 60 Hz display) the frames run late, and
  // the canvas is drawn at a lower ratio and stretched, by as much as the shortfall asks for,
  // never below what keeps the game's smallest text sharp (the view at least 720 pixels high,
  // the game's reference). With the display's whole rate it tries the next ratio up, but a
  // ratio that ran late waits BACKOFF_MS before it is tried again, twice as long after each
  // later failure (up to BACKOFF_MAX_MS), and is forgiven once it has held for FORGIVE_MS: so
  // the steady state stays put rather than sawing up and down. The game reads the ratio through
  // its device pixel ratio (web/js/library_quiver_device.js), so its window, the finger and the
  // renderer follow it.
  var STEP = 0.25, JUDGE_FRAMES = 45, SETTLE_MS = 1000;
  var ON_TIME = 56 / 60, ROOM = 0.98;
  var BACKOFF_MS = 30000, BACKOFF_MAX_MS = 480000, FORGIVE_MS = 60000;
  // The display's interval is the spacing of the quicker frames of the last DISPLAY_WINDOWS
  // windows (a window of late frames alone says little of it, and the page may move to another
  // screen), and SLOWEST_DISPLAY_MS at most: frames that all take two intervals of a 60 Hz
  // display are not a 30 Hz display.
  var DISPLAY_WINDOWS = 20, SLOWEST_DISPLAY_MS = 20;
  // The first seconds (the game's start-up, its first pictures) say nothing of its pace.
  var chosen = null, gaps = [], gapsTime = 0, last = -1, settleUntil = 3000, heldSince = 0;
  var quickGaps = [], backoff = {}, probedFrom = null;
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
  /// A ratio as the page would draw it: on the steps, within the floor and the device's ratio.
  function allowed(r) {
    return Math.min(deviceRatio(), Math.max(floorRatio(), Math.round(r / STEP) * STEP));
  }
  function setRatio(r, why) {
    var d = deviceRatio();
    r = allowed(r);
    if (r === pixelRatio()) return;
    chosen = r >= d ? null : r;
    settleUntil = performance.now() + SETTLE_MS;
    heldSince = settleUntil;
    gaps = [];
    gapsTime = 0;
    console.log("pixel ratio " + pixelRatio().toFixed(2) + " of " + d.toFixed(2) + " (" + why + ")");
  }
  /// The ratio r ran late: it waits before it is tried again, longer after each failure.
  function ranLate(r, now) {
    var key = r.toFixed(2), seen = backoff[key];
    var wait = seen ? Math.min(seen.wait * 2, BACKOFF_MAX_MS) : BACKOFF_MS;
    backoff[key] = {wait: wait, until: now + wait};
  }
  function mayTry(r, now) {
    var seen = backoff[r.toFixed(2)];
    return !seen || now >= seen.until;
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
    var sorted = gaps.slice().sort(function (a, b) { return a - b; });
    gaps = [];
    gapsTime = 0;
    quickGaps.push(Math.max(6, sorted[Math.floor(sorted.length * 0.1)]));
    if (quickGaps.length > DISPLAY_WINDOWS) quickGaps.shift();
    var display = Math.min(SLOWEST_DISPLAY_MS, Math.min.apply(null, quickGaps));
    // The rate achieved: a lone hitch (a new scene, the collector) counts as three late frames
    // at most, so it does not make a window of frames on time look slow.
    var sum = 0;
    for (var i = 0; i < sorted.length; ++i) sum += Math.min(sorted[i], display * 3);
    var share = display * sorted.length / sum;  // of the display's rate
    var now = performance.now(), r = pixelRatio(), d = deviceRatio();
    var rate = share * 1000 / display, of = 1000 / display;
    var said = rate.toFixed(1) + " frames/s of " + of.toFixed(0);
    var from = probedFrom;
    probedFrom = null;
    if (share < ON_TIME) {
      ranLate(r, now);
      if (from !== null) {  // a step up that did not hold: back to where it came from
        setRatio(from, "frames late: " + said);
        return;
      }
      // Down by the shortfall's share of the ratio, on a step, one step at least: a frame's
      // pixels go with the square of the ratio, but much of its cost (the triangles, on a CPU
      // rasteriser) does not shrink with them. The ratios passed over would run late too.
      var want = allowed(Math.min(r - STEP, Math.floor(r * share / ON_TIME / STEP + 1e-6) * STEP));
      for (var over = allowed(r - STEP); over > want; over = allowed(over - STEP)) ranLate(over, now);
      setRatio(want, "frames late: " + said);
    } else if (share >= ROOM && r < d) {
      var up = allowed(r + STEP);
      if (mayTry(up, now)) {
        setRatio(up, "room to spare: " + said);
        probedFrom = r;
      }
    }
    if (share >= ON_TIME && now - heldSince >= FORGIVE_MS) delete backoff[r.toFixed(2)];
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
