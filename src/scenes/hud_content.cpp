#include "scenes/content.h"

namespace content {

void buildHud(engine::World& /*world*/) {}

}  // namespace content
