#include "game/manage.h"

#include <string>

namespace {

// Intense shooting fires one arrow per this many seconds of game time.
constexpr float kIntenseInterval = 0.2f;
// Frame times are floats: twelve frames of 1/60 s add up to a hair under 0.2, and those twelve
// frames must count as 0.2 s, or the cadence would slip by a whole frame.
constexpr float kTimeSlack = 1e-5f;

void setLabel(const engine::Localization& words, const engine::Ref<engine::Label>& label, engine::WordIDs pattern,
              int value) {
  if (engine::Label* l = label.get()) words.formatInto(l->text, pattern, {value});
}

}  // namespace

void Manage::start() {
  object().setSurviveLoads(true);
  if (engine::Object* o = world().find("HeadShot-Audio")) HeadShot = o->get<engine::AudioSource>();
  ResumeGame = false;
  startRoutine(Logo());

  // Saved progress; the scene's values are the defaults on a first run.
  engine::Settings& s = world().settings();
  // Counts and coins are never negative; a stored negative one can only come from a damaged
  // store, reads as 0 and is reported (the store keeps it until the next save).
  auto count = [&](const char* key, int def) {
    int v = s.getInt(key, def);
    if (v >= 0) return v;
    world().log().warning(std::string("stored ") + key + " " + std::to_string(v) +
                          " is not a count (damaged settings?); it reads as 0");
    return 0;
  };
  NumberOfThreeArrows = count("NumberOfThreeArrows", NumberOfThreeArrows);
  NumberOfShield = count("NumberOfShield", NumberOfShield);
  NumberOfShootings = count("NumberOfShootings", NumberOfShootings);
  NumberOfLife = count("NumberOfLife", NumberOfLife);
  Lock = s.getInt("Lock", Lock);
  Coin = count("Coin", Coin);

  // No level unlocked yet: a first run. A negative value can only come from a damaged store and
  // is treated the same, so Level always ends up in 1..40.
  if (Lock <= 0) {
    Lock = 1;
    Level = 1;
  } else {
    Level = Lock <= 39 ? Lock : 40;
  }
}

void Manage::update() {
  // Intense shooting. A won level does not stop it (the next load of "Play" does).
  if (!Shoting || Lose) return;
  Timer += world().time().dt();
  if (Timer + kTimeSlack < kIntenseInterval) return;
  Timer = 0;  // what went beyond the interval is dropped, not carried over
  if (Arrow.size() < 2 || !Arrow[1] || !IntenseShootingPosition) {
    world().log().error("intense shooting has no arrow template or spawn point");
    return;
  }
  float r = world().random().realRange(-2, 2);
  engine::Vec3 p = IntenseShootingPosition->position();
  world().spawn(Arrow[1], {p.x + r, p.y, p.z}, 0);
}

void Manage::newArrow() {
  const std::size_t index = Three ? 2 : 0;
  if (Arrow.size() <= index || !Arrow[index] || !shotpoint) {
    world().log().error("the player's shot has no arrow template or shot point");
    return;
  }
  // The copy is turned before its start runs; the arrow launches along its facing direction.
  engine::Object& arrow = world().spawn(Arrow[index], shotpoint->position(), 0);
  arrow.setAngle(AngleZ);
  world().log().debug("arrow shot");  // every shot: for --verbose only
  if (!Three) {
    if (Count >= 1) Count = 0;
  } else {
    Count = Count + 1;
    if (Count >= 3) Three = false;
  }
}

void Manage::ShowScores() {
  const engine::Localization& words = world().localization();
  setLabel(words, ShowScore, engine::WordIDs::ScoreIs, Score);
  setLabel(words, ShowLevel, engine::WordIDs::LevelIs, Level);
  setLabel(words, ShowCoin, engine::WordIDs::CoinScoreIs, Coin);
}

void Manage::SaveLevel() {
  if (Level >= Lock) Lock = Level + 1;
  world().settings().setInt("Lock", Lock);
  startRoutine(EndLevel());
}

void Manage::SaveScore() {
  engine::Settings& s = world().settings();
  // One commit: a purchase that stopped half-way would keep the power-up and lose the payment.
  engine::SettingsBatch batch(s);
  s.setInt("NumberOfThreeArrows", NumberOfThreeArrows);
  s.setInt("NumberOfShield", NumberOfShield);
  s.setInt("NumberOfShootings", NumberOfShootings);
  s.setInt("NumberOfLife", NumberOfLife);
  s.setInt("Coin", Coin);
}

void Manage::Losegame() {
  Lose = true;
  SaveScore();
  startRoutine(isGameover());
}

void Manage::defend() {
  if (engine::Object* s = Shield.get()) s->setActive(true);
}

void Manage::NoDefense() {
  if (engine::Object* s = Shield.get()) s->setActive(false);
}

void Manage::PlayHeadShot() { startRoutine(Playnow()); }

engine::Routine Manage::Logo() {
  co_await engine::seconds(3);
  world().loadScene("Play");
}

engine::Routine Manage::Playnow() {
  co_await engine::seconds(0.55);
  if (engine::AudioSource* a = HeadShot.get()) a->play();
}

engine::Routine Manage::EndLevel() {
  co_await engine::seconds(3);
  if (engine::Object* m = WinMenu.get()) m->setActive(true);
}

engine::Routine Manage::isGameover() {
  co_await engine::seconds(3);
  if (engine::Object* m = AgainMenu.get()) m->setActive(true);
}
