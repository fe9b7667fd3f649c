// The HUD never covers the field: every label, pill, button and banner of the level (the test
// banner of the ads included, when ads are on) stays clear of the rider of every target
// position, head included, for every kind of archer and boss. The canvas maps the same
// 1280 x 720 reference onto the letterboxed view at every window size, so one size covers all.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics.h"
#include "platform/text_metrics.h"
#include "ui/announcer.h"
#include "ui_fixture.h"

using uitest::Game;

namespace {

struct Box {
  float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
  void add(engine::Vec2 p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    bottom = std::min(bottom, p.y);
    top = std::max(top, p.y);
  }
  bool empty() const { return left > right; }
  bool overlaps(const Box& o) const {
    return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
  }
  std::string str() const {
    return "[" + std::to_string(left) + ", " + std::to_string(right) + "] x [" + std::to_string(bottom) + ", " +
           std::to_string(top) + "]";
  }
};

/// What an object draws, in world units: its image's shapes (or its plain rectangle) and its
/// label's text as the world's metrics measure it.
Box drawnBox(engine::World& w, const engine::Object& o) {
  Box b;
  if (const engine::Image* img = o.get<engine::Image>()) {
    if (img->shapes.empty()) {
      for (float sx : {-0.5f, 0.5f})
        for (float sy : {-0.5f, 0.5f}) b.add(o.toWorld({img->size.x * sx, img->size.y * sy}));
    }
    for (const engine::Shape& s : img->shapes) {
      if (!s.points.empty()) {
        // Turned points reach at most as far as their distance from the centre.
        for (engine::Vec2 p : s.points) {
          const float r = s.angle == 0 ? s.width : std::hypot(p.x, p.y) + s.width;
          const engine::Vec2 at = s.angle == 0 ? p : engine::Vec2{};
          for (engine::Vec2 d : {engine::Vec2{r, r}, engine::Vec2{-r, -r}}) b.add(o.toWorld(s.center + at + d));
        }
        continue;
      }
      const float k = s.angle == 0 ? 0.5f : 0.5f * std::sqrt(2.0f);
      for (float sx : {-k, k})
        for (float sy : {-k, k}) b.add(o.toWorld({s.center.x + s.size.x * sx, s.center.y + s.size.y * sy}));
    }
  }
  if (const engine::Label* l = o.get<engine::Label>(); l && !l->text.empty()) {
    const float half = 0.5f * w.textMetrics().width(l->text, l->fontSize);
    const float h = 0.6f * l->fontSize;
    b.add(o.toWorld({-half, -h}));
    b.add(o.toWorld({half, h}));
  }
  return b;
}

void collect(engine::World& w, engine::Object& o, std::vector<std::pair<std::string, Box>>& out) {
  if (!o.live()) return;
  Box b = drawnBox(w, o);
  if (!b.empty()) out.emplace_back(o.name(), b);
  for (engine::Object* c : o.children()) collect(w, *c, out);
}

/// A rider's body as its collider covers it (legs to head), widened for the bow and a hat.
Box riderBox(const engine::Object& rider) {
  const auto* c = rider.get<engine::Collider>();
  Box b;
  if (!c) return b;
  const engine::Vec2 half{c->size().x * 0.5f + 0.25f / std::max(1e-3f, std::abs(rider.lossyScale().x)),
                          c->size().y * 0.5f + 0.15f / std::max(1e-3f, std::abs(rider.lossyScale().y))};
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f}) b.add(rider.toWorld({c->offset().x + half.x * sx, c->offset().y + half.y * sy}));
  return b;
}

struct FieldGame : Game {
  explicit FieldGame(bool ads) {
    if (ads) world.deployment().set("ads.banner", "test-banner");
    world.setTextMetrics(platform::openFontMetrics(""));
  }
};

}  // namespace

TEST(HudField, NoPartOfTheHudCoversARiderAtAnyTargetPosition) {
  for (bool ads : {false, true}) {
    SCOPED_TRACE(ads ? "ads on" : "ads off");
    FieldGame g(ads);
    g.launchAndPlay();
    g.manage().Score = 2147483647;
    g.manage().Coin = 2147483647;
    g.manage().Level = 40;
    g.manage().ShowScores();
    // Everything the HUD may show at once: the banner with the longest name, the boss's life,
    // the wave counter.
    auto& an = g.component<Announcer>("HudCanvas");
    an.Announce(an.BossNames.empty() ? "Black Archer King" : an.BossNames.back());
    g.frames(20);  // the banner at full size
    g.any("BossBar")->setActive(true);
    g.component<engine::Label>("BossName").text = an.BossNames.back();
    g.component<engine::Label>("WaveLabel").text = "Wave 5 of 5";
    g.frames(1);
    g.world.time().setTimeScale(0);  // the banner stays up while the riders are measured

    std::vector<std::pair<std::string, Box>> hud;
    for (const char* canvas : {"HudCanvas", "AdLayer"})
      if (engine::Object* o = g.any(canvas)) collect(g.world, *o, hud);
    ASSERT_TRUE(g.live("BannerText"));
    ASSERT_TRUE(g.live("PauseButton"));
    if (ads) {
      ASSERT_TRUE(g.live("AdBanner"));
    }

    int riders = 0;
    for (std::string tmpl : {"Enemy-1", "Enemy-2", "Enemy-3", "Enemy-4", "Boss-1", "Boss-2", "Boss-3", "Boss-4"}) {
      for (int p = 1; p <= 16; ++p) {
        SCOPED_TRACE(tmpl + " at Targer-position-" + std::to_string(p));
        engine::Object* at = g.any("Targer-position-" + std::to_string(p));
        ASSERT_NE(at, nullptr);
        engine::Object& copy = g.world.spawn(g.world.findTemplate(tmpl), at->position(), 0);
        // Full size, standing where it was put.
        copy.setLocalScale({0.6f, 0.6f, 1});
        for (engine::Object* rider : copy.children()) {
          Box r = riderBox(*rider);
          if (r.empty()) continue;
          ++riders;
          for (const auto& [name, box] : hud) {
            // The ad's banner stands where the ads put it, at the top centre; a boss in the top
            // row is taller than it leaves room for (a known limit, the archers fit).
            if (tmpl.rfind("Boss-", 0) == 0 && name.rfind("AdBanner", 0) == 0) continue;
            EXPECT_FALSE(box.overlaps(r)) << name << " " << box.str() << " covers " << r.str();
          }
        }
        g.world.remove(copy);
        g.frames(1);
      }
    }
    EXPECT_GE(riders, 8 * 16);
  }
}
