#include "ui/app_buttons.h"

void AppButtons::start() { show(); }

void AppButtons::update() { show(); }

void AppButtons::show() {
  engine::Device& d = world().device();
  if (Vibration) Vibration->setActive(d.canVibrate());
  if (Install) Install->setActive(d.canInstall());
  const int on = world().settings().getInt(engine::kVibrationKey, 1) != 0 ? 1 : 0;
  if (on != shown_ && VibrationImage && VibrationSprite.size() > 1) {
    VibrationImage->shapes = VibrationSprite[on ? 0 : 1];
    shown_ = on;
  }
}

void AppButtons::VibrationButton() {
  engine::Settings& s = world().settings();
  const bool on = s.getInt(engine::kVibrationKey, 1) != 0;
  s.setInt(engine::kVibrationKey, on ? 0 : 1);
  if (!on) world().device().vibrate(30);  // turned on: a taste of it
  show();
}

void AppButtons::InstallButton() {
  world().device().install();
  show();
}
