// The browser and node builds have no desktop notification service: `quiver notifications
// deliver` says so and keeps the due reminders pending.
#include "platform/desktop_notifier.h"

namespace platform {

std::unique_ptr<DesktopNotifier> DesktopNotifier::connect(std::string& why) {
  why = "this build has no notification service (the desktop's quiver delivers them)";
  return nullptr;
}

DesktopNotifier::~DesktopNotifier() = default;

bool DesktopNotifier::show(const engine::Notification&, std::string& why) {
  why = "no notification service";
  return false;
}

}  // namespace platform
