/*
 * Turns presses and drags on a piece into furniture events on the router. A press starts two
 * timers side by side: a work object that reports the full long touch through OnWorkDone, and a
 * check that announces its beginning and then watches for a cancel. Update handles dragging, by
 * touch phase on mobile platforms and through a routine for the mouse. The `dragged` flag links
 * the two halves: once the piece has moved, the release no longer counts as a tap.
 */
#include "world/house/furniture_input.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "world/base/touch.h"
#include "world/house/furniture_base.h"

namespace tmb {

using engine::Vector3;

// The piece is checked at each firing because it may have gone since Awake stored the pointer. The
// do/while form makes the macro one statement, so it can follow an if without braces.
#define TMB_FIRE(evt)                                                               \
  do {                                                                              \
    if (router && TMBFurnitureBase::IsLive(furniture)) router->evt.Fire(furniture); \
  } while (0)

TMBFurnitureInputHandler::TMBFurnitureInputHandler() {
  AnswerMessage("TouchHandler", &TMBFurnitureInputHandler::TouchHandler);
  AnswerMessage("TouchMeBeganHandler", &TMBFurnitureInputHandler::TouchMeBeganHandler);
  AnswerMessage("TouchOtherHandler", &TMBFurnitureInputHandler::TouchOtherHandler);
}

// Only the settings are copied. The camera, root, piece and touch component are found again in
// Awake, and a press in progress is not inherited.
TMBFurnitureInputHandler::TMBFurnitureInputHandler(const TMBFurnitureInputHandler& o)
    : engine::ComponentOf<TMBFurnitureInputHandler>(o) {
  longTouchBeganDelay = o.longTouchBeganDelay;
  longTouchDelay = o.longTouchDelay;
  longTouchedTag = o.longTouchedTag;
}

void TMBFurnitureInputHandler::Awake() {
  cam = engine::Camera::Main();
  // Without a main camera the handler stays unwired; Update and TouchMeBeganHandler then return at
  // once.
  if (!cam) return;
  // The handler may sit on a child such as "Bound", while the furniture component is looked up on
  // the topmost object.
  Root = object().transform().root();
  furniture = Root ? Root->object().GetComponent<TMBFurnitureBase>() : nullptr;
  touch = GetComponent<TMBTouch>();
  if (!touch) touch = AddComponent<TMBTouch>();
  touch->listener = object_ptr();
  touch->touchMeHandler = touchMeHandler;
  touch->touchMeBeganHandler = touchMeBeganHandler;
  touch->touchOtherHandler = touchOtherHandler;
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance()) router = b->router();
}

void TMBFurnitureInputHandler::OnDestroy() {
  StopLongTouchWork();
  if (touch && touch->alive()) touch->object().runtime().Destroy(touch);
  touch = nullptr;
}

void TMBFurnitureInputHandler::TouchMeBeganHandler() {
  if (!cam) return;
  dragged = false;
  touched = true;
  // The previous work is told to quit before its pointer is replaced, since it could not be
  // reached afterwards.
  StopLongTouchWork();
  longTouchedWork = std::make_shared<TMBSpendingTimeWorkUsingFixedFrame>();
  longTouchedWork->client = this;
  longTouchedWork->delay = longTouchDelay;
  longTouchedWork->userData = longTouchedTag;
  StartRoutine("LongTouchWork", longTouchedWork->DoWork());
  // IsCameraScrolled later compares the camera with this position, so scrolling the view does not
  // count as a long touch.
  if (engine::Camera* main = engine::Camera::Main()) longTouchBegan = main->transform().position();
  // Must be cleared before the check starts: the last release left it set, and the check would end
  // at once.
  forceQuitLongtouchCheck = false;
  StartRoutine("LongTouchBegan", LongTouchBeganCheck());
}

void TMBFurnitureInputHandler::TouchHandler() {
  forceQuitLongtouchCheck = true;
  StopLongTouchWork();
  // `dragged` keeps its value after a drag ends and is cleared by the next press, so letting go of
  // a moved piece is not reported as a tap.
  if (!dragged) TMB_FIRE(evt_FurnitureTouched);
}

