// The power-up bar: the four power-ups with their refusals, counts, timers, images and badges,
// and the home button.
#include "player/drag_n_shoot.h"
#include "ui/button_controller.h"
#include "ui_fixture.h"

using uitest::Game;

namespace {
// Settings for a game at level 3 with the given power-ups owned. The arguments follow the order of
// kPowerUps: shields, lives, intense shootings, three-arrow shots.
uitest::Stored owning(int shields, int lives, int shootings, int threes) {
  return {{"Lock", 3}, {"NumberOfShield", shields}, {"NumberOfLife", lives},
          {"NumberOfShootings", shootings}, {"NumberOfThreeArrows", threes}};
}

// Opacity of a button's picture: 255 when the power-up can be used, 100 when none is owned.
std::uint8_t alpha(Game& g, const char* button) { return g.component<engine::Image>(button).color.a; }

// Ties a bar button to its count label and to the manager's counter, so that the tests can loop
// over the four.
struct PowerUp {
  const char* button;
  const char* count;  // the count label, inside the badge
  int Manage::*owned;
};
// The order matters: the test of counts and badges matches its expected numbers to these rows by
// index.
const PowerUp kPowerUps[] = {
    {"ShieldButton", "ShieldCount", &Manage::NumberOfShield},
    {"LifeButton", "LifeCount", &Manage::NumberOfLife},
    {"IntenseShootingButton", "IntenseShootingCount", &Manage::NumberOfShootings},
    {"ThreeShotButton", "ThreeArrowCount", &Manage::NumberOfThreeArrows},
};
}  // namespace

TEST(PowerUpBar, TheBarLiesBelowThePlayArea) {
  Game g;
  g.launchAndPlay();
  for (const char* name : {"ShieldButton", "LifeButton", "IntenseShootingButton", "ThreeShotButton"}) {
    engine::Object* o = g.world.find(name);
    ASSERT_NE(o, nullptr) << name;
    const auto& b = *o->get<engine::Button>();
    // Top edge in world units: the centre plus half the scaled height. A button 1 high at y = -4
    // with scale 1 ends at -3.5, just below the limit of -3.4.
    float top = o->position().y + b.size.y * 0.5f * o->lossyScale().y;
    EXPECT_LT(top, -3.4f) << name;
  }
}

TEST(PowerUpBar, CountsImagesAndBadgesFollowWhatIsOwned) {
  Game g(owning(0, 2, 1, 0));
  g.launchAndPlay();
  const int expected[] = {0, 2, 1, 0};
  for (int i = 0; i < 4; ++i) {
    const PowerUp& p = kPowerUps[i];
    SCOPED_TRACE(p.button);
    EXPECT_EQ(g.text(p.count), std::to_string(expected[i]));
    EXPECT_EQ(alpha(g, p.button), expected[i] > 0 ? 255 : 100);
    // The red channel stays full, so a button with none owned is dimmed through its alpha and not
    // by darkening the colour.
    EXPECT_EQ(g.component<engine::Image>(p.button).color.r, 255);
    // The label's text is kept up to date even when the badge is hidden, which is why a count of 0
    // could be read above.
    EXPECT_EQ(g.live(p.count), expected[i] > 0) << "the badge shows only with some owned";
  }
}

TEST(PowerUpBar, NoneOwnedRefusesEveryPowerUp) {
  Game g(owning(0, 0, 0, 0));
  g.launchAndPlay();
  Manage& m = g.manage();
  // Life is lowered because a full life refuses the refill too; now the empty stock is the one
  // reason left.
  m.Life = 30;
  for (const PowerUp& p : kPowerUps) g.tap(p.button);
  EXPECT_FALSE(g.live("Shield"));
  EXPECT_FLOAT_EQ(m.Life, 30);
  EXPECT_FALSE(m.Shoting);
  EXPECT_FALSE(m.Three);
  for (const PowerUp& p : kPowerUps) EXPECT_EQ(m.*p.owned, 0) << p.button;
}

