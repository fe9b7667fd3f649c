/*
 * Turns the command line into one Options value, or throws UsageError with a message that names
 * the bad argument, and holds the help text of the commands. A command word in first place fixes
 * the mode, a loop then reads options and gathers the remaining words, and a last block checks how
 * they fit together for that mode. The mode decides which options pass, so it is settled before
 * the loop and stays put afterwards. The small parsers at the top turn text into numbers and check
 * ranges before a value is stored. --help ends the parse early with the mode already set, which is
 * what helpText needs to pick its text.
 */
#include "app/options.h"

#include "app/parse.h"

#include <cctype>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>

namespace app {

namespace {

// A seed may use the whole unsigned 64-bit range, so it cannot go through wholeIn, which reads a
// signed 64-bit number and returns an int.
std::uint64_t parseSeed(const std::string& v) {
  std::optional<std::uint64_t> seed = parseWhole<std::uint64_t>(v);
  if (!seed) throw UsageError("--seed needs a whole number from 0 to 18446744073709551615, not '" + v + "'");
  return *seed;
}

double parseDt(const std::string& v) {
  std::optional<double> dt = parseFinite(v);
  // Zero is refused and kMaxDt itself is accepted. The emptiness test comes first because the
  // other two read the value. The message writes the upper limit out as 1, so a change of kMaxDt
  // has to be carried into the text by hand.
  if (!dt || *dt <= 0 || *dt > Options::kMaxDt)
    throw UsageError("--dt needs a frame time in seconds, more than 0 and at most 1, not '" + v +
                     "'");
  return *dt;
}

/// A whole number from lo to hi written as the entire string, or nothing.
std::optional<int> wholeIn(std::string_view s, int lo, int hi) {
  std::optional<std::int64_t> v = parseInt64(s);
  // The range is tested while the number is still 64 bits wide. A value that passes lies between
  // two ints, so the cast below cannot lose anything; casting first could wrap a huge number into
  // the range.
  if (!v || *v < lo || *v > hi) return std::nullopt;
  return static_cast<int>(*v);
}

void parseLevels(const std::string& v, int& first, int& last) {
  // One builder for the error, so that a malformed number, a level out of range and a reversed
  // range give the same message.
  auto bad = [&] {
    return UsageError("--levels needs A-B (or one level N), levels from 1 to " +
                      std::to_string(Options::kLastLevel) + " with A at most B, not '" + v + "'");
  };
  // The first dash splits the text. "3-12" gives a = 3 and b = 12. "7" has no dash, so substr(0,
  // npos) takes the whole text and b copies a, giving 7 to 7. "3-5-7" fails, because "5-7" is not
  // one whole number.
  const std::size_t dash = v.find('-');
  std::optional<int> a = wholeIn(std::string_view(v).substr(0, dash), 1, Options::kLastLevel);
  std::optional<int> b = dash == std::string::npos
                             ? a
                             : wholeIn(std::string_view(v).substr(dash + 1), 1, Options::kLastLevel);
  // Both ends must exist before they are compared; the short-circuit keeps *a and *b from being
  // read when empty. Equal ends pass, so "7-7" means the same as "7".
  if (!a || !b || *a > *b) throw bad();
  first = *a;
  last = *b;
}

void parseSize(const std::string& v, int& w, int& h) {
  // The app:: is needed: inside this function the plain name finds the three-argument parseSize of
  // the unnamed namespace, which hides the two-argument one outside it.
  std::optional<std::pair<int, int>> size = app::parseSize(v, Options::kMaxSide);
  if (!size)
    throw UsageError("--size needs WIDTHxHEIGHT in pixels, each from 1 to " + std::to_string(Options::kMaxSide) +
                     ", not '" + v + "'");
  w = size->first;
  h = size->second;
}

}  // namespace

// Expects the arguments without the program name, since args[0] is compared with the command
// words. A command word counts in first place and nowhere else: in "--seed 5 sim" the word sim is
// an ordinary positional argument and does not change the mode.
Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  // Index of the first argument still to be read; it moves past the command word, and past a
  // notifications subcommand, before the loop takes over.
  std::size_t i = 0;
  if (!args.empty() && args[0] == "sim") {
    o.mode = Options::Mode::Sim;
    i = 1;
  } else if (!args.empty() && args[0] == "autoplay") {
    o.mode = Options::Mode::Autoplay;
    i = 1;
  } else if (!args.empty() && args[0] == "notifications") {
    o.mode = Options::Mode::Notifications;
    i = 1;
    // The subcommand is taken here when it directly follows the command word. In "notifications
    // --data-dir D deliver" the word deliver ends up among the positional arguments instead and is
    // refused after the loop. Having it settled before the loop also lets --all test for it.
    if (i < args.size() && (args[i] == "deliver" || args[i] == "install-timer" || args[i] == "list"))
      o.notificationsCommand = args[i++];
  } else if (!args.empty() && args[0] == "balance") {
    o.mode = Options::Mode::Balance;
    i = 1;
  } else if (!args.empty() && args[0] == "replay") {
    o.mode = Options::Mode::Replay;
    i = 1;
  }
  const bool sim = o.mode == Options::Mode::Sim;
  const bool autoplay = o.mode == Options::Mode::Autoplay;
  const bool window = o.mode == Options::Mode::Window;
  const bool reminders = o.mode == Options::Mode::Notifications;
  const bool replay = o.mode == Options::Mode::Replay;
  const bool balance = o.mode == Options::Mode::Balance;
  // Each name carries its own leading space so that it can follow "quiver" in a message; for the
  // window it is empty and the message reads "quiver --help".
  const char* here = sim        ? " sim"
                     : autoplay ? " autoplay"
                     : reminders ? " notifications"
                     : replay   ? " replay"
                     : balance  ? " balance"
                                : "";
  // Words that are not options are kept in order and judged after the loop, because their meaning
  // can depend on an option that comes later, such as folders written before --merge.
  std::vector<std::string> positional;
  bool optionsEnded = false;

