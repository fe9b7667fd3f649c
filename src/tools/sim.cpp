/*
 * Turns script text into calls on a running App and into an exit status. runScript reads the
 * stream line by line and hands each one to a ScriptRunner, whose runLine splits it into tokens,
 * checks them and then acts on the world. Input commands put events into the world's input, and
 * the frames that follow carry them into the game. With hostFrames set the runner runs no frame
 * itself, and taps are completed by the host calling frameRan. Failures travel as exceptions: a
 * ScriptError is blamed on the script line, anything else ends the run as a general error.
 */
#include "tools/sim.h"

#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/options.h"
#include "app/parse.h"
#include "engine/test_ads.h"
#include "game/manage.h"
#include "platform/sdl_screenshot.h"

namespace app {

namespace {

// Both members refer to the tokenized line: `text` is a view into it, so the line has to outlive
// its tokens, and `end` lets a command take the raw remainder of the line.
struct Token {
  std::string_view text;
  std::size_t end;  // offset just past the token in its line
};

/// Splits a line on blanks. A token that starts with '#' begins a comment to the end of the line.
std::vector<Token> tokenize(std::string_view line) {
  std::vector<Token> out;
  std::size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    // The skip above may have reached the end, so the size is tested before line[i] is read. A '#'
    // counts only here, at the start of a token: `a#b` stays one token.
    if (i >= line.size() || line[i] == '#') break;
    std::size_t b = i;
    while (i < line.size() && !blank(line[i])) ++i;
    out.push_back({line.substr(b, i - b), i});
  }
  return out;
}

// Script text in an error message: quoted, with control bytes, quotes, backslashes and bytes
// that are not UTF-8 written as escapes (so no line of a script can drive the terminal), and cut
// after kQuotedBytes bytes with the whole length said.
constexpr std::size_t kQuotedBytes = 64;

// Length of the UTF-8 sequence at s[i] if it is a well-formed, printable one (C1 controls are
// not), else 0.
std::size_t printableUtf8(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  // Bytes from 0xF5 up also pass the 0xE0 test and get 3 here, which is why the next line refuses
  // them by value. 0x80 to 0xC1 cannot begin a well-formed sequence and get 0.
  std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (n == 0 || c > 0xF4 || i + n > s.size()) return 0;
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. For
  // E2 82 AC, cp goes 0x2, 0x82, 0x20AC.
  std::uint32_t cp = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Smallest code point that needs n bytes, indexed by n. It refuses overlong forms: E0 80 80
  // decodes to 0, below 0x800.
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF, c1 = cp >= 0x80 && cp < 0xA0;
  if (cp < least[n] || cp > 0x10FFFF || surrogate || c1) return 0;
  return n;
}

std::string quoted(std::string_view s) {
  static const char* hex = "0123456789abcdef";
  std::string out = "'";
  std::size_t i = 0;
  // The limit is tested only between characters, so a sequence is never cut in half: a 4-byte one
  // starting at offset 63 is still copied whole.
  while (i < s.size() && i < kQuotedBytes) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7F) {
      if (c == '\\' || c == '\'') out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (std::size_t n = c >= 0x80 ? printableUtf8(s, i) : 0) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      // Reached by control bytes, 0x7F and bytes that printableUtf8 refused. One byte is consumed
      // at a time, so decoding starts afresh at the next: 0x1B becomes \x1b.
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
      ++i;
    }
  }
  out += "'";
  // i falls short of the size only when the loop stopped at the limit.
  if (i < s.size()) out += "... (" + std::to_string(s.size()) + " bytes)";
  return out;
}

// Parses in 64 bits and then checks the range, so 3000000000 is reported as an error instead of
// wrapping when narrowed to int.
int toInt(std::string_view s, const std::string& what) {
  std::optional<std::int64_t> v = parseInt64(s);
  if (!v || *v < INT_MIN || *v > INT_MAX)
    throw ScriptError(what + " must be a whole number, not " + quoted(s));
  return static_cast<int>(*v);
}

