// The browser build's services in the World: the page gets fetch(), new tabs, reminders for its
// service worker and videos on the browser's decoder; the node runner keeps the World's twins (a fetch cannot end inside a frame
// there, so its answers could not enter the frame after the one that asked, as the desktop
// runner's do; with the twin every request ends at the next poll as one with no network).
#include "platform/platform_services.h"
#include "platform/web/services.h"

namespace platform {

std::function<void(engine::World&)> addPlatformServices(engine::Services& services, const PlatformSetup& setup,
                                                        engine::Log&) {
  if (setup.sim) return {};
  services.web = web::openFetchWeb();
  services.browser = web::makeTabBrowser();
  services.video = std::make_unique<web::BrowserVideo>();
  return [](engine::World& world) {
    world.setNotificationStore(std::make_unique<web::BrowserNotifications>(world.log()));
    // The page can vibrate: the settings panel offers it (stored as "Vibration", 1 or 0).
    world.deployment().set("device.vibration", "1");
  };
}

}  // namespace platform
