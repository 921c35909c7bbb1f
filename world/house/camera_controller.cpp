/*
 * Drives the game camera: its position, orthographic size and culling mask. Input, router events
 * and focus requests move it either at once or through a single tween held in onBusyUpdate, which
 * LateUpdate steps; a new tween replaces the running one, and drag and zoom input is ignored until
 * it ends. Positions are clamped to a range that depends on the mode and whose top follows the
 * number of rooms. A zooming focus can save the present place, to which a later roll-back returns.
 */
#include "world/house/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/application.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using FT = TMBControllerCamera::FocusTypes;

TMBControllerCamera::TMBControllerCamera() {
  // _focus uses the number of the focus type as the index here, so the order must match the enum.
  // Each entry holds an orthographic size and an offset that is added to the target's position.
  _focusPresets = {FocusPreset(7.7f, {0, 0, 0}),        FocusPreset(5.5f, {0, -1.35f, 0}),
                   FocusPreset(5.5f, {0, 0, 0}),        FocusPreset(6.0f, {0, -1.5f, 0}),
                   FocusPreset(7.7f, {0, 1, 0}),        FocusPreset(5.0f, {0, -3, 0}),
                   FocusPreset(3.5f, {1.3f, 3.4f, 0}),  FocusPreset(3.5f, {0, 1.3f, 0}),
                   FocusPreset(3.0f, {-1.4f, 2.7f, 0}), FocusPreset(1.8f, {0, 0.9f, 0}),
                   FocusPreset(6.8f, {0, 1, 0}),        FocusPreset(3.0f, {0, 1, 0}),
                   FocusPreset(1.9f, {0, 0.7f, 0}),     FocusPreset(1.9f, {0, 0.7f, 0}),
                   FocusPreset(2.25f, {0, 0.9f, 0})};
  // The name must stay the same as the string OnTreeEditStarted hands to Invoke.
  AnswerMessage("ZoomFlagDisable", &TMBControllerCamera::ZoomFlagDisable);
}

void TMBControllerCamera::Awake() {
  zoomPhase = static_cast<int>(_zoomPhaseValues.size()) - 1;
  _sceneRange = _overviewSceneRange = _defalutSceneRange;
  // The overview reaches from -3 to 20 until the rooms are counted; _recalculateSceneRange then
  // replaces the top but leaves the bottom as set here.
  _overviewSceneRange.y = -3;
  _overviewSceneRange.w = 20;
  _layerTutorial = engine::LayerMask::NameToLayer("Tutorial");
  engine::Camera* cam = GetComponent<engine::Camera>();
  if (!cam) cam = engine::Camera::Main();
  _camera = cam;
  if (cam) {
    // The mask the camera has at this moment becomes the normal one, which later handlers put back
    // after a staged scene.
    _layerDefalut = _lastCullingMask = cam->culling_mask();
    _pigcatCullingMask = _layerDefalut & ~MaskOf("InGameUI");
  }
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
  RegisterReactions(true);
  // Must follow the camera lookup, because the clamp reads the camera's size and aspect.
  SetPosition(_defaultCameraPos);
}

void TMBControllerCamera::OnDestroy() {
  if (!TMBGlobalBinder::IsShuttingDown()) RegisterReactions(false);
}

uint32_t TMBControllerCamera::MaskOf(const char* layer) const {
  return engine::LayerMask::Bit(engine::LayerMask::NameToLayer(layer));
}

bool TMBControllerCamera::SceneLoading() const {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  return b && b->State() && b->State()->IsSceneLoading;
}

void TMBControllerCamera::ApplyMask(uint32_t mask) {
  if (engine::Camera* c = _camera.get()) c->set_culling_mask(mask);
}

uint32_t TMBControllerCamera::RaycastLayerMask() const {
  // An empty mask means that no scene object can be hit in the overview. In the other modes what
  // is drawn can be hit, except the tutorial layer.
  if (_mode == Modes::OverView) return 0;
  const engine::Camera* c = _camera.get();
  return (c ? c->culling_mask() : 0) & ~engine::LayerMask::Bit(_layerTutorial);
}

// ---- clamp and range ----
void TMBControllerCamera::AdjustCameraRange(Vector3& p) const {
  const engine::Camera* c = _camera.get();
  AdjustCameraRange(p, c ? c->orthographic_size() : ORTHO_CAMERA_SIZE_DEFAULT);
}

void TMBControllerCamera::AdjustCameraRange(Vector3& p, float size) const {
  // The orthographic size is half the visible height, and size times aspect half the width, so the
  // limits move inwards by that much to keep the edges of the view inside the range. With a range
  // from -3 to 20 and a size of 7.7 the centre may go from 4.7 to 12.3, and a y of 14 becomes
  // 12.3.
  const Vector4 r = _mode == Modes::OverView ? _overviewSceneRange : _sceneRange;
  const engine::Camera* c = _camera.get();
  const float a = c ? c->aspect() : 1.0f;
  // Above this size sideways movement is given up and the view stays centred on x = 0.
  if (size > _moveLeftRightCameraSizeThreshold) {
    p.x = 0;
  } else {
    const float lo = r.x + a * size, hi = r.z - a * size;
    // When the view is larger than the range, lo is no longer below hi and std::clamp could not be
    // used; the view then lines up with the left edge, and below with the bottom edge.
    p.x = lo < hi ? std::clamp(p.x, lo, hi) : lo;
  }
  const float lo = r.y + size, hi = r.w - size;
  p.y = lo < hi ? std::clamp(p.y, lo, hi) : lo;
}

void TMBControllerCamera::SetPosition(Vector3 p) {
  AdjustCameraRange(p);
  transform().set_position(p);
}

void TMBControllerCamera::_recalculateSceneRange() {
  TMBTree* t = house::CurrentTree();
  // Without a tree the last range stays in force.
  if (t) _recalculateSceneRange(t->roomCount());
}

