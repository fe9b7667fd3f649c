/*
 * Carries out the notifications command: list, deliver or set up an hourly timer. Listing and
 * delivering start on the same path: folderProblem checks the folder, settingsFile names the
 * database in it, and readStored opens it and fills the rows. Delivering then shows the due rows
 * on the desktop and removes them from the store they were read from. The timer's service runs
 * this program again with the deliver command. Results go to `out` and failures through fail() to
 * standard error; fail() just prints, so its callers choose the exit status.
 */
#include "tools/reminders.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "app/app.h"
#include "platform/desktop_notifier.h"
#include "platform/programs.h"
#include "platform/sqlite_notifications.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Base name of both unit files. The timer has no Unit= line, so systemd starts the service of the
// same name; after a rename here, a timer installed under the old name would go on running.
constexpr const char* kTimerName = "quiver-reminders";

std::time_t toTimeT(engine::WallClock::time_point t) {
  return static_cast<std::time_t>(
      std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count());
}

/// Text from the settings file shown on a terminal: control characters (escape sequences) become
/// blanks, so a damaged or hand-edited row cannot drive the terminal.
std::string printable(std::string_view text) {
  std::string out(text);
  // The test is per byte, and the cast matters where char is signed: the bytes of a UTF-8 letter
  // (0xC3 0xA9 for é) would be negative, fall below 0x20 and be blanked.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return out;
}

void fail(const std::string& line) { std::fprintf(stderr, "quiver: %s\n", line.c_str()); }

fs::path settingsFile(const Options& o) {
  fs::path dir = o.dataDir.empty() ? defaultDataDir() : fs::path(o.dataDir);
  return dir / "settings.db";
}

/// Why the data folder cannot be used, or "" when it can. A folder that is not there yet but
/// could be made is fine (nothing has been stored in it, so nothing is pending); one that could
/// never be there (a file stands in its path), is not a folder or cannot be read is not.
std::string folderProblem(const Options& o) {
  const fs::path dir = o.dataDir.empty() ? defaultDataDir() : fs::path(o.dataDir);
  const std::string name = "the data folder '" + dir.string() + "'";
  std::error_code ec;
  fs::file_status st = fs::status(dir, ec);
  // A missing folder can set ec as well, so not_found is let through to the search below; other
  // errors end here.
  if (ec && st.type() != fs::file_type::not_found) return name + " cannot be reached (" + ec.message() + ")";
  if (st.type() == fs::file_type::directory) {
    if (access(dir.c_str(), R_OK | X_OK) != 0) return name + " cannot be read (" + std::strerror(errno) + ")";
    return "";
  }
  if (st.type() != fs::file_type::not_found) return name + " is not a folder";
  // Not there: can it ever be? The nearest part of the path that exists must be a folder.
  for (fs::path up = fs::absolute(dir, ec).parent_path(); !ec && !up.empty(); up = up.parent_path()) {
    fs::file_status parent = fs::status(up, ec);
    if (ec && parent.type() != fs::file_type::not_found) break;
    // A missing parent may leave ec set, and the loop's !ec test would then stop the climb too
    // early. For /a/b/c where /a is a file, /a/b counts as not found, the climb goes on to /a, and
    // the message names /a.
    ec.clear();
    if (parent.type() == fs::file_type::not_found) {
      // The root is its own parent, so without this test the climb would not end there.
      if (up == up.parent_path()) break;
      continue;
    }
    if (parent.type() != fs::file_type::directory) return name + " cannot exist: '" + up.string() + "' is not a folder";
    break;
  }
  return "";
}

bool fileMissing(const fs::path& file) {
  std::error_code ec;
  return !fs::exists(file, ec);
}

std::string count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

