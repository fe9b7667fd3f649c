// The script runner's `dump`: the state of a World as one line of JSON.
//
// Keys, in order: "frame", "time", "timeScale", "scene", "manage", "objects", "settings", "log",
// "sounds", then the services' sections ("notifications", "ads", "opened") and any section a
// caller adds. Taking a dump consumes the log lines and played sounds it reports, so each
// dump lists what happened since the previous one.
//
// Floats are printed through their shortest decimal form (0.1f prints as 0.1, not
// 0.100000001490116), so dumps are short and stable from build to build.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/world.h"

namespace app {

using Json = nlohmann::ordered_json;

/// A float as a JSON number through its shortest decimal; NaN and infinities become null.
Json jsonFloat(float f);
/// A clock in seconds (game or real time), rounded to microseconds.
Json jsonClock(double seconds);

/// A top-level dump key of a later area, built from the world at each dump.
struct DumpSection {
  std::string key;
  std::function<Json(engine::World&)> build;
};

/// The sections after the base keys, in registration order: the services' own to begin with
/// (pending reminders, the ad SDK's calls and what is on screen, the addresses opened), then
/// what a caller adds. A key that is already taken (one of the base keys, or a section added
/// before) is refused, so one area cannot hide another's state.
class DumpSections {
 public:
  DumpSections();
  /// Returns false (and adds nothing) when the key is taken.
  bool add(std::string key, std::function<Json(engine::World&)> build);
  const std::vector<DumpSection>& all() const { return sections_; }

 private:
  std::vector<DumpSection> sections_;
};

/// Every field of the Manage on the object "Manage", under its own name; null when there is none.
Json dumpManage(engine::World& world);
/// The keys of a dump that taking it does not consume ("frame" to "settings"), so it can be
/// taken at any moment without changing later dumps.
Json dumpLasting(engine::World& world);
/// The whole dump.
Json dumpState(engine::World& world, const DumpSections& extra);
/// The dump as one line of text (no newline). Text that is not valid UTF-8 is replaced, never
/// an error.
std::string dumpLine(engine::World& world, const DumpSections& extra);

}  // namespace app
