/*
 * Carries the game's web requests, new tabs, videos and reminders to the page's script and
 * collects what comes back. A web request gets a number in start(), stays in a table until the
 * script reports that number done, and is finished in poll(); refused addresses wait for the same
 * moment. A video stream is asked for its state and picture at each advance(). Reminders are
 * handed over as JSON and mirrored in memory once the page has accepted them.
 */
#include "platform/web/services.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/web_answers.h"

// The page's side of a request and of a new tab: web/js/library_quiver_fetch.js and
// library_quiver_tab.js. Requests live in a table of the page's script, by number; the script
// never calls back into the game, and poll() takes each answer at a fixed point of the frame.
// Outcomes as numbers: 0 success, 1 connection error, 2 protocol error, 3 data-processing error.
extern "C" {
// Request numbers cross as doubles, which hold whole numbers exactly up to 2^53, so the 64-bit
// counter comes back unchanged.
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
int quiver_video_open(const char* address, double stallMs, double prepareMs);
// As advance() reads the result: 0 is not ready yet, 2 ended, 3 failed, and other values have a
// picture to show.
int quiver_video_state(int id, int play);
double quiver_video_duration(int id);
char* quiver_video_error(int id);
int quiver_video_picture(int id, std::uint8_t* out, int maxSide);
void quiver_video_close(int id);
int quiver_reminders_apply(int cancelAll, const char* addedJson);
int quiver_reminders_reach();
void quiver_reminders_install();
}

namespace platform::web {

namespace {

using engine::WebKind;
using engine::WebOutcome;
using engine::WebRequestRef;
using engine::WebResponse;

// Code 1 and unknown codes both become a connection error, so an unexpected number never passes
// for success.
WebOutcome outcomeOf(int code) {
  switch (code) {
    case 0: return WebOutcome::Success;
    case 2: return WebOutcome::ProtocolError;
    case 3: return WebOutcome::DataProcessingError;
    default: return WebOutcome::ConnectionError;
  }
}

// A request moves from live_ to ready_ and is then finished. Callers share ownership of it, and
// that shared count is how poll() learns that nobody waits any more.
class FetchWeb : public engine::Web {
 public:
  explicit FetchWeb(const engine::WebLimits& limits) : limits_(limits) {}

  ~FetchWeb() override {
    for (auto& [id, request] : live_) quiver_fetch_abort(double(id));
  }

  WebRequestRef start(std::string url, WebKind kind) override {
    auto request = std::make_shared<engine::WebRequest>(std::move(url), kind);
    if (!engine::isWebAddress(request->url())) {
      // Refused without asking the page, but queued rather than finished here, so the caller gets
      // the request back first and sees the failure at the next poll().
      ready_.emplace_back(request, webFailure(WebOutcome::ConnectionError, "not an http or https address"));
      return request;
    }
    const std::uint64_t id = nextId_++;
    const std::size_t cap = kind == WebKind::Picture ? limits_.pictureBytes : limits_.textBytes;
    // Connecting and waiting for the first bytes are one wait to the page, so both allowances are
    // added: 10 s and 20 s would give 30000 ms.
    const double headersMs = (limits_.connectSeconds + limits_.lowSpeedSeconds) * 1000;
    quiver_fetch_start(double(id), request->url().c_str(), double(cap), headersMs,
                       limits_.lowSpeedSeconds * 1000, limits_.totalSeconds * 1000);
    live_.emplace(id, request);
    return request;
  }

  void poll() override {
    // Requests whose routine ended with its object: only this backend holds them.
    for (auto it = live_.begin(); it != live_.end();) {
      // A count of 1 is the map's own reference. This sweep runs before answers are taken, so an
      // abandoned request costs no copying or picture decoding.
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
      // Moved out before the erase, so the request outlives its table entry for take() and
      // finish().
      WebRequestRef request = std::move(it->second);
      live_.erase(it);
      ready_.emplace_back(request, take(id, *request));
    }
    for (auto& [request, response] : ready_) request->finish(std::move(response));
    ready_.clear();
  }

  // Includes refused addresses that still wait in ready_ for the next poll().
  std::size_t inFlight() const override { return live_.size() + ready_.size(); }

 private:
  WebResponse take(std::uint64_t id, const engine::WebRequest& request) {
    double answer[4] = {};
    // The lengths must be read first: they size the buffers below, and quiver_fetch_take() makes
    // the page forget the request.
    quiver_fetch_answer(double(id), answer);
    const auto outcome = outcomeOf(int(answer[0]));
    const auto status = static_cast<long>(answer[1]);
    std::string body(static_cast<std::size_t>(answer[2]), '\0');
    // One byte more than the reason, for the terminating zero: a 5-byte reason gets a 6-byte
    // buffer, cut back to 5 after the copy.
    std::string error(static_cast<std::size_t>(answer[3]) + 1, '\0');
    quiver_fetch_take(double(id), body.data(), error.data(), int(error.size()));
    error.resize(error.size() - 1);
    if (outcome == WebOutcome::Success && request.kind() == WebKind::Picture)
      return pictureAnswer(std::move(body), status, limits_.pictureMaxSide);
    WebResponse r = webFailure(outcome, std::move(error), status);
    // A protocol error keeps its body too, so the caller can read what the server sent with it;
    // the other failures carry only the reason.
    if (outcome == WebOutcome::Success || outcome == WebOutcome::ProtocolError) r.text = std::move(body);
    return r;
  }

