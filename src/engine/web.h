// Web requests: HTTP GET of a text or of a picture, awaited from a delayed routine.
//
//   engine::Routine GDPR::DetectCountry() {
//     engine::WebResponse r = co_await world().web().getText(url);
//     if (r.result == engine::WebOutcome::Success) ...
//   }
//
// Contract:
// - A request is started at once and answered at a later step (a) (Web::poll), never inside the
//   call that starts it; the routine that awaits it resumes at step (e) of that frame or later.
//   So the frame loop never waits on the network, and the answer enters the frame at one fixed
//   point.
// - Four outcomes: success (an answer with a status below 400 and a body within its cap), a
//   connection error (no answer: refused, timed out, cut short, too many redirects, a scheme
//   other than http or https), a protocol error (a status of 400 or more; the body is kept) and
//   a data-processing error (a body over its cap, a picture that does not decode or is too large).
// - Dropping every handle to a request (its routine ended with its object) cancels it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/picture.h"
#include "engine/routine.h"

namespace engine {

enum class WebOutcome { Success, ConnectionError, ProtocolError, DataProcessingError };
/// "success", "connection error", "protocol error", "data-processing error".
const char* webOutcomeName(WebOutcome o);

enum class WebKind { Text, Picture };

struct WebResponse {
  WebOutcome result = WebOutcome::ConnectionError;
  /// HTTP status of the last answer; 0 when no answer arrived.
  long status = 0;
  /// The body as text: for text requests, and for protocol errors of either kind.
  std::string text;
  /// The decoded picture of a successful picture request; null otherwise.
  PictureRef picture;
  /// A short reason for a failure, for the log; empty on success.
  std::string error;
  /// The picture's file bytes as they arrived, when the backend keeps them (so that a replay
  /// can hold the file rather than its pixels); null otherwise.
  std::shared_ptr<const std::string> encoded;
  bool ok() const { return result == WebOutcome::Success; }
};

/// Caps every request is held to. The defaults are the released game's.
struct WebLimits {
  double connectSeconds = 10;     // to establish the connection
  double totalSeconds = 30;       // the whole request, redirects included
  long lowSpeedBytes = 1;         // abort when fewer bytes than this arrive per second ...
  double lowSpeedSeconds = 10;    // ... for this long
  std::size_t textBytes = 1u << 20;     // text bodies (also the kept body of a protocol error)
  std::size_t pictureBytes = 8u << 20;  // picture bodies
  int pictureMaxSide = 4096;            // pixels, each way
  int maxRedirects = 5;
};

/// One request. Shared by the backend and whoever awaits it.
class WebRequest {
 public:
  WebRequest(std::string url, WebKind kind) : url_(std::move(url)), kind_(kind) {}
  const std::string& url() const { return url_; }
  WebKind kind() const { return kind_; }
  bool done() const { return done_; }
  /// Meaningful once done().
  const WebResponse& response() const { return response_; }
  /// Backends hand the answer over with this, on the main thread, during Web::poll.
  void finish(WebResponse r) {
    response_ = std::move(r);
    done_ = true;
  }

 private:
  std::string url_;
  WebKind kind_;
  bool done_ = false;
  WebResponse response_;
};
using WebRequestRef = std::shared_ptr<WebRequest>;

/// What `co_await web.getText(url)` suspends on; resumes with the response.
struct WebAwaiter {
  WebRequestRef request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    WebRequest* r = request.get();
    h.promise().wait = WaitState{WaitState::Kind::Until, 0, 0, [r] { return r->done(); }};
  }
  WebResponse await_resume() const { return request->response(); }
};

/// The web service a World talks to (backend: libcurl in src/platform).
class Web {
 public:
  virtual ~Web() = default;
  /// Starts a GET. Never answers inside this call.
  virtual WebRequestRef start(std::string url, WebKind kind) = 0;
  /// Hands finished requests over (WebRequest::finish). Run by the frame loop at step (a).
  virtual void poll() = 0;
  /// Requests started and not handed over yet.
  virtual std::size_t inFlight() const = 0;

  WebAwaiter getText(std::string url) { return {start(std::move(url), WebKind::Text)}; }
  WebAwaiter getPicture(std::string url) { return {start(std::move(url), WebKind::Picture)}; }
};

/// True for an absolute `http://` or `https://` address (scheme in any case) with a host part,
/// in valid UTF-8, with no Unicode control, format, line- or paragraph-separator character
/// (categories Cc, Cf, Zl, Zp). The only addresses the web and the browser accept.
bool isWebAddress(std::string_view url);

/// The code point that starts at byte `at` of `text`, moving `at` past it; nullopt (and `at`
/// left as it was) where the bytes there are not UTF-8: a stray or missing continuation byte,
/// an overlong form, a surrogate, or a value beyond U+10FFFF. `at` must be below the size.
std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& at);

/// True for a Unicode control, format, line- or paragraph-separator character (Cc, Cf, Zl, Zp).
bool isControlOrFormat(char32_t c);

/// The headless twin: answers from a script of responses by exact address, one poll after the
/// request (or when released, for held addresses). An address with no scripted answer gets a
/// connection error, so a run with nothing scripted behaves as a machine with no network.
class ScriptedWeb : public Web {
 public:
  /// Every later request of `url` gets this response.
  void answer(std::string url, WebResponse r);
  /// Shorthands for the common answers.
  void answerText(std::string url, std::string body, long status = 200);
  void fail(std::string url, WebOutcome outcome, long status = 0);
  /// Requests of `url` stay in flight until release(url) (a server that stalls).
  void hold(std::string url);
  void release(std::string_view url);
  /// Every address requested, in order.
  const std::vector<std::string>& requested() const { return requested_; }

  WebRequestRef start(std::string url, WebKind kind) override;
  void poll() override;
  std::size_t inFlight() const override { return pending_.size(); }

 private:
  std::map<std::string, WebResponse, std::less<>> answers_;
  std::map<std::string, bool, std::less<>> held_;
  std::vector<WebRequestRef> pending_;
  std::vector<std::string> requested_;
};

class Replay;

/// What the World's web() is: the backend, seen through the replay (engine/replay.h). While a
/// session records, every response handed over is recorded on channel "web" with the ordinal of
/// its request among the run's requests, at the poll that hands it over. While a replay plays,
/// the backend is never asked: requests wait here and the recorded responses are handed over at
/// the poll of the frame they were recorded in (pictures decoded again through `pictures`). A
/// replay with no record of the web (a file from before the web was recorded) plays as a run
/// with no network: each request gets a connection error at the next poll.
class ReplayedWeb : public Web {
 public:
  ReplayedWeb(std::unique_ptr<Web> live, Replay& replay, const std::unique_ptr<PictureCodec>& pictures)
      : live_(std::move(live)), replay_(replay), pictures_(pictures) {}
  Web& live() { return *live_; }

  WebRequestRef start(std::string url, WebKind kind) override;
  void poll() override;
  std::size_t inFlight() const override;

  /// The payload of one response, and back (false for a damaged payload).
  static std::string encode(std::uint64_t ordinal, const WebResponse& r);
  static bool decode(std::string_view payload, std::uint64_t& ordinal, WebResponse& r,
                     PictureCodec* pictures);

 private:
  struct Tracked {
    std::uint64_t ordinal;
    std::weak_ptr<WebRequest> request;
  };
  std::unique_ptr<Web> live_;
  Replay& replay_;
  const std::unique_ptr<PictureCodec>& pictures_;
  std::uint64_t next_ = 0;        // ordinal of the next request
  std::vector<Tracked> tracked_;  // started and not handed over, in order
};

}  // namespace engine
