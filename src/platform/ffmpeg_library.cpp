/*
 * Opens FFmpeg's shared libraries at run time and fills a table of function pointers from them.
 * ff() runs load() once and hands out the same table afterwards. The first failure is kept in
 * error and stops further lookups, leaving later pointers null, so callers check error before
 * calling through the table.
 */
#include "platform/ffmpeg_library.h"

#include <dlfcn.h>

#include <string_view>

namespace platform {
namespace {

/// Each part's library by the major version this program was built against, the number in its
/// file name.
const char* libraryFile(std::string_view lib) {
  // The literals join at compile time: a major version of 60 would give libavutil.so.60. Tying the
  // name to the headers keeps struct layouts matched to the library opened.
  if (lib == "avutil") return "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
  if (lib == "avcodec") return "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
  if (lib == "avformat") return "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
  if (lib == "swresample") return "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR);
  return "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR);
}

FfmpegLibrary load() {
  FfmpegLibrary f;
  constexpr std::string_view kParts[] = {"avutil", "avcodec", "avformat", "swresample", "swscale"};
  void* handles[5] = {};
  for (int i = 0; i < 5 && f.error.empty(); ++i) {
    handles[i] = dlopen(libraryFile(kParts[i]), RTLD_NOW | RTLD_LOCAL);  // open for the process
    if (!handles[i]) {
      // dlerror clears its message when read, so it is called once and kept.
      const char* why = dlerror();
      f.error = std::string("FFmpeg cannot be loaded: ") + (why ? why : libraryFile(kParts[i]));
    }
  }
  auto handle = [&](std::string_view lib) {
    for (int i = 0; i < 5; ++i)
      if (kParts[i] == lib) return handles[i];
    return static_cast<void*>(nullptr);
  };
// Expands once per listed function. The cast takes its type from the FFmpeg header's declaration,
// so a pointer has the signature callers compile against.
#define QUIVER_FFMPEG_LOOK_UP(lib, name)                                                            \
  if (f.error.empty()) {                                                                           \
    f.name = reinterpret_cast<decltype(&::name)>(dlsym(handle(#lib), #name));                      \
    if (!f.name) f.error = std::string("FFmpeg cannot be used: no " #name " in ") + libraryFile(#lib); \
  }
  QUIVER_FFMPEG_FUNCTIONS(QUIVER_FFMPEG_LOOK_UP)
#undef QUIVER_FFMPEG_LOOK_UP
  if (f.error.empty()) f.av_log_set_level(AV_LOG_QUIET);
  return f;
}

}  // namespace

const FfmpegLibrary& ff() {
  // Initialisation of a local static is thread safe: concurrent first callers wait until load()
  // has finished.
  static const FfmpegLibrary f = load();
  return f;
}

}  // namespace platform