// The bound lies just under the largest float, about 3.4e38, so the narrowing below cannot
// overflow.
float toReal(std::string_view s, const std::string& what) {
  std::optional<double> v = parseFinite(s);
  if (!v || std::abs(*v) > 3.0e38) throw ScriptError(what + " must be a number, not " + quoted(s));
  return static_cast<float>(*v);
}

constexpr double kMaxPairPart = 1e6;

/// Writes one named field from script text; records what went wrong, if anything.
class FieldWriter : public engine::FieldVisitor {
 public:
  // The value is kept as a view, so the writer must not outlive the script line. The name is
  // copied, because error messages are built from it.
  FieldWriter(std::string_view name, std::string_view value) : name_(name), value_(value) {}
  bool found() const { return found_; }

  // The overload chosen by the field's own type decides how the text is parsed. Parsing throws
  // before the assignment, so a bad value leaves the field as it was.
  void field(const char* name, int& v) override {
    if (match(name)) v = toInt(value_, name_ + " (an integer)");
  }
  void field(const char* name, float& v) override {
    if (match(name)) v = toReal(value_, name_ + " (a real)");
  }
  void field(const char* name, bool& v) override {
    if (!match(name)) return;
    std::optional<bool> b = parseBool(value_);
    if (!b) throw ScriptError(name_ + " is a flag: true or false, not " + quoted(value_));
    v = *b;
  }
  void field(const char* name, std::string& v) override {
    if (match(name)) v = std::string(value_);
  }
  void field(const char* name, engine::Vec2& v) override {
    if (!match(name)) return;
    // The pair has to be a single token: `set FIELD 1, 2` counts three arguments and is refused
    // before it gets here.
    std::size_t comma = value_.find(',');
    auto bad = [&] {
      return ScriptError(name_ + " is a pair: X,Y with parts from -1e6 to 1e6, not " + quoted(value_));
    };
    if (comma == std::string_view::npos) throw bad();
    std::optional<double> x = parseFinite(value_.substr(0, comma));
    std::optional<double> y = parseFinite(value_.substr(comma + 1));
    // Pairs are forces and positions in world units: far beyond the world, they overflow the
    // speeds and poses worked out from them.
    if (!x || !y || std::abs(*x) > kMaxPairPart || std::abs(*y) > kMaxPairPart) throw bad();
    v = {static_cast<float>(*x), static_cast<float>(*y)};
  }
  // These types still go through match(), so the script is told that the field cannot be set, not
  // that it does not exist.
  void field(const char* name, engine::Vec3&) override { refuse(name, "a position"); }
  void field(const char* name, engine::ObjectRef&) override { refuse(name, "an object reference"); }
  void field(const char* name, engine::AnyComponentRef&) override {
    refuse(name, "a component reference");
  }
  void field(const char* name, engine::TemplateRef&) override { refuse(name, "a template reference"); }
  void field(const char* name, std::vector<engine::ObjectRef>&) override { refuse(name, "a list"); }
  void field(const char* name, std::vector<engine::TemplateRef>&) override { refuse(name, "a list"); }

 private:
  // Takes the first field of that name and ignores later ones. found_ is set before the value is
  // parsed, so it means that the name exists, not that the write succeeded.
  bool match(const char* name) {
    if (found_ || name_ != name) return false;
    found_ = true;
    return true;
  }
  void refuse(const char* name, const char* kind) {
    if (match(name)) throw ScriptError(name_ + " is " + kind + " and cannot be set from a script");
  }
  std::string name_;
  std::string_view value_;
  bool found_ = false;
};

}  // namespace

void setHeadlessEnvironment() {
  // The final 0 makes setenv keep a value that is already set. These have to be in place before
  // SDL starts its video and audio, which is when it picks the drivers.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
}

ScriptRunner::ScriptRunner(App& app, SimSettings settings, std::FILE* out)
    : app_(app), settings_(std::move(settings)), out_(out) {
  if (settings_.frameStats) stats_ = std::make_unique<platform::FrameStats>();
}

