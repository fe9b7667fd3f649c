/*
 * Records a session and plays it back. SessionRecorder starts the world's recording, fixes a
 * header with the seed and the settings at construction, and writes header and frames together on
 * each save. loadReplay checks such a file and throws ReplayError for a damaged one,
 * buildReplayApp makes an app from its header, and ReplayPlayer feeds that app the recorded frames
 * one by one. Both sides meet in stateFingerprint: the session stores its result and
 * runReplayHeadless computes it again, so whatever goes into it has to come out the same in a
 * replay.
 */
#include "tools/replay.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/options.h"
#include "engine/test_ads.h"
#include "platform/sdl_window.h"

namespace app {

namespace fs = std::filesystem;

namespace {

std::string utcStamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  // Year first and fixed width, so sorting the names sorts by time; rotateReplays relies on that.
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

Json settingsJson(engine::Settings& settings) {
  Json j = Json::object();
  for (const auto& [key, value] : settings.all())
    std::visit([&, &key = key](const auto& v) { j[key] = v; }, value);
  return j;
}

bool writeAtomically(const fs::path& path, const std::string& bytes, std::string* why) {
  // Written beside the target and then renamed over it: the rename replaces the old file in one
  // step, so a save cut short leaves the previous one whole.
  fs::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) {
      *why = std::strerror(errno);
      return false;
    }
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Forces buffered bytes out while an error can still be seen; a short file must not replace a
    // complete one.
    f.flush();
    if (!f) {
      *why = "cannot write";
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    *why = ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace

// --- recording ------------------------------------------------------------------------------

SessionRecorder::SessionRecorder(App& app, fs::path folder, int width, int height)
    : app_(app), folder_(std::move(folder)) {
  engine::World& world = app_.world();
  engine::Replay& replay = world.replay();
  replay.startRecording();
  // What a shared file must not hold: every deployment value but a flag (identifiers and
  // addresses, which may carry tokens), what the country lookup answers beyond the country,
  // and the stored settings that keep some of it.
  for (const auto& [k, v] : app_.config().values())
    if (v != "true" && v != "false") replay.keepPrivate(v);
  if (auto geo = app_.config().get("geolocation.url"))
    replay.keepPrivateFields(*geo, {kGeolocationKept.begin(), kGeolocationKept.end()});
  for (const auto& [key, value] : world.settings().all())
    if (std::find(kPersonalSettings.begin(), kPersonalSettings.end(), key) != kPersonalSettings.end())
      if (const auto* text = std::get_if<std::string>(&value)) replay.keepPrivate(*text);

  // Built after the keepPrivate calls above, since redact() works from what they registered. The
  // settings are those at the start, which is where the replay has to begin.
  Json h = Json::object();
  h["game"] = "quiver";
  h["seed"] = app_.seed();
  Json config = Json::object();
  for (const auto& [k, v] : app_.config().values()) config[k] = replay.redact(v);
  h["config"] = std::move(config);
  Json settings = settingsJson(world.settings());
  for (auto& [k, v] : settings.items())
    if (v.is_string()) v = replay.redact(v.get<std::string>());
  h["settings"] = std::move(settings);
  h["size"] = Json::array({width, height});
  Json services = Json::array();
  for (const char* channel : engine::kRecordedServices) services.push_back(channel);
  h["services"] = std::move(services);
  // The pace of the test ads, which the replay must keep: a window session's come on the
  // unscaled clock, a headless run's (tests recording one) at each frame.
  auto* ads = dynamic_cast<engine::TestAdSdk*>(&world.ads());
  h["ads"] = ads && ads->pace() == engine::TestAdSdk::Pace::Stepped ? "stepped" : "live";
  // Kept as text, so that each save can add its own frame count and fingerprint to the same
  // starting header.
  headerBase_ = h.dump();

  // The process id keeps apart two sessions that start in the same second.
  stem_ = utcStamp() + "-" + std::to_string(getpid());
  file_ = folder_ / (stem_ + kReplayExtension);
  std::error_code ec;
  fs::create_directories(folder_, ec);
  // This test decides and not the result of create_directories, which is false for a folder that
  // was already there.
  folderOk_ = fs::is_directory(folder_, ec);
  if (!folderOk_)
    world.log().warning("replays cannot be kept in '" + folder_.string() + "': " +
                        (ec ? ec.message() : std::string("not a folder")));
  if (folderOk_) rotateReplays(folder_, kKeptReplays - 1, {});  // room for this session's file
}

fs::path SessionRecorder::write(const fs::path& path, bool finished, bool withState) {
  engine::World& world = app_.world();
  if (!folderOk_) {
    world.log().warning("replay not saved: there is no folder for replays");
    return {};
  }
  Json h = Json::parse(headerBase_);
  h["frames"] = world.replay().recordedFrames();
  if (withState) h["state"] = stateFingerprint(world);
  std::string why;
  if (!writeAtomically(path, world.replay().save(h.dump(), finished), &why)) {
    world.log().warning("replay not saved to '" + path.string() + "': " + why);
    return {};
  }
  return path;
}

fs::path SessionRecorder::save(bool finished) {
  if (app_.world().replay().recordedFrames() == 0) return {};  // no frame ran: nothing to play
  // A finished session stores its fingerprint; a periodic save does not, so a replay of it ends
  // without a comparison. Each successful save replaces the session's earlier file.
  return write(file_, finished, finished);
}

fs::path SessionRecorder::saveSnapshot() {
  fs::path path = folder_ / (stem_ + "-f9-" + std::to_string(++snapshots_) + kReplayExtension);
  fs::path saved = write(path, false, true);
  if (!saved.empty()) {
    app_.world().log().info("replay saved: " + saved.string());
    // Passing file_ keeps the session's own file from being removed and reserves a place for it in
    // the count, even if it has not been written yet.
    rotateReplays(folder_, kKeptReplays, file_);
  }
  return saved;
}

void SessionRecorder::afterFrame() {
  std::uint64_t n = app_.world().replay().recordedFrames();
  // Zero is a multiple of every number, hence the first test. A session that breaks off keeps the
  // frames up to its last successful save.
  if (n > 0 && n % kSaveEvery == 0) save(false);
}

void rotateReplays(const fs::path& folder, std::size_t keep, const fs::path& current) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() == kReplayExtension && it->is_regular_file(ec) && p != current) files.push_back(p);
  }
  std::sort(files.begin(), files.end());
  // How many files other than current may stay: a keep of 5 leaves 4 others beside a current file,
  // or 5 without one. With 7 files and 5 to stay, the loop below removes indexes 0 and 1, the
  // oldest names.
  std::size_t others = current.empty() ? keep : (keep > 0 ? keep - 1 : 0);
  if (files.size() <= others) return;
  for (std::size_t i = 0; i + others < files.size(); ++i) fs::remove(files[i], ec);
}

