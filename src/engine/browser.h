// The system browser: opening an address for the player (a privacy policy, a store page).
//
// Only `http` and `https` addresses with no control characters are opened (isWebAddress); any
// other is refused and the refusal logged, so nothing from a server or a file can make the
// browser run a local file or another program. Opening never waits for the browser.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace engine {

class Browser {
 public:
  virtual ~Browser() = default;
  /// Opens an address, or refuses and logs it. True when it was handed to the browser.
  bool open(std::string_view url);
  /// Where refusals and failures are logged; the World sets its own log.
  void setLog(Log* log) { log_ = log; }
  /// Housekeeping of the backend (reaping finished launchers); run by the frame loop at step (a).
  virtual void poll() {}

 protected:
  /// Hands a checked address to the browser. False (and logged) when it could not be started.
  virtual bool launch(const std::string& url) = 0;
  Log* log() const { return log_; }

 private:
  Log* log_ = nullptr;
};

/// The headless twin: records what it was asked to open.
class RecordingBrowser : public Browser {
 public:
  /// Addresses opened since the previous take(), oldest first.
  std::vector<std::string> take() { return std::exchange(opened_, {}); }
  const std::vector<std::string>& opened() const { return opened_; }

 protected:
  bool launch(const std::string& url) override {
    opened_.push_back(url);
    return true;
  }

 private:
  std::vector<std::string> opened_;
};

}  // namespace engine
