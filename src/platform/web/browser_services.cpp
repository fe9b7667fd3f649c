// The browser build's services in the World: the page gets fetch(), new tabs, and no video or
// notifications; the node runner keeps the World's twins (a fetch cannot end inside a frame
// there, so its answers could not enter the frame after the one that asked, as the desktop
// runner's do; with the twin every request ends at the next poll as one with no network).
#include "platform/web/browser_services.h"

#include "platform/web/device.h"
#include "platform/web/page.h"
#include "platform/web/services.h"

namespace platform::web {

void addBrowserServices(engine::Services& services, const BrowserServiceSetup& setup, engine::Log&) {
  if (setup.sim) return;
  services.web = openFetchWeb();
  services.browser = makeTabBrowser();
  services.video = std::make_unique<NoVideo>();
  services.device = makePageDevice();
}

void worldBuilt(engine::World& world, const BrowserServiceSetup& setup) {
  if (setup.sim) return;
  if (auto* replayed = dynamic_cast<engine::ReplayedVideo*>(&world.video()))
    if (auto* none = dynamic_cast<NoVideo*>(&replayed->live())) none->setLog(&world.log());
  world.setNotificationStore(std::make_unique<NoNotifications>(world.log()));
}

void fitWindowToPage(SDL_Window* window) { followPage(window); }

}  // namespace platform::web
