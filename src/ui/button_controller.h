// The in-level power-up bar: the shield, life-refill, intense-shooting and three-arrow buttons
// with their owned counts, greyed images and count badges, the two 10 s timers, and the home
// button. Each power-up spends one owned item from the manager.
#pragma once

#include <vector>

#include "engine/world.h"

class Manage;
class DragNShoot;

class ButtonController : public engine::Component {
  QV_COMPONENT(ButtonController)
 public:
  // Fields, in declaration order.
  engine::TemplateRef GreenParticle = nullptr;  // effect at the player on a life refill
  engine::TemplateRef BlueParticle = nullptr;   // effect at the player when the shield goes up
  engine::Ref<::Manage> Manage;                 // found by the name "Manage" on start
  bool Defensively = false;                     // the shield is up
  engine::Ref<engine::Button> Shield;           // the four power-up buttons
  engine::Ref<engine::Button> ThreeArrow;
  engine::Ref<engine::Button> IntenseShooting;
  engine::Ref<engine::Button> Life;
  engine::Ref<::DragNShoot> Player;             // on "BowController", found on start
  engine::Ref<engine::AudioSource> LifeAudio;   // "Life-Audio"
  engine::Ref<engine::AudioSource> ShieldAudio; // "Shield-Audio2"
  engine::Ref<engine::Image> ShieldImage;       // the buttons' images, found on start
  engine::Ref<engine::Image> ThreeArrowImage;
  engine::Ref<engine::Image> IntenseShootingImage;
  engine::Ref<engine::Image> LifeImage;
  float Timer = 0;                 // seconds the shield has been up
  float IntenseShootingTimer = 0;  // seconds intense shooting has been running
  engine::Ref<engine::Label> ShieldText;  // owned counts
  engine::Ref<engine::Label> ThreeArrowText;
  engine::Ref<engine::Label> IntenseShootingText;
  engine::Ref<engine::Label> LifeText;
  /// Count badges: [0] life, [1] intense shooting, [2] three-arrow shot, [3] shield.
  std::vector<engine::ObjectRef> DisplayTheNumberOfItems;

  QV_FIELDS(GreenParticle, BlueParticle, Manage, Defensively, Shield, ThreeArrow, IntenseShooting,
            Life, Player, LifeAudio, ShieldAudio, ShieldImage, ThreeArrowImage,
            IntenseShootingImage, LifeImage, Timer, IntenseShootingTimer, ShieldText,
            ThreeArrowText, IntenseShootingText, LifeText, DisplayTheNumberOfItems)

  void start() override;
  /// The shield's and intense shooting's 10 s countdowns, while the level runs.
  void update() override;

  // Bound to the bar's buttons.
  void ShieldButton();
  void LifeButton();
  void IntenseShootingButton();
  void ThreeShotButton();
  void HomeButton();

  /// Refreshes the count labels, the images (greyed at alpha 100 with none owned) and badges.
  void ShowItems();

  static constexpr float kShieldSeconds = 10;
  static constexpr float kIntenseShootingSeconds = 10;
  static constexpr float kFullLife = 100;
  static constexpr std::uint8_t kOwnedAlpha = 255;
  static constexpr std::uint8_t kNoneAlpha = 100;

 private:
  /// Spawns an effect at the player, at this bar's z (the effect removes itself).
  void SpawnEffect(engine::TemplateRef effect);
};
