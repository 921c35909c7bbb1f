#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "world/camera_controller.h"
#include "world/state_seam.h"
#include "world/tree.h"

namespace tmb {

using engine::Vector3;
using FT = TMBControllerCamera::FocusTypes;
using Modes = TMBControllerCamera::Modes;

// Popup kinds that leave the saved place alone: the pig cat's own moments.
static bool KeepsSavingPlaces(TMBPopupEvent_Type t) {
  const int32_t v = static_cast<int32_t>(t);
  return v == 6 || v == 7 || v == 23;
}

void TMBControllerCamera::RegisterReactions(bool on) {
  TMBGlobalEventRouter* r = _router;
  if (!r) return;
#define TMB_CAM_REACT(evt, method)                        \
  do {                                                    \
    if (on)                                               \
      r->evt.Register({this, &TMBControllerCamera::method}); \
    else                                                  \
      r->evt.UnRegister({this, &TMBControllerCamera::method}); \
  } while (0)
  TMB_CAM_REACT(evt_SceneLoadingEnded, OnSceneLoadingEnded);
  TMB_CAM_REACT(evt_TreeRoomCreated, OnTreeRoomCreated);
  TMB_CAM_REACT(evt_TreeExpandingStarted, OnTreeExpandingStarted);
  TMB_CAM_REACT(evt_TreeExpandingEnded, OnTreeExpandingEnded);
  TMB_CAM_REACT(evt_TreeEditStarted, OnTreeEditStarted);
  TMB_CAM_REACT(evt_TreeEditEnded, OnTreeEditEnded);
  TMB_CAM_REACT(evt_GemFruitFocused, OnGemFruitFocused);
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
  TMB_CAM_REACT(evt_MiniGameExit, OnMiniGameExit);
#undef TMB_CAM_REACT
}

void TMBControllerCamera::OnSceneLoadingEnded() {
  transform().set_position(Vector3(_defaultCameraPos.x, 10, _defaultCameraPos.z));
  _recalculateSceneRange();
}
void TMBControllerCamera::OnTreeRoomCreated(TMBTreeRoom*) { _recalculateSceneRange(); }

void TMBControllerCamera::OnTreeExpandingStarted() {
  _isProcessInput = false;
  ApplyMask(MaskOf("Default"));
  TMBTree* t = seam::TMBWorldContext::Get().tree.currentTree.get();
  _recalculateSceneRange((t ? t->roomCount() : 0) + 1);
  Vector3 p = transform().position();
  AdjustCameraRange(p, _overviewOrthoCameraSize);
  _tweenCamera(p, _overviewOrthoCameraSize, 0.5f);
}

void TMBControllerCamera::OnTreeExpandingEnded() {
  _isProcessInput = true;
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
void TMBControllerCamera::OnThemeReturnFromInventory(engine::SceneObject* o) {
  if (o) _focus(&o->transform(), FT::Room, false, true);
}
void TMBControllerCamera::OnUnlockTree(engine::SceneObject* o) {
  ApplyMask(MaskOf("Default"));
  if (o) _focus(&o->transform(), FT::Room, true, true);
}
void TMBControllerCamera::OnUnlockBaseBuilding(engine::SceneObject* o) {
  ApplyMask(MaskOf("Default"));
  if (o) _focus(&o->transform(), FT::Default, true, true);
}
void TMBControllerCamera::OnThemeDragged(engine::SceneObject* o, const std::shared_ptr<TMBThemeDragInfo>&) {
  _isObjectDragging = true;
  if (o) ProcessObjectDrag(o->transform().position());
}
void TMBControllerCamera::OnThemeDragEnded(engine::SceneObject*, const std::shared_ptr<TMBThemeDragInfo>&) {
  _isObjectDragging = false;
}
void TMBControllerCamera::OnRollBackEvent() { _rollback(); }
void TMBControllerCamera::OnCatRollBackEvent(TMBCatAI*) { _rollback(); }
void TMBControllerCamera::OnWindowOpened(const std::string& id) {
  if (id == "CatLevelUp" || id == "LevelUp" || id == "NewCatNotice") _rollback();
}
void TMBControllerCamera::OnPopupEventReady(TMBPopupEvent_Type t) {
  if (!KeepsSavingPlaces(t)) _isPushLastPostion = false;
}
void TMBControllerCamera::OnPopupEventEnded(TMBPopupEvent_Type, const std::vector<std::any>&) { _isPushLastPostion = true; }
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
  _lastCullingMask = c ? c->culling_mask() : _layerDefalut;
  ApplyMask(_lastCullingMask | engine::LayerMask::Bit(_layerTutorial));
}
void TMBControllerCamera::OnTutorialEnded() { ApplyMask(_lastCullingMask); }
void TMBControllerCamera::OnIdleEnter() { ApplyMask(_pigcatCullingMask); }
void TMBControllerCamera::OnIdleExit() { ApplyMask(_layerDefalut); }
void TMBControllerCamera::OnPigCatUIOpened(bool open) { ApplyMask(open ? _pigcatCullingMask : _layerDefalut); }
void TMBControllerCamera::OnDeploymentStart() { SetMode(Modes::Deployment, 0); }
void TMBControllerCamera::OnDeploymentDone() {
  _isProcessInput = true;
  _isZoomAvailable = true;
  SetMode(Modes::Play, 0);
}
void TMBControllerCamera::OnThemeEditEnded() {
  if (_lastMode == Modes::Deployment) SetMode(Modes::Deployment, 0);
}
void TMBControllerCamera::OnUnlockEffectFinished() { SetMode(Modes::Play, 0.1f); }
void TMBControllerCamera::OnMiniGameEnter(int64_t) {
  _sceneRange.x = _miniGameSceneRange.x;
  _sceneRange.z = _miniGameSceneRange.z;
  ApplyMask(MaskOf("Default"));
  _isZoomRollbackRequired = false;
}
void TMBControllerCamera::OnMiniGameExit(int64_t) {
  _sceneRange.x = _defalutSceneRange.x;
  _sceneRange.z = _defalutSceneRange.z;
  ApplyMask(_layerDefalut);
  _isZoomRollbackRequired = true;
  _rollback();
}

}  // namespace tmb
