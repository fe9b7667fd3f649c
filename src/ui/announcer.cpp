/*
 * Polls the director each frame and turns what it finds into HUD changes: the wave text, one
 * balloon banner, one boss banner and the boss's life bar. findBoss walks the director's output
 * lists and uses nameOf to decide which copies count. Announce only sets the text, restarts age_
 * and shows the banner; update then scales and hides it by that age, so a later announcement
 * replaces an earlier one.
 */
#include "ui/announcer.h"

#include <algorithm>
#include <cmath>

#include "enemies/boss.h"
#include "enemies/enemy_controller.h"
#include "enemies/level_plan.h"

namespace {
void show(const engine::ObjectRef& o, bool shown) {
  if (o && o->activeSelf() != shown) o->setActive(shown);
}
constexpr float kPop = 0.18f;  // seconds the banner takes to pop in, and to go
}  // namespace

void Announcer::start() {
  show(Banner, false);
  show(BossBar, false);
}

// Accepts exactly one digit from 1 to 9: "Boss-2" reads BossNames[1], while "Boss-0" and "Boss-12"
// give an empty string. With four names, "Boss-7" falls back to the localized word for a boss.
std::string Announcer::nameOf(std::string_view templateName) const {
  constexpr std::string_view kPrefix = "Boss-";
  if (templateName.substr(0, kPrefix.size()) != kPrefix) return {};
  std::string_view digits = templateName.substr(kPrefix.size());
  if (digits.size() != 1 || digits[0] < '1' || digits[0] > '9') return {};
  std::size_t n = static_cast<std::size_t>(digits[0] - '1');
  return n < BossNames.size() ? BossNames[n] : world().localization().getText(engine::WordIDs::Boss);
}

// Empty entries count neither as waves nor as done. For a wave, an empty entry and a last wave,
// counter 2 gives {1, 2}: only the first entry is a wave below the counter.
std::pair<int, int> Announcer::waveOf(int level, int counter) {
  int total = 0, done = 0;
  for (int i = 0; i < 5; ++i) {
    const level_plan::Wave& wave = level_plan::entry(level, i);
    if (wave.kind == level_plan::Kind::Empty) continue;
    ++total;
    if (i < counter) ++done;
    if (wave.last) break;  // the entries after it never run
  }
  return {done, total};
}

::Boss* Announcer::findBoss() const {
  for (const auto* list : {&Director->OutPut1, &Director->OutPut2, &Director->OutPut3, &Director->OutPut4})
    for (const engine::ObjectRef& ref : *list) {
      engine::Object* copy = ref.get();
      if (!copy || copy->removing() || nameOf(copy->name()).empty()) continue;
      for (engine::Object* child : copy->children())
        if (::Boss* b = child->get<::Boss>()) return b;
    }
  return nullptr;
}

void Announcer::Announce(const std::string& text) {
  if (BannerText) BannerText->text = text;
  age_ = 0;
  show(Banner, true);
  if (Banner) Banner->setLocalScale({0.2f, 0.2f, 1});
}

void Announcer::update() {
  if (!Director) Director = engine::findComponent<::EnemyController>(world(), "EnemyController");
  // The counter is recorded only once the director has its Manage, so a change seen earlier is
  // still pending when that reference arrives.
  if (Director && WaveText && Director->Level != waveShown_ && Director->Manage) {
    waveShown_ = Director->Level;
    auto [wave, waves] = waveOf(Director->Manage->Level, Director->Level);
    if (wave > 0) world().localization().formatInto(WaveText->text, engine::WordIDs::WaveOf, {wave, waves});
  }
  if (Director) {
    if (Director->Balloon && !balloons_) {
      balloons_ = true;
      Announce(world().localization().getText(engine::WordIDs::Balloons));
    }
    if (!bossSeen_) {
      if (::Boss* b = findBoss()) {
        bossSeen_ = true;
        boss_ = engine::ObjectRef(&b->object());
        const engine::Object* copy = b->object().parent();
        std::string name = copy ? nameOf(copy->name()) : world().localization().getText(engine::WordIDs::Boss);
        if (BossName) BossName->text = name;
        Announce(name);
      }
    }
  }

  // The boss's life, while it lives.
  ::Boss* b = boss_ ? boss_->get<::Boss>() : nullptr;
  const bool bossUp = b && !boss_->removing() && b->Life > 0;
  show(BossBar, bossUp);
  if (bossUp && BossFill) {
    float k = BossFull > 0 && std::isfinite(b->Life) ? engine::clampf(b->Life / BossFull, 0, 1) : 0;
    engine::Vec3 s = BossFill->localScale();
    BossFill->setLocalScale({k, s.y, s.z});
  }

  // The banner: pops in, stays, shrinks away.
  if (age_ < 0 || !Banner) return;
  age_ += world().time().dt();
  if (age_ >= BannerTime) {
    age_ = -1;
    show(Banner, false);
    return;
  }
  // The smallest of three ramps wins: with BannerTime 2.2, an age of 0.09 or of 2.11 gives 0.5,
  // hence a scale of 0.6.
  float k = std::min({1.0f, age_ / kPop, (BannerTime - age_) / kPop});
  k = 0.2f + 0.8f * k;
  Banner->setLocalScale({k, k, 1});
}
