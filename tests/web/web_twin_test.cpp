// Web requests as components see them: awaited from a routine through the headless twin.
#include <gtest/gtest.h>

#include "engine/world.h"

using namespace engine;

namespace {

// Sends one request from a routine and records what came back and in which frame. The tests set
// url after adding the component, which works because the routine first reads it in the next
// frame.
class Fetcher : public Component {
  QV_COMPONENT(Fetcher)
 public:
  std::string url;
  bool finished = false;
  std::uint64_t resumedFrame = 0;
  WebResponse got;
  void onCreate() override { startRoutine(Fetch()); }
  Routine Fetch() {
    // The routine is suspended here until the answer is handed over. The lines below run only on
    // resumption, so finished also means that got is filled.
    got = co_await world().web().getText(url);
    finished = true;
    resumedFrame = world().time().frame();
  }
};

struct TwinWorld {
  TwinWorld() {
    Services s;
    auto web = std::make_unique<ScriptedWeb>();
    // The raw pointer is taken before ownership moves into the world. It only borrows the twin and
    // is valid for as long as w lives.
    twin = web.get();
    s.web = std::move(web);
    w = std::make_unique<World>(std::move(s));
    w->log().setEcho(false);
  }
  ScriptedWeb* twin = nullptr;
  std::unique_ptr<World> w;
};

}  // namespace

TEST(WebTwin, AnAnswerEntersAtStepAAndTheRoutineResumesThatFrame) {
  TwinWorld t;
  // The answers are set before any frame runs, because an address without one counts as
  // unreachable, as the last case shows.
  t.twin->answerText("http://geo.test/json", "{\"status\":\"success\"}");
  t.twin->answerText("http://geo.test/missing", "gone", 404);
  t.twin->fail("http://geo.test/cap", WebOutcome::DataProcessingError);
  struct Case {
    const char* url;
    WebOutcome outcome;
    const char* body;
  } cases[] = {
      {"http://geo.test/json", WebOutcome::Success, "{\"status\":\"success\"}"},
      {"http://geo.test/missing", WebOutcome::ProtocolError, "gone"},
      {"http://geo.test/cap", WebOutcome::DataProcessingError, ""},
      {"http://unscripted.test/", WebOutcome::ConnectionError, ""},  // as with no network
  };
  for (const Case& k : cases) {
    // Each case gets a new object with its own routine. The earlier ones stay in the world, but
    // their routines have finished and send nothing more.
    Object& o = t.w->create("Fetcher");
    Fetcher& f = o.add<Fetcher>();
    // The routine starts in the frame after its creation and sends the request then; the answer
    // is handed over at the next frame's step (a) and the routine resumes at its step (e).
    f.url = k.url;
    t.w->frame(1.0 / 60);
    const std::uint64_t sent = t.w->time().frame();
    EXPECT_FALSE(f.finished);
    t.w->frame(1.0 / 60);
    ASSERT_TRUE(f.finished) << k.url;
    // A request sent in frame 5, for example, must resume its routine in frame 6, neither in the
    // same frame nor later.
    EXPECT_EQ(f.resumedFrame, sent + 1) << k.url;
    EXPECT_EQ(f.got.result, k.outcome) << k.url;
    EXPECT_EQ(f.got.text, k.body) << k.url;
  }
}

TEST(WebTwin, AHeldRequestWaitsWhileTheGameRunsAndEndsWithItsObject) {
  TwinWorld t;
  t.twin->hold("http://slow.test/");
  Object& o = t.w->create("Fetcher");
  Fetcher& f = o.add<Fetcher>();
  f.url = "http://slow.test/";
  // 120 frames are two seconds of game time, in which the held request must neither finish nor be
  // given up.
  for (int i = 0; i < 120; ++i) t.w->frame(1.0 / 60);
  EXPECT_FALSE(f.finished);
  EXPECT_EQ(t.twin->inFlight(), 1u);
  // The component belongs to the object, so f must not be used from here on. Two frames give the
  // removal and the twin time to take effect.
  t.w->remove(o);
  t.w->frame(1.0 / 60);
  t.w->frame(1.0 / 60);
  EXPECT_EQ(t.twin->inFlight(), 0u);  // the routine's end dropped the request
  // The list still holds the dropped request, and holds it once: waiting did not send it again.
  EXPECT_EQ(t.twin->requested(), std::vector<std::string>{"http://slow.test/"});
}

TEST(WebAddress, OnlyHttpAndHttpsWithAHostAndNoControlOrFormatCharacters) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"http://example.test/", true},
      {"https://example.test/privacy?x=1#top", true},
      {"HTTPS://Example.test", true},
      {"https://example.test/a b", true},
      {"file:///etc/passwd", false},
      {"ftp://example.test/", false},
      {"javascript:alert(1)", false},
      {"mailto:a@example.test", false},
      {"https:/example.test", false},
      {"https://", false},
      {"https:///etc/passwd", false},
      {"example.test", false},
      {"", false},
      {"https://example.test/\nrm -rf", false},
      {"https://example.test/\x7f", false},
      {"https://example.test/\t", false},
      {" https://example.test/", false},
      {"-https://example.test/", false},
      // Unicode: letters of any script pass; C1 controls (U+0085), the line and paragraph
      // separators, bidirectional overrides and other format characters do not.
      {"https://b\u00fccher.test/\u00e9t\u00e9", true},
      {"https://\u4f8b\u3048.test/\U0001F3F9", true},
      {"https://example.test/\u0085", false},
      {"https://example.test/\u009f", false},
      {"https://example.test/a\u2028b", false},
      {"https://example.test/a\u2029b", false},
      {"https://example.test/\u202egpj.exe", false},
      {"https://example.test/\u2066x\u2069", false},
      {"https://example.test/\u200b", false},
      {"https://example.test/\u00ad", false},
      {"https://example.test/\ufeff", false},
      {"https://example.test/\U000E0041", false},
      // Bytes that are not UTF-8: a stray continuation, an overlong slash, a cut sequence, an
      // encoded surrogate, a value beyond U+10FFFF.
      {"https://example.test/\x80", false},
      {"https://example.test/\xc0\xaf", false},
      {"https://example.test/\xe2\x80", false},
      {"https://example.test/\xed\xa0\x80", false},
      {"https://example.test/\xf4\x90\x80\x80", false},
      {"https://example.test/\xe0\x80\xaf", false},
  };
  for (const Case& k : cases) EXPECT_EQ(isWebAddress(k.url), k.ok) << '"' << k.url << '"';
}
