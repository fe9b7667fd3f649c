// The services of the browser build: what a page can do in place of the desktop's backends.
//
// - Web requests through the browser's fetch(), behind the same interface as the desktop's
//   (engine/web.h): four outcomes, the same caps, answers handed over only by poll() at step (a).
// - The system browser as a new tab (window.open with no opener), http and https only.
// - Reminders in IndexedDB, shown by the page's service worker when they are due.
// - Videos on the browser's decoder (a page with no document, the node runner, plays none).
// The test-mode ads need nothing here: in this build their SDK's work runs on the main thread
// (engine/test_ads.h). browser_services.cpp puts these in the World.
#pragma once

#include <memory>

#include "engine/browser.h"
#include "engine/log.h"
#include "engine/notifications.h"
#include "engine/video.h"
#include "engine/web.h"

namespace platform::web {

/// Web requests through fetch(). The caps of `limits` hold as on the desktop, with what a page
/// can and cannot control:
/// - connect and stall: the answer's headers must come within connectSeconds + lowSpeedSeconds,
///   and then no gap between pieces of the body may be longer than lowSpeedSeconds;
/// - totalSeconds bounds the whole request;
/// - bodies are counted as they arrive and cut at their cap (a declared length over it ends the
///   request before the body comes);
/// - redirects are the browser's to follow (its own limit, http and https only).
/// No cookies are sent and no cache is used. A server that does not allow this page's origin
/// (CORS) is, to the page, no answer: a connection error. Pictures are decoded at the poll that
/// hands them over. Nothing ever waits.
std::unique_ptr<engine::Web> openFetchWeb(const engine::WebLimits& limits = {});

/// Opens addresses in a new tab, with no link back to the game's page. The browser opens it only
/// within a few seconds of a tap (the game's buttons act in the frame after one); a tab it blocks
/// cannot be told from one it opened, so both count as handed over. On a page with no window
/// (the node runner) it refuses and logs why.
std::unique_ptr<engine::Browser> makeTabBrowser();

/// Videos on the browser's own decoder: a hidden <video> element per stream, its current
/// picture copied into the stream's picture once a frame (at the player's advance, the one point
/// where what the browser did enters the game). http and https addresses only. The element
/// plays by its own clock from the frame playback starts; its sound is the browser's. Its bounds
/// are the desktop's: a stream that brings nothing for kVideoStallSeconds while it is waited for
/// (loading, or playing with its time standing still) fails, as does one with no first picture
/// kVideoPrepareSeconds after it was opened; either ends its download.
class BrowserVideo : public engine::VideoService {
 public:
  std::unique_ptr<engine::VideoStream> open(const std::string& url) override;
};

/// Reminders kept in the browser's IndexedDB with wall-clock due times, for the page's service
/// worker to show (web/reminders_sw.js): on periodic background sync where the browser has it,
/// else when the worker next starts, at the next visit. A change is written whole, in one
/// transaction started inside the call (the game makes it inside the page's hidden event). The
/// first change that adds reminders says once in the log how far they reach. The permission to
/// show notifications is asked at the player's first tap, never before (install()).
class BrowserNotifications : public engine::NotificationStore {
 public:
  explicit BrowserNotifications(engine::Log& log);
  engine::WallClock::time_point now() override { return engine::WallClock::now(); }
  bool apply(const engine::NotificationChange& change, std::string& why) override;
  std::vector<engine::Notification> pending() override { return pending_; }

 private:
  engine::Log& log_;
  std::vector<engine::Notification> pending_;
  bool said_ = false;
};

}  // namespace platform::web