void TMBControllerCamera::_recalculateSceneRange(int n) {
  // The top of the range rises by a fixed amount for each room, above a base height.
  _sceneRange.w =
      _cameraRangeAdjustValueForRoomCnt.w * static_cast<float>(n) + ORTHO_CAMERA_SIZE_MINIMUM_FLOOR_HEIGHT;
  // At least 1, because the width is a divisor below.
  const float w = static_cast<float>(std::max(1, engine::Application::ScreenWidth()));
  const float h = static_cast<float>(engine::Application::ScreenHeight());
  // Takes the smaller of two sizes: the one tall enough for n floors, and the one at which half
  // the view's width reaches its maximum. Half the width is size * w / h, so that limit is the
  // maximum times h / w; on a screen of 1000 by 2000 it is twice the maximum half width.
  _overviewOrthoCameraSize = std::min(
      ORTHO_CAMERA_SIZE_OVERVIEW_FLOOR_HEIGHT * static_cast<float>(n) + ORTHO_CAMERA_SIZE_OVERVIEW_0F,
      ORTHO_CAMERA_SIZE_OVERVIEW_MAXIMUM_HALF_WIDTH * h / w);
  _overviewSceneRange.w = _sceneRange.w + ORTHO_CAMERA_SIZE_OVERVIEW_FLOOR_HEIGHT;
}

// ---- tweens ----
void TMBControllerCamera::_tweenCamera(Vector3 to, float toSize, float duration) {
  engine::Camera* c = _camera.get();
  // Starting from the camera's present place and size lets a new tween take over from a running
  // one without a jump. The replaced tween does not fire evt_CameraWorkFinished.
  _fromPosition = transform().position();
  _fromOrthoSize = c ? c->orthographic_size() : toSize;
  // The depth stays as it is; targets are scene objects with a z of their own.
  _toPosition = Vector3(to.x, to.y, _fromPosition.z);
  _toOrthoSize = toSize;
  _tweenFactor = 0;
  // The factor runs from 0 to 1, so 0.5 seconds gives a rate of 2 per second, or 0.04 in a frame
  // of 0.02 seconds. A duration of zero gives a rate so high that the next step with a normal
  // frame time finishes the tween; the move is still not made inside this call.
  _tweenAmountPerDelta = duration > 0 ? 1.0f / duration : 1e9f;
  onBusyUpdate = [this] { TweenStep(); };
}

void TMBControllerCamera::TweenStep() {
  engine::Camera* c = _camera.get();
  _tweenFactor = engine::Clamp01(_tweenFactor + _tweenAmountPerDelta * runtime().time().delta_time());
  const float f = _tweenFactor;
  transform().set_position(_fromPosition * (1 - f) + _toPosition * f);
  const float s = _fromOrthoSize * (1 - f) + _toOrthoSize * f;
  // Read before the new size is written, because the crossing test compares the size of the last
  // frame with that of this one.
  const float current = c ? c->orthographic_size() : s;
  if (_mode == Modes::OverView || _mode == Modes::Play) {
    // Zooming past the borderline is what switches between play and overview. If the line were at
    // 10, a step from 9.8 to 10.1 would enter the overview and a step from 10.1 to 9.8 would leave
    // it; steps that stay on one side change nothing.
    if (s >= ORTHO_CAMERA_SIZE_OVERVIEW_BORDERLINE && current < ORTHO_CAMERA_SIZE_OVERVIEW_BORDERLINE) {
      if (_router) _router->evt_SkyTouched.Fire();
      SetMode(Modes::OverView, 0);
      if (_router) _router->evt_OverviewEnter.Fire();
    } else if (s < ORTHO_CAMERA_SIZE_OVERVIEW_BORDERLINE &&
               current >= ORTHO_CAMERA_SIZE_OVERVIEW_BORDERLINE && _mode == Modes::OverView) {
      // With no duration SetMode writes the default size at once; the tween's own size is written
      // again below, so the zoom goes on smoothly.
      SetMode(Modes::Play, 0);
      if (_router) _router->evt_OverviewExit.Fire();
    }
  }
  if (c) c->set_orthographic_size(s);
  if (_tweenFactor >= 1) {
    // Cleared before the event is fired, so that a tween started by a handler of
    // evt_CameraWorkFinished is not thrown away.
    onBusyUpdate = nullptr;
    if (_router) _router->evt_CameraWorkFinished.Fire();
  }
}

void TMBControllerCamera::LateUpdate() {
  if (SceneLoading()) return;
  if (onBusyUpdate) {
    // The step may clear or replace onBusyUpdate, which would destroy the function while it runs,
    // so a copy is called.
    auto step = onBusyUpdate;
    step();
  }
  const float dt = runtime().time().delta_time();
  // After a drag the camera glides on at the release speed, which fades evenly to zero as the
  // factor nears 1: a speed of 4 units a second is down to 3 at a factor of 0.25.
  if (_momentumFactor < 1) {
    _momentumFactor = engine::Clamp01(_momentumFactor + _momentumAmountPerDelta * dt);
    SetPosition(transform().position() + Vector3::Lerp(_dragMomentum, Vector3::zero(), _momentumFactor) * dt);
  }
  if (!backGrounds.empty()) {
    const float span = _sceneRange.w - _sceneRange.y;
    // The backgrounds follow the camera's height within the play range: 0 at its bottom, half of
    // backGroundScrollFactor midway and the whole of it at the top. A range without height would
    // divide by zero and gives 0.
    const float y =
        span != 0 ? (transform().position().y - _sceneRange.y) / span * backGroundScrollFactor : 0;
    for (auto& b : backGrounds)
      if (b) {
        Vector3 p = b->transform().position();
        b->transform().set_position(Vector3(p.x, y, p.z));
      }
  }
}

