// The two promo video players over the scripted video twin: countdown, close button, the
// picture at the end or on error, and the stored outcome.
#include <gtest/gtest.h>

#include "engine/world.h"
#include "promo/online_video_loader.h"
#include "promo/video_filess.h"
#include "scenes/content.h"

namespace {

// Both the key of the scripted video and the stored address; the two must agree for a player to
// get its script.
const std::string kUrl = "https://promo.test/v.mkv";

// Plain pointers into the world of panel(), good while that world and its objects live.
struct Panel {
  engine::World* w;
  VideoFiless* player;
  engine::Object *picture, *video, *close;
  engine::Label* countdown;
};

std::unique_ptr<engine::World> worldWith(engine::ScriptedVideo::Script s) {
  auto video = std::make_unique<engine::ScriptedVideo>();
  // The script is added while the test still holds the video service, which moves into the world
  // just below.
  video->add(kUrl, s);
  engine::Services services;
  services.video = std::move(video);
  auto w = std::make_unique<engine::World>(std::move(services));
  w->log().setEcho(false);
  // The players take their address from this setting, so it is in place before a panel is made.
  w->settings().setText("videourlId", kUrl);
  return w;
}

// Builds by hand the few objects the player works on. The references are filled in before a frame
// has run, so the player finds them when it starts.
Panel panel(engine::World& w) {
  engine::Object& root = w.create("TrailerPanel");
  auto& p = root.add<VideoFiless>();
  engine::Object& picture = w.create("TrailerPicture", &root);
  engine::Object& video = w.create("TrailerVideo", &root);
  auto& screen = video.add<engine::RawImage>();
  engine::Object& close = w.create("TrailerCloseButton", &root);
  auto& label = w.create("TrailerCountdown", &root).add<engine::Label>();
  p.image = engine::Ref<engine::RawImage>(&screen);
  p.LoadingTime = engine::Ref<engine::Label>(&label);
  p.PromoImage = picture.ref();
  p.PromoVideo = video.ref();
  p.CloseButton = close.ref();
  return {&w, &p, &picture, &video, &close, &label};
}

/// Runs frames until the player has played `t` seconds (or stopped).
void playTo(engine::World& w, VideoFiless& p, double t) {
  // The bound is 1000 seconds of playing, so a player that never gets there leads to a failed
  // check and not to a test that hangs.
  for (int i = 0; i < 100000; ++i) {
    engine::VideoPlayer* vp = p.videoPlayer.get();
    // Many steps of 0.01 may add up to a hair under the target, which the 1e-9 allows for. A
    // player that is not playing has stopped if its time is above zero; at zero it is still
    // preparing, and the loop goes on.
    if (vp && (vp->time() >= t - 1e-9 || (!vp->isPlaying() && vp->time() > 0))) break;
    w.frame(0.01);
  }
  w.frame(0);  // the every-frame step reads the time reached
}

}  // namespace

// A half goes to the even neighbour: 6.5 and 5.5 both give 6, 0.5 gives 0 and 1.5 gives 2.
// Ordinary rounding would give 7, 6, 1 and 2.
TEST(VideoFiless, CountdownRoundsHalfToEven) {
  struct Case {
    double left;
    const char* label;
  } cases[] = {{6.7, "7"}, {6.5, "6"}, {5.5, "6"}, {0.4, "0"}, {0.5, "0"}, {1.5, "2"}, {0, "0"}, {7, "7"}};
  for (const Case& c : cases) EXPECT_EQ(VideoFiless::countdownLabel(c.left), c.label) << c.left;
}

