// The balance report: `quiver balance` plays levels with the autoplayer over many seeds and two
// profiles (the bot, and a beginner with a slower aim and a spread of error), in parallel
// processes of this same program, and writes an HTML page of tables and SVG plots.
//
// Each run is one process, `quiver autoplay --levels L --seed S --tries 1 --power-ups 1
// --figures [--profile beginner]`, started with an argument vector (no shell); its figures line
// is the row. A level is played from a fresh start at that level with one of each power-up, so
// rows are independent of each other and of the order they are run in.
//
// The sweep's runs are numbered in variant, level, profile, seed order; a shard K of N plays
// the runs i with i mod N = K - 1, so each run is in one shard whatever N is, and the shards of
// a sweep take about as long as each other. A shard writes DIR/shard-K-of-N.txt: which sweep it
// is part of (levels, seeds, profiles, the plans' fingerprints, the playing program's
// fingerprint) and its rows as the runs' figures lines. A merge checks that its files are the N
// shards of one sweep, once each, and writes the report and rows of the whole sweep.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/autoplay.h"

namespace app {

struct BalanceSettings {
  int firstLevel = 1, lastLevel = 40;
  int seeds = 8;                 // seeds 1 to N
  int jobs = 0;                  // processes at once; 0: one per core
  std::string outDir;            // report.html goes here
  std::string program;           // the quiver binary; empty: this process's own
  std::vector<std::string> planFiles;  // level plan variants; empty: the built-in plan alone
  std::string writePlan;         // not empty: only write the built-in plan to this file
  int shardIndex = 0, shardCount = 0;  // play shard K of N; 0 of 0: the whole sweep
  std::vector<std::string> mergeDirs;  // not empty: merge the shards in these folders
};

/// A level plan the sweep plays: its name (the file's name, or "built-in"), its fingerprint
/// and the file its runs read it from (empty: the built-in plan, no file).
struct BalanceVariant {
  std::string name, hash, file;
};

/// One run: a level, a seed, a profile.
struct BalanceRow {
  int variant = 0;               // index into the sweep's variants
  AutoplayProfile profile = AutoplayProfile::Bot;
  std::uint64_t seed = 0;
  LevelResult result;            // result.level is the level
  std::string error;             // the run gave no figures (its process failed)
};

/// Reads a figures line (formatFigures); nullopt for anything else.
std::optional<LevelResult> parseFigures(std::string_view line);

/// The whole sweep's runs, not yet played, in variant, level, profile, seed order.
std::vector<BalanceRow> balanceRuns(const BalanceSettings& settings, int variants);

/// Plays the runs of the settings' shard (all of them outside a shard) in child processes,
/// `jobs` at once. Rows come back in the sweep's order.
std::vector<BalanceRow> runBalance(const BalanceSettings& settings, const std::vector<BalanceVariant>& variants);

/// The CSV header line and one row (no newline). A row starts with its plan's fingerprint.
std::string balanceCsvHeader();
std::string balanceCsvRow(const BalanceRow& row, const std::vector<BalanceVariant>& variants);

/// The report page.
std::string balanceReport(const std::vector<BalanceRow>& rows, const BalanceSettings& settings,
                          const std::vector<BalanceVariant>& variants);

/// `quiver balance`: runs (or merges shards), writes DIR/report.html (a shard: its shard file),
/// prints the CSV rows on `csv` when it is not null. Returns the exit status (0; 1 when the
/// report cannot be written; 2 for a bad plan file or shards that are not one whole sweep).
int runBalanceCommand(const BalanceSettings& settings, std::FILE* csv);

}  // namespace app