// ---- drag and zoom ----
void TMBControllerCamera::Release() {
  const float dt = runtime().time().delta_time();
  // The last drag step divided by the frame time is the speed of the finger, which LateUpdate lets
  // fade; a frame without duration gives no glide.
  _dragMomentum = dt > 0 ? _move / dt : Vector3::zero();
  _momentumFactor = 0;
  _isDowned = false;
  if (_isDragging) {
    _isDragging = false;
    if (_router) _router->evt_CameraDragFinished.Fire();
  }
}

void TMBControllerCamera::DragTo(Vector2 delta) {
  engine::Camera* c = _camera.get();
  if (!c) return;
  Vector3 origin = c->ScreenToViewportPoint(Vector3(0, 0, 0));
  // Taking away the viewport position of pixel (0, 0) leaves a pure distance, as a fraction of the
  // view.
  Vector3 v = c->ScreenToViewportPoint(Vector3(delta.x, delta.y, 0)) - origin;
  const float size = c->orthographic_size();
  // The view is 2 * size units high and that times the aspect wide, which turns the fraction into
  // world units. At a size of 5, a tenth of the screen height is a step of 2 * 0.1 * 5 = 1 unit.
  _move = Vector3(2 * v.x * size * c->aspect(), -2 * v.y * size, 0);
  // Sums squared step lengths over the whole press, so three steps of 0.1 add up to 0.03. Below
  // the threshold the camera does not move, which keeps a slightly shaky tap from counting as a
  // drag; the sum never shrinks during a press, so a drag once begun goes on.
  _dragDistance += _move.SqrMagnitude();
  if (_dragDistance > _dragDistanceThresholdValue) {
    SetPosition(transform().position() + _move);
    if (!_isDragging) {
      _isDragging = true;
      if (_router) _router->evt_CameraDragStarted.Fire();
    }
  }
}

void TMBControllerCamera::ProcessTouch() {
  const auto& touches = engine::Input::Touches();
  // Stands before the checks below, so that lifting the finger ends the press even while a tween
  // runs or input is switched off; otherwise _isDowned would stay set.
  if (touches.size() == 1 && touches[0].phase == engine::TouchPhase::kEnded && _isDowned) Release();
  if (_isObjectDragging || onBusyUpdate || !_isProcessInput) return;
  if (touches.size() == 1) {
    const engine::Touch& t = touches[0];
    if (t.phase == engine::TouchPhase::kBegan) {
      _dragDistance = 0;
      _isDowned = true;
      _move = Vector3::zero();
      _lastTouchPosition = t.position;
      _lastTouchZoomMagnitude = 0;
      // Touching the screen stops a glide that is still running.
      _dragMomentum = Vector3::zero();
    } else if (t.phase == engine::TouchPhase::kMoved && _isDowned) {
      DragTo(t.position - _lastTouchPosition);
      _lastTouchPosition = t.position;
    }
  } else if (touches.size() == 2 && _mode != Modes::ThemeEdit) {
    if (touches[0].phase == engine::TouchPhase::kMoved && touches[1].phase == engine::TouchPhase::kMoved) {
      const float d = Vector2::Distance(touches[0].position, touches[1].position);
      // Zero means that there is no earlier distance yet, so the first pinch frame only measures.
      // Fingers moving apart from 200 to 250 pixels give (200 - 250) * 0.01 = -0.5, a smaller size
      // and so a closer view.
      if (_lastTouchZoomMagnitude != 0)
        Zoom((_lastTouchZoomMagnitude - d) * 0.01f, runtime().time().delta_time());
      _lastTouchZoomMagnitude = d;
    } else if (touches[1].phase == engine::TouchPhase::kBegan) {
      // A second finger ends the one-finger drag; the finger that remains after the pinch must be
      // lifted and put down again to drag.
      _isDowned = false;
      _lastTouchZoomMagnitude = 0;
    }
  }
}

void TMBControllerCamera::ProcessMouse() {
  // As with touches, the release is handled before the checks that can turn input away.
  if (engine::Input::GetMouseButtonUp(0) && _isDowned) Release();
  if (_isObjectDragging || onBusyUpdate || !_isProcessInput) return;
  const Vector3 m = engine::Input::MousePosition();
  if (engine::Input::GetMouseButtonDown(0)) {
    _lastDragMousePosition = m;
    _isDowned = true;
    _dragDistance = 0;
    _move = Vector3::zero();
    _dragMomentum = Vector3::zero();
  } else if (_isDowned && engine::Input::GetMouseButton(0)) {
    DragTo(Vector2(m.x - _lastDragMousePosition.x, m.y - _lastDragMousePosition.y));
    _lastDragMousePosition = m;
  }
  const float wheel = engine::Input::GetAxis("Mouse ScrollWheel");
  // The size changes by 2 however far the wheel was turned, and the tween this starts blocks
  // further wheel input until it ends.
  if (wheel != 0 && _mode != Modes::ThemeEdit) Zoom(wheel > 0 ? -2.0f : 2.0f, 0.2f);
}

void TMBControllerCamera::Zoom(float delta, float duration) {
  if (!_isZoomAvailable) return;
  engine::Camera* c = _camera.get();
  float size = (c ? c->orthographic_size() : ORTHO_CAMERA_SIZE_DEFAULT) + delta;
  // Keeps the size between the focus size and the overview size for the present number of rooms.
  if (size < ORTHO_CAMERA_SIZE_FOCUSED)
    size = ORTHO_CAMERA_SIZE_FOCUSED;
  else if (size > _overviewOrthoCameraSize)
    size = _overviewOrthoCameraSize;
  Vector3 target = transform().position();
  // Clamped for the size at the end of the zoom, not the present one: a wider view needs its
  // centre further from the edges.
  AdjustCameraRange(target, size);
  _tweenCamera(target, size, duration);
  if (_router) _router->evt_CameraZoomStarted.Fire();
}

