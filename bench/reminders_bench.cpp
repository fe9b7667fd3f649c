// What a pause change costs the frame that delivers it: Notify cancels the pending reminders and,
// going to the background, schedules six new ones, which the settings file takes in one
// transaction. Measured on the real SQLite backend (a file in a temporary folder) beside the
// in-memory twin, for the trip to the background (cancel + six) and back (cancel alone).
//   reminders_bench [--benchmark_...]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/world.h"
#include "notifications/notify.h"
#include "platform/sqlite_notifications.h"
#include "platform/sqlite_settings.h"
#include "temp_folder.h"

namespace {

// A world with the reminders component, started; on the settings file when `sqlite`.
std::unique_ptr<engine::World> makeWorld(bool sqlite, const Folder& folder) {
  engine::Log early;
  early.setEcho(false);
  engine::Services services;
  const std::string file = (folder.path / "settings.db").string();
  if (sqlite) services.settings = platform::openSqliteSettings(file, early);
  auto world = std::make_unique<engine::World>(std::move(services));
  world->log().setEcho(false);
  if (sqlite) {
    std::string why;
    world->setNotificationStore(
        platform::SqliteNotifications::open(file, platform::SqliteNotifications::Mode::Create, why));
  }
  world->create("Notify").add<Notify>();
  world->frame(1.0 / 60.0);
  return world;
}

void pauseChange(benchmark::State& state, bool sqlite, bool toBackground) {
  Folder folder;
  auto world = makeWorld(sqlite, folder);
  for (auto _ : state) {
    state.PauseTiming();
    world->postPause(!toBackground);
    world->frame(1.0 / 60.0);
    state.ResumeTiming();
    world->postPause(toBackground);
    world->frame(1.0 / 60.0);
  }
  if (world->notifications().pending().size() != (toBackground ? 6u : 0u)) state.SkipWithError("wrong pending set");
}

void BM_ToBackground_Sqlite(benchmark::State& s) { pauseChange(s, true, true); }
void BM_BackToForeground_Sqlite(benchmark::State& s) { pauseChange(s, true, false); }
void BM_ToBackground_Twin(benchmark::State& s) { pauseChange(s, false, true); }
void BM_BackToForeground_Twin(benchmark::State& s) { pauseChange(s, false, false); }

}  // namespace

BENCHMARK(BM_ToBackground_Sqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackToForeground_Sqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToBackground_Twin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackToForeground_Twin)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
