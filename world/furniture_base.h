#pragma once

// The furniture object of the scene: the component that ties a placed piece to its record, and its
// deployment in a room.

#include <cstdint>

#include "data/state/house_records.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBTreeRoom;

class TMBFurnitureInputHandler : public engine::ComponentOf<TMBFurnitureInputHandler> {};

class TMBFurnitureDeployment {
 public:
  int32_t sIndex = -1;
  engine::ObjectRef<TMBTreeRoom> attachedRoom;
  float size_x = 1, size_y = 1;
  RoomPartType deployType = ROOM_PARTTYPE_FLOOR;
  bool done = false;
  engine::SceneObject* owner = nullptr;
  // Puts the object's bottom centre on the bounds.
  void FitToBound(const engine::Bounds& bounds);
  void DeploymentDone() { done = true; }
};

// The furniture component of the scene: the type the router's furniture events carry.
class TMBFurnitureBase : public engine::ComponentOf<TMBFurnitureBase> {
 public:
  TMBFurniturePropertyPtr property;
  TMBFurnitureDeployment deployment;
  engine::ObjectRef<engine::SceneObject> boundObject;

  TMBFurnitureBase();
  TMBFurnitureBase(const TMBFurnitureBase& o);
  ~TMBFurnitureBase() override;
  void Awake() override { deployment.owner = object_ptr(); }

  // Whether `f` is furniture that exists now (events may carry a pointer to one already gone).
  static bool IsLive(const TMBFurnitureBase* f);
  // Whether `f` may still be read (it exists, though it may be on its way out).
  static bool InMemory(const TMBFurnitureBase* f);
};

}  // namespace tmb