// Two shields are owned. The first tap leaves 1, the tap while it is up costs nothing, and the tap
// after it has run out leaves 0 and dims the button.
TEST(PowerUpBar, TheShieldGoesUpForTenSecondsAndCannotBeRaisedTwice) {
  Game g(owning(2, 0, 0, 0));
  g.launchAndPlay();
  Manage& m = g.manage();
  g.played();
  g.tap("ShieldButton");
  EXPECT_TRUE(g.live("Shield"));
  EXPECT_EQ(m.NumberOfShield, 1);
  EXPECT_EQ(g.text("ShieldCount"), "1");
  EXPECT_TRUE(g.component<ButtonController>("PowerUpBar").Defensively);
  EXPECT_TRUE(g.exists("BlueParticle"));
  EXPECT_TRUE(g.playedOne("Shield-Audio2"));

  g.tap("ShieldButton");  // already up
  EXPECT_EQ(m.NumberOfShield, 1);
  // 9.8 s is just inside the ten seconds; the further 0.3 s makes 10.1 and is past them.
  g.seconds(9.8);
  EXPECT_TRUE(g.live("Shield"));
  g.seconds(0.3);
  EXPECT_FALSE(g.live("Shield"));
  EXPECT_FALSE(g.component<ButtonController>("PowerUpBar").Defensively);
  EXPECT_FALSE(g.exists("BlueParticle")) << "the effect is cleared once it has faded";

  g.tap("ShieldButton");  // works again
  EXPECT_TRUE(g.live("Shield"));
  EXPECT_EQ(m.NumberOfShield, 0);
  EXPECT_EQ(alpha(g, "ShieldButton"), 100);
  EXPECT_FALSE(g.live("ShieldCount"));
}

TEST(PowerUpBar, TheShieldIsSilentWithSoundOff) {
  Game g(owning(1, 0, 0, 0));
  g.launch();
  // The level is entered by hand instead of with launchAndPlay, because sound has to be switched
  // off on the main menu first.
  g.tap("SoundButton");
  g.tap("PlayButton");
  g.frames(1);
  g.played();
  g.tap("ShieldButton");
  EXPECT_TRUE(g.live("Shield"));
  EXPECT_FALSE(g.playedOne("Shield-Audio2"));
}

TEST(PowerUpBar, TheLifeRefillNeedsLostLife) {
  Game g(owning(0, 2, 0, 0));
  g.launchAndPlay();
  Manage& m = g.manage();
  // The first tap is refused at full life and must not use up one of the two refills.
  g.tap("LifeButton");  // life is full
  EXPECT_EQ(m.NumberOfLife, 2);
  EXPECT_FALSE(g.exists("GreenParticle"));

  m.Life = 30;
  g.played();
  g.tap("LifeButton");
  EXPECT_FLOAT_EQ(m.Life, 100);
  EXPECT_EQ(m.NumberOfLife, 1);
  EXPECT_EQ(g.text("LifeCount"), "1");
  EXPECT_TRUE(g.exists("GreenParticle"));
  EXPECT_TRUE(g.live("LifeBar")) << "the full bar is shown";
  EXPECT_TRUE(g.playedOne("Life-Audio"));
  // Slightly more than the bar's 0.75 s, so it must be hidden again.
  g.seconds(0.8);
  EXPECT_FALSE(g.live("LifeBar")) << "for 0.75 s";
}

TEST(PowerUpBar, TheLifeRefillIsRefusedOnceThePlayerIsGone) {
  Game g(owning(0, 2, 0, 0));
  g.launchAndPlay();
  Manage& m = g.manage();
  m.Life = 30;
  g.any("Player")->remove();
  // The frame lets the removal take effect. A refill is owned and life is missing, so the absent
  // player is what refuses the tap.
  g.frames(1);
  g.tap("LifeButton");
  EXPECT_FLOAT_EQ(m.Life, 30);
  EXPECT_EQ(m.NumberOfLife, 2);
}

