#include "world/scene/hearts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/push.h"
#include "core/text.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "net/echo.tmb.h"
#include "protocol/front/reply_totals.h"
#include "world/house/house_state.h"

namespace tmb {

namespace {

TMBGlobalUserInfo::MyInfoProperty* HeartOwner() {
  if (TMBGlobalBinder::IsShuttingDown()) return nullptr;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  TMBGlobalUserInfo* u = b ? b->UserInfo() : nullptr;
  return u ? &u->MyInfo : nullptr;
}

}  // namespace

void TMBControllerHeart::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router = b ? b->router() : nullptr;
  if (!router) return;
  firstHouse_.On(router->evt_SceneLoadingEnded, this, &TMBControllerHeart::Evt_SceneLoadingEnded_Handler);
  subscriptions_.On(router->evt_NetworkCheckHeartReceived, this,
                    &TMBControllerHeart::Evt_NetworkCheckHeartReceived_Handler);
}

void TMBControllerHeart::OnDestroy() {
  StopRoutine("HeartRemainTime");
  refilling_ = false;
  if (!router || TMBGlobalBinder::IsShuttingDown()) return;
  firstHouse_.Clear();
  subscriptions_.Clear();
}

int32_t TMBControllerHeart::HeartCnt() const {
  auto* me = HeartOwner();
  return me ? me->Heart() : 0;
}
int32_t TMBControllerHeart::MaxHeartCnt() const {
  auto* me = HeartOwner();
  return me ? me->MaxHeart() : 0;
}
int32_t TMBControllerHeart::HeartTime() const {
  auto* me = HeartOwner();
  return me ? me->HeartTime() : 0;
}

void TMBControllerHeart::Evt_NetworkCheckHeartReceived_Handler(const M_RpyCheckHeart* msg) {
  auto* me = HeartOwner();
  if (!msg || !me) return;
  me->ApplyBalances(TMBReplyTotals(*msg));
}

void TMBControllerHeart::Evt_SceneLoadingEnded_Handler() {
  if (house::IsMyScene()) {
    if (auto* me = HeartOwner()) {
      router->evt_HeartCntChanged.Fire(me->Heart());
      router->evt_MaxHeartCntChanged.Fire(me->MaxHeart());
    }
    refilling_ = true;
    StartRoutine("HeartRemainTime", HeartRemainTime());
  }
  // Only the first house shown decides; later loads leave the refill as it is.
  firstHouse_.Clear();
}

int32_t TMBControllerHeart::RefillStep() {
  auto* me = HeartOwner();
  if (!me) return 0;
  int32_t remaining = 0;
  if (me->HeartCoolTime() > 0) {
    remaining = state::CoolSeconds(me->HeartCoolTime());
    if (remaining > 0 && me->Heart() >= me->MaxHeart()) remaining = 0;
    // A heart time of 0 or less would add hearts without end, one per step: no refill then.
    if (remaining == 0 && me->Heart() < me->MaxHeart() && me->HeartTime() > 0) {
      me->SetHeart(me->Heart() + 1);
      me->SetHeartCoolTime(me->HeartCoolTime() + me->HeartTime());
    }
  }
  return remaining;
}

engine::Routine TMBControllerHeart::HeartRemainTime() {
  for (;;) {
    const int32_t remaining = RefillStep();
    if (router) router->evt_HeartRemainTimeChanged.Fire(remaining);
    co_await engine::WaitSeconds{0.1f};
    if (!object().active_in_hierarchy()) break;
  }
  refilling_ = false;
}

void TMBControllerHeart::RegisterMaxHeartNotification() {
  auto* me = HeartOwner();
  // Without a refill time no heart comes back (the refill waits for one): no notice, rather than one
  // at once telling of hearts that are not full.
  if (!me || me->Heart() >= me->MaxHeart() || me->HeartTime() <= 0) return;
  // Worked out in 64 bits: the server's refill time and limit multiply past 32.
  const int32_t delay = static_cast<int32_t>(
      std::min<int64_t>(static_cast<int64_t>(me->HeartTime()) * (int64_t{me->MaxHeart()} - me->Heart()),
                        std::numeric_limits<int32_t>::max()));
  if (TMBClientPush* push = TMBClientPush::instance())
    push->Request(TMBClientPush::Type::MaxHeart, 3, delay,
                  TMBLocalization::Get("@PushNotificationMessage_MaxHeart"));
}

void TMBControllerHeart::OnApplicationPause(bool paused) {
  if (paused) RegisterMaxHeartNotification();
}

void TMBControllerHeart::OnApplicationQuit() {
  RegisterMaxHeartNotification();
}

}  // namespace tmb
