#pragma once

// Turning a cat preview model about its vertical axis: by dragging across an area of a screen, or
// continuously while a left or right button is held. The dress-up screen and the beauty shop turn
// their preview this way.

#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/ui/event_system.h"
#include "engine/ui/forward.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBUICatDragRotator : public engine::ComponentOf<TMBUICatDragRotator>,
                            public engine::ui::IBeginDragHandler,
                            public engine::ui::IDragHandler {
 public:
  // The model to turn; one unit of horizontal drag in the area turns it one degree.
  engine::ObjectRef<engine::SceneObject> targetObj;

  void OnBeginDrag(engine::ui::PointerEventData& e) override;
  void OnDrag(engine::ui::PointerEventData& e) override;
  // A screen that opens again starts with no drag under way.
  void ResetPosition() { dragging = false; }
  bool IsDragging() const { return dragging; }

 private:
  engine::ObjectRef<engine::ui::RectTransform> area;
  engine::Vector2 previous;
  bool dragging = false;
};

enum class UICatRotateType { Left = 0, Right = 1 };

// On a button: turns the target while the button is held (press and release reach OnPress).
class TMBUICatRotator : public engine::ComponentOf<TMBUICatRotator>,
                        public engine::ui::IPointerDownHandler,
                        public engine::ui::IPointerUpHandler {
 public:
  engine::ObjectRef<engine::SceneObject> targetObj;
  UICatRotateType rotateType = UICatRotateType::Left;
  // Degrees a second.
  float velocity = 100;

  void RotateStart_Left();
  void RotateStart_Right();
  void RotateStop() { _isActive = false; }
  void OnPress(bool pressed);
  void OnPointerDown(engine::ui::PointerEventData&) override { OnPress(true); }
  void OnPointerUp(engine::ui::PointerEventData&) override { OnPress(false); }
  bool IsActive() const { return _isActive; }
  void Update() override;

 private:
  engine::Vector3 _rotation;
  bool _isActive = false;
};

}  // namespace tmb
