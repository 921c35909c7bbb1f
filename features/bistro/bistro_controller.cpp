#include "features/bistro/bistro_controller.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/bistro_container.h"
#include "data/state/friend_property.h"
#include "data/state/game_context_binder.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "enums/common.tmb.h"
#include "features/bistro/bistro_order_windows.h"
#include "protocol/front/network.h"
#include "protocol/house.tmb.h"
#include "ui/windows/framework/full_screen_window.h"

namespace tmb {

namespace {

using Windows = TMBControllerFullScreenWindow;

TMBGlobalBistroContainer* Bistro() {
  TMBGameContextBinder* c =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
  return c ? c->bistroContainer() : nullptr;
}

std::string SceneKakaoId() {
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  return u ? u->SceneInfo.KakaoId() : std::string();
}

}  // namespace

TMBControllerBistro::TMBControllerBistro() {
  AnswerMessage("ShowBistroMenu", &TMBControllerBistro::ShowBistroMenu);
  // The HUD's order button names no menu: the menu window is where the player picks one.
  AnswerMessage("ShowBistroOrder", &TMBControllerBistro::ShowBistroMenu);
}

TMBControllerBistro::TMBControllerBistro(const TMBControllerBistro& o)
    : engine::ComponentOf<TMBControllerBistro>(o), TMBBistroOrderTaker(o) {
  AnswerMessage("ShowBistroMenu", &TMBControllerBistro::ShowBistroMenu);
  AnswerMessage("ShowBistroOrder", &TMBControllerBistro::ShowBistroMenu);
}

void TMBControllerBistro::Awake() {
  _router = GlobalRouter();
  Subscribe();
}

void TMBControllerBistro::Subscribe() {
  if (!_router) return;
  TMBGlobalEventRouter& r = *_router;
  using C = TMBControllerBistro;
  subscriptions_.On(r.evt_SceneLoadingEnded, this, &C::OnSceneLoadingEnded)
      .On(r.evt_BistroMenuListLoadingEnded, this, &C::OnBistroMenuListLoadingEnded)
      .On(r.evt_BistroOrderDetailInfoReceived, this, &C::OnBistroOrderDetailInfoReceived)
      .On(r.evt_UIOpenBistroOrder, this, &C::OnUIOpenBistroOrder)
      .On(r.evt_GameInfoLevelChanged, this, &C::OnGameInfoLevelChanged)
      .On(r.evt_SessionRestored, this, &C::OnSessionRestored)
      .On(r.evt_BistroOrderSucceed, this, &C::OnBistroOrderSucceed);
}

void TMBControllerBistro::OnDestroy() {
  subscriptions_.Clear();
  _router = nullptr;
}

void TMBControllerBistro::OnApplicationPause(bool paused) {
  if (paused) return;
  ResetBistroExpireTime();
  RequestBistroList();
}

void TMBControllerBistro::RequestBistroList() {
  if (TMBNetwork* n = ExistingNetwork()) n->ReqGetBistrolist();
}

void TMBControllerBistro::OnSceneLoadingEnded() {
  if (!state::OwnSceneShown()) return;
  if (const TMBGlobalUserInfo* u = GlobalUserInfo()) OpenDefaultMenus(u->MyInfo.Level());
  RequestBistroList();
}

void TMBControllerBistro::OnSessionRestored() {
  RequestBistroList();
}

void TMBControllerBistro::OpenDefaultMenus(int32_t level) {
  TMBGlobalBistroContainer* bistro = Bistro();
  if (!bistro) return;
  bool changed = false;
  for (const TMBBistroMenuPtr& entry : bistro->MenuEntries()) {
    const TMBBistroMenuMetaData* row = entry->MenuData();
    if (!row || !row->IsDefaultMenu() || !entry->isValid()) continue;
    if (row->limitLevel == 0 || level < row->limitLevel || entry->IsOpened()) continue;
    entry->SetOpened(true);
    changed = true;
  }
  if (changed && _router) _router->evt_BistroMenuChanged.Fire();
}

// ---- the bistro day ----

void TMBControllerBistro::ResetBistroExpireTime() {
  StopRoutine(std::string_view(ExpireRoutineName));
  waitingFor_ = 0;
  StartRoutine(ExpireRoutineName, ProceedBistroExprireTime());
}

engine::Routine TMBControllerBistro::ProceedBistroExprireTime() {
  for (;;) {
    engine::ObjectRef<TMBGlobalBistroContainer> held(Bistro());
    const double end = held ? held->ExpireTime : 0;
    if (end <= 0) break;
    waitingFor_ = end;
    // Counted on the server's clock rather than in game time: the day ends with the server's, however
    // long the game was suspended or its frames took.
    auto overtaken = [&held, end] { return !held || held.get() != Bistro() || held->ExpireTime != end; };
    while (!overtaken() && state::CoolTime(end + ExpireDelaySeconds) > 0) co_await engine::WaitNextFrame{};
    // A newer list, or another container, has taken over the day.
    if (overtaken()) break;
    EndBistroDay(end);
    // The next day is waited for at once, whether or not there were orders to drop: an order of the
    // next day must not outlive its day either.
  }
  waitingFor_ = 0;
}

void TMBControllerBistro::EndBistroDay(double endTime) {
  TMBGlobalBistroContainer* bistro = Bistro();
  if (!bistro) return;
  const bool hadOrders = !bistro->OrderEntries().empty() || !bistro->MyOrderList().empty();
  bistro->ClearOrderEntry();
  bistro->ClearMyOrder();
  bistro->ExpireTime = endTime + DaySeconds;
  if (_router) _router->evt_BistroOrderChanged.Fire();
  bool closed = false;
  for (const TMBBistroMenuPtr& entry : bistro->MenuEntries()) {
    if (!entry->IsOpened() || entry->isValid()) continue;
    entry->SetOpened(false);
    closed = true;
  }
  if (closed && _router) _router->evt_BistroMenuChanged.Fire();
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBNetwork* network = ExistingNetwork();
  if (hadOrders && b && b->State() && b->State()->IsLoggedIn && network && network->Connected())
    network->ReqGetBistrolist();
}

// ---- menus and orders ----

void TMBControllerBistro::ShowBistroMenu() {
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  if (!state::OwnSceneShown() && !(u && u->MyInfo.FlagsAsSet().count(FLAG_CODE_OPEN_BISTRO))) {
    if (_router)
      _router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@BistroCannotOrderTitle"),
                                        TMBLocalization::Get("@BistroCannotOrder"), nullptr, false);
    return;
  }
  TMBGlobalUtil::ZoomOut();
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (b && b->State() && b->State()->IsDeploymentMode) return;
  if (Windows* windows = Windows::instance()) windows->Open(Windows::Types::BistroMenu);
}

