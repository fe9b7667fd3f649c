// App composition: the data folder, stored settings and what the first frame builds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "app/app.h"
#include "app/options.h"
#include "app/process.h"
#include "scenes/content.h"

namespace {

/// Sets (or, with nullptr, clears) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Composition, DefaultDataFolderFollowsXdgThenHome) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
    ScopedEnv home("HOME", "/home/p");
    EXPECT_EQ(app::defaultDataDir(), "/srv/data/quiver");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", "relative/data");  // not absolute: ignored
    ScopedEnv home("HOME", "/home/p");
    EXPECT_EQ(app::defaultDataDir(), "/home/p/.local/share/quiver");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    EXPECT_THROW(app::defaultDataDir(), app::UsageError);
  }
}

TEST(Composition, SimBuildsTheFirstSceneInTheFirstFrame) {
  app::AppSetup s;
  s.kind = app::AppSetup::Kind::Sim;
  s.seed = 5;
  auto a = app::buildApp(s);
  EXPECT_EQ(a->seed(), 5u);
  EXPECT_FALSE(a->persistent());
  EXPECT_TRUE(std::filesystem::is_directory(a->dataDir()));  // a private folder for this run
  std::filesystem::path temp = a->dataDir();
  EXPECT_EQ(a->world().sceneName(), "");
  a->world().frame(1.0 / 60);
  EXPECT_EQ(a->world().sceneName(), content::kFirstScene);
  EXPECT_TRUE(a->world().hasScene("Play"));
  a.reset();
  EXPECT_FALSE(std::filesystem::exists(temp));  // and it goes with the run
}

TEST(Composition, ACorruptSettingsFileIsReportedInTheFirstDumpAndKept) {
  apptest::TempDir dir;
  dir.write("settings.db", std::string(4096, '\x5a'));
  apptest::Result r = apptest::run({"sim", "--data-dir", dir.path().string(), "-"},
                                   "setting int Coin 3\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json j = nlohmann::json::parse(r.out);
  ASSERT_FALSE(j["log"].empty()) << r.out;
  EXPECT_NE(j["log"][0].get<std::string>().find("settings.db"), std::string::npos);
  EXPECT_EQ(j["settings"]["Coin"], 3);  // a fresh file took the write
  int aside = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename().string().rfind("settings.db.", 0) == 0 &&
        std::filesystem::file_size(e.path()) == 4096)
      ++aside;
  EXPECT_EQ(aside, 1);  // the unreadable file was moved aside, not deleted
}

}  // namespace
