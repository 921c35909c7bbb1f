/*
 * Connects the camera to the game's events and turns them into focuses, tweens, modes, culling
 * masks and input locks. Many events come in pairs: the starting one takes input or layers away
 * and the ending one gives them back. A handler shares its state with the others through fields
 * such as _isProcessInput, _isObjectDragging and _isZoomRollbackRequired, so a change to one side
 * of a pair has to be matched on the other. Cats and furniture are used only after they prove to
 * be live.
 */
#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "world/camera_controller.h"
#include "world/cats.h"
#include "world/furniture_base.h"
#include "world/house_state.h"
#include "world/tree.h"

namespace tmb {

using engine::Vector3;
using FT = TMBControllerCamera::FocusTypes;
using Modes = TMBControllerCamera::Modes;

// The cat an event names, or nullptr when it is gone (or never was one).
static TMBCatAI* LiveCat(TMBCatAI* cat) {
  return TMBCatAI::IsLive(cat) ? cat : nullptr;
}

// Null is a normal answer: at shutdown, without a cat container, or when no live cat has this id.
// Life is tested before property is read, so a dead cat is not looked into.
static TMBCatAI* CatOfUid(int64_t cuid) {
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
  // A name that gives no layer number leaves the cat where it is.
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
  // For these kinds OnPopupEventReady does not switch saving off, so a focus during them may still
  // overwrite the saved place.
  const int32_t v = static_cast<int32_t>(t);
  return v == 6 || v == 7 || v == 23;
}

void TMBControllerCamera::RegisterReactions(bool on) {
  TMBGlobalEventRouter* r = _router;
  // Clearing first makes a second call replace the connections instead of doubling each reaction.
  // With on false or no router, this is all that happens.
  reactions_.Clear();
  if (!r || !on) return;
#define TMB_CAM_REACT(evt, method) reactions_.On(r->evt, this, &TMBControllerCamera::method)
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
  // The camera fires this one itself, in TweenStep on the way into the overview.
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
  // Set directly, not through SetPosition, whose clamp would use a range that only the next call
  // brings up to date.
  transform().set_position(Vector3(_defaultCameraPos.x, 10, _defaultCameraPos.z));
  _recalculateSceneRange();
}
void TMBControllerCamera::OnTreeRoomCreated(TMBTreeRoom*) {
  _recalculateSceneRange();
}

void TMBControllerCamera::OnTreeExpandingStarted() {
  _isProcessInput = false;
  ApplyMask(MaskOf("Default"));
  TMBTree* t = house::CurrentTree();
  // Counts one room more than the tree has, so that the range and the overview size already fit a
  // taller house: 4 rooms are calculated as 5. Both must be ready before the clamp and the tween
  // below use them.
  _recalculateSceneRange((t ? t->roomCount() : 0) + 1);
  Vector3 p = transform().position();
  AdjustCameraRange(p, _overviewOrthoCameraSize);
  // In Play, a tween that passes the borderline makes TweenStep enter the overview, which also
  // replaces the mask set above.
  _tweenCamera(p, _overviewOrthoCameraSize, 0.5f);
}

void TMBControllerCamera::OnTreeExpandingEnded() {
  _isProcessInput = true;
  // The tree's own count replaces the one assumed at the start, before the position is clamped.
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
  // Zoom is shut off half a second later, through the name given to AnswerMessage in the
  // constructor; the two texts must match.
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
  // Without zoom only the preset's offset counts: the size stays and no place is saved.
  if (o) _focus(&o->transform(), FT::Room, false, true);
}
void TMBControllerCamera::OnUnlockTree(engine::SceneObject* o) {
  // The narrowed mask stays until a later mask change, normally OnUnlockEffectFinished going back
  // to Play.
  ApplyMask(MaskOf("Default"));
  if (o) _focus(&o->transform(), FT::Room, true, true);
}
void TMBControllerCamera::OnUnlockBaseBuilding(engine::SceneObject* o) {
  ApplyMask(MaskOf("Default"));
  if (o) _focus(&o->transform(), FT::Default, true, true);
}
void TMBControllerCamera::OnThemeDragged(engine::SceneObject* o, const std::shared_ptr<TMBThemeDragInfo>&) {
  // Keeps ProcessTouch and ProcessMouse from moving the camera with the finger that moves the
  // theme. ProcessObjectDrag follows the theme at the screen's edges instead.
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
  // Focuses during the popup then leave the saved place as it is, so a pending roll-back still
  // returns to it.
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
  // Remembers the mask in use now, not the default, so a tutorial begun during deployment gives
  // back deployment's mask at its end.
  _lastCullingMask = c ? c->culling_mask() : _layerDefalut;
  ApplyMask(_lastCullingMask | engine::LayerMask::Bit(_layerTutorial));
}
void TMBControllerCamera::OnTutorialEnded() {
  ApplyMask(_lastCullingMask);
}
void TMBControllerCamera::OnIdleEnter() {
  // The camera's starting mask without the InGameUI layer, as for the pig cat's window.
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
  _isProcessInput = true;
  _isZoomAvailable = true;
  SetMode(Modes::Play, 0);
}
void TMBControllerCamera::OnThemeEditEnded() {
  // Only a theme edit entered from deployment goes back there. SetMode remembers just one earlier
  // mode, so another mode change in between would alter the answer.
  if (_lastMode == Modes::Deployment) SetMode(Modes::Deployment, 0);
}
void TMBControllerCamera::OnUnlockEffectFinished() {
  SetMode(Modes::Play, 0.1f);
}
void TMBControllerCamera::OnMiniGameEnter(int64_t cuid) {
  TMBCatAI* cat = CatOfUid(cuid);
  // Nothing has been changed yet, so a missing cat leaves the camera free.
  if (!cat) return;
  // The mask set below draws only Default, so a cat left on its play layer would disappear.
  MoveCatToLayer(*cat, "Default");
  // Only the sides change; bottom and top still follow the tree. This must come before _focus,
  // which clamps its target with them.
  _sceneRange.x = _miniGameSceneRange.x;
  _sceneRange.z = _miniGameSceneRange.z;
  ApplyMask(MaskOf("Default"));
  _focus(&cat->transform(), FT::MiniGameIntro, true, true);
  // The intro's place stays the one the exit returns to: roll-backs during the game do nothing.
  _isZoomRollbackRequired = false;
}
void TMBControllerCamera::OnMiniGameStarted(int64_t cuid, int32_t gameId) {
  // Games with other numbers stay at the intro's framing.
  if (gameId != 1 && gameId != 2) return;
  if (TMBCatAI* cat = CatOfUid(cuid))
    _focus(&cat->transform(), gameId == 1 ? FT::MiniGameDirectionTiming : FT::MiniGameJumpTiming, true, true);
}
void TMBControllerCamera::OnMiniGameCompleted(int64_t cuid, int32_t) {
  if (TMBCatAI* cat = CatOfUid(cuid)) _focus(&cat->transform(), FT::MiniGameIntro, true, true);
}
void TMBControllerCamera::OnMiniGameExit(int64_t cuid) {
  // A missing cat skips only its layer change: the range, the mask and the camera's place are
  // restored in any case.
  if (TMBCatAI* cat = CatOfUid(cuid)) MoveCatToLayer(*cat, "Cat");
  _sceneRange.x = _defalutSceneRange.x;
  _sceneRange.z = _defalutSceneRange.z;
  ApplyMask(_layerDefalut);
  // Set by hand, because _rollback does nothing without it and OnMiniGameEnter cleared it.
  _isZoomRollbackRequired = true;
  _rollback();
}

// Unlike _rollback, this ends centred on the target instead of the saved place, and it leaves a
// pending roll-back pending.
void TMBControllerCamera::TweenToDefaultSize(engine::SceneObject& target) {
  Vector3 p = target.transform().position();
  AdjustCameraRange(p, ORTHO_CAMERA_SIZE_DEFAULT);
  _tweenCamera(p, ORTHO_CAMERA_SIZE_DEFAULT, _defaultMovingDuration);
}

void TMBControllerCamera::OnCatSelected(TMBCatAI* c) {
  TMBCatAI* cat = LiveCat(c);
  if (engine::SceneObject* view = cat ? cat->ViewObject() : nullptr) Focus(&view->transform(), true);
}
void TMBControllerCamera::OnCatBornStarted(TMBCatAI* c) {
  TMBCatAI* cat = LiveCat(c);
  engine::SceneObject* view = cat ? cat->ViewObject() : nullptr;
  // Leaves before input is locked: a cat without a view object starts no staging.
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
    // Must come before the staging, because SetMode applies the Play mask, which the narrower one
    // below then replaces. The exit event is fired here, since TweenStep sends it only while the
    // mode is still OverView.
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
  // Only the tween needs the cat and its view; input comes back either way.
  if (engine::SceneObject* view = cat ? cat->ViewObject() : nullptr) TweenToDefaultSize(*view);
  _isProcessInput = true;
}
void TMBControllerCamera::OnUICatShortcut(int64_t cuid) {
  if (TMBCatAI* cat = CatOfUid(cuid)) _focus(&cat->transform(), FT::CatShortcut, true, true);
}
void TMBControllerCamera::OnCatDragged(TMBCatAI* c) {
  TMBCatAI* cat = LiveCat(c);
  // Leaves before the flag is set, so a cat already gone does not block camera drags.
  if (!cat) return;
  _isObjectDragging = true;
  ProcessObjectDrag(cat->transform().position());
}
// A drag that ends always frees the camera, whether or not the cat is still there.
void TMBControllerCamera::OnCatDragEnded(TMBCatAI*) {
  _isObjectDragging = false;
}
void TMBControllerCamera::OnFurnitureSelected(TMBFurnitureBase* f) {
  if (!TMBFurnitureBase::IsLive(f)) return;
  if (f->property && f->property->id == kUnfocusedFurnitureItemId) return;
  // While placing, the item is centred at the editing size.
  Focus(&f->transform(), !InDeploymentMode());
}
void TMBControllerCamera::OnFurniturePlacementStarted(TMBFurnitureBase* f) {
  // Centres the item but keeps the size, so nothing is saved for a roll-back.
  if (TMBFurnitureBase::IsLive(f)) _focus(&f->transform(), FT::Furniture, false, true);
}
// An item lifted by a long touch is already under the finger: the camera stays.
void TMBControllerCamera::OnFurnitureSpawnedCompleted(TMBFurnitureBase* f, TMBDeployment_State state) {
  if (state != TMBDeployment_State::LongTouch) OnFurniturePlacementStarted(f);
}
void TMBControllerCamera::OnFurnitureDragged(TMBFurnitureBase* f) {
  if (!TMBFurnitureBase::IsLive(f)) return;
  _isObjectDragging = true;
  // The camera goes after the item only once it nears the screen's edge; until then the view
  // stands still.
  ProcessObjectDrag(f->transform().position());
}
// A drag that ends always frees the camera, whether or not the item is still there.
void TMBControllerCamera::OnFurnitureDragEnded(TMBFurnitureBase*) {
  _isObjectDragging = false;
}

}  // namespace tmb