void ScriptRunner::runFrames(std::int64_t n) {
  // Refused even for a count of 0, so a script gets the same answer whatever number it gives.
  if (settings_.hostFrames) throw ScriptError("the page runs its own frames: wait in the test instead");
  engine::World& world = app_.world();
  // A quit is looked for before each frame, so a long count ends early without an error; runScript
  // then reports it at the next line it reads.
  for (std::int64_t i = 0; i < n && !world.quitRequested(); ++i) {
    // Wall-clock time goes to standard error alone: nothing of it reaches the game or a dump.
    const auto start = stats_ ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    // The clock is already running, so the time this hook takes is part of the frame's figure.
    if (settings_.beforeFrame) settings_.beforeFrame(world);
    world.frame(settings_.dt);
    ++frames_;
    if (stats_)
      stats_->add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(), 0, 0);
  }
}

void ScriptRunner::frameRan() {
  ++frames_;
  // Pushed after the host's frame has run, so that frame sees the press alone and the next one
  // sees the release. The list is then emptied, so each tap is released once.
  for (const engine::Vec2& at : releases_) app_.world().input().pushRelease(at);
  releases_.clear();
}

std::string ScriptRunner::dumpText() { return dumpLine(app_.world(), dumpSections_); }

// Press and release are kept in separate frames, so the game sees the finger down for one whole
// frame. Without hostFrames a tap therefore advances the game by two frames, or fewer if it quits.
void ScriptRunner::tap(engine::Vec2 at) {
  engine::World& world = app_.world();
  world.input().pushPress(at);
  if (settings_.hostFrames) {
    releases_.push_back(at);
    return;
  }
  runFrames(1);
  world.input().pushRelease(at);
  runFrames(1);
}

void ScriptRunner::printDump() {
  std::string line = dumpLine(app_.world(), dumpSections_);
  line.push_back('\n');
  // A short write or a failed flush throws a plain runtime_error, not a ScriptError, so runScript
  // returns 1 and does not blame the script line.
  if (std::fwrite(line.data(), 1, line.size(), out_) != line.size() || std::fflush(out_) != 0)
    throw std::runtime_error("cannot write to standard output");
}