  // The index also moves inside the body: value() steps over the argument it consumes, so the loop
  // does not see an option's value as an argument of its own.
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is a positional argument, which sim takes as standard input. The size test also
    // catches an empty argument before arg[0] is looked at.
    if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    // The first "--" is dropped and everything after it is positional, even with a leading dash:
    // "sim -- -x" runs a script called -x. A second "--" is then a plain word.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Returns before the checks after the loop, so "sim --help" works without a SCRIPT. Arguments
    // to its left have already been checked, so an unknown option ahead of --help still throws.
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      return o;
    }
    // "--name value" or "--name=value".
    std::string name = arg, inlineValue;
    bool hasInline = false;
    // Splits at the first '=', so the value may contain more of them: "--config=a=b" gives the
    // name --config and the value "a=b". With a single dash nothing is split and the whole
    // argument stays the name.
    if (std::size_t eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
      hasInline = true;
    }
    // Call this at most once per option: without an inline value each call consumes another
    // argument. The next argument is taken whatever it looks like, so "--out --csv" makes "--csv"
    // the folder. "--out=" counts as having a value, an empty one, which is why the path options
    // test for empty themselves.
    auto value = [&]() -> std::string {
      if (hasInline) return inlineValue;
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      return args[++i];
    };
    // Called ahead of value() in the branches below, so an option given to the wrong command is
    // reported as such rather than as a missing or bad value.
    auto only = [&](bool allowed, const char* where) {
      if (!allowed) throw UsageError(name + " is only for " + where + " (see quiver --help)");
    };

    // These three commands are held to lists of their own before the chain below runs, because
    // several branches there test for autoplay alone or for no mode at all: --demo-services would
    // otherwise pass for notifications, and --seed for balance. A new option for one of these
    // commands has to be added to its list as well as to the chain.
    if (reminders && name != "--data-dir" && name != "--all")
      throw UsageError("unknown option '" + name + "' (see quiver notifications --help)");
    if (replay && name != "--headless" && name != "--size" && name != "--fullscreen" && name != "--font")
      throw UsageError(name + " is not for quiver replay: the replay holds its seed and settings (see quiver replay --help)");
    if (balance && name != "--levels" && name != "--seeds" && name != "--out" && name != "--csv" &&
        name != "--jobs" && name != "--plan" && name != "--write-plan" && name != "--shard" && name != "--merge")
      throw UsageError("unknown option '" + name + "' (see quiver balance --help)");
    // Reads the value and checks it against lo and hi, both included. The text is kept in v
    // because the error quotes it, and a second call of value() would move on to the next
    // argument.
    auto count = [&](int lo, int hi) {
      const std::string v = value();
      std::optional<int> n = wholeIn(v, lo, hi);
      if (!n)
        throw UsageError(name + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                         ", not '" + v + "'");
      return *n;
    };
    // Refuses "--csv=no" instead of ignoring the part after '=', which would switch on what the
    // user meant to switch off.
    auto flag = [&](bool& f) {
      if (hasInline) throw UsageError(name + " takes no value");
      f = true;
    };
    if (name == "--seeds") {
      only(balance, "quiver balance");
      o.seeds = count(1, Options::kMaxSeeds);
      // Records that the option was typed, whatever number it carried, so that --merge can refuse
      // it even when the number equals the default.
      o.seedsGiven = true;
    } else if (name == "--out") {
      only(balance, "quiver balance");
      o.outDir = value();
      if (o.outDir.empty()) throw UsageError("--out needs a folder");
    } else if (name == "--csv") {
      only(balance, "quiver balance");
      flag(o.csv);
    } else if (name == "--jobs") {
      only(balance, "quiver balance");
      o.jobs = count(1, Options::kMaxJobs);
    } else if (name == "--plan") {
      only(balance || autoplay, "quiver balance and quiver autoplay");
      // Autoplay plays a single plan, so a second --plan is an error there rather than a
      // replacement; balance collects them in the order given.
      if (autoplay && !o.planFiles.empty()) throw UsageError("quiver autoplay plays one --plan");
      // Tested before the push, so exactly kMaxPlans files fit and the next one throws.
      if (int(o.planFiles.size()) == Options::kMaxPlans)
        throw UsageError("at most " + std::to_string(Options::kMaxPlans) + " --plan variants");
      o.planFiles.push_back(value());
      if (o.planFiles.back().empty()) throw UsageError("--plan needs a file");
    } else if (name == "--write-plan") {
      only(balance, "quiver balance");
      o.writePlan = value();
      if (o.writePlan.empty()) throw UsageError("--write-plan needs a file");
    } else if (name == "--shard") {
      only(balance, "quiver balance");
      const std::string v = value();
      const std::size_t slash = v.find('/');
      // N is read first because it is the upper limit for K. "2/8" gives n = 8 and then k = 2;
      // "9/8" gives n = 8 but no k. When the slash is missing or N is bad, k stays empty too, so
      // the one test below covers all these cases.
      std::optional<int> n = slash == std::string::npos ? std::nullopt : wholeIn(v.substr(slash + 1), 1, Options::kMaxShards);
      std::optional<int> k = n ? wholeIn(v.substr(0, slash), 1, *n) : std::nullopt;
      if (!k)
        throw UsageError("--shard needs K/N: part K of N, 1 <= K <= N <= " + std::to_string(Options::kMaxShards) +
                         ", not '" + v + "'");
      // The index is kept as typed, counting from 1. The count is at least 1 here, which lets the
      // checks after the loop treat a nonzero shardCount as "--shard was given".
      o.shardIndex = *k;
      o.shardCount = *n;
    } else if (name == "--merge") {
      only(balance, "quiver balance");
      flag(o.merge);
    } else if (name == "--profile") {
      only(autoplay, "quiver autoplay");
      const std::string v = value();
      if (v != "bot" && v != "beginner") throw UsageError("--profile needs bot or beginner, not '" + v + "'");
      // Assigned from the comparison rather than just set to true, so a later "--profile bot"
      // undoes an earlier "--profile beginner".
      o.beginner = v == "beginner";
    } else if (name == "--power-ups") {
      only(autoplay, "quiver autoplay");
      // Zero is allowed here, unlike the counts of seeds, jobs and tries, which start at 1.
      o.powerUps = count(0, Options::kMaxPowerUps);
    } else if (name == "--figures") {
      only(autoplay, "quiver autoplay");
      flag(o.figures);
    } else if (name == "--headless") {
      only(replay, "quiver replay");
      if (hasInline) throw UsageError("--headless takes no value");
      o.headless = true;
    } else if (name == "--seed") {
      // No mode test is needed: the lists above have already turned away notifications, replay and
      // balance, which leaves the window, sim and autoplay.
      o.seed = parseSeed(value());
    } else if (name == "--size") {
      // Autoplay is the one command left to refuse at this point: notifications and balance were
      // stopped by their lists, and replay accepts --size.
      only(!autoplay, "the window and quiver sim");
      // Three arguments select the local parseSize, which writes both sides after the whole text
      // has been accepted.
      parseSize(value(), o.width, o.height);
      o.sizeGiven = true;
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
      // With an error_code the check returns false on a file system error instead of throwing
      // filesystem_error, so a missing file, a folder and an unreadable path all end in the same
      // UsageError. The --config path above is not looked up here; it is just stored.
      std::error_code ec;
      if (!std::filesystem::is_regular_file(o.fontPath, ec))
        throw UsageError("--font: no font file at '" + o.fontPath + "'");
    } else if (name == "--dt") {
      // Excluding the window is enough, since the commands with lists of their own do not have
      // --dt on them.
      only(!window, "quiver sim and quiver autoplay");
      o.dt = parseDt(value());
    } else if (name == "--levels") {
      only(autoplay || balance, "quiver autoplay and quiver balance");
      // A single level sets both ends, so "--levels 7" replaces the default last level too.
      parseLevels(value(), o.firstLevel, o.lastLevel);
      o.levelsGiven = true;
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
    } else if (name == "--lang") {
      only(window || sim, "the window and quiver sim");
      o.lang = value();
      if (o.lang != "en" && o.lang != "tr")
        throw UsageError("--lang needs en or tr, not '" + o.lang + "'");
    } else if (name == "--all") {
      // Relies on the subcommand having been read before the loop; "notifications --all" without
      // deliver is refused.
      only(reminders && o.notificationsCommand == "deliver", "quiver notifications deliver");
      if (hasInline) throw UsageError("--all takes no value");
      o.deliverAll = true;
    } else if (name == "--demo-services") {
      only(!autoplay, "the window and quiver sim");
      if (hasInline) throw UsageError("--demo-services takes no value");
      o.demoServices = true;
    } else if (name == "--demo-country") {
      only(!autoplay, "the window and quiver sim");
      // Stores the country and leaves demoServices as it is; --demo-services is a separate switch.
      o.demoCountry = value();
      // The length is tested first so that both characters exist. The casts matter because
      // std::isupper is undefined for a negative char, which a non-ASCII byte can be. Only the
      // shape is checked: "DE" passes, "de" and "DEU" do not, and any two capitals are accepted.
      if (o.demoCountry.size() != 2 || !std::isupper(static_cast<unsigned char>(o.demoCountry[0])) ||
          !std::isupper(static_cast<unsigned char>(o.demoCountry[1])))
        throw UsageError("--demo-country needs a two-letter country code such as DE, not '" + o.demoCountry + "'");
    } else if (name == "--demo-campaign") {
      only(!autoplay, "the window and quiver sim");
      const std::string v = value();
      // Zero is a valid campaign number, and the upper limit still fits a 32-bit int.
      std::optional<int> n = wholeIn(v, 0, 1'000'000'000);
      if (!n) throw UsageError("--demo-campaign needs a whole number from 0 to 1000000000, not '" + v + "'");
      o.demoCampaign = *n;
    } else if (name == "--frame-stats") {
      only(!autoplay, "the window and quiver sim");
      if (hasInline) throw UsageError("--frame-stats takes no value");
      o.frameStats = true;
    } else if (name == "--verbose") {
      only(window || sim, "the window and quiver sim");
      if (hasInline) throw UsageError("--verbose takes no value");
      o.verbose = true;
    } else if (name == "--busy-level") {
      only(window || sim, "the window and quiver sim");
      if (hasInline) throw UsageError("--busy-level takes no value");
      o.busyLevel = true;
    } else if (name == "--fullscreen") {
      // Replay is let in beside the window because it can play back in a window of its own.
      only(window || replay, "the window");
      if (hasInline) throw UsageError("--fullscreen takes no value");
      o.fullscreen = true;
    } else {
      // Names the option without its inline value, so "--foo=3" is reported as '--foo'. An unknown
      // single-dash option such as "-x" ends up here too.
      throw UsageError("unknown option '" + name + "' (see quiver" + std::string(here) + " --help)");
    }
  }

  // These checks wait until all arguments are read, so options and positional words may come in
  // any order. The branch is chosen by mode, and the last one serves the window.
  if (sim) {
    if (positional.empty())
      throw UsageError("sim needs a SCRIPT: a file of commands, or - for standard input");
    if (positional.size() > 1)
      throw UsageError("too many arguments: sim takes one SCRIPT, got '" + positional[1] +
                       "' after '" + positional[0] + "'");
    // A "-" is stored as it is; nothing is opened during parsing.
    o.script = positional[0];
  } else if (reminders && !positional.empty()) {
    throw UsageError("unexpected argument '" + positional[0] +
                     "' (quiver notifications takes deliver or install-timer; see its --help)");
  } else if (balance) {
    // Comes before the other balance checks because it returns early: the folder must be empty
    // here, while the test at the end of this block demands one.
    if (!o.writePlan.empty()) {
      // Writing the built-in plan is a command of its own.
      if (!positional.empty() || o.merge || !o.outDir.empty() || !o.planFiles.empty() || o.shardCount)
        throw UsageError("--write-plan FILE takes no other options (see quiver balance --help)");
      return o;
    }
    if (!o.merge && !positional.empty())
      throw UsageError("unexpected argument '" + positional[0] + "' (see quiver balance --help)");
    // A merge needs positional words, the shard folders, where a sweep takes none. That is why the
    // check above lets them through when merge is set.
    if (o.merge) {
      if (positional.empty()) throw UsageError("--merge needs the folders of the shards");
      // A merged report describes the sweep recorded in the shards, so options that would define
      // another sweep are refused. Levels and seeds have their own "given" marks, while jobs and
      // shardCount are tested for nonzero, since the parser accepts no 0 for either.
      if (o.shardCount || !o.planFiles.empty() || o.levelsGiven || o.seedsGiven || o.jobs)
        throw UsageError("--merge takes the sweep from its shards: only the folders, --out and --csv");
      o.mergeDirs = positional;
    }
    // Reached by a plain sweep, a shard and a merge alike, so each of them needs the folder, and
    // --out may stand anywhere on the line.
    if (o.outDir.empty()) throw UsageError("balance needs --out DIR: the folder for report.html");
  } else if (replay) {
    if (positional.empty()) throw UsageError("replay needs a FILE: a replay from the replays folder");
    if (positional.size() > 1)
      throw UsageError("too many arguments: replay takes one FILE, got '" + positional[1] + "' after '" +
                       positional[0] + "'");
    o.replayFile = positional[0];
  } else if (autoplay && !positional.empty()) {
    // Separate from the last branch so that the message points to autoplay's own help.
    throw UsageError("unexpected argument '" + positional[0] + "' (see quiver autoplay --help)");
  } else if (!positional.empty()) {
    throw UsageError("unexpected argument '" + positional[0] + "' (see quiver --help)");
  }
  return o;
}

