// `quiver notifications`: the reminders a session left, listed, and delivered through the
// desktop's notification service (a stand-in on a private bus), or kept when there is none; the
// systemd user timer that delivers them every hour.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/process.h"
#include "fake_bus.h"
#include "store_fixture.h"
#include "tools/reminders.h"

namespace {

namespace fs = std::filesystem;
using apptest::run;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Reminders : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = (dir_.path() / "data").string();
    // No bus of the machine's is ever reached: an address where nothing listens.
    noBus_ = {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir_.path() / "nobus").string(), "DISPLAY="};
  }
  /// A session that went to the background: six reminders pending in the data folder.
  void session(const std::string& lang = "en") {
    apptest::Result r = run({"sim", "--lang", lang, "--data-dir", data_, "-"}, "frames 2\npause true\nframes 1\n");
    ASSERT_EQ(r.status, 0) << r.err;
  }
  apptest::Result reminders(std::vector<std::string> args, const std::vector<std::string>& env) {
    args.insert(args.begin(), "notifications");
    args.push_back("--data-dir");
    args.push_back(data_);
    return run(args, "", env);
  }
  apptest::TempDir dir_;
  std::string data_;
  std::vector<std::string> noBus_;
};

TEST_F(Reminders, ASessionLeavesSixThatAreListed) {
  apptest::Result none = reminders({}, noBus_);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "no reminders are pending\n");
  EXPECT_FALSE(fs::exists(data_));  // a listing creates nothing

  session("tr");
  apptest::Result r = reminders({}, noBus_);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> out = lines(r.out);
  ASSERT_EQ(out.size(), 7u) << r.out;
  EXPECT_EQ(out[0], "6 reminders pending:");
  EXPECT_NE(out[1].find("İki gündür tek atış yok  Uzun bir emek olmadan hiçbir okçu hedefi vuramaz."),
            std::string::npos)
      << out[1];
  EXPECT_NE(out[6].find("On beş gün oldu, sadağın tozlanıyor"), std::string::npos) << out[6];

  // Nothing is due for two days: delivery needs no service and changes nothing.
  apptest::Result d = reminders({"deliver"}, noBus_);
  EXPECT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(d.out.rfind("no reminder is due (6 pending, the next at ", 0), 0u) << d.out;
}

