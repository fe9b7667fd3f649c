/*
 * Lifts the balloon every frame until it passes kGoneAbove, and turns its first arrow contact into
 * a burst and one coin.
 */
#include "enemies/balloon.h"

#include "enemies/spawn.h"

void Balloon::start() {
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  Speed = world().random().realRange(1.5f, 2.5f);
  BalloonAudio = engine::findComponent<engine::AudioSource>(world(), "Balloon-Audio");
}

void Balloon::update() {
  engine::Object& self = object();
  engine::Vec3 p = self.position();
  p.y += Speed * world().time().dt();
  self.setPosition(p);
  if (p.y > kGoneAbove) self.remove();
}

void Balloon::onTrigger(engine::Object& other) {
  if (other.tag() != "Arrow") return;
  // Several arrows can reach it in the same step; a popped balloon pays once.
  if (object().removing() || !Manage) return;
  engine::Object& self = object();
  enemies::playIfOn(BalloonAudio, Manage->Sound);
  engine::Vec3 at = self.position();
  // Only x and y come from Target. A balloon at (1, 2, 3) with Target at (4, 5, 9) puts the coin
  // at (4, 5, 3).
  engine::Vec3 coinAt = Target ? engine::Vec3(Target->position().xy(), at.z) : at;
  enemies::spawnOptional(world(), Coin, coinAt);
  enemies::spawnOptional(world(), Particle, at);
  Manage->Coin = engine::addSaturated(Manage->Coin, 1);
  Manage->SaveScore();
  Manage->ShowScores();
  self.remove();
}
