#include "scenes/content.h"

namespace content {

void buildSplash(engine::World& /*world*/) {}

}  // namespace content
