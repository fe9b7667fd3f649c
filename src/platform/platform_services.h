// The services a World takes from the backends of the platform it runs on, beyond the ones every
// platform shares (stored settings, sound, pictures, text): web requests, the system browser,
// video, and where the reminders are kept.
//
// Each platform defines addPlatformServices in a file of its own: desktop_services.cpp (libcurl,
// xdg-open, FFmpeg, reminders in SQLite) and web/browser_services.cpp (fetch(), new tabs, no video
// or reminders). The build picks the file (CMakeLists.txt, cmake/web.cmake), so the composition
// asks for the services without knowing which platform answers.
#pragma once

#include <functional>
#include <string>

#include "engine/log.h"
#include "engine/world.h"

namespace platform {

struct PlatformSetup {
  /// The headless runner: every web answer enters the frame after the one that asked for it,
  /// video is decoded in lockstep with the frames, and nothing is opened in a browser.
  bool sim = false;
  /// A sound device is open (video may play sound).
  bool audio = false;
  /// The stored settings' file, beside which the reminders are kept; empty when the settings are
  /// kept in memory (the reminders then are too).
  std::string settingsFile;
  /// A window's data folder, where what a launch finds or makes for the next one is kept (the
  /// font's path, the sounds); empty in headless runs and without a folder of its own.
  std::string launchCacheDir;
};

/// Fills in the services this platform has. Services left empty get the World's twins (no
/// network, a recording browser, no video, reminders in memory). Lines for the log go to
/// `early`, which reaches the World's log once it exists. Returns what is to be done once the
/// World exists, before its first scene (the reminders' store).
std::function<void(engine::World&)> addPlatformServices(engine::Services& services, const PlatformSetup& setup,
                                                        engine::Log& early);

}  // namespace platform
