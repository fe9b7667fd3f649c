/*
 * Recycles freed slots, latest first, so an index alone cannot tell a slot's present object from
 * an earlier one; the generation, moved on at each free, does.
 */
#include "engine/handle.h"

#include "engine/object.h"

namespace engine {
namespace detail {

namespace {
std::vector<std::uint32_t>& freeList() {
  static std::vector<std::uint32_t> list;
  return list;
}
}  // namespace

// Starts with one element, so the first index allocSlot appends is 1.
std::vector<Slot> slotTable(1);

std::uint32_t allocSlot(Object* o) {
  auto& table = slots();
  auto& free = freeList();
  std::uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(table.size());
    table.push_back({});
  }
  table[index].object = o;
  return index;
}

void freeSlot(std::uint32_t index) {
  auto& s = slots()[index];
  s.object = nullptr;
  if (++s.generation == 0) s.generation = 1;  // 0 marks empty handles
  freeList().push_back(index);
}

}  // namespace detail

ObjectRef::ObjectRef(const Object* o) {
  if (o) {
    index_ = o->slot_;
    generation_ = detail::slots()[index_].generation;
  }
}

}  // namespace engine