TEST(PowerUpBar, IntenseShootingRunsForTenSeconds) {
  Game g(owning(0, 0, 2, 0));
  g.launchAndPlay();
  Manage& m = g.manage();
  g.tap("IntenseShootingButton");
  EXPECT_TRUE(m.Shoting);
  EXPECT_EQ(m.NumberOfShootings, 1);
  // A tap while it runs neither spends another one nor extends the time: the end still comes ten
  // seconds after the first tap.
  g.tap("IntenseShootingButton");  // already running
  EXPECT_EQ(m.NumberOfShootings, 1);
  g.seconds(9.8);
  EXPECT_TRUE(m.Shoting);
  g.seconds(0.3);
  EXPECT_FALSE(m.Shoting);
  g.tap("IntenseShootingButton");
  EXPECT_TRUE(m.Shoting);
  EXPECT_EQ(m.NumberOfShootings, 0);
  EXPECT_EQ(alpha(g, "IntenseShootingButton"), 100);
}

TEST(PowerUpBar, TheThreeArrowShotArmsOnce) {
  Game g(owning(0, 0, 0, 2));
  g.launchAndPlay();
  Manage& m = g.manage();
  g.played();
  g.tap("ThreeShotButton");
  EXPECT_TRUE(m.Three);
  EXPECT_EQ(m.NumberOfThreeArrows, 1);
  EXPECT_EQ(g.text("ThreeArrowCount"), "1");
  // Taking the whole record checks for any sound at all, not just for one expected name.
  EXPECT_TRUE(g.played().empty()) << "no sound";
  g.tap("ThreeShotButton");  // already armed
  EXPECT_EQ(m.NumberOfThreeArrows, 1);
  // Clearing the flag by hand stands for using up the shots; until it is cleared, another tap is
  // refused and costs nothing.
  m.Three = false;  // as after the third three-arrow shot
  g.tap("ThreeShotButton");
  EXPECT_TRUE(m.Three);
  EXPECT_EQ(m.NumberOfThreeArrows, 0);
}

TEST(PowerUpBar, AWonOrLostLevelRefusesEverythingAndStopsTheTimers) {
  for (bool won : {true, false}) {
    SCOPED_TRACE(won ? "won" : "lost");
    Game g(owning(3, 3, 3, 3));
    g.launchAndPlay();
    Manage& m = g.manage();
    g.tap("ShieldButton");
    g.tap("IntenseShootingButton");
    g.seconds(2);
    (won ? m.Win : m.Lose) = true;
    // Life is missing and three refills are owned, so the refill would work if the level were
    // still running.
    m.Life = 40;
    g.tap("LifeButton");
    g.tap("ThreeShotButton");
    EXPECT_FLOAT_EQ(m.Life, 40);
    EXPECT_FALSE(m.Three);
    EXPECT_EQ(m.NumberOfLife, 3);
    EXPECT_EQ(m.NumberOfThreeArrows, 3);
    // With the 2 s before the end this makes 14 s, well past the ten that either timer would need
    // to run out.
    g.seconds(12);
    EXPECT_TRUE(g.live("Shield")) << "the shield timer stands still";
    EXPECT_TRUE(m.Shoting) << "the intense-shooting timer stands still";
    g.tap("HomeButton");
    g.frames(2);
    // The menu was removed when play began, so it could exist again only through a reload.
    EXPECT_FALSE(g.exists("MainMenu")) << "home is refused";
  }
}

TEST(PowerUpBar, HomeLeavesTheLevelForTheMainMenu) {
  Game g(owning(3, 0, 0, 0));
  g.launchAndPlay();
  Manage& m = g.manage();
  // Home has to clear this flag before it reloads, otherwise the fresh menu would go on to the map
  // preview instead of staying up.
  m.ResumeGame = true;  // as after a map choice
  g.tap("ShieldButton");
  g.tap("HomeButton");
  g.frames(1);
  EXPECT_FALSE(m.ResumeGame);
  EXPECT_TRUE(g.live("StartMenu"));
  EXPECT_FALSE(g.live("Player"));
  EXPECT_EQ(m.NumberOfShield, 2) << "the spent shield stays spent";
  // The manager counts 2 while the settings still hold the 3 from the setup: using a power-up
  // changes the count in memory, whereas a purchase in the shop writes it to the settings.
  EXPECT_EQ(g.stored("NumberOfShield"), 3) << "nothing is stored by the bar";
}
