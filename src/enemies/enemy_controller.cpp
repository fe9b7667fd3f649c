/*
 * Runs a level as a series of waves: update watches the shared count Manage.Enemy and, once it is
 * used up, newEnemy spawns the plan entry at Level and raises the count again. A balloon entry
 * switches update to timed spawning for good, and EndLevel then finishes the level. Otherwise
 * newEnemy finishes it when the counter has passed the plan. Both endings save and then set
 * Manage.Win, which stops update.
 */
#include "enemies/enemy_controller.h"

#include <string>

#include "enemies/level_plan.h"

namespace {

template <class T>
T elementOr(const std::vector<T>& list, int i, T fallback) {
  return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)]
                                                             : fallback;
}

void record(std::vector<engine::ObjectRef>& list, int i, engine::Object& copy) {
  if (i >= 0 && static_cast<std::size_t>(i) < list.size()) list[static_cast<std::size_t>(i)] = &copy;
}

}  // namespace

void EnemyController::start() {
  engine::World& w = world();
  Level = 0;
  Manage = engine::findComponent<::Manage>(w, "Manage");
  Player = w.find("Player");
  if (Manage) Manage->Win = false;
  // The scene gives at least 17 elements and the OutPut lists their sizes; short lists are
  // lengthened rather than indexed past their end.
  if (Targets.size() < 17) Targets.resize(17);
  if (OutPut1.size() < 2) OutPut1.resize(2);
  for (auto* list : {&OutPut2, &OutPut3, &OutPut4})
    if (list->size() < 4) list->resize(4);
  for (int i = 1; i <= 16; ++i)
    Targets[static_cast<std::size_t>(i)] = w.find("Targer-position-" + std::to_string(i));
}

void EnemyController::update() {
  if (!Player || !Manage) return;
  if (Manage->Win) return;
  if (Balloon) {
    if (Count >= kBalloonCount) {
      // Keeps the frames of the 8 s wait from each starting another EndLevel.
      if (!Once) {
        startRoutine(EndLevel());
        Once = true;
      }
      return;
    }
    BallonsTimer += world().time().dt();
    if (BallonsTimer < kBalloonInterval) return;
    engine::Random& r = world().random();
    const int which = r.intRange(0, 3);
    const float x = r.realRange(0, 7);
    const float y = r.realRange(-8, -7);
    world().spawn(elementOr<engine::TemplateRef>(Balloons, which, nullptr), {x, y, 0}, 0);
    Count += 1;
    // Clearing drops any time beyond the interval, so a slow frame yields one balloon, not
    // several.
    BallonsTimer = 0;
    return;
  }
  if (Manage->Enemy <= 0) newEnemy();
}

void EnemyController::newEnemy() {
  if (Level > 4) {
    if (Manage->Lose || Manage->Win || Once) return;
    Manage->SaveLevel();
    Manage->SaveScore();
    Manage->Win = true;
    Once = true;
    return;
  }

  // Outside levels 1-40 band is null, but entry then gives an empty wave, so the spawning code
  // that reads band is not reached.
  const level_plan::Band* band = level_plan::bandOf(Manage->Level);
  const level_plan::Wave& wave = level_plan::entry(Manage->Level, Level);
  switch (wave.kind) {
    case level_plan::Kind::Enemies:
    case level_plan::Kind::Boss: {
      engine::Random& r = world().random();
      std::vector<engine::ObjectRef>* outputs[] = {&OutPut1, &OutPut2, &OutPut3, &OutPut4};
      for (int k = 0; k < wave.count; ++k) {
        const level_plan::Spawn& s = wave.spawns[static_cast<std::size_t>(k)];
        // The upper bound is excluded, so the range 5-8 is drawn as intRange(5, 9).
        const int i = r.intRange(s.from, s.to + 1);
        Target = elementOr<engine::ObjectRef>(Targets, i, {});
        // OutPut1 is only sure to have two elements, so its index comes from the plan; the other
        // lists have at least four, which fits a draw of 0-3.
        const int j = k == 0 ? wave.firstOut : r.intRange(0, 4);
        engine::TemplateRef t =
            wave.kind == level_plan::Kind::Boss
                ? elementOr<engine::TemplateRef>(Boss, wave.boss, nullptr)
                : elementOr<engine::TemplateRef>(Enemy, s.enemy >= 0 ? s.enemy : band->enemy,
                                                 nullptr);
        // A missing target position is a scene fault; the copy still comes (at the origin) so
        // that the wave is counted as it will be cleared.
        const engine::Vec2 at = Target ? Target->position().xy() : engine::Vec2{};
        engine::Object& copy = world().spawn(t, {at.x, at.y, 0}, 0);
        record(*outputs[k], j, copy);
      }
      Manage->Enemy += wave.count;
      break;
    }
    case level_plan::Kind::Balloons:
      Balloon = true;
      break;
    case level_plan::Kind::Empty:
      break;
  }
  // Level 1 marks its third wave as last: the counter goes from 2 to 5, then 6, so the next call
  // ends the level.
  if (wave.last) Level = 5;
  Level += 1;
}

engine::Routine EnemyController::EndLevel() {
  co_await engine::seconds(kBalloonEndDelay);
  // The level may have been lost during the wait, and a lost level must not be saved as won.
  if (!Manage || Manage->Lose || Manage->Win) co_return;
  Manage->SaveScore();
  Manage->SaveLevel();
  Manage->Win = true;
}