void ScriptRunner::runLine(std::string_view line) {
  std::vector<Token> t = tokenize(line);
  if (t.empty()) return;
  engine::World& world = app_.world();
  const std::string_view cmd = t[0].text;
  // The command word is not counted, so arguments are t[1] to t[args].
  const std::size_t args = t.size() - 1;
  auto arity = [&](std::size_t lo, std::size_t hi, const char* usage) {
    if (args < lo || args > hi)
      throw ScriptError(std::string(args < lo ? "missing arguments" : "too many arguments") +
                        ": usage: " + usage);
  };
  // Reads t[i] and t[i + 1] unchecked, so arity() has to be called first.
  auto point = [&](std::size_t i) {
    return engine::Vec2{toReal(t[i].text, "X"), toReal(t[i + 1].text, "Y")};
  };

  if (cmd == "frames") {
    arity(1, 1, "frames N");
    std::optional<std::int64_t> n = parseInt64(t[1].text);
    if (!n || *n < 0 || *n > kMaxFrames)
      throw ScriptError("frames needs a count from 0 to " + std::to_string(kMaxFrames) + ", not " +
                        quoted(t[1].text));
    runFrames(*n);
  } else if (cmd == "wait") {
    arity(1, 1, "wait S");
    std::optional<double> s = parseFinite(t[1].text);
    if (!s || *s < 0) throw ScriptError("wait needs seconds, 0 or more, not " + quoted(t[1].text));
    // S/dt rounded up; a quotient that is whole but for rounding (0.5 / (1/60)) stays whole.
    double q = *s / settings_.dt;
    // Half a second at 1/60 may give 30.000000000000004, which a bare ceil would turn into 31
    // frames; the tolerance brings it back to 30. `wait 0.51` gives 30.6 and runs 31. The
    // tolerance grows with q, as the rounding error does.
    double n = std::ceil(q - 1e-9 * std::max(1.0, q));
    // Not "n > max": a tiny dt makes q infinite and n NaN, which no comparison catches.
    if (!(n <= double(kMaxFrames)))
      throw ScriptError("wait asks for more than " + std::to_string(kMaxFrames) + " frames");
    runFrames(static_cast<std::int64_t>(std::max(0.0, n)));
  } else if (cmd == "press" || cmd == "move" || cmd == "release") {
    arity(2, 2, "press|move|release X Y");
    // Unlike `tap`, these run no frame, so a script needs `frames` or `wait` between a press and
    // its release for them to fall in different frames.
    engine::Vec2 at = point(1);
    if (cmd == "press") world.input().pushPress(at);
    else if (cmd == "move") world.input().pushMove(at);
    else world.input().pushRelease(at);
  } else if (cmd == "tap") {
    arity(1, 1, "tap NAME");
    engine::Object* o = world.find(t[1].text);
    if (!o) throw ScriptError("tap: no live object named " + quoted(t[1].text));
    // The position is taken once: the release goes to the same point even if the object moves
    // during the frame between.
    tap(o->position().xy());
  } else if (cmd == "key") {
    arity(1, 1, "key Escape");
    if (t[1].text != "Escape") throw ScriptError("key knows Escape (the back key), not " + quoted(t[1].text));
    world.input().pushKey(engine::Key::Back);
  } else if (cmd == "pause") {
    arity(1, 1, "pause true|false");
    std::optional<bool> p = parseBool(t[1].text);
    if (!p) throw ScriptError("pause needs true or false, not " + quoted(t[1].text));
    world.postPause(*p);
  } else if (cmd == "set") {
    arity(2, 2, "set FIELD VALUE");
    ::Manage* manage = engine::findComponent<::Manage>(world, "Manage");
    if (!manage) throw ScriptError("set: there is no live object \"Manage\" with a Manage component");
    FieldWriter writer(t[1].text, t[2].text);
    // Manage presents its fields to the writer, which changes the one whose name matches. An
    // unsuitable value throws from inside this call.
    manage->fields(writer);
    if (!writer.found()) throw ScriptError("set: Manage has no field " + quoted(t[1].text));
  } else if (cmd == "setting") {
    // The argument count depends on the kind, so only the presence of t[1] is checked here and
    // each branch checks the rest.
    if (args < 1) throw ScriptError("missing arguments: usage: setting int|text|delete KEY ...");
    std::string_view kind = t[1].text;
    if (kind == "int") {
      arity(3, 3, "setting int KEY N");
      world.settings().setInt(t[2].text, toInt(t[3].text, "the value of setting int"));
    } else if (kind == "text") {
      // No upper limit, since the text may hold blanks. With nothing after KEY, the empty text is
      // stored.
      if (args < 2) throw ScriptError("missing arguments: usage: setting text KEY TEXT");
      // TEXT is the rest of the line after KEY, '#' included, without the blanks around it.
      std::string_view rest = line.substr(t[2].end);
      std::size_t b = rest.find_first_not_of(" \t");
      rest = b == std::string_view::npos ? std::string_view{} : rest.substr(b);
      while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t'))
        rest.remove_suffix(1);
      world.settings().setText(t[2].text, rest);
    } else if (kind == "delete") {
      arity(2, 2, "setting delete KEY");
      world.settings().remove(t[2].text);
    } else {
      throw ScriptError("setting needs int, text or delete, not " + quoted(kind));
    }
  } else if (cmd == "spawn") {
    arity(3, 4, "spawn TEMPLATE X Y [ANGLE]");
    engine::TemplateRef tpl = world.findTemplate(t[1].text);
    if (!tpl) throw ScriptError("spawn: no template named " + quoted(t[1].text));
    engine::Vec2 at = point(2);
    float angle = args == 4 ? toReal(t[4].text, "ANGLE") : 0.0f;
    world.spawn(tpl, engine::Vec3(at, 0), angle);
  } else if (cmd == "load") {
    arity(1, 1, "load SCENE");
    if (!world.hasScene(t[1].text)) throw ScriptError("load: no scene named " + quoted(t[1].text));
    world.loadScene(t[1].text);
  } else if (cmd == "ad") {
    // The test-mode ad SDK's controls; they act at the next frame, after what was asked before.
    auto* sdk = dynamic_cast<engine::TestAdSdk*>(&world.ads());
    // The cast gives null when the world runs with another ad SDK.
    if (!sdk) throw ScriptError("ad: the ad SDK of this run takes no test commands");
    if (args < 1) throw ScriptError("missing arguments: usage: ad fill|fail-show on|off, ad close, ad reward");
    std::string_view what = t[1].text;
    auto onOff = [&](const char* usage) {
      // Checked before t[2] is read, since `ad fill` alone has no such token.
      arity(2, 2, usage);
      if (t[2].text == "on") return true;
      if (t[2].text == "off") return false;
      throw ScriptError(std::string(usage) + ": on or off, not " + quoted(t[2].text));
    };
    if (what == "fill") {
      sdk->setFill(onOff("ad fill on|off"));
    } else if (what == "fail-show") {
      sdk->setFailShow(onOff("ad fail-show on|off"));
    } else if (what == "close") {
      arity(1, 1, "ad close");
      sdk->closeFullScreen();
    } else if (what == "reward") {
      arity(1, 1, "ad reward");
      sdk->earnReward();
    } else {
      throw ScriptError("ad needs fill, fail-show, close or reward, not " + quoted(what));
    }
  } else if (cmd == "dump") {
    arity(0, 0, "dump");
    printDump();
  } else if (cmd == "screenshot") {
    // The file name is one token, so a path with blanks in it cannot be given.
    arity(1, 1, "screenshot FILE");
    if (settings_.hostFrames) throw ScriptError("the page draws its own frames: take the screenshot from the browser");
    std::string error;
    if (!platform::saveScreenshot(world, std::string(t[1].text), settings_.width, settings_.height,
                                  settings_.fontPath, &error))
      throw ScriptError("screenshot " + quoted(t[1].text) + " failed: " +
                        (error.empty() ? std::string("unknown error") : error));
  } else {
    throw ScriptError("unknown command " + quoted(cmd));
  }
}

