// The consent component's object and its pop-up, made once per launch by the splash.
//
// "GDPR" survives scene loads; its child "GDPR_Popup" is a canvas above every other, the test
// ads included, hidden until the component shows it: a dimming layer that takes every press, a
// panel with a short plain text, and the buttons "ConsentAcceptButton", "ConsentDeclineButton"
// and "PrivacyPolicyButton". Placed in reference pixels (1280 x 720, origin at the centre, y up).
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ads/ads_controller.h"
#include "consent/gdpr.h"
#include "engine/test_ads.h"
#include "scenes/art.h"
#include "scenes/content.h"
#include "scenes/palette.h"

namespace content {

namespace {

using engine::Color;
using engine::Object;
using engine::Shape;
using engine::Vec2;
using engine::World;

// Above the game's screens and anything a service draws: on a tie the later canvas wins, and the
// ads' layer is made after this pop-up, so a banner would sit on the dimmed game and take presses.
constexpr int kPopupOrder = engine::TestAdSdk::kAdCanvasOrder + 1;
constexpr Color kDim{8, 10, 20, 170};
constexpr Color kShadow{0, 0, 0, 90};
constexpr Color kEdge{70, 78, 110, 255};
constexpr Color kAccept{70, 180, 80, 255};
constexpr Color kDecline{120, 126, 146, 255};
constexpr Color kLink{90, 170, 250, 255};

/// A rectangle with rounded corners as one convex polygon.
Shape roundRect(Vec2 c, Vec2 size, float radius, Color col) {
  float hx = size.x * 0.5f, hy = size.y * 0.5f;
  float r = std::fmin(radius, std::fmin(hx, hy));
  std::vector<Vec2> pts;
  const Vec2 corners[4] = {{hx - r, hy - r}, {-hx + r, hy - r}, {-hx + r, -hy + r}, {hx - r, -hy + r}};
  constexpr int kSteps = 6;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i <= kSteps; ++i) {
      float a = (90.0f * k + 90.0f * i / kSteps) * engine::kDegToRad;
      pts.push_back({c.x + corners[k].x + r * std::cos(a), c.y + corners[k].y + r * std::sin(a)});
    }
  return art::polygon(std::move(pts), col);
}

Object& node(World& w, Object& parent, const std::string& name, Vec2 at) {
  Object& o = w.create(name, &parent);
  o.setLocalPosition({at.x, at.y, 0});
  return o;
}

void label(World& w, Object& parent, const std::string& name, Vec2 at, std::string text, float size,
           Color color = palette::kUiText) {
  auto& l = node(w, parent, name, at).add<engine::Label>();
  l.text = std::move(text);
  l.fontSize = size;
  l.color = color;
}

void button(World& w, Object& parent, const std::string& name, Vec2 at, Vec2 size, Color face,
            std::string caption, float fontSize, std::function<void()> onClick) {
  Object& o = node(w, parent, name, at);
  auto& img = o.add<engine::Image>();
  img.size = size;
  img.shapes = {roundRect({0, -5}, size, 18, kShadow), roundRect({0, 0}, size, 18, face)};
  auto& b = o.add<engine::Button>();
  b.size = size;
  b.onClick = std::move(onClick);
  label(w, o, name + "Caption", {0, 3}, std::move(caption), fontSize);
}

std::function<void()> bind(GDPR& g, void (GDPR::*fn)()) {
  engine::Ref<GDPR> ref(&g);
  return [ref, fn] {
    if (GDPR* c = ref.get()) (c->*fn)();
  };
}

// An answer button: the consent component stores the answer, then the ad controller (if there
// is one) applies it to the ads it has asked for, so it counts from this moment on.
std::function<void()> answer(World& w, GDPR& g, void (GDPR::*fn)()) {
  return [store = bind(g, fn), &w] {
    store();
    if (auto* ads = engine::findComponent<AdsController>(w, "AdsController")) ads->ApplyConsent();
  };
}

}  // namespace

void buildConsent(World& world) {
  // Once per launch: a second splash finds the first one's object still there.
  for (Object* o : world.objects())
    if (!o->removing() && o->get<GDPR>()) return;

  Object& root = world.create("GDPR");
  root.setSurviveLoads(true);
  GDPR& gdpr = root.add<GDPR>();
  gdpr.geolocationUrl = world.deployment().text("geolocation.url");
  gdpr.privacyPolicy = world.deployment().text("privacy_policy.url");

  Object& popup = world.create("GDPR_Popup", &root);
  popup.add<engine::Canvas>().sortingOrder = kPopupOrder;
  gdpr.GDPR_Popup = engine::ObjectRef(&popup);

  // Every press lands on the pop-up while it is up; nothing behind it reacts.
  Object& dim = node(world, popup, "GDPR_Dim", {0, 0});
  auto& dimImage = dim.add<engine::Image>();
  dimImage.size = {1280, 720};
  dimImage.shapes = {art::rect({0, 0}, {1400, 800}, kDim)};
  dimImage.fillsScreen = true;
  dim.add<engine::Button>().size = {1400, 800};

  Object& panel = node(world, popup, "GDPR_Panel", {0, 0});
  auto& panelImage = panel.add<engine::Image>();
  panelImage.size = {820, 440};
  panelImage.shapes = {roundRect({0, -8}, {820, 440}, 28, kShadow), roundRect({0, 0}, {820, 440}, 28, kEdge),
                       roundRect({0, 0}, {810, 430}, 24, palette::kUiPanel)};

  using W = engine::WordIDs;
  auto t = [&world](W id) { return world.localization().getText(id); };
  label(world, panel, "GDPR_Title", {0, 160}, t(W::YourPrivacy), 46, palette::kGold);
  label(world, panel, "GDPR_Text1", {0, 92}, t(W::ConsentText1), 28);
  label(world, panel, "GDPR_Text2", {0, 52}, t(W::ConsentText2), 28);
  label(world, panel, "GDPR_Text3", {0, 12}, t(W::ConsentText3), 28);
  label(world, panel, "GDPR_Text4", {0, -32}, t(W::ConsentText4), 22,
        Color{180, 190, 210, 255});

  button(world, panel, "ConsentAcceptButton", {-170, -110}, {280, 80}, kAccept, t(W::Accept), 34,
         answer(world, gdpr, &GDPR::OnUserClickAccept));
  button(world, panel, "ConsentDeclineButton", {170, -110}, {280, 80}, kDecline, t(W::Decline), 34,
         answer(world, gdpr, &GDPR::OnUserClickCancel));
  button(world, panel, "PrivacyPolicyButton", {0, -185}, {300, 46}, kLink, t(W::PrivacyPolicy), 24,
         bind(gdpr, &GDPR::OnUserClickPrivacyPolicy));

  popup.setActive(false);  // hidden until the component shows it
}

}  // namespace content
