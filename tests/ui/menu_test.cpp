// The main menu: the start-up, the three routes, the panels, the shop, sound and the reward.
#include "player/drag_n_shoot.h"
#include "ui/start_game.h"
#include "ui_fixture.h"

using uitest::Game;

namespace {
// The level's objects that the menu keeps hidden until play begins.
const char* const kLevelObjects[] = {"Player", "PowerUpBar", "HomeButton", "ScoreLabel", "LevelLabel", "CoinLabel"};

// The failing object's name is printed, since the loop reports the same source line for all six.
void expectLevelHidden(Game& g) {
  for (const char* name : kLevelObjects) EXPECT_FALSE(g.live(name)) << name;
}
void expectLevelShown(Game& g) {
  for (const char* name : kLevelObjects) EXPECT_TRUE(g.live(name)) << name;
}

/// The picture of an image, reduced to what tells two pictures apart.
std::vector<std::pair<int, engine::Color>> signature(const std::vector<engine::Shape>& shapes) {
  // Keeps the kind and colour of the shapes in drawing order and drops their position and size.
  // Two pictures that differ in geometry alone would compare equal.
  std::vector<std::pair<int, engine::Color>> out;
  for (const auto& s : shapes) out.emplace_back(static_cast<int>(s.kind), s.color);
  return out;
}
}  // namespace

// The stored counts all differ (23, 4, 3, 2 and 5), so a label wired to the wrong count shows a
// wrong number instead of passing by chance.
TEST(MainMenu, ALaunchShowsTheSplashThenTheMenuWithTheLevelHidden) {
  Game g({{"Lock", 7}, {"Coin", 23}, {"NumberOfShield", 4}, {"NumberOfLife", 3},
          {"NumberOfShootings", 2}, {"NumberOfThreeArrows", 5}});
  g.frames(2);
  EXPECT_EQ(g.world.sceneName(), "Splash");
  g.launch();
  EXPECT_TRUE(g.live("MainMenu"));
  EXPECT_TRUE(g.live("StartMenu"));
  EXPECT_TRUE(g.live("PlayButton"));
  for (const char* name : {"ShopPanel", "LevelMap", "WinMenu", "AgainMenu", "FinalPost"})
    EXPECT_FALSE(g.live(name)) << name;
  expectLevelHidden(g);
  // The bow must not start behind the menu; it starts a frame after play begins.
  EXPECT_FALSE(g.component<DragNShoot>("BowController").started());

  // The menu's labels, and the hand-over to the manager.
  EXPECT_EQ(g.text("MenuCoinLabel"), "23");
  EXPECT_EQ(g.text("MenuShieldLabel"), "4");
  EXPECT_EQ(g.text("MenuLifeLabel"), "3");
  EXPECT_EQ(g.text("MenuIntenseShootingLabel"), "2");
  EXPECT_EQ(g.text("MenuThreeShotLabel"), "5");
  Manage& m = g.manage();
  // Pointers are compared, not names: the manager must hold the very objects of this scene,
  // because they are replaced on a reload.
  EXPECT_EQ(m.WinMenu.get(), g.any("WinMenu"));
  EXPECT_EQ(m.AgainMenu.get(), g.any("AgainMenu"));
  EXPECT_EQ(m.Shield.get(), g.any("Shield"));
  EXPECT_EQ(m.IntenseShootingPosition.get(), g.any("IntenseShootingPosition"));
  // A failed check stops the test here, as the next line dereferences ShowLevel.
  ASSERT_TRUE(m.ShowLevel && m.ShowScore && m.ShowCoin);
  EXPECT_EQ(&m.ShowLevel->object(), g.any("LevelLabel"));
  EXPECT_EQ(g.text("LevelLabel"), "Level : 7");
  EXPECT_EQ(g.text("ScoreLabel"), "Score : 0");
  EXPECT_EQ(g.text("CoinLabel"), "Coin Score : 23");
}

TEST(MainMenu, TheStartUpResetsThePerLevelStateOnEveryLoad) {
  Game g;
  g.launch();
  // The manager outlives the reload, so this reference stays good and the values set below would
  // leak into the next level if the start-up did not reset them.
  Manage& m = g.manage();
  m.Win = m.Lose = m.Shoting = m.Three = m.hit = true;
  m.Enemy = 5;
  m.Score = 300;
  m.Life = 12;
  m.Level = 52;  // beyond the last level
  g.world.reloadScene();
  g.frames(2);
  EXPECT_FALSE(m.Win || m.Lose || m.Shoting || m.Three || m.hit);
  EXPECT_EQ(m.Enemy, 0);
  EXPECT_EQ(m.Score, 0);
  EXPECT_FLOAT_EQ(m.Life, 100);
  EXPECT_EQ(m.Level, 40);
  // The labels of the fresh scene are the ones handed over.
  EXPECT_EQ(&m.ShowScore->object(), g.any("ScoreLabel"));
  EXPECT_EQ(g.text("ScoreLabel"), "Score : 0");
}

