// The balance report: `quiver balance` plays levels with the autoplayer over many seeds and two
// profiles (the bot, and a beginner with a slower aim and a spread of error), in parallel
// processes of this same program, and writes an HTML page of tables and SVG plots.
//
// Each run is one process, `quiver autoplay --levels L --seed S --tries 1 --power-ups 1
// --figures [--profile beginner]`, started with an argument vector (no shell); its figures line
// is the row. A level is played from a fresh start at that level with one of each power-up, so
// rows are independent of each other and of the order they are run in.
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
};

/// One run: a level, a seed, a profile.
struct BalanceRow {
  AutoplayProfile profile = AutoplayProfile::Bot;
  std::uint64_t seed = 0;
  LevelResult result;            // result.level is the level
  std::string error;             // the run gave no figures (its process failed)
};

/// Reads a figures line (formatFigures); nullopt for anything else.
std::optional<LevelResult> parseFigures(std::string_view line);

/// Runs every level × seed × profile in child processes, `jobs` at once. Rows come back in
/// level, profile, seed order.
std::vector<BalanceRow> runBalance(const BalanceSettings& settings);

/// The CSV header line and one row (no newline).
std::string balanceCsvHeader();
std::string balanceCsvRow(const BalanceRow& row);

/// The report page.
std::string balanceReport(const std::vector<BalanceRow>& rows, const BalanceSettings& settings);

/// `quiver balance`: runs, writes DIR/report.html, prints the CSV rows on `csv` when it is not
/// null. Returns the exit status (0, or 1 when the report cannot be written).
int runBalanceCommand(const BalanceSettings& settings, std::FILE* csv);

}  // namespace app
