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

#include "ui/start_game.h"

extern char** environ;

namespace app {

namespace fs = std::filesystem;

namespace {

const char* profileName(AutoplayProfile p) { return p == AutoplayProfile::Beginner ? "beginner" : "bot"; }

std::string fixed(double v, int digits) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

/// Runs the program with an argument vector and returns its standard output (standard error
/// is dropped: the autoplayer's notes on lost levels). nullopt when it cannot be started.
std::optional<std::string> runChild(const std::string& program, const std::vector<std::string>& args) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;  // never inherited by other children
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return std::nullopt;
  }
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n > 0) text.append(buf, std::size_t(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return text;
}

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
  int runs = 0, wins = 0;
  double time = 0, shots = 0, hits = 0, damage = 0, powerUps = 0, coins = 0;
  std::vector<double> waveSum;
  std::vector<int> waveRuns;
  double mean(double sum) const { return runs ? sum / runs : 0; }
  double wave(std::size_t i) const { return i < waveRuns.size() && waveRuns[i] ? waveSum[i] / waveRuns[i] : 0; }
};

using Aggregates = std::map<std::pair<int, int>, Aggregate>;  // (profile, level)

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
constexpr const char* kWaveColour[] = {"#4c78a8", "#f58518", "#54a24b", "#e45756", "#72b7b2", "#b279a2", "#9d755d"};

struct Series {
  std::string name, colour;
  std::vector<std::pair<double, double>> points;  // (level, value)
};
struct Guide {
  double y;
  std::string label;
};

/// A frame with axes for levels first..last along x and 0..yMax up.
class Plot {
 public:
  Plot(int first, int last, double yMax, std::string yLabel)
      : first_(first), last_(last), yMax_(yMax > 0 ? yMax : 1), yLabel_(std::move(yLabel)) {}
  double x(double level) const {
    return kLeft + (last_ == first_ ? 0.5 : (level - first_) / double(last_ - first_)) * (kW - kLeft - kRight);
  }
  double y(double v) const { return kH - kBottom - v / yMax_ * (kH - kTop - kBottom); }
  double slot() const { return (kW - kLeft - kRight) / double(last_ - first_ + 1); }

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
      s << "<polyline fill=\"none\" stroke=\"" << sr.colour << "\" stroke-width=\"2\" points=\"" << pts << "\"/>\n";
      for (auto [lv, v] : sr.points)
        s << "<circle cx=\"" << fixed(x(lv), 1) << "\" cy=\"" << fixed(y(v), 1) << "\" r=\"2.5\" fill=\"" << sr.colour
          << "\"/>";
      s << "\n<rect x=\"" << legend << "\" y=\"8\" width=\"12\" height=\"12\" fill=\"" << sr.colour << "\"/><text x=\""
        << legend + 16 << "\" y=\"18\">" << escape(sr.name) << "</text>\n";
      legend += 30 + 7.0 * double(sr.name.size());
    }
    return s.str();
  }
  static std::string end() { return "</svg>\n"; }

  static constexpr int kW = 760, kH = 300, kLeft = 56, kRight = 16, kTop = 28, kBottom = 40;

 private:
  int first_, last_;
  double yMax_;
  std::string yLabel_;
};