/// The stored reminders of the data folder, read for `list` and `deliver` alike. Returns an exit
/// status when the command ends here (0: nothing pending, said; 1: the file cannot be read),
/// nullopt with `rows` filled (and `store` open) otherwise.
std::optional<int> readStored(const fs::path& file, platform::SqliteNotifications::Mode mode, std::FILE* out,
                              std::unique_ptr<platform::SqliteNotifications>& store,
                              std::vector<platform::StoredNotification>& rows) {
  if (fileMissing(file)) {
    std::fprintf(out, "no reminders are pending\n");
    return 0;
  }
  std::string why;
  store = platform::SqliteNotifications::open(file.string(), mode, why);
  // stored() reports failure through why, so the rows count as read only while why is empty; a
  // failed open shows as a null store.
  if (store) rows = store->stored(why);
  if (!store || !why.empty()) {
    fail("cannot read the reminders in '" + file.string() + "': " + why);
    return 1;
  }
  return std::nullopt;
}

int listPending(const Options& o, std::FILE* out) {
  if (std::string why = folderProblem(o); !why.empty()) {
    fail(why);
    return kUsageExit;
  }
  const fs::path file = settingsFile(o);
  std::unique_ptr<platform::SqliteNotifications> store;
  std::vector<platform::StoredNotification> rows;
  if (auto status = readStored(file, platform::SqliteNotifications::Mode::ReadOnly, out, store, rows)) return *status;
  if (rows.empty()) {
    std::fprintf(out, "no reminders are pending\n");
    return 0;
  }
  std::fprintf(out, "%s:\n", count(rows.size(), "reminder pending", "reminders pending").c_str());
  for (const auto& r : rows) {
    const engine::Notification& n = r.notification;
    std::fprintf(out, "%s  %s  %s\n", localText(n.due).c_str(), printable(n.title).c_str(),
                 printable(n.message).c_str());
  }
  return 0;
}

int deliver(const Options& o, std::FILE* out) {
  if (std::string why = folderProblem(o); !why.empty()) {
    fail(why + "; no reminders can be delivered from it");
    return kUsageExit;
  }
  const fs::path file = settingsFile(o);
  std::unique_ptr<platform::SqliteNotifications> store;
  std::vector<platform::StoredNotification> rows;
  // Existing and not ReadOnly, because delivered rows are removed through this same store further
  // down.
  if (auto status = readStored(file, platform::SqliteNotifications::Mode::Existing, out, store, rows)) return *status;
  std::string why;
  const auto now = engine::WallClock::now();
  // Pointers into rows: rows must not grow or shrink while due and next are in use.
  std::vector<const platform::StoredNotification*> due;
  const platform::StoredNotification* next = nullptr;
  for (const auto& r : rows) {
    // A row due exactly now counts as due. At 12:00, rows for 11:00, 12:00, 15:00 and 13:00 put
    // the first two in due, and next moves from 15:00 to 13:00.
    if (o.deliverAll || r.notification.due <= now) due.push_back(&r);
    else if (!next || r.notification.due < next->notification.due) next = &r;
  }
  // With rows present but none due, each row went through the else branch above, so next is set
  // when the message below uses it.
  if (due.empty()) {
    if (rows.empty())
      std::fprintf(out, "no reminders are pending\n");
    else
      std::fprintf(out, "no reminder is due (%s pending, the next at %s)\n", std::to_string(rows.size()).c_str(),
                   localText(next->notification.due).c_str());
    return 0;
  }
  // Connecting waits until something is due, so an hourly run with nothing to show needs no
  // notification service.
  auto notifier = platform::DesktopNotifier::connect(why);
  if (!notifier) {
    fail("cannot deliver " + count(due.size(), "due reminder", "due reminders") + ": " + why +
         "; they stay pending");
    return 1;
  }
  int status = 0;
  std::size_t delivered = 0;
  for (const platform::StoredNotification* r : due) {
    // Shown first, removed after: a run cut short in between shows one twice rather than never.
    if (!notifier->show(r->notification, why)) {
      fail("not delivered: " + printable(r->notification.title) + " (" + why + "); it stays pending");
      status = 1;
      // One failure does not stop the others: the row stays stored for a later run, and the exit
      // status becomes 1.
      continue;
    }
    if (!store->remove(r->id, why)) {
      fail("delivered but not removed: " + printable(r->notification.title) + " (" + why + ")");
      status = 1;
    }
    ++delivered;
    std::fprintf(out, "delivered: %s\n", printable(r->notification.title).c_str());
  }
  std::fprintf(out, "%s delivered, %zu pending\n", count(delivered, "reminder", "reminders").c_str(),
               rows.size() - delivered);
  return status;
}

