// The reminder component through the runtime's headless twin: the whole game launched as it
// starts, pause changes in every order, the six reminders' delays, texts, colour and icon, and
// how each pause change reaches the backend (one change: cancel, then the new series).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/world.h"
#include "notifications/notify.h"
#include "scenes/content.h"

namespace {

using engine::Language;
using engine::WordIDs;
using namespace std::chrono_literals;

constexpr double kDt = 1.0 / 60.0;
constexpr double kDay = 86400.0;

struct Launch {
  explicit Launch(Language language = Language::English) {
    world.log().setEcho(false);
    world.localization().setLanguage(language);
    content::registerContent(world);
    world.loadScene(content::kFirstScene);
    frames(2);  // the splash is built, then its components start
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(kDt);
  }
  void pause(bool p) {
    world.postPause(p);
    frames(1);
  }
  engine::RecordingNotifications& twin() {
    return static_cast<engine::RecordingNotifications&>(world.notifications().store());
  }
  std::vector<engine::Notification> pending() { return world.notifications().pending(); }
  double clock() {  // the twin's clock, seconds since it started
    return std::chrono::duration<double>(twin().now().time_since_epoch()).count() -
           double(engine::RecordingNotifications::kStartUnixSeconds);
  }
  Notify& notify() {
    Notify* n = engine::findComponent<Notify>(world, "Notify");
    EXPECT_NE(n, nullptr);
    return *n;
  }
  engine::World world;
};

double dueSeconds(const engine::Notification& n) {
  return std::chrono::duration<double>(n.due.time_since_epoch()).count() -
         double(engine::RecordingNotifications::kStartUnixSeconds);
}

TEST(Notify, PauseChangesInEveryOrder) {
  // Each step is a pause change after some seconds; afterwards six reminders are pending, timed
  // from the last trip to the background, or none.
  struct Step {
    bool paused;
    double after;  // seconds of frames before it
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool pendingAfter;
  };
  const Case cases[] = {
      {"background", {{true, 1}}, true},
      {"background, back after an hour", {{true, 1}, {false, 3600}}, false},
      {"back without having left", {{false, 1}}, false},
      {"back, then background", {{false, 1}, {true, 2}}, true},
      {"background twice", {{true, 1}, {true, 5}}, true},
      {"back twice", {{true, 1}, {false, 1}, {false, 1}}, false},
      {"background, back, background", {{true, 1}, {false, 2}, {true, 3}}, true},
      {"background, back, background, back", {{true, 1}, {false, 2}, {true, 3}, {false, 1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launch game;
    double lastTrip = -1;
    for (const Step& s : c.steps) {
      game.frames(static_cast<int>(s.after / kDt + 0.5));
      game.pause(s.paused);
      if (s.paused) lastTrip = game.clock();
    }
    std::vector<engine::Notification> pending = game.pending();
    if (!c.pendingAfter) {
      EXPECT_TRUE(pending.empty());
      continue;
    }
    ASSERT_EQ(pending.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
      const double days = Notify::kDays[i];
      EXPECT_EQ(pending[i].delay.count(), days * kDay) << "reminder " << i + 1;
      EXPECT_NEAR(dueSeconds(pending[i]), lastTrip + days * kDay, 1e-3) << "reminder " << i + 1;
    }
  }
}

TEST(Notify, TheSixRemindersInEachLanguage) {
  struct Case {
    Language language;
    std::vector<std::string> titles;
    std::vector<std::string> firstAndLastMessage;
  };
  const Case cases[] = {
      {Language::English,
       {"Two days without a shot", "Four days since your last arrow", "Six days: your bowstring misses you",
        "Eight days, and the targets still stand", "Ten days is long for an archer",
        "Fifteen days: your quiver gathers dust"},
       {"No archer hits the mark without long practice.",
        "The archer is the weapon; the bow is only a bent stick."}},
      {Language::Turkish,
       {"İki gündür tek atış yok", "Son okundan bu yana dört gün geçti", "Altı gün oldu, kirişin seni özledi",
        "Sekiz gündür hedefler ayakta", "Bir okçu için on gün uzun bir süre",
        "On beş gün oldu, sadağın tozlanıyor"},
       {"Uzun bir emek olmadan hiçbir okçu hedefi vuramaz.",
        "Asıl silah okçudur; yay yalnızca eğri bir değnektir."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::languageCode(c.language)));
    Launch game(c.language);
    game.pause(true);
    std::vector<engine::Notification> pending = game.pending();
    ASSERT_EQ(pending.size(), 6u);
    const engine::Localization& words = game.world.localization();
    // Title n is word 77 + n - 1, message n is word 70 + n - 1.
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(pending[i].title, c.titles[i]);
      EXPECT_EQ(pending[i].title, words.getText(static_cast<WordIDs>(77 + i)));
      EXPECT_EQ(pending[i].message, words.getText(static_cast<WordIDs>(70 + i)));
      EXPECT_EQ(pending[i].color, (engine::NotificationColor{0, 0, 1, 1}));
      EXPECT_EQ(pending[i].icon, engine::SmallIcon::Bell);
      EXPECT_EQ(static_cast<int>(pending[i].icon), 0);
    }
    EXPECT_EQ(pending.front().message, c.firstAndLastMessage[0]);
    EXPECT_EQ(pending.back().message, c.firstAndLastMessage[1]);
  }
}

TEST(Notify, TheDelayIsTheDaysAheadLessTheTimeBetweenTwoReadingsOfTheClock) {
  // A clock that moves on one second at each reading shows the two readings in each delay.
  struct TickingStore : engine::RecordingNotifications {
    engine::WallClock::time_point now() override { return start + std::chrono::seconds(++readings); }
    engine::WallClock::time_point start = engine::WallClock::time_point(std::chrono::seconds(kStartUnixSeconds));
    int readings = 0;
  };
  engine::World world;
  world.log().setEcho(false);
  world.setNotificationStore(std::make_unique<TickingStore>());
  content::registerContent(world);
  world.loadScene(content::kFirstScene);
  world.frame(kDt);
  world.frame(kDt);
  world.postPause(true);
  world.frame(kDt);
  std::vector<engine::Notification> pending = world.notifications().pending();
  ASSERT_EQ(pending.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(pending[i].delay.count(), Notify::kDays[i] * kDay - 1.0) << "reminder " << i + 1;
}

TEST(Notify, EachPauseChangeReachesTheBackendAsOneChange) {
  Launch game;
  game.pause(true);
  game.pause(true);
  game.pause(false);
  const auto& changes = game.twin().changes();
  ASSERT_EQ(changes.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(changes[i].cancelAll);
    EXPECT_EQ(changes[i].added.size(), 6u);
  }
  EXPECT_TRUE(changes[2].cancelAll);
  EXPECT_TRUE(changes[2].added.empty());
}

TEST(Notify, APauseBeforeTheStartStepStillCarriesTheTexts) {
  // The splash is built at the end of the first frame; the pause reaches Notify in the second,
  // before its start step.
  engine::World world;
  world.log().setEcho(false);
  content::registerContent(world);
  world.loadScene(content::kFirstScene);
  world.frame(kDt);
  world.postPause(true);
  world.frame(kDt);
  std::vector<engine::Notification> pending = world.notifications().pending();
  ASSERT_EQ(pending.size(), 6u);
  EXPECT_EQ(pending[0].title, "Two days without a shot");
  EXPECT_EQ(pending[5].message, "The archer is the weapon; the bow is only a bent stick.");
}

TEST(Notify, TextsAreFetchedOnceOnStart) {
  Launch game(Language::Turkish);
  Notify& n = game.notify();
  EXPECT_EQ(n.title, "İki gündür tek atış yok");
  EXPECT_EQ(n.contentsix, "Asıl silah okçudur; yay yalnızca eğri bir değnektir.");
  // A later change of language does not reach the reminders.
  game.world.localization().setLanguage(Language::English);
  game.pause(true);
  EXPECT_EQ(game.pending().front().title, "İki gündür tek atış yok");
}

TEST(Notify, AWordWithoutATextCarriesWhatTheServiceGives) {
  // Turkish lacks one title; no language has the last message.
  engine::WordTable words = engine::builtInWords();
  words[Language::Turkish].erase(WordIDs::Sixdaysisalongtimeforanarcher);
  words[Language::Turkish].erase(WordIDs::ThearcheristherealweaponThebowisjustalongpieceofwood);
  words[Language::English].erase(WordIDs::ThearcheristherealweaponThebowisjustalongpieceofwood);
  engine::World world;
  world.log().setEcho(false);
  world.localization() = engine::Localization(Language::Turkish, words);
  content::registerContent(world);
  world.loadScene(content::kFirstScene);
  world.frame(kDt);
  world.frame(kDt);
  world.postPause(true);
  world.frame(kDt);
  std::vector<engine::Notification> pending = world.notifications().pending();
  ASSERT_EQ(pending.size(), 6u);
  EXPECT_EQ(pending[2].title, "Six days: your bowstring misses you");
  EXPECT_EQ(pending[5].message, "");
  EXPECT_EQ(pending[0].title, "İki gündür tek atış yok");
}

TEST(Notify, OneComponentForTheWholeLaunch) {
  Launch game;
  // Into "Play" and two reloads of it: the reminders object survives and stays alone.
  for (int i = 0; i < 600 && game.world.sceneName() != "Play"; ++i) game.frames(1);
  ASSERT_EQ(game.world.sceneName(), "Play");
  game.world.loadScene("Play");
  game.frames(2);
  game.world.loadScene("Play");
  game.frames(2);
  int count = 0;
  for (engine::Object* o : game.world.objects()) count += o->get<Notify>() != nullptr;
  EXPECT_EQ(count, 1);
  game.pause(true);
  EXPECT_EQ(game.pending().size(), 6u);
}

}  // namespace
