/*
 * Turns level plans into text and back, and fingerprints them. Loading a file passes its text to
 * the reader, which splits it into lines and words, hands wave lines to the wave and spawn helpers
 * and builds the plan band by band. The helpers throw a reason without a position; the reader
 * catches it and adds the line number, so callers get an error string rather than an exception.
 * The writer and the reader must change together, and the fingerprint is taken from the writer's
 * output.
 */
#include "tools/balance_plan.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace app {

namespace {

using level_plan::Band;
using level_plan::Kind;
using level_plan::Plan;
using level_plan::Spawn;
using level_plan::Wave;

// What the level director has to draw from: target positions 1-16, four archers, four bosses,
// two places in its first output list. A plan that names anything else would spawn nothing.
constexpr int kFirstLevel = 1, kLastLevel = 40;
constexpr int kLastPosition = 16, kEnemies = 4, kBosses = 4, kFirstOuts = 2;
constexpr int kMaxLineLength = 400;

// A single-level band collapses, so 7 to 7 is written "7", which wholeRange reads back as the pair
// 7, 7.
std::string range(int from, int to) { return from == to ? std::to_string(from) : std::to_string(from) + "-" + std::to_string(to); }

// Both ends are written even when equal ("5-5"), because readSpawn refuses a lone number. A
// negative enemy stands for the band's own archer and is left out.
std::string spawnText(const Spawn& s) {
  std::string t = std::to_string(s.from) + "-" + std::to_string(s.to);
  if (s.enemy >= 0) t += ":" + std::to_string(s.enemy);
  return t;
}

// The whole text must be the number: "3x" fails because parsing stops before the end, and a value
// too big for int fails through ec.
std::optional<int> whole(std::string_view s, int lo, int hi) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

/// "A-B" or "A" with both in lo..hi and A <= B.
std::optional<std::pair<int, int>> wholeRange(std::string_view s, int lo, int hi) {
  // Without a dash the first substr takes the whole text and b copies a, so "5" gives 5, 5. "3-"
  // and "-3" leave one side empty, which whole refuses.
  std::size_t dash = s.find('-');
  std::optional<int> a = whole(s.substr(0, dash), lo, hi);
  std::optional<int> b = dash == std::string_view::npos ? a : whole(s.substr(dash + 1), lo, hi);
  if (!a || !b || *a > *b) return std::nullopt;
  return std::pair{*a, *b};
}

// Thrown by the parsing helpers, which don't know their line; readPlan catches it and adds the
// number.
struct Failure {
  std::string why;
};

Spawn readSpawn(std::string_view t) {
  std::size_t colon = t.find(':');
  std::optional<std::pair<int, int>> r = wholeRange(t.substr(0, colon), 1, kLastPosition);
  // wholeRange accepts a lone number, so the dash is checked for separately: "5" is refused here,
  // "5-5" passes.
  if (!r || t.substr(0, colon).find('-') == std::string_view::npos)
    throw Failure{"'" + std::string(t) + "' is not a spawn: a range of target positions F-T from 1 to " +
                  std::to_string(kLastPosition) + ", optionally :E for archer E"};
  // -1 means no archer was named; "3-7:2" becomes 3, 7, 2 and "3-7" stays 3, 7, -1.
  Spawn s{r->first, r->second, -1};
  if (colon != std::string_view::npos) {
    std::optional<int> e = whole(t.substr(colon + 1), 0, kEnemies - 1);
    if (!e) throw Failure{"'" + std::string(t) + "': the archer after ':' must be 0 to " + std::to_string(kEnemies - 1)};
    s.enemy = *e;
  }
  return s;
}

// Walks the words once with a single index: kind, boss number, spawns, then out and last. w[0] is
// the word "wave", already matched by the caller, so reading starts at 1.
Wave readWave(const std::vector<std::string>& w) {
  Wave wave;
  std::size_t i = 1;
  if (i >= w.size()) throw Failure{"a wave needs a kind: empty, enemies, boss or balloons"};
  const std::string& kind = w[i++];
  if (kind == "empty") wave.kind = Kind::Empty;
  else if (kind == "balloons") wave.kind = Kind::Balloons;
  else if (kind == "enemies") wave.kind = Kind::Enemies;
  else if (kind == "boss") {
    wave.kind = Kind::Boss;
    std::optional<int> b = i < w.size() ? whole(w[i], 0, kBosses - 1) : std::nullopt;
    if (!b) throw Failure{"a boss wave needs the boss, 0 to " + std::to_string(kBosses - 1) + ", then one spawn"};
    wave.boss = *b;
    ++i;
  } else {
    throw Failure{"unknown wave kind '" + kind + "' (empty, enemies, boss or balloons)"};
  }
  for (; i < w.size() && w[i] != "out" && w[i] != "last"; ++i) {
    if (wave.kind == Kind::Empty || wave.kind == Kind::Balloons)
      throw Failure{"a" + std::string(kind == "empty" ? "n empty" : " balloons") + " wave takes no spawns, not '" + w[i] + "'"};
    // count is also the next free slot, so this check must come before the write below or a fifth
    // spawn would land past the array.
    if (wave.count == int(wave.spawns.size())) throw Failure{"a wave has at most 4 spawns"};
    wave.spawns[std::size_t(wave.count++)] = readSpawn(w[i]);
  }
  if (wave.kind == Kind::Enemies && wave.count == 0) throw Failure{"an enemies wave needs at least one spawn"};
  if (wave.kind == Kind::Boss && wave.count != 1) throw Failure{"a boss wave has exactly one spawn"};
  if (wave.kind == Kind::Boss && wave.spawns[0].enemy >= 0) throw Failure{"a boss wave's spawn names no archer"};
  // Needed beside firstOut because 0 is a valid place: without the flag, "out 0 out 1" could not
  // be told from a single out.
  bool out = false;
  for (; i < w.size(); ++i) {
    if (w[i] == "out" && !out && !wave.last) {
      if (wave.kind != Kind::Enemies && wave.kind != Kind::Boss) throw Failure{"only a wave that spawns takes 'out'"};
      std::optional<int> n = i + 1 < w.size() ? whole(w[i + 1], 0, kFirstOuts - 1) : std::nullopt;
      if (!n) throw Failure{"'out' needs a place, 0 to " + std::to_string(kFirstOuts - 1)};
      wave.firstOut = *n;
      out = true;
      // Steps over the place number; the loop's own increment steps over "out".
      ++i;
    } else if (w[i] == "last" && !wave.last) {
      wave.last = true;
    } else {
      throw Failure{"unexpected '" + w[i] + "' (after the spawns: out N, then last)"};
    }
  }
  return wave;
}

}  // namespace

