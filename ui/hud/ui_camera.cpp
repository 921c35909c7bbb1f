#include "ui/hud/ui_camera.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/camera.h"
#include "engine/scene_object.h"

namespace tmb {

namespace {

using C = TMBControllerUICamera;
using engine::LayerMask;

uint32_t Mask(std::initializer_list<std::string_view> names) {
  return LayerMask::GetMask(names);
}

}  // namespace

template <class F>
void C::Each(F&& f) {
  TMBGlobalEventRouter& r = *router;
  f(r.evt_DeploymentStart, &C::OnDeploymentStart);
  f(r.evt_DeploymentDone, &C::Restore);
  f(r.evt_CatBornStarted, &C::EventLayersFor);
  f(r.evt_CatBornFinished, &C::RestoreFor);
  f(r.evt_FocusedCatTalk, &C::EventLayersForTalk);
  f(r.evt_FocusedCatTalkFinished, &C::RestoreFor);
  f(r.evt_CandidateCatFirstEntranceStarted, &C::EventLayersFor);
  f(r.evt_CandidateCatFirstEntranceFinished, &C::RestoreFor);
  f(r.evt_MiniGameEnter, &C::EventLayersForGame);
  f(r.evt_MiniGameExit, &C::RestoreForGame);
  f(r.evt_UnlockTree, &C::EventLayersForObject);
  f(r.evt_UnlockTreeEffectFinished, &C::Restore);
  f(r.evt_UnlockBaseBuilding, &C::EventLayersForObject);
  f(r.evt_UnlockBaseBuildingEffectFinished, &C::Restore);
  f(r.evt_TreeExpandingStarted, &C::Disable);
  f(r.evt_TreeExpandingEnded, &C::Enable);
  f(r.evt_ConcertStarted, &C::ConcertOnly);
  f(r.evt_GroupConcertStarted, &C::ConcertOnly);
  f(r.evt_ConcertEnded, &C::RestoreWithDepth);
  f(r.evt_GroupConcertEnded, &C::RestoreWithDepth);
  f(r.evt_PigCatFocusStarted, &C::EventLayersOnly);
  f(r.evt_PigCatFocusFinished, &C::Restore);
  f(r.evt_OverviewEnter, &C::OverviewOnly);
  f(r.evt_OverviewExit, &C::Restore);
}

void C::Awake() {
  uiCamera = GetComponent<engine::Camera>();
  if (!uiCamera) return;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router = b ? b->router() : nullptr;
  _defalutCullingMask = uiCamera->culling_mask();
  if (router)
    Each([this](auto& event, auto handler) {
      event.Register(typename std::remove_reference_t<decltype(event)>::Delegator(this, handler));
    });
}

void C::OnDestroy() {
  if (router && TMBGlobalBinder::Existing())
    Each([this](auto& event, auto handler) {
      event.UnRegister(typename std::remove_reference_t<decltype(event)>::Delegator(this, handler));
    });
  router = nullptr;
}

void C::_setCullingMask(uint32_t mask) {
  if (engine::Camera* c = uiCamera.get()) c->set_culling_mask(mask);
}

void C::OnDeploymentStart() {
  if (engine::Camera* c = uiCamera.get()) _setCullingMask(c->culling_mask() & ~Mask({"UIEffect"}));
}

void C::Restore() {
  _setCullingMask(_defalutCullingMask);
}

void C::RestoreWithDepth() {
  Restore();
  if (engine::Camera* c = uiCamera.get()) c->set_depth(1);
}

void C::EventLayersOnly() {
  _setCullingMask(Mask({"UIEvent", "UIPopup"}));
}

void C::Disable() {
  if (engine::Camera* c = uiCamera.get()) c->set_enabled(false);
}

void C::Enable() {
  if (engine::Camera* c = uiCamera.get()) c->set_enabled(true);
}

void C::ConcertOnly() {
  _setCullingMask(Mask({"Concert"}));
  if (engine::Camera* c = uiCamera.get()) c->set_depth(2);
}

void C::OverviewOnly() {
  // The tutorial's layers stay only when they were drawn at start.
  const uint32_t tutorial = Mask({"UITutorial", "UITutorialDisplayOnly"}) & _defalutCullingMask;
  _setCullingMask(Mask({"UI", "UIPopup"}) | tutorial);
}

}  // namespace tmb
