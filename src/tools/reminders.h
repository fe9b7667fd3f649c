// `quiver notifications`: lists the pending reminders, delivers the due ones and installs the
// systemd user timer that delivers them every hour.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "app/options.h"
#include "engine/notifications.h"

namespace app {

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
