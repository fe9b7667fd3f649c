// Local notifications: reminders that the platform shows after a delay, even when the app is no
// longer running.
//
// Components use Notifications: cancelAll() withdraws every pending notification of the app,
// scheduleWithAppIcon() adds one, shown after its delay with the app's icon, a title, a message,
// a small icon and its colour. Requests are not carried out one by one: the runtime collects the
// requests of a frame and hands them to the backend as ONE change at fixed points (the end of step
// (a), where pause hooks run, and the end of the frame). So a cancel followed by a whole new
// series becomes one replacement, which the desktop backend writes in one transaction: a kill at
// any moment leaves the old series or the new one, never a mix.
//
// Backends (NotificationStore): the desktop's keeps the pending ones in the settings database
// with their due time as wall-clock time (src/platform); the headless twin below keeps them in
// memory on a clock that advances with the frames, so headless runs are the same on every run.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"

namespace engine {

/// Wall-clock time, as due times are kept.
using WallClock = std::chrono::system_clock;
/// A time span in seconds.
using Seconds = std::chrono::duration<double>;

/// The colour of a notification's small icon, each component from 0 to 1.
struct NotificationColor {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const NotificationColor&) const = default;
};

/// The service's set of small icons. The bell is the first, 0.
enum class SmallIcon : int { Bell = 0, Bow = 1, Star = 2 };
/// "bell", "bow", "star".
const char* smallIconName(SmallIcon icon);
/// The icon of a stored value; nullopt for a value outside the set.
std::optional<SmallIcon> smallIconOf(int value);

/// One pending notification.
struct Notification {
  Seconds delay{0};          // from the moment it was scheduled
  WallClock::time_point due;  // when it is to be shown: the moment of scheduling plus the delay
  std::string title;
  std::string message;
  NotificationColor color;
  SmallIcon icon = SmallIcon::Bell;
};

/// One change to the pending set: when `cancelAll`, every pending notification is withdrawn
/// first; then `added` are added, in order.
struct NotificationChange {
  bool cancelAll = false;
  std::vector<Notification> added;
  bool empty() const { return !cancelAll && added.empty(); }
};

/// Where pending notifications are kept, and the clock their due times are read from.
class NotificationStore {
 public:
  virtual ~NotificationStore() = default;
  /// The current wall-clock time.
  virtual WallClock::time_point now() = 0;
  /// Carries out a change whole or not at all. False (and nothing changed) when it cannot be
  /// kept; `why` then says why in one line.
  virtual bool apply(const NotificationChange& change, std::string& why) = 0;
  /// The pending notifications, in the order they were scheduled.
  virtual std::vector<Notification> pending() = 0;
};

/// The headless twin: keeps the pending set in memory. Its clock is a fixed start plus whatever
/// `elapsed` says (the runtime passes the real time of its frames), never the machine's clock.
class RecordingNotifications : public NotificationStore {
 public:
  /// 2026-01-01 00:00:00 UTC: where the twin's clock starts.
  static constexpr std::int64_t kStartUnixSeconds = 1767225600;
  explicit RecordingNotifications(std::function<double()> elapsed = {}) : elapsed_(std::move(elapsed)) {}
  WallClock::time_point now() override;
  bool apply(const NotificationChange& change, std::string& why) override;
  std::vector<Notification> pending() override { return pending_; }
  /// Every change applied so far, oldest first (tests check how requests were grouped).
  const std::vector<NotificationChange>& changes() const { return changes_; }

 private:
  std::function<double()> elapsed_;
  std::vector<Notification> pending_;
  std::vector<NotificationChange> changes_;
};

/// The service components use.
class Notifications {
 public:
  Notifications(std::unique_ptr<NotificationStore> store, Log& log);
  ~Notifications();
  Notifications(const Notifications&) = delete;
  Notifications& operator=(const Notifications&) = delete;

  /// The current wall-clock time, from the backend's clock.
  WallClock::time_point now() { return store_->now(); }
  /// Every pending notification of the app is withdrawn (including ones asked for earlier in
  /// this frame).
  void cancelAll();
  /// One notification, shown `delay` from now with the app's icon, the title and the message.
  void scheduleWithAppIcon(Seconds delay, std::string title, std::string message,
                           NotificationColor color, SmallIcon icon);
  /// Hands the requests collected since the last commit to the backend as one change. The frame
  /// loop calls it; a failure is logged and the pending set stays as it was.
  void commit();
  /// The pending notifications as the backend holds them (requests not yet committed excluded).
  std::vector<Notification> pending() { return store_->pending(); }
  NotificationStore& store() { return *store_; }

 private:
  std::unique_ptr<NotificationStore> store_;
  Log& log_;
  NotificationChange staged_;
};

}  // namespace engine
