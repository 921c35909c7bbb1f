/*
 * Holds one process-wide listener in an atomic pointer and passes tree changes to it; with none
 * set, a change is dropped silently.
 */
#include "engine/hierarchy_watch.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<HierarchyListener> hierarchy_listener{nullptr};
}  // namespace

void SetHierarchyListener(HierarchyListener listener) {
  hierarchy_listener.store(listener, std::memory_order_relaxed);
}

void NoteHierarchyChanged(SceneObject& object, HierarchyChange change) {
  if (HierarchyListener l = hierarchy_listener.load(std::memory_order_relaxed)) l(object, change);
}

}  // namespace engine
