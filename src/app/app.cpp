#include "app/app.h"

#include <cstdlib>
#include <random>

#include "app/options.h"
#include "engine/test_ads.h"
#include "platform/platform_services.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_pictures.h"
#include "platform/sqlite_settings.h"
#include "platform/text_metrics.h"
#include "promo/promo_records.h"
#include "scenes/content.h"

namespace app {

namespace fs = std::filesystem;

engine::Language languageOfEnvironment() {
  return engine::languageOfEnvironment(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

fs::path defaultDataDir() {
  // Relative values of XDG_DATA_HOME are to be ignored, as the base-directory rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return fs::path(xdg) / "quiver";
  if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
    return fs::path(home) / ".local" / "share" / "quiver";
  throw UsageError("no data folder: neither XDG_DATA_HOME nor HOME is set (use --data-dir DIR)");
}

void ensureDataDir(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return;
  if (fs::exists(dir, ec)) throw UsageError("data folder '" + dir.string() + "' is not a folder");
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir))
    throw UsageError("cannot create data folder '" + dir.string() + "': " +
                     (ec ? ec.message() : std::string("unknown error")));
}

namespace {

fs::path makeTempDir() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "quiver-sim-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw UsageError("cannot create a temporary data folder in '" + base.string() + "'");
  return pattern;
}

/// Lines that backends log before the World (and its log) exists are kept here and handed to the
/// World's log afterwards, so the first dump reports them too. They reach standard error once.
void handOver(engine::Log& from, engine::Log& to) {
  to.setEcho(false);
  for (const std::string& line : from.take()) to.info(line);
  to.setEcho(true);
}

/// Cross-promotion's store record takes its switch and its three addresses from the deployment.
void configurePromo(engine::World& world, const AppConfig& config) {
  CrossPromoSettings* s = CrossPromoSettings::Load(world);
  if (!s) return;
  if (auto on = config.flag("promo.enabled")) s->androidStoreSettings.enabled = *on;
  if (auto u = config.get("promo.url.other")) s->androidStoreSettings.OTHERexternalFileLink = *u;
  if (auto u = config.get("promo.url.us")) s->androidStoreSettings.USAexternalFileLink = *u;
  if (auto u = config.get("promo.url.tr")) s->androidStoreSettings.TRexternalFileLink = *u;
}

}  // namespace

App::~App() {
  world_.reset();  // before its settings file or data folder go
  if (keepsClips_) engine::setClipStore(nullptr);
  if (removeDataDir_) {
    std::error_code ec;
    fs::remove_all(dataDir_, ec);
  }
}

std::unique_ptr<App> buildApp(const AppSetup& setup) {
  std::unique_ptr<App> app(new App());
  app->config_ = setup.config;
  const bool sim = setup.kind == AppSetup::Kind::Sim;

  if (!setup.dataDir.empty()) {
    app->dataDir_ = setup.dataDir;
    app->persistent_ = true;
  } else if (!sim) {
    app->dataDir_ = defaultDataDir();
    app->persistent_ = true;
  } else {
    app->dataDir_ = makeTempDir();
    app->removeDataDir_ = true;
  }
  if (app->persistent_) ensureDataDir(app->dataDir_);

  if (setup.seed) {
    app->seed_ = *setup.seed;
  } else if (sim) {
    app->seed_ = Options::kDefaultSimSeed;
  } else {
    std::random_device rd;
    app->seed_ = (std::uint64_t(rd()) << 32) ^ rd();
  }

  if (setup.demo.on) {
    app->demo_ = std::make_unique<DemoServices>(setup.demo, app->dataDir_);
    app->demo_->configure(app->config_);
  }

  engine::Log early;
  engine::Services services;
  services.seed = app->seed_;
  if (app->persistent_) {
    services.settings = platform::openSqliteSettings((app->dataDir_ / "settings.db").string(), early);
    if (services.settings && setup.wrapSettings) services.settings = setup.wrapSettings(std::move(services.settings));
    if (!services.settings)
      early.warning("stored settings cannot be kept in '" + app->dataDir_.string() +
                    "'; this run keeps them in memory only");
  }
  const bool storedOnDisk = services.settings != nullptr;
  if (!sim) {
    services.audio = platform::openSdlAudio(early);
    if (!services.audio) early.info("no audio device; the game runs silent");
  }
  // The window's test ads come and go on the SDK's own clock; headless runs step them per frame.
  services.ads = std::make_unique<engine::TestAdSdk>(sim && !setup.windowAds ? engine::TestAdSdk::Pace::Stepped
                                                         : engine::TestAdSdk::Pace::Live);
  services.pictures = platform::makeSdlPictureCodec();
  // Web requests, the system browser, video and the reminders' store: whatever the platform this
  // build is for has of them.
  platform::PlatformSetup platformSetup;
  platformSetup.sim = sim;
  platformSetup.audio = services.audio != nullptr;
  if (storedOnDisk) platformSetup.settingsFile = (app->dataDir_ / "settings.db").string();
  if (!sim && app->persistent_) {
    platformSetup.launchCacheDir = app->dataDir_.string();
    app->keepsClips_ = true;
  }
  std::function<void(engine::World&)> platformWorldBuilt =
      platform::addPlatformServices(services, platformSetup, early);
  // Left empty, settings, audio, the web, the browser and video get the World's in-memory,
  // silent, offline, recording and scripted twins.

  app->world_ = std::make_unique<engine::World>(std::move(services));
  engine::World& world = *app->world_;
  world.log().setVerbose(setup.verbose);
  handOver(early, world.log());
  // Layout measures with the font the window and screenshots draw with, in sim as in the window.
  world.setTextMetrics(platform::openFontMetrics(setup.fontPath));
  if (!sim && !setup.seed)
    world.log().info("random seed " + std::to_string(app->seed_) + " (--seed " +
                     std::to_string(app->seed_) + " replays it)");

  // The language: --lang, else the one chosen in the settings, else the locale's. The browser
  // build's locale is the browser's language (the runtime sets LANG from navigator.language).
  const std::optional<engine::Language> chosen = engine::parseLanguageCode(world.settings().getText("Language", ""));
  world.localization().setLanguage(setup.language ? *setup.language : chosen ? *chosen : languageOfEnvironment());
  if (platformWorldBuilt) platformWorldBuilt(world);
  // A launch is the app coming back to the foreground: the reminders an earlier session left
  // are withdrawn as a return withdraws them, or they would tell a player who is back that days
  // have gone by.
  if (const std::size_t left = world.notifications().pending().size(); left > 0) {
    world.notifications().cancelAll();
    world.notifications().commit();
    world.log().info("the player is back: " + std::to_string(left) + " pending reminder" +
                     (left == 1 ? "" : "s") + " withdrawn");
  }

  for (const auto& [key, value] : app->config_.values()) world.deployment().set(key, value);

  content::registerContent(world);
  world.files().setPath(app->dataDir_);
  configurePromo(world, app->config_);
  world.loadScene(content::kFirstScene);
  return app;
}

}  // namespace app
