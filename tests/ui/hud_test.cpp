// The level's HUD: the life meter, labels laid out from measured text, the banners and the boss's
// life, and the marks of balloon and boss levels on the map.
#include <algorithm>
#include <cmath>
#include <string>

#include "enemies/boss.h"
#include "enemies/enemy_controller.h"
#include "enemies/level_plan.h"
#include "platform/text_metrics.h"
#include "ui/announcer.h"
#include "ui_fixture.h"

using uitest::Game;

namespace {

/// Horizontal extent of an image's shapes in world units, as drawn (an independent measure: the
/// shapes themselves, not the layout's idea of them).
struct Extent {
  float left, right;
};
Extent drawnExtent(const engine::Object& o) {
  const engine::Image* img = o.get<engine::Image>();
  float lo = 1e9f, hi = -1e9f;
  auto add = [&](engine::Vec2 local) {
    float x = o.toWorld(local).x;
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  };
  for (const engine::Shape& s : img->shapes) {
    if (!s.points.empty()) {
      for (engine::Vec2 p : s.points) add(s.center + p);
    } else {
      add({s.center.x - s.size.x * 0.5f, s.center.y});
      add({s.center.x + s.size.x * 0.5f, s.center.y});
    }
  }
  return {lo, hi};
}

/// Where a centred label's text lies, in world units, measured with the world's own metrics.
Extent textExtent(engine::World& w, const engine::Object& o) {
  const engine::Label* l = o.get<engine::Label>();
  float scale = o.lossyScale().x;
  float width = w.textMetrics().width(l->text, l->fontSize) * scale;
  float x = o.position().x;
  return {x - width * 0.5f, x + width * 0.5f};
}

/// A launch that measures text with the font the window draws with.
struct FontGame : Game {
  explicit FontGame(const uitest::Stored& stored) : Game(stored) {
    world.setTextMetrics(platform::openFontMetrics(""));
  }
};

}  // namespace