Json replayableState(engine::World& world) {
  Json state = dumpLasting(world);
  Json& settings = state["settings"];
  // No step in the loop header, because erase() already returns the entry after the removed one.
  // With these settings left out, a difference in them between session and replay does not change
  // the fingerprint.
  for (auto it = settings.begin(); it != settings.end();)
    it = platform::isWindowPlaceKey(it.key()) ? settings.erase(it) : std::next(it);
  return state;
}

namespace {
/// Every text in `j` through the replay's redact(), as the session's file holds it.
void redactTexts(Json& j, const engine::Replay& replay) {
  if (j.is_string()) j = replay.redact(j.get_ref<const std::string&>());
  else if (j.is_structured())
    for (Json& v : j) redactTexts(v, replay);
}
}  // namespace

Json sharedState(engine::World& world) {
  Json state = replayableState(world);
  // A replay starts from redacted settings, so the live session's state needs the same treatment
  // before the two fingerprints can agree.
  redactTexts(state, world.replay());
  return state;
}

std::string stateFingerprint(engine::World& world) {
  // The hash covers this exact text. A change to what dumpLasting writes, or to its key order,
  // gives other fingerprints, and files saved before it will no longer match.
  std::string text = sharedState(world).dump(-1, ' ', false, Json::error_handler_t::replace);
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  // Unsigned, so a byte above 0x7F is not sign-extended into the upper bits. The product wraps
  // modulo 2^64, as this hash requires.
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// --- playing --------------------------------------------------------------------------------

LoadedReplay loadReplay(const std::string& path) {
  auto fail = [&](const std::string& why) { return ReplayError(path + ": " + why); };
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw fail("is a folder, not a replay file");
  std::ifstream f(path, std::ios::binary);
  if (!f) throw fail(std::string("cannot open: ") + std::strerror(errno));
  // Read up to one byte past the cap, so an endless or huge file (a device, a FIFO) is refused
  // after at most that much.
  std::string bytes;
  char chunk[1 << 16];
  // gcount() and not the stream's state ends the loop, since the last, partial block sets the fail
  // bit but still holds data: 70000 bytes arrive as 65536 and then 4464.
  while (bytes.size() <= engine::Replay::kMaxFileBytes && f.read(chunk, sizeof chunk).gcount() > 0)
    bytes.append(chunk, static_cast<std::size_t>(f.gcount()));
  if (f.bad()) throw fail(std::string("cannot read: ") + std::strerror(errno));
  if (bytes.size() > engine::Replay::kMaxFileBytes) throw fail(engine::Replay::tooLarge());
  std::string why;
  std::optional<engine::ReplayFile> file = engine::Replay::parse(bytes, &why);
  if (!file) throw fail(why);

  LoadedReplay r;
  r.file = std::move(*file);
  // With exceptions off, bad JSON gives a discarded value, which fails the is_object() test below.
  r.header = Json::parse(r.file.header, nullptr, false);
  const Json& h = r.header;
  auto damaged = [&](const char* what) { return fail(std::string("damaged replay: ") + what); };
  if (!h.is_object() || !h.contains("game") || h["game"] != "quiver") throw damaged("its header is not a session's");
  if (!h.contains("seed") || !h["seed"].is_number_unsigned()) throw damaged("its header has no seed");
  r.seed = h["seed"].get<std::uint64_t>();
  if (!h.contains("settings") || !h["settings"].is_object()) throw damaged("its header has no stored settings");
  // buildReplayApp later calls get<int>() on the numbers, so one such as 3000000000 must be
  // stopped here.
  for (const auto& [k, v] : h["settings"].items())
    if (!v.is_string() && !(v.is_number_integer() && v.get<std::int64_t>() >= INT32_MIN &&
                            v.get<std::int64_t>() <= INT32_MAX))
      throw damaged("a stored setting in its header is neither a text nor an integer");
  if (h.contains("config")) {
    if (!h["config"].is_object()) throw damaged("its deployment settings are not a JSON object");
    std::string text;
    for (const auto& [k, v] : h["config"].items()) {
      if (!v.is_string()) throw damaged("a deployment setting is not a text");
      std::string value = v.get<std::string>();
      // The pairs are joined into "key = value" lines for AppConfig::parse, so a line break in
      // either part, or '=' in a key, could pass for another setting.
      if (k.find_first_of("\n\r=") != std::string::npos || value.find_first_of("\n\r") != std::string::npos)
        throw damaged("a deployment setting is malformed");
      text += k + " = " + value + "\n";
    }
    try {
      r.config = AppConfig::parse(text, "replay");
    } catch (const UsageError& e) {
      throw damaged("its deployment settings are refused");
    }
  }
  if (h.contains("size")) {
    const Json& s = h["size"];
    if (!s.is_array() || s.size() != 2 || !s[0].is_number_integer() || !s[1].is_number_integer())
      throw damaged("its window size is malformed");
    r.width = std::clamp(s[0].get<int>(), 160, Options::kMaxSide);
    r.height = std::clamp(s[1].get<int>(), 90, Options::kMaxSide);
  }
  if (h.contains("frames") && (!h["frames"].is_number_unsigned() || h["frames"].get<std::uint64_t>() != r.file.frames))
    throw damaged("it holds another number of frames than its header says");
  if (h.contains("state") && !h["state"].is_string()) throw damaged("its state is malformed");
  if (h.contains("ads")) {
    if (h["ads"] != "live" && h["ads"] != "stepped") throw damaged("the pace of its ads is malformed");
    r.windowAds = h["ads"] == "live";
  }
  return r;
}

std::unique_ptr<App> buildReplayApp(const LoadedReplay& replay) {
  AppSetup setup;
  setup.kind = AppSetup::Kind::Sim;  // settings in memory, files in a private folder, no sound
  setup.seed = replay.seed;
  setup.config = replay.config;
  setup.windowAds = replay.windowAds;
  std::unique_ptr<App> app = buildApp(setup);
  engine::Settings& s = app->world().settings();
  // Clears what buildApp put there, so a setting absent from the recording is absent at the start
  // of the replay as well.
  for (const auto& [key, value] : s.all()) s.remove(key);
  for (const auto& [k, v] : replay.header["settings"].items()) {
    if (v.is_string()) s.setText(k, v.get<std::string>());
    else s.setInt(k, v.get<int>());
  }
  return app;
}

ReplayPlayer::ReplayPlayer(App& app, const LoadedReplay& replay) : app_(app), reader_(replay.file) {
  std::vector<std::string> recorded;
  if (replay.header.contains("services") && replay.header["services"].is_array())
    for (const Json& c : replay.header["services"])
      if (c.is_string()) recorded.push_back(c.get<std::string>());
  app_.world().replay().startPlaying(std::move(recorded));
}

bool ReplayPlayer::step() {
  if (!reader_.next(frame_)) return false;
  engine::World& world = app_.world();
  for (const engine::Input::Event& e : frame_.input) {
    switch (e.kind) {
      case engine::Input::Event::Press: world.input().pushPress(e.at); break;
      case engine::Input::Event::Move: world.input().pushMove(e.at); break;
      case engine::Input::Event::Release: world.input().pushRelease(e.at); break;
    }
  }
  for (bool p : frame_.pauses) world.postPause(p);
  world.replay().playFrame(frame_);
  // Input, pauses and the recorded frame are handed over before this call, because they belong to
  // the frame it runs. dt comes from the file and not from a clock, so the speed of playback does
  // not change the result.
  world.frame(frame_.dt);
  ++played_;
  return true;
}

int runReplayHeadless(const std::string& path, std::FILE* out) {
  LoadedReplay replay = loadReplay(path);
  std::unique_ptr<App> app = buildReplayApp(replay);
  app->world().log().setEcho(false);  // the log is in the dump
  ReplayPlayer player(*app, replay);
  while (player.step()) {
  }
  int status = 0;
  if (replay.header.contains("state")) {
    // Taking the fingerprint uses nothing up, so the log and sounds are still there for the dump
    // below. A file without a state skips the comparison and leaves the status at 0.
    if (stateFingerprint(app->world()) == replay.header["state"].get<std::string>()) {
      std::fprintf(stderr, "quiver: %s: the replay ends in the state the session saved\n", path.c_str());
    } else {
      std::fprintf(stderr, "quiver: %s: the replay ends in another state than the session saved\n", path.c_str());
      status = 1;
    }
  }
  std::string line = dumpLine(app->world(), DumpSections{});
  line.push_back('\n');
  // Flushed and checked, because a full disk may show up only when the buffer is written. This
  // failure gives 1 even if the states matched.
  if (std::fwrite(line.data(), 1, line.size(), out) != line.size() || std::fflush(out) != 0) return 1;
  return status;
}

}  // namespace app
