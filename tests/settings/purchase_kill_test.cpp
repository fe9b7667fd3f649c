// A purchase is whole whatever moment the game is killed at: a child process plays the real
// shop over the SQLite settings file and buys power-ups one after another; the parent kills it
// with SIGKILL at random moments, then opens the file and checks that the coins and the four
// counts still agree (every coin missing is in a power-up bought), and that no purchase the
// child saw return is lost. QUIVER_PURCHASE_KILLS sets the number of kills (default 60).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "engine/world.h"
#include "game/manage.h"
#include "kill_child.h"
#include "scenes/content.h"
#include "settings_fixture.h"
#include "ui/start_game.h"

namespace settings_test {
namespace {

constexpr int kStartCoins = 100'000'000;
constexpr char kReady = 'R';

// What the store holds, in coins: the balance plus what the power-ups cost. A torn purchase
// shows as a total that is not the starting balance.
struct Stock {
  int coin = 0, shield = 0, life = 0, shootings = 0, three = 0;
  long long worth() const {
    return coin + static_cast<long long>(StartGame::kCheapPrice) * (shield + life + three) +
           static_cast<long long>(StartGame::kIntensePrice) * shootings;
  }
  long long bought() const { return static_cast<long long>(shield) + life + shootings + three; }
};

Stock read(engine::Settings& s) {
  return {s.getInt("Coin", -1), s.getInt("NumberOfShield", -1), s.getInt("NumberOfLife", -1),
          s.getInt("NumberOfShootings", -1), s.getInt("NumberOfThreeArrows", -1)};
}

// The child: launches the game over the file, waits on the main menu, reports that it is ready,
// then presses the four buy buttons in turn for ever, reporting the number of purchases made
// after each one returned.
[[noreturn]] void shopper(const std::string& path, int out) {
  engine::Services services;
  {
    engine::Log log;
    log.setEcho(false);
    services.settings = platform::openSqliteSettings(path, log);
  }
  if (!services.settings) _exit(3);
  engine::World w(std::move(services));
  w.log().setEcho(false);
  content::registerContent(w);
  w.loadScene("Splash");
  StartGame* shop = nullptr;
  for (int i = 0; i < 600 && !shop; ++i) {
    w.frame(1.0 / 60);
    shop = engine::findComponent<StartGame>(w, "MainMenu");
    if (shop && !shop->Manage) shop = nullptr;  // not started yet
  }
  if (!shop) _exit(5);
  if (write(out, &kReady, 1) != 1) _exit(4);
  Manage& m = *shop->Manage;
  for (std::uint32_t n = 1;; ++n) {
    switch (n % 4) {
      case 0: shop->BuyShield(); break;
      case 1: shop->BuyLife(); break;
      case 2: shop->BuyIntenseShooting(); break;
      default: shop->ByThreeShot(); break;
    }
    if (m.Coin < StartGame::kIntensePrice) _exit(6);  // out of coins: the test is mis-sized
    if (write(out, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(4);
    if (n % 16 == 0) w.frame(1.0 / 60);
  }
}

int killsWanted() {
  const char* v = std::getenv("QUIVER_PURCHASE_KILLS");
  int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 60;
}

TEST_F(SettingsFolder, KilledPurchasesKeepCoinsAndPowerUpsInAgreement) {
  const std::string path = file();
  {
    auto s = open(path);
    ASSERT_TRUE(s);
    engine::SettingsBatch batch(*s);
    s->setInt("Coin", kStartCoins);
    for (const char* key : {"NumberOfShield", "NumberOfLife", "NumberOfShootings", "NumberOfThreeArrows"})
      s->setInt(key, 0);
  }
  const int kills = killsWanted();
  std::mt19937 rng(2027);
  std::uniform_int_distribution<int> delayMs(0, 30);
  long long reportedTotal = 0;
  int killsMidPurchase = 0;

  for (int cycle = 0; cycle < kills; ++cycle) {
    SCOPED_TRACE("kill " + std::to_string(cycle));
    KilledChild child;
    ASSERT_NO_FATAL_FAILURE(runAndKill(
        std::chrono::milliseconds(delayMs(rng)), [&](int out) { shopper(path, out); }, child, 1));
    ASSERT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGKILL)
        << "the shopper ended by itself, status " << child.status;
    ASSERT_FALSE(child.reports.empty());
    ASSERT_EQ(child.reports[0], kReady);
    const std::size_t whole = (child.reports.size() - 1) / sizeof(std::uint32_t);
    std::uint32_t last = 0;
    if (whole > 0) {
      std::memcpy(&last, child.reports.data() + 1 + (whole - 1) * sizeof last, sizeof last);
      ++killsMidPurchase;
    }

    auto s = open(path);
    ASSERT_TRUE(s);
    Stock stock = read(*s);
    ASSERT_EQ(stock.worth(), kStartCoins)
        << "coin " << stock.coin << ", shield " << stock.shield << ", life " << stock.life
        << ", shooting " << stock.shootings << ", three " << stock.three;
    // Purchases that returned before the kill are all there (the child may have made one more).
    ASSERT_GE(stock.bought(), reportedTotal + last);
    reportedTotal = stock.bought();
    auto lines = log_.take();
    ASSERT_TRUE(lines.empty()) << lines[0];
    ASSERT_EQ(integrity(path), "ok");
  }
  EXPECT_GT(killsMidPurchase, kills / 2) << "kills must come while buying, or the test proves nothing";
  std::printf("[ purchase kills ] %d kills, %d while buying, %lld purchases stored\n", kills, killsMidPurchase,
              reportedTotal);
}

}  // namespace
}  // namespace settings_test
