// The script runner's parser (`quiver sim SCRIPT`): each input is a script, each line run as the
// runner runs it on a composed game; a bad line is refused with its reason and nothing else
// may escape.
//
// Lines the harness leaves out, so one input stays quick and touches no file: `screenshot`
// (it writes where it is told) and `frames`/`wait` asking for more than a few frames. Those
// commands' parsing still runs for every argument that is not a number.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "tools/sim.h"

namespace {

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i >= line.size() || line[i] == '#') break;
    std::size_t b = i;
    while (i < line.size() && !blank(line[i])) ++i;
    out.push_back(line.substr(b, i - b));
  }
  return out;
}

bool tooSlowOrTouchesFiles(std::string_view line) {
  std::vector<std::string_view> w = words(line);
  if (w.empty()) return false;
  if (w[0] == "screenshot") return true;
  if (w.size() != 2 || (w[0] != "frames" && w[0] != "wait")) return false;
  const std::string arg(w[1]);
  char* end = nullptr;
  const double v = std::strtod(arg.c_str(), &end);
  if (end == arg.c_str() || *end != '\0') return false;  // not a number: the runner refuses it
  return w[0] == "frames" ? v > 3 : v > 0.05;
}

struct Game {
  std::unique_ptr<app::App> app;
  std::unique_ptr<app::ScriptRunner> runner;
  int runs = 0;
};

std::FILE* nowhere() {
  static std::FILE* f = std::fopen("/dev/null", "w");
  return f;
}

Game& game() {
  // Never destroyed: at exit the engine's own statics may already be gone.
  static Game& g = *new Game;
  // A fresh game now and then, and after a quit, so state does not pile up across inputs.
  if (!g.app || g.runs >= 200 || g.app->world().quitRequested()) {
    g.runner.reset();
    g.app.reset();
    app::AppSetup setup;
    setup.kind = app::AppSetup::Kind::Sim;
    setup.seed = 1;
    g.app = app::buildApp(setup);
    g.app->world().log().setEcho(false);
    g.runner = std::make_unique<app::ScriptRunner>(*g.app, app::SimSettings{}, nowhere());
    g.runs = 0;
  }
  ++g.runs;
  return g;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  app::setHeadlessEnvironment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view script(reinterpret_cast<const char*>(data), size);
  Game& g = game();
  while (!script.empty() && !g.app->world().quitRequested()) {
    std::size_t nl = script.find('\n');
    std::string_view line = script.substr(0, nl);
    script = nl == std::string_view::npos ? std::string_view() : script.substr(nl + 1);
    if (tooSlowOrTouchesFiles(line)) continue;
    try {
      g.runner->runLine(line);
    } catch (const app::ScriptError&) {
      break;  // the run stops at a bad line
    }
    g.app->world().log().take();  // the lines the next dump would carry
  }
  return 0;
}
