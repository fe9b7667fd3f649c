/*
 * Chooses a page of the level map and slides the background to it. start() derives the page from
 * the manager's level, and the arrow handlers then change Number and the arrows' visibility. They
 * never move the background: update() reads Number each frame and does the sliding.
 */
#include "ui/map.h"

#include "game/manage.h"

namespace {
void show(const engine::ObjectRef& o, bool shown) {
  if (o) o->setActive(shown);
}
}  // namespace

void Map::start() {
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  ArrowAudio = engine::findComponent<engine::AudioSource>(world(), "Arrow-Audio");
  if (!Manage) {
    world().log().error("Map: no object \"Manage\" with the game manager");
    return;
  }
  int level = Manage->Level;
  // Bands end on the tens: level 20 gives page 1, level 21 gives page 2.
  if (level >= 1 && level <= 10) {
    Number = 0;
    show(Left, false);
  } else if (level >= 11 && level <= 20) {
    Number = 1;
  } else if (level >= 21 && level <= 30) {
    Number = 2;
  } else if (level >= 31 && level <= 40) {
    Number = 3;
    show(Right, false);
  } else if (Number == 0) {
    show(Left, false);  // any other level keeps the scene's page
  }
  if (Manage->ResumeGame) {
    // Preview: the page is shown, not browsed.
    show(Right, false);
    show(Left, false);
    show(Exit, false);
  }
}

void Map::update() {
  // A page number the scene set outside the anchors has nothing to slide to.
  if (Number < 0 || static_cast<std::size_t>(Number) >= Target.size()) return;
  const engine::ObjectRef& anchor = Target[static_cast<std::size_t>(Number)];
  if (!MoveBackground || !anchor) return;
  engine::Vec3 p = MoveBackground->position();
  engine::Vec3 t = anchor->position();
  // At 60 frames a second each step covers about 0.058 of the remaining distance. The clamp stops
  // a frame longer than about 0.29 s from overshooting the anchor.
  float k = engine::clampf(world().time().dt() * kSlideRate, 0, 1);
  MoveBackground->setPosition(p + (t - p) * k);
}

void Map::RightButton() {
  Number = Number + 1;
  if (Manage && Manage->Sound <= 0 && ArrowAudio) ArrowAudio->play();
  show(Left, true);
  if (Number < kLastPage) {
    show(Right, true);
  } else {
    // A call on the last page raises Number to 4, and this brings it back to 3.
    Number = kLastPage;
    show(Right, false);
  }
}

void Map::LeftButton() {
  if (Manage && Manage->Sound <= 0 && ArrowAudio) ArrowAudio->play();
  Number = Number - 1;
  show(Right, true);
  if (Number > 0) {
    show(Left, true);
  } else {
    Number = 0;
    show(Left, false);
  }
}

void Map::ExitButton() {
  if (Menu.size() > 0) show(Menu[0], true);
  if (Menu.size() > 1) show(Menu[1], false);
}
