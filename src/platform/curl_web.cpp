#include "platform/curl_web.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Calls go through the library's functions as loaded (below), which the header's checking
// macros would not let through.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include "platform/sdl_pictures.h"
#include "platform/web_answers.h"

namespace platform {

namespace {

using engine::WebKind;
using engine::WebOutcome;
using engine::WebRequestRef;
using engine::WebResponse;
using Clock = std::chrono::steady_clock;

/// libcurl is opened by a thread of its own while the launch goes on, rather than by the
/// program's loader before the first frame: it and the libraries it brings were a tenth of the
/// time to the first frame. The functions used:
#define QUIVER_CURL_FUNCTIONS(X) \
  X(curl_easy_cleanup) \
  X(curl_easy_getinfo) \
  X(curl_easy_init) \
  X(curl_easy_setopt) \
  X(curl_easy_strerror) \
  X(curl_global_init) \
  X(curl_multi_add_handle) \
  X(curl_multi_cleanup) \
  X(curl_multi_info_read) \
  X(curl_multi_init) \
  X(curl_multi_perform) \
  X(curl_multi_poll) \
  X(curl_multi_remove_handle)

struct CurlLibrary {
#define QUIVER_CURL_POINTER(name) decltype(&::name) name = nullptr;
  QUIVER_CURL_FUNCTIONS(QUIVER_CURL_POINTER)
#undef QUIVER_CURL_POINTER
  std::string error;  // why libcurl cannot be used; empty when it can
};

CurlLibrary loadCurl() {
  CurlLibrary c;
  // Its file name has carried the same number through every release since 7.16.
  void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);  // open for the process
  if (!handle) {
    const char* why = dlerror();
    c.error = why ? why : "libcurl.so.4 cannot be loaded";
    return c;
  }
#define QUIVER_CURL_LOOK_UP(name)                                              \
  if (c.error.empty()) {                                                      \
    c.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));       \
    if (!c.name) c.error = "no " #name " in libcurl.so.4";                    \
  }
  QUIVER_CURL_FUNCTIONS(QUIVER_CURL_LOOK_UP)
#undef QUIVER_CURL_LOOK_UP
  return c;
}

/// Loaded once per process; a call while it is being loaded waits for it.
const CurlLibrary& curl() {
  static const CurlLibrary c = loadCurl();
  return c;
}

/// Decodes downloaded pictures off the main thread. Jobs and results carry a number, never the
/// request itself, so requests are only ever touched on the main thread.
class Decoder {
 public:
  explicit Decoder(int maxSide) : maxSide_(maxSide) {}
  // Queued jobs are dropped, but a decode under way is waited for, because stop_ is looked at only
  // between jobs. The join is needed: destroying a joinable std::thread ends the process.
  ~Decoder() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  void add(std::uint64_t id, std::string bytes, long status) {
    {
      std::lock_guard lock(m_);
      jobs_.push_back({id, std::move(bytes), status});
    }
    // The first picture starts the worker, so a run without pictures has no extra thread. thread_
    // is read without the lock, which holds as long as add() and the destructor run on the same
    // thread.
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    wake_.notify_one();
  }
  std::vector<std::pair<std::uint64_t, WebResponse>> take() {
    std::lock_guard lock(m_);
    return std::exchange(done_, {});
  }
  /// Waits until a result is ready or the time is up.
  void waitForResult(Clock::time_point until) {
    std::unique_lock lock(m_);
    // The predicate covers a result that came before the wait began; its notification is already
    // past, and without the test the whole time would be spent.
    ready_.wait_until(lock, until, [this] { return !done_.empty(); });
  }

 private:
  struct Job {
    std::uint64_t id;
    std::string bytes;
    long status;
  };
  void run() {
    std::unique_lock lock(m_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) {
        endPictureThread();
        return;
      }
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      // The lock is open for the length of the decode. Held, it would make add() and take() block
      // the main thread for a whole picture.
      lock.unlock();
      WebResponse r = decode(job);
      lock.lock();
      done_.emplace_back(job.id, std::move(r));
      ready_.notify_all();
    }
  }
  WebResponse decode(Job& job) const { return pictureAnswer(std::move(job.bytes), job.status, maxSide_); }

  const int maxSide_;
  std::mutex m_;
  std::condition_variable wake_, ready_;
  std::deque<Job> jobs_;
  std::vector<std::pair<std::uint64_t, WebResponse>> done_;
  bool stop_ = false;
  std::thread thread_;
};

