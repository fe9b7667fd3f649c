/*
 * Finds the button under the pointer and turns a press and release into a click. A press keeps the
 * button's object in two handles, one for the selection and one for the pending click. The release
 * takes the second handle back and runs the handler if that control is still usable and under the
 * pointer.
 */
#include "engine/ui.h"

#include <climits>

#include "engine/world.h"

namespace engine {

bool Button::contains(Vec2 world) const {
  Vec2 local = object().toLocal(world);
  return local.x >= -size.x * 0.5f && local.x <= size.x * 0.5f && local.y >= -size.y * 0.5f &&
         local.y <= size.y * 0.5f;
}

namespace {
/// Sorting order of the canvas an object is drawn in; INT_MIN for world objects.
int canvasOrder(const Object& o) {
  // The search starts at the object itself, so the nearest enclosing canvas decides and outer ones
  // are ignored.
  for (const Object* p = &o; p; p = p->parent())
    if (const Canvas* c = p->get<Canvas>()) return c->sortingOrder;
  return INT_MIN;
}
}  // namespace

Button* Ui::buttonAt(World& world, Vec2 at) const {
  Button* best = nullptr;
  int bestOrder = INT_MIN;
  for (Object* o : world.objects()) {
    if (!o->live() || o->removing()) continue;
    Button* b = o->get<Button>();
    if (!b || !b->enabled() || !b->interactable || !b->contains(at)) continue;
    int order = canvasOrder(*o);
    // Later objects draw on top of earlier ones in the same canvas.
    if (!best || order >= bestOrder) {
      best = b;
      bestOrder = order;
    }
  }
  return best;
}

void Ui::handleInput(World& world) {
  Input& in = world.input();
  if (in.pressed()) {
    Button* b = buttonAt(world, in.pointer());
    if (b) {
      selected_ = ObjectRef(&b->object());
      pressedOn_ = selected_;
    } else {
      selected_.reset();
      pressedOn_.reset();
    }
  }
  if (in.released()) {
    Object* o = pressedOn_.get();
    // Forgotten before the handler runs, so one press gives at most one click.
    pressedOn_.reset();
    if (o && o->live() && !o->removing()) {
      Button* b = o->get<Button>();
      if (b && b->enabled() && b->interactable && b->contains(in.pointer()) && b->onClick) b->onClick();
    }
  }
  if (selected_ && !selected_->live()) selected_.reset();
}

}  // namespace engine
