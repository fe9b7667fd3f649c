/*
 * Turns the manager's life each frame into a clamped share that sets the fill's width and, through
 * state, its colour and the icon's shapes.
 */
#include "ui/life_meter.h"

#include <cmath>

#include "game/manage.h"

float LifeMeter::share(float life, float full) {
  // The negated comparison also sends a NaN full life to 0, before the division.
  if (!(full > 0) || !std::isfinite(life)) return 0;
  return engine::clampf(life / full, 0, 1);
}

void LifeMeter::start() { Manage = engine::findComponent<::Manage>(world(), "Manage"); }

void LifeMeter::update() {
  if (!Manage || !Fill) return;
  const float k = share(Manage->Life, Full);
  engine::Vec3 s = Fill->localScale();
  Fill->setLocalScale({k, s.y, s.z});
  if (FillImage) {
    constexpr engine::Color kHigh{80, 205, 80, 255}, kMid{245, 175, 40, 255}, kLow{225, 50, 50, 255};
    const engine::Color colours[3] = {kHigh, kMid, kLow};
    FillImage->color = colours[state(k)];
  }
  if (Icon && IconStates.size() == 3) {
    const int st = state(k);
    // Shapes are copied only on a change of state; shown_ starts at -1, so the first pass sets
    // them.
    if (st != shown_) {
      shown_ = st;
      Icon->shapes = IconStates[static_cast<std::size_t>(st)];
    }
  }
}
