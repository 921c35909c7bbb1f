#pragma once
// Casts a component to a class or interface it may derive from, as dynamic_cast does. dynamic_cast
// compares type names along the class graph on every call; for one most-derived class the answer
// (none, or the same offset) never changes, so it is kept per class, per thread.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <typeinfo>

#include "engine/component.h"

namespace engine {

template <typename T>
T* ComponentCast(const Component* c) {
  using Plain = std::remove_cv_t<T>;
  if (!c) return nullptr;
  struct Slot {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
  };
  constexpr std::ptrdiff_t kNone = std::numeric_limits<std::ptrdiff_t>::min();
  thread_local Slot slots[16];
  const std::type_info* type = &typeid(*c);
  Slot& slot = slots[(reinterpret_cast<std::uintptr_t>(type) >> 4) & 15];
  if (slot.type != type) {
    const Plain* cast = dynamic_cast<const Plain*>(c);
    slot.offset = cast ? reinterpret_cast<const char*>(cast) - reinterpret_cast<const char*>(c) : kNone;
    slot.type = type;
  }
  if (slot.offset == kNone) return nullptr;
  return const_cast<Plain*>(reinterpret_cast<const Plain*>(reinterpret_cast<const char*>(c) + slot.offset));
}

}  // namespace engine
