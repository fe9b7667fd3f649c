/*
 * Notifies a component only when its enabled flag really changes, and ties its routines to its
 * object.
 */
#include "engine/component.h"

#include "engine/world.h"

namespace engine {

void Component::setEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  onEnabledChanged();
}

void Component::startRoutine(Routine r) {
  world().scheduler().start(object().ref(), std::move(r), world().time());
}

}  // namespace engine
