/*
 * Keeps the view state of the house camera and declares the calls that change it. The short forms
 * lead inline to fuller ones: mode calls end in SetMode with a duration, typed Focus calls in
 * _focus, and RollBack in _rollback. Private methods answer game events and share their fields
 * with the public calls, such as the mode, the scene range and the ends of a tween. A focus kind
 * is the index into a table of presets, and objects unknown to the camera can name their kind
 * through the small interface at the end.
 */
#pragma once

// Drives the orthographic camera over the tree house: the range it may show (growing with the rooms),
// drags with momentum, pinch and wheel zoom, timed moves, focus presets per kind of object, roll-back
// to the place before a focus, the overview, and the culling mask per situation.

#include <algorithm>
#include <any>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/forward.h"
#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBTreeRoom;

class TMBControllerCamera : public engine::ComponentOf<TMBControllerCamera> {
 public:
  enum class Modes { OverView = 0, Deployment = 1, ThemeEdit = 2, Play = 3 };
  // The values double as indices into _focusPresets, so their order matters to whatever fills that
  // table. Max is the count, 15 (Default is 0, MiniGameJumpTiming 14), and not a kind to look up.
  // A new kind goes before Max, and the array must grow with it.
  enum class FocusTypes {
    Default,
    Cat,
    CatShortcut,
    Farm,
    Furniture,
    Seed,
    PigCat,
    PigCatEntrance,
    PigCatSign,
    CatBorn,
    Room,
    CandidateCatEntrance,
    MiniGameIntro,
    MiniGameDirectionTiming,
    MiniGameJumpTiming,
    Max
  };
  class FocusPreset {
   public:
    // Both arguments have defaults, so this is also the default constructor that the preset array
    // needs: an entry left alone has size 7.7. It is not explicit, so a bare float converts to a
    // preset.
    FocusPreset(float size = 7.7f, engine::Vector3 offset = {}) : _orthoCameraSize(size), _offset(offset) {}
    float OrthoCameraSize() const { return _orthoCameraSize; }
    engine::Vector3 Offset() const { return _offset; }

   private:
    float _orthoCameraSize;
    engine::Vector3 _offset;
  };

  static constexpr float ORTHO_CAMERA_SIZE_DEFAULT = 7.7f;
  static constexpr float ORTHO_CAMERA_SIZE_DEPLOYMENT = 8.0f;
  static constexpr float ORTHO_CAMERA_SIZE_THEMEEDIT = 8.0f;
  static constexpr float ORTHO_CAMERA_SIZE_OVERVIEW_0F = 8.5f;
  static constexpr float ORTHO_CAMERA_SIZE_MINIMUM_FLOOR_HEIGHT = 11.0f;
  static constexpr float ORTHO_CAMERA_SIZE_OVERVIEW_FLOOR_HEIGHT = 2.2f;
  static constexpr float ORTHO_CAMERA_SIZE_OVERVIEW_MAXIMUM_HALF_WIDTH = 17.0f;
  static constexpr float ORTHO_CAMERA_SIZE_FOCUSED = 4.4f;
  static constexpr float ORTHO_CAMERA_SIZE_OVERVIEW_BORDERLINE = 10.0f;
  // Unlike the constants above, this can be changed at run time, and being static it is one value
  // shared by every controller.
  static inline float backGroundScrollFactor = -2.5f;

  float _moveLeftRightCameraSizeThreshold = 7.0f;
  float _defaultModeChangeTweenDuration = 0.5f;
  float _defaultZoomTweenDuration = 0.2f;
  float _defaultMovingDuration = 0.2f;
  float _objectDragMargin_X = 0.1f, _objectDragMargin_Y = 0.1f;

  // Settings a scene may override.
  std::array<float, 3> _zoomPhaseValues{2.4f, 5.2f, 7.7f};
  engine::Vector3 _defaultCameraPos{0, 6, 50};
  engine::Vector4 _defalutSceneRange{-4.5f, -3, 4.5f, 11};
  engine::Vector4 _miniGameSceneRange{-6, -3, 6, 11};
  engine::Vector4 _cameraRangeAdjustValueForRoomCnt{0, 0, 0, 4};
  float _dragDistanceThresholdValue = 0.005f;
  float _momentumAmountPerDelta = 3.0f;

  std::vector<engine::ObjectRef<engine::SceneObject>> backGrounds;
  // An index into _zoomPhaseValues, starting at the last entry, 7.7. The field is public and can
  // be set out of range, so CurrentZoomValue clamps it on reading.
  int zoomPhase = 2;