int runScript(App& app, const SimSettings& settings, std::istream& in, const std::string& scriptName,
              std::FILE* out) {
  ScriptRunner runner(app, settings, out);
  // Declared after runner and so destroyed before it, which keeps the reference valid on each
  // return path.
  struct StatsAtEnd {  // printed however the run ends
    const ScriptRunner& r;
    ~StatsAtEnd() {
      if (const platform::FrameStats* s = r.frameStats()) std::fprintf(stderr, "%s\n", s->line().c_str());
    }
  } statsAtEnd{runner};
  std::string line;
  std::uint64_t lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // Tested after a line has been read, so a quit caused by the script's last line brings no
    // message.
    if (app.world().quitRequested()) {
      // The player quit: as in the window, the game is over and nothing more happens.
      std::fprintf(stderr, "%s:%llu: the game was quit; the rest of the script is not run\n",
                   scriptName.c_str(), static_cast<unsigned long long>(lineNo));
      break;
    }
    // A byte-order mark that an editor put at the start of the file.
    if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    // ScriptError is itself a std::exception, so its handler has to come first; otherwise bad
    // lines would end with status 1 and lose their line number.
    try {
      runner.runLine(line);
    } catch (const ScriptError& e) {
      std::fprintf(stderr, "%s:%llu: %s\n", scriptName.c_str(),
                   static_cast<unsigned long long>(lineNo), e.what());
      return kUsageExit;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quiver: %s\n", e.what());
      return 1;
    }
  }
  // Reached at the end of the script or after a quit, but not after an error, which returns from
  // the loop. A world that is already paused is left alone.
  if (app.world().quitRequested() && !app.world().paused()) {
    // As the window does when it closes: quitting is going to the background for good, and one
    // last frame delivers that (so reminders are scheduled).
    app.world().postPause(true);
    // The zero step lets the posted pause be handled without advancing game time. It goes straight
    // to the world, so it is not counted in framesRun().
    app.world().frame(0.0);
  }
  // getline ends the loop alike at the end of the input and on a read error; bad() tells the two
  // apart.
  if (in.bad()) {
    std::fprintf(stderr, "quiver: cannot read script %s\n", scriptName.c_str());
    return 1;
  }
  return 0;
}

}  // namespace app
