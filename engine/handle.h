#pragma once

// Liveness-aware references to engine objects (scene objects and components).
//
// Every object owns a small shared control block, made on the first reference. Destroying the object
// clears the block's target, so every ObjectRef to it reads as null from then on and never dangles.
// A destroyed object counts as absent: `ref == nullptr` and `!ref` are both true.
//
// Main thread only, like the objects themselves.

#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

class Object;

struct LiveBlock {
  Object* target = nullptr;
};

// Base of everything the world owns and a reference can point at.
class Object {
 public:
  Object();
  Object(const Object&);  // a copy is a new object: new id, no shared block
  Object& operator=(const Object&) { return *this; }
  virtual ~Object();

  // Unique within the process, never reused.
  int64_t instance_id() const { return instance_id_; }
  // True until the object is destroyed (the destroyed object may still be in memory for a moment).
  bool alive() const { return !dead_; }

  const std::shared_ptr<LiveBlock>& live_block() const;

 protected:
  // Clears every reference; called once by the world when the object is destroyed.
  void MarkDead();

 private:
  friend class Runtime;
  mutable std::shared_ptr<LiveBlock> live_;
  int64_t instance_id_;
  bool dead_ = false;
};

template <typename T>
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(std::nullptr_t) {}  // NOLINT: a null reference
  ObjectRef(T* target) {        // NOLINT: references are made from plain pointers all the time
    if (target && target->alive()) {
      block_ = static_cast<const Object*>(target)->live_block();
      ptr_ = target;
    }
  }
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ObjectRef(const ObjectRef<U>& other) : ObjectRef(static_cast<T*>(other.get())) {}  // NOLINT

  // The target, or nullptr once it has been destroyed.
  T* get() const { return block_ && block_->target ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    block_.reset();
    ptr_ = nullptr;
  }

  template <typename U>
  bool operator==(const ObjectRef<U>& o) const {
    return static_cast<const void*>(get()) == static_cast<const void*>(o.get());
  }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

 private:
  std::shared_ptr<LiveBlock> block_;
  T* ptr_ = nullptr;
};

// Null for a null or destroyed target: the check game code makes before touching an object it holds.
template <typename T>
bool IsNull(const ObjectRef<T>& ref) {
  return !ref;
}
inline bool IsNull(const Object* object) {
  return object == nullptr || !object->alive();
}

}  // namespace engine
