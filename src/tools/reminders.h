// The reminders around the game: the dump's "notifications" key, the language of the locale
// environment, and `quiver notifications`, which lists the pending reminders, delivers the due
// ones and installs the systemd user timer that delivers them every hour.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "app/dump.h"
#include "app/options.h"
#include "engine/localization.h"
#include "engine/notifications.h"

namespace app {

/// The language that LC_ALL, LC_MESSAGES and LANG ask for (English when they ask for none we have).
engine::Language languageOfEnvironment();

/// The pending notifications, each {"delay", "due", "title", "message", "color", "icon"}:
/// delay in seconds from scheduling, due as UTC text ("2026-01-03T00:00:00Z"), color [r, g, b, a]
/// from 0 to 1, icon by name ("bell").
Json remindersJson(engine::World& world);
/// Registers remindersJson as the dump key "notifications".
void addReminderDump(DumpSections& sections);

/// A time as UTC text to the second: "2026-01-03T00:00:00Z".
std::string utcText(engine::WallClock::time_point t);
/// A time as the machine's local time to the minute, with its zone: "2026-01-03 01:00 CET".
std::string localText(engine::WallClock::time_point t);
/// One argument of a systemd unit's ExecStart line, quoted so that the unit runs exactly this
/// text: blanks, quotes, backslashes, '%' specifiers and '$' variables lose their meaning.
/// Empty for text that no unit line can hold (control characters).
std::string systemdQuote(std::string_view arg);

/// `quiver notifications [deliver|install-timer]`: results on `out`, failures on standard error.
/// Returns the exit status. Throws UsageError for a data folder that cannot be found.
int runNotificationsCommand(const Options& options, std::FILE* out);

}  // namespace app
