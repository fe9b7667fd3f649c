/*
 * Shows on each buy button whether the coins cover its price, and answers a refused purchase.
 * Buy() starts two clocks, shakeAge_ and noteAge_, which update() advances and sets back to -1
 * when they run out. start() has to come first, since it sizes shakeAge_ and records the resting x
 * that the shake is measured from.
 */
#include "ui/shop_feedback.h"

#include <cmath>

#include "game/manage.h"

namespace {
constexpr engine::Color kPriceOn{255, 255, 255, 255};
constexpr engine::Color kPriceOff{170, 170, 176, 255};
}  // namespace

void ShopFeedback::start() {
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  shakeAge_.assign(Goods.size(), -1);
  restX_.clear();
  for (const Good& g : Goods) restX_.push_back(g.button ? g.button->localPosition().x : 0);
  if (Note) Note->setActive(false);
  refresh();
}

bool ShopFeedback::affordable(std::size_t i) const {
  return Manage && i < Goods.size() && Manage->Coin >= Goods[i].price;
}

void ShopFeedback::refresh() {
  for (std::size_t i = 0; i < Goods.size(); ++i) {
    Good& g = Goods[i];
    const bool on = affordable(i);
    if (g.priceLabel) g.priceLabel->color = on ? kPriceOn : kPriceOff;
    // The filler -1 equals neither 0 nor 1, so the first pass applies a look to every good.
    if (shownOn_.size() < Goods.size()) shownOn_.resize(Goods.size(), -1);
    if (shownOn_[i] == int(on)) continue;  // the look is changed only when it changes
    shownOn_[i] = int(on);
    if (engine::Object* b = g.button.get())
      if (engine::Image* img = b->get<engine::Image>()) {
        const std::vector<engine::Shape>& look = on ? g.face : g.greyFace;
        if (!look.empty()) img->shapes = look;
      }
  }
}

void ShopFeedback::Buy(std::size_t i) {
  if (i >= Goods.size() || !Goods[i].purchase) return;
  const int before = Manage ? Manage->Coin : 0;
  Goods[i].purchase();
  // Without a manager there is no coin count to compare, so no refusal is reported.
  if (!Manage || Manage->Coin != before) {
    refresh();
    return;
  }
  // Refused: nothing was bought. Shake the button and say why.
  if (i < shakeAge_.size()) shakeAge_[i] = 0;
  // A second refusal while the note is up restarts its full time.
  noteAge_ = 0;
  if (Note) Note->setActive(true);
}

void ShopFeedback::update() {
  refresh();
  // Menus run on unscaled time: a pop-up that stops the game does not freeze their answers.
  const float dt = world().time().unscaledDt();
  for (std::size_t i = 0; i < shakeAge_.size() && i < Goods.size(); ++i) {
    if (shakeAge_[i] < 0) continue;
    engine::Object* b = Goods[i].button.get();
    shakeAge_[i] += dt;
    float offset = 0;
    if (shakeAge_[i] >= ShakeTime) {
      shakeAge_[i] = -1;
    } else {
      const float fade = 1 - shakeAge_[i] / ShakeTime;
      // Nine swings a second, fading from at most 10 units: with ShakeTime 0.4, at 0.1 s the fade
      // is 0.75.
      offset = 10.0f * fade * std::sin(shakeAge_[i] * 2 * engine::kPi * 9);
    }
    if (b) {
      engine::Vec3 p = b->localPosition();
      // Adding to the resting x prevents drift, and the final pass has offset 0, which puts the
      // button back exactly.
      b->setLocalPosition({restX_[i] + offset, p.y, p.z});
    }
  }
  if (noteAge_ >= 0) {
    noteAge_ += dt;
    if (noteAge_ >= NoteTime) {
      noteAge_ = -1;
      if (Note) Note->setActive(false);
    }
  }
}
