/*
 * Plays a grid of autoplay runs, one child process per combination of level plan, level, profile
 * and seed, and turns their figures into an HTML report, a shard file and CSV lines.
 * runBalanceCommand drives it: it settles the plans, then gets the rows either from runBalance,
 * which plays them, or from mergeShards, which reads them back from shard files. Both build the
 * row list with balanceRuns, and its fixed order is what lets a shard be cut out and later put
 * back by position alone. A run's result travels as one line of text, written by formatFigures and
 * read by parseFigures, both from a child and from a shard file. Rows that failed keep their place
 * and carry an error, so the averages can leave them out and the report can count them.
 */
#include "tools/balance.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "app/options.h"
#include "tools/balance_plan.h"
#include "ui/start_game.h"

// Handed on to posix_spawn so that a child runs with the same environment as this process.
extern char** environ;

namespace app {

namespace fs = std::filesystem;

namespace {

// These words are also file format: shardText writes them and readShard accepts only the same two,
// so a new or renamed profile has to change in both places, and in the profiles line of the shard.
const char* profileName(AutoplayProfile p) { return p == AutoplayProfile::Beginner ? "beginner" : "bot"; }

// Rounds to the given number of decimals, so fixed(12.345, 1) gives 12.3 and fixed(66.7, 0) gives
// 67. Text longer than 47 characters would be cut to the buffer.
std::string fixed(double v, int digits) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

/// Runs the program with an argument vector and returns its standard output (standard error
/// is dropped: the autoplayer's notes on lost levels). nullopt when it cannot be started.
std::optional<std::string> runChild(const std::string& program, const std::vector<std::string>& args) {
  // out[0] is the end read here, out[1] the end the child writes to. Each path out of this
  // function after pipe2 succeeds has to close both.
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;  // never inherited by other children
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The duplicate made on the child's standard output does not carry the close-on-exec flag, so it
  // survives the exec while both original pipe ends vanish in the child.
  posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The strings are all in place before any pointer to them is taken: adding one later could move
  // the others and leave argv pointing at freed memory. By convention the first argument is the
  // program itself.
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so the program must be given as a path. It reports failure
  // through its return value, not through errno.
  int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent's copy of the write end has to go before reading starts. While it stays open the
  // pipe never reports its end, and the read loop below would wait forever after the child has
  // exited.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return std::nullopt;
  }
  std::string text;
  char buf[4096];
  // Reads until the child closes its output. Draining the pipe before waiting matters: a child
  // with more output than the pipe holds would block on writing while the parent blocked on
  // waitpid. A read interrupted by a signal is tried again; any other error ends the text where it
  // is.
  for (;;) {
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n > 0) text.append(buf, std::size_t(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(out[0]);
  int status = 0;
  // Collects the child so that it does not stay behind as a zombie. Its exit status is not passed
  // on: the autoplayer also exits with 1 for a level that was played and lost, which is a normal
  // result here, so the caller judges a run by its figures line instead.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return text;
}

// Makes plan names and labels fit for HTML and SVG text. Each byte is looked at once, so the
// ampersands it writes are not escaped again, and the bytes of multi-byte UTF-8 characters pass
// through unchanged.
std::string escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// --- aggregates -------------------------------------------------------------------------------

struct Aggregate {
  // Sums over the runs of one profile on one level; mean() divides them by runs when a figure is
  // shown.
  int runs = 0, wins = 0;
  double time = 0, shots = 0, hits = 0, damage = 0, powerUps = 0, coins = 0;
  // Waves have their own run counts because a lost run may end before the later waves. With one
  // run of 6 and 5 seconds and another of 4 seconds, wave 1 averages 5 over two runs and wave 2
  // averages 5 over one. The two vectors always have the same length.
  std::vector<double> waveSum;
  std::vector<int> waveRuns;
  double mean(double sum) const { return runs ? sum / runs : 0; }
  double wave(std::size_t i) const { return i < waveRuns.size() && waveRuns[i] ? waveSum[i] / waveRuns[i] : 0; }
};

using Aggregates = std::map<std::pair<int, int>, Aggregate>;  // (profile, level)

// Groups rows by profile and level. The variant is not part of the key, so the caller must pass
// the rows of one variant at a time, as balanceReport does. A level where every run failed gets no
// entry at all, which the plots and tables treat as no runs.
Aggregates aggregate(const std::vector<BalanceRow>& rows) {
  Aggregates a;
  for (const BalanceRow& row : rows) {
    if (!row.error.empty()) continue;
    const LevelResult& r = row.result;
    Aggregate& g = a[{int(row.profile), r.level}];
    ++g.runs;
    g.wins += r.won ? 1 : 0;
    g.time += r.time;
    g.shots += r.shots;
    g.hits += r.hits;
    g.damage += r.damage;
    g.powerUps += r.powerUps;
    g.coins += r.coins;
    // Grows to the longest run seen so far; the new places start at zero, so shorter runs before
    // it have added nothing to these waves.
    if (g.waveSum.size() < r.waves.size()) {
      g.waveSum.resize(r.waves.size());
      g.waveRuns.resize(r.waves.size());
    }
    for (std::size_t i = 0; i < r.waves.size(); ++i) {
      g.waveSum[i] += r.waves[i];
      ++g.waveRuns[i];
    }
  }
  return a;
}

// --- plots ------------------------------------------------------------------------------------

constexpr const char* kProfileColour[] = {"#2b6cb0", "#dd6b20"};
// Serves both the waves of a stacked bar and the variants of a comparison. Users take the index
// modulo the length, so the eighth entry has the colour of the first.
constexpr const char* kWaveColour[] = {"#4c78a8", "#f58518", "#54a24b", "#e45756", "#72b7b2", "#b279a2", "#9d755d"};

// One line of a plot. Levels without runs have no point, and the line then joins the neighbours on
// either side.
struct Series {
  std::string name, colour;
  std::vector<std::pair<double, double>> points;  // (level, value)
  std::string dash = "";  // a dash pattern, so that lines that coincide still show
};
struct Guide {
  double y;
  std::string label;
};

/// A frame with axes for levels first..last along x and 0..yMax up.
class Plot {
 public:
  // A maximum of zero or less becomes 1, so that y() never divides by zero.
  Plot(int first, int last, double yMax, std::string yLabel)
      : first_(first), last_(last), yMax_(yMax > 0 ? yMax : 1), yLabel_(std::move(yLabel)) {}
  // Spreads the levels from edge to edge of the plot area: for levels 1 to 40, level 1 lies at 56
  // and level 40 at 744. A single level has no span to divide by and is put in the middle.
  double x(double level) const {
    return kLeft + (last_ == first_ ? 0.5 : (level - first_) / double(last_ - first_)) * (kW - kLeft - kRight);
  }
  // SVG counts y downwards, so larger values give smaller results. With a maximum of 100, the
  // value 0 lies at 260, 50 at 144 and 100 at 28.
  double y(double v) const { return kH - kBottom - v / yMax_ * (kH - kTop - kBottom); }
  // The width one level would have if all shared the plot area equally: 688 / 40 = 17.2 for levels
  // 1 to 40. wavePlot sizes its bars by it.
  double slot() const { return (kW - kLeft - kRight) / double(last_ - first_ + 1); }

  // Opens the svg element and draws everything under the data: grid, level numbers, axis titles
  // and axes. The output is only complete with the text of lines() or other shapes after it and
  // then end().
  std::string begin() const {
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kW << "\" height=\"" << kH << "\" viewBox=\"0 0 "
      << kW << ' ' << kH << "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    for (int k = 0; k <= 4; ++k) {  // horizontal grid with values
      double v = yMax_ * k / 4;
      s << "<line x1=\"" << kLeft << "\" x2=\"" << kW - kRight << "\" y1=\"" << fixed(y(v), 1) << "\" y2=\""
        << fixed(y(v), 1) << "\" stroke=\"#ddd\"/>"
        << "<text x=\"" << kLeft - 6 << "\" y=\"" << fixed(y(v) + 4, 1) << "\" text-anchor=\"end\">"
        << fixed(v, v == std::floor(v) ? 0 : 1) << "</text>\n";
    }
    // From a span of 20 on only every fifth level is numbered, besides the first: levels 1 to 40
    // show 1, 5, 10 and so on to 40.
    const int step = last_ - first_ >= 20 ? 5 : 1;
    for (int l = first_; l <= last_; ++l) {
      if (l != first_ && l % step != 0) continue;
      s << "<text x=\"" << fixed(x(l), 1) << "\" y=\"" << kH - kBottom + 15 << "\" text-anchor=\"middle\">" << l
        << "</text>";
    }
    s << "\n<text x=\"" << (kW + kLeft) / 2 << "\" y=\"" << kH - 6 << "\" text-anchor=\"middle\">level</text>"
      << "<text x=\"12\" y=\"" << kH / 2 << "\" text-anchor=\"middle\" transform=\"rotate(-90 12 " << kH / 2
      << ")\">" << escape(yLabel_) << "</text>\n"
      << "<line x1=\"" << kLeft << "\" x2=\"" << kLeft << "\" y1=\"" << kTop << "\" y2=\"" << kH - kBottom
      << "\" stroke=\"#888\"/><line x1=\"" << kLeft << "\" x2=\"" << kW - kRight << "\" y1=\"" << kH - kBottom
      << "\" y2=\"" << kH - kBottom << "\" stroke=\"#888\"/>\n";
    return s.str();
  }
  std::string lines(const std::vector<Series>& series, const std::vector<Guide>& guides = {}) const {
    std::ostringstream s;
    for (const Guide& g : guides) {
      // A guide above the top of the axis would be drawn outside the frame, so it is left out.
      // This happens in cumulative plots, where guides do not stretch the axis.
      if (g.y > yMax_) continue;
      s << "<line x1=\"" << kLeft << "\" x2=\"" << kW - kRight << "\" y1=\"" << fixed(y(g.y), 1) << "\" y2=\""
        << fixed(y(g.y), 1) << "\" stroke=\"#888\" stroke-dasharray=\"5 4\"/>"
        << "<text x=\"" << kW - kRight - 4 << "\" y=\"" << fixed(y(g.y) - 4, 1) << "\" text-anchor=\"end\" fill=\"#555\">"
        << escape(g.label) << "</text>\n";
    }
    double legend = kLeft + 10;
    for (const Series& sr : series) {
      std::string pts;
      for (auto [lv, v] : sr.points) pts += fixed(x(lv), 1) + "," + fixed(y(v), 1) + " ";
      s << "<polyline fill=\"none\" stroke=\"" << sr.colour << "\" stroke-width=\"2\""
        << (sr.dash.empty() ? "" : " stroke-dasharray=\"" + sr.dash + "\"") << " points=\"" << pts << "\"/>\n";
      for (auto [lv, v] : sr.points)
        s << "<circle cx=\"" << fixed(x(lv), 1) << "\" cy=\"" << fixed(y(v), 1) << "\" r=\"2.5\" fill=\"" << sr.colour
          << "\"/>";
      s << "\n<rect x=\"" << legend << "\" y=\"8\" width=\"12\" height=\"12\" fill=\"" << sr.colour << "\"/><text x=\""
        << legend + 16 << "\" y=\"18\">" << escape(sr.name) << "</text>\n";
      // Moves the next legend entry on by an estimate of the text width, 7 units per byte of the
      // name, plus room for the colour box: 51 units for "bot".
      legend += 30 + 7.0 * double(sr.name.size());
    }
    return s.str();
  }
  static std::string end() { return "</svg>\n"; }

  // The frame in SVG units. The margins leave a plot area of 688 by 232; the top one also holds
  // the legend and the bottom one the level numbers and the axis title.
  static constexpr int kW = 760, kH = 300, kLeft = 56, kRight = 16, kTop = 28, kBottom = 40;

 private:
  int first_, last_;
  double yMax_;
  std::string yLabel_;
};

// Rounds an axis maximum up to 1, 2, 2.5, 5 or 10 times a power of ten, so that the quarter lines
// of the grid fall on short numbers. For 63 the power is 10 and the result 100; for 21 it is 25.
// Zero or less gives 1. The last line catches a power that came out slightly low through rounding.
double niceMax(double v) {
  if (v <= 0) return 1;
  double p = std::pow(10.0, std::floor(std::log10(v)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (v <= m * p) return m * p;
  return 10 * p;
}

// Draws one line per profile over the levels, with `value` picking the figure from each aggregate.
// Cumulative plots show the running sum, to which a level without runs adds nothing. A positive
// fixedMax sets the axis outright, as for win rates, so that such plots can be compared by eye.
std::string perLevelPlot(const Aggregates& a, const BalanceSettings& st, const std::string& yLabel,
                         double (*value)(const Aggregate&), const std::vector<Guide>& guides = {},
                         bool cumulative = false, double fixedMax = 0) {
  std::vector<Series> series;
  double top = 0;
  // The loop number serves as the profile, as the index of its colour and as the first half of the
  // aggregate key, so it depends on Bot being 0 and Beginner 1.
  for (int p = 0; p < 2; ++p) {
    Series s{profileName(AutoplayProfile(p)), kProfileColour[p], {}};
    double sum = 0;
    for (int l = st.firstLevel; l <= st.lastLevel; ++l) {
      auto it = a.find({p, l});
      if (it == a.end()) continue;
      double v = value(it->second);
      sum += v;
      s.points.emplace_back(l, cumulative ? sum : v);
      top = std::max(top, cumulative ? sum : v);
    }
    series.push_back(std::move(s));
  }
  // Guides raise the axis of a plain plot so that each price line shows. In a cumulative plot they
  // do not, as a distant goal would flatten the curve; Plot::lines then drops those out of reach.
  for (const Guide& g : guides) top = std::max(top, cumulative ? 0 : g.y);
  Plot plot(st.firstLevel, st.lastLevel, fixedMax > 0 ? fixedMax : niceMax(top * 1.05), yLabel);
  return plot.begin() + plot.lines(series, guides) + Plot::end();
}

// Works in two passes over the levels: the first finds the tallest stack and the most waves, which
// the axis and the legend need, and the second draws. Each wave is averaged over the runs that
// cleared it, so a stack can mix averages over different numbers of runs.
std::string wavePlot(const Aggregates& a, const BalanceSettings& st, int profile) {
  double top = 0;
  std::size_t most = 0;
  for (int l = st.firstLevel; l <= st.lastLevel; ++l) {
    auto it = a.find({profile, l});
    if (it == a.end()) continue;
    double sum = 0;
    for (std::size_t i = 0; i < it->second.waveSum.size(); ++i) sum += it->second.wave(i);
    top = std::max(top, sum);
    most = std::max(most, it->second.waveSum.size());
  }
  Plot plot(st.firstLevel, st.lastLevel, niceMax(top * 1.05), "seconds (stacked by wave)");
  std::ostringstream s;
  s << plot.begin();
  // Bars fill 70 % of a level's slot, about 12 units for 40 levels, and are at least 2 wide so
  // they stay visible.
  const double w = std::max(2.0, plot.slot() * 0.7);
  for (int l = st.firstLevel; l <= st.lastLevel; ++l) {
    auto it = a.find({profile, l});
    if (it == a.end()) continue;
    double base = 0;
    for (std::size_t i = 0; i < it->second.waveSum.size(); ++i) {
      double v = it->second.wave(i);
      // An SVG rectangle is placed by its top edge, hence y(base + v) and the height as a
      // difference. With waves of 6 and 4 seconds the axis ends at 20: the first bar is 69.6 high
      // on the axis line, and the second, 46.4 high, stands on it with its top at 144.
      s << "<rect x=\"" << fixed(plot.x(l) - w / 2, 1) << "\" y=\"" << fixed(plot.y(base + v), 1) << "\" width=\""
        << fixed(w, 1) << "\" height=\"" << fixed(plot.y(base) - plot.y(base + v), 1) << "\" fill=\""
        << kWaveColour[i % std::size(kWaveColour)] << "\"><title>level " << l << ", wave " << i + 1 << ": "
        << fixed(v, 1) << " s</title></rect>";
      base += v;
    }
    s << '\n';
  }
  double legend = Plot::kLeft + 10;
  for (std::size_t i = 0; i < most; ++i) {
    s << "<rect x=\"" << legend << "\" y=\"8\" width=\"12\" height=\"12\" fill=\"" << kWaveColour[i % std::size(kWaveColour)]
      << "\"/><text x=\"" << legend + 16 << "\" y=\"18\">wave " << i + 1 << "</text>\n";
    legend += 70;
  }
  s << Plot::end();
  return s.str();
}

// Lists each level of the range, so a level whose runs all failed shows as "no runs" instead of
// disappearing. Rows with a win rate below 50 get the class that the report's style sheet colours;
// exactly 50 does not.
std::string table(const Aggregates& a, const BalanceSettings& st, int profile) {
  std::ostringstream s;
  s << "<table><thead><tr><th>level</th><th>runs</th><th>win rate</th><th>game time (s)</th><th>shots</th>"
       "<th>hits</th><th>damage taken</th><th>power-ups used</th><th>coins earned</th><th>waves cleared in (s)</th>"
       "</tr></thead><tbody>\n";
  for (int l = st.firstLevel; l <= st.lastLevel; ++l) {
    auto it = a.find({profile, l});
    if (it == a.end()) {
      s << "<tr><td>" << l << "</td><td colspan=\"9\">no runs</td></tr>\n";
      continue;
    }
    const Aggregate& g = it->second;
    const double rate = g.runs ? 100.0 * g.wins / g.runs : 0;
    std::string waves;
    for (std::size_t i = 0; i < g.waveSum.size(); ++i) waves += (i ? " · " : "") + fixed(g.wave(i), 1);
    s << "<tr" << (rate < 50 ? " class=\"hard\"" : "") << "><td>" << l << "</td><td>" << g.runs << "</td><td>"
      << fixed(rate, 0) << " %</td><td>" << fixed(g.mean(g.time), 1) << "</td><td>" << fixed(g.mean(g.shots), 1)
      << "</td><td>" << fixed(g.mean(g.hits), 1) << "</td><td>" << fixed(g.mean(g.damage), 1) << "</td><td>"
      << fixed(g.mean(g.powerUps), 2) << "</td><td>" << fixed(g.mean(g.coins), 1) << "</td><td>" << waves
      << "</td></tr>\n";
  }
  s << "</tbody></table>\n";
  return s.str();
}


// --- variants side by side --------------------------------------------------------------------

std::string comparePlot(const std::vector<Aggregates>& byVariant, const std::vector<BalanceVariant>& variants,
                        const BalanceSettings& st, int profile, const std::string& yLabel,
                        double (*value)(const Aggregate&), double fixedMax) {
  std::vector<Series> series;
  double top = 0;
  for (std::size_t v = 0; v < byVariant.size(); ++v) {
    // The first variant is drawn solid and the others with growing dashes, "4 3" for the second
    // and "6 4" for the third, so that a line hidden under an equal one can be told apart.
    Series s{variants[v].name, kWaveColour[v % std::size(kWaveColour)], {},
             v == 0 ? "" : std::to_string(2 + 2 * v) + " " + std::to_string(2 + v)};
    for (int l = st.firstLevel; l <= st.lastLevel; ++l) {
      auto it = byVariant[v].find({profile, l});
      if (it == byVariant[v].end()) continue;
      s.points.emplace_back(l, value(it->second));
      top = std::max(top, value(it->second));
    }
    series.push_back(std::move(s));
  }
  Plot plot(st.firstLevel, st.lastLevel, fixedMax > 0 ? fixedMax : niceMax(top * 1.05), yLabel);
  return plot.begin() + plot.lines(series) + Plot::end();
}

double winRate(const Aggregate& g) { return g.runs ? 100.0 * g.wins / g.runs : 0.0; }
double meanDamage(const Aggregate& g) { return g.mean(g.damage); }

// Gives each variant two columns per level. A variant without runs there gets one cell across
// both, which keeps the later variants under their own headings.
std::string compareTable(const std::vector<Aggregates>& byVariant, const std::vector<BalanceVariant>& variants,
                         const BalanceSettings& st, int profile) {
  std::ostringstream s;
  s << "<table><thead><tr><th>level</th>";
  for (const BalanceVariant& v : variants) s << "<th>" << escape(v.name) << ": win rate</th><th>damage taken</th>";
  s << "</tr></thead><tbody>\n";
  for (int l = st.firstLevel; l <= st.lastLevel; ++l) {
    s << "<tr><td>" << l << "</td>";
    for (const Aggregates& a : byVariant) {
      auto it = a.find({profile, l});
      if (it == a.end()) s << "<td colspan=\"2\">no runs</td>";
      else s << "<td>" << fixed(winRate(it->second), 0) << " %</td><td>" << fixed(meanDamage(it->second), 1) << "</td>";
    }
    s << "</tr>\n";
  }
  s << "</tbody></table>\n";
  return s.str();
}

// --- shards -----------------------------------------------------------------------------------

std::vector<BalanceRow> shardOf(std::vector<BalanceRow> runs, int index, int count) {
  if (count <= 0) return runs;
  std::vector<BalanceRow> part;
  for (std::size_t i = std::size_t(index - 1); i < runs.size(); i += std::size_t(count)) part.push_back(runs[i]);
  return part;
}

// The cells after the plan's hash, in the order of balanceCsvHeader. A failed run keeps its
// identity and leaves the eight figures empty, so each row has the same number of columns. Waves
// are joined by semicolons, as in 6.1;5.0, to stay within one cell.
std::string csvCells(const BalanceRow& row) {
  const LevelResult& r = row.result;
  std::string waves;
  for (double w : r.waves) waves += (waves.empty() ? "" : ";") + fixed(w, 1);
  if (!row.error.empty())
    return std::string(profileName(row.profile)) + "," + std::to_string(r.level) + "," + std::to_string(row.seed) +
           ",,,,,,,,";
  return std::string(profileName(row.profile)) + "," + std::to_string(r.level) + "," + std::to_string(row.seed) + "," +
         (r.won ? "1" : "0") + "," + fixed(r.time, 1) + "," + std::to_string(r.shots) + "," + std::to_string(r.hits) +
         "," + fixed(r.damage, 1) + "," + std::to_string(r.powerUps) + "," + std::to_string(r.coins) + "," + waves;
}

/// A fingerprint of the program that plays the runs (its file's bytes): shards played by two
/// different builds are not one sweep.
std::string programFingerprint(const std::string& program) {
  std::ifstream f(program, std::ios::binary);
  if (!f) return "";
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  char buf[1 << 16];
  // The last block is usually shorter than the buffer: read() then reports failure although
  // gcount() has bytes to process, so both are checked. The read after that yields no bytes and
  // ends the loop.
  while (f.read(buf, sizeof buf) || f.gcount() > 0) {
    for (std::streamsize i = 0; i < f.gcount(); ++i) {
      h ^= static_cast<unsigned char>(buf[i]);
      h *= 1099511628211ull;
    }
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

// mergeShards finds shard files by the start and end of this name, and compares the whole name
// with the shard number stored inside.
std::string shardFileName(int index, int count) {
  return "shard-" + std::to_string(index) + "-of-" + std::to_string(count) + ".txt";
}
std::string shardName(int index, int count) { return std::to_string(index) + "/" + std::to_string(count); }

/// Which sweep a shard is part of: everything two shards must agree on.
struct SweepRecord {
  std::string program;
  int firstLevel = 0, lastLevel = 0, seeds = 0;
  std::string profiles;
  std::vector<BalanceVariant> variants;  // name and hash (file is not part of the sweep)
  int count = 0;
  // Variants are compared in order, because a run refers to its variant by position: the same
  // plans given in another order would attach results to the wrong plan. Their file paths are left
  // out, as they may differ between machines.
  bool operator==(const SweepRecord& o) const {
    if (variants.size() != o.variants.size()) return false;
    for (std::size_t i = 0; i < variants.size(); ++i)
      if (variants[i].name != o.variants[i].name || variants[i].hash != o.variants[i].hash) return false;
    return program == o.program && firstLevel == o.firstLevel && lastLevel == o.lastLevel && seeds == o.seeds &&
           profiles == o.profiles && count == o.count;
  }
  /// What differs from `o`, for the message refusing a shard of another sweep.
  std::string differenceFrom(const SweepRecord& o) const {
    auto levels = [](const SweepRecord& r) { return std::to_string(r.firstLevel) + "-" + std::to_string(r.lastLevel); };
    if (program != o.program) return "played by another build of the program";
    if (levels(*this) != levels(o)) return "levels " + levels(*this) + ", not " + levels(o);
    if (seeds != o.seeds) return std::to_string(seeds) + " seeds, not " + std::to_string(o.seeds);
    if (profiles != o.profiles) return "profiles " + profiles + ", not " + o.profiles;
    if (count != o.count) return "one of " + std::to_string(count) + " shards, not of " + std::to_string(o.count);
    return "other level plans";
  }
};

// First line of a shard file, with the number of its format. readShard wants it letter for letter,
// so changing the number makes files written before unreadable.
constexpr const char* kShardMagic = "quiver balance shard 1";

// Writes the lines in the one order readShard accepts. Free text, such as a variant's name or a
// failure's reason, stands last on its line so that it may contain spaces. The count of runs
// before them and the closing "end" let the reader notice a file that is not whole.
std::string shardText(const SweepRecord& rec, int index, const std::vector<BalanceRow>& rows) {
  std::ostringstream s;
  s << kShardMagic << "\nprogram " << rec.program << "\nlevels " << rec.firstLevel << "-" << rec.lastLevel
    << "\nseeds " << rec.seeds << "\nprofiles " << rec.profiles << "\n";
  for (const BalanceVariant& v : rec.variants) s << "variant " << v.hash << " " << v.name << "\n";
  s << "shard " << shardName(index, rec.count) << "\nruns " << rows.size() << "\n";
  for (const BalanceRow& r : rows) {
    s << "run " << r.variant << " " << profileName(r.profile) << " " << r.result.level << " " << r.seed << " ";
    if (r.error.empty()) s << formatFigures(r.result) << "\n";
    else s << "failed " << r.error << "\n";
  }
  s << "end\n";
  return s.str();
}

struct ShardFile {
  std::string path;
  SweepRecord record;
  int index = 0;
  std::vector<BalanceRow> rows;
};

// Thrown by readShard and mergeShards when the shards cannot be used; runBalanceCommand catches
// it, prints the reason and exits with the usage status.
struct Refusal {
  std::string why;
};

// Accepts a number only if it is the whole text: "12" reads, while "12x", " 12", "+12", an empty
// text or one too large for an int do not. A minus sign is accepted, so callers check the range
// themselves.
std::optional<int> wholeNumber(std::string_view s) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

ShardFile readShard(const fs::path& path) {
  ShardFile sh;
  sh.path = path.string();
  std::ifstream file(path, std::ios::binary);
  if (!file) throw Refusal{"cannot read " + sh.path};
  std::stringstream whole;
  whole << file.rdbuf();
  const std::string text = whole.str();
  if (text.rfind(kShardMagic, 0) != 0) throw Refusal{sh.path + ": not a balance shard file"};
  // Written whole or not at all; a file cut short was not written by a shard of this program.
  if (text.size() < 5 || text.compare(text.size() - 5, 5, "\nend\n") != 0)
    throw Refusal{sh.path + ": cut short (no 'end' line): not a whole shard"};
  std::istringstream f(text);
  int lineNo = 0;
  std::string line;
  // Reads the next line, which must start with the key and a space, and returns what follows. It
  // keeps the line number for messages, so code that reads a line without it has to count the line
  // itself.
  auto next = [&](const char* key) -> std::string {
    ++lineNo;
    if (!std::getline(f, line)) throw Refusal{sh.path + ": ends early (line " + std::to_string(lineNo) + "): not a whole shard"};
    const std::string k = std::string(key) + " ";
    if (line.rfind(k, 0) != 0) throw Refusal{sh.path + ": line " + std::to_string(lineNo) + ": expected '" + key + " ...'"};
    return line.substr(k.size());
  };
  auto bad = [&](const std::string& why) { return Refusal{sh.path + ": line " + std::to_string(lineNo) + ": " + why}; };
  ++lineNo;
  if (!std::getline(f, line) || line != kShardMagic) throw Refusal{sh.path + ": not a balance shard file"};
  SweepRecord& rec = sh.record;
  rec.program = next("program");
  {
    std::string v = next("levels");
    std::size_t dash = v.find('-');
    std::optional<int> a = wholeNumber(std::string_view(v).substr(0, dash));
    std::optional<int> b = dash == std::string::npos ? std::nullopt : wholeNumber(std::string_view(v).substr(dash + 1));
    if (!a || !b || *a < 1 || *b > 40 || *a > *b) throw bad("levels must be A-B within 1-40");
    rec.firstLevel = *a;
    rec.lastLevel = *b;
  }
  std::optional<int> seeds = wholeNumber(next("seeds"));
  if (!seeds || *seeds < 1 || *seeds > 1000) throw bad("seeds must be 1 to 1000");
  rec.seeds = *seeds;
  rec.profiles = next("profiles");
  if (rec.profiles != "bot beginner") throw bad("this program's sweeps play the profiles bot beginner");
  // The number of variants is not stated, so this reads until a line is not one. That line is
  // already in `line` when the loop ends, which is why the shard line is checked from there and
  // not fetched with next().
  for (;;) {
    ++lineNo;
    if (!std::getline(f, line)) throw bad("ends early: not a whole shard");
    if (line.rfind("variant ", 0) != 0) break;
    BalanceVariant v;
    v.hash = line.substr(8, 16);
    // "variant " takes 8 characters and the hash 16, so the space is at position 24 and the name
    // starts at 25; 26 is the least length with a name that is not empty.
    if (line.size() < 26 || line[24] != ' ') throw bad("a variant is 'variant HASH NAME'");
    v.name = line.substr(25);
    rec.variants.push_back(v);
  }
  if (rec.variants.empty()) throw bad("no variant");
  if (line.rfind("shard ", 0) != 0) throw bad("expected 'shard K/N'");
  {
    std::string v = line.substr(6);
    std::size_t slash = v.find('/');
    std::optional<int> k = wholeNumber(std::string_view(v).substr(0, slash));
    std::optional<int> n = slash == std::string::npos ? std::nullopt : wholeNumber(std::string_view(v).substr(slash + 1));
    // mergeShards uses K as an index into a list of N + 1 places, so these limits must hold before
    // the shard leaves this function.
    if (!k || !n || *k < 1 || *k > *n) throw bad("expected 'shard K/N' with 1 <= K <= N");
    sh.index = *k;
    rec.count = *n;
  }
  std::optional<int> runs = wholeNumber(next("runs"));
  if (!runs || *runs < 0) throw bad("expected 'runs N'");
  for (int i = 0; i < *runs; ++i) {
    std::string v = next("run");
    std::istringstream in(v);
    BalanceRow r;
    std::string profile;
    int level = 0;
    // The variant number later indexes the variant list, so it is checked against the variants
    // read above.
    if (!(in >> r.variant >> profile >> level >> r.seed) || r.variant < 0 ||
        r.variant >= int(rec.variants.size()) || (profile != "bot" && profile != "beginner"))
      throw bad("a run is 'run VARIANT PROFILE LEVEL SEED figures ...'");
    r.profile = profile == "beginner" ? AutoplayProfile::Beginner : AutoplayProfile::Bot;
    r.result.level = level;
    std::string rest;
    std::getline(in >> std::ws, rest);
    if (rest.rfind("failed ", 0) == 0) {
      r.error = rest.substr(7);
    } else {
      std::optional<LevelResult> fig = parseFigures(rest);
      // The level stands in the line twice, before the figures and within them. Both must agree,
      // or the figures belong to another run.
      if (!fig || fig->level != level) throw bad("the run's figures do not read");
      r.result = *fig;
    }
    sh.rows.push_back(std::move(r));
  }
  ++lineNo;
  // Exactly the announced number of runs must come before this line; one run more would stand in
  // its place and be refused.
  if (!std::getline(f, line) || line != "end") throw bad("expected 'end': not a whole shard");
  return sh;
}

// Compares which run it is, not how it went, so a played row can be matched with the empty one
// from balanceRuns.
bool sameRun(const BalanceRow& a, const BalanceRow& b) {
  return a.variant == b.variant && a.profile == b.profile && a.result.level == b.result.level && a.seed == b.seed;
}

/// The shard files in the folders, checked to be the N shards of one sweep, each once. Their
/// rows in the sweep's order, with the sweep's settings and variants.
std::vector<BalanceRow> mergeShards(const std::vector<std::string>& dirs, BalanceSettings& st,
                                    std::vector<BalanceVariant>& variants) {
  std::vector<fs::path> files;
  for (const std::string& d : dirs) {
    std::error_code ec;
    if (!fs::is_directory(d, ec)) throw Refusal{"'" + d + "' is not a folder"};
    std::vector<fs::path> here;
    for (const fs::directory_entry& e : fs::directory_iterator(d, ec)) {
      const std::string name = e.path().filename().string();
      // The ending also keeps out temporary files of writeWhole, which have ".part-" and a process
      // number after ".txt".
      if (name.rfind("shard-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".txt") here.push_back(e.path());
    }
    if (ec) throw Refusal{"cannot list '" + d + "'"};
    if (here.empty()) throw Refusal{"'" + d + "' holds no shard (shard-K-of-N.txt)"};
    std::sort(here.begin(), here.end());
    files.insert(files.end(), here.begin(), here.end());
  }
  std::vector<ShardFile> shards;
  for (const fs::path& p : files) {
    ShardFile sh = readShard(p);
    if (p.filename().string() != shardFileName(sh.index, sh.record.count))
      throw Refusal{sh.path + " holds shard " + shardName(sh.index, sh.record.count) + ", not the one its name says"};
    if (!shards.empty() && !(sh.record == shards[0].record))
      throw Refusal{sh.path + " is from another sweep than " + shards[0].path + " (" +
                    sh.record.differenceFrom(shards[0].record) + ")"};
    shards.push_back(std::move(sh));
  }
  // There is at least one shard here as long as dirs is not empty, since a folder without any was
  // refused above. From now on `shards` must not grow: this reference and the pointers in byIndex
  // point into it.
  const SweepRecord& rec = shards[0].record;
  // Shards are numbered from 1, so place 0 stays unused. A place filled twice is a duplicate, and
  // one left empty is a missing shard.
  std::vector<const ShardFile*> byIndex(std::size_t(rec.count) + 1, nullptr);
  for (const ShardFile& sh : shards) {
    const ShardFile*& slot = byIndex[std::size_t(sh.index)];
    if (slot)
      throw Refusal{"shard " + shardName(sh.index, rec.count) + " given twice: " + slot->path + " and " + sh.path};
    slot = &sh;
  }
  std::vector<std::string> missing;
  for (int k = 1; k <= rec.count; ++k)
    if (!byIndex[std::size_t(k)]) missing.push_back(shardName(k, rec.count));
  if (!missing.empty()) {
    std::string list;
    for (std::size_t i = 0; i < missing.size() && i < 20; ++i) list += (i ? ", " : "") + missing[i];
    if (missing.size() > 20) list += " and " + std::to_string(missing.size() - 20) + " more";
    throw Refusal{(missing.size() == 1 ? "shard " : "shards ") + list + " missing"};
  }
  st.firstLevel = rec.firstLevel;
  st.lastLevel = rec.lastLevel;
  st.seeds = rec.seeds;
  variants = rec.variants;
  std::vector<BalanceRow> rows = balanceRuns(st, int(variants.size()));
  for (int k = 1; k <= rec.count; ++k) {
    const ShardFile& sh = *byIndex[std::size_t(k)];
    std::size_t j = 0;
    // Goes over the places shardOf would have dealt to shard k and checks each run before copying
    // it in. For shard 2 of 3 with seven runs, j = 0 goes to row 1 and j = 1 to row 4. Too few
    // runs or a wrong one is refused inside the loop, and left-over runs after it.
    for (std::size_t i = std::size_t(k - 1); i < rows.size(); i += std::size_t(rec.count), ++j) {
      if (j >= sh.rows.size() || !sameRun(sh.rows[j], rows[i]))
        throw Refusal{sh.path + ": its runs are not those of shard " + shardName(k, rec.count)};
      rows[i] = sh.rows[j];
    }
    if (j != sh.rows.size()) throw Refusal{sh.path + ": its runs are not those of shard " + shardName(k, rec.count)};
  }
  return rows;
}

/// Writes `text` to `path` whole or not at all: a shard or plan file is never seen half written,
/// even by another machine reading the same shared folder.
bool writeWhole(const fs::path& path, const std::string& text) {
  // The temporary file lies in the same folder because a rename replaces its target in one step
  // only within one file system. The process number keeps two processes on the same machine from
  // writing to the same temporary file.
  const fs::path tmp = path.string() + ".part-" + std::to_string(getpid());
  {
    // The stream's own block closes the file before the rename. Flushing first brings write
    // errors, such as a full disk, to light while the target is still untouched.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << text;
    f.flush();
    if (!f) {
      std::error_code ec;
      fs::remove(tmp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) fs::remove(tmp, ec);
  return !ec;
}

// The body of the report for one variant. The prefix goes into the headings as it is, so the
// caller must have escaped it. Prices come from StartGame, so the guide lines follow the game when
// they change.
std::string variantSections(const Aggregates& a, const BalanceSettings& st, const std::string& prefix) {
  const int cheap = StartGame::kCheapPrice, intense = StartGame::kIntensePrice;
  std::ostringstream s;
  s << "<h2>" << prefix << "Difficulty along the levels</h2>\n"
    << perLevelPlot(a, st, "win rate (%)", winRate, {}, false, 100)
    << perLevelPlot(a, st, "damage taken (life)", meanDamage);
  s << "<h2>" << prefix << "Coins earned against prices</h2>\n"
    << perLevelPlot(a, st, "coins earned in the level", [](const Aggregate& g) { return g.mean(g.coins); },
                    {{double(cheap), "shield, life, three-arrow shot: " + std::to_string(cheap)},
                     {double(intense), "intense shooting: " + std::to_string(intense)}})
    << perLevelPlot(a, st, "coins earned, levels so far", [](const Aggregate& g) { return g.mean(g.coins); },
                    {{double(3 * cheap + intense), "one of each power-up: " + std::to_string(3 * cheap + intense)},
                     {double(10 * cheap), "ten shields: " + std::to_string(10 * cheap)}},
                    true);
  s << "<h2>" << prefix << "Time to clear each wave</h2>\n";
  for (int p = 0; p < 2; ++p)
    s << "<h3>" << profileName(AutoplayProfile(p)) << "</h3>\n" << wavePlot(a, st, p);
  for (int p = 0; p < 2; ++p)
    s << "<h2>" << prefix << "Levels: " << profileName(AutoplayProfile(p)) << "</h2>\n" << table(a, st, p);
  return s.str();
}

}  // namespace

// Reads the line by key, so the order of the figures does not matter, unknown keys are ignored and
// the last of a repeated key counts. Any other line gives nullopt, which lets runBalance try it on
// each line of a child's output. The line has no count of tries, so that field stays 0.
std::optional<LevelResult> parseFigures(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::string word;
  if (!(in >> word) || word != "figures") return std::nullopt;
  LevelResult r;
  std::map<std::string, std::string> kv;
  std::string key, value;
  while (in >> key >> value) kv[key] = value;
  // The whole value must be a finite number; a missing key, trailing characters, infinity or NaN
  // make the line unreadable.
  auto num = [&](const char* k, double& out) {
    auto it = kv.find(k);
    if (it == kv.end()) return false;
    const std::string& v = it->second;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && end == v.data() + v.size() && std::isfinite(out);
  };
  double level = 0, won = 0, shots = 0, hits = 0, damage = 0, powerUps = 0, coins = 0;
  if (!num("level", level) || !num("won", won) || !num("time", r.time) || !num("shots", shots) ||
      !num("hits", hits) || !num("damage", damage) || !num("powerups", powerUps) || !num("coins", coins) ||
      !kv.count("waves"))
    return std::nullopt;
  r.level = int(level);
  r.won = won != 0;
  r.shots = int(shots);
  r.hits = int(hits);
  r.damage = float(damage);
  r.powerUps = int(powerUps);
  r.coins = int(coins);
  const std::string& w = kv["waves"];
  // A lone dash stands for no waves. Otherwise the text is split at commas: in 6.1,5.0 the first
  // piece is read from 0 to 3 and the second from 4 to 7, and b = 8 ends the loop. A trailing
  // comma leaves an empty last piece, which does not parse and refuses the line.
  if (w != "-") {
    std::size_t b = 0;
    while (b <= w.size()) {
      std::size_t e = w.find(',', b);
      if (e == std::string::npos) e = w.size();
      double v = 0;
      auto [end, ec] = std::from_chars(w.data() + b, w.data() + e, v);
      if (ec != std::errc() || end != w.data() + e) return std::nullopt;
      r.waves.push_back(v);
      b = e + 1;
    }
  }
  return r;
}

// Lists variants outermost, then levels, profiles and seeds from 1 up, each row empty but for its
// identity. One variant, 40 levels and 10 seeds give 800 rows. Changing this order changes what
// each shard holds, and mergeShards would refuse shards written before.
std::vector<BalanceRow> balanceRuns(const BalanceSettings& st, int variants) {
  std::vector<BalanceRow> rows;
  for (int v = 0; v < variants; ++v)
    for (int l = st.firstLevel; l <= st.lastLevel; ++l)
      for (AutoplayProfile p : {AutoplayProfile::Bot, AutoplayProfile::Beginner})
        for (int s = 1; s <= st.seeds; ++s) {
          BalanceRow r;
          r.variant = v;
          r.profile = p;
          r.seed = std::uint64_t(s);
          r.result.level = l;
          rows.push_back(r);
        }
  return rows;
}

std::vector<BalanceRow> runBalance(const BalanceSettings& st, const std::vector<BalanceVariant>& variants) {
  std::vector<BalanceRow> rows = shardOf(balanceRuns(st, int(variants.size())), st.shardIndex, st.shardCount);
  // A sweep cut into more shards than it has runs leaves some shards empty. Such a shard is still
  // written and needed for the merge.
  if (rows.empty()) return rows;
  std::string program = st.program;
  if (program.empty()) {
    std::error_code ec;
    // On Linux this link names the running program, so by default the runs are played by the same
    // build that collects them.
    program = fs::read_symlink("/proc/self/exe", ec).string();
  }
  // hardware_concurrency may return 0 when it does not know, hence the floor of 1. The next line
  // avoids threads that would find nothing to do.
  int jobs = st.jobs > 0 ? st.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
  jobs = std::min<int>(jobs, int(rows.size()));
  // The slowest runs (the beginner, the late levels) first, so the pool ends together.
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    // The beginner at level 1 weighs 101 and the bot at level 40 weighs 40, so all beginner runs
    // go first. Only the order of play is sorted; the rows themselves stay where they are.
    auto weight = [&](const BalanceRow& r) { return int(r.profile) * 100 + r.result.level; };  // any variant
    return weight(rows[x]) > weight(rows[y]);
  });
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // fetch_add gives each thread a different place in the order, so no two threads write the same
    // row, and the row list is not resized while they run. That is why no lock is needed.
    for (std::size_t k; (k = next.fetch_add(1)) < order.size();) {
      BalanceRow& row = rows[order[k]];
      const int level = row.result.level;
      // Each run is one level with a single try and one of each power-up; the report's
      // introduction tells the reader the same, so the two must change together.
      std::vector<std::string> args{"autoplay", "--levels", std::to_string(level), "--seed",
                                    std::to_string(row.seed), "--tries", "1", "--power-ups", "1", "--figures"};
      if (row.profile == AutoplayProfile::Beginner) {
        args.push_back("--profile");
        args.push_back("beginner");
      }
      // An empty file name means the built-in plan, which the child plays when it is given none.
      if (const std::string& plan = variants[std::size_t(row.variant)].file; !plan.empty()) {
        args.push_back("--plan");
        args.push_back(plan);
      }
      std::optional<std::string> out = runChild(program, args);
      if (!out) {
        row.error = "cannot start " + program;
        continue;
      }
      std::optional<LevelResult> r;
      std::istringstream lines(*out);
      for (std::string line; std::getline(lines, line);)
        if (auto f = parseFigures(line)) r = f;
      // The row takes the child's figures only if they are for the level asked for. Otherwise it
      // keeps the level set by balanceRuns, so a failed run can still be named in the CSV and
      // matched in a merge.
      if (r && r->level == level) row.result = *r;
      else row.error = "the run gave no figures";
    }
  };
  std::vector<std::thread> pool;
  for (int i = 0; i < jobs; ++i) pool.emplace_back(work);
  // All threads must be joined before the rows are returned, since they work on the local row list
  // and counter by reference.
  for (std::thread& t : pool) t.join();
  return rows;
}

std::string balanceCsvHeader() {
  return "plan,profile,level,seed,won,time,shots,hits,damage,powerups,coins,waves";
}

std::string balanceCsvRow(const BalanceRow& row, const std::vector<BalanceVariant>& variants) {
  return variants[std::size_t(row.variant)].hash + "," + csvCells(row);
}

// Splits the rows by variant first, then shows one variant in full or, with several, a comparison
// followed by the full sections of each. Failed runs are counted over all variants for the note at
// the top.
std::string balanceReport(const std::vector<BalanceRow>& rows, const BalanceSettings& st,
                          const std::vector<BalanceVariant>& variants) {
  std::vector<Aggregates> byVariant(variants.size());
  for (std::size_t v = 0; v < variants.size(); ++v) {
    std::vector<BalanceRow> mine;
    for (const BalanceRow& r : rows)
      if (r.variant == int(v)) mine.push_back(r);
    byVariant[v] = aggregate(mine);
  }
  int failed = 0;
  for (const BalanceRow& r : rows) failed += r.error.empty() ? 0 : 1;
  std::ostringstream s;
  s << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Quiver balance report</title>\n"
       "<style>body{font-family:sans-serif;margin:24px;color:#222;max-width:1000px}"
       "table{border-collapse:collapse;font-size:13px;margin-bottom:24px}"
       "th,td{border:1px solid #ccc;padding:3px 8px;text-align:right}th{background:#f2f2f2}"
       "tr.hard td{background:#fde8e8}h2{margin-top:32px}.note{color:#555;font-size:13px}</style>\n"
       "</head><body>\n<h1>Quiver balance report</h1>\n";
  s << "<p class=\"note\">Levels " << st.firstLevel << " to " << st.lastLevel << ", " << st.seeds
    << " seeds each (1 to " << st.seeds << "), two profiles: <b>bot</b> (the autoplayer: quick and exact) and "
       "<b>beginner</b> (a pause before each aim, a slow drag, a spread of error in angle and pull). Every run is "
       "one try from a fresh start at the level with one of each power-up. Figures are means over the runs; win "
       "rate is the share of runs won. Rows under 50 % are marked.";
  if (failed) s << " <b>" << failed << " runs gave no figures and are left out.</b>";
  s << "</p>\n<p class=\"note\">Level plan" << (variants.size() > 1 ? "s" : "") << ": ";
  for (std::size_t v = 0; v < variants.size(); ++v)
    s << (v ? ", " : "") << "<b>" << escape(variants[v].name) << "</b> (" << variants[v].hash << ")";
  s << ".</p>\n";
  if (variants.size() == 1) {
    s << variantSections(byVariant[0], st, "");
  } else {
    s << "<h2>Variants side by side</h2>\n";
    for (int p = 0; p < 2; ++p)
      s << "<h3>" << profileName(AutoplayProfile(p)) << "</h3>\n"
        << comparePlot(byVariant, variants, st, p, "win rate (%)", winRate, 100)
        << comparePlot(byVariant, variants, st, p, "damage taken (life)", meanDamage, 0)
        << compareTable(byVariant, variants, st, p);
    for (std::size_t v = 0; v < variants.size(); ++v)
      s << variantSections(byVariant[v], st, escape(variants[v].name) + ": ");
  }
  s << "</body></html>\n";
  return s.str();
}

int runBalanceCommand(const BalanceSettings& given, std::FILE* csv) {
  BalanceSettings settings = given;
  // Writing out the built-in plan is a job of its own: no run is played and no output folder is
  // made.
  if (!settings.writePlan.empty()) {
    if (!writeWhole(settings.writePlan, writePlan(level_plan::builtIn()))) {
      std::fprintf(stderr, "quiver: cannot write '%s'\n", settings.writePlan.c_str());
      return 1;
    }
    return 0;
  }
  // Every plan is read and checked before any run starts.
  std::vector<BalanceVariant> variants;
  std::vector<std::string> planTexts;
  // When merging, the variants come from the shard files, so no plan is read and the list stays
  // empty until mergeShards fills it.
  if (settings.mergeDirs.empty()) {
    // The built-in plan is played only when no plan file is given. Its empty text keeps planTexts
    // in step with variants and marks it below as needing no copy.
    if (settings.planFiles.empty()) {
      variants.push_back({"built-in", planHash(level_plan::builtIn()), ""});
      planTexts.emplace_back();
    }
    for (const std::string& file : settings.planFiles) {
      std::string error;
      std::optional<level_plan::Plan> plan = loadPlanFile(file, error);
      if (!plan) {
        std::fprintf(stderr, "quiver: %s\n", error.c_str());
        return kUsageExit;
      }
      // Named by the file's own name, not the path it was given by: the same sweep started from
      // another folder (or with absolute paths, as on a cluster) is the same sweep, page and all.
      BalanceVariant v{fs::path(file).filename().string(), planHash(*plan), ""};
      // The name takes one line of its own in a shard file, so a line break in it would make that
      // file unreadable.
      for (char& c : v.name)
        if (c == '\n' || c == '\r') c = '?';
      // Counts up until the name is free: a second hard.txt becomes "hard.txt (2)" and a third
      // "hard.txt (3)".
      for (int n = 2; std::any_of(variants.begin(), variants.end(), [&](const BalanceVariant& w) { return w.name == v.name; }); ++n)
        v.name = fs::path(file).filename().string() + " (" + std::to_string(n) + ")";  // same name, other folder
      for (const BalanceVariant& w : variants)
        if (w.hash == v.hash) {
          std::fprintf(stderr, "quiver: --plan %s is the same plan as %s\n", file.c_str(), w.name.c_str());
          return kUsageExit;
        }
      variants.push_back(v);
      planTexts.push_back(writePlan(*plan));
    }
  }
  std::error_code ec;
  // The error is not looked at here because the check that follows covers both cases: a folder
  // that already existed and one that could not be made.
  fs::create_directories(settings.outDir, ec);
  if (!fs::is_directory(settings.outDir, ec)) {
    std::fprintf(stderr, "quiver: cannot make the folder '%s'\n", settings.outDir.c_str());
    return 1;
  }
  const auto started = std::chrono::steady_clock::now();
  std::vector<BalanceRow> rows;
  if (!settings.mergeDirs.empty()) {
    try {
      rows = mergeShards(settings.mergeDirs, settings, variants);
    } catch (const Refusal& r) {
      std::fprintf(stderr, "quiver: %s\n", r.why.c_str());
      return kUsageExit;
    }
  } else {
    // The runs read each variant from a copy in the output folder, named by its fingerprint:
    // the plan cannot change under a sweep, and the folder says what was played.
    for (std::size_t v = 0; v < variants.size(); ++v) {
      // The built-in plan has no text and keeps an empty file name, which makes runBalance leave
      // out the plan argument.
      if (planTexts[v].empty()) continue;
      const fs::path copy = fs::path(settings.outDir) / ("plan-" + variants[v].hash + ".txt");
      if (!writeWhole(copy, planTexts[v])) {
        std::fprintf(stderr, "quiver: cannot write '%s'\n", copy.string().c_str());
        return 1;
      }
      variants[v].file = copy.string();
    }
    rows = runBalance(settings, variants);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  fs::path written;
  if (settings.shardCount > 0) {
    SweepRecord rec;
    std::string program = settings.program;
    // Chosen by the same rule as in runBalance, so the fingerprint is that of the program that
    // played the runs.
    if (program.empty()) program = fs::read_symlink("/proc/self/exe", ec).string();
    rec.program = programFingerprint(program);
    rec.firstLevel = settings.firstLevel;
    rec.lastLevel = settings.lastLevel;
    rec.seeds = settings.seeds;
    rec.profiles = "bot beginner";
    // The record now also holds the paths of the plan copies, but neither shardText nor the
    // comparison of records uses them.
    rec.variants = variants;
    rec.count = settings.shardCount;
    written = fs::path(settings.outDir) / shardFileName(settings.shardIndex, settings.shardCount);
    if (!writeWhole(written, shardText(rec, settings.shardIndex, rows))) {
      std::fprintf(stderr, "quiver: cannot write '%s'\n", written.string().c_str());
      return 1;
    }
  } else {
    written = fs::path(settings.outDir) / "report.html";
    std::ofstream f(written, std::ios::trunc);
    f << balanceReport(rows, settings, variants);
    if (!f) {
      std::fprintf(stderr, "quiver: cannot write '%s'\n", written.string().c_str());
      return 1;
    }
  }
  // A null csv means no CSV is wanted. When sharding, the rows are those of this shard only.
  if (csv) {
    std::fprintf(csv, "%s\n", balanceCsvHeader().c_str());
    for (const BalanceRow& r : rows) std::fprintf(csv, "%s\n", balanceCsvRow(r, variants).c_str());
    // Output to a stream is buffered, so a write error may only show when it is flushed.
    if (std::fflush(csv) != 0) return 1;
  }
  int failed = 0;
  for (const BalanceRow& r : rows) failed += r.error.empty() ? 0 : 1;
  std::fprintf(stderr, "quiver: %zu runs %s in %.1f s; %s in %s%s\n", rows.size(),
               settings.mergeDirs.empty() ? "played" : "merged", seconds,
               settings.shardCount > 0 ? "shard" : "report", written.string().c_str(),
               failed ? (" (" + std::to_string(failed) + " runs gave no figures)").c_str() : "");
  // Runs without figures are reported in the line above but do not change the exit status: the
  // report or shard was written and accounts for them.
  return 0;
}

}  // namespace app