TEST(VideoFiless, CountsDownThenShowsTheCloseButtonThenThePictureAtTheEnd) {
  auto w = worldWith({.duration = 9, .prepareFrames = 3, .error = {}});
  Panel p = panel(*w);
  w->frame(0.01);
  // The default of -1 tells a stored 0 from a value that was not stored at all.
  EXPECT_EQ(w->settings().getInt("EndReached", -1), 0);
  EXPECT_EQ(w->settings().getInt("VideoPlayer_errorReceived", -1), 0);
  EXPECT_TRUE(w->runInBackground());
  EXPECT_TRUE(p.picture->activeSelf());  // before preparation ends
  // The label is 7 less the time, rounded: at 0.3 there are 6.7 left, shown as 7; at 0.5, 6.5
  // shown as 6; at 6.6, 0.4 shown as 0. At exactly 7.0 the label still reads 0; the button appears
  // once the time is past 7.
  struct Step {
    double t;
    const char* label;
    bool closeShown;
  } steps[] = {{0.3, "7", false}, {0.5, "6", false}, {6.6, "0", false}, {7.0, "0", false}, {7.01, "", true}};
  // The steps go on in one world, so their times have to rise.
  for (const Step& s : steps) {
    playTo(*w, *p.player, s.t);
    EXPECT_EQ(p.countdown->text, s.label) << s.t;
    EXPECT_EQ(p.close->activeSelf(), s.closeShown) << s.t;
    EXPECT_FALSE(p.picture->activeSelf()) << s.t;
  }
  auto log = w->log().take();
  EXPECT_NE(std::find(log.begin(), log.end(), "Done Preparing Video"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Video Time: 7"), log.end());
  // Far past the 9 seconds of the script; playTo leaves its loop when the player stops.
  playTo(*w, *p.player, 100);
  EXPECT_EQ(w->settings().getInt("EndReached", -1), 1);
  EXPECT_EQ(w->settings().getInt("VideoPlayer_errorReceived", -1), 0);
  EXPECT_TRUE(p.picture->activeSelf());
  EXPECT_FALSE(p.video->activeSelf());
  // The button was showing from 7.01 on and is hidden again with the end of the video.
  EXPECT_FALSE(p.close->activeSelf());
  log = w->log().take();
  EXPECT_NE(std::find(log.begin(), log.end(), "Video bitti"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "EndReached1"), log.end());

  // A second start resets the outcome before playing again.
  Panel again = panel(*w);
  w->frame(0.01);
  // The first playback left a 1 here, so the 0 can come from the second start alone.
  EXPECT_EQ(w->settings().getInt("EndReached", -1), 0);
  (void)again;
}

TEST(VideoFiless, AFailureShowsThePictureAndIsStored) {
  // An errorAt of -1 fails during preparation, before a picture has shown; 2 fails two seconds
  // into the video.
  struct Case {
    engine::ScriptedVideo::Script script;
    const char* what;
  } cases[] = {{{.duration = 9, .prepareFrames = 1, .error = "cannot open", .errorAt = -1}, "while preparing"},
               {{.duration = 9, .prepareFrames = 1, .error = "cut short", .errorAt = 2}, "while playing"}};
  for (const Case& c : cases) {
    auto w = worldWith(c.script);
    Panel p = panel(*w);
    // Five seconds: past the error at 2, short of the end at 9, so the picture cannot be due to
    // the end.
    for (int i = 0; i < 500; ++i) w->frame(0.01);
    EXPECT_EQ(w->settings().getInt("VideoPlayer_errorReceived", -1), 1) << c.what;
    EXPECT_EQ(w->settings().getInt("EndReached", -1), 0) << c.what;
    EXPECT_TRUE(p.picture->activeSelf()) << c.what;
    EXPECT_FALSE(p.video->activeSelf()) << c.what;
    EXPECT_FALSE(p.close->activeSelf()) << c.what;
    // Said every frame (500 frames here, two lines each while it plays): a few counts, not a
    // thousand lines.
    auto log = w->log().take();
    EXPECT_LE(std::count(log.begin(), log.end(), "Video Not Play"), 2) << c.what;  // before and after playing
    // The repeats are gathered into lines that begin this way and give a count; at least one must
    // be there, or the message was dropped and not folded.
    auto folded = std::find_if(log.begin(), log.end(), [](const std::string& l) {
      return l.rfind("\"Video Not Play\" repeated ", 0) == 0;
    });
    ASSERT_NE(folded, log.end()) << c.what;
    EXPECT_LE(log.size(), 30u) << c.what << ": " << ::testing::PrintToString(log);
  }
  // No address: the twin refuses it like the real reader, so the picture shows.
  auto w = worldWith({});
  // worldWith stored an address, so it has to be taken out before the panel starts.
  w->settings().remove("videourlId");
  Panel p = panel(*w);
  for (int i = 0; i < 10; ++i) w->frame(0.01);
  EXPECT_EQ(w->settings().getInt("VideoPlayer_errorReceived", -1), 1);
  EXPECT_TRUE(p.picture->activeSelf());
}

TEST(VideoFiless, TheClockIsRealTimeSoAFrozenGameDoesNotStopIt) {
  auto w = worldWith({.duration = 20, .prepareFrames = 1, .error = {}});
  Panel p = panel(*w);
  w->time().setTimeScale(0);
  // With a clock that followed the game, the time would stay at zero and playTo would run to its
  // bound; the check below would then fail.
  playTo(*w, *p.player, 3);
  // Two frames of 0.01 are allowed, since the player's field is refreshed once a frame.
  EXPECT_NEAR(p.player->timetime, 3, 0.02);
}

TEST(OnlineVideoLoader, PlaysAtOnceAndGivesWayToThePicture) {
  struct Case {
    engine::ScriptedVideo::Script script;
    bool ends;
  } cases[] = {{{.duration = 1, .prepareFrames = 1, .error = {}}, true}, {{.duration = 1, .prepareFrames = 1, .error = "no video stream", .errorAt = -1}, false}};
  for (const Case& c : cases) {
    auto w = worldWith(c.script);
    engine::Object& frame = w->create("PromoVideoFrame");
    engine::Object& picture = w->create("PromoImageButton");
    auto& vp = frame.add<engine::VideoPlayer>();
    // The player does not start by itself and has no address yet; both have to come from the
    // loader.
    vp.playOnAwake = false;
    vp.source = engine::VideoPlayer::Source::Url;
    auto& l = frame.add<OnlineVideoLoader>();
    l.videoPlayer = engine::Ref<engine::VideoPlayer>(&vp);
    l.PromoImage = picture.ref();
    // The loader sits on the very object that it hides when the video gives way.
    l.PromoVideo = frame.ref();
    // Three frames, for the start and the single frame of preparation, and still far short of the
    // one second the video lasts.
    w->frame(0.01);
    w->frame(0.01);
    w->frame(0.01);
    EXPECT_EQ(l.videoUrl, kUrl);
    if (c.ends) {
      EXPECT_TRUE(vp.isPlaying());
    }
    // Three more seconds, well past the end of the video.
    for (int i = 0; i < 300; ++i) w->frame(0.01);
    EXPECT_FALSE(frame.activeSelf()) << c.ends;
    EXPECT_TRUE(picture.activeSelf()) << c.ends;
    auto log = w->log().take();
    // This line belongs to a real end; a failure swaps in the picture without it.
    EXPECT_EQ(std::find(log.begin(), log.end(), "Video bitti") != log.end(), c.ends);
  }
}

TEST(TrailerPanel, WhileTheVideoPlaysOnlyItsButtonClosesItAfterwardsAnyTapDoes) {
  // The close button is hidden whenever the video does not play, so once it ended or failed a
  // tap on the picture or beside the panel closes it; while it plays those taps do nothing.
  const engine::Vec2 onPicture{0, 0}, besideThePanel{8.5f, 0};
  struct Case {
    const char* what;
    engine::ScriptedVideo::Script script;
    // 20 frames are 2 seconds, within a 9 second video; 40 are 4 seconds, past the end at 2 and
    // the error at 1.
    int frames;  // of 0.1 s before the tap
    engine::Vec2 at;
    bool closes;
  } cases[] = {
      {"playing, on the picture", {.duration = 9, .prepareFrames = 1, .error = {}}, 20, onPicture, false},
      {"playing, beside it", {.duration = 9, .prepareFrames = 1, .error = {}}, 20, besideThePanel, false},
      {"ended, on the picture", {.duration = 2, .prepareFrames = 1, .error = {}}, 40, onPicture, true},
      {"failed, beside it", {.duration = 9, .prepareFrames = 1, .error = "gone", .errorAt = 1}, 40, besideThePanel, true},
  };
  for (const Case& c : cases) {
    auto w = worldWith(c.script);
    content::registerPromoContent(*w);
    // The panel comes from the registered content, with its own handling of taps, not from the
    // panel() helper above.
    w->spawn("TrailerPanel", {0, 0, 0});
    for (int i = 0; i < c.frames; ++i) w->frame(0.1);
    // The panel must still be up before the tap, so that its closing can be put down to the tap.
    ASSERT_NE(w->find("TrailerPanel"), nullptr) << c.what;
    // Press and release are both queued at one point before the next frame, which makes them a tap
    // and not a drag.
    w->input().pushPress(c.at);
    w->input().pushRelease(c.at);
    w->frame(0.1);
    // A second frame gives the closing time to take effect before the panel is looked up.
    w->frame(0.1);
    EXPECT_EQ(w->find("TrailerPanel") == nullptr, c.closes) << c.what;
    // The panel keeps the game running in the background while it is up and must switch that off
    // when it closes.
    EXPECT_EQ(w->runInBackground(), !c.closes) << c.what;
  }
}
