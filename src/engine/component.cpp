#include "engine/component.h"

#include "engine/world.h"

namespace engine {

void Component::setEnabled(bool e) {
  if (has(kEnabled) == e) return;
  setStep(kEnabled, e);
  if (e && has(kParked) && !asleep_ && !waiting_) object_->world_->unpark(this);
  if (e && startParked_) object_->world_->unparkStart(this);
  onEnabledChanged();
}

void Component::sleepUntilParentScaleChanges() {
  if (asleep_ || !has(kUpdates)) return;
  asleep_ = true;
  setStep(kParked, true);
  ++object_->sleepers_;
  ++object_->world_->sleepers_;
}

void Component::sleepUntilWoken() {
  if (waiting_ || !has(kUpdates)) return;
  waiting_ = true;
  setStep(kParked, true);
}

void Component::wake() {
  if (!waiting_) return;
  waiting_ = false;
  if (has(kEnabled) && !asleep_) object_->world_->unpark(this);
}

void Component::startRoutine(Routine r) {
  world().scheduler().start(object().ref(), std::move(r), world().time());
}

}  // namespace engine