// ---- modes, focus, roll-back ----
void TMBControllerCamera::SetMode(Modes mode, float duration) {
  // Lets OnThemeEditEnded tell whether theme editing was entered from deployment.
  _lastMode = _mode;
  // The field is shared with _focus: a mode change also replaces the position to which a pending
  // roll-back returns.
  _lastPlayPosition = transform().position();
  // Must be set before the clamp, which picks its range by the mode.
  _mode = mode;
  Vector3 p = transform().position();
  AdjustCameraRange(p);
  float size = ORTHO_CAMERA_SIZE_DEFAULT;
  switch (mode) {
    case Modes::OverView:
      // Only the mask changes for the overview; position and size are left to the zoom tween that
      // crossed the borderline.
      ApplyMask(MaskOf("Default") | MaskOf("Background"));
      return;
    case Modes::Deployment:
    case Modes::ThemeEdit:
      ApplyMask(MaskOf("Default"));
      size = ORTHO_CAMERA_SIZE_DEPLOYMENT;
      break;
    case Modes::Play:
      ApplyMask(_layerDefalut);
      break;
  }
  if (duration <= 0) {
    transform().set_position(p);
    if (engine::Camera* c = _camera.get()) c->set_orthographic_size(size);
  } else {
    // The first clamp was for the present size; the tween ends at another, so the target is
    // clamped again for that one.
    AdjustCameraRange(p, size);
    _tweenCamera(p, size, duration);
  }
}

// The kind a component of `o` says `o` is; Max when none says.
static FT CarriedFocusKind(const engine::SceneObject* o) {
  // Finds the component by its interface, so an object such as a seed names its own kind and the
  // camera need not know its class.
  const ITMBCameraFocusKind* kind = o ? o->GetComponent<ITMBCameraFocusKind>() : nullptr;
  return kind ? kind->CameraFocusType() : FT::Max;
}

TMBControllerCamera::FocusTypes TMBControllerCamera::_findFocusType(const engine::SceneObject& o) {
  if (o.GetComponent<TMBCatView>()) return FT::Cat;
  const FT carried = CarriedFocusKind(&o);
  // A farm is furniture too, so it has to be recognised before the furniture test below.
  if (carried == FT::Farm) return FT::Farm;
  if (o.GetComponent<TMBFurnitureBase>()) return FT::Furniture;
  if (carried == FT::Seed) return FT::Seed;
  // The pig cat's model sits under the object that controls it.
  if (CarriedFocusKind(o.parent()) == FT::PigCat) return FT::PigCat;
  return FT::Default;
}

void TMBControllerCamera::Focus(engine::Transform* tr, bool zoom) {
  if (!tr) return;
  _focus(tr, _findFocusType(tr->object()), zoom, true);
}

void TMBControllerCamera::_focus(engine::Transform* tr, FocusTypes type, bool zoom, bool pushPosition) {
  // Max stands for no type and is not a valid index into the presets.
  if (!tr || SceneLoading() || type == FT::Max) return;
  engine::Camera* c = _camera.get();
  const FocusPreset& preset = _focusPresets[static_cast<size_t>(type)];
  Vector3 target = tr->position() + preset.Offset();
  float size;
  if (zoom) {
    // The place is saved only when the type of focus changes. Going from one cat to the next keeps
    // the place from before the first, while going from a cat to a seed saves the view of the cat.
    // During popups that clear _isPushLastPostion nothing is saved.
    if (pushPosition && type != _lastFocusType && _isPushLastPostion) {
      _isZoomRollbackRequired = true;
      _lastPlayPosition = transform().position();
      _lastOrthoCameraSize = c ? c->orthographic_size() : ORTHO_CAMERA_SIZE_DEFAULT;
      _lastZoomPhase = zoomPhase;
    }
    _lastFocusType = type;
    size = preset.OrthoCameraSize();
  } else {
    // A focus without zoom during a tween takes the size that tween was heading for; the size at
    // this moment would freeze the zoom halfway.
    size = _tweenFactor < 1 ? _toOrthoSize : (c ? c->orthographic_size() : ORTHO_CAMERA_SIZE_DEFAULT);
  }
  // The clamp can win over the centring: a target near the edge of the range ends up off the
  // middle of the view.
  AdjustCameraRange(target, size);
  _tweenCamera(target, size, _defaultMovingDuration);
}

bool TMBControllerCamera::_rollback() {
  // Without a saved place this does nothing, so events that ask for a roll-back may come at any
  // time or twice in a row.
  if (!_isZoomRollbackRequired) return false;
  zoomPhase = _lastZoomPhase;
  _tweenCamera(_lastPlayPosition, _lastOrthoCameraSize, _defaultMovingDuration);
  _isZoomRollbackRequired = false;
  // Forgetting the type lets the next focus save its place again, even if it is of the same type
  // as the last.
  _lastFocusType = FT::Max;
  return true;
}

void TMBControllerCamera::ProcessObjectDrag(Vector3 position) {
  // Drag events keep coming while the camera moves; restarting the tween for each would keep it
  // from arriving.
  if (onBusyUpdate) return;
  engine::Camera* c = _camera.get();
  if (!c) return;
  const Vector3 v = c->WorldToViewportPoint(position);
  // Viewport coordinates run from 0 to 1 across the screen. Once the dragged object comes near an
  // edge, the camera centres on it at an unchanged size; at the top this starts at 0.8, so an
  // object at 0.85 moves the camera and one at 0.7 does not.
  if (v.x >= 1 - _objectDragMargin_X || v.x <= _objectDragMargin_X || v.y >= 0.8f ||
      v.y <= _objectDragMargin_Y) {
    Vector3 target = position;
    AdjustCameraRange(target);
    _tweenCamera(target, c->orthographic_size(), 0.4f);
  }
}