// This exact text is what planHash digests, so changing anything here, even the comment line or a
// space, changes the fingerprint of every plan.
std::string writePlan(const Plan& plan) {
  std::string s =
      "# Quiver level plan: a band of levels, then its five wave entries (quiver balance --help).\n"
      "plan 1\n";
  for (const Band& b : plan) {
    s += "band " + range(b.firstLevel, b.lastLevel) + " enemy " + std::to_string(b.enemy) + "\n";
    for (const Wave& w : b.waves) {
      s += "wave ";
      switch (w.kind) {
        case Kind::Empty: s += "empty"; break;
        case Kind::Balloons: s += "balloons"; break;
        case Kind::Enemies: s += "enemies"; break;
        case Kind::Boss: s += "boss " + std::to_string(w.boss); break;
      }
      if (w.kind == Kind::Enemies || w.kind == Kind::Boss) {
        for (int k = 0; k < w.count; ++k) s += " " + spawnText(w.spawns[std::size_t(k)]);
        // Place 0 is left implicit, so a plan read with "out 0" is written without it.
        if (w.firstOut != 0) s += " out " + std::to_string(w.firstOut);
      }
      if (w.last) s += " last";
      s += "\n";
    }
  }
  return s;
}

// waves counts the entries filled in the last band. A band's count is checked when the next band
// starts, and for the last band after the loop.
std::optional<Plan> readPlan(std::string_view text, std::string& error) {
  Plan plan;
  int lineNo = 0, bandLine = 0;
  bool header = false;
  std::size_t waves = 0;
  auto fail = [&](int line, const std::string& why) {
    error = "line " + std::to_string(line) + ": " + why;
    return std::nullopt;
  };
  std::size_t at = 0;
  try {
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(at, end - at);
      // Steps past the newline, so a text ending in one yields no extra empty line.
      at = end + 1;
      ++lineNo;
      // Measured before the comment is cut off, so a long comment counts too: 400 characters pass,
      // 401 fail.
      if (line.size() > kMaxLineLength) throw Failure{"longer than " + std::to_string(kMaxLineLength) + " characters"};
      if (std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
      std::vector<std::string> w;
      // Splitting on whitespace also drops the carriage return of a Windows line ending.
      std::istringstream in{std::string(line)};
      for (std::string t; in >> t;) w.push_back(t);
      if (w.empty()) continue;
      if (!header) {
        if (w[0] != "plan") throw Failure{"a plan file starts with 'plan 1'"};
        if (w.size() != 2 || w[1] != "1") throw Failure{"this program reads plan format 1, not 'plan " + (w.size() > 1 ? w[1] : "") + "'"};
        header = true;
        continue;
      }
      if (w[0] == "band") {
        if (!plan.empty() && waves != plan.back().waves.size())
          throw Failure{"the band of line " + std::to_string(bandLine) + " has " + std::to_string(waves) + " waves, not 5"};
        std::optional<std::pair<int, int>> levels = w.size() > 1 ? wholeRange(w[1], kFirstLevel, kLastLevel) : std::nullopt;
        if (!levels || w.size() != 4 || w[2] != "enemy")
          throw Failure{"a band is 'band A-B enemy E' with levels from 1 to 40"};
        std::optional<int> enemy = whole(w[3], 0, kEnemies - 1);
        if (!enemy) throw Failure{"the band's archer must be 0 to " + std::to_string(kEnemies - 1) + ", not '" + w[3] + "'"};
        // Forces bands to follow on without gap or overlap: after band 1-5 the next must start at
        // 6.
        const int expected = plan.empty() ? kFirstLevel : plan.back().lastLevel + 1;
        if (levels->first != expected)
          throw Failure{"the band starts at level " + std::to_string(levels->first) + "; the next band must start at " +
                        std::to_string(expected)};
        Band b{levels->first, levels->second, *enemy, {}};
        plan.push_back(b);
        bandLine = lineNo;
        waves = 0;
      } else if (w[0] == "wave") {
        if (plan.empty()) throw Failure{"a wave before the first band"};
        if (waves == plan.back().waves.size()) throw Failure{"a band has five waves; this is a sixth"};
        plan.back().waves[waves++] = readWave(w);
      } else {
        throw Failure{"unknown entry '" + w[0] + "' (band or wave)"};
      }
    }
  } catch (const Failure& f) {
    return fail(lineNo, f.why);
  }
  // From here the errors concern the whole text, and lineNo is the last line read, 0 for an empty
  // text. The order matters: plan.back() below needs at least one band.
  if (!header) return fail(lineNo, "no 'plan 1' line: not a plan file");
  if (plan.empty()) return fail(lineNo, "the plan has no bands");
  if (waves != plan.back().waves.size())
    return fail(lineNo, "the band of line " + std::to_string(bandLine) + " has " + std::to_string(waves) + " waves, not 5");
  // Starts were checked as bands were read, so the end alone is left: a plan stopping at 38
  // reports levels 39-40, one stopping at 39 reports level 40.
  if (plan.back().lastLevel != kLastLevel)
    return fail(lineNo, plan.back().lastLevel + 1 == kLastLevel
                            ? "level " + std::to_string(kLastLevel) + " has no band"
                            : "levels " + range(plan.back().lastLevel + 1, kLastLevel) + " have no band");
  return plan;
}

// Hashes the rewritten plan, not the file's bytes, so two files differing in comments or spacing
// share a fingerprint.
std::string planHash(const Plan& plan) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : writePlan(plan)) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // Sixteen digits, padded with leading zeros, and the terminator.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::optional<Plan> loadPlanFile(const std::string& path, std::string& error) {
  std::error_code ec;
  std::ifstream f(path, std::ios::binary);
  std::stringstream text;
  // The regular-file test keeps a directory, which some platforms let a stream open, from being
  // read as a plan. An empty file gets through and is refused by readPlan for its absent header.
  if (f && std::filesystem::is_regular_file(path, ec)) text << f.rdbuf();
  if (!f || f.bad() || !std::filesystem::is_regular_file(path, ec)) {
    error = "cannot read the plan file '" + path + "'";
    return std::nullopt;
  }
  std::string why;
  std::optional<Plan> plan = readPlan(text.str(), why);
  if (!plan) error = path + ": " + why;
  return plan;
}

}  // namespace app