void TMBFurnitureInputHandler::TouchOtherHandler() {
  // Pressing elsewhere ends the right to drag until this piece is pressed again, unless
  // forceMakeMovable is set.
  touched = false;
  StopLongTouchWork();
}

void TMBFurnitureInputHandler::StopLongTouchWork() {
  // Only a flag is raised; the work object itself is released in OnWorkDone.
  if (longTouchedWork) longTouchedWork->forceQuitHooker = true;
}

void TMBFurnitureInputHandler::OnWorkDone(ITMBWork& work) {
  // This form of any_cast gives null for another type instead of throwing.
  const int32_t* tag = std::any_cast<int32_t>(&work.userData);
  if (!tag || *tag != longTouchedTag) return;
  if (!work.forceQuitHooker && AmIBeingTouched() && !IsCameraScrolled()) TMB_FIRE(evt_FurnitureLongTouched);
  // An older work may finish after a new press has begun; the comparison keeps it from clearing
  // the newer one.
  if (longTouchedWork.get() == &work) longTouchedWork = nullptr;
}

engine::Routine TMBFurnitureInputHandler::LongTouchBeganCheck() {
  float total = 0;
  for (;;) {
    total += engine::Time::Current().delta_time();
    // A press that ends this early leaves quietly, since no beginning has been announced that
    // would need a cancel.
    if (!AmIBeingTouched() || forceQuitLongtouchCheck) co_return;
    co_await engine::WaitFixedStep{};
    if (total > longTouchBeganDelay) {
      TMB_FIRE(evt_FurnitureBeginLongTouched);
      StartRoutine("LongTouchCancel", LongTouchCancelCheck());
      co_return;
    }
  }
}

engine::Routine TMBFurnitureInputHandler::LongTouchCancelCheck() {
  // Nothing is checked during this first wait. After it, a lost touch or the quit flag stops the
  // long touch and fires the cancel event.
  co_await engine::WaitSeconds{longTouchBeganDelay};
  float total = 0;
  for (;;) {
    total += engine::Time::Current().delta_time();
    if (!AmIBeingTouched() || forceQuitLongtouchCheck) {
      StopLongTouchWork();
      TMB_FIRE(evt_FurnitureCancelLongTouched);
      co_return;
    }
    co_await engine::WaitFixedStep{};
    if (total > longTouchDelay - longTouchBeganDelay) co_return;
  }
}

bool TMBFurnitureInputHandler::AmIBeingTouched() const {
  engine::Camera* main = engine::Camera::Main();
  if (!main || !Root) return false;
  const bool phone = engine::Application::IsMobilePlatform();
  if (phone && engine::Input::TouchCount() == 0) return false;
  Vector3 point;
  if (phone) {
    const engine::Touch t = engine::Input::GetTouch(0);
    point = Vector3(t.position.x, t.position.y, 0);
  } else {
    // With a mouse only the pointer's position is tested, not the button; Update checks the button
    // itself.
    point = engine::Input::MousePosition();
  }
  engine::RaycastHit hit;
  const engine::Ray ray = main->ScreenPointToRay(point);
  // The ray covers the depth between the clip planes: near 0.3 and far 1000 give a length of
  // 999.7.
  if (!engine::Physics::Raycast(ray, &hit, main->far_clip_plane() - main->near_clip_plane(),
                                main->culling_mask()))
    return false;
  // A hit on another collider of the same piece counts too, because the roots are compared.
  return hit.collider && hit.collider->object().transform().root() == Root;
}

bool TMBFurnitureInputHandler::IsCameraScrolled() const {
  engine::Camera* main = engine::Camera::Main();
  if (!main) return false;
  const Vector3 d = main->transform().position() - longTouchBegan;
  // The squared distance is compared, so the threshold is a move of 0.00001 units.
  return d.x * d.x + d.y * d.y + d.z * d.z >= 1e-10f;
}

bool TMBFurnitureInputHandler::MayDrag() const {
  const bool movable = TMBFurnitureBase::IsLive(furniture) && furniture->deployment.isMovable;
  // The forced flag overrides both the movable setting and the need for a press.
  return forceMakeMovable || (movable && touched);
}

