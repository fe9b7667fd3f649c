#include "engine/object.h"

#include <algorithm>

#include "engine/component.h"
#include "engine/world.h"

namespace engine {

Object::Object(World& world, std::uint64_t id, std::string_view name)
    : world_(&world), id_(id), name_(name) {}

Object::~Object() {
  // The components go first, in order, as the list's own destruction would take them; then
  // the lists go back to the world, empty but with their room, for the next objects created.
  // Only lists with room for a spawned copy's components are worth keeping (a small one would
  // have to grow again).
  components_.clear();
  children_.clear();
  if (components_.capacity() >= World::kKeptComponentRoom) world_->spareComponents_.push_back(std::move(components_));
  if (children_.capacity() > 0) world_->spareChildren_.push_back(std::move(children_));
}

void Object::setName(std::string_view name) {
  std::string old = name_;
  name_ = name;
  world_->renamed(this, old);
}

void Object::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  refreshLive();
}

void Object::refreshLive() {
  bool l = active_ && (!parent_ || parent_->live_);
  if (l == live_) return;
  live_ = l;
  stepping_ = l && !removing_;
  for (Object* c : children_) c->refreshLive();
  if (!l || removing_) return;
  // Components the frame left out while the object was hidden go back to their places first.
  for (auto& c : components_) {
    if (!c->has(Component::kEnabled)) continue;
    if (c->has(Component::kParked) && !c->asleep_ && !c->waiting_) world_->woken_.push_back(c.get());
    if (c->startParked_) world_->unparkStart(c.get());
  }
  world_->unparkWoken();
  // By index: a hook may add a component to its own object.
  for (std::size_t i = 0; i < components_.size(); ++i)
    if (components_[i]->enabled()) components_[i]->onShown();
}

void Object::setParent(Object* parent, bool keepWorld) {
  if (parent == parent_ || parent == this) return;
  for (Object* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  Vec3 pos = position();
  float ang = angle();
  Vec3 scl = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {div(scl.x, ps.x), div(scl.y, ps.y), div(scl.z, ps.z)};
    setPosition(pos);
    setAngle(ang);
  }
  // Recompute liveness from scratch: the new parent may differ.
  bool l = active_ && (!parent_ || parent_->live_);
  if (l != live_) {
    live_ = !l;  // force refreshLive to propagate
    refreshLive();
  }
  wakeScaleSleepers(/*self=*/true);  // every world scale in the subtree may be another now
}

void Object::wakeScaleSleepers(bool self) {
  if (world_->sleepers_ == 0) return;
  auto& woken = world_->woken_;
  auto visit = [&](auto& visitRef, Object& o, bool own) -> void {
    if (own && o.sleepers_ > 0) {
      for (auto& c : o.components_) {
        if (!c->asleep_) continue;
        c->asleep_ = false;
        --o.sleepers_;
        --world_->sleepers_;
        if (!c->waiting_) woken.push_back(c.get());
      }
    }
    for (Object* child : o.children_) visitRef(visitRef, *child, true);
  };
  visit(visit, *this, self);
  world_->unparkWoken(/*lateIfPassed=*/true);
}

Object* Object::findChild(std::string_view name) const {
  for (Object* c : children_) {
    if (c->name_ == name) return c;
    if (Object* d = c->findChild(name)) return d;
  }
  return nullptr;
}

Vec2 Object::toWorld(Vec2 v) const {
  Vec2 p = rotate({v.x * localScale_.x, v.y * localScale_.y}, localAngle_) + localPos_.xy();
  return parent_ ? parent_->toWorld(p) : p;
}

Vec2 Object::toLocal(Vec2 w) const {
  // Undoes toWorld() from the outermost ancestor inwards. For a root at (3, 0) with angle 90 and
  // scale 2, world (3, 2) becomes (0, 2), then (2, 0), then (1, 0).
  Vec2 p = parent_ ? parent_->toLocal(w) : w;
  Vec2 r = rotate(p - localPos_.xy(), -localAngle_);
  return {localScale_.x != 0 ? r.x / localScale_.x : 0, localScale_.y != 0 ? r.y / localScale_.y : 0};
}

float Object::angleUnderParent() const { return parent_->angle() + localAngle_; }

Vec3 Object::positionUnderParent() const {
  Vec3 pp = parent_->position();
  Vec2 xy = parent_->toWorld(localPos_.xy());
  return {xy.x, xy.y, pp.z + parent_->lossyScale().z * localPos_.z};
}

void Object::setPositionUnderParent(Vec3 w) {
  Vec2 xy = parent_->toLocal(w.xy());
  float pz = parent_->position().z, sz = parent_->lossyScale().z;
  localPos_ = {xy.x, xy.y, sz != 0 ? (w.z - pz) / sz : 0};
}

Vec3 Object::scaleUnderParent() const {
  Vec3 p = parent_->lossyScale();
  return {p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z};
}

Component& Object::attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->object_ = this;
  components_.push_back(std::move(c));
  // Comes last, so the world receives a component that already has its object and its owner.
  world_->componentAdded(raw);
  return *raw;
}

void Object::remove() { world_->remove(*this); }

}  // namespace engine
