// The desktop's services in the World: libcurl web requests, the system browser through
// xdg-open, FFmpeg video, and the reminders in the stored settings' SQLite file.
#include "platform/clip_files.h"
#include "platform/curl_web.h"
#include "platform/ffmpeg_video.h"
#include "platform/fonts.h"
#include "platform/platform_services.h"
#include "platform/sqlite_notifications.h"
#include "platform/xdg_browser.h"

namespace platform {

std::function<void(engine::World&)> addPlatformServices(engine::Services& services, const PlatformSetup& setup,
                                                        engine::Log& early) {
  // The real web in both, so a script can run against a server on loopback; the browser only in
  // the window (sim records what it would have opened).
  // Headless, each frame's poll waits for the requests in flight to end (each ends within its
  // caps), so an answer always enters the frame after the one that asked for it, however busy
  // the machine: the same script against the same server gives the same dumps. The window never
  // waits.
  CurlWebOptions web;
  if (setup.sim) web.settleSeconds = web.limits.totalSeconds + 1;
  services.web = openCurlWeb(web, early);
  if (!setup.sim) services.browser = makeXdgBrowser();
  // Video in both; the headless runner decodes in lockstep with its frames, and without a sound
  // device the sound is not decoded at all.
  FfmpegVideoOptions video;
  video.lockstep = setup.sim;
  video.audio = setup.audio;
  services.video = makeFfmpegVideo(video);
  // A window's launch takes the font found last time (without fontconfig's scan) and the sounds
  // made last time, while they hold.
  if (!setup.launchCacheDir.empty()) {
    rememberFontIn(setup.launchCacheDir + "/font-path");
    engine::setClipStore(openClipFiles(setup.launchCacheDir + "/sounds"));
  }

  // Reminders go where the stored settings went: into their file (opened and checked by now),
  // or into memory with them.
  return [file = setup.settingsFile](engine::World& world) {
    if (file.empty()) return;
    std::string why;
    if (auto store = SqliteNotifications::open(file, SqliteNotifications::Mode::Create, why))
      world.setNotificationStore(std::move(store));
    else
      world.log().warning("reminders cannot be kept in '" + file + "' (" + why +
                          "); this run keeps them in memory only");
  };
}

}  // namespace platform
