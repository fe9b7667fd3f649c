#include "ui/start_game.h"

#include <climits>
#include <string>

#include "game/manage.h"

namespace {
void show(const engine::ObjectRef& o, bool shown) {
  if (o) o->setActive(shown);
}
void setText(const engine::Ref<engine::Label>& label, int value) {
  if (label) label->text = std::to_string(value);
}
}  // namespace

void StartGame::start() {
  // 1. The purchase sound and the manager.
  BuyAudio = engine::findComponent<engine::AudioSource>(world(), "Buy-Audio");
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  if (!Manage) {
    world().log().error("StartGame: no object \"Manage\" with the game manager");
    return;
  }
  ::Manage& m = *Manage;

  // 2. The background of the current level's band of ten; a negative level shows none.
  int band = -1;
  if (m.Level >= 0) band = m.Level <= 10 ? 0 : m.Level <= 20 ? 1 : m.Level <= 30 ? 2 : 3;
  if (band >= 0 && static_cast<std::size_t>(band) < Background.size())
    show(Background[static_cast<std::size_t>(band)], true);

  // 3. There is no level beyond the last.
  if (m.Level >= kLastLevel) m.Level = kLastLevel;

  // 4. Per-level state and this scene's labels and screens, in this order.
  m.Win = false;
  m.ShowCoin = Coin;
  m.Enemy = 0;
  m.WinMenu = WinMenu;
  m.Shoting = false;
  m.Lose = false;
  m.InPlay = false;
  m.AgainMenu = Again;
  m.Score = 0;
  m.ShowScore = Score;
  m.ShowLevel = Level;
  m.ShowScores();
  m.Three = false;
  m.hit = false;
  m.Life = 100.0f;
  m.Shield = Shield;
  m.IntenseShootingPosition = IntenseShootingPosition;

  // 5. The menu's labels, picture and music.
  ShowScore();
  ShowSoundImage();

  // 6. Route: the main menu, straight into the level, or the map preview first.
  if (!m.ResumeGame) return;
  if (m.SelectLevel) {
    m.ShowScores();
    ShowLevelObjects();
    object().remove();
  } else {
    show(StartMenu, false);
    show(Map, true);
    startRoutine(ShowMap());
  }
}

engine::Routine StartGame::ShowMap() {
  co_await engine::seconds(3);
  if (Manage) Manage->ShowScores();
  ShowLevelObjects();
  if (Map) Map->remove();
  object().remove();
}

void StartGame::ShowLevelObjects() {
  for (std::size_t i = 0; i < 7 && i < Items.size(); ++i) show(Items[i], true);
  // Every way into a level ends here; the line tells a watcher outside the process (the browser
  // test reads the page's console) which level began and what the player brought to it.
  if (Manage) Manage->InPlay = true;
  if (Manage)
    world().log().info("level " + std::to_string(Manage->Level) + " starts with " +
                       std::to_string(Manage->Coin) + " coins");
}

void StartGame::PlayButton() {
  if (!Manage) return;
  Manage->Level = Manage->Lock >= kLastLevel ? kLastLevel : Manage->Lock;
  Manage->ShowScores();
  ShowLevelObjects();
  object().remove();
}

void StartGame::ShowPanel(std::size_t shown) {
  // In the order of the menu's table: the chosen panel is shown, then the other two hidden
  // (higher index first), so exactly one panel is up after each switch.
  if (shown < Menu.size()) show(Menu[shown], true);
  for (std::size_t i = Menu.size(); i-- > 0;)
    if (i != shown) show(Menu[i], false);
}

void StartGame::LevelsButton() {
  if (!Manage) return;
  Manage->Level = Manage->Lock >= kLastLevel ? kLastLevel : Manage->Lock;
  ShowPanel(2);
}

void StartGame::ShopButton() { ShowPanel(1); }

void StartGame::ExitMenu() { ShowPanel(0); }

void StartGame::SoundButton() {
  if (!Manage) return;
  Manage->Sound = Manage->Sound + 1;
  if (Manage->Sound >= 2) Manage->Sound = 0;
  ShowSoundImage();
}

void StartGame::ShowSoundImage() {
  if (!Manage) return;
  auto* music = engine::findComponent<engine::AudioSource>(world(), "Menu-Audio");
  if (Manage->Sound == 1) {
    if (Sound && SoundSprite.size() > 1) Sound->shapes = SoundSprite[1];
    if (music) music->stop();
  } else if (Manage->Sound == 0) {
    if (Sound && !SoundSprite.empty()) Sound->shapes = SoundSprite[0];
    if (music && !music->isPlaying()) music->play();
  }
}

void StartGame::ShowScore() {
  if (!Manage) return;
  setText(CoinScore, Manage->Coin);
  setText(ThreeShotScore, Manage->NumberOfThreeArrows);
  setText(LifeScore, Manage->NumberOfLife);
  setText(ShieldScore, Manage->NumberOfShield);
  setText(IntenseShootingScore, Manage->NumberOfShootings);
}

void StartGame::Buy(int price, int& count) {
  // A count already at the top of int cannot grow: the coins are not taken for nothing.
  if (Manage->Coin >= price && count < INT_MAX) {
    if (Manage->Sound == 0 && BuyAudio) BuyAudio->play();
    count = count + 1;
    Manage->Coin = Manage->Coin - price;
    ShowScore();
  }
  Manage->SaveScore();
  world().settings().saveNow();  // a purchase is kept at once
}

void StartGame::BuyShield() {
  if (Manage) Buy(kCheapPrice, Manage->NumberOfShield);
}

void StartGame::BuyLife() {
  if (Manage) Buy(kCheapPrice, Manage->NumberOfLife);
}

void StartGame::BuyIntenseShooting() {
  if (Manage) Buy(kIntensePrice, Manage->NumberOfShootings);
}

void StartGame::ByThreeShot() {
  if (Manage) Buy(kCheapPrice, Manage->NumberOfThreeArrows);
}

void StartGame::RewardCoin() {
  // The reward may be announced before this component has started.
  if (!Manage) Manage = engine::findComponent<::Manage>(world(), "Manage");
  if (!Manage) return;
  Manage->Coin = engine::addSaturated(Manage->Coin, kReward);
  ShowScore();
  Manage->SaveScore();
}
