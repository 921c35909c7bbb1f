#pragma once

// What a theme dragged out of the edit bar meets: the rooms' sensors and the input of the drag.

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
#include "world/base/touch.h"

namespace tmb {

// On a highlighted room part: a press on the part that then moves starts the drag of its theme.
class TMBThemeDragSensor : public engine::ComponentOf<TMBThemeDragSensor> {
 public:
  TMBThemeDragSensor();
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void TouchMeBeganHandler();
  void TouchHandler();

  engine::Camera* cam = nullptr;
  TMBTouch* touch = nullptr;
  TMBGlobalEventRouter* router = nullptr;
  std::string touchMeHandler = "TouchHandler";
  std::string touchMeBeganHandler = "TouchMeBeganHandler";
  bool isTouchBegan = false;
  bool manualMove = false;
  std::shared_ptr<TMBThemeDragInfo> info;

 private:
  void MoveProcedureByTouch();
  engine::Routine MoveProcedureByMouse();
};

// On a dragged theme model: follows the pointer at its own depth and reports each move and the release.
class TMBThemeInputHandler : public engine::ComponentOf<TMBThemeInputHandler> {
 public:
  TMBThemeInputHandler();
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void ManualMove();
  void TouchHandler() {}
  void TouchMeBeganHandler() {}
  void TouchOtherHandler() {}

  engine::Camera* cam = nullptr;
  engine::Transform* Root = nullptr;
  TMBTouch* touch = nullptr;
  TMBGlobalEventRouter* router = nullptr;
  engine::Vector3 scrSpace, offset, curScreenSpace, curPosition;
  float originZ = 0;
  std::string touchMeHandler = "TouchHandler";
  std::string touchMeBeganHandler = "TouchMeBeganHandler";
  std::string touchOtherHandler = "TouchOtherHandler";
  std::shared_ptr<TMBThemeDragInfo> info;
  bool manualMove = false;

 private:
  void Capture(engine::Vector3 pointer);
  void MoveTo(engine::Vector3 pointer);
  engine::Routine MoveProcedureByMouse();
  void MoveProcedureByTouch();
  bool mouseWasDown_ = false;
};

}  // namespace tmb
