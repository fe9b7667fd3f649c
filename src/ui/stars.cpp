/*
 * Rates a win by the life left, keeps the best rating per level in the settings and tints star
 * images to match.
 */
#include "ui/stars.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace stars {
namespace {
std::string key(int level) { return "Stars-" + std::to_string(level); }
constexpr engine::Color kDim{96, 96, 112, 220};
}  // namespace

int forLife(float life) {
  if (!std::isfinite(life)) return 1;
  if (life >= 70) return 3;
  if (life >= 35) return 2;
  return 1;
}

int stored(engine::World& w, int level) { return std::clamp(w.settings().getInt(key(level), 0), 0, kMax); }

int keep(engine::World& w, int level, int earned) {
  const int best = std::max(stored(w, level), std::clamp(earned, 0, kMax));
  // Compares with the raw setting, not the clamped one, so an out-of-range 7 is rewritten as 3,
  // while an unchanged best causes no write.
  if (best != w.settings().getInt(key(level), 0)) w.settings().setInt(key(level), best);
  return best;
}

void show(const std::vector<engine::ObjectRef>& images, int count) {
  for (std::size_t i = 0; i < images.size(); ++i)
    if (engine::Object* o = images[i].get())
      if (auto* img = o->get<engine::Image>()) img->color = static_cast<int>(i) < count ? engine::kWhite : kDim;
}

}  // namespace stars