TEST_F(Reminders, AFolderThatCannotBeUsedIsSaid) {
  const std::string file = (dir_.path() / "plain-file").string();
  { std::ofstream(file) << "x"; }
  const std::string locked = (dir_.path() / "locked").string();
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::none);
  struct Case {
    std::string dir;
    std::string why;
  } cases[] = {
      {file + "/sub/deeper", "cannot exist: '" + file + "' is not a folder"},
      {file, "is not a folder"},
      {locked, "cannot be read"},
  };
  for (const Case& c : cases) {
    if (c.dir == locked && getuid() == 0) continue;  // root reads any folder
    for (const char* command : {"deliver", ""}) {
      std::vector<std::string> args{"notifications"};
      if (*command) args.push_back(command);
      args.push_back("--data-dir");
      args.push_back(c.dir);
      apptest::Result r = run(args, "", noBus_);
      EXPECT_EQ(r.status, 2) << c.dir << " " << command;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.rfind("quiver: the data folder '" + c.dir + "' ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    }
  }
  fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(Reminders, ALaunchWithdrawsWhatAnEarlierSessionLeft) {
  // Quitting leaves six; playing again is coming back, so none is left to tell of days away.
  session();
  ASSERT_EQ(lines(reminders({}, noBus_).out).size(), 7u);
  apptest::Result r = run({"sim", "--data-dir", data_, "-"}, "frames 2\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("the player is back: 6 pending reminders withdrawn"), std::string::npos) << r.err;
  EXPECT_EQ(reminders({}, noBus_).out, "no reminders are pending\n");
  // Leaving again schedules a new series.
  session();
  EXPECT_EQ(lines(reminders({}, noBus_).out).size(), 7u);
}

TEST_F(Reminders, APlayerWhoQuitsFromTheMenuGetsThem) {
  apptest::Result r = run({"sim", "--data-dir", data_, "-"}, "wait 3.6\nkey Escape\nframes 1\ntap QuitYesButton\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> out = lines(reminders({}, noBus_).out);
  ASSERT_EQ(out.size(), 7u);
  EXPECT_NE(out[1].find("Two days without a shot"), std::string::npos) << out[1];
}

TEST_F(Reminders, WithoutANotificationServiceTheyStayPending) {
  session();
  apptest::Result r = reminders({"deliver", "--all"}, noBus_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
  EXPECT_NE(r.err.find("cannot deliver 6 due reminders: no notification service"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("they stay pending"), std::string::npos) << r.err;
  EXPECT_EQ(lines(reminders({}, noBus_).out).size(), 7u);
}

TEST_F(Reminders, DueOnesAreDeliveredAndRemoved) {
  if (access(bustest::FakeNotificationService::kDaemon, X_OK) != 0) GTEST_SKIP() << "no dbus-daemon";
  bustest::FakeNotificationService service;
  std::string why;
  ASSERT_TRUE(service.start(dir_.path(), why)) << why;
  const std::vector<std::string> bus{"DBUS_SESSION_BUS_ADDRESS=" + service.address(), "DISPLAY="};

  // A series scheduled five days ago: the 2- and 4-day reminders are due.
  fs::create_directories(data_);
  {
    auto store = platform::SqliteNotifications::open(data_ + "/settings.db",
                                                     platform::SqliteNotifications::Mode::Create, why);
    ASSERT_TRUE(store) << why;
    ASSERT_TRUE(store->apply(storetest::series("old", engine::WallClock::now() - std::chrono::days(5)), why));
  }
  apptest::Result r = reminders({"deliver"}, bus);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "delivered: old 1\ndelivered: old 2\n2 reminders delivered, 4 pending\n");
  std::vector<bustest::Shown> shown = service.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].summary, "old 1");
  EXPECT_EQ(shown[0].body, "message 1");
  EXPECT_EQ(shown[0].appName, "Quiver");
  EXPECT_EQ(shown[0].appIcon, "quiver");
  // The bell in pure blue is the notification's picture.
  EXPECT_EQ(shown[0].imageWidth, 64);
  EXPECT_EQ(shown[0].imageHeight, 64);
  EXPECT_EQ(shown[0].imageCentre, (std::vector<std::uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(lines(reminders({}, bus).out).size(), 5u);

  // A real session's six, all at once.
  session("tr");
  r = reminders({"deliver", "--all"}, bus);
  ASSERT_EQ(r.status, 0) << r.err;
  shown = service.shown();
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(shown[2].summary, "İki gündür tek atış yok");
  EXPECT_EQ(shown[7].body, "Asıl silah okçudur; yay yalnızca eğri bir değnektir.");
  EXPECT_EQ(reminders({}, bus).out, "no reminders are pending\n");
}

TEST_F(Reminders, TheTimerRunsDeliveryEveryHour) {
  // systemctl stands in by a script that notes its arguments.
  const fs::path bin = dir_.path() / "bin", calls = dir_.path() / "calls";
  fs::create_directories(bin);
  const std::string fake = dir_.write("bin/systemctl", "#!/bin/sh\necho \"$@\" >> '" + calls.string() + "'\n");
  chmod(fake.c_str(), 0755);
  // A data folder whose name means something to systemd and to a shell.
  data_ = (dir_.path() / "my data 100% $HOME").string();
  const fs::path config = dir_.path() / "config";
  const std::string path = std::string("PATH=") + bin.string() + ":" + std::getenv("PATH");
  apptest::Result r = reminders({"install-timer"}, {path, "XDG_CONFIG_HOME=" + config.string()});
  ASSERT_EQ(r.status, 0) << r.err;

  const fs::path units = config / "systemd" / "user";
  const std::string service = readFile(units / "quiver-reminders.service");
  const std::string timer = readFile(units / "quiver-reminders.timer");
  EXPECT_NE(service.find("Type=oneshot"), std::string::npos);
  EXPECT_NE(service.find("ExecStart=\"" + fs::canonical(QUIVER_BIN).string() +
                         "\" \"notifications\" \"deliver\" \"--data-dir\" \"" + dir_.path().string() +
                         "/my data 100%% $$HOME\"\n"),
            std::string::npos)
      << service;
  EXPECT_NE(timer.find("OnCalendar=hourly"), std::string::npos);
  EXPECT_NE(timer.find("WantedBy=timers.target"), std::string::npos);
  EXPECT_EQ(readFile(calls), "--user daemon-reload\n--user enable --now quiver-reminders.timer\n");

  // Without systemctl the files are there and the message says how to start the timer.
  r = reminders({"install-timer"}, {"PATH=" + (dir_.path() / "empty").string(), "XDG_CONFIG_HOME=" + config.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("systemctl --user enable --now quiver-reminders.timer"), std::string::npos) << r.err;
}

TEST(SystemdQuote, EveryCharacterMeansItself) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/quiver", "\"/usr/bin/quiver\""},
      {"a b", "\"a b\""},
      {"100%", "\"100%%\""},
      {"$HOME", "\"$$HOME\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"semi;colon 'q'", "\"semi;colon 'q'\""},
      {"line\nbreak", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(app::systemdQuote(in), out) << in;
}

}  // namespace
