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
  }
  const bool sim = o.mode == Options::Mode::Sim;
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
      parseSize(value(), o.width, o.height);
    } else if (name == "--data-dir") {
      o.dataDir = value();
      if (o.dataDir.empty()) throw UsageError("--data-dir needs a folder");
    } else if (name == "--config") {
      o.configPath = value();
      if (o.configPath.empty()) throw UsageError("--config needs a file");
    } else if (name == "--font") {
      o.fontPath = value();
      std::error_code ec;
      if (!std::filesystem::is_regular_file(o.fontPath, ec))
        throw UsageError("--font: no font file at '" + o.fontPath + "'");
    } else if (name == "--dt") {
      only(sim, "quiver sim");
      o.dt = parseDt(value());
    } else if (name == "--fullscreen") {
      only(!sim, "the window");
      if (hasInline) throw UsageError("--fullscreen takes no value");
      o.fullscreen = true;
    } else {
      throw UsageError("unknown option '" + name + "' (see quiver" +
                       std::string(sim ? " sim" : "") + " --help)");
    }
  }

  if (sim) {
    if (positional.empty())
      throw UsageError("sim needs a SCRIPT: a file of commands, or - for standard input");
    if (positional.size() > 1)
      throw UsageError("too many arguments: sim takes one SCRIPT, got '" + positional[1] +
                       "' after '" + positional[0] + "'");
    o.script = positional[0];
  } else if (!positional.empty()) {
    throw UsageError("unexpected argument '" + positional[0] + "' (see quiver --help)");
  }
  return o;
}

std::string helpText(Options::Mode mode) {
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

Opens the game in a window. Mouse or touch is the finger.

options:
  --seed N          seed of the game's random generator (default: a fresh one each launch)
  --size WxH        window size in pixels (default 1280x720)
  --data-dir DIR    folder for stored settings (default $XDG_DATA_HOME/quiver or ~/.local/share/quiver)
  --config FILE     deployment settings, `key = value` lines
  --fullscreen      start in full screen
  --font PATH       font file for text (default: found through fontconfig)
  --help            show this text
)";
}

}  // namespace app