  TMBControllerCamera();
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // ---- properties ----
  float DefaultCenterXOffset() const { return 0; }
  uint32_t RaycastLayerMask() const;
  bool IsDragging() const { return _isDragging; }
  Modes Mode() const { return _mode; }
  Modes LastMode() const { return _lastMode; }
  // Starts as Max, so check the result before passing it to Preset.
  FocusTypes FocusType() const { return _lastFocusType; }
  bool IsProcessInput() const { return _isProcessInput; }
  void SetIsProcessInput(bool v) { _isProcessInput = v; }
  bool IsZoomAvailable() const { return _isZoomAvailable; }
  // Clamping keeps the array access in bounds without changing zoomPhase itself: a phase of 5
  // reads entry 2, 7.7, and -1 reads entry 0, 2.4.
  float CurrentZoomValue() const {
    return _zoomPhaseValues[static_cast<size_t>(std::clamp(zoomPhase, 0, 2))];
  }
  // There is no bounds check: t must be below Max, since 15 is one past the last entry. The
  // reference points into this controller and lives no longer than it does.
  const FocusPreset& Preset(FocusTypes t) const { return _focusPresets[static_cast<size_t>(t)]; }
  engine::Vector4 SceneRange() const { return _sceneRange; }
  engine::Vector4 OverviewSceneRange() const { return _overviewSceneRange; }
  float OverviewOrthoCameraSize() const { return _overviewOrthoCameraSize; }
  // Busy holds exactly while onBusyUpdate contains a function, so emptying that function is what
  // ends the busy state.
  bool Busy() const { return static_cast<bool>(onBusyUpdate); }
  bool ZoomRollbackRequired() const { return _isZoomRollbackRequired; }
  engine::Camera* camera() const { return _camera.get(); }

  // ---- operations ----
  void ProcessTouch();
  void ProcessMouse();
  void SetMode(Modes mode) { SetMode(mode, _defaultModeChangeTweenDuration); }
  void SetModeImmediate(Modes mode) { SetMode(mode, 0); }
  void SetMode(Modes mode, float duration);
  // Goes to the overload below with zoom on. FocusTypes is a scoped enum and does not convert to
  // bool, so a kind cannot be taken for the zoom flag.
  void Focus(engine::Transform* tr) { Focus(tr, true); }
  void Focus(engine::Transform* tr, bool zoom);
  void Focus(engine::Transform* tr, FocusTypes type, bool zoom) { _focus(tr, type, zoom, true); }
  void Focus(engine::Transform* tr, FocusTypes type, bool zoom, bool rollback) {
    _focus(tr, type, zoom, rollback);
  }
  bool RollBack() { return _rollback(); }
  void Zoom(float delta) { Zoom(delta, _defaultZoomTweenDuration); }
  void Zoom(float delta, float duration);
  // Works on the caller's vector in place: pass a copy if the wanted position is still needed
  // afterwards.
  void AdjustCameraRange(engine::Vector3& position) const;
  void AdjustCameraRange(engine::Vector3& position, float orthographicSize) const;
  void SetPosition(engine::Vector3 position);
  void ProcessObjectDrag(engine::Vector3 position);
  void MoveToTop();
  void MoveToBottom();
  void SetCullingMaskNothing();
  void SetCullingMaskDefault();
  // Turns input back on after SetIsProcessInput(false) and drops an object drag left open.
  // _isDowned and _isDragging keep their values.
  void ManualEnable() {
    _isObjectDragging = false;
    _isProcessInput = true;
  }
  void ManualInit() {}
  // The 0.5 is written out here and in the way back, so changing _defaultModeChangeTweenDuration
  // affects neither.
  void OnClickOverview() { SetMode(Modes::OverView, 0.5f); }
  void OnClickBackFromOverview() { SetMode(Modes::Play, 0.5f); }

  void _recalculateSceneRange();
  void _recalculateSceneRange(int n);
  void _tweenCamera(engine::Vector3 to, float toSize, float duration);
  void _focus(engine::Transform* tr, FocusTypes type, bool zoom, bool pushPosition);
  bool _rollback();
  // Static, so it has no controller whose mode or last focus it could read. It takes a reference:
  // rule out a null object before the call.
  static FocusTypes _findFocusType(const engine::SceneObject& o);
  void ZoomFlagDisable() { _isZoomAvailable = false; }

  // The seed's object, which the seed touches carry as the seed itself: seeds live above the house.
  static inline TMBSeam<engine::SceneObject*(TMBSeed*)> seedObject{"TMBControllerCamera.seedObject"};

