// Until the browser's own services are in: none, so the World's twins serve (no network, a
// recording browser, no video, reminders in memory) and the window keeps the size it opened at.
#include "platform/web/browser_services.h"

namespace platform::web {

void addBrowserServices(engine::Services&, const BrowserServiceSetup&, engine::Log&) {}

void worldBuilt(engine::World&, const BrowserServiceSetup&) {}

void fitWindowToPage(SDL_Window*) {}

}  // namespace platform::web
