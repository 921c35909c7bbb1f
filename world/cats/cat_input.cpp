/*
 * Follows one press on the cat from its beginning to its end. The press comes in through the
 * router's touch event or the icon's two messages, and both set _isDowned, without which Update
 * does nothing. While it is set, Update adds up the pointer's movement and asks the cat to start
 * dragging once there is enough; from then on the cat's own isDragging decides whether it is
 * moved. DragEnd clears the press state for taps and drags alike.
 */
#include "world/cats/cat_input.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "world/house/cats.h"

namespace tmb {

using engine::Vector3;

TMBCatInputHandler::TMBCatInputHandler() {
  AnswerMessage("TouchIconBeganHandler", &TMBCatInputHandler::TouchIconBeganHandler);
  AnswerMessage("TouchIconHandler", &TMBCatInputHandler::TouchIconHandler);
}

// Only the base is copied. The members start from their defaults, so a copy has no press under way
// and no subscription until its own Awake.
TMBCatInputHandler::TMBCatInputHandler(const TMBCatInputHandler& o)
    : engine::ComponentOf<TMBCatInputHandler>(o) {}

void TMBCatInputHandler::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
  Register();
  // Permissions set before Awake are overwritten here.
  _dragFlag = true;
  _toucFalg = true;
}

void TMBCatInputHandler::Start() {
  // Looked up now because IsDraggable is const and reads _cat without a search of its own.
  Cat();
  _camera = engine::Camera::Main();
  _isUseMouse = !TMBGlobalUtil::IsMobilePlatform();
}

void TMBCatInputHandler::OnDestroy() {
  if (!TMBGlobalBinder::IsShuttingDown()) UnRegister();
}

TMBCatAI* TMBCatInputHandler::Cat() {
  if (!_cat.get()) _cat = GetComponent<TMBCatAI>();
  return _cat.get();
}

void TMBCatInputHandler::Register() {
  if (_router && !_registered) {
    subscriptions_.On(_router->evt_GameObjectTouched, this, &TMBCatInputHandler::Evt_GameObjectTouched);
    _registered = !subscriptions_.empty();
  }
}

void TMBCatInputHandler::UnRegister() {
  subscriptions_.Clear();
  _registered = false;
}

bool TMBCatInputHandler::IsDraggable() const {
  if (_isIconInput) return false;
  TMBCatAI* cat = _cat.get();
  if (!cat) return false;
  engine::SceneObject* view = cat->ViewObject();
  if (!view || !view->active_self()) return false;
  // A cat that is already dragging is refused, so further movement does not call DragStart a
  // second time.
  return _dragFlag && !cat->isDragging && !cat->isSelected &&
         cat->workingPhase != TMBCatAI::WorkingPhase::Working;
}

void TMBCatInputHandler::Evt_GameObjectTouched(engine::SceneObject* object, engine::TouchPhase phase) {
  if (!object || !TMBGlobalUtil::CheckIsMe(object_ptr(), object, true)) return;
  if (phase == engine::TouchPhase::kBegan)
    TouchBegan();
  else if (phase == engine::TouchPhase::kEnded)
    TouchEnded();
}

void TMBCatInputHandler::TouchBegan() {
  _isDowned = true;
  // Kept from the press because Drag replaces the z while the cat is held.
  _origin_Z = transform().position().z;
  _lastMousePosition = engine::Input::MousePosition();
}

void TMBCatInputHandler::TouchEnded() {
  if (!_isDowned) return;
  TMBCatAI* cat = Cat();
  // isDragging is read before the DragEnd below, so the release of a drag is not reported as a
  // tap.
  if (cat && _toucFalg && !cat->isDragging && !cat->progress.get() && _router)
    _router->evt_CatTouched.Fire(cat);
  if (_isUseMouse) DragEnd();
}

void TMBCatInputHandler::Update() {
  if (!_isDowned) return;
  if (_isUseMouse)
    ProcessMouse();
  else
    ProcessTouch();
}

// Turns a movement in pixels into world units: the orthographic size is half the view's height, so
// with size 5 a move over a tenth of the height is 0.1 * 5 * 2 = 1 unit. Subtracting the viewport
// point of the origin leaves a pure difference. _dragDistance adds the squares of the single
// steps: two steps of 0.08 units give 0.0128 and pass the threshold of 0.01, ten of 0.03 give
// 0.009 and do not.
void TMBCatInputHandler::MeasureMovement(Vector3 pixels) {
  if (!_camera.get()) _camera = engine::Camera::Main();
  engine::Camera* cam = _camera.get();
  if (!cam) return;
  const Vector3 zero = cam->ScreenToViewportPoint(Vector3());
  const Vector3 v = cam->ScreenToViewportPoint(pixels) - zero;
  const float size = cam->orthographic_size();
  _move = Vector3(-v.x * size * cam->aspect() * 2, v.y * size * 2, _move.z);
  _dragDistance += _move.SqrMagnitude();
  if (_dragDistance > _dragDistanceThresholdValue && IsDraggable())
    if (TMBCatAI* cat = Cat()) cat->DragStart();
}

void TMBCatInputHandler::ProcessMouse() {
  if (engine::Input::GetButtonUp("Fire1") && _isDowned) DragEnd();
  if (!_isDowned) return;
  const Vector3 mouse = engine::Input::MousePosition();
  MeasureMovement(mouse - _lastMousePosition);
  if (TMBCatAI* cat = Cat(); cat && cat->isDragging) Drag(mouse);
  _lastMousePosition = mouse;
}

void TMBCatInputHandler::ProcessTouch() {
  // Fingers that lift together after a second one joined end in a frame of two touches, which is not
  // read; with none left the press is over all the same, or the cat would hang until the next touch.
  if (engine::Input::TouchCount() == 0 && _isDowned) {
    DragEnd();
    return;
  }
  // With a second finger down the cat is neither moved nor released.
  if (engine::Input::TouchCount() != 1) return;
  const engine::Touch t = engine::Input::GetTouch(0);
  if (t.phase == engine::TouchPhase::kMoved && _isDowned)
    MeasureMovement(Vector3(t.delta_position.x, t.delta_position.y, 0));
  else if (t.phase == engine::TouchPhase::kEnded && _isDowned)
    DragEnd();
  if (TMBCatAI* cat = Cat(); cat && cat->isDragging) Drag(Vector3(t.position.x, t.position.y, 0));
}

void TMBCatInputHandler::Drag(Vector3 screenPosition) {
  engine::Camera* cam = _camera.get();
  TMBCatAI* cat = Cat();
  if (!cam || !cat) return;
  const Vector3 w = cam->ScreenToWorldPoint(screenPosition);
  // Only x and y follow the pointer; a cat pressed at z 3 is held at 13.
  cat->transform().set_position(Vector3(w.x, w.y, _origin_Z + _dragOffset_Z));
  if (_router) _router->evt_CatDragged.Fire(cat);
}

void TMBCatInputHandler::DragEnd() {
  _isDowned = false;
  _isIconInput = false;
  _dragDistance = 0;
  _origin_Z = 0;
  _lastMousePosition = Vector3();
  if (TMBCatAI* cat = Cat(); cat && cat->isDragging) cat->DragEnd();
}

void TMBCatInputHandler::TouchIconBeganHandler() {
  TMBCatAI* cat = Cat();
  engine::Collider* c = cat ? cat->CatCollider() : nullptr;
  if (!c || !c->enabled()) return;
  _isIconInput = true;
  TouchBegan();
}

void TMBCatInputHandler::TouchIconHandler() {
  TouchEnded();
  _isIconInput = false;
}

}  // namespace tmb
