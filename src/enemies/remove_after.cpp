/*
 * Waits out the lifetime in a routine, reading Timer once, then removes the object.
 */
#include "enemies/remove_after.h"

engine::Routine RemoveAfter::Dest() {
  co_await engine::seconds(Timer);
  object().remove();
}
