// A short promo video made by the project itself with libavcodec's own encoders (MPEG-4 part 2
// pictures, MPEG audio layer II sound, in Matroska), for the demo services and the tests: a
// sky that darkens, a sun that crosses it and an arrow that flies, over a tune of rising notes.
#pragma once

#include <string>

namespace platform {

struct DemoVideoOptions {
  double seconds = 12;
  int width = 640, height = 360;
  int fps = 30;
  bool sound = true;
};

/// Writes the video to `path` (replacing it). False with `why` set when it cannot.
bool writeDemoVideo(const std::string& path, const DemoVideoOptions& options, std::string* why = nullptr);

}  // namespace platform
