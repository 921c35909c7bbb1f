/*
 * Turns a target object about its y axis in two ways. A drag applies the pointer's horizontal
 * movement since the last event, measured in the area's own coordinates. A held button instead
 * advances a stored set of angles each frame and writes them to the target. Both do nothing
 * without a target.
 */
#include "features/cat_screens/cat_rotators.h"

#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/rect_transform.h"

namespace tmb {

namespace ui = engine::ui;

void TMBUICatDragRotator::OnBeginDrag(ui::PointerEventData& e) {
  area = GetComponent<ui::RectTransform>();
  dragging = false;
  ui::RectTransform* rect = area.get();
  if (!rect) return;
  // A press whose ray misses the area's plane starts no turn.
  dragging = ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, e.position,
                                                                          e.press_event_camera(), &previous);
}

void TMBUICatDragRotator::OnDrag(ui::PointerEventData& e) {
  engine::SceneObject* target = targetObj.get();
  ui::RectTransform* rect = area.get();
  if (!dragging || !target || !rect) return;
  engine::Vector2 p;
  if (!ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, e.position, e.press_event_camera(),
                                                                    &p))
    return;
  engine::Transform& t = target->transform();
  const engine::Vector3 angles = t.euler_angles();
  // Only the change since the last event counts: with previous.x at 10, p.x at 35 and a yaw of 90,
  // the new yaw is 65.
  t.set_euler_angles({angles.x, angles.y - (p.x - previous.x), angles.z});
  previous = p;
}

void TMBUICatRotator::RotateStart_Left() {
  rotateType = UICatRotateType::Left;
  OnPress(true);
}

void TMBUICatRotator::RotateStart_Right() {
  rotateType = UICatRotateType::Right;
  OnPress(true);
}

void TMBUICatRotator::OnPress(bool pressed) {
  // Starting from the target's present angles keeps a turn made by dragging; Update() overwrites
  // all three angles from this copy.
  if (pressed)
    if (engine::SceneObject* target = targetObj.get()) _rotation = target->transform().euler_angles();
  _isActive = pressed;
}

void TMBUICatRotator::Update() {
  engine::SceneObject* target = targetObj.get();
  if (!_isActive || !target) return;
  const float step = engine::Time::Current().delta_time() * velocity;
  if (rotateType == UICatRotateType::Left) {
    _rotation.y += step;
    // One subtraction is enough while a step stays under a full turn: 359 plus 3 gives 362, stored
    // as 2.
    if (_rotation.y > 360) _rotation.y -= 360;
  } else {
    _rotation.y -= step;
    if (_rotation.y < 0) _rotation.y += 360;
  }
  target->transform().set_euler_angles(_rotation);
}

}  // namespace tmb
