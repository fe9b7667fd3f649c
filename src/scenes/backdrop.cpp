#include "scenes/content.h"

namespace content {

void buildBackdrop(engine::World& /*world*/) {}

}  // namespace content
