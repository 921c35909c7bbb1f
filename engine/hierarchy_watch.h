#pragma once

// What is worked out from the object tree above the engine (the interface layout) hears here when an
// object's place in the tree changes: a new parent or a new order among its siblings. Activation and
// components coming and going reach components through their own OnEnable and OnDisable.

namespace engine {

class SceneObject;

enum class HierarchyChange {
  kMoved,      // the object has a new parent or a new place among its siblings
  kLostChild,  // a child of the object is about to move elsewhere
};

using HierarchyListener = void (*)(SceneObject& object, HierarchyChange change);

// One listener for the process; setting it again replaces it.
void SetHierarchyListener(HierarchyListener listener);
void NoteHierarchyChanged(SceneObject& object, HierarchyChange change);

}  // namespace engine