void TMBControllerCamera::MoveToTop() {
  Vector3 p = transform().position();
  // The height is only a far-off goal, which the clamp brings back to the top of the range when
  // that is lower.
  Vector3 t(p.x, 40, p.z);
  AdjustCameraRange(t);
  engine::Camera* c = _camera.get();
  // The time grows with the distance, at 0.02 seconds a unit, so the speed is the same for any
  // height: 10 units take 0.2 seconds.
  _tweenCamera(t, c ? c->orthographic_size() : ORTHO_CAMERA_SIZE_DEFAULT, std::abs(t.y - p.y) * 0.02f);
}

void TMBControllerCamera::MoveToBottom() {
  Vector3 p = transform().position();
  Vector3 t(p.x, -40, p.z);
  AdjustCameraRange(t);
  engine::Camera* c = _camera.get();
  _tweenCamera(t, c ? c->orthographic_size() : ORTHO_CAMERA_SIZE_DEFAULT, std::abs(t.y - p.y) * 0.02f);
}

void TMBControllerCamera::SetCullingMaskNothing() {
  if (!SceneLoading()) ApplyMask(0);
}

void TMBControllerCamera::SetCullingMaskDefault() {
  if (SceneLoading()) return;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  // While furniture is being placed the normal mask would bring back hidden layers, so the
  // deployment mode is set again, with its own mask and size.
  if (b && b->State() && b->State()->IsDeploymentMode)
    SetMode(Modes::Deployment, 0);
  else
    ApplyMask(_layerDefalut);
}

}  // namespace tmb

namespace tmb {

using engine::Vector3;
using FT = TMBControllerCamera::FocusTypes;
using Modes = TMBControllerCamera::Modes;

// The cat an event names, or nullptr when it is gone (or never was one).
static TMBCatAI* LiveCat(TMBCatAI* cat) {
  return TMBCatAI::IsLive(cat) ? cat : nullptr;
}

static TMBCatAI* CatOfUid(int64_t cuid) {
  // Asked before instance(), so that the context is not reached for while it is being taken down.
  if (TMBGameContextBinder::IsShuttingDown()) return nullptr;
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
  if (!cats) return nullptr;
  return cats->GetCat(
      [cuid](TMBCatAI* c) { return TMBCatAI::IsLive(c) && c->property && c->property->cuid == cuid; });
}

// Staged moments draw the cat with the house (layer "Default"); in play it sits on its own layer.
static void MoveCatToLayer(TMBCatAI& cat, const char* layer) {
  const int l = engine::LayerMask::NameToLayer(layer);
  // A layer name that is not known gives a negative number, and the cat then stays on its present
  // layer.
  if (l >= 0) cat.object().SetLayerRecursively(l);
}

static bool InDeploymentMode() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  return b && b->State() && b->State()->IsDeploymentMode;
}

// Selecting furniture of this item id never moves the camera.
static constexpr int32_t kUnfocusedFurnitureItemId = 10000002;

// Popup kinds that leave the saved place alone: the pig cat's own moments.
static bool KeepsSavingPlaces(TMBPopupEvent_Type t) {
  const int32_t v = static_cast<int32_t>(t);
  return v == 6 || v == 7 || v == 23;
}

