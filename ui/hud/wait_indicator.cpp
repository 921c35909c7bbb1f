/*
 * Shows and hides a dark full-screen cover in step with network requests, loading events and
 * reconnects. Router events end in Activate or Deactivate, which change the state held by
 * uiPlaceHolder_; Refresh then copies its visibility to the overlay object. Update passes the
 * place holder the current time every frame and refreshes again, so a change that comes with time
 * also reaches the screen. Awake has to build the overlay before it registers the handlers.
 */
#include "ui/hud/wait_indicator.h"

#include <algorithm>
#include <iterator>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "ui/windows/kiln_ui.h"

namespace tmb {

namespace {

using C = TMBControllerUIGlobalLoading;

// The requests whose answers the player waits for: profile and nickname, buying and selling, cat
// updates, farm, furniture and theme updates, mail, visitor book, gifts, friends, visits, help,
// lucky box, bistro and pig cat.
constexpr int32_t kWaited[] = {589,  591,  597,  602,  604,  723,  725,  727,  745,  757,  773,  775,
                               901,  903,  915,  917,  931,  1001, 1003, 1007, 1009, 1021, 1023, 1025,
                               1051, 1053, 1055, 1058, 1191, 1201, 1203, 1205, 1301, 1307, 1313, 1315};

// A missing binder or state counts as not loading, so the overlay may still show then.
bool SceneLoading() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b && b->State() && b->State()->IsSceneLoading;
}

// Awake and OnDestroy both walk this list, so an event added here is registered and unregistered
// alike.
template <class F>
void Each(TMBGlobalEventRouter& r, F&& f) {
  f(r.evt_NetworkPacketSent, &C::Evt_NetworkPacketSent);
  f(r.evt_NetworkPacketReceived, &C::Evt_NetworkPacketReceived);
  f(r.evt_GlobalLoadingShow, &C::Evt_GlobalLoadingShow);
  f(r.evt_GlobalLoadingHide, &C::Evt_GlobalLoadingHide);
  f(r.evt_SceneLoadingAnimationStarted, &C::Evt_SceneLoadingAnimationStarted);
  f(r.evt_ReconnectDone, &C::Evt_ReconnectDone);
  f(r.evt_ReconnectStarted, &C::Evt_ReconnectStarted);
}

}  // namespace

bool C::IsWaitedRequest(int32_t id) {
  return std::find(std::begin(kWaited), std::end(kWaited), id) != std::end(kWaited);
}

void C::Awake() {
  engine::ui::RectTransform* canvas = TMBKilnUI::CreateModal("GlobalLoading");
  if (auto* c = canvas->object().GetComponent<engine::ui::Canvas>()) c->set_sorting_order(kSortingOrder);
  engine::ui::RectTransform* cover = TMBKilnUI::Rect(&canvas->object(), "Blocker", {0, 0}, {0, 0});
  TMBKilnUI::Stretch(cover);
  TMBKilnUI::Image(cover, nullptr, engine::Color(0, 0, 0, 0.3f), true);
  // Starts hidden; from here Refresh turns it on once the place holder reports visible.
  canvas->object().SetActive(false);
  overlay_ = &canvas->object();
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router_ = b ? b->router() : nullptr;
  if (router_)
    Each(*router_, [this](auto& event, auto handler) {
      event.Register(typename std::remove_reference_t<decltype(event)>::Delegator(this, handler));
    });
}

void C::OnDestroy() {
  if (router_ && TMBGlobalBinder::Existing())
    Each(*router_, [this](auto& event, auto handler) {
      // The delegator is built afresh from the same object and handler as in Awake, so these two
      // must stay the same in both places.
      event.UnRegister(typename std::remove_reference_t<decltype(event)>::Delegator(this, handler));
    });
  router_ = nullptr;
  if (engine::SceneObject* o = overlay_.get()) runtime().Destroy(o);
}

// Unscaled time, so the place holder's clock does not depend on the game's time scale.
double C::Now() const {
  return runtime().time().unscaled_time_double();
}

void C::Refresh() {
  if (engine::SceneObject* o = overlay_.get(); o && o->active_self() != Showing()) o->SetActive(Showing());
}

void C::Update() {
  // The clock goes first, so Refresh shows this frame's state and not the last one's.
  uiPlaceHolder_.Update(Now());
  Refresh();
}

void C::Activate(bool isNetworkDelay, bool visiting) {
  uiPlaceHolder_.Activate(isNetworkDelay, visiting, Now());
  Refresh();
}

void C::Deactivate() {
  uiPlaceHolder_.Deactivate();
  Refresh();
}

void C::Evt_NetworkPacketSent(int32_t id) {
  if (!IsWaitedRequest(id)) return;
  // A visit is activated with its own flag and never as a network delay. While a scene loads,
  // neither this branch nor the general one shows anything.
  if (id == kVisitFriendRequest) {
    if (!SceneLoading()) Activate(false, true);
    return;
  }
  Evt_GlobalLoadingShow(false);
}

void C::Evt_NetworkPacketReceived(int32_t id) {
  // Replies carry the request's id plus one: 1010 gives 1009, which is listed, so the overlay
  // goes.
  if (IsWaitedRequest(id - 1)) Deactivate();
}

void C::Evt_GlobalLoadingShow(bool isNetworkDelay) {
  if (!SceneLoading()) Activate(isNetworkDelay, false);
}

void C::Evt_GlobalLoadingHide() {
  Deactivate();
}

void C::Evt_SceneLoadingAnimationStarted() {
  Deactivate();
  // Hides the object directly, whatever the place holder reports after Deactivate.
  if (engine::SceneObject* o = overlay_.get()) o->SetActive(false);
}

void C::Evt_ReconnectStarted() {
  // A lost connection brings no reply; the reconnect dialog must take the touches.
  Deactivate();
}

// A failed reconnect leaves the overlay state as it is.
void C::Evt_ReconnectDone(bool success) {
  if (success) Deactivate();
}

}  // namespace tmb
