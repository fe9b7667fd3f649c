/*
 * Copies the device's canInstall answer onto the install button, every frame and after install.
 */
#include "ui/app_buttons.h"

void AppButtons::start() { show(); }

void AppButtons::update() { show(); }

void AppButtons::show() {
  if (Install) Install->setActive(world().device().canInstall());
}

void AppButtons::InstallButton() {
  world().device().install();
  show();
}