void TMBFurnitureInputHandler::BeginDrag(Vector3 screen) {
  scrSpace = cam->WorldToScreenPoint(Root->position());
  const Vector3 world = cam->ScreenToWorldPoint(Vector3(screen.x, screen.y, scrSpace.z));
  // Keeps the grabbed point under the pointer: a root at x 5 grabbed at x 4.6 gives 0.4, so a
  // pointer at x 6 puts the root at 6.4. The stored screen depth makes later conversions use the
  // same plane.
  offset = Root->position() - world;
  originZ = Root->position().z;
  dragged = false;
}

void TMBFurnitureInputHandler::DragTo(Vector3 screen) {
  Vector3 p = cam->ScreenToWorldPoint(Vector3(screen.x, screen.y, scrSpace.z));
  p.x += offset.x;
  p.y += offset.y;
  // Dragging changes x and y alone; the depth from the start of the drag is restored.
  p.z = originZ;
  Root->set_position(p);
}

void TMBFurnitureInputHandler::Update() {
  if (!cam || !Root) return;
  // The mouse drives the drag routine; touches the per-frame drag below.
  const bool down = engine::Input::GetMouseButton(0);
  if (!engine::Application::IsMobilePlatform()) {
    // The button must have gone down since the last frame, so a button already held when the
    // pointer reaches the piece starts no drag.
    if (down && !mouseWasDown_ && !manualMove && MayDrag() && AmIBeingTouched()) ManualMove();
    mouseWasDown_ = down;
    return;
  }
  if (!MayDrag() || manualMove || engine::Input::TouchCount() != 1) return;
  const engine::Touch t = engine::Input::GetTouch(0);
  const Vector3 screen(t.position.x, t.position.y, 0);
  switch (t.phase) {
    case engine::TouchPhase::kBegan:
      BeginDrag(screen);
      break;
    case engine::TouchPhase::kMoved:
      DragTo(screen);
      // The start event precedes the first drag event, and setting `dragged` afterwards keeps it
      // to one per drag.
      if (!dragged) TMB_FIRE(evt_FurnitureDragStarted);
      TMB_FIRE(evt_FurnitureDragged);
      dragged = true;
      break;
    case engine::TouchPhase::kEnded:
      forceMakeMovable = false;
      // forceFireDragEnded asks for an end event even if the piece did not move; it is used up
      // here.
      if (forceFireDragEnded || dragged) {
        TMB_FIRE(evt_FurnitureDragEnded);
        forceFireDragEnded = false;
      }
      break;
    default:
      break;
  }
}

void TMBFurnitureInputHandler::ManualMove() {
  // Repeats the checks because BeginDrag uses the camera and root without testing them.
  if (!cam || !Root || !MayDrag()) return;
  StartRoutine("ManualMove", DragRoutine());
}

engine::Routine TMBFurnitureInputHandler::DragRoutine() {
  // Stops Update from starting a second drag while this one runs; it is cleared on release.
  manualMove = true;
  BeginDrag(engine::Input::MousePosition());
  Vector3 old = Root->position();
  for (;;) {
    if (!engine::Input::GetMouseButton(0)) {
      if (forceFireDragEnded || dragged) {
        TMB_FIRE(evt_FurnitureDragEnded);
        forceFireDragEnded = false;
      }
      forceMakeMovable = false;
      manualMove = false;
      co_return;
    }
    DragTo(engine::Input::MousePosition());
    const Vector3 now = Root->position();
    const Vector3 d = now - old;
    // A still mouse counts as no drag, so the release can still be a tap. `old` advances only when
    // an event fires, so very slow movement adds up until it passes the threshold.
    if (d.x * d.x + d.y * d.y + d.z * d.z >= 9.9999994e-11f) {
      if (!dragged) TMB_FIRE(evt_FurnitureDragStarted);
      TMB_FIRE(evt_FurnitureDragged);
      old = now;
      dragged = true;
    }
    co_await engine::WaitNextFrame{};
  }
}

}  // namespace tmb