// Picks the text by mode alone; a notifications subcommand does not change it. Limits and defaults
// are written out in these texts, whereas the parser takes most limits from constants in Options,
// so a changed constant or default must be copied here by hand.
std::string helpText(Options::Mode mode) {
  if (mode == Options::Mode::Notifications) {
    // The raw string starts right after the opening parenthesis, so the output has no blank first
    // line. It ends at the first closing parenthesis directly followed by a double quote; keep
    // that pair out of the text, here and in the others.
    return R"(usage: quiver notifications [--data-dir DIR]
       quiver notifications deliver [--all] [--data-dir DIR]
       quiver notifications install-timer [--data-dir DIR]

The reminders the game schedules when it goes to the background (six, from 2 to 15 days
later; coming back cancels them) wait in the settings file until they are due.

  (nothing)         list the pending reminders: due time (local time), title and message
  deliver           show the reminders that are due through the desktop's notification
                    service and remove them; without a notification service (no session
                    bus) it says so and keeps them pending (exit status 1)
  install-timer     install and start a systemd user timer that runs deliver every hour

options:
  --data-dir DIR    the game's data folder (default $XDG_DATA_HOME/quiver or ~/.local/share/quiver)
  --all             deliver: every pending reminder now, due or not (to try it out)
  --help            show this text
)";
  }
  if (mode == Options::Mode::Balance) {
    // The options listed here match the balance list in parseOptions. By the rule printed for
    // --shard, part 2 of 8 plays the runs whose number leaves 1 when divided by 8: 1, 9, 17 and so
    // on.
    return R"(usage: quiver balance [--levels A-B] [--seeds N] [--jobs N] [--plan FILE]... [--shard K/N] [--csv] --out DIR
       quiver balance --merge DIR... [--csv] --out DIR
       quiver balance --write-plan FILE

Plays each level of the range with the autoplayer over N seeds, once as the bot and once as a
beginner (slower aim, a spread of error), one try each from a fresh start at the level with one
of each power-up, in parallel processes (one per core). Writes DIR/report.html: a table per
profile with a row per level (win rate, game time, shots, hits, damage taken, power-ups used,
coins earned) and plots (difficulty along the levels, coins earned against the shop's prices,
the time to clear each wave). With several --plan variants the page first sets them side by
side (win rate and damage taken per level, a line per variant).
A sweep can be cut into shards played anywhere (one machine each, a job array) and merged: the
merged report and rows are those of the whole sweep on one machine.
Exit status: 0 when the report is written, 1 when it cannot be, 2 for a bad command line, a bad
plan file or shards that are not one whole sweep.

options:
  --levels A-B      the levels to play, 1 to 40 (default 1-40)
  --seeds N         seeds per level and profile, 1 to 1000 (default 8); seeds 1 to N
  --jobs N          processes at once (default: one per core)
  --plan FILE       play the level plan in FILE instead of the built-in one; give it again
                    for more variants (the runs: variant, level, profile, seed)
  --write-plan FILE write the built-in plan to FILE in the plan format, as a start for variants
  --shard K/N       play only part K of N (runs number i with i mod N = K - 1) and write it to
                    DIR/shard-K-of-N.txt (its rows and which sweep it belongs to), no report
  --merge DIR...    the report of the N shards of one sweep found in the folders; refuses a
                    shard missing, given twice or from another sweep
  --csv             the raw rows on standard output, one per variant, level, seed and profile
  --out DIR         the folder for report.html (made when missing)
  --help            show this text

plan format: 'plan 1', then for each band of levels 'band A-B enemy E' and five lines
'wave empty|balloons|enemies SPAWN...|boss B SPAWN [out N] [last]', a SPAWN being a range of
target positions F-T (1 to 16) with an optional :E for another archer (see --write-plan).
)";
  }
  if (mode == Options::Mode::Replay) {
    // The options described here are the ones parseOptions lets through for replay; keep the two
    // lists in step.
    return R"(usage: quiver replay [--headless] [--size WxH] [--fullscreen] [--font PATH] FILE

Plays back a recorded session: its seed, its stored settings at launch (kept in memory; the
player's own are not touched), and what entered each of its frames (the finger, pauses, frame
times). Every window session is recorded into replays/ in the data folder (the last 20 are
kept); F9 in the window saves the session so far at once and names the file.

In a window it plays at the recorded pace and then holds the last frame until closed. With
--headless it runs without a window and prints the final state as one line of JSON (the dump
of quiver sim). When the session saved its state (at its end, or on F9), standard error says
whether the replay ends in that same state.
Exit status: 0; 1 when a headless replay ends in another state than the session saved; 2 for a
damaged replay, one of another version, or a bad command line (said in one line).

options:
  --headless        no window: play to the end and print the final dump
  --size WxH        window size in pixels (default: the recorded one)
  --fullscreen      start in full screen
  --font PATH       font file for text (default: found through fontconfig)
  --help            show this text
)";
  }
  if (mode == Options::Mode::Autoplay) {
    // --data-dir is left out because parseOptions refuses it for autoplay, whose progress lives in
    // memory.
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
  --profile P       bot (default) or beginner: slower aim and a spread of error
  --power-ups N     start with N of each power-up (stored in memory, like the level)
  --figures         after each level line, its figures: damage taken, power-ups used,
                    coins earned and the time each wave took to clear
  --plan FILE       play the level plan in FILE (see quiver balance --help) instead of the
                    game's own
  --trace           each shot (target, aim, drag) and each kill on standard error
  --config FILE     deployment settings, `key = value` lines
  --help            show this text
)";
  }
  if (mode == Options::Mode::Sim) {
    // Documents the script language as well as the options, so a change to a script command
    // belongs here too. As an example of the rounding stated for wait, "wait 0.05" at --dt 0.02 is
    // 2.5 frames and so runs 3.
    return R"(usage: quiver sim [--seed N] [--dt S] [--size WxH] [--data-dir DIR] [--config FILE] [--font PATH] [--lang en|tr]
                 [--demo-services] [--demo-country CC] [--demo-campaign N] [--busy-level] [--verbose] SCRIPT

Runs the whole game headless at a fixed frame time, driven by SCRIPT (a file, or - to read
standard input as lines arrive). Standard output carries only the lines of `dump`.

options:
  --seed N          seed of the game's random generator (default 1)
  --dt S            frame time in seconds, more than 0 and at most 1 (default 1/60)
  --size WxH        size of screenshots in pixels (default 1280x720)
  --data-dir DIR    keep stored settings in DIR/settings.db (default: in memory only)
  --config FILE     deployment settings, `key = value` lines
  --font PATH       font file for screenshots and layout (default: found through fontconfig)
  --lang en|tr      language of the game and its reminders (default: the one chosen in the
                    settings, else from LC_ALL, LC_MESSAGES or LANG)
  --demo-services   stand-in web services on loopback: country, consent, ads, promo, video
  --demo-country CC country the stand-in reports (default DE)
  --demo-campaign N campaign number of the stand-in promo files (default 1)
  --frame-stats     at the end, frame times (update) on standard error as one line
  --busy-level      (measuring) the window's busy level: every archer position filled, 300
                    arrows, 50 enemy arrows and 20 balloons kept in the air; the script's
                    frames run it (the level is full from about frame 280)
  --verbose         the log's debug lines too (each shot), on standard error and in dumps
  --help            show this text

script commands (one a line; # starts a comment):
  frames N                      run N frames
  wait S                        run frames for S seconds (S/dt frames, rounded up)
  press X Y | move X Y | release X Y
                                pointer event at world coordinates, seen by the next frame
  tap NAME                      press and release on the live object NAME (2 frames)
  key Escape                    the back key, seen by the next frame (a confirmed quit ends the run)
  pause true|false              the app goes to the background / comes back, seen by the next frame
  set FIELD VALUE               write a field of Manage: integer, real, true/false or X,Y
  setting int KEY N | setting text KEY TEXT | setting delete KEY
                                write stored settings (TEXT is the rest of the line)
  spawn TEMPLATE X Y [ANGLE]    spawn a copy of a template
  load SCENE                    request a scene load
  dump                          print the state now as one line of JSON
  screenshot FILE               draw the current frame into a PNG file
  ad fill on|off                test ads: loads succeed or fail (on at start)
  ad fail-show on|off           test ads: shows fail or work (off at start)
  ad close                      the player closes the full-screen ad
  ad reward                     the rewarded ad on screen earns its reward
)";
  }
  // Reached when no mode above matched, which is the window. It doubles as the index of the
  // commands, so a new command word in parseOptions needs a usage line here.
  return R"(usage: quiver [options]                  play the game in a window (the options below)
       quiver sim [options] SCRIPT       run the game headless, driven by a script
       quiver autoplay [options]         play levels headless with the autoplayer
       quiver replay [options] FILE      play back a recorded session
       quiver balance [options] --out DIR
                                         write the balance report of many autoplayed runs
       quiver notifications [deliver|install-timer]
                                         list or deliver the pending reminders