double niceMax(double v) {
  if (v <= 0) return 1;
  double p = std::pow(10.0, std::floor(std::log10(v)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (v <= m * p) return m * p;
  return 10 * p;
}

std::string perLevelPlot(const Aggregates& a, const BalanceSettings& st, const std::string& yLabel,
                         double (*value)(const Aggregate&), const std::vector<Guide>& guides = {},
                         bool cumulative = false, double fixedMax = 0) {
  std::vector<Series> series;
  double top = 0;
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
  for (const Guide& g : guides) top = std::max(top, cumulative ? 0 : g.y);
  Plot plot(st.firstLevel, st.lastLevel, fixedMax > 0 ? fixedMax : niceMax(top * 1.05), yLabel);
  return plot.begin() + plot.lines(series, guides) + Plot::end();
}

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
  const double w = std::max(2.0, plot.slot() * 0.7);
  for (int l = st.firstLevel; l <= st.lastLevel; ++l) {
    auto it = a.find({profile, l});
    if (it == a.end()) continue;
    double base = 0;
    for (std::size_t i = 0; i < it->second.waveSum.size(); ++i) {
      double v = it->second.wave(i);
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

}  // namespace

std::optional<LevelResult> parseFigures(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::string word;
  if (!(in >> word) || word != "figures") return std::nullopt;
  LevelResult r;
  std::map<std::string, std::string> kv;
  std::string key, value;
  while (in >> key >> value) kv[key] = value;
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

std::vector<BalanceRow> runBalance(const BalanceSettings& st) {
  std::vector<BalanceRow> rows;
  for (int l = st.firstLevel; l <= st.lastLevel; ++l)
    for (AutoplayProfile p : {AutoplayProfile::Bot, AutoplayProfile::Beginner})
      for (int s = 1; s <= st.seeds; ++s) {
        BalanceRow r;
        r.profile = p;
        r.seed = std::uint64_t(s);
        r.result.level = l;
        rows.push_back(r);
      }
  std::string program = st.program;
  if (program.empty()) {
    std::error_code ec;
    program = fs::read_symlink("/proc/self/exe", ec).string();
  }
  int jobs = st.jobs > 0 ? st.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
  jobs = std::min<int>(jobs, int(rows.size()));
  // The slowest runs (the beginner, the late levels) first, so the pool ends together.
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    auto weight = [&](const BalanceRow& r) { return int(r.profile) * 100 + r.result.level; };
    return weight(rows[x]) > weight(rows[y]);
  });
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < order.size();) {
      BalanceRow& row = rows[order[k]];
      const int level = row.result.level;
      std::vector<std::string> args{"autoplay", "--levels", std::to_string(level), "--seed",
                                    std::to_string(row.seed), "--tries", "1", "--power-ups", "1", "--figures"};
      if (row.profile == AutoplayProfile::Beginner) {
        args.push_back("--profile");
        args.push_back("beginner");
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
      if (r && r->level == level) row.result = *r;
      else row.error = "the run gave no figures";
    }
  };
  std::vector<std::thread> pool;
  for (int i = 0; i < jobs; ++i) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  return rows;
}

std::string balanceCsvHeader() {
  return "profile,level,seed,won,time,shots,hits,damage,powerups,coins,waves";
}

std::string balanceCsvRow(const BalanceRow& row) {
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

std::string balanceReport(const std::vector<BalanceRow>& rows, const BalanceSettings& st) {
  const Aggregates a = aggregate(rows);
  int failed = 0;
  for (const BalanceRow& r : rows) failed += r.error.empty() ? 0 : 1;
  const int cheap = StartGame::kCheapPrice, intense = StartGame::kIntensePrice;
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
  s << "</p>\n";

  s << "<h2>Difficulty along the levels</h2>\n"
    << perLevelPlot(a, st, "win rate (%)",
                    [](const Aggregate& g) { return g.runs ? 100.0 * g.wins / g.runs : 0.0; }, {}, false, 100)
    << perLevelPlot(a, st, "damage taken (life)", [](const Aggregate& g) { return g.mean(g.damage); });
  s << "<h2>Coins earned against prices</h2>\n"
    << perLevelPlot(a, st, "coins earned in the level", [](const Aggregate& g) { return g.mean(g.coins); },
                    {{double(cheap), "shield, life, three-arrow shot: " + std::to_string(cheap)},
                     {double(intense), "intense shooting: " + std::to_string(intense)}})
    << perLevelPlot(a, st, "coins earned, levels so far", [](const Aggregate& g) { return g.mean(g.coins); },
                    {{double(3 * cheap + intense), "one of each power-up: " + std::to_string(3 * cheap + intense)},
                     {double(10 * cheap), "ten shields: " + std::to_string(10 * cheap)}},
                    true);
  s << "<h2>Time to clear each wave</h2>\n";
  for (int p = 0; p < 2; ++p)
    s << "<h3>" << profileName(AutoplayProfile(p)) << "</h3>\n" << wavePlot(a, st, p);
  for (int p = 0; p < 2; ++p)
    s << "<h2>Levels: " << profileName(AutoplayProfile(p)) << "</h2>\n" << table(a, st, p);
  s << "</body></html>\n";
  return s.str();
}

int runBalanceCommand(const BalanceSettings& settings, std::FILE* csv) {
  std::error_code ec;
  fs::create_directories(settings.outDir, ec);
  if (!fs::is_directory(settings.outDir, ec)) {
    std::fprintf(stderr, "quiver: cannot make the folder '%s'\n", settings.outDir.c_str());
    return 1;
  }
  const auto started = std::chrono::steady_clock::now();
  std::vector<BalanceRow> rows = runBalance(settings);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const fs::path report = fs::path(settings.outDir) / "report.html";
  {
    std::ofstream f(report, std::ios::trunc);
    f << balanceReport(rows, settings);
    if (!f) {
      std::fprintf(stderr, "quiver: cannot write '%s'\n", report.string().c_str());
      return 1;
    }
  }
  if (csv) {
    std::fprintf(csv, "%s\n", balanceCsvHeader().c_str());
    for (const BalanceRow& r : rows) std::fprintf(csv, "%s\n", balanceCsvRow(r).c_str());
    if (std::fflush(csv) != 0) return 1;
  }
  int failed = 0;
  for (const BalanceRow& r : rows) failed += r.error.empty() ? 0 : 1;
  std::fprintf(stderr, "quiver: %zu runs in %.1f s; report in %s%s\n", rows.size(), seconds, report.string().c_str(),
               failed ? (" (" + std::to_string(failed) + " runs gave no figures)").c_str() : "");
  return 0;
}

}  // namespace app
