// Where the browser build's own services plug into the game: the World's services the desktop
// takes from its backends (libcurl, xdg-open, FFmpeg, the desktop's reminders), and the page's
// per-frame sizing of the window. Used by app composition and the page's frame loop, in the
// browser and node builds only.
#pragma once

#include "engine/log.h"
#include "engine/world.h"

struct SDL_Window;

namespace platform::web {

struct BrowserServiceSetup {
  /// The headless script runner (node): answers settle per frame, nothing is opened.
  bool sim = false;
  /// A sound device is open (video may play sound).
  bool audio = false;
};

/// Fills in the web requests, the browser and video where this build has them. Services left
/// empty get the World's twins (no network, a recording browser, no video). Lines for the log
/// go to `early`, which reaches the World's log once it exists.
void addBrowserServices(engine::Services& services, const BrowserServiceSetup& setup, engine::Log& early);

/// Runs once the World exists, before the first scene: services that need it (reminders).
void worldBuilt(engine::World& world, const BrowserServiceSetup& setup);

/// Called by the page's frame loop before each frame: keeps the window sized to the page.
void fitWindowToPage(SDL_Window* window);

}  // namespace platform::web
