/*
 * Turns touches, the mouse and the back key into game events, and notices when the screen is left
 * alone. Update passes the frame's pointers to CheckPointer, which settles whether the interface
 * keeps a gesture; if it does not, CheckTouch looks for what lies under the point and fires
 * evt_GameObjectTouched, and Click then pairs press with release. The TouchResult that comes back
 * decides whether the camera may use the same input. The idle detector listens to that same event,
 * so a touch that fires it, even with a null object, restarts its count.
 */
#include "world/scene/input_controller.h"

#include "core/click_pairing.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/options.h"
#include "core/state_machine.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "world/base/utility_objects.h"
#include "world/house/camera_controller.h"

namespace tmb {

// ---- input ----

void TMBControllerInput::Start() {
  if (!mainCamera) mainCamera = engine::Camera::Main(runtime());
  if (engine::Camera* c = mainCamera.get())
    _controllerCamera = c->object().GetComponent<TMBControllerCamera>();
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
  const engine::Platform p = engine::Application::platform();
  _isUseMouse = p != engine::Platform::kAndroid && p != engine::Platform::kIPhone;
}

bool TMBControllerInput::TutorialExists() const {
  return tutorialExists();
}

void TMBControllerInput::Fire(engine::SceneObject* object, engine::TouchPhase phase) {
  if (_router) _router->evt_GameObjectTouched.Fire(object, phase);
}

void TMBControllerInput::Update() {
  if (blocksInput()) return;
  if (TutorialExists() && isCatHobbyMenuActionStep()) return;

  // A handler may destroy this controller mid-frame; stop touching its state then.
  engine::ObjectRef<TMBControllerInput> self(this);
  // Copy: handlers fired below may feed or reset input.
  const std::vector<engine::Touch> touches = engine::Input::Touches();
  bool anyUI = false, anyEnded = false;
  for (const engine::Touch& t : touches) {
    const TouchResult r = CheckPointer({t.position.x, t.position.y, 0}, t.phase, t.finger_id);
    if (!self) return;
    if (r == TouchResult::UI) anyUI = true;
    if (t.phase == engine::TouchPhase::kEnded) anyEnded = true;
  }
  // The camera sits out while a touch belongs to the interface, except in a frame where some touch
  // ends: one finger held on a panel keeps ProcessTouch from running, and the frame it lifts lets
  // it run again.
  if (!(anyUI && !anyEnded)) {
    TMBControllerCamera* cam = _controllerCamera.get();
    if (cam && cam->enabled()) cam->ProcessTouch();
  }

  if (!_isUseMouse) return;
  const bool down = engine::Input::GetButtonDown("Fire1");
  const bool up = engine::Input::GetButtonUp("Fire1");
  const bool held = engine::Input::GetButton("Fire1");
  const float wheel = engine::Input::GetAxis("Mouse ScrollWheel");
  if (!(held || down || up || wheel != 0)) return;
  // A wheel turn without a button goes on as kStationary, so CheckPointer can still tell whether
  // the pointer is over the interface before the camera gets the wheel.
  const engine::TouchPhase phase =
      down ? engine::TouchPhase::kBegan : (up ? engine::TouchPhase::kEnded : engine::TouchPhase::kStationary);
  const TouchResult r = CheckPointer(engine::Input::MousePosition(), phase, -1);
  if (!self) return;
  TMBControllerCamera* cam = _controllerCamera.get();
  if (cam && cam->enabled() && (up || r != TouchResult::UI)) cam->ProcessMouse();
}

bool TMBControllerInput::UnderApplianceInfoPanel(engine::SceneObject* object) {
  for (engine::SceneObject* o = object; o; o = o->parent())
    for (const auto& c : o->components())
      if (c && c->TypeName() == kApplianceInfoPanel) return true;
  return false;
}

TouchResult TMBControllerInput::CheckPointer(engine::Vector3 position, engine::TouchPhase phase, int id) {
  if (phase == engine::TouchPhase::kBegan) {
    // An earlier gesture with this id may have ended in a frame that Update skipped, so its press
    // and its ownership are dropped before the new one is judged.
    _pressed.erase(id);
    uiOwnedPointers.erase(id);
    // During this dialogue the interface takes the press outright: listeners hear one kBegan with
    // no object, and the later phases return UI below without an event.
    if (TutorialExists() && isInteriorShopIntroDialogue()) {
      uiOwnedPointers.insert(id);
      Fire(nullptr, engine::TouchPhase::kBegan);
      return TouchResult::UI;
    }
    if (engine::ui::EventSystem* es = engine::ui::EventSystem::Current(runtime())) {
      uiHits.clear();
      engine::ui::PointerEventData data(es);
      data.pointer_id = id;
      data.position = {position.x, position.y};
      es->RaycastAll(data, uiHits);
      // Only the frontmost hit counts, so a panel covered by another graphic does not claim the
      // gesture.
      if (!uiHits.empty() && uiHits.front().kind == engine::ui::RaycasterKind::kGraphic &&
          UnderApplianceInfoPanel(uiHits.front().object))
        uiOwnedPointers.insert(id);
    }
  }
  if (!uiOwnedPointers.contains(id)) {
    // Cleared before CheckTouch, which sets it only when a physics ray is accepted. Click
    // therefore sees this pointer's hit and not an earlier one, and a touch answered by one of the
    // target seams clicks nothing.
    _rayTouched = nullptr;
    engine::ObjectRef<TMBControllerInput> self(this);
    const TouchResult r = CheckTouch(position, phase);
    if (self) Click(id, phase);
    return r;
  }
  _pressed.erase(id);
  if (phase == engine::TouchPhase::kEnded || phase == engine::TouchPhase::kCanceled)
    uiOwnedPointers.erase(id);
  return TouchResult::UI;
}

TouchResult TMBControllerInput::CheckTouch(engine::Vector3 position, engine::TouchPhase phase) {
  if (TutorialExists() && isCatFurnitureDeploymentGuide()) {
    if (isCatFurnitureDialogueStep()) Fire(nullptr, phase);
    return TouchResult::UI;
  }
  for (const auto* target : {&deploymentInventoryTarget, &navigationTarget, &notifyIconsTarget}) {
    if (engine::SceneObject* o = (*target)(position)) {
      Fire(o, phase);
      return TouchResult::UI;
    }
  }
  engine::RaycastHit hit;
  if (RaycastUI(position, hit)) {
    _rayTouched = hit.object();
    Fire(hit.object(), phase);
    return TouchResult::UI;
  }
  if (RaycastWorld(position, hit)) {
    _rayTouched = hit.object();
    Fire(hit.object(), phase);
    return TouchResult::World;
  }
  Fire(nullptr, phase);
  return TouchResult::None;
}

void TMBControllerInput::Click(int id, engine::TouchPhase phase) {
  if (phase == engine::TouchPhase::kBegan) {
    if (engine::SceneObject* o = _rayTouched.get(); o && hearsClicks(o)) _pressed[id] = o;
    return;
  }
  if (phase != engine::TouchPhase::kEnded && phase != engine::TouchPhase::kCanceled) return;
  const auto it = _pressed.find(id);
  if (it == _pressed.end()) return;
  engine::ObjectRef<engine::SceneObject> pressed = it->second;
  _pressed.erase(it);
  // A pointer let go off the collider, or taken back by the device, clicks nothing.
  engine::SceneObject* o = pressed.get();
  // The release must meet the object the press met: down on A and up on B sends no click. The
  // object is asked again whether it hears clicks, as that may have changed since the press.
  if (phase != engine::TouchPhase::kEnded || !o || o != _rayTouched.get() || !hearsClicks(o)) return;
  TMBClickPairing::SendClick(o);
}

bool TMBControllerInput::RaycastUI(engine::Vector3 position, engine::RaycastHit& hit) {
  engine::Camera* cam = uiCamera.get();
  if (!cam) return false;
  const engine::Ray ray = cam->ScreenPointToRay(position);
  const float length = cam->far_clip_plane() - cam->near_clip_plane();
  if (!engine::Physics::Raycast(runtime(), ray, &hit, length, cam->culling_mask())) return false;
  _lastHit = hit;
  return true;
}

bool TMBControllerInput::RaycastWorld(engine::Vector3 position, engine::RaycastHit& hit) {
  TMBControllerCamera* controller = _controllerCamera.get();
  // Update runs the camera after the pointers, so this is the drag state from before the frame's
  // camera step. A release that finds the drag still on meets no world object and so clicks
  // nothing.
  if (controller && controller->IsDragging()) return false;
  engine::Camera* cam = mainCamera.get();
  if (!cam) return false;
  const engine::Ray ray = cam->ScreenPointToRay(position);
  const float length = cam->far_clip_plane() - cam->near_clip_plane();
  // A target the tutorial names is taken as it is: neither the layer mask nor the dark plane is
  // applied to it.
  bool found = TutorialExists() && tutorialRaycastWorldInputTarget(ray, length, &hit);
  if (!found) {
    const uint32_t mask = controller ? controller->RaycastLayerMask() : cam->culling_mask();
    found = engine::Physics::Raycast(runtime(), ray, &hit, length, mask);
    // Up for a tutorial step, the dark plane stands in front of all that is not lit on it: a touch
    // there meets only the plane.
    const TMBDarkPlane* dark = TutorialExists() ? TMBDarkPlane::Instance() : nullptr;
    if (found && dark && dark->Occludes(hit.object())) found = false;
  }
  if (found) _lastHit = hit;
  return found;
}

// ---- back key ----

void TMBControllerDeviceInput::Start() {
  engine::Application::SetNeverSleep(true);
}

void TMBControllerDeviceInput::Update() {
  if (!engine::Input::GetKeyDown(engine::kBackKey)) return;
  if (accountShowing()) return;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  if (b && b->State()) b->State()->OnBackKey();
}

// ---- idle ----

float TMBControllerIdle::Now() const {
  return runtime().time().time();
}

void TMBControllerIdle::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
  if (_router) {
    using C = TMBControllerIdle;
    _subscriptions.On(_router->evt_GameObjectTouched, this, &C::OnGameObjectTouched)
        .On(_router->evt_GlobalDialogActivated, this, &C::OnGlobalDialogActivated)
        .On(_router->evt_GlobalDialogDeactivated, this, &C::OnGlobalDialogDeactivated)
        .On(_router->evt_SceneLoadingAnimationFinished, this, &C::Exit);
  }
  // Counting starts here; left at 0, a detector created 60 seconds into the run would fire on its
  // first quiet frame.
  lastUpdateTime = Now();
}

