/*
 * Registers the templates and then the two scenes, each scene a function that builds its objects
 * into the World it is handed.
 */
#include "scenes/content.h"

#include "scenes/sounds.h"

namespace content {

void registerContent(engine::World& world) {
  registerPlayerTemplates(world);
  registerEnemyTemplates(world);
  registerPromoContent(world);
  world.addScene({"Splash", [](engine::World& w) { buildSplash(w); }});
  world.addScene({"Play", [](engine::World& w) {
                    buildBackdrop(w);
                    buildSoundObjects(w);
                    buildPlayer(w);
                    // Finds its enemy, boss and balloon templates by name, so
                    // registerEnemyTemplates() must have run before.
                    buildEnemies(w);
                    buildHud(w);
                    buildPromo(w);
                  }});
}

}  // namespace content