void TMBControllerBistro::ShowBistroOrder(int32_t menuId) {
  TMBGlobalBistroContainer* bistro = Bistro();
  TMBNetwork* network = ExistingNetwork();
  if (!bistro) return;
  TMBBistroMenuPtr entry;
  std::string friendId;
  if (state::OwnSceneShown()) {
    entry = bistro->GetMenuEntry(menuId);
  } else {
    friendId = SceneKakaoId();
    if (auto info = bistro->GetFriendMenuInfo(friendId)) entry = info->GetMenuEntry(menuId);
  }
  if (!entry) return;
  if (!entry->isValid()) {
    if (_router)
      _router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                        TMBLocalization::Get("@BistroOrderAcceptFailNotYetMenu"), nullptr,
                                        false);
    return;
  }
  if (!network) return;
  if (friendId.empty())
    network->ReqGetBistroOrderlist(menuId);
  else
    network->ReqGetFriendBistroOrderlist(friendId, menuId);
}

void TMBControllerBistro::OnBistroOrderDetailInfoReceived(const std::string& kakaoId, int32_t menuId) {
  // An answer for a house no longer on screen opens nothing.
  const bool own = kakaoId.empty();
  if (own != state::OwnSceneShown() || (!own && kakaoId != SceneKakaoId())) return;
  Windows* windows = Windows::instance();
  if (!windows) return;
  const Windows::Types type = own ? Windows::Types::BistroOrder : Windows::Types::VisitBistroOrder;
  const Windows::RuntimeInfo* active = windows->ActiveWindowInfo();
  // Only the menu window asks: closed before the answer came, it leaves the orders kept and no window
  // opened over what shows now. An order window it opened already takes the answer itself.
  if (!active || (active->type != Windows::Types::BistroMenu && active->type != type)) return;
  if (active->type != type && !windows->Open(type)) return;
  engine::SceneObject* window = windows->ActiveWindow();
  if (!window) return;
  if (own) {
    if (auto* w = window->GetComponent<TMBUIFSWindowBistroOrder>()) w->SetMenuId(menuId);
  } else if (auto* w = window->GetComponent<TMBUIFSWindowVisitBistroOrder>()) {
    w->SetMenuId(menuId);
  }
}

void TMBControllerBistro::AcceptBistroOrder(const TMBBistroOrderRecord& order) {
  TMBGlobalBistroContainer* bistro = Bistro();
  TMBBistroOrderPtr entry =
      bistro ? bistro->GetOrderEntry([&](const TMBBistroOrderEntry& e) { return e.boguid == order.boguid; })
             : nullptr;
  if (!entry) return;
  // A reply delivered twice is one acceptance: its dish flies, and the quests count it, once.
  const bool counted = entry->state == "A";
  // The reply's success is the acceptance: a record without its state or menu leaves the order
  // accepted and on its own menu, not stateless, out of the stock count and past its window's effect.
  entry->state = order.state && !order.state->empty() ? *order.state : "A";
  if (counted) return;
  const int32_t menuId = entry->menuid;
  const TMBBistroMenuMetaData* row =
      TMBMetaDataBinder::instance().bistroMenuMetaData().GetBistroMenuData(entry->menuid);
  if (!_router) return;
  _router->evt_BistroOrderChanged.Fire();
  _router->evt_BistroOrderAccepted.Fire(order.boguid, menuId, row ? row->productId : 0);
}

void TMBControllerBistro::RefuseBistroOrder(const TMBBistroOrderRecord& order) {
  TMBGlobalBistroContainer* bistro = Bistro();
  TMBBistroOrderPtr entry =
      bistro ? bistro->GetOrderEntry([&](const TMBBistroOrderEntry& e) { return e.boguid == order.boguid; })
             : nullptr;
  if (!entry) return;
  if (order.state) entry->state = *order.state;
  bistro->RemoveOrderEntry(entry.get());
  if (_router) _router->evt_BistroOrderChanged.Fire();
}

bool TMBControllerBistro::isFriendBistroEnabled() const {
  TMBGlobalBistroContainer* bistro = Bistro();
  return bistro && bistro->isFriendBistroEnabled(SceneKakaoId());
}

void TMBControllerBistro::OnBistroOrderSucceed(const std::string& friendId, int32_t) {
  if (!_router) return;
  // The built-in orderer is no listed friend: its order is recorded without a notice.
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  TMBFriendPtr f = u ? u->MyInfo.FindFriend(friendId) : nullptr;
  if (!f) return;
  _router->evt_NotifyPopupShow.Fire(
      TMBLocalization::Get("@BistrOrderSuccessShort"),
      TMBLocalizedFormat("@BistrOrderSuccess", TMBMarkup::Escape(f->kakaoNickName)), nullptr, true);
}

}  // namespace tmb
