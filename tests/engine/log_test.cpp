// The log: repeats folded into counts, in the order of the lines alone; debug lines only when
// verbose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"

namespace {

using Lines = std::vector<std::string>;

// Writes each of `in` ("w:" for a warning, "d:" for debug, else info) and takes the lines.
Lines run(const Lines& in, bool verbose = false) {
  // A new log for each call keeps a count left open by one case out of the next. The "w:" and "d:"
  // marks are cut off before writing, so expected output shows the bare text.
  engine::Log log;
  log.setEcho(false);
  log.setVerbose(verbose);
  for (const std::string& l : in) {
    if (l.rfind("w:", 0) == 0)
      log.warning(l.substr(2));
    else if (l.rfind("d:", 0) == 0)
      log.debug(l.substr(2));
    else
      log.info(l);
  }
  // Taking the lines also closes open counts, which is why five equal lines end with "repeated 4
  // times" though no different line follows.
  return log.take();
}

// Parentheses pick the count-and-value constructor. `n` must not be negative, since the cast would
// turn it into a huge size.
Lines times(const std::string& line, int n) { return Lines(static_cast<std::size_t>(n), line); }

Lines join(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(Log, RepeatsAreFoldedIntoOneCountBeforeTheNextDifferentLine) {
  Lines alternating;
  // Each of the two lines is written once and then comes back 59 times. Both counts stay open
  // together until a third line, "Video Time: 4", ends them in order of first appearance.
  for (int i = 0; i < 60; ++i) {
    alternating.push_back("Video Play");
    alternating.push_back("w:Video Time: 3");
  }
  struct Case {
    const char* what;
    Lines in, out;
  } cases[] = {
      {"one line 831 times", join({times("Video Not Play", 831), {"Done"}}),
       {"Video Not Play", "\"Video Not Play\" repeated 830 times", "Done"}},
      {"counted up to the dump", times("Video Not Play", 5), {"Video Not Play", "\"Video Not Play\" repeated 4 times"}},
      {"one copy is written as itself", {"a", "a", "b"}, {"a", "a", "b"}},
      {"two lines that take turns", join({alternating, {"w:Video Time: 4"}}),
       {"Video Play", "Video Time: 3", "\"Video Play\" repeated 59 times", "\"Video Time: 3\" repeated 59 times",
        "Video Time: 4"}},
      {"a line seen again just after another", {"a", "b", "a", "c"}, {"a", "b", "a", "c"}},
      {"three back is new again", {"a", "b", "c", "a"}, {"a", "b", "c", "a"}},
      {"the level is part of the line", {"x", "w:x", "x", "w:x"}, {"x", "x", "x", "x"}},
      {"debug lines are dropped", {"a", "d:arrow shot", "d:arrow shot", "a"}, {"a", "a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.in), c.out) << c.what;
  EXPECT_EQ(run({"d:arrow shot", "d:arrow shot", "d:arrow shot", "a"}, true),
            (Lines{"arrow shot", "\"arrow shot\" repeated 2 times", "a"}));
}

TEST(Log, ADumpEndsTheCountAndTheNextLineIsWrittenInFull) {
  engine::Log log;
  log.setEcho(false);
  for (int i = 0; i < 3; ++i) log.info("tick");
  EXPECT_EQ(log.take(), (Lines{"tick", "\"tick\" repeated 2 times"}));
  // The earlier dump makes the first "tick" new again. The second is a single repeat, so it is
  // written as itself, not as a count.
  log.info("tick");
  log.info("tick");
  EXPECT_EQ(log.take(), (Lines{"tick", "tick"}));
  EXPECT_EQ(log.take(), Lines{});
}

TEST(Log, ALineSaidEveryFrameIsCountedOnceASecondOrSo) {
  engine::Log log;
  log.setEcho(false);
  for (int frame = 0; frame < 150; ++frame) {
    log.info("Video Not Play");
    log.endFrame();
  }
  // The first of 150 lines is written in full, leaving 149 repeats. The expected two full folds
  // and a remainder hold only for `kFoldFrames` from 50 to 73; 60, for example, would leave 29.
  const std::string every = std::to_string(engine::Log::kFoldFrames);
  EXPECT_EQ(log.take(), (Lines{"Video Not Play", "\"Video Not Play\" repeated " + every + " times",
                               "\"Video Not Play\" repeated " + every + " times",
                               "\"Video Not Play\" repeated " + std::to_string(149 - 2 * engine::Log::kFoldFrames) +
                                   " times"}));
}

}  // namespace
