// Components: the behaviour attached to objects.
//
// Life cycle of a component, in order:
//   onCreate()      when its object is built (end of the template or scene build), even hidden
//   start()         once, at step (b) of the first frame that begins with its object live and
//                   the component enabled; so a copy spawned in frame N starts in frame N+1
//   onShown()       at once, whenever its object becomes live after being hidden (not when it is
//                   built live); for what must be in place before the next draw
//   update()        every frame while live, enabled and started, at step (d)
//   onCollision(o)  first contact of a solid collider of its object with a solid collider of o
//   onTrigger(o)    first overlap of its object's collider with o's where either is a trigger
//   onPause(p)      the app goes to the background (true) or comes back (false), at step (a)
//   onRemove()      when its object is destroyed, at step (f) of the frame that removed it
// Contact hooks run after each fixed physics step (c), never inside it, so they may change the
// world freely. Buttons call plain member functions (see ui.h).
//
// The frame, in order (World::frame):
//   (a) the frame's outside input recorded or played back (replay.h), web answers handed over
//       (recorded, or the recorded ones while a replay plays), the ad SDK's step (its callbacks,
//       then its main-thread queue), then app events and input, UI selection and button handlers
//   (b) pending start steps
//   (c) physics: zero or more fixed steps of 1/60 s game time, each followed by contact hooks;
//       then bodies that face their velocity turn their objects along it
//   (d) every-frame steps, in creation order (a video player takes its stream's state here:
//       recorded, or the recorded state while a replay plays); then every trail takes its
//       object's position, in one pass
//   (e) delayed routines that are due, in the order they were started
//   (f) removals, then a requested scene load, then stored settings retry a write they could
//       not make earlier (Settings::sync)
//   (g) draw
#pragma once

#include <cstdint>

#include <string>
#include <type_traits>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/recycling.h"

namespace engine {

class World;
class Drawable;
class Canvas;
class Routine;
struct Template;
using TemplateRef = const Template*;

/// Visits a component's fields by name: used by the script runner's dump and `set` commands.
/// Number, flag and text fields appear in dumps; references and pairs are printed for `Manage`.
class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void field(const char* name, int& v) = 0;
  virtual void field(const char* name, float& v) = 0;
  virtual void field(const char* name, bool& v) = 0;
  virtual void field(const char* name, std::string& v) = 0;
  virtual void field(const char* /*name*/, double& /*v*/) {}
  virtual void field(const char* /*name*/, Vec2& /*v*/) {}
  virtual void field(const char* /*name*/, Vec3& /*v*/) {}
  virtual void field(const char* /*name*/, ObjectRef& /*v*/) {}
  virtual void field(const char* /*name*/, AnyComponentRef& /*v*/) {}
  virtual void field(const char* /*name*/, TemplateRef& /*v*/) {}
  virtual void field(const char* /*name*/, std::vector<ObjectRef>& /*v*/) {}
  virtual void field(const char* /*name*/, std::vector<TemplateRef>& /*v*/) {}
  /// Anything else (pointers to services, containers of other kinds) is skipped.
  template <class T>
  void operator()(const char* name, T& v) {
    if constexpr (std::is_base_of_v<AnyComponentRef, T>) {
      field(name, static_cast<AnyComponentRef&>(v));
    } else if constexpr (requires { this->field(name, v); }) {
      field(name, v);
    }
  }
};

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;
  // Components come and go with every spawned copy: their memory is kept and reused.
  QV_RECYCLED_ALLOCATION

  /// The class name, as dumps show it. Declared by QV_COMPONENT.
  virtual const char* typeName() const = 0;

  virtual void onCreate() {}
  virtual void start() {}
  /// The base does nothing and tells the frame loop so: components that do not override it are
  /// not visited again (an override must not call this base).
  virtual void update() { step_ &= static_cast<std::uint8_t>(~kUpdates); }
  virtual void onCollision(Object& /*other*/) {}
  virtual void onTrigger(Object& /*other*/) {}
  virtual void onPause(bool /*paused*/) {}
  virtual void onShown() {}
  virtual void onRemove() {}
  /// Lists the component's fields; declared by QV_FIELDS.
  virtual void fields(FieldVisitor& /*v*/) {}

  /// This component as a drawable or a canvas (render.h, ui.h), or nullptr: drawing asks every
  /// component of every object each frame, which a dynamic_cast makes costly.
  virtual Drawable* asDrawable() { return nullptr; }
  virtual const Canvas* asCanvas() const { return nullptr; }

  bool enabled() const { return has(kEnabled); }
  void setEnabled(bool e);
  bool started() const { return has(kStarted); }

  Object& object() const { return *object_; }
  World& world() const { return object_->world(); }

  /// Starts a delayed routine owned by this component's object: it first runs at step (e) of the
  /// next frame and ends when the object is removed.
  void startRoutine(Routine r);

 protected:
  /// Called when the enabled flag changes (colliders use it to drop or rebuild their shapes).
  virtual void onEnabledChanged() {}
  /// Leaves the every-frame steps until the world scale of this object's parent may have
  /// changed (the parent or an ancestor rescaled, this object or an ancestor re-parented); then
  /// update() runs again from its own place in the order, in the frame the change happened if
  /// its turn has not passed yet, and at the end of step (d) if a step after its turn made the
  /// change (so the frame is drawn with it up to date). For a step that only follows the
  /// parent's scale (a stuck arrow): the frame then does nothing at all for it.
  void sleepUntilParentScaleChanges();
  /// Leaves the every-frame steps until wake(): for a component with nothing to do each frame
  /// until something it hears of (a contact) calls for it. Its contact hooks still run.
  void sleepUntilWoken();
  /// Puts a component that sleepUntilWoken() took out back into the every-frame steps, at its
  /// place in the order: update() runs in this very frame if its turn has not passed yet.
  void wake();

 private:
  friend class Object;
  friend class World;
  Object* object_ = nullptr;
  // What the every-frame steps test of a component, as bits of one byte so that the common case
  // (enabled, started, with a step, not parked) is one comparison.
  enum : std::uint8_t {
    kEnabled = 1,
    kStarted = 2,
    kUpdates = 4,  // cleared once the base update() ran: nothing to step
    kParked = 8,   // out of the steps (leaves World::updating_ at the end of step (d))
  };
  static constexpr std::uint8_t kStepping = kEnabled | kStarted | kUpdates;
  std::uint8_t step_ = kEnabled | kUpdates;
  bool has(std::uint8_t bit) const { return (step_ & bit) != 0; }
  /// Without a step or parked: taken out of World::updating_ at the end of step (d).
  bool leavesSteps() const { return (step_ & (kUpdates | kParked)) != kUpdates; }
  void setStep(std::uint8_t bit, bool on) {
    step_ = on ? static_cast<std::uint8_t>(step_ | bit) : static_cast<std::uint8_t>(step_ & ~bit);
  }
  bool created_ = false;
  // Every-frame steps skip disabled and sleeping components, and those of hidden objects,
  // without visiting them: such a component is parked (taken out of World::updating_ at the end
  // of the step) and put back at its place, found by its creation number, when it is enabled,
  // woken or its object shown.
  bool listed_ = true;   // in World::updating_
  bool asleep_ = false;  // parked until the parent's world scale may have changed
  bool waiting_ = false;  // parked until wake()
  // The same for the start steps: a component disabled (or hidden) before it started leaves
  // World::unstarted_ and comes back at its place when enabled (or shown).
  bool startListed_ = true;   // in World::unstarted_
  bool startParked_ = false;  // out of the start steps (leaves World::unstarted_ after step (b))
  std::uint64_t seq_ = 0;  // creation order within the world
};

