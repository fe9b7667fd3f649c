// Level plans as text files, so that the balance report can play variants of the plan without a
// rebuild. The game itself always plays the built-in plan; `quiver autoplay --plan FILE` (what
// the report's runs are) puts a file's plan in its place for that one process.
//
// The format, one entry a line ('#' starts a comment; blank lines are skipped):
//
//   plan 1                      the format's version, first
//   band A-B enemy E            a band of levels (or "band A") whose archers are Enemy-(E+1)
//   wave KIND ...               exactly five after each band, the entries of the wave counter
//
// KIND is `empty`, `balloons`, `enemies SPAWN...` (one to four) or `boss B SPAWN` (Boss-(B+1)
// at that spawn's position). A SPAWN is a range of target positions "F-T" (1 to 16), or
// "F-T:E" for an archer other than the band's. After the spawns, `out N` records the first
// copy in place N of the director's first output list (0 or 1), and `last` makes the wave the
// level's last. Bands run in level order and cover levels 1 to 40 once each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "enemies/level_plan.h"

namespace app {

/// The plan as a file's text (the one canonical form: reading it back gives the same plan,
/// and writing that gives the same text).
std::string writePlan(const level_plan::Plan& plan);

/// Reads a plan file's text; nullopt with `error` set to "line N: reason" when it is not one.
std::optional<level_plan::Plan> readPlan(std::string_view text, std::string& error);

/// A fingerprint of a plan (of its canonical text), as 16 hex digits.
std::string planHash(const level_plan::Plan& plan);

/// Reads a plan file; nullopt with `error` set to "FILE: line N: reason" or "cannot read FILE".
std::optional<level_plan::Plan> loadPlanFile(const std::string& path, std::string& error);

}  // namespace app
