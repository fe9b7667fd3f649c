// What the shop shows about coins: a price the player cannot pay is greyed out, and a tap on it
// gets a visible answer (the button shakes and a short note says why). The purchase itself is
// the main menu's (StartGame), refusal rules included; this only looks on.
//
// Each good is a buy button with its price. Buy(i) runs the good's purchase and, when the coins
// did not change (the purchase was refused), shakes that button and shows the note.
#pragma once

#include <functional>
#include <vector>

#include "engine/world.h"

class Manage;

class ShopFeedback : public engine::Component {
  QV_COMPONENT(ShopFeedback)
 public:
  struct Good {
    engine::ObjectRef button;
    int price = 0;
    std::vector<engine::Shape> face, greyFace;  // the button's look when affordable, and not
    engine::Ref<engine::Label> priceLabel;
    std::function<void()> purchase;             // the main menu's buy handler
  };
  std::vector<Good> Goods;
  engine::Ref<::Manage> Manage;  // found by the name "Manage" on start
  engine::ObjectRef Note;        // "Not enough coins", shown for a moment after a refusal
  float NoteTime = 1.6f;         // seconds the note stays
  float ShakeTime = 0.4f;        // seconds a refused button shakes

  QV_FIELDS(Manage, Note, NoteTime, ShakeTime)

  void start() override;
  void update() override;

  /// The buy button of good i was tapped.
  void Buy(std::size_t i);
  /// Whether good i is shown as affordable now.
  bool affordable(std::size_t i) const;

 private:
  void refresh();

  std::vector<float> shakeAge_;  // per good; < 0: still
  std::vector<float> restX_;     // per good: where the button stands when still
  std::vector<int> shownOn_;     // per good: the look shown (1 affordable, 0 not, -1 none yet)
  float noteAge_ = -1;
};
