/*
 * Numbers objects from one atomic counter and creates their shared liveness blocks on demand,
 * clearing a block on death or destruction.
 */
#include "engine/handle.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<int64_t> g_next_instance_id{1};
}  // namespace

Object::Object() : instance_id_(g_next_instance_id.fetch_add(1, std::memory_order_relaxed)) {}

Object::Object(const Object&) : instance_id_(g_next_instance_id.fetch_add(1, std::memory_order_relaxed)) {}

Object::~Object() {
  if (live_) live_->target = nullptr;
}

const std::shared_ptr<LiveBlock>& Object::live_block() const {
  if (!live_) {
    live_ = std::make_shared<LiveBlock>();
    // A block first requested after MarkDead starts out null, matching the blocks cleared there.
    live_->target = dead_ ? nullptr : const_cast<Object*>(this);
  }
  return live_;
}

void Object::MarkDead() {
  dead_ = true;
  if (live_) live_->target = nullptr;
}

}  // namespace engine
