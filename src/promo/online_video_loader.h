// The simple promo video player: drives a player the scene gives it with the stored promo video
// address, and swaps to the picture when the video ends or fails.
#pragma once

#include <string>

#include "engine/world.h"

class OnlineVideoLoader : public engine::Component {
  QV_COMPONENT(OnlineVideoLoader)
 public:
  engine::Ref<engine::VideoPlayer> videoPlayer;
  std::string videoUrl;
  engine::ObjectRef PromoImage;
  engine::ObjectRef PromoVideo;
  QV_FIELDS(videoUrl, PromoImage, PromoVideo)

  void start() override;
  void EndReached(engine::VideoPlayer* vp);
  void VideoPlayer_errorReceived(engine::VideoPlayer* source, const std::string& message);

 private:
  void showPicture();
  int errorToken_ = 0;
};
