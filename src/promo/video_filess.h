// The full promo video player: builds its own player and sound source, streams the stored promo
// video, shows a countdown and, after 7 s of playback, a close button; shows the picture when
// the video ends or fails, and records the outcome in stored settings.
#pragma once

#include <string>

#include "engine/world.h"

class VideoFiless : public engine::Component {
  QV_COMPONENT(VideoFiless)
 public:
  static constexpr double kCloseAfter = 7;

  engine::Ref<engine::RawImage> image;
  engine::VideoClipRef videoToPlay;
  engine::Ref<engine::VideoPlayer> videoPlayer;
  double timetime = 0;
  double timetimecount = 0;
  engine::Ref<engine::Label> LoadingTime;
  engine::Ref<engine::AudioSource> audioSource;
  engine::ObjectRef PromoImage;
  engine::ObjectRef PromoVideo;
  engine::ObjectRef CloseButton;
  QV_FIELDS(timetime, timetimecount, PromoImage, PromoVideo, CloseButton)

  void start() override;
  void update() override;
  engine::Routine playVideo();
  void EndReached(engine::VideoPlayer* vp);
  void VideoPlayer_errorReceived(engine::VideoPlayer* source, const std::string& message);

  /// The countdown's text for a number of seconds left: the nearest integer, a tie going to the
  /// even one, as a plain decimal number.
  static std::string countdownLabel(double secondsLeft);

 private:
  int errorToken_ = 0;
  bool failed_ = false;
};
