// The room theme drag's input: the sensor on a highlighted part that turns a press and a move into
// the start of a drag, and the handler on the dragged model that follows the pointer.

#include "world/base/theme_drag.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/transform.h"

namespace tmb {

namespace {

using engine::Vector3;

// Compared with a squared length, so it stands for a distance of about 0.00001. For mouse
// positions in pixels, a move of one pixel already counts.
constexpr float kSamePlace = 9.9999994e-11f;

bool ThemeDragMoved(Vector3 a, Vector3 b) {
  const Vector3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z >= kSamePlace;
}

bool OnPhone() {
  return engine::Application::IsMobilePlatform();
}

}  // namespace

// ---- sensor ----

TMBThemeDragSensor::TMBThemeDragSensor() {
  // The names answered here equal the default texts of touchMeHandler and touchMeBeganHandler,
  // which Awake hands to the touch component. Change them together.
  AnswerMessage("TouchHandler", &TMBThemeDragSensor::TouchHandler);
  AnswerMessage("TouchMeBeganHandler", &TMBThemeDragSensor::TouchMeBeganHandler);
}

void TMBThemeDragSensor::Awake() {
  cam = engine::Camera::Main();
  // Without a main camera no touch component is added and the router stays null; the move
  // procedures test cam for this reason.
  if (!cam) return;
  touch = AddComponent<TMBTouch>();
  touch->listener = object_ptr();
  touch->touchMeHandler = touchMeHandler;
  touch->touchMeBeganHandler = touchMeBeganHandler;
  router = GlobalRouter();
}

void TMBThemeDragSensor::OnDestroy() {
  if (touch && touch->alive()) touch->object().runtime().Destroy(touch);
  touch = nullptr;
}

// Marks that the press landed on this part. With a mouse it also starts the routine that watches
// for movement; on a phone Update does the watching.
void TMBThemeDragSensor::TouchMeBeganHandler() {
  isTouchBegan = true;
  if (!OnPhone() && cam) StartRoutine("MoveProcedureByMouse", MoveProcedureByMouse());
}

void TMBThemeDragSensor::TouchHandler() {
  isTouchBegan = false;
  TMBGlobalUtil::EnableCameraControl();
}

void TMBThemeDragSensor::Update() {
  if (OnPhone()) MoveProcedureByTouch();
}

void TMBThemeDragSensor::MoveProcedureByTouch() {
  // Exactly one finger is required, so a second finger, as in a pinch, does not start a drag.
  if (manualMove || !info || !cam || engine::Input::TouchCount() != 1) return;
  const engine::Touch t = engine::Input::GetTouch(0);
  switch (t.phase) {
    case engine::TouchPhase::kBegan:
      if (isTouchBegan) TMBGlobalUtil::DisableCameraControl();
      break;
    case engine::TouchPhase::kMoved:
      if (isTouchBegan && (t.position.x != 0 || t.position.y != 0)) {
        // Camera control is given back before the event fires, so a listener that disables it
        // again for the drag has the last word.
        TMBGlobalUtil::EnableCameraControl();
        if (router) router->evt_ThemeDragOccured.Fire(info);
        // Dropping the mark lets one press start at most one drag, although further moved phases
        // follow.
        isTouchBegan = false;
      }
      break;
    case engine::TouchPhase::kEnded:
      if (isTouchBegan) {
        TMBGlobalUtil::EnableCameraControl();
        isTouchBegan = false;
      }
      break;
    default:
      break;
  }
}

engine::Routine TMBThemeDragSensor::MoveProcedureByMouse() {
  manualMove = true;
  TMBGlobalUtil::DisableCameraControl();
  // Movement is measured from the press point and not from the previous frame, so a slow drag adds
  // up.
  const Vector3 from = engine::Input::MousePosition();
  for (;;) {
    // Released without moving: this was a plain press, and the sensor is ready for the next one.
    if (!engine::Input::GetMouseButton(0)) {
      isTouchBegan = false;
      TMBGlobalUtil::EnableCameraControl();
      manualMove = false;
      co_return;
    }
    if (ThemeDragMoved(engine::Input::MousePosition(), from)) {
      TMBGlobalUtil::EnableCameraControl();
      // The sensor goes with the highlight once the drag ends; until then it starts nothing more.
      if (router && info) router->evt_ThemeDragOccured.Fire(info);
      co_return;
    }
    co_await engine::WaitNextFrame{};
  }
}

// ---- handler on the model ----

TMBThemeInputHandler::TMBThemeInputHandler() {
  AnswerMessage("TouchHandler", &TMBThemeInputHandler::TouchHandler);
  AnswerMessage("TouchMeBeganHandler", &TMBThemeInputHandler::TouchMeBeganHandler);
  AnswerMessage("TouchOtherHandler", &TMBThemeInputHandler::TouchOtherHandler);
}

void TMBThemeInputHandler::Awake() {
  cam = engine::Camera::Main();
  if (!cam) return;
  Root = &object().transform();
  // A touch component already on the object is reused and its listener and handler names are
  // overwritten.
  touch = GetComponent<TMBTouch>();
  if (!touch) touch = AddComponent<TMBTouch>();
  touch->listener = object_ptr();
  touch->touchMeHandler = touchMeHandler;
  touch->touchMeBeganHandler = touchMeBeganHandler;
  touch->touchOtherHandler = touchOtherHandler;
  router = GlobalRouter();
}

void TMBThemeInputHandler::OnDestroy() {
  if (touch && touch->alive()) touch->object().runtime().Destroy(touch);
  touch = nullptr;
}

// Records how far the model's origin lies from the grabbed point, so the model does not jump to
// the pointer. With the model at x = 5 and the pointer at world x = 4.5, offset.x is 0.5; moving
// the pointer to 6 puts the model at 6.5. cam and Root must be set.
void TMBThemeInputHandler::Capture(Vector3 pointer) {
  scrSpace = cam->WorldToScreenPoint(Root->position());
  const Vector3 w = cam->ScreenToWorldPoint(Vector3(pointer.x, pointer.y, scrSpace.z));
  offset = Root->position() - w;
  originZ = Root->position().z;
}

void TMBThemeInputHandler::MoveTo(Vector3 pointer) {
  // The screen depth from Capture is reused, because unprojecting a pointer needs a distance from
  // the camera. MoveTo therefore depends on an earlier Capture.
  curScreenSpace = Vector3(pointer.x, pointer.y, scrSpace.z);
  const Vector3 w = cam->ScreenToWorldPoint(curScreenSpace);
  // World z is pinned to its value at the grab, since a tilted camera would otherwise shift it as
  // the pointer moves.
  curPosition = Vector3(w.x + offset.x, w.y + offset.y, originZ);
  Root->set_position(curPosition);
}

// With a mouse, Update starts no drag, so this call is what begins following the pointer. The
// button should already be down, or the routine reports the end at once.
void TMBThemeInputHandler::ManualMove() {
  if (!cam || !Root) return;
  StartRoutine("MoveProcedureByMouse", MoveProcedureByMouse());
}

void TMBThemeInputHandler::Update() {
  if (!cam || !Root) return;
  if (!OnPhone()) {
    const bool down = engine::Input::GetMouseButton(0);
    mouseWasDown_ = down;
    return;
  }
  MoveProcedureByTouch();
}

void TMBThemeInputHandler::MoveProcedureByTouch() {
  if (manualMove || engine::Input::TouchCount() != 1) return;
  const engine::Touch t = engine::Input::GetTouch(0);
  const Vector3 p(t.position.x, t.position.y, 0);
  switch (t.phase) {
    case engine::TouchPhase::kBegan:
      Capture(p);
      break;
    case engine::TouchPhase::kMoved:
      MoveTo(p);
      if (ThemeDragMoved(Root->position(), Vector3()) && router)
        router->evt_ThemeDragged.Fire(&object(), info);
      break;
    case engine::TouchPhase::kEnded:
      if (router) router->evt_ThemeDragEnded.Fire(&object(), info);
      break;
    default:
      break;
  }
}

engine::Routine TMBThemeInputHandler::MoveProcedureByMouse() {
  manualMove = true;
  Capture(engine::Input::MousePosition());
  Vector3 old = Root->position();
  for (;;) {
    // The end is reported even when the model never moved, so listeners get a release for each
    // drag started here.
    if (!engine::Input::GetMouseButton(0)) {
      if (router) router->evt_ThemeDragEnded.Fire(&object(), info);
      manualMove = false;
      co_return;
    }
    MoveTo(engine::Input::MousePosition());
    if (ThemeDragMoved(Root->position(), old)) {
      if (router) router->evt_ThemeDragged.Fire(&object(), info);
      // Read back from the model after the event, so the next comparison starts from wherever the
      // listeners left it.
      old = Root->position();
    }
    co_await engine::WaitNextFrame{};
  }
}

}  // namespace tmb
