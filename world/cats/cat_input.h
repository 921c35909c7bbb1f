#pragma once

// Turns the pointer on a cat into a tap (a press that ends without moving) or a drag (the cat follows
// the pointer and drops onto the nearest way point of the room under it on release). The cat's
// emotion icon forwards its own presses here, as taps that never drag.

#include <string>

#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/input.h"
#include "engine/math.h"

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBCatAI;
class TMBGlobalEventRouter;

class TMBCatInputHandler : public engine::ComponentOf<TMBCatInputHandler> {
 public:
  enum class MovingState { None = 0, Moving = 1 };
  static constexpr float _dragDistanceThresholdValue = 0.01f;
  static constexpr float _dragOffset_Z = 10.0f;

  TMBCatInputHandler();
  TMBCatInputHandler(const TMBCatInputHandler& o);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  bool IsDraggable() const;
  void SetDraggable(bool v) { _dragFlag = v; }
  bool IsTouchable() const { return _toucFalg; }
  void SetTouchable(bool v) { _toucFalg = v; }
  void Register();
  void UnRegister();
  void TouchBegan();
  void TouchEnded();
  void ProcessMouse();
  void ProcessTouch();
  void Drag(engine::Vector3 screenPosition);
  void DragEnd();
  void TouchIconBeganHandler();
  void TouchIconHandler();
  bool IsDowned() const { return _isDowned; }

 private:
  void Evt_GameObjectTouched(engine::SceneObject* object, engine::TouchPhase phase);
  void MeasureMovement(engine::Vector3 pixels);
  TMBCatAI* Cat();

  TMBGlobalEventRouter* _router = nullptr;
  float _dragDistance = 0;
  engine::ObjectRef<TMBCatAI> _cat;
  engine::ObjectRef<engine::Camera> _camera;
  bool _isDowned = false;
  bool _isUseMouse = false;
  bool _isIconInput = false;
  engine::Vector3 _move;
  engine::Vector3 _lastMousePosition;
  float _origin_Z = 0;
  bool _dragFlag = true;
  bool _toucFalg = true;
  bool _registered = false;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
