/*
 * Forwards the engine's device requests to the page's script, one call for each, and turns the
 * script's integer answers into booleans. The one state kept here is the last wake request passed
 * on, which filters out repeats.
 */
#include "platform/web/device.h"

extern "C" {
// web/js/library_quiver_device.js
void quiver_device_keep_awake(int on);
int quiver_device_can_vibrate();
void quiver_device_vibrate(int ms);
void quiver_device_keep_storage();
int quiver_device_can_install();
void quiver_device_install();
}

namespace platform::web {
namespace {

class PageDevice : public engine::Device {
 public:
  void keepAwake(bool on) override {
    if (on == awake_) return;  // asked once a frame: the page hears only the changes
    awake_ = on;
    quiver_device_keep_awake(on ? 1 : 0);
  }
  bool canVibrate() const override { return quiver_device_can_vibrate() != 0; }
  void vibrate(int ms) override { quiver_device_vibrate(ms); }
  void keepStorage() override { quiver_device_keep_storage(); }
  bool canInstall() const override { return quiver_device_can_install() != 0; }
  void install() override { quiver_device_install(); }

 private:
  // Matches a page that holds no wake lock yet, so a first keepAwake(false) makes no call.
  bool awake_ = false;
};

}  // namespace

std::unique_ptr<engine::Device> makePageDevice() { return std::make_unique<PageDevice>(); }

}  // namespace platform::web
