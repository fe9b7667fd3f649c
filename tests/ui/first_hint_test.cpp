// The first-level hint: a full pull toward the nearest archer, shown until the first hit, and
// never again after it.
#include <cmath>

#include "enemies/enemy.h"
#include "ui/first_hint.h"
#include "ui_fixture.h"

using uitest::Game;

namespace {
engine::Object* firstArcher(Game& g) {
  for (engine::Object* o : g.world.objects())
    if (!o->removing() && o->live() && o->get<Enemy>()) return o;
  return nullptr;
}
}  // namespace

TEST(FirstHint, ShowsAFullPullUntilTheFirstHitAndNeverAgain) {
  Game g;
  g.launch();
  EXPECT_FALSE(g.live("HintFinger"));  // not on the menu
  g.tap("PlayButton");
  g.seconds(2);  // the first wave grows in
  ASSERT_TRUE(g.live("FirstHint"));
  ASSERT_TRUE(g.live("HintText"));
  auto& hint = g.component<FirstHint>("HudCanvas");
  // The pull is a full one (its larger component the full force) and points away from the
  // archer, as the player pulls back to shoot.
  engine::Object* archer = firstArcher(g);
  ASSERT_NE(archer, nullptr);
  const engine::Vec2 press{-2.2f, 0.7f};
  const engine::Vec2 pull = hint.pullToward(press, archer->position().xy());
  EXPECT_FLOAT_EQ(std::max(std::fabs(pull.x), std::fabs(pull.y)), hint.FullPull);
  EXPECT_GT(pull.x, 0);
  EXPECT_GT(pull.y, 0);  // aimed above the archer, for the fall

  // The player aiming hides it for as long as the press is held.
  g.world.input().pushPress({-2, 0});
  g.frames(2);
  EXPECT_FALSE(g.live("FirstHint"));
  g.world.input().pushRelease({-3, -1});
  g.frames(2);
  EXPECT_TRUE(g.live("FirstHint"));

  archer = firstArcher(g);
  ASSERT_NE(archer, nullptr);
  archer->get<Enemy>()->hit = true;  // the first hit
  g.frames(1);
  EXPECT_FALSE(g.live("FirstHint"));
  EXPECT_EQ(g.stored(FirstHint::kStored), 1);

  // A later level, a later launch: no hint.
  g.world.loadScene("Play");
  g.frames(2);
  g.tap("PlayButton");
  g.seconds(2);
  EXPECT_FALSE(g.live("FirstHint"));
  EXPECT_FALSE(g.live("HintText"));
}
