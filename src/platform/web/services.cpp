#include "platform/web/services.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/web_answers.h"

// The page's side of a request and of a new tab: web/js/library_quiver_fetch.js and
// library_quiver_tab.js. Requests live in a table of the page's script, by number; the script
// never calls back into the game, and poll() takes each answer at a fixed point of the frame.
// Outcomes as numbers: 0 success, 1 connection error, 2 protocol error, 3 data-processing error.
extern "C" {
void quiver_fetch_start(double id, const char* address, double capBytes, double headersMs, double stallMs,
                        double totalMs);
/// The number of a finished request, or 0.
double quiver_fetch_next_done();
/// The answer of a finished request: writes outcome, status, body length and reason length (in
/// UTF-8 bytes) to `out`.
void quiver_fetch_answer(double id, double* out);
/// Copies the body and the reason out and forgets the request.
void quiver_fetch_take(double id, char* body, char* error, int errorBytes);
/// Ends a request nobody waits for any more.
void quiver_fetch_abort(double id);
/// 1 when a tab was asked for, 0 where there is no window.
int quiver_open_tab(const char* address);
}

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

class FetchWeb : public engine::Web {
 public:
  explicit FetchWeb(const engine::WebLimits& limits) : limits_(limits) {}

  ~FetchWeb() override {
    for (auto& [id, request] : live_) quiver_fetch_abort(double(id));
  }

  WebRequestRef start(std::string url, WebKind kind) override {
    auto request = std::make_shared<engine::WebRequest>(std::move(url), kind);
    if (!engine::isWebAddress(request->url())) {
      ready_.emplace_back(request, webFailure(WebOutcome::ConnectionError, "not an http or https address"));
      return request;
    }
    const std::uint64_t id = nextId_++;
    const std::size_t cap = kind == WebKind::Picture ? limits_.pictureBytes : limits_.textBytes;
    const double headersMs = (limits_.connectSeconds + limits_.lowSpeedSeconds) * 1000;
    quiver_fetch_start(double(id), request->url().c_str(), double(cap), headersMs,
                       limits_.lowSpeedSeconds * 1000, limits_.totalSeconds * 1000);
    live_.emplace(id, request);
    return request;
  }

  void poll() override {
    // Requests whose routine ended with its object: only this backend holds them.
    for (auto it = live_.begin(); it != live_.end();) {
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
  WebResponse take(std::uint64_t id, const engine::WebRequest& request) {
    double answer[4] = {};
    quiver_fetch_answer(double(id), answer);
    const auto outcome = outcomeOf(int(answer[0]));
    const auto status = static_cast<long>(answer[1]);
    std::string body(static_cast<std::size_t>(answer[2]), '\0');
    std::string error(static_cast<std::size_t>(answer[3]) + 1, '\0');
    quiver_fetch_take(double(id), body.data(), error.data(), int(error.size()));
    error.resize(error.size() - 1);
    if (outcome == WebOutcome::Success && request.kind() == WebKind::Picture)
      return pictureAnswer(std::move(body), status, limits_.pictureMaxSide);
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

std::unique_ptr<engine::VideoStream> NoVideo::open(const std::string& url) {
  if (!said_ && log_) log_->info("video: this build plays no video; the promo video is skipped");
  said_ = true;
  return engine::failedVideoStream("this build plays no video");
}

bool NoNotifications::apply(const engine::NotificationChange& change, std::string&) {
  if (!said_ && !change.added.empty()) {
    said_ = true;
    log_.info("notifications: this build shows none; reminders are not kept");
  }
  return true;
}

}  // namespace platform::web
