// The consent component: looks up the player's country once per launch and, for a player in one
// of the consent countries who has never answered, shows the consent pop-up and pauses the game
// until the player accepts or declines. The answer is stored as "npa" (0 accepted, or a country
// outside the list; 1 declined), which the ad controller puts into every ad request.
//
// It lives on an object that survives scene loads, made once per launch by the splash, so the
// lookup runs once and the pop-up (a child of that object, drawn above everything) can come up
// over whatever scene is showing.
//
// Stored settings written here: "npa", "CountryCode", "Country", "City", "internetkontrol".
#pragma once

#include <string>

#include "engine/world.h"

class GDPR : public engine::Component {
  QV_COMPONENT(GDPR)
 public:
  std::string local;            // country code of the last geolocation answer
  std::string textCountrycode;  // the same, kept for the log
  std::string privacyPolicy;    // address the pop-up's privacy button opens
  engine::ObjectRef GDPR_Popup;  // the consent pop-up, hidden until shown here
  std::string geolocationUrl;   // address of the geolocation service; empty: no lookup
  QV_FIELDS(local, textCountrycode, privacyPolicy, GDPR_Popup, geolocationUrl)

  void onCreate() override;

  // The pop-up's buttons.
  void OnUserClickAccept();
  void OnUserClickCancel();
  void OnUserClickPrivacyPolicy();

 private:
  engine::Routine DetectCountry();
  engine::Routine CheckCountryLater();
  void CheckCountry();
  void EEAConnected();
  void hidePopup();
};
