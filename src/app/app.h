// App composition: one place that turns options into a ready World, for every way the game runs
// (the window, the page, the headless script runner and the tools), so they all launch the same
// game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/config.h"
#include "app/demo_services.h"
#include "engine/localization.h"
#include "engine/world.h"

namespace app {

/// What a launch is built from.
struct AppSetup {
  enum class Kind { Window, Sim };
  Kind kind = Kind::Window;
  /// Unset: the window draws a fresh seed; sim uses Options::kDefaultSimSeed.
  std::optional<std::uint64_t> seed;
  /// Empty: the window uses defaultDataDir(); sim keeps settings in memory and files in a
  /// private temporary folder removed at exit.
  std::string dataDir;
  AppConfig config;
  /// --lang. Unset: the language of the locale environment (LC_ALL, LC_MESSAGES, LANG).
  std::optional<engine::Language> language;
  /// The font text is drawn and measured with; empty: found through fontconfig.
  std::string fontPath;
  /// --demo-services and its choices.
  DemoSetup demo;
  /// --verbose: the log writes its debug lines too.
  bool verbose = false;
  /// A replay of a window session: the test ads keep the window's pace (they fall due on the
  /// unscaled clock, whose recorded frame times bring them back at the same frames), though the
  /// rest is built as for a headless run.
  bool windowAds = false;
  /// Wraps the stored settings once opened (the browser page keeps each write in the browser's
  /// own storage too). Empty: used as opened.
  std::function<std::unique_ptr<engine::Settings>(std::unique_ptr<engine::Settings>)> wrapSettings;
};

/// A composed app. Owns its World; destroy the App to end the run.
class App {
 public:
  ~App();
  engine::World& world() { return *world_; }
  /// Deployment settings from --config (empty without one).
  const AppConfig& config() const { return config_; }
  /// The app's data folder (stored settings, downloaded pictures). Always exists.
  const std::filesystem::path& dataDir() const { return dataDir_; }
  /// False when settings are kept in memory only (sim without --data-dir).
  bool persistent() const { return persistent_; }
  std::uint64_t seed() const { return seed_; }

 private:
  friend std::unique_ptr<App> buildApp(const AppSetup& setup);
  App() = default;
  AppConfig config_;
  std::filesystem::path dataDir_;
  bool persistent_ = false;
  bool removeDataDir_ = false;  // a temporary folder of this run
  bool keepsClips_ = false;     // the process's clips are kept in this app's data folder
  std::uint64_t seed_ = 0;
  std::unique_ptr<DemoServices> demo_;  // outlives the world, whose requests it answers
  std::unique_ptr<engine::World> world_;
};

/// The language that LC_ALL, LC_MESSAGES and LANG ask for (English when they ask for none we have).
engine::Language languageOfEnvironment();

/// The default data folder: $XDG_DATA_HOME/quiver when that is an absolute path, else
/// $HOME/.local/share/quiver. Throws UsageError when neither variable gives a folder.
std::filesystem::path defaultDataDir();

/// Creates a folder (and its parents) unless it exists. Throws UsageError saying why it cannot.
void ensureDataDir(const std::filesystem::path& dir);

/// Builds a ready World: content registered, stored settings opened, audio opened (silent when
/// there is no device, and always in sim), the language chosen, reminders kept beside the stored
/// settings (in memory, on the headless twin's clock, when settings are), the random generator
/// seeded and the first scene requested, so that the first frame builds it. Throws UsageError for a data folder that cannot
/// be made.
std::unique_ptr<App> buildApp(const AppSetup& setup);

}  // namespace app
