/*
 * Spends owned power-ups when their buttons are tapped and times the two that run out. start()
 * finds the manager, sounds and button images; without a manager the tap handlers and update() do
 * nothing. A power-up tap checks its conditions, takes one item from the manager's count, applies
 * the effect and redraws the bar through ShowItems(). Counts and most effect flags live in the
 * manager, while Defensively and both timers live here and are advanced by update().
 */
#include "ui/button_controller.h"

#include <string>

#include "game/manage.h"
#include "player/drag_n_shoot.h"

namespace {
void setCount(const engine::Ref<engine::Label>& label, int value) {
  if (label) label->text = std::to_string(value);
}
}  // namespace

void ButtonController::start() {
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  LifeAudio = engine::findComponent<engine::AudioSource>(world(), "Life-Audio");
  ShieldAudio = engine::findComponent<engine::AudioSource>(world(), "Shield-Audio2");
  Player = engine::findComponent<::DragNShoot>(world(), "BowController");
  if (Shield) ShieldImage = Shield->image();
  if (ThreeArrow) ThreeArrowImage = ThreeArrow->image();
  if (IntenseShooting) IntenseShootingImage = IntenseShooting->image();
  if (Life) LifeImage = Life->image();
  if (!Manage) {
    world().log().error("ButtonController: no object \"Manage\" with the game manager");
    return;
  }
  ShowItems();
}

void ButtonController::ShowItems() {
  if (!Manage) return;
  setCount(ShieldText, Manage->NumberOfShield);
  setCount(ThreeArrowText, Manage->NumberOfThreeArrows);
  setCount(IntenseShootingText, Manage->NumberOfShootings);
  setCount(LifeText, Manage->NumberOfLife);

  struct Entry {
    int count;
    // A reference to the member itself, which is enough because the table lives only for this
    // call.
    const engine::Ref<engine::Image>& image;
  };
  // Badge order: life, intense shooting, three-arrow shot, shield.
  const Entry entries[] = {{Manage->NumberOfLife, LifeImage},
                           {Manage->NumberOfShootings, IntenseShootingImage},
                           {Manage->NumberOfThreeArrows, ThreeArrowImage},
                           {Manage->NumberOfShield, ShieldImage}};
  // The table index is also the badge index, so both orders must change together. A shorter badge
  // list is allowed.
  for (std::size_t i = 0; i < 4; ++i) {
    // A count of 0 gives alpha 100 and a hidden badge; 3 gives alpha 255 and a visible one.
    bool owned = entries[i].count > 0;
    if (entries[i].image) entries[i].image->color = engine::kWhite.withAlpha(owned ? kOwnedAlpha : kNoneAlpha);
    if (i < DisplayTheNumberOfItems.size() && DisplayTheNumberOfItems[i])
      DisplayTheNumberOfItems[i]->setActive(owned);
  }
}

void ButtonController::update() {
  if (!Manage) return;
  if (Manage->Lose || Manage->Win) return;  // both timers stand still once the level is over
  float dt = world().time().dt();
  if (Defensively) {
    Timer = Timer + dt;
    if (Timer >= kShieldSeconds) {
      Manage->NoDefense();
      Defensively = false;
    }
  }
  if (Manage->Shoting) {
    IntenseShootingTimer = IntenseShootingTimer + dt;
    // The timer keeps its last value here; the next tap zeroes it.
    if (IntenseShootingTimer >= kIntenseShootingSeconds) Manage->Shoting = false;
  }
}

void ButtonController::SpawnEffect(engine::TemplateRef effect) {
  // With the player gone there is nowhere to show the effect; the power-up still applies.
  if (!effect || !Player) return;
  engine::Vec3 at = Player->object().position();
  // x and y come from the player, but the depth is the bar's own.
  at.z = object().position().z;
  world().spawn(effect, at);
}

void ButtonController::ShieldButton() {
  if (!Manage) return;
  // A tap while the shield is up spends nothing and does not extend it.
  if (Defensively || Manage->NumberOfShield < 1 || Manage->Lose || Manage->Win) return;
  Timer = 0;
  SpawnEffect(BlueParticle);
  Manage->defend();
  Manage->NumberOfShield = Manage->NumberOfShield - 1;
  if (Manage->Sound == 0 && ShieldAudio) ShieldAudio->play();
  if (Manage->NumberOfShield <= 0) Manage->NumberOfShield = 0;
  ShowItems();
  Defensively = true;
}

void ButtonController::LifeButton() {
  if (!Manage) return;
  // The player is required up front because ShowBarlife() is called on it after the item is spent.
  if (Manage->NumberOfLife < 1 || !Player) return;
  // The refill sets life to 100 rather than adding to it, so 35 becomes 100, and a full life keeps
  // the item.
  if (Manage->Life >= kFullLife || Manage->Lose || Manage->Win) return;
  SpawnEffect(GreenParticle);
  Manage->Life = kFullLife;
  Manage->NumberOfLife = Manage->NumberOfLife - 1;
  if (Manage->Sound == 0 && LifeAudio) LifeAudio->play();
  if (Manage->NumberOfLife <= 0) Manage->NumberOfLife = 0;
  Player->ShowBarlife();
  ShowItems();
}

void ButtonController::IntenseShootingButton() {
  if (!Manage) return;
  if (Manage->Shoting || Manage->NumberOfShootings < 1 || Manage->Lose || Manage->Win) return;
  Manage->NumberOfShootings = Manage->NumberOfShootings - 1;
  // Without this reset a second run would start at ten seconds or more and update() would end it
  // on its next frame.
  IntenseShootingTimer = 0;
  if (Manage->NumberOfShootings <= 0) Manage->NumberOfShootings = 0;
  ShowItems();
  Manage->Shoting = true;
}

void ButtonController::ThreeShotButton() {
  if (!Manage) return;
  // No timer in this class ends the three-arrow shot: while Three stays set, further taps spend
  // nothing.
  if (Manage->Three || Manage->NumberOfThreeArrows < 1 || Manage->Lose || Manage->Win) return;
  Manage->NumberOfThreeArrows = Manage->NumberOfThreeArrows - 1;
  if (Manage->NumberOfThreeArrows <= 0) Manage->NumberOfThreeArrows = 0;
  Manage->Three = true;
  ShowItems();
}

void ButtonController::HomeButton() {
  if (!Manage) return;
  if (Manage->Win || Manage->Lose) return;
  // With ResumeGame false, StartGame::start() stays on the main menu after the reload.
  Manage->ResumeGame = false;
  world().reloadScene();
}
