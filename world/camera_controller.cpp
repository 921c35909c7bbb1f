/*
 * Moves and zooms an orthographic camera over the house and keeps its view inside a range that
 * follows the room count. Input, focus and mode changes either place the camera directly or give a
 * target to _tweenCamera, which LateUpdate then advances one step per frame. While a tween runs,
 * onBusyUpdate is set and new drags and zooms are refused. A tween that crosses the overview
 * borderline switches between Play and OverView by itself. _focus and SetMode write one shared
 * saved place, to which _rollback returns.
 */
#include "world/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "engine/application.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "world/cats.h"
#include "world/furniture_base.h"
#include "world/house_state.h"
#include "world/tree.h"

namespace tmb {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using FT = TMBControllerCamera::FocusTypes;

TMBControllerCamera::TMBControllerCamera() {
  // Indexed by the number of a FocusTypes value, so the order must match that enum. Each entry is
  // an orthographic size and an offset added to the focused object's position.
  _focusPresets = {FocusPreset(7.7f, {0, 0, 0}),        FocusPreset(5.5f, {0, -1.35f, 0}),
                   FocusPreset(5.5f, {0, 0, 0}),        FocusPreset(6.0f, {0, -1.5f, 0}),
                   FocusPreset(7.7f, {0, 1, 0}),        FocusPreset(5.0f, {0, -3, 0}),
                   FocusPreset(3.5f, {1.3f, 3.4f, 0}),  FocusPreset(3.5f, {0, 1.3f, 0}),
                   FocusPreset(3.0f, {-1.4f, 2.7f, 0}), FocusPreset(1.8f, {0, 0.9f, 0}),
                   FocusPreset(6.8f, {0, 1, 0}),        FocusPreset(3.0f, {0, 1, 0}),
                   FocusPreset(1.9f, {0, 0.7f, 0}),     FocusPreset(1.9f, {0, 0.7f, 0}),
                   FocusPreset(2.25f, {0, 0.9f, 0})};
  AnswerMessage("ZoomFlagDisable", &TMBControllerCamera::ZoomFlagDisable);
}

void TMBControllerCamera::Awake() {
  zoomPhase = static_cast<int>(_zoomPhaseValues.size()) - 1;
  // The ranges hold left, bottom, right and top in x, y, z and w; _recalculateSceneRange later
  // replaces the tops.
  _sceneRange = _overviewSceneRange = _defalutSceneRange;
  _overviewSceneRange.y = -3;
  _overviewSceneRange.w = 20;
  _layerTutorial = engine::LayerMask::NameToLayer("Tutorial");
  engine::Camera* cam = GetComponent<engine::Camera>();
  if (!cam) cam = engine::Camera::Main();
  _camera = cam;
  if (cam) {
    // Despite its name, _layerDefalut is a whole mask, the one the camera starts with;
    // _layerTutorial is a layer number that still needs LayerMask::Bit.
    _layerDefalut = _lastCullingMask = cam->culling_mask();
    _pigcatCullingMask = _layerDefalut & ~MaskOf("InGameUI");
  }
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
  RegisterReactions(true);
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

// Raycasts hit nothing in the overview and otherwise what is drawn now, without the tutorial
// layer. Changing the culling mask therefore changes this too.
uint32_t TMBControllerCamera::RaycastLayerMask() const {
  if (_mode == Modes::OverView) return 0;
  const engine::Camera* c = _camera.get();
  return (c ? c->culling_mask() : 0) & ~engine::LayerMask::Bit(_layerTutorial);
}

// ---- clamp and range ----
void TMBControllerCamera::AdjustCameraRange(Vector3& p) const {
  const engine::Camera* c = _camera.get();
  AdjustCameraRange(p, c ? c->orthographic_size() : ORTHO_CAMERA_SIZE_DEFAULT);
}

// Holds the centre so that the view's edges stay in range: size is half the view's height, size
// times aspect half its width. In a vertical range of -3 to 20, size 5 keeps y between 2 and 15.
// Tweens pass the size they will end with.
void TMBControllerCamera::AdjustCameraRange(Vector3& p, float size) const {
  const Vector4 r = _mode == Modes::OverView ? _overviewSceneRange : _sceneRange;
  const engine::Camera* c = _camera.get();
  const float a = c ? c->aspect() : 1.0f;
  if (size > _moveLeftRightCameraSizeThreshold) {
    p.x = 0;
  } else {
    const float lo = r.x + a * size, hi = r.z - a * size;
    p.x = lo < hi ? std::clamp(p.x, lo, hi) : lo;
  }
  const float lo = r.y + size, hi = r.w - size;
  // A view at least as tall as the range has no room to move, and std::clamp must not get a low
  // bound above the high one. Its bottom edge is then put on the range's bottom: size 12 in -3 to
  // 20 gives bounds 9 and 8, so y is 9.
  p.y = lo < hi ? std::clamp(p.y, lo, hi) : lo;
}

void TMBControllerCamera::SetPosition(Vector3 p) {
  AdjustCameraRange(p);
  transform().set_position(p);
}

void TMBControllerCamera::_recalculateSceneRange() {
  TMBTree* t = house::CurrentTree();
  if (t) _recalculateSceneRange(t->roomCount());
}

void TMBControllerCamera::_recalculateSceneRange(int n) {
  _sceneRange.w =
      _cameraRangeAdjustValueForRoomCnt.w * static_cast<float>(n) + ORTHO_CAMERA_SIZE_MINIMUM_FLOOR_HEIGHT;
  const float w = static_cast<float>(std::max(1, engine::Application::ScreenWidth()));
  const float h = static_cast<float>(engine::Application::ScreenHeight());
  // The overview grows with the rooms up to the size whose half-width reaches the maximum. On a
  // 1000 by 2000 screen that limit is twice the maximum half-width.
  _overviewOrthoCameraSize = std::min(
      ORTHO_CAMERA_SIZE_OVERVIEW_FLOOR_HEIGHT * static_cast<float>(n) + ORTHO_CAMERA_SIZE_OVERVIEW_0F,
      ORTHO_CAMERA_SIZE_OVERVIEW_MAXIMUM_HALF_WIDTH * h / w);
  _overviewSceneRange.w = _sceneRange.w + ORTHO_CAMERA_SIZE_OVERVIEW_FLOOR_HEIGHT;
}

// ---- tweens ----
void TMBControllerCamera::_tweenCamera(Vector3 to, float toSize, float duration) {
  engine::Camera* c = _camera.get();
  _fromPosition = transform().position();
  _fromOrthoSize = c ? c->orthographic_size() : toSize;
  _toPosition = Vector3(to.x, to.y, _fromPosition.z);
  _toOrthoSize = toSize;
  _tweenFactor = 0;
  // The share of the way covered per second: 0.5 s gives 2, so a 0.02 s frame adds 0.04. Without a
  // duration nothing moves here yet; the next step of a running clock completes the tween.
  _tweenAmountPerDelta = duration > 0 ? 1.0f / duration : 1e9f;
  onBusyUpdate = [this] { TweenStep(); };
}

void TMBControllerCamera::TweenStep() {
  engine::Camera* c = _camera.get();
  _tweenFactor = engine::Clamp01(_tweenFactor + _tweenAmountPerDelta * runtime().time().delta_time());
  const float f = _tweenFactor;
  transform().set_position(_fromPosition * (1 - f) + _toPosition * f);
  const float s = _fromOrthoSize * (1 - f) + _toOrthoSize * f;
  const float current = c ? c->orthographic_size() : s;
  if (_mode == Modes::OverView || _mode == Modes::Play) {
    // The camera still has its old size here, so the comparison catches a crossing on the frame it
    // happens. Setting the new size first would hide it.
    if (s >= ORTHO_CAMERA_SIZE_OVERVIEW_BORDERLINE && current < ORTHO_CAMERA_SIZE_OVERVIEW_BORDERLINE) {
      // This class hears the event too and may roll back, which resets _tweenFactor and installs
      // another tween. The end test below reads the field, not f, and so leaves that tween
      // running.
      if (_router) _router->evt_SkyTouched.Fire();
      SetMode(Modes::OverView, 0);
      if (_router) _router->evt_OverviewEnter.Fire();
    } else if (s < ORTHO_CAMERA_SIZE_OVERVIEW_BORDERLINE &&
               current >= ORTHO_CAMERA_SIZE_OVERVIEW_BORDERLINE && _mode == Modes::OverView) {
      SetMode(Modes::Play, 0);
      if (_router) _router->evt_OverviewExit.Fire();
    }
  }
  if (c) c->set_orthographic_size(s);
  if (_tweenFactor >= 1) {
    // Cleared before the event fires, so a listener can start the next tween without having it
    // wiped.
    onBusyUpdate = nullptr;
    if (_router) _router->evt_CameraWorkFinished.Fire();
  }
}

void TMBControllerCamera::LateUpdate() {
  if (SceneLoading()) return;
  if (onBusyUpdate) {
    // Runs a copy, because the step may clear or replace onBusyUpdate while it is executing.
    auto step = onBusyUpdate;
    step();
  }
  const float dt = runtime().time().delta_time();
  if (_momentumFactor < 1) {
    _momentumFactor = engine::Clamp01(_momentumFactor + _momentumAmountPerDelta * dt);
    SetPosition(transform().position() + Vector3::Lerp(_dragMomentum, Vector3::zero(), _momentumFactor) * dt);
  }
  if (!backGrounds.empty()) {
    const float span = _sceneRange.w - _sceneRange.y;
    // The backgrounds follow the camera's height as a share of the range: y = 7 in -3 to 17 gives
    // 0.5, times the scroll factor.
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
  Vector3 v = c->ScreenToViewportPoint(Vector3(delta.x, delta.y, 0)) - origin;
  const float size = c->orthographic_size();
  // The full view is 2 * size high, so a drag up by a quarter of it at size 5 moves the camera 2.5
  // units down.
  _move = Vector3(2 * v.x * size * c->aspect(), -2 * v.y * size, 0);
  // Sums squared step lengths, not a distance: steps of 0.1 and 0.2 give 0.05. Until the threshold
  // is passed the camera stays, so a shaky tap does not drag it.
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
  // Comes before the lock test, so a press under way when input gets locked still ends and does
  // not leave _isDowned set.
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
      _dragMomentum = Vector3::zero();
    } else if (t.phase == engine::TouchPhase::kMoved && _isDowned) {
      DragTo(t.position - _lastTouchPosition);
      _lastTouchPosition = t.position;
    }
  } else if (touches.size() == 2 && _mode != Modes::ThemeEdit) {
    if (touches[0].phase == engine::TouchPhase::kMoved && touches[1].phase == engine::TouchPhase::kMoved) {
      const float d = Vector2::Distance(touches[0].position, touches[1].position);
      // Zero means no earlier distance, so the first pinch frame only measures. Fingers closing
      // from 300 to 250 pixels add 0.5 to the size. The tween lasts one frame, as a longer one
      // would block the next pinch frames.
      if (_lastTouchZoomMagnitude != 0)
        Zoom((_lastTouchZoomMagnitude - d) * 0.01f, runtime().time().delta_time());
      _lastTouchZoomMagnitude = d;
    } else if (touches[1].phase == engine::TouchPhase::kBegan) {
      // The second finger ends the drag; a finger left behind must press again to start one.
      _isDowned = false;
      _lastTouchZoomMagnitude = 0;
    }
  }
}

void TMBControllerCamera::ProcessMouse() {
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
  if (wheel != 0 && _mode != Modes::ThemeEdit) Zoom(wheel > 0 ? -2.0f : 2.0f, 0.2f);
}

void TMBControllerCamera::Zoom(float delta, float duration) {
  if (!_isZoomAvailable) return;
  engine::Camera* c = _camera.get();
  float size = (c ? c->orthographic_size() : ORTHO_CAMERA_SIZE_DEFAULT) + delta;
  if (size < ORTHO_CAMERA_SIZE_FOCUSED)
    size = ORTHO_CAMERA_SIZE_FOCUSED;
  else if (size > _overviewOrthoCameraSize)
    size = _overviewOrthoCameraSize;
  Vector3 target = transform().position();
  // Clamped for the size at the end of the zoom, so zooming out near an edge also shifts the view
  // back into range.
  AdjustCameraRange(target, size);
  _tweenCamera(target, size, duration);
  if (_router) _router->evt_CameraZoomStarted.Fire();
}

// ---- modes, focus, roll-back ----
void TMBControllerCamera::SetMode(Modes mode, float duration) {
  // OnThemeEditEnded reads this mode. The place saved next is also _rollback's, so a mode change
  // moves the target of a pending roll-back.
  _lastMode = _mode;
  _lastPlayPosition = transform().position();
  _mode = mode;
  Vector3 p = transform().position();
  AdjustCameraRange(p);
  float size = ORTHO_CAMERA_SIZE_DEFAULT;
  switch (mode) {
    case Modes::OverView:
      ApplyMask(MaskOf("Default") | MaskOf("Background"));
      // The overview keeps the position and size of the tween that led to it, so duration has no
      // effect.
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
    AdjustCameraRange(p, size);
    _tweenCamera(p, size, duration);
  }
}

TMBControllerCamera::FocusTypes TMBControllerCamera::_findFocusType(const engine::SceneObject& o) {
  if (o.GetComponent<TMBCatView>()) return FT::Cat;
  if (o.GetComponent<TMBFurnitureBase>()) return FT::Furniture;
  return FT::Default;
}

void TMBControllerCamera::Focus(engine::Transform* tr, bool zoom) {
  if (!tr) return;
  _focus(tr, _findFocusType(tr->object()), zoom, true);
}

void TMBControllerCamera::_focus(engine::Transform* tr, FocusTypes type, bool zoom, bool pushPosition) {
  if (!tr || SceneLoading() || type == FT::Max) return;
  engine::Camera* c = _camera.get();
  const FocusPreset& preset = _focusPresets[static_cast<size_t>(type)];
  Vector3 target = tr->position() + preset.Offset();
  float size;
  if (zoom) {
    // Saves only when the kind of focus changes: going from one cat to another keeps the place
    // from before the first. Popup events can switch saving off.
    if (pushPosition && type != _lastFocusType && _isPushLastPostion) {
      _isZoomRollbackRequired = true;
      _lastPlayPosition = transform().position();
      _lastOrthoCameraSize = c ? c->orthographic_size() : ORTHO_CAMERA_SIZE_DEFAULT;
      _lastZoomPhase = zoomPhase;
    }
    _lastFocusType = type;
    size = preset.OrthoCameraSize();
  } else {
    // Takes a running tween's target rather than its present size: halfway from 5 to 7 this gives
    // 7, so refocusing does not freeze the zoom.
    size = _tweenFactor < 1 ? _toOrthoSize : (c ? c->orthographic_size() : ORTHO_CAMERA_SIZE_DEFAULT);
  }
  AdjustCameraRange(target, size);
  _tweenCamera(target, size, _defaultMovingDuration);
}

bool TMBControllerCamera::_rollback() {
  if (!_isZoomRollbackRequired) return false;
  zoomPhase = _lastZoomPhase;
  _tweenCamera(_lastPlayPosition, _lastOrthoCameraSize, _defaultMovingDuration);
  _isZoomRollbackRequired = false;
  // Forgets the kind, so that focusing the same kind again saves a new place.
  _lastFocusType = FT::Max;
  return true;
}

void TMBControllerCamera::ProcessObjectDrag(Vector3 position) {
  if (onBusyUpdate) return;
  engine::Camera* c = _camera.get();
  if (!c) return;
  const Vector3 v = c->WorldToViewportPoint(position);
  // Follows the object only near the screen's edge, in viewport units from 0 to 1. A running tween
  // is left to finish, so repeated drag events do not restart it.
  if (v.x >= 1 - _objectDragMargin_X || v.x <= _objectDragMargin_X || v.y >= 0.8f ||
      v.y <= _objectDragMargin_Y) {
    Vector3 target = position;
    AdjustCameraRange(target);
    _tweenCamera(target, c->orthographic_size(), 0.4f);
  }
}

void TMBControllerCamera::MoveToTop() {
  Vector3 p = transform().position();
  // The clamp cuts this height down to the highest allowed place. Time grows with the way: 10
  // units take 0.2 s, and no way at all still ends in evt_CameraWorkFinished.
  Vector3 t(p.x, 40, p.z);
  AdjustCameraRange(t);
  engine::Camera* c = _camera.get();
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
  if (b && b->State() && b->State()->IsDeploymentMode)
    SetMode(Modes::Deployment, 0);
  else
    ApplyMask(_layerDefalut);
}

}  // namespace tmb
