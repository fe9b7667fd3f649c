#include "consent/gdpr.h"

#include "consent/country.h"

namespace {
constexpr double kCheckDelay = 1.0;  // seconds from a successful answer to the list check
}

void GDPR::onCreate() { startRoutine(DetectCountry()); }

engine::Routine GDPR::DetectCountry() {
  // Settings are read here, at the routine's first step, so whoever built the object has set them.
  if (privacyPolicy.empty())
    world().log().info("consent: privacy_policy.url is not set; the privacy-policy button opens nothing");
  if (geolocationUrl.empty()) {
    world().log().info("consent: geolocation.url is not set; the country lookup is off");
    co_return;
  }
  engine::WebResponse r = co_await world().web().getText(geolocationUrl);
  engine::Settings& s = world().settings();
  if (!r.ok()) {
    // No country is stored, no pop-up is shown and "npa" is left as it was.
    world().log().info(std::string("consent: the country lookup failed (") + engine::webOutcomeName(r.result) +
                       (r.error.empty() ? "" : ": " + r.error) + ")");
    s.setInt("internetkontrol", 0);
    co_return;
  }
  std::string why;
  std::optional<Country> c = decodeCountry(r.text, &why);
  if (!c) {
    // Nothing is stored, not even "internetkontrol".
    world().log().info("consent: the geolocation answer is refused (" + why + "); the lookup ends");
    co_return;
  }
  local = c->countryCode;
  textCountrycode = c->countryCode;
  if (c->status == "success") {
    engine::SettingsBatch batch(s);  // the three describe one answer: kept together
    s.setText("CountryCode", c->countryCode);
    s.setText("Country", c->country);
    s.setText("City", c->city);
    startRoutine(CheckCountryLater());
    world().log().info("local:  " + local);
    world().log().info("textCountrycode:  " + textCountrycode);
  } else {
    // A lookup that found nothing is treated as a listed country.
    EEAConnected();
  }
  s.setInt("internetkontrol", 1);
}

engine::Routine GDPR::CheckCountryLater() {
  co_await engine::seconds(kCheckDelay);
  CheckCountry();
}

void GDPR::CheckCountry() {
  if (isConsentCountry(local))
    EEAConnected();
  else if (!local.empty())
    world().settings().setInt("npa", 0);
  // An answer that names no country decides nothing: what is stored stays, and with nothing
  // stored the ads stay non-personalised.
}

void GDPR::EEAConnected() {
  if (world().settings().getInt("npa", -1) != -1) return;
  if (engine::Object* p = GDPR_Popup.get()) p->setActive(true);
  world().time().setTimeScale(0);
}

void GDPR::hidePopup() {
  if (engine::Object* p = GDPR_Popup.get()) p->setActive(false);
  world().time().setTimeScale(1);
}

void GDPR::OnUserClickAccept() {
  world().settings().setInt("npa", 0);
  hidePopup();
}

void GDPR::OnUserClickCancel() {
  world().settings().setInt("npa", 1);
  hidePopup();
}

void GDPR::OnUserClickPrivacyPolicy() {
  if (privacyPolicy.empty()) {
    world().log().info("consent: no privacy policy address to open");
    return;
  }
  world().browser().open(privacyPolicy);
}
