/*
 * Stages the cancel and schedule requests of a frame and hands them to the store as one change;
 * also holds the in-memory store, whose clock follows a supplied elapsed time. Due times are fixed
 * when a request is made, not when it is committed. Staged requests do not show in the pending set
 * until then.
 */
#include "engine/notifications.h"

#include <chrono>

namespace engine {

const char* smallIconName(SmallIcon icon) {
  switch (icon) {
    case SmallIcon::Bow: return "bow";
    case SmallIcon::Star: return "star";
    case SmallIcon::Bell: break;
  }
  return "bell";
}

std::optional<SmallIcon> smallIconOf(int value) {
  if (value < 0 || value > static_cast<int>(SmallIcon::Star)) return std::nullopt;
  return static_cast<SmallIcon>(value);
}

WallClock::time_point RecordingNotifications::now() {
  const double elapsed = elapsed_ ? elapsed_() : 0.0;
  auto start = WallClock::time_point(std::chrono::seconds(kStartUnixSeconds));
  return start + std::chrono::duration_cast<WallClock::duration>(Seconds(elapsed));
}

bool RecordingNotifications::apply(const NotificationChange& change, std::string& /*why*/) {
  // Clearing must come before adding, or the new series would be withdrawn with the old.
  if (change.cancelAll) pending_.clear();
  pending_.insert(pending_.end(), change.added.begin(), change.added.end());
  changes_.push_back(change);
  return true;
}

Notifications::Notifications(std::unique_ptr<NotificationStore> store, Log& log)
    : store_(std::move(store)), log_(log) {}

// Requests staged since the last commit still reach the store, which is destroyed only after this
// body.
Notifications::~Notifications() { commit(); }

void Notifications::cancelAll() {
  // Whatever was asked for before in this frame goes too: the change starts from nothing.
  staged_.cancelAll = true;
  staged_.added.clear();
}

void Notifications::scheduleWithAppIcon(Seconds delay, std::string title, std::string message,
                                        NotificationColor color, SmallIcon icon) {
  Notification n;
  n.delay = delay;
  n.due = store_->now() + std::chrono::duration_cast<WallClock::duration>(delay);
  n.title = std::move(title);
  n.message = std::move(message);
  n.color = color;
  n.icon = icon;
  staged_.added.push_back(std::move(n));
}

void Notifications::commit() {
  if (staged_.empty()) return;
  NotificationChange change = std::move(staged_);
  // Moving a bool only copies it, so cancelAll would stay set here and the next commit would
  // cancel again.
  staged_ = {};
  std::string why;
  if (!store_->apply(change, why))
    log_.error("reminders could not be " + std::string(change.added.empty() ? "cancelled" : "scheduled") +
               " (" + why + "); the ones pending before stay as they were");
}

}  // namespace engine