// Bands run 1 to 10, 11 to 20, 21 to 30 and 31 to 40, and both ends of each are tried. Level 0
// falls into the first band, while a negative level shows no background at all.
TEST(MainMenu, TheBackgroundFollowsTheLevelsBandOfTen) {
  struct Case {
    int level;
    int shown;  // 0: none
  } cases[] = {{0, 1}, {1, 1}, {10, 1}, {11, 2}, {20, 2}, {21, 3}, {30, 3}, {31, 4}, {40, 4}, {-3, 0}};
  Game g;
  g.launch();
  for (const Case& c : cases) {
    // Level has to be set before the reload, because the background is chosen when the scene
    // starts. One game serves all the cases, so a background left over from the previous case
    // would be caught.
    g.manage().Level = c.level;
    g.world.reloadScene();
    g.frames(2);
    for (int i = 1; i <= 4; ++i)
      EXPECT_EQ(g.live("Background-" + std::to_string(i)), i == c.shown) << "level " << c.level << " background " << i;
  }
}

TEST(MainMenu, ThePlayButtonStartsTheHighestUnlockedLevelWithoutAReload) {
  // Lock 6 plays level 6. Lock 41 means all 40 levels are won, so play starts on 40.
  for (int lock : {6, 41}) {
    Game g({{"Lock", lock}});
    g.launch();
    g.manage().Level = 2;  // as after a lost level 2
    // The label's address serves as a marker: a reload would build a new label, so finding the
    // same object after the tap shows that the scene was kept.
    engine::Object* scoreLabel = g.any("ScoreLabel");
    g.tap("PlayButton");
    EXPECT_EQ(g.manage().Level, lock > 40 ? 40 : lock);
    EXPECT_FALSE(g.exists("MainMenu"));
    EXPECT_FALSE(g.exists("LevelMap"));
    EXPECT_EQ(g.any("ScoreLabel"), scoreLabel) << "no reload";
    expectLevelShown(g);
    EXPECT_EQ(g.text("LevelLabel"), "Level : " + std::to_string(lock > 40 ? 40 : lock));
    // Showing the level only activates its objects; the bow's start follows on the next frame.
    g.frames(1);
    EXPECT_TRUE(g.component<DragNShoot>("BowController").started());
  }
}

TEST(MainMenu, ALevelChosenOnTheMapStartsAtOnceAfterTheReload) {
  Game g({{"Lock", 9}});
  g.launch();
  g.tap("LevelsButton");
  g.frames(1);  // the map's buttons start
  g.tap("LevelButton-4");
  // The reload has been carried out; the fresh menu reads both flags before the player starts.
  Manage& m = g.manage();
  EXPECT_TRUE(m.ResumeGame);
  EXPECT_TRUE(m.SelectLevel);
  // The steps take a frame apiece. In the first, the fresh menu sees ResumeGame and SelectLevel,
  // removes itself and shows the level. In the second, the player starts and clears SelectLevel,
  // so that the next resume is not taken for a map choice.
  g.frames(1);
  EXPECT_FALSE(g.exists("MainMenu"));
  expectLevelShown(g);
  EXPECT_EQ(m.Level, 4);
  EXPECT_EQ(g.text("LevelLabel"), "Level : 4");
  g.frames(1);
  EXPECT_TRUE(g.component<DragNShoot>("BowController").started());
  EXPECT_FALSE(m.SelectLevel) << "the player clears the flag once it starts";
}

TEST(MainMenu, ResumingWithoutAChoiceShowsTheMapForThreeSecondsThenPlays) {
  Game g({{"Lock", 12}});
  g.launch();
  Manage& m = g.manage();
  m.ResumeGame = true;  // as the win screen's next-level and again buttons leave it
  m.Level = 12;
  g.world.reloadScene();
  g.frames(2);
  EXPECT_FALSE(g.live("StartMenu"));
  EXPECT_TRUE(g.live("LevelMap"));
  expectLevelHidden(g);
  // The two waits bracket the three seconds: 2.9 s is still inside the preview, and 0.2 s more,
  // 3.1 s in all, is past it.
  g.seconds(2.9);
  EXPECT_TRUE(g.live("LevelMap"));
  expectLevelHidden(g);
  g.seconds(0.2);
  EXPECT_FALSE(g.exists("LevelMap"));
  EXPECT_FALSE(g.exists("MainMenu"));
  expectLevelShown(g);
  EXPECT_EQ(g.text("LevelLabel"), "Level : 12");
  EXPECT_EQ(m.Level, 12);
}

