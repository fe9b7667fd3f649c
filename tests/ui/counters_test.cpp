// Stored counts and coins at the ends of int: a negative one (only a damaged store gives it)
// reads as 0 and is reported; one at the top holds there through purchases and rewards.
#include <climits>

#include "ui/start_game.h"
#include "ui_fixture.h"

using uitest::Game;

namespace {

// Runs 5 keys with 4 values each, 20 launches in all. The values sit on both sides of the limit:
// -1 and INT_MIN become 0 with a log line, while 0 and INT_MAX pass unchanged and must not be
// reported.
TEST(Counters, NegativeStoredCountsAndCoinsReadAsZeroAndAreReported) {
  const struct {
    const char* key;
    // A pointer to member lets one loop compare each stored key with its own field.
    int Manage::*field;
  } keys[] = {{"NumberOfShield", &Manage::NumberOfShield},
              {"NumberOfLife", &Manage::NumberOfLife},
              {"NumberOfShootings", &Manage::NumberOfShootings},
              {"NumberOfThreeArrows", &Manage::NumberOfThreeArrows},
              {"Coin", &Manage::Coin}};
  for (const auto& k : keys)
    for (int stored : {-1, INT_MIN, 0, INT_MAX}) {
      SCOPED_TRACE(std::string(k.key) + " = " + std::to_string(stored));
      Game g({{k.key, stored}});
      g.launch();
      EXPECT_EQ(g.manage().*k.field, stored < 0 ? 0 : stored);
      bool said = false;
      for (const auto& line : g.world.log().take())
        if (line.find(k.key) != std::string::npos && line.find("reads as 0") != std::string::npos) said = true;
      EXPECT_EQ(said, stored < 0);
    }
}

// Checks the stored value as well as the live one, since a wrapped number written to the store
// would come back at the next launch.
TEST(Counters, AtTheTopPurchasesAndRewardsNeverWrap) {
  {
    SCOPED_TRACE("a count at the top is not bought again, and keeps the coins");
    Game g({{"Coin", 50}, {"NumberOfShield", INT_MAX}});
    g.launch();
    g.tap("ShopButton");
    g.tap("BuyShieldButton");
    EXPECT_EQ(g.manage().NumberOfShield, INT_MAX);
    EXPECT_EQ(g.stored("NumberOfShield"), INT_MAX);
    EXPECT_EQ(g.stored("Coin"), 50);
  }
  {
    SCOPED_TRACE("a reward on coins at the top");
    // Five below the top, so any reward above 5 would overflow a plain addition.
    Game g({{"Coin", INT_MAX - 5}});
    g.launch();
    g.component<StartGame>("MainMenu").RewardCoin();
    EXPECT_EQ(g.manage().Coin, INT_MAX);
    EXPECT_EQ(g.stored("Coin"), INT_MAX);
    EXPECT_EQ(g.text("MenuCoinLabel"), std::to_string(INT_MAX));
  }
  {
    SCOPED_TRACE("buying with coins at the top");
    Game g({{"Coin", INT_MAX}, {"NumberOfLife", 3}});
    g.launch();
    g.tap("ShopButton");
    g.tap("BuyLifeButton");
    // The price of 10 comes off in full, 2147483647 to 2147483637, and lives go from 3 to 4.
    EXPECT_EQ(g.stored("Coin"), INT_MAX - 10);
    EXPECT_EQ(g.stored("NumberOfLife"), 4);
  }
}

}  // namespace