TEST(Hud, TheLifeMeterIsUpForTheWholeLevelAndFollowsTheLife) {
  Game g;
  g.launch();
  EXPECT_FALSE(g.live("LifeMeter"));  // not on the main menu
  g.tap("PlayButton");
  g.frames(1);
  ASSERT_TRUE(g.live("LifeMeter"));
  struct Case {
    float life, shown;
  } cases[] = {{100, 1}, {55, 0.55f}, {12.5f, 0.125f}, {0, 0}, {-30, 0}, {250, 1}, {NAN, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("life " + std::to_string(c.life));
    g.manage().Life = c.life;
    g.frames(1);
    EXPECT_NEAR(g.any("LifeMeterFill")->localScale().x, c.shown, 1e-5);
    EXPECT_TRUE(g.live("LifeMeter"));
  }
  // Low life reads as a warning colour, full life does not.
  g.manage().Life = 100;
  g.frames(1);
  engine::Color full = g.component<engine::Image>("LifeMeterFill").color;
  g.manage().Life = 10;
  g.frames(1);
  EXPECT_NE(g.component<engine::Image>("LifeMeterFill").color, full);
}

TEST(Hud, LabelsNeverRunIntoTheirIconsOrTheNextPill) {
  struct Case {
    int coins, level, score;
  } cases[] = {{0, 1, 0}, {1000, 12, 0}, {12345, 40, 99999}, {2147483647, 40, 2147483647}};
  for (const Case& c : cases) {
    SCOPED_TRACE("coins " + std::to_string(c.coins));
    FontGame g({{"Coin", c.coins}, {"Lock", c.level}});
    g.launch();
    // The wallet of the menu and shop: each icon stands clear of the number after it.
    g.frames(1);
    const char* wallet[][2] = {{"MenuCoinIcon", "MenuCoinLabel"},
                               {"MenuShieldLabelIcon", "MenuShieldLabel"},
                               {"MenuLifeLabelIcon", "MenuLifeLabel"},
                               {"MenuIntenseShootingLabelIcon", "MenuIntenseShootingLabel"},
                               {"MenuThreeShotLabelIcon", "MenuThreeShotLabel"}};
    float before = -1e9f;
    for (const auto& [icon, label] : wallet) {
      Extent i = drawnExtent(*g.any(icon)), t = textExtent(g.world, *g.any(label));
      EXPECT_LT(before, i.left) << icon;
      EXPECT_LT(i.right, t.left) << label;
      before = t.right;
    }
    Extent back = drawnExtent(*g.any("MenuWallet"));
    EXPECT_LT(back.left, drawnExtent(*g.any("MenuCoinIcon")).left);
    EXPECT_GT(back.right, before);

    g.tap("PlayButton");
    g.manage().Score = c.score;
    g.manage().ShowScores();
    g.frames(1);
    ASSERT_EQ(g.text("CoinLabel"), "Coin Score : " + std::to_string(c.coins));
    Extent icon = drawnExtent(*g.any("CoinLabelIcon"));
    Extent coinText = textExtent(g.world, *g.any("CoinLabel"));
    EXPECT_LT(icon.right, coinText.left);
    // Each pill holds its text (the level's pill its wave counter too) and stands clear of the
    // corner's buttons and of the pill beside it in its row.
    g.component<engine::Label>("WaveLabel").text = "Wave 5 of 5";
    g.frames(1);
    const float corner = drawnExtent(*g.any("PauseButton")).right;
    EXPECT_LT(drawnExtent(*g.any("HomeButton")).right, drawnExtent(*g.any("PauseButton")).left);
    for (const char* name : {"CoinLabel", "LevelLabel", "ScoreLabel"}) {
      Extent pill = drawnExtent(*g.any(std::string(name) + "Pill"));
      Extent text = textExtent(g.world, *g.any(name));
      if (g.any(std::string(name) + "Pill")->position().y > g.any("HomeButton")->position().y - 0.5f) {
        EXPECT_LT(corner, pill.left) << name;
      }
      EXPECT_LT(pill.left, std::min(text.left, name == std::string("CoinLabel") ? icon.left : text.left)) << name;
      EXPECT_GT(pill.right, text.right) << name;
    }
    EXPECT_LT(textExtent(g.world, *g.any("LevelLabel")).right, textExtent(g.world, *g.any("WaveLabel")).left);
    EXPECT_GT(drawnExtent(*g.any("LevelLabelPill")).right, textExtent(g.world, *g.any("WaveLabel")).right);
    // The win and lose screens report the coins beside a coin too.
    for (std::string screen : {"Win", "Again"}) {
      g.any(screen == "Win" ? "WinMenu" : "AgainMenu")->setActive(true);
      g.component<engine::Label>(screen + "CoinLabel").text = "Coin : " + std::to_string(c.coins);
      g.frames(1);
      EXPECT_LT(drawnExtent(*g.any(screen + "CoinIcon")).right, textExtent(g.world, *g.any(screen + "CoinLabel")).left)
          << screen;
    }
  }
}

TEST(Hud, TheLayoutIsTheSameAtEveryRun) {
  auto positions = [] {
    FontGame g({{"Coin", 12345}});
    g.launchAndPlay();
    std::vector<float> xs;
    for (const char* name : {"CoinLabelPill", "CoinLabelIcon", "LevelLabelPill", "ScoreLabelPill"})
      xs.push_back(g.any(name)->position().x);
    return xs;
  };
  EXPECT_EQ(positions(), positions());
}

namespace {
/// Starts a level and jumps its director to the first wave of a kind.
void jumpToWave(Game& g, int level, level_plan::Kind kind) {
  g.world.settings().setInt("Lock", level);
  g.launchAndPlay();
  auto& d = g.component<EnemyController>("EnemyController");
  int wave = 0;
  while (wave < 5 && level_plan::entry(level, wave).kind != kind) ++wave;
  ASSERT_LT(wave, 5);
  g.frames(2);  // the first wave is out
  d.Level = wave;
  g.manage().Enemy = 0;
}
}  // namespace

TEST(Hud, TheBalloonPhaseIsAnnouncedAsItStarts) {
  Game g;
  g.launchAndPlay();
  g.frames(30);
  EXPECT_FALSE(g.live("Banner"));  // an ordinary level announces nothing
  Game b;
  jumpToWave(b, 5, level_plan::Kind::Balloons);
  EXPECT_FALSE(b.live("Banner"));
  b.frames(2);
  ASSERT_TRUE(b.component<EnemyController>("EnemyController").Balloon);
  ASSERT_TRUE(b.live("Banner"));
  EXPECT_EQ(b.text("BannerText"), "Balloons!");
  EXPECT_FALSE(b.live("BossBar"));
  // It goes after a short while, and does not come back for the same phase.
  b.seconds(b.component<Announcer>("HudCanvas").BannerTime + 0.1);
  EXPECT_FALSE(b.live("Banner"));
  b.seconds(2);
  EXPECT_FALSE(b.live("Banner"));
}

TEST(Hud, TheBossIsAnnouncedByNameAndItsLifeShownWhileItLives) {
  struct Case {
    int level;
    const char* name;
  } cases[] = {{10, "Bronze Warden"}, {40, "Black Archer King"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    Game g;
    jumpToWave(g, c.level, level_plan::Kind::Boss);
    EXPECT_FALSE(g.live("BossBar"));
    g.frames(3);  // the boss is spawned, then starts
    ASSERT_TRUE(g.live("Banner"));
    EXPECT_EQ(g.text("BannerText"), c.name);
    ASSERT_TRUE(g.live("BossBar"));
    EXPECT_EQ(g.text("BossName"), c.name);
    Boss& boss = g.component<Boss>("BossRider");
    EXPECT_NEAR(g.any("BossFill")->localScale().x, 1, 1e-5);
    boss.Life = 35;
    g.frames(1);
    EXPECT_NEAR(g.any("BossFill")->localScale().x, 0.35f, 1e-5);
    // Its death takes the bar away.
    boss.object().remove();
    g.frames(2);
    EXPECT_FALSE(g.live("BossBar"));
  }
}

TEST(LevelMap, BalloonAndBossLevelsAreMarked) {
  Game g;
  g.launch();
  for (int n = 1; n <= 40; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    bool balloons = n % 10 == 5, boss = n % 10 == 0;
    EXPECT_EQ(g.exists("BalloonMark-" + std::to_string(n)), balloons);
    EXPECT_EQ(g.exists("BossMark-" + std::to_string(n)), boss);
    if (balloons || boss) {
      engine::Object* mark = g.any((balloons ? "BalloonMark-" : "BossMark-") + std::to_string(n));
      EXPECT_EQ(mark->parent()->name(), "LevelButton-" + std::to_string(n));
    }
  }
}
