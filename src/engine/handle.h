// Weak handles: how one object or component refers to another across frames.
//
// A handle is an (index, generation) pair into the process-wide slot table. When the object it
// names is destroyed (at the removal flush of a frame, never earlier), its slot's generation
// moves on and every handle to it reports that it no longer exists. Handles never own anything.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

namespace engine {

class Object;
class Component;

namespace detail {
struct Slot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};
/// The slot table shared by every world of the process (there is normally one); slot 0 is never
/// used, so an empty handle never matches. A plain global: handles read it for every `get()`.
extern std::vector<Slot> slotTable;
inline std::vector<Slot>& slots() { return slotTable; }
/// Takes a free slot for a new object; returns its index.
std::uint32_t allocSlot(Object* o);
/// Frees a slot: every handle to its object now reports that it no longer exists.
void freeSlot(std::uint32_t index);
}  // namespace detail

/// Weak reference to an object.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(const Object* o);  // NOLINT(google-explicit-constructor): a reference from a pointer reads naturally
  /// The object, or nullptr once it has been destroyed (or for an empty handle).
  Object* get() const {
    if (generation_ == 0) return nullptr;
    const auto& s = detail::slots()[index_];
    return s.generation == generation_ ? s.object : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }
  Object* operator->() const {
    Object* o = get();
    assert(o && "dereferenced a handle to an object that no longer exists");
    return o;
  }
  Object& operator*() const { return *operator->(); }
  bool operator==(const ObjectRef& o) const = default;
  void reset() { *this = ObjectRef(); }

 private:
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;  // 0: empty handle
};

/// Untyped base of component handles, so that field visitors can treat them alike.
class AnyComponentRef {
 public:
  /// The object that carries the component (empty when the handle is empty).
  const ObjectRef& objectRef() const { return object_; }
  Component* component() const { return object_ ? raw_ : nullptr; }
  explicit operator bool() const { return component() != nullptr; }

 protected:
  ObjectRef object_;
  Component* raw_ = nullptr;
};

/// Weak reference to a component of type T. Components live exactly as long as their object,
/// so the component exists while its object does.
template <class T>
class Ref : public AnyComponentRef {
 public:
  Ref() = default;
  Ref(T* c);  // NOLINT(google-explicit-constructor)
  T* get() const { return object_ ? typed_ : nullptr; }
  T* operator->() const {
    T* c = get();
    assert(c && "dereferenced a handle to a component that no longer exists");
    return c;
  }
  T& operator*() const { return *operator->(); }
  bool operator==(const Ref& o) const { return object_ == o.object_ && typed_ == o.typed_; }
  void reset() { *this = Ref(); }

 private:
  T* typed_ = nullptr;
};

}  // namespace engine
