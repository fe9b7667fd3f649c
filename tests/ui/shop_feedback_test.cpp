// What the shop shows about coins: prices the coins do not reach are greyed out, and a refused
// tap shakes its button and says why, still silently.
#include <string>

#include "ui/shop_feedback.h"
#include "ui/start_game.h"
#include "ui_fixture.h"

using uitest::Game;

namespace {
const char* const kButtons[] = {"BuyShieldButton", "BuyLifeButton", "BuyIntenseShootingButton",
                                "BuyThreeShotButton"};
const int kPrices[] = {10, 10, 15, 10};

/// Whether a buy button shows its affordable face (its body is the green one).
bool looksAffordable(Game& g, const char* button) {
  const auto& img = g.component<engine::Image>(button);
  const auto& face = g.component<ShopFeedback>("ShopPanel").Goods[0].face;
  return img.shapes.size() == face.size() && img.shapes[2].color == face[2].color;
}
}  // namespace

TEST(ShopFeedback, WhatTheCoinsDoNotReachIsGreyedOut) {
  for (int coins : {0, 9, 10, 14, 15, 2147483647}) {
    SCOPED_TRACE(std::to_string(coins) + " coins");
    Game g({{"Coin", coins}});
    g.launch();
    g.tap("ShopButton");
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(looksAffordable(g, kButtons[i]), coins >= kPrices[i]) << kButtons[i];
      engine::Color price = g.component<engine::Label>(std::string(kButtons[i]) + "Price").color;
      EXPECT_EQ(price == engine::kWhite, coins >= kPrices[i]) << kButtons[i];
    }
  }
}

TEST(ShopFeedback, TheGreyFollowsTheCoinsAsTheyChange) {
  Game g({{"Coin", 10}});
  g.launch();
  g.tap("ShopButton");
  ASSERT_TRUE(looksAffordable(g, "BuyShieldButton"));
  g.tap("BuyShieldButton");  // 10 - 10: nothing is affordable any more
  EXPECT_EQ(g.manage().Coin, 0);
  for (const char* b : kButtons) EXPECT_FALSE(looksAffordable(g, b)) << b;
  EXPECT_FALSE(g.live("NotEnoughCoins"));  // a purchase is no refusal
  g.component<StartGame>("MainMenu").RewardCoin();  // 30 coins
  g.frames(1);
  for (const char* b : kButtons) EXPECT_TRUE(looksAffordable(g, b)) << b;
}

TEST(ShopFeedback, ARefusedTapShakesItsButtonAndSaysWhySilently) {
  Game g({{"Coin", 12}});
  g.launch();
  g.tap("ShopButton");
  engine::Object* button = g.any("BuyIntenseShootingButton");
  const float rest = button->localPosition().x;
  g.played();
  g.tap("BuyIntenseShootingButton");
  EXPECT_EQ(g.manage().Coin, 12);
  EXPECT_EQ(g.manage().NumberOfShootings, 1);
  EXPECT_TRUE(g.played().empty());  // the refusal itself stays silent
  EXPECT_TRUE(g.live("NotEnoughCoins"));
  bool moved = false;
  const float shake = g.component<ShopFeedback>("ShopPanel").ShakeTime;
  for (int i = 0; i * uitest::kDt < shake + 0.05; ++i) {
    g.frames(1);
    moved = moved || button->localPosition().x != rest;
  }
  EXPECT_TRUE(moved);
  EXPECT_FLOAT_EQ(button->localPosition().x, rest);  // and it comes to rest where it was
  // The note goes after a moment; an affordable good is still bought as before.
  g.seconds(g.component<ShopFeedback>("ShopPanel").NoteTime);
  EXPECT_FALSE(g.live("NotEnoughCoins"));
  g.tap("BuyShieldButton");
  EXPECT_EQ(g.manage().Coin, 2);
  EXPECT_FALSE(g.live("NotEnoughCoins"));
}