Each command answers --help with its own options (quiver sim --help, ...).

Opens the game in a window, where and as big as it was last time. Mouse or touch is the finger;
Esc goes back (and, on the main menu, asks whether to quit); F11 toggles full screen; F9 saves
the session so far as a replay and names the file; F10 opens the ad inspector (when ads are
configured). Every session is recorded into replays/ in the data folder (the last 20 are kept).

options:
  --seed N          seed of the game's random generator (default: a fresh one each launch)
  --size WxH        window size in pixels (default: as last time, at first 1280x720)
  --data-dir DIR    folder for stored settings (default $XDG_DATA_HOME/quiver or ~/.local/share/quiver)
  --config FILE     deployment settings, `key = value` lines
  --fullscreen      start in full screen (default: as last time)
  --font PATH       font file for text (default: found through fontconfig)
  --lang en|tr      language of the game and its reminders (default: the one chosen in the
                    settings, else from LC_ALL, LC_MESSAGES or LANG)
  --demo-services   stand-in web services on loopback: country, consent, ads, promo, video
  --demo-country CC country the stand-in reports (default DE)
  --demo-campaign N campaign number of the stand-in promo files (default 1)
  --frame-stats     time every frame: F3 shows the figures, and the whole run's are printed
                    to standard error when the window closes
  --verbose         the log's debug lines too (each shot)
  --busy-level      (measuring) go straight to a level kept at its busiest: every archer
                    position filled, 300 arrows, 50 enemy arrows and 20 balloons in the air
  --help            show this text
)";
}

}  // namespace app
