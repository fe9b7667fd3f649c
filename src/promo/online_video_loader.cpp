/*
 * Plays the video at the stored address and swaps to the promo picture when it ends or fails.
 * Without a player, start only reads the address; with one, it sets source and sound, then hooks
 * up two handlers that both end in showPicture.
 */
#include "promo/online_video_loader.h"

void OnlineVideoLoader::start() {
  engine::VideoPlayer* vp = videoPlayer.get();
  videoUrl = world().settings().getText("videourlId", "");
  if (!vp) return;
  vp->source = engine::VideoPlayer::Source::Url;
  vp->url = videoUrl;
  vp->audioOutputMode = engine::VideoPlayer::AudioOutput::AudioSource;
  vp->enableAudioTrack(0, true);
  vp->prepare();
  // The handlers hold a checked reference, so an event that comes after this component is gone
  // does nothing.
  engine::Ref<OnlineVideoLoader> self(this);
  vp->loopPointReached.add([self](engine::VideoPlayer* p) {
    if (OnlineVideoLoader* l = self.get()) l->EndReached(p);
  });
  errorToken_ = vp->errorReceived.add([self](engine::VideoPlayer* p, const std::string& m) {
    if (OnlineVideoLoader* l = self.get()) l->VideoPlayer_errorReceived(p, m);
  });
  if (vp->enabled() && vp->object().live()) vp->play();
}

void OnlineVideoLoader::showPicture() {
  if (engine::Object* p = PromoImage.get()) p->setActive(true);
  if (engine::Object* v = PromoVideo.get()) v->setActive(false);
}

void OnlineVideoLoader::EndReached(engine::VideoPlayer*) {
  world().log().info("Video bitti");
  showPicture();
}

void OnlineVideoLoader::VideoPlayer_errorReceived(engine::VideoPlayer* source, const std::string&) {
  // Unhooked at the first error, so later ones do not reach this handler.
  if (source) source->errorReceived.remove(errorToken_);
  showPicture();
}