// Lives on the heap because libcurl keeps raw pointers to it and to its error buffer: its address
// must not change while the easy handle exists.
struct Transfer {
  std::uint64_t id = 0;
  WebRequestRef request;
  CURL* easy = nullptr;
  std::string body;
  std::size_t cap = 0;
  bool overCap = false;
  char errors[CURL_ERROR_SIZE] = {};
};

// body never grows past cap, so the subtraction cannot wrap. With a cap of 1000 and 900 bytes
// held, a chunk of 100 is taken, and one of 101 sets overCap and stops the transfer.
std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  if (n > t->cap - t->body.size()) {
    t->overCap = true;
    return 0;  // aborts the transfer with CURLE_WRITE_ERROR
  }
  t->body.append(data, n);
  return n;
}

class CurlWeb : public engine::Web {
 public:
  CurlWeb(const CurlWebOptions& o, engine::Log&)
      : options_(o), decoder_(o.limits.pictureMaxSide) {
    std::signal(SIGPIPE, SIG_IGN);  // a peer that hangs up must not end the process
    // A library that cannot be loaded fails each request, with the reason in its answer.
    loading_ = std::async(std::launch::async, [] { curl(); });
  }

  ~CurlWeb() override {
    if (loading_.valid()) loading_.wait();
    for (auto& [easy, t] : transfers_) {
      curl().curl_multi_remove_handle(multi_, easy);
      curl().curl_easy_cleanup(easy);
    }
    transfers_.clear();
    if (multi_) curl().curl_multi_cleanup(multi_);
  }

  WebRequestRef start(std::string url, WebKind kind) override {
    auto request = std::make_shared<engine::WebRequest>(std::move(url), kind);
    const std::uint64_t id = nextId_++;
    if (!engine::isWebAddress(request->url())) {
      ready_.emplace_back(request, webFailure(WebOutcome::ConnectionError, "not an http or https address"));
      return request;
    }
    CURL* easy = multi() ? curl().curl_easy_init() : nullptr;
    if (!easy) {
      const std::string& why = curl().error;
      ready_.emplace_back(request, webFailure(WebOutcome::ConnectionError,
                                              why.empty() ? "libcurl cannot start" : "libcurl cannot start: " + why));
      return request;
    }
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->request = request;
    t->easy = easy;
    t->cap = kind == WebKind::Picture ? options_.limits.pictureBytes : options_.limits.textBytes;
    configure(*t);
    if (curl().curl_multi_add_handle(multi_, easy) != CURLM_OK) {
      curl().curl_easy_cleanup(easy);
      ready_.emplace_back(request, webFailure(WebOutcome::ConnectionError, "libcurl refused the request"));
      return request;
    }
    transfers_.emplace(easy, std::move(t));
    return request;
  }

