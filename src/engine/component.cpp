/*
 * Moves components out of the world's every-frame steps and back. Sleeping and waiting are
 * separate reasons to be parked: ending one does not bring a component back while the other holds
 * or it is disabled.
 */
#include "engine/component.h"

#include "engine/world.h"

namespace engine {

void Component::setEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  if (e && parked_ && !asleep_ && !waiting_) object_->world_->unpark(this);
  if (e && startParked_) object_->world_->unparkStart(this);
  onEnabledChanged();
}

void Component::sleepUntilParentScaleChanges() {
  // Without this test a second call would count one sleeper twice.
  if (asleep_ || !updates_) return;
  asleep_ = true;
  parked_ = true;
  ++object_->sleepers_;
  ++object_->world_->sleepers_;
}

void Component::sleepUntilWoken() {
  if (waiting_ || !updates_) return;
  waiting_ = true;
  parked_ = true;
}

void Component::wake() {
  if (!waiting_) return;
  waiting_ = false;
  if (enabled_ && !asleep_) object_->world_->unpark(this);
}

void Component::startRoutine(Routine r) {
  world().scheduler().start(object().ref(), std::move(r), world().time());
}

}  // namespace engine
