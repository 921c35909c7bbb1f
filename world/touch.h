#pragma once

// Small scene components the house puts on its objects: the touch relay, the cats' way points of a
// room, and the markers that the editing code later fills.

#include <string>
#include <vector>

#include "core/event.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/resources.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBThemeDragInfo;

// Relays touches of its object (or of a collider among its children) to a listener by message name.
class TMBTouch : public engine::ComponentOf<TMBTouch> {
 public:
  engine::ObjectRef<engine::SceneObject> listener;
  std::string listenerObjectName;
  std::string touchMeHandler, touchMeBeganHandler, touchOtherHandler;
  bool includeChild = true;

  void OnEnable() override;
  void OnDisable() override;
  void OnGameObjectTouched(engine::SceneObject* object, engine::TouchPhase phase);

 private:
  engine::SceneObject* Listener();
  bool IsMine(engine::SceneObject* object) const;
  TMBGlobalEventRouter* router_ = nullptr;
  bool began_ = false;
};

// The cats' path points of a room; the cat code fills the points.
class TMBWayPoints : public engine::ComponentOf<TMBWayPoints> {
 public:
  std::vector<engine::Vector3> points;
  int32_t stairFrom = -1;
  // Even rooms go up from the first point, odd ones from the twelfth; only a full set of 12 has a stair.
  void SetStairPoint(int32_t roomNumber) {
    if (points.size() != 12) return;
    stairFrom = roomNumber % 2 == 0 ? 0 : 11;
  }
};

// Redoes the shader set-up of an object's renderers when added.
class TMBApplyShader : public engine::ComponentOf<TMBApplyShader> {};

class TMBThemeDragSensor : public engine::ComponentOf<TMBThemeDragSensor> {
 public:
  std::shared_ptr<TMBThemeDragInfo> info;
};

class TMBFurnitureSelectedShaderHandler : public engine::ComponentOf<TMBFurnitureSelectedShaderHandler> {
 public:
  std::vector<std::shared_ptr<engine::Material>> mats;
};

}  // namespace tmb