int installTimer(const Options& o, std::FILE* out) {
  fs::path units;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
    units = fs::path(xdg) / "systemd" / "user";
  else if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
    units = fs::path(home) / ".config" / "systemd" / "user";
  else
    throw UsageError("no folder for systemd user units: neither XDG_CONFIG_HOME nor HOME is set");

  std::string why;
  const fs::path exe = platform::programFile(why);
  if (exe.empty()) {
    fail("cannot tell where this program is (" + why + ")");
    return 1;
  }
  std::error_code ec;
  std::vector<std::string> args{exe.string(), "notifications", "deliver"};
  // The service does not start in the caller's working folder, so a relative path is made absolute
  // now: `saves` given in /srv/x becomes /srv/x/saves.
  if (!o.dataDir.empty()) {
    args.push_back("--data-dir");
    args.push_back(fs::absolute(o.dataDir, ec).string());
  }
  std::string command;
  for (const std::string& a : args) {
    std::string q = systemdQuote(a);
    // An empty result means refusal, since even an empty argument comes back as two quotes.
    if (q.empty()) {
      fail("'" + printable(a) + "' holds control characters, which a unit file cannot hold");
      return 1;
    }
    command += (command.empty() ? "" : " ") + q;
  }

  fs::create_directories(units, ec);
  if (ec) {
    fail("cannot create '" + units.string() + "': " + ec.message());
    return 1;
  }
  const std::string service =
      "[Unit]\n"
      "Description=Show the Quiver reminders that are due\n"
      "\n"
      "[Service]\n"
      "Type=oneshot\n"
      "ExecStart=" + command + "\n";
  // Persistent makes systemd catch up, when the timer next starts, on a run missed while the
  // machine was off.
  const std::string timer =
      "[Unit]\n"
      "Description=Show the Quiver reminders that are due, every hour\n"
      "\n"
      "[Timer]\n"
      "OnCalendar=hourly\n"
      "Persistent=true\n"
      "\n"
      "[Install]\n"
      "WantedBy=timers.target\n";
  for (auto [name, text] : {std::pair{std::string(kTimerName) + ".service", service},
                            std::pair{std::string(kTimerName) + ".timer", timer}}) {
    fs::path p = units / name;
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
    // Closed before the test, because text still in the buffer may fail to reach the disk only at
    // this point.
    f.close();
    if (!f) {
      fail("cannot write '" + p.string() + "'");
      return 1;
    }
    std::fprintf(out, "wrote %s\n", p.string().c_str());
  }
  why.clear();
  const std::string timerUnit = std::string(kTimerName) + ".timer";
  // The reload comes first so that systemd knows the new files when the timer is enabled; if it
  // fails, the second call is skipped. enable makes the timer start with later sessions, and --now
  // starts it at once. The unit files stay written either way.
  if (platform::runProgram({"systemctl", "--user", "daemon-reload"}, why) != 0 ||
      platform::runProgram({"systemctl", "--user", "enable", "--now", timerUnit}, why) != 0) {
    fail("the timer is not started (" + why + "); start it with: systemctl --user enable --now " + timerUnit);
    return 1;
  }
  std::fprintf(out, "started %s: due reminders are delivered every hour\n", timerUnit.c_str());
  return 0;
}

}  // namespace

std::string localText(engine::WallClock::time_point t) {
  std::time_t s = toTimeT(t);
  std::tm tm{};
  localtime_r(&s, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M %Z", &tm);
  return buf;
}

std::string systemdQuote(std::string_view arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return {};
    // `50% of $x` comes out as "50%% of $$x", quotes included; systemd reads the doubled signs
    // back as single ones.
    if (c == '"' || c == '\\') out.push_back('\\');
    if (c == '%') out.push_back('%');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

int runNotificationsCommand(const Options& o, std::FILE* out) {
  if (o.notificationsCommand == "deliver") return deliver(o, out);
  if (o.notificationsCommand == "install-timer") return installTimer(o, out);
  return listPending(o, out);
}

}  // namespace app