// --- declaring components ----------------------------------------------------------------

#define QV_PARENS ()
#define QV_EXPAND(...) QV_EXPAND4(QV_EXPAND4(QV_EXPAND4(QV_EXPAND4(__VA_ARGS__))))
#define QV_EXPAND4(...) QV_EXPAND3(QV_EXPAND3(QV_EXPAND3(QV_EXPAND3(__VA_ARGS__))))
#define QV_EXPAND3(...) QV_EXPAND2(QV_EXPAND2(QV_EXPAND2(QV_EXPAND2(__VA_ARGS__))))
#define QV_EXPAND2(...) QV_EXPAND1(QV_EXPAND1(QV_EXPAND1(QV_EXPAND1(__VA_ARGS__))))
#define QV_EXPAND1(...) __VA_ARGS__
#define QV_FOR_EACH(macro, ...) __VA_OPT__(QV_EXPAND(QV_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define QV_FOR_EACH_HELPER(macro, a1, ...) \
  macro(a1) __VA_OPT__(QV_FOR_EACH_AGAIN QV_PARENS(macro, __VA_ARGS__))
#define QV_FOR_EACH_AGAIN() QV_FOR_EACH_HELPER
#define QV_VISIT_ONE(f) v(#f, f);

/// Declares the class name that dumps show: `QV_COMPONENT(Manage)`.
#define QV_COMPONENT(Name) \
 public:                   \
  const char* typeName() const override { return #Name; }

/// Lists fields by their own names for dumps and `set`: `QV_FIELDS(Life, hit, Once)`.
#define QV_FIELDS(...) \
  void fields(::engine::FieldVisitor& v) override { QV_FOR_EACH(QV_VISIT_ONE, __VA_ARGS__) }

// --- template definitions ----------------------------------------------------------------

template <class T>
Ref<T>::Ref(T* c) {
  if (c) {
    object_ = ObjectRef(&c->object());
    raw_ = c;
    typed_ = c;
  }
}

template <class T, class... Args>
T& Object::add(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "only components can be added to objects");
  return static_cast<T&>(attach(std::make_unique<T>(std::forward<Args>(args)...)));
}

template <class T>
T* Object::get() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
T* Object::getInChildren() const {
  if (T* t = get<T>()) return t;
  for (Object* child : children_)
    if (T* t = child->getInChildren<T>()) return t;
  return nullptr;
}

}  // namespace engine
