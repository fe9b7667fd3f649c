// A world with the consent object built as the splash builds it, a scripted web and in-memory
// settings.
#pragma once

#include <string>

#include "consent/gdpr.h"
#include "engine/world.h"
#include "scenes/content.h"

namespace consenttest {

inline constexpr const char* kGeoUrl = "http://geo.test/json";
inline constexpr const char* kPolicyUrl = "https://example.test/privacy";

/// The answer a public geolocation service gives, with lat and lon as numbers.
inline std::string answer(const std::string& status, const std::string& code,
                          const std::string& country = "Germany", const std::string& city = "Berlin") {
  return "{\"query\":\"203.0.113.7\",\"status\":\"" + status + "\",\"country\":\"" + country +
         "\",\"countryCode\":\"" + code + "\",\"region\":\"BE\",\"regionName\":\"Berlin\",\"city\":\"" + city +
         "\",\"zip\":\"10115\",\"lat\":52.5167,\"lon\":13.4,\"timezone\":\"Europe/Berlin\",\"isp\":\"Example\","
         "\"org\":\"Example\",\"as\":\"AS0 Example\"}";
}

struct ConsentWorld {
  explicit ConsentWorld(bool withUrls = true) {
    engine::Services s;
    auto web = std::make_unique<engine::ScriptedWeb>();
    twin = web.get();
    s.web = std::move(web);
    w = std::make_unique<engine::World>(std::move(s));
    w->log().setEcho(false);
    if (withUrls) {
      w->deployment().set("geolocation.url", kGeoUrl);
      w->deployment().set("privacy_policy.url", kPolicyUrl);
    }
    w->addScene({"Splash", [](engine::World& world) { content::buildConsent(world); }});
    w->addScene({"Other", [](engine::World& world) { world.create("OtherThing"); }});
    w->loadScene("Splash");
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) w->frame(1.0 / 60);
  }
  /// Runs frames until `t` seconds of real time have passed since launch.
  void until(double t) {
    while (w->time().unscaledNow() + 1e-9 < t) w->frame(1.0 / 60);
  }
  bool popupUp() const { return w->find("GDPR_Popup") != nullptr; }
  engine::Settings& settings() { return w->settings(); }
  GDPR* gdpr() const { return engine::findComponent<GDPR>(*w, "GDPR"); }
  void tap(const char* name) {
    engine::Object* o = w->find(name);
    ASSERT_TRUE(o) << name << " is not showing";
    engine::Button* b = o->get<engine::Button>();
    ASSERT_TRUE(b && b->onClick);
    b->onClick();
  }

  engine::ScriptedWeb* twin = nullptr;
  std::unique_ptr<engine::World> w;
};

}  // namespace consenttest
