// Objects: the nodes of a scene. An object has a name, a tag, an active flag, a transform
// relative to its parent, children and components.
//
/// Liveness: an object is *live* when it and all its ancestors are active. Only live objects are
/// found by name, step their components and are drawn; hidden ones keep their state and routines.
///
/// Transforms are 2D with a z coordinate for layering: local position (x, y, z), local z angle in
/// degrees, local scale (x, y, z). World values compose up the parent chain.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/recycling.h"

namespace engine {

class Component;
class World;

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();
  // Objects come and go with every spawned copy: their memory is kept and reused.
  QV_RECYCLED_ALLOCATION

  // --- identity -------------------------------------------------------------------------
  /// A number unique to this object for the whole run; never reused.
  std::uint64_t id() const { return id_; }
  const std::string& name() const { return name_; }
  void setName(std::string_view name);
  const std::string& tag() const { return tag_; }
  void setTag(std::string_view tag) { tag_ = tag; }
  World& world() const { return *world_; }
  ObjectRef ref() const { return ObjectRef(this); }

  // --- shown or hidden ------------------------------------------------------------------
  bool activeSelf() const { return active_; }
  /// Shows or hides the object. Components of objects that become live start in the next frame.
  void setActive(bool active);
  /// True when this object and every ancestor is active.
  bool live() const { return live_; }
  /// True once removal has been requested; the object still exists until the frame's flush.
  bool removing() const { return removing_; }

  // --- hierarchy ------------------------------------------------------------------------
  Object* parent() const { return parent_; }
  const std::vector<Object*>& children() const { return children_; }
  /// Re-parents the object (nullptr: to the root). With keepWorld the world pose and scale are
  /// kept, as when an arrow sticks into what it hit.
  void setParent(Object* parent, bool keepWorld = true);
  /// First descendant (depth first) with this name, live or not.
  Object* findChild(std::string_view name) const;

  // --- transform ------------------------------------------------------------------------
  Vec3 localPosition() const { return localPos_; }
  void setLocalPosition(Vec3 p) { localPos_ = p; }
  float localAngle() const { return localAngle_; }
  void setLocalAngle(float deg) { localAngle_ = deg; }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) {
    if (!children_.empty() && !(s == localScale_)) wakeScaleSleepers(/*self=*/false);
    localScale_ = s;
  }

  // A root object's world values are its local ones: those are read and written here, inline,
  // since the physics and the drawables ask for them for hundreds of objects every frame.
  Vec3 position() const { return parent_ ? positionUnderParent() : localPos_; }
  void setPosition(Vec3 world) {
    if (parent_)
      setPositionUnderParent(world);
    else
      localPos_ = world;
  }
  /// World z angle in degrees (not wrapped).
  float angle() const { return parent_ ? angleUnderParent() : localAngle_; }
  void setAngle(float worldDeg) { localAngle_ = parent_ ? worldDeg - parent_->angle() : worldDeg; }
  /// World scale: the product of the local scales up the chain.
  Vec3 lossyScale() const { return parent_ ? scaleUnderParent() : localScale_; }
  /// Maps a point from this object's local space to world space, and back.
  Vec2 toWorld(Vec2 local) const;
  Vec2 toLocal(Vec2 world) const;
  /// The object's facing direction: its own x axis in world space.
  Vec2 right() const { return rotate({1, 0}, angle()); }

  // --- components -----------------------------------------------------------------------
  /// Adds a component. Its creation hook runs when the object's template or scene build ends, or
  /// at once when the object is built outside one.
  template <class T, class... Args>
  T& add(Args&&... args);
  /// First component of type T (or derived from it), or nullptr.
  template <class T>
  T* get() const;
  /// First component of type T on this object or its descendants, live or not.
  template <class T>
  T* getInChildren() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // --- lifetime -------------------------------------------------------------------------
  /// Marks this object and its subtree for removal at the end of the frame.
  void remove();
  /// Keeps this root object (and its subtree and routines) across scene loads.
  void setSurviveLoads(bool v) { surviveLoads_ = v; }
  bool surviveLoads() const { return surviveLoads_; }

 private:
  friend class World;
  friend class ObjectRef;
  friend class Component;
  Object(World& world, std::uint64_t id, std::string_view name);
  Component& attach(std::unique_ptr<Component> c);
  void refreshLive();
  /// Wakes the components asleep until their parent's scale changes, in this object's subtree
  /// (with or without this object's own).
  void wakeScaleSleepers(bool self);
  float angleUnderParent() const;  // out of line: the root case stays small where it is inlined
  Vec3 positionUnderParent() const;
  void setPositionUnderParent(Vec3 world);
  Vec3 scaleUnderParent() const;

  World* world_;
  std::uint64_t id_;
  std::uint32_t slot_ = 0;
  std::string name_;
  std::string tag_ = "Untagged";
  bool active_ = true;
  bool live_ = true;
  bool removing_ = false;
  bool stepping_ = true;  // live and not being removed: the frame steps its components
  bool removeHooksRun_ = false;
  bool surviveLoads_ = false;
  int sleepers_ = 0;  // of its components, those asleep until the parent's scale changes
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  Vec3 localPos_{};
  float localAngle_ = 0;
  Vec3 localScale_{1, 1, 1};
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