 private:
  void TweenStep();
  bool SceneLoading() const;
  void ApplyMask(uint32_t mask);
  uint32_t MaskOf(const char* layer) const;
  void DragTo(engine::Vector2 delta);
  void Release();
  void RegisterReactions(bool on);
  // Reactions to the game's staged moments.
  void OnSceneLoadingEnded();
  void OnTreeRoomCreated(TMBTreeRoom*);
  void OnTreeExpandingStarted();
  void OnTreeExpandingEnded();
  void OnTreeEditStarted(TMBDeployment_State);
  void OnTreeEditEnded();
  void OnGemFruitFocused(engine::SceneObject*);
  void OnSeedTouched(TMBSeed*);
  void OnThemeReturnFromInventory(engine::SceneObject*);
  void OnUnlockTree(engine::SceneObject*);
  void OnUnlockBaseBuilding(engine::SceneObject*);
  void OnThemeDragged(engine::SceneObject*, const std::shared_ptr<TMBThemeDragInfo>&);
  void OnThemeDragEnded(engine::SceneObject*, const std::shared_ptr<TMBThemeDragInfo>&);
  void OnRollBackEvent();
  void OnCatRollBackEvent(TMBCatAI*);
  void OnWindowOpened(const std::string&);
  void OnPopupEventReady(TMBPopupEvent_Type);
  void OnPopupEventEnded(TMBPopupEvent_Type, const std::vector<std::any>&);
  void OnInputOffDefaultMask();
  void OnInputOnNormalMask();
  void OnTutorialStarted(int32_t, int32_t);
  void OnTutorialEnded();
  void OnIdleEnter();
  void OnIdleExit();
  void OnPigCatUIOpened(bool);
  void OnDeploymentStart();
  void OnDeploymentDone();
  void OnThemeEditEnded();
  void OnUnlockEffectFinished();
  void OnMiniGameEnter(int64_t);
  void OnMiniGameStarted(int64_t, int32_t);
  void OnMiniGameCompleted(int64_t, int32_t);
  void OnMiniGameExit(int64_t);
  // Moments of a cat (the payload is checked: a cat already gone is ignored).
  void OnCatSelected(TMBCatAI*);
  void OnCatBornStarted(TMBCatAI*);
  void OnCatEntranceFinished(TMBCatAI*);
  void OnCandidateCatFirstEntranceStarted(TMBCatAI*);
  void OnFocusedCatTalkFinished(TMBCatAI*);
  void OnUICatShortcut(int64_t);
  void OnCatDragged(TMBCatAI*);
  void OnCatDragEnded(TMBCatAI*);
  // Moments of a furniture item (one already gone is ignored).
  void OnFurnitureSelected(TMBFurnitureBase*);
  void OnFurniturePlacementStarted(TMBFurnitureBase*);
  void OnFurnitureSpawnedCompleted(TMBFurnitureBase*, TMBDeployment_State);
  void OnFurnitureDragged(TMBFurnitureBase*);
  void OnFurnitureDragEnded(TMBFurnitureBase*);
  void TweenToDefaultSize(engine::SceneObject& target);

  std::function<void()> onBusyUpdate;
  engine::ObjectRef<engine::Camera> _camera;
  // The cat a mini game took to the game's layer, put back at the exit whatever cat the exit names.
  engine::ObjectRef<engine::SceneObject> _miniGameCat;
  TMBGlobalEventRouter* _router = nullptr;
  // One preset per FocusTypes value below Max; the 15 is a literal and is not tied to the enum.
  std::array<FocusPreset, 15> _focusPresets;

  engine::Vector2 _lastTouchPosition;
  float _lastTouchZoomMagnitude = 0;
  engine::Vector3 _dragMomentum;
  float _momentumFactor = 1;
  engine::Vector3 _fromPosition, _toPosition;
  float _fromOrthoSize = 7.7f, _toOrthoSize = 7.7f;
  float _tweenAmountPerDelta = 0, _tweenFactor = 0;
  bool _isPushLastPostion = true;
  engine::Vector3 _lastPlayPosition;
  float _lastOrthoCameraSize = 7.7f;
  int _lastZoomPhase = 0;
  uint32_t _lastCullingMask = 0;
  int _layerTutorial = -1;
  uint32_t _layerDefalut = 0;
  uint32_t _pigcatCullingMask = 0;
  Modes _mode = Modes::Play, _lastMode = Modes::Play;
  FocusTypes _lastFocusType = FocusTypes::Max;
  // Both start default-built and not from _defalutSceneRange, so they must be filled in before a
  // reader relies on them.
  engine::Vector4 _overviewSceneRange, _sceneRange;
  float _overviewOrthoCameraSize = 8.5f;
  engine::Vector3 _lastDragMousePosition, _move;
  float _dragDistance = 0;
  bool _isDowned = false, _isDragging = false, _isObjectDragging = false, _isZoomRollbackRequired = false;
  bool _isProcessInput = true, _isZoomAvailable = true;

  friend struct TMBCameraReactions;
  // Declared last, so it is destroyed first, while the fields the reactions work on still exist.
  TMBSubscriptions reactions_;
};

// The kind of object a component says it sits on, for the focus found from an object: farms, seeds and
// the pig cat live above the house, so they tell the camera what they are rather than the camera
// knowing them.
class ITMBCameraFocusKind {
 public:
  virtual ~ITMBCameraFocusKind() = default;
  // An answer that is used with Preset must be below Max.
  virtual TMBControllerCamera::FocusTypes CameraFocusType() const = 0;
};

}  // namespace tmb
