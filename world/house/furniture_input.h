#pragma once

// Turns touches and mouse presses on a piece of furniture into the router's furniture events: a tap,
// a long touch (with its begin and cancel) and a drag that moves the piece with the finger while the
// piece may move. It sits on the furniture's bound object and relays through a TMBTouch.

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "world/base/timed_work.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

namespace tmb {

class TMBFurnitureBase;
class TMBGlobalEventRouter;
class TMBTouch;

class TMBFurnitureInputHandler : public engine::ComponentOf<TMBFurnitureInputHandler>, public ITMBWorkClient {
 public:
  TMBFurnitureInputHandler();
  TMBFurnitureInputHandler(const TMBFurnitureInputHandler& o);

  engine::Camera* cam = nullptr;
  engine::Transform* Root = nullptr;
  TMBTouch* touch = nullptr;
  TMBGlobalEventRouter* router = nullptr;
  TMBFurnitureBase* furniture = nullptr;
  std::shared_ptr<TMBSpendingTimeWorkUsingFixedFrame> longTouchedWork;
  engine::Vector3 scrSpace, offset;
  float originZ = 0;
  bool dragged = false;
  bool forceMakeMovable = false;
  bool forceFireDragEnded = false;
  bool touched = false;
  bool forceQuitLongtouchCheck = false;
  bool manualMove = false;
  engine::Vector3 longTouchBegan;
  float longTouchBeganDelay = 1.5f;
  float longTouchDelay = 3.5f;
  int32_t longTouchedTag = 1;
  std::string touchMeHandler = "TouchHandler";
  std::string touchMeBeganHandler = "TouchMeBeganHandler";
  std::string touchOtherHandler = "TouchOtherHandler";

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void TouchMeBeganHandler();
  void TouchHandler();
  void TouchOtherHandler();
  // Starts the pointer drag at once when the piece may move.
  void ManualMove();
  void StopLongTouchWork();
  void OnWorkDone(ITMBWork& work) override;
  bool AmIBeingTouched() const;
  bool IsCameraScrolled() const;

 private:
  bool MayDrag() const;
  void BeginDrag(engine::Vector3 screen);
  void DragTo(engine::Vector3 screen);
  engine::Routine LongTouchBeganCheck();
  engine::Routine LongTouchCancelCheck();
  engine::Routine DragRoutine();
  bool mouseWasDown_ = false;
};

}  // namespace tmb
