/*
 * Plays the stored promo video and keeps the scene's panels in step with it. start() clears the
 * stored outcome and launches playVideo(), which builds the player, hooks up its events, waits for
 * preparation and starts playback. Meanwhile update() polls the same player each frame for the
 * countdown and close button, and the two event handlers record how playback finished. The failed_
 * flag links the error handler to the waiting routine.
 */
#include "promo/video_filess.h"

#include <cmath>

namespace {

// A handle that is unbound or whose object has gone is skipped, so callers need no checks.
void show(const engine::ObjectRef& o, bool v) {
  if (engine::Object* p = o.get()) p->setActive(v);
}

}  // namespace

// For example, 4.6 gives "5", and both 5.5 and 6.5 give "6".
std::string VideoFiless::countdownLabel(double secondsLeft) {
  // nearbyint rounds half to even in the default rounding mode.
  return std::to_string(static_cast<long long>(std::nearbyint(secondsLeft)));
}

void VideoFiless::start() {
  {
    // Both flags are cleared before playback starts, so a 1 found later comes from this run. The
    // inner block ends the batch before the routine is launched.
    engine::SettingsBatch batch(world().settings());
    world().settings().setInt("EndReached", 0);
    world().settings().setInt("VideoPlayer_errorReceived", 0);
  }
  world().setRunInBackground(true);
  startRoutine(playVideo());
}

engine::Routine VideoFiless::playVideo() {
  auto& vp = object().add<engine::VideoPlayer>();
  auto& as = object().add<engine::AudioSource>();
  videoPlayer = engine::Ref<engine::VideoPlayer>(&vp);
  audioSource = engine::Ref<engine::AudioSource>(&as);
  vp.playOnAwake = false;
  as.stop();
  vp.source = engine::VideoPlayer::Source::Url;
  vp.url = world().settings().getText("videourlId", "");
  vp.audioOutputMode = engine::VideoPlayer::AudioOutput::AudioSource;
  vp.enableAudioTrack(0, true);
  vp.setTargetAudioSource(0, &as);
  vp.clip = videoToPlay;
  // Listening starts before preparing, so a video that cannot be opened at all also takes the
  // error path (picture shown, video panel hidden, outcome stored) instead of waiting forever.
  engine::Ref<VideoFiless> self(this);
  // The handlers hold a Ref instead of this, so an event arriving after the component has gone
  // does nothing.
  vp.loopPointReached.add([self](engine::VideoPlayer* p) {
    if (VideoFiless* v = self.get()) v->EndReached(p);
  });
  errorToken_ = vp.errorReceived.add([self](engine::VideoPlayer* p, const std::string& m) {
    if (VideoFiless* v = self.get()) v->VideoPlayer_errorReceived(p, m);
  });
  vp.prepare();
  // Handles, not references: the wait spans frames.
  engine::Ref<engine::VideoPlayer> player = videoPlayer;
  while (player && !player->isPrepared() && !failed_) co_await engine::nextFrame();
  // After an error the handler has already switched to the picture, so the routine has nothing
  // left to do.
  if (!player || failed_) co_return;
  world().log().info("Done Preparing Video");
  if (engine::RawImage* img = image.get()) img->player = player;
  player->play();
  if (engine::AudioSource* a = audioSource.get()) a->play();
  world().log().info("Playing Video");
  // This loop only logs the position, in whole seconds rounded down (3.9 shows as 3); the outcome
  // is stored by the handlers.
  while (player && player->isPlaying()) {
    world().log().warning("Video Time: " + std::to_string(static_cast<long long>(std::floor(player->time()))));
    co_await engine::nextFrame();
  }
  world().log().info("Done Playing Video");
}

void VideoFiless::update() {
  engine::VideoPlayer* vp = videoPlayer.get();
  // Also true while the video is still preparing and after it stops, so the picture stands in
  // then. It is reapplied every frame and overrides changes made elsewhere.
  if (!vp || !vp->isPlaying()) {
    world().log().info("Video Not Play");
    show(CloseButton, false);
    show(PromoImage, true);
    return;
  }
  show(PromoImage, false);
  timetime = vp->time();
  world().log().info("Video Play");
  // At 2.4 s of playback the label shows 7 - 2.4 = 4.6 as "5". At exactly 7 s it still shows "0"
  // with the button hidden; the button appears just after.
  if (timetime > kCloseAfter) {
    show(CloseButton, true);
    if (engine::Label* l = LoadingTime.get()) l->text.clear();
  } else {
    show(CloseButton, false);
    timetimecount = kCloseAfter - timetime;
    if (engine::Label* l = LoadingTime.get()) l->text = countdownLabel(timetimecount);
  }
}

void VideoFiless::EndReached(engine::VideoPlayer*) {
  world().log().info("Video bitti");
  show(PromoImage, true);
  show(PromoVideo, false);
  world().settings().setInt("EndReached", 1);
  // Reads the flag back for the log; the default 3 would show up only if the key were absent.
  world().log().info("EndReached" + std::to_string(world().settings().getInt("EndReached", 3)));
}

void VideoFiless::VideoPlayer_errorReceived(engine::VideoPlayer* source, const std::string&) {
  // Unsubscribing first means a further error from this player does not run the handler again.
  if (source) source->errorReceived.remove(errorToken_);
  // Releases the wait in playVideo(), which could otherwise go on for a video that never becomes
  // prepared.
  failed_ = true;
  show(PromoImage, true);
  show(PromoVideo, false);
  world().settings().setInt("VideoPlayer_errorReceived", 1);
}