  void poll() override {
    drive();
    if (options_.settleSeconds > 0) {
      const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(options_.settleSeconds));
      while ((!transfers_.empty() || !decoding_.empty()) && Clock::now() < until) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (!transfers_.empty()) {
          curl().curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::max<long long>(1, left)), nullptr);
        } else {
          decoder_.waitForResult(until);
        }
        drive();
      }
    }
    for (auto& [request, response] : ready_) request->finish(std::move(response));
    ready_.clear();
  }

  // A request sits in one container at a time, so the sum counts it once, including an answer not
  // yet delivered.
  std::size_t inFlight() const override { return transfers_.size() + decoding_.size() + ready_.size(); }

 private:
  void configure(Transfer& t) {
    const engine::WebLimits& l = options_.limits;
    CURL* e = t.easy;
    curl().curl_easy_setopt(e, CURLOPT_URL, t.request->url().c_str());
    curl().curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl().curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl().curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl().curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl().curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(l.maxRedirects));
    curl().curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::lround(l.connectSeconds * 1000)));
    curl().curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::lround(l.totalSeconds * 1000)));
    curl().curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, l.lowSpeedBytes);
    curl().curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, std::lround(l.lowSpeedSeconds)));
    // A declared length over the cap ends the request before the body comes; an undeclared one is
    // counted in writeBody.
    curl().curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.cap));
    curl().curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl().curl_easy_setopt(e, CURLOPT_USERAGENT, "quiver/1");
    curl().curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeBody);
    curl().curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl().curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errors);
    curl().curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  }

  /// One round of transfers, finished ones sorted out, decoded pictures collected, requests
  /// nobody waits for any more dropped.
  void drive() {
    if (multi_ && !transfers_.empty()) {
      int running = 0;
      curl().curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* m = curl().curl_multi_info_read(multi_, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        CURL* easy = m->easy_handle;
        CURLcode code = m->data.result;
        auto it = transfers_.find(easy);
        if (it == transfers_.end()) continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers_.erase(it);
        curl().curl_multi_remove_handle(multi_, easy);
        finished(*t, code);
        curl().curl_easy_cleanup(easy);
      }
    }
    for (auto& [id, response] : decoder_.take()) {
      auto it = decoding_.find(id);
      if (it == decoding_.end()) continue;
      ready_.emplace_back(std::move(it->second), std::move(response));
      decoding_.erase(it);
    }
    // Only this backend holds it: the routine that waited ended with its object.
    for (auto it = transfers_.begin(); it != transfers_.end();) {
      if (it->second->request.use_count() == 1) {
        curl().curl_multi_remove_handle(multi_, it->first);
        curl().curl_easy_cleanup(it->first);
        it = transfers_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void finished(Transfer& t, CURLcode code) {
    long status = 0;
    curl().curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    WebResponse r;
    if ((code == CURLE_WRITE_ERROR && t.overCap) || code == CURLE_FILESIZE_EXCEEDED) {
      r = webFailure(WebOutcome::DataProcessingError,
                  "the body is larger than its cap of " + std::to_string(t.cap) + " bytes", status);
    } else if (code != CURLE_OK) {
      std::string why = curl().curl_easy_strerror(code);
      if (t.errors[0]) why += std::string(": ") + t.errors;
      r = webFailure(WebOutcome::ConnectionError, std::move(why), status);
    } else if (status >= 400) {
      r = webFailure(WebOutcome::ProtocolError, "HTTP status " + std::to_string(status), status);
      r.text = std::move(t.body);
    } else if (t.request->kind() == WebKind::Picture) {
      decoding_.emplace(t.id, std::move(t.request));
      decoder_.add(t.id, std::move(t.body), status);
      return;
    } else {
      r.result = WebOutcome::Success;
      r.status = status;
      r.text = std::move(t.body);
    }
    ready_.emplace_back(std::move(t.request), std::move(r));
  }

  CurlWebOptions options_;
  /// The transfers' multi handle, made at the first request (once libcurl is loaded).
  CURLM* multi() {
    if (multiTried_) return multi_;
    multiTried_ = true;
    const CurlLibrary& c = curl();
    if (!c.error.empty()) return nullptr;
    static const CURLcode init = c.curl_global_init(CURL_GLOBAL_DEFAULT);
    if (init == CURLE_OK) multi_ = c.curl_multi_init();
    return multi_;
  }

  CURLM* multi_ = nullptr;
  bool multiTried_ = false;
  std::future<void> loading_;
  std::map<CURL*, std::unique_ptr<Transfer>> transfers_;
  std::map<std::uint64_t, WebRequestRef> decoding_;
  std::vector<std::pair<WebRequestRef, WebResponse>> ready_;  // answered at the end of poll()
  std::uint64_t nextId_ = 1;
  Decoder decoder_;  // last: its thread stops before the rest goes
};

}  // namespace

std::unique_ptr<engine::Web> openCurlWeb(const CurlWebOptions& options, engine::Log& log) {
  return std::make_unique<CurlWeb>(options, log);
}

}  // namespace platform
