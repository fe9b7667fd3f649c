#include "app/options.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>

namespace app {

std::optional<std::int64_t> parseInt64(std::string_view s) {
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> parseFinite(std::string_view s) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

namespace {

std::uint64_t parseSeed(const std::string& v) {
  std::uint64_t seed = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size())
    throw UsageError("--seed needs a whole number from 0 to 18446744073709551615, not '" + v + "'");
  return seed;
}

double parseDt(const std::string& v) {
  std::optional<double> dt = parseFinite(v);
  if (!dt || *dt <= 0 || *dt > Options::kMaxDt)
    throw UsageError("--dt needs a frame time in seconds, more than 0 and at most 1, not '" + v +
                     "'");
  return *dt;
}

/// A whole number from lo to hi written as the entire string, or nothing.
std::optional<int> wholeIn(std::string_view s, int lo, int hi) {
  std::optional<std::int64_t> v = parseInt64(s);
  if (!v || *v < lo || *v > hi) return std::nullopt;
  return static_cast<int>(*v);
}

void parseLevels(const std::string& v, int& first, int& last) {
  auto bad = [&] {
    return UsageError("--levels needs A-B (or one level N), levels from 1 to " +
                      std::to_string(Options::kLastLevel) + " with A at most B, not '" + v + "'");
  };
  const std::size_t dash = v.find('-');
  std::optional<int> a = wholeIn(std::string_view(v).substr(0, dash), 1, Options::kLastLevel);
  std::optional<int> b = dash == std::string::npos
                             ? a
                             : wholeIn(std::string_view(v).substr(dash + 1), 1, Options::kLastLevel);
  if (!a || !b || *a > *b) throw bad();
  first = *a;
  last = *b;
}

void parseSize(const std::string& v, int& w, int& h) {
  auto bad = [&] {
    return UsageError("--size needs WIDTHxHEIGHT in pixels, each from 1 to " +
                      std::to_string(Options::kMaxSide) + ", not '" + v + "'");
  };
  std::size_t x = v.find('x');
  if (x == std::string::npos) throw bad();
  auto side = [&](std::string_view s) {
    int n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || n < 1 ||
        n > Options::kMaxSide)
      throw bad();
    return n;
  };
  std::string_view sv(v);
  w = side(sv.substr(0, x));
  h = side(sv.substr(x + 1));
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  std::size_t i = 0;
  if (!args.empty() && args[0] == "sim") {
    o.mode = Options::Mode::Sim;
    i = 1;
  } else if (!args.empty() && args[0] == "autoplay") {
    o.mode = Options::Mode::Autoplay;
    i = 1;
  }
  const bool sim = o.mode == Options::Mode::Sim;
  const bool autoplay = o.mode == Options::Mode::Autoplay;
  const bool window = o.mode == Options::Mode::Window;
  const char* here = sim ? " sim" : autoplay ? " autoplay" : "";
  std::vector<std::string> positional;
  bool optionsEnded = false;

  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      return o;
    }
    // "--name value" or "--name=value".
    std::string name = arg, inlineValue;
    bool hasInline = false;
    if (std::size_t eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
      hasInline = true;
    }
    auto value = [&]() -> std::string {
      if (hasInline) return inlineValue;
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      return args[++i];
    };
    auto only = [&](bool allowed, const char* where) {
      if (!allowed) throw UsageError(name + " is only for " + where + " (see quiver --help)");
    };

    if (name == "--seed") {
      o.seed = parseSeed(value());
    } else if (name == "--size") {
      only(!autoplay, "the window and quiver sim");
      parseSize(value(), o.width, o.height);
    } else if (name == "--data-dir") {
      // The autoplayer's progress is its own: it never touches a player's stored settings.
      if (autoplay)
        throw UsageError("--data-dir is not for quiver autoplay: it keeps its settings in memory");
      o.dataDir = value();
      if (o.dataDir.empty()) throw UsageError("--data-dir needs a folder");
    } else if (name == "--config") {
      o.configPath = value();
      if (o.configPath.empty()) throw UsageError("--config needs a file");
    } else if (name == "--font") {
      only(!autoplay, "the window and quiver sim");
      o.fontPath = value();
      std::error_code ec;
      if (!std::filesystem::is_regular_file(o.fontPath, ec))
        throw UsageError("--font: no font file at '" + o.fontPath + "'");
    } else if (name == "--dt") {
      only(!window, "quiver sim and quiver autoplay");
      o.dt = parseDt(value());
    } else if (name == "--levels") {
      only(autoplay, "quiver autoplay");
      parseLevels(value(), o.firstLevel, o.lastLevel);
    } else if (name == "--tries") {
      only(autoplay, "quiver autoplay");
      const std::string v = value();
      std::optional<int> n = wholeIn(v, 1, Options::kMaxTries);
      if (!n)
        throw UsageError("--tries needs a whole number from 1 to " + std::to_string(Options::kMaxTries) +
                         ", not '" + v + "'");
      o.tries = *n;
    } else if (name == "--trace") {
      only(autoplay, "quiver autoplay");
      if (hasInline) throw UsageError("--trace takes no value");
      o.trace = true;
    } else if (name == "--frame-stats") {
      only(!autoplay, "the window and quiver sim");
      if (hasInline) throw UsageError("--frame-stats takes no value");
      o.frameStats = true;
    } else if (name == "--busy-level") {
      only(window, "the window");
      if (hasInline) throw UsageError("--busy-level takes no value");
      o.busyLevel = true;
    } else if (name == "--fullscreen") {
      only(window, "the window");
      if (hasInline) throw UsageError("--fullscreen takes no value");
      o.fullscreen = true;
    } else {
      throw UsageError("unknown option '" + name + "' (see quiver" + std::string(here) + " --help)");
    }
  }

  if (sim) {
    if (positional.empty())
      throw UsageError("sim needs a SCRIPT: a file of commands, or - for standard input");
    if (positional.size() > 1)
      throw UsageError("too many arguments: sim takes one SCRIPT, got '" + positional[1] +
                       "' after '" + positional[0] + "'");
    o.script = positional[0];
  } else if (autoplay && !positional.empty()) {
    throw UsageError("unexpected argument '" + positional[0] + "' (see quiver autoplay --help)");
  } else if (!positional.empty()) {
    throw UsageError("unexpected argument '" + positional[0] + "' (see quiver --help)");
  }
  return o;
}

