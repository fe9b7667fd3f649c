/*
 * Turns the running world into JSON. dumpLasting builds the part that reading does not use up,
 * dumpState adds the drained log and sounds and then the sections of a DumpSections, and dumpLine
 * makes one line of text of the whole. Components are read through JsonFields, a visitor handed to
 * their fields(), so a field reaches the dump once its component shows it to the visitor. The ads
 * and opened sections drain their sources as well, so building them twice gives different results.
 * jsonFloat and jsonClock normalise the numbers passed to them, so that equal values give equal
 * text.
 */
#include "tools/dump.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "engine/test_ads.h"
#include "game/manage.h"

namespace app {

namespace {

// The keys that dumpLasting and dumpState write themselves. The list has to follow them: dumpState
// assigns sections with j[key], so a section under a base key missing here would overwrite that
// part of the dump.
const char* const kBaseKeys[] = {"frame",    "time", "timeScale", "scene", "manage",
                                 "objects", "settings", "log", "sounds"};

Json objectName(const engine::ObjectRef& ref) {
  engine::Object* o = ref.get();
  return o ? Json(o->name()) : Json(nullptr);
}

Json templateName(engine::TemplateRef t) { return t ? Json(t->name) : Json(nullptr); }

Json vec2(engine::Vec2 v) { return Json::array({jsonFloat(v.x), jsonFloat(v.y)}); }

/// Writes every field it is shown into a JSON object. With `scalarsOnly` only numbers, flags and
/// texts are kept (the per-object "fields"); otherwise references, pairs and lists too.
class JsonFields : public engine::FieldVisitor {
 public:
  // Holds a reference to the target, so the JSON object passed in must outlive the visitor and
  // must not be moved from while fields are still being visited.
  JsonFields(Json& out, bool scalarsOnly) : out_(out), scalarsOnly_(scalarsOnly) {}
  void field(const char* name, int& v) override { out_[name] = v; }
  void field(const char* name, float& v) override { out_[name] = jsonFloat(v); }
  void field(const char* name, bool& v) override { out_[name] = v; }
  void field(const char* name, std::string& v) override { out_[name] = v; }
  // Doubles keep their full precision here, with no shortening as for floats; NaN and infinities
  // have no JSON form and become null.
  void field(const char* name, double& v) override { out_[name] = std::isfinite(v) ? Json(v) : Json(nullptr); }
  void field(const char* name, engine::Vec2& v) override {
    if (!scalarsOnly_) out_[name] = vec2(v);
  }
  void field(const char* name, engine::Vec3& v) override {
    if (!scalarsOnly_) out_[name] = Json::array({jsonFloat(v.x), jsonFloat(v.y), jsonFloat(v.z)});
  }
  void field(const char* name, engine::ObjectRef& v) override {
    if (!scalarsOnly_) out_[name] = objectName(v);
  }
  void field(const char* name, engine::AnyComponentRef& v) override {
    if (!scalarsOnly_) out_[name] = v ? objectName(v.objectRef()) : Json(nullptr);
  }
  void field(const char* name, engine::TemplateRef& v) override {
    if (!scalarsOnly_) out_[name] = templateName(v);
  }
  void field(const char* name, std::vector<engine::ObjectRef>& v) override {
    if (scalarsOnly_) return;
    // An unset entry stays in the list as null, so positions in the array match those in the
    // vector.
    Json a = Json::array();
    for (const auto& r : v) a.push_back(objectName(r));
    out_[name] = std::move(a);
  }
  void field(const char* name, std::vector<engine::TemplateRef>& v) override {
    if (scalarsOnly_) return;
    Json a = Json::array();
    for (auto t : v) a.push_back(templateName(t));
    out_[name] = std::move(a);
  }

