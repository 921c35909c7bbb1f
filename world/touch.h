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

// Makes its object tappable: listens to every touch the input reports and tells a listener, by message
// name with this object as the argument, of a touch-down on it, a tap on it (down and up on it with no
// event about anything else between), or a touch-down elsewhere.
class TMBTouch : public engine::ComponentOf<TMBTouch> {
 public:
  bool bTouchBegan = false;
  engine::ObjectRef<engine::SceneObject> root;  // the icon this touch belongs to, for the listener's use
  engine::ObjectRef<engine::SceneObject> listener;
  std::string listenerObjectName;
  std::string touchMeBeganHandler, touchMeHandler, touchOtherHandler;
  bool includeChild = true;

  std::string TypeName() const override { return "TMBTouch"; }
  void Start() override;
  void OnDestroy() override;

  void Register();
  void UnRegister();
  void SendTouchMeBeganMessage() { Send(touchMeBeganHandler); }
  void SendTouchMeMessage() { Send(touchMeHandler); }
  void SendTouchOtherMessage() { Send(touchOtherHandler); }
  bool CheckIsMe(engine::SceneObject* object) const;
  void Evt_GameObject_Touched_Handler(engine::SceneObject* object, engine::TouchPhase phase);

 private:
  void Send(const std::string& handler);
  TMBGlobalEventRouter* router_ = nullptr;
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
