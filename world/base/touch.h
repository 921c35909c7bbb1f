#pragma once

// Small scene components the house puts on its objects: the touch relay, the cats' way points of a
// room, and the markers that the editing code later fills.

#include <memory>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/scene_components.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/scene_object.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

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
  TMBSubscriptions subscriptions_;
};

// The cats' path points of a room: a row of 12 across the floor (unless the template brings its own),
// their occupied flags, and the stair point appended once the room knows its floor.
class TMBWayPoints : public engine::ComponentOf<TMBWayPoints> {
 public:
  static inline const engine::Vector3 positionOffset{0, 0.01f, 0};
  static constexpr float floorWidth = 6.5f;
  struct Point {
    static constexpr int32_t Cnt = 12;
    static constexpr int32_t StairPointIndex = 12;
  };

  engine::Vector3 stairPoint;
  // World positions; a template's points are offsets from the object until it wakes.
  std::vector<engine::Vector3> points;

  void Awake() override;
  int32_t GetPointCnt() const { return static_cast<int32_t>(points.size()); }
  engine::Vector3 GetPoint(int32_t index) const;
  bool IsOccupied(int32_t index) const;
  void SetOccupied(int32_t index, bool flag);
  void SetOccupiedAll(bool flag);
  // Only a room of exactly 12 points gets the stair: point 11 (odd floor) or 0, moved 0.3 outward.
  void SetStairPoint(int32_t floorNumber);
  bool HasStairPoint() const { return hasStair_; }
  int32_t GetNearestPointIndex(engine::Vector3 position) const;
  engine::Vector3 GetNearestPoint(engine::Vector3 position) const {
    return GetPoint(GetNearestPointIndex(position));
  }
  // With the check: a free point of those that have flags, by equal weight (0 when all are taken).
  int32_t GetRandomPointIndex(bool occupyCheck) const;
  int32_t GetRandomPointIndex(bool occupyCheck, float u) const;

 private:
  std::vector<bool> _isPointOccupieds;
  bool hasStair_ = false;
};

}  // namespace tmb
