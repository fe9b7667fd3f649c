// The pause panel of a level: its button, the back key and focus loss open it; time stands
// still while it is up; resume, sound and home.
#include <string>

#include "ui_fixture.h"

using uitest::Game;

TEST(Pause, ThePauseButtonStopsTimeAndResumeStartsItAgain) {
  Game g;
  g.launch();
  EXPECT_FALSE(g.live("PauseButton"));  // only in a level
  g.tap("PlayButton");
  g.frames(1);
  ASSERT_TRUE(g.live("PauseButton"));
  EXPECT_FALSE(g.live("ResumeButton"));
  g.tap("PauseButton");
  EXPECT_EQ(g.world.time().timeScale(), 0);
  ASSERT_TRUE(g.live("ResumeButton"));
  // The level stands still: no wave moves on, the player stays.
  const double before = g.world.time().now();
  g.seconds(2);
  EXPECT_EQ(g.world.time().now(), before);
  EXPECT_TRUE(g.live("Player"));
  g.tap("ResumeButton");
  EXPECT_EQ(g.world.time().timeScale(), 1);
  EXPECT_FALSE(g.live("ResumeButton"));
  g.frames(2);
  EXPECT_GT(g.world.time().now(), before);
}

TEST(Pause, TheBackKeyAndFocusLossOpenTheSamePanel) {
  Game g;
  g.launchAndPlay();
  g.world.input().pushKey(engine::Key::Back);
  g.frames(2);
  EXPECT_TRUE(g.live("ResumeButton"));
  EXPECT_TRUE(g.live("PowerUpBar"));  // still in the level, not sent home
  EXPECT_EQ(g.world.time().timeScale(), 0);
  g.world.input().pushKey(engine::Key::Back);  // with the panel up, back resumes
  g.frames(2);
  EXPECT_FALSE(g.live("ResumeButton"));
  EXPECT_EQ(g.world.time().timeScale(), 1);

  g.world.postPause(true);
  g.frames(1);
  g.world.postPause(false);
  g.frames(1);
  EXPECT_TRUE(g.live("ResumeButton"));  // back from the background, the panel waits
  EXPECT_EQ(g.world.time().timeScale(), 0);
  g.tap("ResumeButton");
  EXPECT_EQ(g.world.time().timeScale(), 1);

  // Won or lost, nothing pauses: the screens that follow take over.
  g.manage().Win = true;
  g.world.postPause(true);
  g.frames(1);
  g.world.postPause(false);
  g.frames(1);
  EXPECT_FALSE(g.live("ResumeButton"));
  EXPECT_EQ(g.world.time().timeScale(), 1);
}

TEST(Pause, SoundAndHomeFromThePanel) {
  Game g({{"Lock", 2}});
  g.launchAndPlay();
  g.tap("PauseButton");
  EXPECT_EQ(g.manage().Sound, 0);
  g.tap("PauseSoundButton");
  EXPECT_EQ(g.manage().Sound, 1);
  g.tap("PauseSoundButton");
  EXPECT_EQ(g.manage().Sound, 0);
  g.tap("PauseHomeButton");
  g.frames(2);
  EXPECT_EQ(g.world.time().timeScale(), 1);
  EXPECT_TRUE(g.live("StartMenu"));
  EXPECT_FALSE(g.live("PowerUpBar"));
  EXPECT_FALSE(g.manage().ResumeGame);
}