void TMBControllerCamera::RegisterReactions(bool on) {
  TMBGlobalEventRouter* r = _router;
  // Clearing first means that a repeated call never leaves a handler subscribed twice; with `on`
  // false this is all that happens.
  reactions_.Clear();
  if (!r || !on) return;
// The handler's parameters have to fit those of the event, which is why some handlers take
// arguments they do not use.
#define TMB_CAM_REACT(evt, method) reactions_.On(r->evt, this, &TMBControllerCamera::method)
  TMB_CAM_REACT(evt_SceneLoadingEnded, OnSceneLoadingEnded);
  TMB_CAM_REACT(evt_TreeRoomCreated, OnTreeRoomCreated);
  TMB_CAM_REACT(evt_TreeExpandingStarted, OnTreeExpandingStarted);
  TMB_CAM_REACT(evt_TreeExpandingEnded, OnTreeExpandingEnded);
  TMB_CAM_REACT(evt_TreeEditStarted, OnTreeEditStarted);
  TMB_CAM_REACT(evt_TreeEditEnded, OnTreeEditEnded);
  TMB_CAM_REACT(evt_GemFruitFocused, OnGemFruitFocused);
  TMB_CAM_REACT(evt_SeedTouched, OnSeedTouched);
  TMB_CAM_REACT(evt_ThemeReturnFromInventory, OnThemeReturnFromInventory);
  TMB_CAM_REACT(evt_UnlockTree, OnUnlockTree);
  TMB_CAM_REACT(evt_UnlockBaseBuilding, OnUnlockBaseBuilding);
  TMB_CAM_REACT(evt_ThemeDragged, OnThemeDragged);
  TMB_CAM_REACT(evt_ThemeDragEnded, OnThemeDragEnded);
  TMB_CAM_REACT(evt_SkyTouched, OnRollBackEvent);
  TMB_CAM_REACT(evt_CatOrderStarted, OnCatRollBackEvent);
  TMB_CAM_REACT(evt_CatFeedActionFinished, OnCatRollBackEvent);
  TMB_CAM_REACT(evt_WindowOpened, OnWindowOpened);
  TMB_CAM_REACT(evt_PopupEventReady, OnPopupEventReady);
  TMB_CAM_REACT(evt_PopupEventEnded, OnPopupEventEnded);
  TMB_CAM_REACT(evt_ConcertStarted, OnInputOffDefaultMask);
  TMB_CAM_REACT(evt_GroupConcertStarted, OnInputOffDefaultMask);
  TMB_CAM_REACT(evt_ConcertEnded, OnInputOnNormalMask);
  TMB_CAM_REACT(evt_GroupConcertEnded, OnInputOnNormalMask);
  TMB_CAM_REACT(evt_TutorialStarted, OnTutorialStarted);
  TMB_CAM_REACT(evt_TutorialEnded, OnTutorialEnded);
  TMB_CAM_REACT(evt_IdleEnter, OnIdleEnter);
  TMB_CAM_REACT(evt_IdleExit, OnIdleExit);
  TMB_CAM_REACT(evt_PigCatUIOpened, OnPigCatUIOpened);
  TMB_CAM_REACT(evt_DeploymentStart, OnDeploymentStart);
  TMB_CAM_REACT(evt_DeploymentDone, OnDeploymentDone);
  TMB_CAM_REACT(evt_ThemeEditEnded, OnThemeEditEnded);
  TMB_CAM_REACT(evt_UnlockTreeEffectFinished, OnUnlockEffectFinished);
  TMB_CAM_REACT(evt_UnlockBaseBuildingEffectFinished, OnUnlockEffectFinished);
  TMB_CAM_REACT(evt_MiniGameEnter, OnMiniGameEnter);
  TMB_CAM_REACT(evt_MiniGameStarted, OnMiniGameStarted);
  TMB_CAM_REACT(evt_MiniGameCompleted, OnMiniGameCompleted);
  TMB_CAM_REACT(evt_MiniGameExit, OnMiniGameExit);
  TMB_CAM_REACT(evt_CatSelected, OnCatSelected);
  TMB_CAM_REACT(evt_CatBornStarted, OnCatBornStarted);
  TMB_CAM_REACT(evt_CatBornFinished, OnCatEntranceFinished);
  TMB_CAM_REACT(evt_CandidateCatFirstEntranceFinished, OnCatEntranceFinished);
  TMB_CAM_REACT(evt_CandidateCatFirstEntranceStarted, OnCandidateCatFirstEntranceStarted);
  TMB_CAM_REACT(evt_FocusedCatTalkFinished, OnFocusedCatTalkFinished);
  TMB_CAM_REACT(evt_UICatShortcut, OnUICatShortcut);
  TMB_CAM_REACT(evt_CatDragged, OnCatDragged);
  TMB_CAM_REACT(evt_CatDragEnded, OnCatDragEnded);
  TMB_CAM_REACT(evt_FurnitureSelected, OnFurnitureSelected);
  TMB_CAM_REACT(evt_TryingToBuyFurnitureCreated, OnFurniturePlacementStarted);
  TMB_CAM_REACT(evt_PurchaseDeploymentStarted, OnFurniturePlacementStarted);
  TMB_CAM_REACT(evt_FurnitureSpawnedCompleted, OnFurnitureSpawnedCompleted);
  TMB_CAM_REACT(evt_FurnitureDragged, OnFurnitureDragged);
  TMB_CAM_REACT(evt_FurnitureDragEnded, OnFurnitureDragEnded);
#undef TMB_CAM_REACT
}

void TMBControllerCamera::OnSceneLoadingEnded() {
  // Written without the clamp, since the range for this tree's rooms is worked out only on the
  // next line.
  transform().set_position(Vector3(_defaultCameraPos.x, 10, _defaultCameraPos.z));
  _recalculateSceneRange();
}
void TMBControllerCamera::OnTreeRoomCreated(TMBTreeRoom*) {
  _recalculateSceneRange();
}

void TMBControllerCamera::OnTreeExpandingStarted() {
  // Input stays off until OnTreeExpandingEnded turns it on again.
  _isProcessInput = false;
  ApplyMask(MaskOf("Default"));
  TMBTree* t = house::CurrentTree();
  // Counts the coming room in advance, so a tree of three rooms is framed as if it had four and
  // the new one has space in the view.
  _recalculateSceneRange((t ? t->roomCount() : 0) + 1);
  Vector3 p = transform().position();
  AdjustCameraRange(p, _overviewOrthoCameraSize);
  _tweenCamera(p, _overviewOrthoCameraSize, 0.5f);
}

void TMBControllerCamera::OnTreeExpandingEnded() {
  _isProcessInput = true;
  // Goes back to the real number of rooms, whether or not one was added.
  _recalculateSceneRange();
  ApplyMask(_layerDefalut);
  Vector3 p = transform().position();
  AdjustCameraRange(p, ORTHO_CAMERA_SIZE_DEFAULT);
  _tweenCamera(p, ORTHO_CAMERA_SIZE_DEFAULT, 0.5f);
}

void TMBControllerCamera::OnTreeEditStarted(TMBDeployment_State) {
  ApplyMask(MaskOf("Default"));
  Vector3 p = transform().position();
  AdjustCameraRange(p, _overviewOrthoCameraSize);
  // A duration of zero still goes through the tween, so the size is reached at the next LateUpdate
  // and evt_CameraWorkFinished is fired.
  _tweenCamera(p, _overviewOrthoCameraSize, 0);
  Invoke("ZoomFlagDisable", 0.5f);
}

void TMBControllerCamera::OnTreeEditEnded() {
  _isZoomAvailable = true;
  Vector3 p = transform().position();
  AdjustCameraRange(p, ORTHO_CAMERA_SIZE_DEFAULT);
  _tweenCamera(p, ORTHO_CAMERA_SIZE_DEFAULT, 0);
}

