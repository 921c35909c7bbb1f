/*
 * Narrows a camera's culling mask when a staged moment starts and writes back the mask saved in
 * Awake when it ends. Awake saves that mask and then subscribes one handler per router event
 * through Each. The handlers set whole masks and keep no stack of moments, so the last event to
 * fire decides what is drawn. Tree expansion switches the camera itself off and on, and concerts
 * also change its depth.
 */
#include "ui/hud/ui_camera.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/camera.h"
#include "engine/scene_object.h"

namespace tmb {

namespace {

using UiCameraC = TMBControllerUICamera;
using engine::LayerMask;

uint32_t Mask(std::initializer_list<std::string_view> names) {
  return LayerMask::GetMask(names);
}

}  // namespace

// Event and handler are passed as a pair, so f must accept a different event type on each call;
// the generic lambda in Awake does.
template <class F>
void UiCameraC::Each(F&& f) {
  TMBGlobalEventRouter& r = *router;
  f(r.evt_DeploymentStart, &UiCameraC::OnDeploymentStart);
  f(r.evt_DeploymentDone, &UiCameraC::Restore);
  f(r.evt_CatBornStarted, &UiCameraC::EventLayersFor);
  f(r.evt_CatBornFinished, &UiCameraC::RestoreFor);
  f(r.evt_FocusedCatTalk, &UiCameraC::EventLayersForTalk);
  f(r.evt_FocusedCatTalkFinished, &UiCameraC::RestoreFor);
  f(r.evt_CandidateCatFirstEntranceStarted, &UiCameraC::EventLayersFor);
  f(r.evt_CandidateCatFirstEntranceFinished, &UiCameraC::RestoreFor);
  f(r.evt_MiniGameEnter, &UiCameraC::EventLayersForGame);
  f(r.evt_MiniGameExit, &UiCameraC::RestoreForGame);
  f(r.evt_UnlockTree, &UiCameraC::EventLayersForObject);
  f(r.evt_UnlockTreeEffectFinished, &UiCameraC::Restore);
  f(r.evt_UnlockBaseBuilding, &UiCameraC::EventLayersForObject);
  f(r.evt_UnlockBaseBuildingEffectFinished, &UiCameraC::Restore);
  f(r.evt_TreeExpandingStarted, &UiCameraC::Disable);
  f(r.evt_TreeExpandingEnded, &UiCameraC::Enable);
  f(r.evt_ConcertStarted, &UiCameraC::ConcertOnly);
  f(r.evt_GroupConcertStarted, &UiCameraC::ConcertOnly);
  f(r.evt_ConcertEnded, &UiCameraC::RestoreWithDepth);
  f(r.evt_GroupConcertEnded, &UiCameraC::RestoreWithDepth);
  f(r.evt_PigCatFocusStarted, &UiCameraC::EventLayersOnly);
  f(r.evt_PigCatFocusFinished, &UiCameraC::Restore);
  f(r.evt_OverviewEnter, &UiCameraC::OverviewOnly);
  f(r.evt_OverviewExit, &UiCameraC::Restore);
}

void UiCameraC::Awake() {
  uiCamera = GetComponent<engine::Camera>();
  if (!uiCamera) return;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router = b ? b->router() : nullptr;
  // Must be read before any handler can run: Restore writes this value back, and OverviewOnly
  // filters by it.
  _defalutCullingMask = uiCamera->culling_mask();
  if (router) Each([this](auto& event, auto handler) { subscriptions_.On(event, this, handler); });
}

void UiCameraC::OnDestroy() {
  subscriptions_.Clear();
  router = nullptr;
}

void UiCameraC::_setCullingMask(uint32_t mask) {
  if (engine::Camera* c = uiCamera.get()) c->set_culling_mask(mask);
}

void UiCameraC::OnDeploymentStart() {
  // Takes one layer out of the mask now in force, not out of the saved one, so a narrowing already
  // in place survives.
  if (engine::Camera* c = uiCamera.get()) _setCullingMask(c->culling_mask() & ~Mask({"UIEffect"}));
}

void UiCameraC::Restore() {
  _setCullingMask(_defalutCullingMask);
}

// Undoes ConcertOnly, which raises the depth to 2. Plain Restore would leave the depth raised. The
// 1 is a constant, not a value read at start.
void UiCameraC::RestoreWithDepth() {
  Restore();
  if (engine::Camera* c = uiCamera.get()) c->set_depth(1);
}

void UiCameraC::EventLayersOnly() {
  _setCullingMask(Mask({"UIEvent", "UIPopup"}));
}

void UiCameraC::Disable() {
  if (engine::Camera* c = uiCamera.get()) c->set_enabled(false);
}

void UiCameraC::Enable() {
  if (engine::Camera* c = uiCamera.get()) c->set_enabled(true);
}

void UiCameraC::ConcertOnly() {
  _setCullingMask(Mask({"Concert"}));
  if (engine::Camera* c = uiCamera.get()) c->set_depth(2);
}

void UiCameraC::OverviewOnly() {
  // The tutorial's layers stay only when they were drawn at start.
  const uint32_t tutorial = Mask({"UITutorial", "UITutorialDisplayOnly"}) & _defalutCullingMask;
  // If the saved mask holds UITutorial but not UITutorialDisplayOnly, the result is UI, UIPopup
  // and UITutorial.
  _setCullingMask(Mask({"UI", "UIPopup"}) | tutorial);
}

}  // namespace tmb
