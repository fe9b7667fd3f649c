// Cold start: how long from the launch of the process until the first frame is drawn, headless.
//
// Each run starts a fresh process of this program (the cold start cannot be repeated inside one
// process), which composes the app as a launch does (content, settings, silent audio, first
// scene), runs the first frame and draws it with the real renderer into an offscreen 1280x720
// surface, as the window would. Prints the figure of each run and their median.
//   startup_bench [RUNS]
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/fonts.h"
#include "platform/launch_clock.h"
#include "platform/sdl_painter.h"

namespace {

int firstFrame() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  app::AppSetup setup;
  setup.kind = app::AppSetup::Kind::Sim;
  auto a = app::buildApp(setup);
  a->world().log().setEcho(false);
  std::string fontError;
  std::string font = platform::findFont("", &fontError);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "startup_bench: cannot draw offscreen: %s\n", SDL_GetError());
    return 1;
  }
  {
    platform::SdlPainter painter(renderer, font, surface);
    a->world().frame(0);
    a->world().draw(painter, 1280, 720);
    painter.finish();
    SDL_RenderPresent(renderer);
  }
  std::printf("%.0f\n", platform::msSinceLaunch());
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return firstFrame();
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    int fd[2];
    if (pipe(fd) != 0) return 1;
    pid_t pid = fork();
    if (pid == 0) {
      dup2(fd[1], 1);
      close(fd[0]);
      execl("/proc/self/exe", argv[0], "--child", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fd[1]);
    char buf[64] = {};
    ssize_t n = read(fd[0], buf, sizeof buf - 1);
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "startup_bench: run %d failed\n", i + 1);
      return 1;
    }
    ms.push_back(std::atof(buf));
    std::printf("run %d: first frame drawn %s ms after launch\n", i + 1, std::string(buf, strcspn(buf, "\n")).c_str());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("median %.0f ms, best %.0f ms, worst %.0f ms over %d runs\n", ms[ms.size() / 2], ms.front(),
              ms.back(), runs);
  return 0;
}
