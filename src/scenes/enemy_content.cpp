#include "scenes/content.h"

namespace content {

void registerEnemyTemplates(engine::World& /*world*/) {}
void buildEnemies(engine::World& /*world*/) {}

}  // namespace content