void TMBControllerIdle::OnDestroy() {
  _subscriptions.Clear();
}

// Anything that cannot be asked counts as not quiet: a missing binder, options or state machine
// keeps the interface on screen.
bool TMBControllerIdle::Quiet() const {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  if (!b || !b->Options() || !b->State()) return false;
  if (!b->Options()->IsOn(TMBGlobalOptions::Types::UseGlobalUiAutoHide)) return false;
  const TMBGlobalStateMachine& st = *b->State();
  if (st.IsSceneLoading || st.IsDeploymentMode || globalDialogActivated) return false;
  if (!fullScreenWindowIdle() || !modalWindowIdle() || !popupEventIdle()) return false;
  if (globalPanelHasActiveSubPanel()) return false;
  if (st.IsOverview()) return false;
  if (engine::Camera* c = engine::Camera::Main(runtime()))
    if (auto* cc = c->object().GetComponent<TMBControllerCamera>();
        cc && cc->Mode() == TMBControllerCamera::Modes::OverView)
      return false;
  return true;
}

void TMBControllerIdle::Update() {
  // A busy screen holds the event back but does not restart the count, so the event can come on
  // the first quiet frame after a long busy spell without a touch.
  if (!Quiet()) return;
  if (Now() - lastUpdateTime <= duration) return;
  // Restarting the count makes the event repeat: with a duration of 10 it fires a little after 10
  // seconds, again after about 20, and so on until Exit is called.
  lastUpdateTime = Now();
  state = true;
  if (_router) _router->evt_IdleEnter.Fire();
}

void TMBControllerIdle::Exit() {
  // The exit event answers an earlier enter event, while the count restarts whether or not the
  // detector was idle.
  if (state) {
    state = false;
    if (_router) _router->evt_IdleExit.Fire();
  }
  lastUpdateTime = Now();
}

void TMBControllerIdle::OnGameObjectTouched(engine::SceneObject*, engine::TouchPhase) {
  Exit();
}

void TMBControllerIdle::OnGlobalDialogActivated(engine::SceneObject*) {
  globalDialogActivated = true;
  Exit();
}

void TMBControllerIdle::OnGlobalDialogDeactivated(engine::SceneObject*) {
  globalDialogActivated = false;
}

}  // namespace tmb