void TMBControllerCamera::OnGemFruitFocused(engine::SceneObject* o) {
  if (o) Focus(&o->transform(), true);
}
// While the rooms are edited a touched seed is not looked at.
void TMBControllerCamera::OnSeedTouched(TMBSeed* seed) {
  if (InDeploymentMode()) return;
  if (engine::SceneObject* o = seed ? seedObject(seed) : nullptr) Focus(&o->transform(), true);
}
void TMBControllerCamera::OnThemeReturnFromInventory(engine::SceneObject* o) {
  // Without zoom the camera only moves: no place is saved, whatever the last argument says, and
  // the size is kept.
  if (o) _focus(&o->transform(), FT::Room, false, true);
}
void TMBControllerCamera::OnUnlockTree(engine::SceneObject* o) {
  // This narrow mask lasts until OnUnlockEffectFinished returns to play mode, which restores the
  // normal one.
  ApplyMask(MaskOf("Default"));
  if (o) _focus(&o->transform(), FT::Room, true, true);
}
void TMBControllerCamera::OnUnlockBaseBuilding(engine::SceneObject* o) {
  ApplyMask(MaskOf("Default"));
  if (o) _focus(&o->transform(), FT::Default, true, true);
}
void TMBControllerCamera::OnThemeDragged(engine::SceneObject* o, const std::shared_ptr<TMBThemeDragInfo>&) {
  // While this is set, the finger that moves the theme does not also drag the camera.
  _isObjectDragging = true;
  if (o) ProcessObjectDrag(o->transform().position());
}
void TMBControllerCamera::OnThemeDragEnded(engine::SceneObject*, const std::shared_ptr<TMBThemeDragInfo>&) {
  _isObjectDragging = false;
}
void TMBControllerCamera::OnRollBackEvent() {
  _rollback();
}
void TMBControllerCamera::OnCatRollBackEvent(TMBCatAI*) {
  _rollback();
}
void TMBControllerCamera::OnWindowOpened(const std::string& id) {
  if (id == "CatLevelUp" || id == "LevelUp" || id == "NewCatNotice") _rollback();
}
void TMBControllerCamera::OnPopupEventReady(TMBPopupEvent_Type t) {
  // Until the popup ends, a focus still moves the camera but leaves the place saved before it
  // untouched.
  if (!KeepsSavingPlaces(t)) _isPushLastPostion = false;
}
void TMBControllerCamera::OnPopupEventEnded(TMBPopupEvent_Type, const std::vector<std::any>&) {
  _isPushLastPostion = true;
}
void TMBControllerCamera::OnInputOffDefaultMask() {
  _isProcessInput = false;
  ApplyMask(MaskOf("Default"));
}
void TMBControllerCamera::OnInputOnNormalMask() {
  _isProcessInput = true;
  ApplyMask(_layerDefalut);
}
void TMBControllerCamera::OnTutorialStarted(int32_t, int32_t) {
  engine::Camera* c = _camera.get();
  // Kept so that the end of the tutorial returns to the mask in use before it, which need not be
  // the normal one.
  _lastCullingMask = c ? c->culling_mask() : _layerDefalut;
  ApplyMask(_lastCullingMask | engine::LayerMask::Bit(_layerTutorial));
}
void TMBControllerCamera::OnTutorialEnded() {
  ApplyMask(_lastCullingMask);
}
void TMBControllerCamera::OnIdleEnter() {
  ApplyMask(_pigcatCullingMask);
}
void TMBControllerCamera::OnIdleExit() {
  ApplyMask(_layerDefalut);
}
void TMBControllerCamera::OnPigCatUIOpened(bool open) {
  ApplyMask(open ? _pigcatCullingMask : _layerDefalut);
}
void TMBControllerCamera::OnDeploymentStart() {
  SetMode(Modes::Deployment, 0);
}
void TMBControllerCamera::OnDeploymentDone() {
  // Input and zoom are given back here whatever switched them off, so placement cannot leave the
  // camera locked.
  _isProcessInput = true;
  _isZoomAvailable = true;
  SetMode(Modes::Play, 0);
}
void TMBControllerCamera::OnThemeEditEnded() {
  // _lastMode is the mode before theme editing; when that was not deployment, nothing changes
  // here.
  if (_lastMode == Modes::Deployment) SetMode(Modes::Deployment, 0);
}
void TMBControllerCamera::OnUnlockEffectFinished() {
  SetMode(Modes::Play, 0.1f);
}
void TMBControllerCamera::OnMiniGameEnter(int64_t cuid) {
  TMBCatAI* cat = CatOfUid(cuid);
  if (!cat) return;
  MoveCatToLayer(*cat, "Default");
  // The object is remembered so that the exit can put the cat back on its layer even if its cuid
  // is no longer found.
  _miniGameCat = &cat->object();
  // Only the sideways limits change; the vertical ones still follow the number of rooms. This must
  // precede the focus, which clamps to them.
  _sceneRange.x = _miniGameSceneRange.x;
  _sceneRange.z = _miniGameSceneRange.z;
  ApplyMask(MaskOf("Default"));
  _focus(&cat->transform(), FT::MiniGameIntro, true, true);
  // The intro's place stays the one the exit returns to: roll-backs during the game do nothing.
  _isZoomRollbackRequired = false;
}
void TMBControllerCamera::OnMiniGameStarted(int64_t cuid, int32_t gameId) {
  // Only these two games have a focus of their own; for others the camera stays on the intro's
  // view.
  if (gameId != 1 && gameId != 2) return;
  if (TMBCatAI* cat = CatOfUid(cuid))
    _focus(&cat->transform(), gameId == 1 ? FT::MiniGameDirectionTiming : FT::MiniGameJumpTiming, true, true);
}
void TMBControllerCamera::OnMiniGameCompleted(int64_t cuid, int32_t) {
  if (TMBCatAI* cat = CatOfUid(cuid)) _focus(&cat->transform(), FT::MiniGameIntro, true, true);
}
void TMBControllerCamera::OnMiniGameExit(int64_t cuid) {
  if (TMBCatAI* cat = CatOfUid(cuid)) MoveCatToLayer(*cat, "Cat");
  // Covers a cat that the lookup by cuid missed; for one already moved back this changes nothing.
  if (engine::SceneObject* o = _miniGameCat.get())
    if (TMBCatAI* cat = o->GetComponent<TMBCatAI>()) MoveCatToLayer(*cat, "Cat");
  _miniGameCat = nullptr;
  _sceneRange.x = _defalutSceneRange.x;
  _sceneRange.z = _defalutSceneRange.z;
  ApplyMask(_layerDefalut);
  // Entering the game cleared this flag, and _rollback returns without moving unless it is set.
  _isZoomRollbackRequired = true;
  _rollback();
}

