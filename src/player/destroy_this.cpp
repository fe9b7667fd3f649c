/*
 * Waits Timer seconds after start, then removes its own object.
 */
#include "player/destroy_this.h"

void DestroyThis::start() { startRoutine(Dest()); }

engine::Routine DestroyThis::Dest() {
  co_await engine::seconds(Timer);
  object().remove();
}
