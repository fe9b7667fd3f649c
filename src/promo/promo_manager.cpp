/*
 * Starts the promo service and, once its load succeeds, compares the campaign number in the
 * settings with the one stored at the last close. A higher number asks for the pop-up, and its
 * close report stores that number.
 */
#include "promo/promo_manager.h"

#include <charconv>

#include "promo/cross_promo.h"

void PromoManager::start() {
  engine::Ref<PromoManager> self(this);
  CrossPromo::Instance(world()).Initialize([self](bool success, std::string error) {
    if (PromoManager* m = self.get()) m->InitializationComplete(success, std::move(error));
  });
}

void PromoManager::InitializationComplete(bool success, std::string error) {
  engine::World& w = world();
  if (!success) {
    w.log().info(error);
    return;
  }
  w.log().info("Load Success");
  std::string text = w.settings().getText("AdsCount", "");
  // A decimal integer, optionally signed, and nothing else; anything else (or out of range) is 0.
  int n = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  // from_chars takes a minus but no plus, so "+7" has its sign skipped first; "7a" stops before
  // the end and gives 0.
  if (b != e && *b == '+') ++b;
  auto [end, ec] = std::from_chars(b, e, n);
  adscountcheck = (ec == std::errc() && end == e && b != e) ? n : 0;
  w.log().info(std::to_string(adscountcheck));
  adscountvalue = w.settings().getInt("AdsCountValue", 0);
  if (adscountvalue < adscountcheck) ShowPromo();
}

void PromoManager::ShowPromo() {
  engine::Ref<PromoManager> self(this);
  CrossPromo::Instance(world()).ForceShowPopup([self](bool clicked, std::string name) {
    if (PromoManager* m = self.get()) m->PopupClosed(clicked, std::move(name));
  });
}

void PromoManager::PopupClosed(bool imageClicked, std::string imageName) {
  adscountvalue = adscountcheck;
  // Stored on close, not on show: 3 against a stored 2 shows the pop-up, and after this 3 < 3 does
  // not.
  world().settings().setInt("AdsCountValue", adscountcheck);
  world().log().info("Popup closed");
  if (imageClicked) world().log().info("Image name " + imageName + " was clicked");
}
