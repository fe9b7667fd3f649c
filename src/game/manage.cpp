#include "game/manage.h"

void Manage::start() {}
void Manage::update() {}
void Manage::newArrow() {}
void Manage::ShowScores() {}
void Manage::SaveLevel() {}
void Manage::SaveScore() {}
void Manage::Losegame() {}
void Manage::defend() {}
void Manage::NoDefense() {}
void Manage::PlayHeadShot() {}
engine::Routine Manage::Logo() { co_return; }
engine::Routine Manage::Playnow() { co_return; }
engine::Routine Manage::EndLevel() { co_return; }
engine::Routine Manage::isGameover() { co_return; }
