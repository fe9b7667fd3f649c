/*
 * Makes web requests with the page's fetch(), opens links in new tabs, and answers video with a
 * failed stream and reminders with no more than a log line. FetchWeb::start() numbers a request
 * and hands it to the script, whose end() stores the outcome and queues the number. poll() drops
 * requests nobody holds, drains that queue, copies each answer out with take() and then finishes
 * the requests. Both sides key their tables by the same number, so an entry has to leave both.
 */
#include "platform/web/services.h"

#include <emscripten.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/web_answers.h"

// --- the page's side of a request ------------------------------------------------------------
//
// Requests live in a table of the page's script, by number. The script never calls back into
// the game: it marks a request done and queues its number; poll() asks for the numbers done and
// takes each answer (outcome, status, body, reason) into the game's memory. So an answer enters
// the frame only at the poll, whatever the page's event loop does in between.
//
// Outcomes as numbers: 0 success, 1 connection error, 2 protocol error, 3 data-processing error.

// clang-format off
EM_JS(void, quiver_fetch_start, (double id, const char* address, double capBytes, double headersMs,
                                 double stallMs, double totalMs), {
  var table = Module.quiverFetch || (Module.quiverFetch = { live: {}, done: [] });
  var url = UTF8ToString(address);
  var controller = typeof AbortController === "function" ? new AbortController() : null;
  var req = { done: false, outcome: 1, status: 0, body: null, error: "", controller: controller,
              why: "", total: null, stall: null };
  table.live[id] = req;
  function end(outcome, status, body, error) {
    // The first ending wins: the cap, a failed read and a finished body can all arrive here, and a
    // later one must not overwrite the answer or queue the number twice.
    if (req.done) return;
    req.done = true;
    clearTimeout(req.total);
    clearTimeout(req.stall);
    req.outcome = outcome; req.status = status; req.body = body; req.error = error;
    if (table.live[id] === req) table.done.push(id);
  }
  function stop(why) {
    // Does not end the request itself: the abort makes the pending fetch or read reject, and the
    // reject handler then reports `why` in place of the browser's own text.
    req.why = why;
    if (controller) controller.abort();
  }
  function watch(ms, why) {
    // One timer serves both the headers and the body. Each call replaces the last, so the limit
    // runs from the latest sign of life.
    clearTimeout(req.stall);
    req.stall = setTimeout(function() { stop(why); }, ms);
  }
  req.total = setTimeout(function() {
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
  fetch(url, options).then(function(response) {
    var status = response.status;
    var declared = response.headers.get("Content-Length");
    var over = "the body is larger than its cap of " + capBytes + " bytes";
    // A declared length over the cap ends the request before its body is read; without one, add()
    // counts the bytes as they come.
    if (declared !== null && Number(declared) > capBytes) {
      stop(over);
      // Runs before the rejection caused by the abort can be delivered, so the outcome stays 3 and
      // does not become 1.
      end(3, status, null, over);
      return;
    }
    watch(stallMs, "the answer stalled for " + (stallMs / 1000) + " s");
    var pieces = [];
    var size = 0;
    function finish() {
      // Joins the pieces in order: pieces of 3 and 5 bytes go to offsets 0 and 3 of an 8-byte
      // body.
      var body = new Uint8Array(size);
      var at = 0;
      pieces.forEach(function(p) { body.set(p, at); at += p.length; });
      if (status >= 400) end(2, status, body, "HTTP status " + status);
      else end(0, status, body, "");
    }
    function add(piece) {
      size += piece.length;
      // A body of exactly the cap passes: with a cap of 10, pieces of 6 and 4 are kept, and one
      // byte more ends the request.
      if (size > capBytes) {
        stop(over);
        end(3, status, null, over);
        return false;
      }
      pieces.push(piece);
      watch(stallMs, "the answer stalled for " + (stallMs / 1000) + " s");
      return true;
    }
    // Without a readable stream the body comes in one piece, so its size is checked only once it
    // is all here and the stall limit covers the whole download.
    if (!response.body || typeof response.body.getReader !== "function") {
      response.arrayBuffer().then(function(b) { if (add(new Uint8Array(b))) finish(); },
        function(e) { end(1, status, null, req.why || ("the body was cut short: " + e)); });
      return;
    }
    var reader = response.body.getReader();
    function next() {
      reader.read().then(function(r) {
        // The game may have aborted the request while this read was pending; reading stops then.
        if (req.done) return;
        if (r.done) { finish(); return; }
        if (add(r.value)) next();
        else reader.cancel().catch(function() {});
      }, function(e) {
        end(1, status, null, req.why || ("the body was cut short: " + e));
      });
    }
    next();
  }, function(e) {
    // fetch() rejects alike for a dead network and for a server that refuses this page's origin,
    // so the text names both unless a timer left its own reason.
    end(1, 0, null, req.why || ("no answer (the network, or a server that does not allow this page): " + e));
  });
});

// Returns 0 when nothing is done, which is free to mean that because request numbers start at 1.
EM_JS(double, quiver_fetch_next_done, (), {
  var table = Module.quiverFetch;
  if (!table || table.done.length === 0) return 0;
  return table.done.shift();
});

/// The answer of a finished request: writes outcome, status, body length and reason length (in
/// UTF-8 bytes) to `out`.
EM_JS(void, quiver_fetch_answer, (double id, double* out), {
  var req = Module.quiverFetch.live[id];
  HEAPF64[out >> 3] = req.outcome;
  HEAPF64[(out >> 3) + 1] = req.status;
  HEAPF64[(out >> 3) + 2] = req.body ? req.body.length : 0;
  HEAPF64[(out >> 3) + 3] = lengthBytesUTF8(req.error);
});

/// Copies the body and the reason out and forgets the request.
EM_JS(void, quiver_fetch_take, (double id, char* body, char* error, int errorBytes), {
  var table = Module.quiverFetch;
  var req = table.live[id];
  if (req.body && req.body.length) HEAPU8.set(req.body, body);
  stringToUTF8(req.error, error, errorBytes);
  delete table.live[id];
});

/// Ends a request nobody waits for any more.
EM_JS(void, quiver_fetch_abort, (double id), {
  var table = Module.quiverFetch;
  if (!table || !table.live[id]) return;
  var req = table.live[id];
  delete table.live[id];
  clearTimeout(req.total);
  clearTimeout(req.stall);
  req.done = true;
  if (req.controller) req.controller.abort();
});

// With "noopener" window.open() returns null even when the tab opens, so 1 says only that the call
// was made.
EM_JS(int, quiver_open_tab, (const char* address), {
  if (typeof window === "undefined" || typeof window.open !== "function") return 0;
  window.open(UTF8ToString(address), "_blank", "noopener");
  return 1;
});
// clang-format on

namespace platform::web {

namespace {

using engine::WebKind;
using engine::WebOutcome;
using engine::WebRequestRef;
using engine::WebResponse;

WebOutcome outcomeOf(int code) {
  switch (code) {
    case 0: return WebOutcome::Success;
    case 2: return WebOutcome::ProtocolError;
    case 3: return WebOutcome::DataProcessingError;
    default: return WebOutcome::ConnectionError;
  }
}

// A request with a usable address sits in live_ until its answer is taken, then in ready_ until
// poll() finishes it.
class FetchWeb : public engine::Web {
 public:
  explicit FetchWeb(const engine::WebLimits& limits) : limits_(limits) {}

  ~FetchWeb() override {
    for (auto& [id, request] : live_) quiver_fetch_abort(double(id));
  }

  WebRequestRef start(std::string url, WebKind kind) override {
    auto request = std::make_shared<engine::WebRequest>(std::move(url), kind);
    if (!engine::isWebAddress(request->url())) {
      // A bad address fails at the next poll and not here, so the caller gets an unfinished
      // request in this case too.
      ready_.emplace_back(request, webFailure(WebOutcome::ConnectionError, "not an http or https address"));
      return request;
    }
    const std::uint64_t id = nextId_++;
    const std::size_t cap = kind == WebKind::Picture ? limits_.pictureBytes : limits_.textBytes;
    // fetch() does not report when the connection is made, so the two limits are added into one
    // wait for the headers: 10 s and 20 s would give 30000 ms.
    const double headersMs = (limits_.connectSeconds + limits_.lowSpeedSeconds) * 1000;
    // The number crosses to the script as a double, which is exact for whole numbers up to 2^53.
    quiver_fetch_start(double(id), request->url().c_str(), double(cap), headersMs,
                       limits_.lowSpeedSeconds * 1000, limits_.totalSeconds * 1000);
    live_.emplace(id, request);
    return request;
  }

  void poll() override {
    // Requests whose routine ended with its object: only this backend holds them.
    for (auto it = live_.begin(); it != live_.end();) {
      // Checked before the queue is drained, so the answer of a request nobody holds is never
      // copied out.
      if (it->second.use_count() == 1) {
        quiver_fetch_abort(double(it->first));
        it = live_.erase(it);
      } else {
        ++it;
      }
    }
    while (const double done = quiver_fetch_next_done()) {
      const auto id = static_cast<std::uint64_t>(done);
      auto it = live_.find(id);
      if (it == live_.end()) continue;  // aborted after it ended
      WebRequestRef request = std::move(it->second);
      live_.erase(it);
      ready_.emplace_back(request, take(id, *request));
    }
    for (auto& [request, response] : ready_) request->finish(std::move(response));
    ready_.clear();
  }

  std::size_t inFlight() const override { return live_.size() + ready_.size(); }

 private:
  // Works in two calls: the first gives the sizes, so the buffers can be made here, and the second
  // fills them and deletes the script's entry. It can therefore run only once for a number.
  WebResponse take(std::uint64_t id, const engine::WebRequest& request) {
    double answer[4] = {};
    quiver_fetch_answer(double(id), answer);
    const auto outcome = outcomeOf(int(answer[0]));
    const auto status = static_cast<long>(answer[1]);
    std::string body(static_cast<std::size_t>(answer[2]), '\0');
    // One byte more than the reason, for the zero that stringToUTF8() writes at its end: a reason
    // of 5 bytes gets a buffer of 6 and is cut back to 5 below.
    std::string error(static_cast<std::size_t>(answer[3]) + 1, '\0');
    quiver_fetch_take(double(id), body.data(), error.data(), int(error.size()));
    error.resize(error.size() - 1);
    // Only a successful picture goes this way; one answered with status 404 falls through and
    // keeps its body as text.
    if (outcome == WebOutcome::Success && request.kind() == WebKind::Picture)
      return pictureAnswer(std::move(body), status, limits_.pictureMaxSide);
    // Also builds the answer of a successful text request, with Success as the outcome and an
    // empty reason.
    WebResponse r = webFailure(outcome, std::move(error), status);
    if (outcome == WebOutcome::Success || outcome == WebOutcome::ProtocolError) r.text = std::move(body);
    return r;
  }

  engine::WebLimits limits_;
  std::map<std::uint64_t, WebRequestRef> live_;               // started, not answered
  std::vector<std::pair<WebRequestRef, WebResponse>> ready_;  // answered at the end of poll()
  std::uint64_t nextId_ = 1;
};

class TabBrowser : public engine::Browser {
 protected:
  // Fails only where there is no window.open(), as in node.
  bool launch(const std::string& url) override {
    if (quiver_open_tab(url.c_str())) return true;
    if (log()) log()->error("browser: this page has no window to open '" + url + "' in");
    return false;
  }
};

}  // namespace

std::unique_ptr<engine::Web> openFetchWeb(const engine::WebLimits& limits) {
  return std::make_unique<FetchWeb>(limits);
}

std::unique_ptr<engine::Browser> makeTabBrowser() { return std::make_unique<TabBrowser>(); }

// Every address gets the same failed stream, and the log line is written once at most.
std::unique_ptr<engine::VideoStream> NoVideo::open(const std::string& url) {
  if (!said_ && log_) log_->info("video: this build plays no video; the promo video is skipped");
  said_ = true;
  return engine::failedVideoStream("this build plays no video");
}

// Returns true and leaves the error text alone though nothing is kept. The log line waits for the
// first change that adds something, so removals alone stay silent.
bool NoNotifications::apply(const engine::NotificationChange& change, std::string&) {
  if (!said_ && !change.added.empty()) {
    said_ = true;
    log_.info("notifications: this build shows none; reminders are not kept");
  }
  return true;
}

}  // namespace platform::web