 private:
  Json& out_;
  bool scalarsOnly_;
};

Json dumpObject(engine::Object& o) {
  Json j = Json::object();
  j["id"] = o.id();
  j["name"] = o.name();
  j["tag"] = o.tag();
  j["active"] = o.live();
  engine::Vec3 p = o.position();
  engine::Vec3 s = o.lossyScale();
  j["x"] = jsonFloat(p.x);
  j["y"] = jsonFloat(p.y);
  j["z"] = jsonFloat(p.z);
  j["angle"] = jsonFloat(o.angle());
  j["sx"] = jsonFloat(s.x);
  j["sy"] = jsonFloat(s.y);
  j["parent"] = o.parent() ? Json(o.parent()->name()) : Json(nullptr);

  Json components = Json::array();
  Json fields = Json::object();
  for (const auto& c : o.components()) {
    components.push_back(c->typeName());
    Json f = Json::object();
    JsonFields visitor(f, true);
    c->fields(visitor);
    // A component with no scalar field still stands in "components" but gets no entry here, and so
    // takes no number in the naming below.
    if (f.empty()) continue;
    // Two components of one class on an object keep apart as "Name", "Name#2", ...
    std::string key = c->typeName();
    // Tries the next number until the key is free. For a third component of class X with fields,
    // "X" is taken, n = 2 gives "X#2", also taken, and n = 3 gives "X#3", which ends the loop.
    for (int n = 2; fields.contains(key); ++n) key = std::string(c->typeName()) + "#" + std::to_string(n);
    fields[key] = std::move(f);
  }
  j["components"] = std::move(components);
  j["fields"] = std::move(fields);

  if (auto* label = o.get<engine::Label>()) j["text"] = label->text;
  if (auto* image = o.get<engine::Image>()) {
    engine::Color c = image->color;
    j["color"] = Json::array({c.r, c.g, c.b, c.a});
  }
  if (auto* animator = o.get<engine::Animator>()) {
    Json anim = Json::object();
    for (const auto& [name, value] : animator->parameters()) anim[name] = value;
    j["anim"] = std::move(anim);
  }
  return j;
}

/// A time as UTC text to the second: "2026-01-03T00:00:00Z".
std::string utcText(engine::WallClock::time_point t) {
  // floor goes to the earlier second before 1970 too, where a plain cast would not: -0.5 s becomes
  // -1 and not 0.
  std::time_t s = static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count());
  std::tm tm{};
  gmtime_r(&s, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

/// The "notifications" key: the pending reminders, each {"delay", "due", "title", "message",
/// "color", "icon"}: delay in seconds from scheduling, due as UTC text, color [r, g, b, a] from
/// 0 to 1, icon by name ("bell").
Json dumpReminders(engine::World& world) {
  Json list = Json::array();
  for (const engine::Notification& n : world.notifications().pending()) {
    Json j = Json::object();
    j["delay"] = jsonClock(n.delay.count());
    j["due"] = utcText(n.due);
    j["title"] = n.title;
    j["message"] = n.message;
    j["color"] = Json::array({jsonFloat(n.color.r), jsonFloat(n.color.g), jsonFloat(n.color.b), jsonFloat(n.color.a)});
    j["icon"] = engine::smallIconName(n.icon);
    list.push_back(std::move(j));
  }
  return list;
}

/// The "ads" key: the SDK calls since the previous dump, the full-screen ad on screen and
/// whether a banner shows.
Json dumpAds(engine::World& world) {
  Json out = Json::object();
  // With an SDK of another type the cast gives null, and the section keeps its shape: no calls, a
  // null screen and a false banner.
  auto* sdk = dynamic_cast<engine::TestAdSdk*>(&world.ads());
  Json calls = Json::array();
  if (sdk) {
    for (const engine::TestAdSdk::Call& c : sdk->takeCalls()) {
      Json j = Json::object();
      j["op"] = c.op;
      if (c.kind) j["kind"] = engine::adKindName(*c.kind);
      // Unit, keywords and extras are written for a load alone, and the test devices for a
      // configure, so the keys of a call depend on its op.
      if (c.op == "load") {
        j["unit"] = c.unit;
        j["keywords"] = c.request.keywords;
        Json extras = Json::object();
        for (const auto& [k, v] : c.request.extras) extras[k] = v;
        j["extras"] = std::move(extras);
      }
      if (c.op == "configure") j["testDevices"] = c.testDeviceIds;
      calls.push_back(std::move(j));
    }
  }
  out["calls"] = std::move(calls);
  std::optional<engine::AdKind> screen = sdk ? sdk->screen() : std::nullopt;
  out["screen"] = screen ? Json(engine::adKindName(*screen)) : Json(nullptr);
  out["banner"] = sdk && sdk->bannerShown();
  return out;
}

/// The "opened" key: the addresses the game opened since the previous dump (a headless run
/// records them instead of opening them).
Json dumpOpened(engine::World& world) {
  auto* recording = dynamic_cast<engine::RecordingBrowser*>(&world.browser());
  return recording ? Json(recording->take()) : Json::array();
}

}  // namespace

Json jsonFloat(float f) {
  if (!std::isfinite(f)) return nullptr;
  if (f == 0) return 0.0;  // no "-0.0"
  char buf[32];
  // Without a format or precision to_chars gives the shortest text that reads back as the same
  // float. Parsing that text as a double gives the double nearest to it, which prints just as
  // short: 0.7f goes through "0.7" to 0.7, where a cast would print 0.699999988079071.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  if (ec != std::errc()) return static_cast<double>(f);
  double d = 0;
  std::from_chars(buf, end, d);
  return d;
}

Json jsonClock(double seconds) {
  if (!std::isfinite(seconds)) return nullptr;
  // 1.23456789 becomes 1234567.89, rounds to 1234568 and ends as 1.234568. A tiny negative time
  // such as -0.0000001 rounds to -0.0, which the next line turns into 0.0.
  double us = std::round(seconds * 1e6) / 1e6;
  return us == 0 ? 0.0 : us;
}

DumpSections::DumpSections() {
  add("notifications", dumpReminders);
  add("ads", dumpAds);
  add("opened", dumpOpened);
}

bool DumpSections::add(std::string key, std::function<Json(engine::World&)> build) {
  for (const char* base : kBaseKeys)
    if (key == base) return false;
  for (const auto& s : sections_)
    if (s.key == key) return false;
  sections_.push_back({std::move(key), std::move(build)});
  return true;
}

Json dumpManage(engine::World& world) {
  ::Manage* manage = engine::findComponent<::Manage>(world, "Manage");
  if (!manage) return nullptr;
  Json j = Json::object();
  JsonFields visitor(j, false);
  manage->fields(visitor);
  return j;
}

Json dumpLasting(engine::World& world) {
  Json j = Json::object();
  j["frame"] = world.time().frame();
  j["time"] = jsonClock(world.time().now());
  j["timeScale"] = jsonFloat(world.time().timeScale());
  j["scene"] = world.sceneName();
  j["manage"] = dumpManage(world);

  Json objects = Json::array();
  for (engine::Object* o : world.objects()) objects.push_back(dumpObject(*o));
  j["objects"] = std::move(objects);

  // The keys come sorted and unique, so they are appended as they come: looking each one up in
  // an ordered object first would make the dump quadratic in the number of keys.
  Json settings = Json::object();
  // ordered_json keeps an object as a vector of pairs with a map's interface on top. The cast
  // reaches the vector itself, whose emplace_back skips the search for an equal key; this holds
  // only while all() gives each key once.
  auto& entries = static_cast<Json::object_t::Container&>(settings.get_ref<Json::object_t&>());
  for (auto& [key, value] : world.settings().all())
    std::visit([&, &key = key](auto& v) { entries.emplace_back(key, Json(std::move(v))); }, value);
  j["settings"] = std::move(settings);
  return j;
}

Json dumpState(engine::World& world, const DumpSections& extra) {
  Json j = dumpLasting(world);
  j["log"] = world.log().take();
  j["sounds"] = world.audio().takePlayed();

  // Sections are built after the log was taken, so a line that a build function logs is not in
  // this dump. A section registered without a function shows as null.
  for (const auto& s : extra.all()) j[s.key] = s.build ? s.build(world) : Json(nullptr);
  return j;
}

std::string dumpLine(engine::World& world, const DumpSections& extra) {
  // Indent -1 keeps everything on one line, and the writer escapes line breaks inside texts, so a
  // dump stays one line whatever the texts hold.
  return dumpState(world, extra).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace app
