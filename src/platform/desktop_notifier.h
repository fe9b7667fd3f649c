// Showing a notification now, through the desktop's notification service (the freedesktop
// notification standard, spoken by libnotify over the session bus). Scheduling is not its job:
// the schedule lives in the settings file (sqlite_notifications.h) and `quiver notifications
// deliver` hands the due ones to this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/notifications.h"

namespace platform {

class DesktopNotifier {
 public:
  /// Connects to the notification service. nullptr when there is none (no session bus, or no
  /// service on it); `why` then says so in one line.
  static std::unique_ptr<DesktopNotifier> connect(std::string& why);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  /// Shows one notification: the app's icon, the title and the message, with the small icon
  /// drawn in its colour as the notification's picture (the standard has no small icon or
  /// accent colour of its own). False with `why` when the service refused it.
  bool show(const engine::Notification& n, std::string& why);
  /// The name the service gives itself.
  const std::string& serviceName() const { return service_; }

 private:
  DesktopNotifier() = default;
  std::string service_;
};

/// The small icon as RGBA pixels (size × size, rows top down), drawn in `color` on a transparent
/// ground, edges smoothed.
std::vector<std::uint8_t> drawSmallIcon(engine::SmallIcon icon, engine::NotificationColor color, int size);

}  // namespace platform
