// The page's web requests (src/platform/web/services.cpp), through fetch().
//
// Requests live in a table by number. The script never calls back into the game: it marks a
// request done and queues its number; the game's poll asks for the numbers done and takes each
// answer (outcome, status, body, reason) into its own memory. So an answer enters the frame only
// at the poll, whatever the page's event loop does in between.
//
// Outcomes as numbers: 0 success, 1 connection error, 2 protocol error, 3 data-processing error.

/* global QuiverFetch */

mergeInto(LibraryManager.library, {
  $QuiverFetch: { live: {}, done: [] },

  quiver_fetch_start__deps: ["$QuiverFetch"],
  quiver_fetch_start: function (id, address, capBytes, headersMs, stallMs, totalMs) {
    var table = QuiverFetch;
    var url = UTF8ToString(address);
    var controller = typeof AbortController === "function" ? new AbortController() : null;
    var req = { done: false, outcome: 1, status: 0, body: null, error: "", controller: controller,
                why: "", total: null, stall: null };
    table.live[id] = req;
    function end(outcome, status, body, error) {
      if (req.done) return;
      req.done = true;
      clearTimeout(req.total);
      clearTimeout(req.stall);
      req.outcome = outcome;
      req.status = status;
      req.body = body;
      req.error = error;
      if (table.live[id] === req) table.done.push(id);
    }
    function stop(why) {
      req.why = why;
      if (controller) controller.abort();
    }
    function watch(ms, why) {
      clearTimeout(req.stall);
      req.stall = setTimeout(function () { stop(why); }, ms);
    }
    req.total = setTimeout(function () {
      stop("the request took longer than " + (totalMs / 1000) + " s");
    }, totalMs);
    watch(headersMs, "no answer within " + (headersMs / 1000) + " s");
    if (typeof fetch !== "function") {
      end(1, 0, null, "this page has no fetch()");
      return;
    }
    var options = { method: "GET", credentials: "omit", cache: "no-store", redirect: "follow",
                    referrerPolicy: "no-referrer" };
    if (controller) options.signal = controller.signal;
    fetch(url, options).then(function (response) {
      var status = response.status;
      var declared = response.headers.get("Content-Length");
      var over = "the body is larger than its cap of " + capBytes + " bytes";
      if (declared !== null && Number(declared) > capBytes) {
        stop(over);
        end(3, status, null, over);
        return;
      }
      watch(stallMs, "the answer stalled for " + (stallMs / 1000) + " s");
      var pieces = [];
      var size = 0;
      function finish() {
        var body = new Uint8Array(size);
        var at = 0;
        pieces.forEach(function (p) { body.set(p, at); at += p.length; });
        if (status >= 400) end(2, status, body, "HTTP status " + status);
        else end(0, status, body, "");
      }
      function add(piece) {
        size += piece.length;
        if (size > capBytes) {
          stop(over);
          end(3, status, null, over);
          return false;
        }
        pieces.push(piece);
        watch(stallMs, "the answer stalled for " + (stallMs / 1000) + " s");
        return true;
      }
      if (!response.body || typeof response.body.getReader !== "function") {
        response.arrayBuffer().then(function (b) { if (add(new Uint8Array(b))) finish(); },
          function (e) { end(1, status, null, req.why || ("the body was cut short: " + e)); });
        return;
      }
      var reader = response.body.getReader();
      function next() {
        reader.read().then(function (r) {
          if (req.done) return;
          if (r.done) { finish(); return; }
          if (add(r.value)) next();
          else reader.cancel().catch(function () {});
        }, function (e) {
          end(1, status, null, req.why || ("the body was cut short: " + e));
        });
      }
      next();
    }, function (e) {
      end(1, 0, null, req.why || ("no answer (the network, or a server that does not allow this page): " + e));
    });
  },

  // The number of a finished request, or 0 when none is.
  quiver_fetch_next_done__deps: ["$QuiverFetch"],
  quiver_fetch_next_done: function () {
    if (QuiverFetch.done.length === 0) return 0;
    return QuiverFetch.done.shift();
  },

  // The answer of a finished request: writes outcome, status, body length and reason length (in
  // UTF-8 bytes) to four doubles at `out`.
  quiver_fetch_answer__deps: ["$QuiverFetch"],
  quiver_fetch_answer: function (id, out) {
    var req = QuiverFetch.live[id];
    HEAPF64[out >> 3] = req.outcome;
    HEAPF64[(out >> 3) + 1] = req.status;
    HEAPF64[(out >> 3) + 2] = req.body ? req.body.length : 0;
    HEAPF64[(out >> 3) + 3] = lengthBytesUTF8(req.error);
  },

  // Copies the body and the reason out and forgets the request.
  quiver_fetch_take__deps: ["$QuiverFetch"],
  quiver_fetch_take: function (id, body, error, errorBytes) {
    var req = QuiverFetch.live[id];
    if (req.body && req.body.length) HEAPU8.set(req.body, body);
    stringToUTF8(req.error, error, errorBytes);
    delete QuiverFetch.live[id];
  },

  // Ends a request nobody waits for any more.
  quiver_fetch_abort__deps: ["$QuiverFetch"],
  quiver_fetch_abort: function (id) {
    var req = QuiverFetch.live[id];
    if (!req) return;
    delete QuiverFetch.live[id];
    clearTimeout(req.total);
    clearTimeout(req.stall);
    req.done = true;
    if (req.controller) req.controller.abort();
  },
});