void TMBControllerCamera::TweenToDefaultSize(engine::SceneObject& target) {
  Vector3 p = target.transform().position();
  // Centres the target at the default size without saving a place or changing the type of the last
  // focus.
  AdjustCameraRange(p, ORTHO_CAMERA_SIZE_DEFAULT);
  _tweenCamera(p, ORTHO_CAMERA_SIZE_DEFAULT, _defaultMovingDuration);
}

void TMBControllerCamera::OnCatSelected(TMBCatAI* c) {
  TMBCatAI* cat = LiveCat(c);
  // The view object is passed on because _findFocusType tells a cat by the TMBCatView on the
  // object it is given.
  if (engine::SceneObject* view = cat ? cat->ViewObject() : nullptr) Focus(&view->transform(), true);
}
void TMBControllerCamera::OnCatBornStarted(TMBCatAI* c) {
  TMBCatAI* cat = LiveCat(c);
  engine::SceneObject* view = cat ? cat->ViewObject() : nullptr;
  // Leaves before input is switched off, so a cat that has gone or has no view cannot lock the
  // camera.
  if (!view) return;
  _isProcessInput = false;
  MoveCatToLayer(*cat, "Default");
  ApplyMask(MaskOf("Default"));
  _focus(&view->transform(), FT::CatBorn, true, true);
}
// The end of a staged entrance gives input and the normal mask back even when the cat has gone
// meanwhile: otherwise the camera would stay locked.
void TMBControllerCamera::OnCatEntranceFinished(TMBCatAI* c) {
  TMBCatAI* cat = LiveCat(c);
  if (cat) MoveCatToLayer(*cat, "Cat");
  ApplyMask(_layerDefalut);
  if (engine::SceneObject* view = cat ? cat->ViewObject() : nullptr) TweenToDefaultSize(*view);
  _isProcessInput = true;
}
void TMBControllerCamera::OnCandidateCatFirstEntranceStarted(TMBCatAI* c) {
  TMBCatAI* cat = LiveCat(c);
  if (!cat) return;
  if (_mode == Modes::OverView) {
    // The overview is left at once, so that the focus below clamps to the play range. The exit
    // event is fired here because TweenStep reports it only while the mode is still OverView.
    SetMode(Modes::Play, 0);
    if (_router) _router->evt_OverviewExit.Fire();
  }
  _isProcessInput = false;
  MoveCatToLayer(*cat, "Default");
  ApplyMask(MaskOf("Default"));
  _focus(&cat->transform(), FT::CandidateCatEntrance, true, true);
}
void TMBControllerCamera::OnFocusedCatTalkFinished(TMBCatAI* c) {
  TMBCatAI* cat = LiveCat(c);
  if (engine::SceneObject* view = cat ? cat->ViewObject() : nullptr) TweenToDefaultSize(*view);
  // Stands outside the check, so input comes back even when the cat has gone.
  _isProcessInput = true;
}
void TMBControllerCamera::OnUICatShortcut(int64_t cuid) {
  if (TMBCatAI* cat = CatOfUid(cuid)) _focus(&cat->transform(), FT::CatShortcut, true, true);
}
void TMBControllerCamera::OnCatDragged(TMBCatAI* c) {
  TMBCatAI* cat = LiveCat(c);
  if (!cat) return;
  _isObjectDragging = true;
  ProcessObjectDrag(cat->transform().position());
}
// A drag that ends always frees the camera, whether or not the cat is still there.
void TMBControllerCamera::OnCatDragEnded(TMBCatAI*) {
  _isObjectDragging = false;
}
void TMBControllerCamera::OnFurnitureSelected(TMBFurnitureBase* f) {
  // The pointer may belong to furniture already destroyed, so nothing is read from it before this
  // check.
  if (!TMBFurnitureBase::IsLive(f)) return;
  if (f->property && f->property->id == kUnfocusedFurnitureItemId) return;
  // While placing, the item is centred at the editing size.
  Focus(&f->transform(), !InDeploymentMode());
}
void TMBControllerCamera::OnFurniturePlacementStarted(TMBFurnitureBase* f) {
  // The size is kept and no place is saved, so placing an item leaves an earlier saved place for
  // the roll-back.
  if (TMBFurnitureBase::IsLive(f)) _focus(&f->transform(), FT::Furniture, false, true);
}
// An item lifted by a long touch is already under the finger: the camera stays.
void TMBControllerCamera::OnFurnitureSpawnedCompleted(TMBFurnitureBase* f, TMBDeployment_State state) {
  if (state != TMBDeployment_State::LongTouch) OnFurniturePlacementStarted(f);
}
void TMBControllerCamera::OnFurnitureDragged(TMBFurnitureBase* f) {
  // Returning before the flag is set keeps an item that has gone from blocking camera input.
  if (!TMBFurnitureBase::IsLive(f)) return;
  _isObjectDragging = true;
  ProcessObjectDrag(f->transform().position());
}
// A drag that ends always frees the camera, whether or not the item is still there.
void TMBControllerCamera::OnFurnitureDragEnded(TMBFurnitureBase*) {
  _isObjectDragging = false;
}

}  // namespace tmb
