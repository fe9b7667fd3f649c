#include "scenes/content.h"

namespace content {

void registerPlayerTemplates(engine::World& /*world*/) {}
void buildPlayer(engine::World& /*world*/) {}

}  // namespace content