TEST(MainMenu, WithoutResumeTheMenuStaysUp) {
  Game g;
  g.launch();
  g.manage().ResumeGame = false;
  g.manage().SelectLevel = true;  // ignored without ResumeGame
  g.world.reloadScene();
  g.frames(2);
  // Four seconds is longer than the three-second preview, so a preview started by mistake would
  // have led into the level by now.
  g.seconds(4);
  EXPECT_TRUE(g.live("StartMenu"));
  EXPECT_FALSE(g.live("LevelMap"));
  expectLevelHidden(g);
}

TEST(MainMenu, ThePanelsSwitchSoThatExactlyOneIsUp) {
  Game g({{"Lock", 41}});
  g.launch();
  // Reads the three panels in the order start menu, shop, map, so one comparison proves both that
  // the right panel is up and that the other two are down.
  auto up = [&] { return std::vector<bool>{g.live("StartMenu"), g.live("ShopPanel"), g.live("LevelMap")}; };
  g.tap("ShopButton");
  EXPECT_EQ(up(), (std::vector<bool>{false, true, false}));
  g.tap("ShopBackButton");
  EXPECT_EQ(up(), (std::vector<bool>{true, false, false}));
  // A wrong level is planted first, to show that LevelsButton sets it from Lock again; 41 is cut
  // to 40.
  g.manage().Level = 3;
  g.tap("LevelsButton");
  EXPECT_EQ(up(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(g.manage().Level, 40) << "Lock 41 opens the map on level 40";
  g.frames(1);
  g.tap("MapExitButton");
  EXPECT_EQ(up(), (std::vector<bool>{true, false, false}));
}

TEST(Shop, PurchasesSpendTheirPriceAndAreStored) {
  struct Case {
    const char* button;
    int coins;
    bool bought;
    // A pointer to the manager's counter, so that one loop can check four different fields.
    int Manage::*count;
    const char* key;
    const char* label;
  } cases[] = {
      {"BuyShieldButton", 10, true, &Manage::NumberOfShield, "NumberOfShield", "MenuShieldLabel"},
      {"BuyLifeButton", 14, true, &Manage::NumberOfLife, "NumberOfLife", "MenuLifeLabel"},
      {"BuyThreeShotButton", 14, true, &Manage::NumberOfThreeArrows, "NumberOfThreeArrows", "MenuThreeShotLabel"},
      {"BuyIntenseShootingButton", 14, false, &Manage::NumberOfShootings, "NumberOfShootings", "MenuIntenseShootingLabel"},
      {"BuyIntenseShootingButton", 15, true, &Manage::NumberOfShootings, "NumberOfShootings", "MenuIntenseShootingLabel"},
      {"BuyShieldButton", 9, false, &Manage::NumberOfShield, "NumberOfShield", "MenuShieldLabel"},
      {"BuyLifeButton", 9, false, &Manage::NumberOfLife, "NumberOfLife", "MenuLifeLabel"},
      {"BuyThreeShotButton", 9, false, &Manage::NumberOfThreeArrows, "NumberOfThreeArrows", "MenuThreeShotLabel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " with " + std::to_string(c.coins) + " coins");
    Game g({{"Coin", c.coins}, {"NumberOfShield", 2}, {"NumberOfLife", 2}, {"NumberOfShootings", 2},
            {"NumberOfThreeArrows", 2}});
    g.launch();
    // The manager has already loaded its values, so removing the stored ones does not change the
    // game. Whatever is found under these keys afterwards was written by the tap and is not left
    // over from the setup.
    g.world.settings().remove("Coin");
    g.world.settings().remove(c.key);
    g.tap("ShopButton");
    g.played();
    g.tap(c.button);
    Manage& m = g.manage();
    // Intense shooting costs 15 and the other three cost 10. With 14 coins, a life leaves 4 and
    // raises its count from 2 to 3, while intense shooting is refused and both numbers stay.
    int price = std::string(c.button) == "BuyIntenseShootingButton" ? 15 : 10;
    int coins = c.bought ? c.coins - price : c.coins;
    int count = c.bought ? 3 : 2;
    EXPECT_EQ(m.Coin, coins);
    EXPECT_EQ(m.*c.count, count);
    EXPECT_EQ(g.text("MenuCoinLabel"), std::to_string(coins));
    EXPECT_EQ(g.text(c.label), std::to_string(count));
    // Stored in every case, also when refused.
    EXPECT_EQ(g.stored("Coin"), coins);
    EXPECT_EQ(g.stored(c.key), count);
    EXPECT_EQ(g.playedOne("Buy-Audio"), c.bought);
  }
}

TEST(Shop, TheOtherCountsStayAndRepeatedPurchasesRunTheCoinsDown) {
  Game g({{"Coin", 25}});
  g.launch();
  Manage& m = g.manage();
  // The settings hold nothing but coins, so the starting counts are read from the manager and not
  // assumed. Two shields take 25 coins down to 5, too few for a third.
  int shields = m.NumberOfShield, lives = m.NumberOfLife;
  g.tap("ShopButton");
  g.tap("BuyShieldButton");
  g.tap("BuyShieldButton");
  g.tap("BuyShieldButton");  // 5 coins left: refused
  EXPECT_EQ(m.Coin, 5);
  EXPECT_EQ(m.NumberOfShield, shields + 2);
  EXPECT_EQ(m.NumberOfLife, lives);
  EXPECT_EQ(g.stored("NumberOfLife"), lives);
}

TEST(Shop, WithSoundOffPurchasesSucceedSilently) {
  Game g({{"Coin", 40}});
  g.launch();
  g.tap("SoundButton");
  // Sound counts 0 as on and 1 as off. If the switch had failed, the silence checked below would
  // mean nothing, so the test stops here.
  ASSERT_EQ(g.manage().Sound, 1);
  g.tap("ShopButton");
  g.played();
  g.tap("BuyLifeButton");
  EXPECT_EQ(g.manage().Coin, 30);
  EXPECT_FALSE(g.playedOne("Buy-Audio"));
}

TEST(MainMenu, TheSoundButtonCyclesOnOffOnWithPictureAndMusic) {
  Game g;
  g.launch();
  auto& sg = g.component<StartGame>("MainMenu");
  auto* music = g.world.find("Menu-Audio");
  ASSERT_NE(music, nullptr) << "no menu music object";
  // This reference and the next stay valid through the test because nothing in it reloads the
  // scene.
  auto& tune = *music->get<engine::AudioSource>();
  auto& picture = g.component<engine::Image>("SoundButton");
  // Manage::Sound picks the picture: index 0 for on, index 1 for off.
  ASSERT_EQ(sg.SoundSprite.size(), 2u);
  EXPECT_TRUE(tune.isPlaying()) << "the menu starts its music";
  EXPECT_EQ(signature(picture.shapes), signature(sg.SoundSprite[0]));

  g.tap("SoundButton");
  EXPECT_EQ(g.manage().Sound, 1);
  EXPECT_FALSE(tune.isPlaying());
  EXPECT_EQ(signature(picture.shapes), signature(sg.SoundSprite[1]));
  // Guards the other comparisons: if both pictures had the same signature, the checks above and
  // below would pass whichever one was shown.
  EXPECT_NE(signature(sg.SoundSprite[0]), signature(sg.SoundSprite[1]));

  g.played();
  g.tap("SoundButton");
  EXPECT_EQ(g.manage().Sound, 0);
  EXPECT_TRUE(tune.isPlaying());
  EXPECT_TRUE(g.playedOne("Menu-Audio"));
  EXPECT_EQ(signature(picture.shapes), signature(sg.SoundSprite[0]));

  // Sound on while the music plays does not restart it; values other than 0 and 1 change nothing.
  sg.ShowSoundImage();
  // The previous playedOne took the record of the music's start, so an entry found now would mean
  // that it was started again.
  EXPECT_FALSE(g.playedOne("Menu-Audio"));
  g.manage().Sound = 5;
  sg.ShowSoundImage();
  EXPECT_TRUE(tune.isPlaying());
  EXPECT_EQ(signature(picture.shapes), signature(sg.SoundSprite[0]));
  // Not stored.
  EXPECT_FALSE(g.world.settings().has("Sound"));
}

TEST(MainMenu, SoundStaysOffAcrossReloads) {
  Game g;
  g.launch();
  g.tap("SoundButton");
  g.world.reloadScene();
  g.frames(2);
  // The reload built new objects, so the menu, the picture and the music are looked up again. The
  // setting itself survives in the manager, and the fresh menu has to apply it to both picture and
  // music.
  auto& sg = g.component<StartGame>("MainMenu");
  EXPECT_EQ(g.manage().Sound, 1);
  EXPECT_EQ(signature(g.component<engine::Image>("SoundButton").shapes), signature(sg.SoundSprite[1]));
  engine::Object* music = g.world.find("Menu-Audio");
  ASSERT_NE(music, nullptr);
  EXPECT_FALSE(music->get<engine::AudioSource>()->isPlaying());
}

TEST(MainMenu, RewardCoinAddsThirtyCoinsAndStoresThem) {
  Game g({{"Coin", 4}});
  g.launch();
  g.component<StartGame>("MainMenu").RewardCoin();
  EXPECT_EQ(g.manage().Coin, 34);
  EXPECT_EQ(g.text("MenuCoinLabel"), "34");
  EXPECT_EQ(g.stored("Coin"), 34);
  // A second call adds to the new total, 34 + 30 = 64, so the reward is not limited to one per
  // scene.
  g.component<StartGame>("MainMenu").RewardCoin();
  EXPECT_EQ(g.stored("Coin"), 64);
}