std::string helpText(Options::Mode mode) {
  if (mode == Options::Mode::Autoplay) {
    return R"(usage: quiver autoplay [--levels A-B] [--seed N] [--dt S] [--tries N] [--trace] [--config FILE]

Plays levels headless, the way a player would: shots by dragging, taps on the menus, the
win and game-over screens and the power-up bar. It starts at level A (stored as unlocked, in
memory only) and goes on level by level through the win screen's next-level button; a lost
level is tried again from the main menu. Standard output carries one line per level, then a
summary:
  level 7: won  time 48.3 s  shots 31  hits 22  tries 1
Time, shots and hits add up over every try of a level: time is game time from the start of
play to the win or the loss; shots are the player's arrows launched (a three-arrow shot is
three, intense shooting counts each arrow); hits are the arrows that struck an archer or a
boss, and the balloons popped. The run stops at a level it has lost on every try.
Exit status: 0 when every level was won, 1 otherwise, 2 for a bad command line.

options:
  --levels A-B      the levels to play, 1 to 40 (default 1-40); one number plays one level
  --seed N          seed of the game's random generator (default 1); a seed gives the same run
  --dt S            frame time in seconds, more than 0 and at most 1 (default 1/60)
  --tries N         tries per level, 1 to 100 (default 3)
  --trace           each shot (target, aim, drag) and each kill on standard error
  --config FILE     deployment settings, `key = value` lines
  --help            show this text
)";
  }
  if (mode == Options::Mode::Sim) {
    return R"(usage: quiver sim [--seed N] [--dt S] [--size WxH] [--data-dir DIR] [--config FILE] [--font PATH] SCRIPT

Runs the whole game headless at a fixed frame time, driven by SCRIPT (a file, or - to read
standard input as lines arrive). Standard output carries only the lines of `dump`.

options:
  --seed N          seed of the game's random generator (default 1)
  --dt S            frame time in seconds, more than 0 and at most 1 (default 1/60)
  --size WxH        size of screenshots in pixels (default 1280x720)
  --data-dir DIR    keep stored settings in DIR/settings.db (default: in memory only)
  --config FILE     deployment settings, `key = value` lines
  --font PATH       font file for screenshots (default: found through fontconfig)
  --frame-stats     at the end, frame times (update) on standard error as one line
  --help            show this text

script commands (one a line; # starts a comment):
  frames N                      run N frames
  wait S                        run frames for S seconds (S/dt frames, rounded up)
  press X Y | move X Y | release X Y
                                pointer event at world coordinates, seen by the next frame
  tap NAME                      press and release on the live object NAME (2 frames)
  pause true|false              the app goes to the background / comes back
  set FIELD VALUE               write a field of Manage: integer, real, true/false or X,Y
  setting int KEY N | setting text KEY TEXT | setting delete KEY
                                write stored settings (TEXT is the rest of the line)
  spawn TEMPLATE X Y [ANGLE]    spawn a copy of a template
  load SCENE                    request a scene load
  dump                          print the state now as one line of JSON
  screenshot FILE               draw the current frame into a PNG file
)";
  }
  return R"(usage: quiver [--seed N] [--size WxH] [--data-dir DIR] [--config FILE] [--fullscreen] [--font PATH]
       quiver sim [options] SCRIPT    (see quiver sim --help)
       quiver autoplay [options]      (see quiver autoplay --help)

Opens the game in a window. Mouse or touch is the finger.

options:
  --seed N          seed of the game's random generator (default: a fresh one each launch)
  --size WxH        window size in pixels (default 1280x720)
  --data-dir DIR    folder for stored settings (default $XDG_DATA_HOME/quiver or ~/.local/share/quiver)
  --config FILE     deployment settings, `key = value` lines
  --fullscreen      start in full screen
  --font PATH       font file for text (default: found through fontconfig)
  --frame-stats     time every frame: F3 shows the figures, and the whole run's are printed
                    to standard error when the window closes
  --busy-level      (measuring) go straight to a level kept at its busiest: every archer
                    position filled, 300 arrows, 50 enemy arrows and 20 balloons in the air
  --help            show this text
)";
}

}  // namespace app