  engine::WebLimits limits_;
  std::map<std::uint64_t, WebRequestRef> live_;               // started, not answered
  std::vector<std::pair<WebRequestRef, WebResponse>> ready_;  // answered at the end of poll()
  // Starts at 1 because 0 from quiver_fetch_next_done() means that no request is finished.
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

namespace {

class ElementStream : public engine::VideoStream {
 public:
  // Room for the largest picture, 1280 x 1280 x 4 = 6553600 bytes, allocated once and reused for
  // the stream's whole life.
  explicit ElementStream(int id) : id_(id), buffer_(static_cast<std::size_t>(kMaxSide) * kMaxSide * 4) {}
  ~ElementStream() override { quiver_video_close(id_); }

  void advance(double t, engine::VideoTexture& out, State& state) override {
    // Failure and end are final: the page is not asked again, and the last picture stays in place.
    if (!state.error.empty() || state.ended) return;
    // A negative time asks for the state without starting playback, so the video can load ahead.
    const int s = quiver_video_state(id_, t >= 0 ? 1 : 0);
    if (s == 3) {
      char* why = quiver_video_error(id_);
      state.error = why && *why ? why : "the browser cannot play the video";
      // The script's string is owned here and freed once copied; free() accepts null.
      std::free(why);
      return;
    }
    if (s == 0) return;
    state.prepared = true;
    state.duration = quiver_video_duration(id_);
    // The picture due now: the element's, copied when it changed.
    if (const int size = quiver_video_picture(id_, buffer_.data(), kMaxSide)) {
      auto picture = std::make_shared<engine::Picture>();
      // Both sides come packed in one int, width * 65536 + height: 83886800 is 1280 x 720. Zero
      // means no new picture.
      picture->width = size / 65536;
      picture->height = size % 65536;
      // Copies just the part of the buffer this picture fills, 1280 * 720 * 4 = 3686400 bytes for
      // that size.
      picture->rgba.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(picture->width) *
                                                                  picture->height * 4);
      out.picture = std::move(picture);
      out.version = engine::nextPictureVersion();
    }
    // Set after the picture is taken, since later calls return at the top and would miss the final
    // one.
    if (s == 2) state.ended = true;
  }

 private:
  static constexpr int kMaxSide = 1280;  // larger pictures are scaled down to this
  int id_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace

std::unique_ptr<engine::VideoStream> BrowserVideo::open(const std::string& url) {
  const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
  // Failures come back as a stream that carries the reason, not as null.
  if (!web || !engine::isVideoAddress(url)) return engine::failedVideoStream("refused video address \"" + url + "\"");
  const int id = quiver_video_open(url.c_str(), engine::kVideoStallSeconds * 1000, engine::kVideoPrepareSeconds * 1000);
  if (!id) return engine::failedVideoStream("this page has no document to play a video in");
  return std::make_unique<ElementStream>(id);
}

BrowserNotifications::BrowserNotifications(engine::Log& log) : log_(log) { quiver_reminders_install(); }

bool BrowserNotifications::apply(const engine::NotificationChange& change, std::string& why) {
  nlohmann::json added = nlohmann::json::array();
  for (const engine::Notification& n : change.added) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(n.due.time_since_epoch()).count();
    added.push_back({{"title", n.title}, {"body", n.message}, {"due", ms}});
  }
  // The page goes first: if it refuses, pending_ is left as it was. The JSON text lives only until
  // this call returns.
  if (!quiver_reminders_apply(change.cancelAll ? 1 : 0, added.dump().c_str())) {
    why = "this page has no IndexedDB to keep reminders in";
    return false;
  }
  // Cancelling comes before adding, so a change with both replaces the list: three pending,
  // cancelAll and two added leaves two.
  if (change.cancelAll) pending_.clear();
  pending_.insert(pending_.end(), change.added.begin(), change.added.end());
  // A change that only cancels does not use up the one-time message.
  if (!said_ && !change.added.empty()) {
    said_ = true;
    switch (quiver_reminders_reach()) {
      case 2: log_.info("notifications: reminders are kept for the page's service worker to show when due"); break;
      case 1:
        log_.info("notifications: this browser wakes no page in the background: reminders that fall due are "
                  "shown at the next visit");
        break;
      default: log_.info("notifications: this browser shows no notifications from this page; reminders are kept unseen");
    }
  }
  return true;
}

}  // namespace platform::web
