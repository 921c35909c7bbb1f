// The HUD of the running client once the real start-up has built the house: the popup event queue
// and the reward controller on the game scene, reached as the rest of the game reaches them.

#include <chrono>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ui_binder.h"
#include "data/state/mini_game_context.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "features/rewards/popup_event.h"
#include "features/rewards/reward_controller.h"
#include "tests/app/running_client.h"
#include "ui/hud/reward_effect.h"
#include "ui/windows/window_services.h"

namespace tmb::app::testing {
namespace {

struct Presented : TMBSubscriber {
  std::vector<TMBPopupEvent_Type> started, ended;
  void Started(TMBPopupEvent_Type t, const std::vector<std::any>&) { started.push_back(t); }
  void Ended(TMBPopupEvent_Type t, const std::vector<std::any>&) { ended.push_back(t); }
};

// Two popup events queued at once, through the windows' own service, are shown one after the other
// in the queue's order; a reward sold from storage flies to its counters and the player's money and
// experience change when the icons land, once.
TEST_F(RunningClient, PopupEventsTakeTurnsAndARewardLandsOnItsCounters) {
  using P = TMBPopupEvent_Type;
  Presented presented;
  TMBGlobalEventRouter* router = nullptr;
  int32_t moneyBefore = 0, expBefore = 0, moneyAfter = 0, expAfter = 0;
  int landedAt = -1;
  P shown = P::None;
  int shownAt = 0;
  bool hubs = false;
  int flying = 0;
  std::chrono::steady_clock::time_point deadline;
  std::vector<int32_t> moneyWrites;
  struct Money : TMBSubscriber {
    std::vector<int32_t>* out;
    void On(int32_t v) { out->push_back(v); }
  } money;
  money.out = &moneyWrites;
  const RoadReport report = Run([&](int frame) {
    TMBGlobalUserInfo* user = TMBGlobalBinder::instance()->UserInfo();
    if (frame == 0) {
      router = TMBGlobalBinder::instance()->router();
      router->evt_PopupEventStarted.Register({&presented, &Presented::Started});
      router->evt_PopupEventEnded.Register({&presented, &Presented::Ended});
      hubs = TMBControllerPopupEvent::instance && TMBControllerReward::instance() && TMBUIBinder::instance();
      // A furniture's upgrade and a room unlock, queued in the reverse of their type order.
      auto& add = TMBWindowServices::Get().addPopupEvent;
      add(P::UnlockRoom, {int64_t{7}});
      add(P::FurnitureUpgrade, {});
      moneyBefore = user->MyInfo.Money();
      expBefore = user->MyInfo.Exp();
      router->evt_GameInfoMoneyChanged.Register({&money, &Money::On});
      auto sold = std::make_shared<TMBSoldRewardInfo>();
      sold->deltaMoney = 25;
      sold->money = moneyBefore + 25;
      sold->deltaExp = 3;
      sold->exp = expBefore + 3;
      router->evt_SoldRewarded.Fire(sold);
      return true;
    }
    // Each presenter closes its event a few frames after it came on show.
    if (TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance) {
      const P current = queue->GetCurrentEventType();
      if (current != shown) shownAt = frame, shown = current;
      if (current != P::None && frame - shownAt >= 3) router->evt_PopupEventClose.Fire(current);
    }
    if (landedAt < 0 && user->MyInfo.Money() != moneyBefore && user->MyInfo.Exp() != expBefore)
      landedAt = frame;
    flying = std::max(
        flying, static_cast<int>(engine::Runtime::Current()->FindObjectsOfType<TMBUIRewardEffect>().size()));
    moneyAfter = user->MyInfo.Money();
    expAfter = user->MyInfo.Exp();
    const bool popupsDone = presented.ended.size() == 2;
    if (frame == 1) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    return !(popupsDone && landedAt >= 0 && frame > landedAt + 30) &&
           std::chrono::steady_clock::now() < deadline;
  });
  // The road's router is gone by now; the subscribers are held weakly.
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_TRUE(hubs);
  EXPECT_EQ(presented.started, (std::vector<P>{P::FurnitureUpgrade, P::UnlockRoom}));
  EXPECT_EQ(presented.ended, (std::vector<P>{P::FurnitureUpgrade, P::UnlockRoom}));
  EXPECT_EQ(flying, 2);  // money and experience at once
  ASSERT_GE(landedAt, 1) << "the reward never landed";
  EXPECT_GT(landedAt, 3);  // it flies first
  EXPECT_EQ(moneyAfter, moneyBefore + 25);
  EXPECT_EQ(expAfter, expBefore + 3);
  EXPECT_EQ(moneyWrites, std::vector<int32_t>{moneyBefore + 25});
}

}  // namespace
}  // namespace tmb::app::testing
