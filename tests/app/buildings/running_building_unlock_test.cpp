// A building opened during play, against the loopback game server: the beauty shop stands shut, the
// player claims the quest that opens it from its icon in the notification strip and its card, the
// server completes it and answers the player's flags with the beauty shop's, and the shop's unlock
// plays in turn with the quest's reward window: the shut building a while longer, then the open one,
// which a tap now opens.

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "data/state/user_info.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/buildings/building_views.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_view_windows.h"
#include "features/rewards/popup_event.h"
#include "features/shops/beauty_shop.h"
#include "protocol/quest.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/quest_reward_window.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace building_unlock_run {

// The same number starts the quest on the server, names its icon in the strip and identifies its
// card and its saved entry.
constexpr int32_t kOpeningQuest = 2008200;

// Looked up afresh on each call, since the house may not be built yet. Callers must expect null
// until it is.
TMBViewBaseBuilding* BeautyView() {
  for (TMBViewBaseBuilding* v : engine::Runtime::Current()->FindObjectsOfType<TMBViewBaseBuilding>())
    if (v->type == TMBViewBaseBuilding::Types::BeautyShop) return v;
  return nullptr;
}

// A missing object counts as not shown, so callers may pass a building's look without checking it
// first.
bool Shows(const engine::SceneObject* o) {
  return o && o->active_in_hierarchy();
}

// The window counts only while its object is active, so one that exists but is hidden doesn't end
// the tap step early.
TMBUIFSWindowBeautyShop* BeautyShown() {
  auto* w = engine::Runtime::Current()->FindObjectOfType<TMBUIFSWindowBeautyShop>();
  return w && w->object().active_in_hierarchy() ? w : nullptr;
}

TMBPopupEvent_Type EventOnShow() {
  TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
  return queue ? queue->GetCurrentEventType() : TMBPopupEvent_Type::None;
}

TEST_F(RunningClient, AQuestThatOpensTheBeautyShopUnlocksItsBuildingInTurnWithTheReward) {
  RunningDriver run(60 * kFramesASecond);
  // Offered in an earlier session; its one step is done at once.
  ASSERT_EQ(peers_->StartGameQuest(kOpeningQuest), 1);
  auto context = [] { return TMBGlobalBinder::instance()->QuestContext(); };
  // Each flag starts at the opposite of what is expected at the end, so a step that never records
  // its value makes the checks fail instead of passing by default.
  bool shutAtFirst = false, openAtFirst = true, flagBefore = true, shutWhileUnlocking = false;
  bool unlockSeen = false, openAfter = false, shutAfter = true, flagAfter = false, shopOpened = false;
  bool bounced = false;
  std::vector<std::string> rewardWindows;
  size_t completionsAsked = 0;
  // Kept outside the step because `TapBuildingUntil` is called anew on every frame and needs the
  // value from the frames before.
  int downAt = -1;

  run.Add("the own house stands with the beauty shop shut", [&](int) {
    TMBViewBaseBuilding* v = BeautyView();
    // Either look is accepted here. A shop that wrongly stands open is then recorded and reported
    // by the checks below, not as a step that timed out.
    if (!house::CurrentTree() || !house::IsMyScene() || !v || !(Shows(v->Locked()) || Shows(v->Normal())))
      return false;
    shutAtFirst = Shows(v->Locked());
    openAtFirst = Shows(v->Normal());
    flagBefore = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Flags().find('B') != std::string::npos;
    return true;
  });
  run.Add("the quest's icon opens its card", [&](int frame) {
    TMBQuestContext* c = context();
    // The press comes last in the chain, so nothing is touched until the quest's step is complete,
    // earlier popups are done and no window blocks input.
    if (!c || !c->IsNowDoing(kOpeningQuest) || !c->IsAllComponentsCompleted(c->FindQGuid(kOpeningQuest)) ||
        !PopupsDone() || TMBKilnUI::BlocksZuroveInput())
      return false;
    return run.Since(frame) > 2 && PressStripIcon(std::to_string(kOpeningQuest));
  });
  run.Add("the card's button claims it", [&](int) {
    TMBUIQuestViewDescLoader* d = TMBUIQuestViewDescLoader::instance();
    // The quest's number is compared as well, so a card open for some other quest is never
    // claimed.
    if (!d || !d->Opened() || d->QuestId() != kOpeningQuest || !d->ConfirmControl() ||
        !d->ConfirmControl()->interactable())
      return false;
    d->ConfirmControl()->Press();
    return true;
  });
  // The unlock and the reward window share one step, as either may come first. Each frame deals
  // with whichever is on show and returns false until both are out of the way.
  run.Add("the reward window is closed by its OK and the beauty shop's unlock plays", [&](int) {
    TMBViewBaseBuilding* v = BeautyView();
    if (!v) return false;
    if (EventOnShow() == TMBPopupEvent_Type::BeautyShop) {
      // The shut building shows while the unlock starts, the open one once it has played.
      if (!unlockSeen) shutWhileUnlocking = Shows(v->Locked()) && !Shows(v->Normal());
      unlockSeen = true;
      return false;
    }
    TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
    engine::SceneObject* w = modal ? modal->ActiveWindow() : nullptr;
    if (auto* reward = w ? w->GetComponent<TMBUIWindowQuestReward>() : nullptr) {
      // A window stays active for a while after its OK is pressed. Without the `Closing()` check
      // it could be recorded and pressed again, and the count of one reward window would fail.
      if (reward->Closing() || !reward->ConfirmControl() || !reward->ConfirmControl()->interactable())
        return false;
      rewardWindows.push_back(reward->description.get() ? reward->description->text() : "");
      reward->ConfirmControl()->Press();
      return false;
    }
    // An empty popup queue isn't enough, since it may also be empty before the unlock has been
    // queued. The unlock must have been seen first.
    if (!unlockSeen || !PopupsDone()) return false;
    openAfter = Shows(v->Normal());
    shutAfter = Shows(v->Locked());
    flagAfter = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Flags().find('B') != std::string::npos;
    completionsAsked = peers_->GameRequests(M_ReqCompleteQuest::MsgFieldNumber).size();
    // If the open look isn't up yet, the step runs again and all four values are taken anew, so
    // those kept belong to the frame on which the shop stands open.
    return openAfter;
  });
  run.Add("a tap on the open beauty shop opens it", [&](int frame) {
    TMBViewBaseBuilding* v = BeautyView();
    auto* anim = v && v->Normal() ? v->Normal()->GetComponent<engine::Animation>() : nullptr;
    // Once seen, the bounce stays recorded, even if the clip has ended by a later frame.
    bounced = bounced || (anim && anim->IsPlaying("TMB_BG_Furniture_Select"));
    shopOpened = TapBuildingUntil(run, frame, downAt, v ? v->Normal() : nullptr, BeautyShown() != nullptr);
    return shopOpened;
  });
  // The step before looks at the animation ahead of its tap call, so a clip started on its final
  // frame would be missed. This step takes one more look on the next frame and always passes.
  run.Add("the shop bounces", [&](int) {
    TMBViewBaseBuilding* v = BeautyView();
    auto* anim = v && v->Normal() ? v->Normal()->GetComponent<engine::Animation>() : nullptr;
    bounced = bounced || (anim && anim->IsPlaying("TMB_BG_Furniture_Select"));
    return true;
  });
  // The text is built at the moment of the timeout, from the live window, popup event, building
  // and flags, to tell which part of the chain stood still.
  run.onTimeout = [&] {
    TMBViewBaseBuilding* v = BeautyView();
    TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
    engine::SceneObject* w = modal ? modal->ActiveWindow() : nullptr;
    return std::string(" (window on show: ") + (w ? w->name() : "none") +
           ", popup event: " + std::to_string(static_cast<int>(EventOnShow())) + ", beauty shop: " +
           (!v                   ? "none"
            : Shows(v->Normal()) ? "open"
                                 : "shut") +
           ", flags: " + TMBGlobalBinder::instance()->UserInfo()->MyInfo.Flags() + ")";
  };
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  // A house that was never built is reported first, then the name of the step that failed, as the
  // values recorded by the steps mean nothing without them.
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.failed.empty()) << run.failed;
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_TRUE(shutAtFirst);
  EXPECT_FALSE(openAtFirst);
  EXPECT_FALSE(flagBefore) << "the player's flags keep the beauty shop shut";
  // The server was asked once and keeps the quest done.
  EXPECT_EQ(completionsAsked, 1u);
  const nlohmann::json quests = nlohmann::json::parse(peers_->GameQuests());
  const nlohmann::json* q = ServerQuest(quests, kOpeningQuest);
  ASSERT_NE(q, nullptr) << quests.dump();
  // A missing `complete` entry reads as an empty string, so the check fails with a plain
  // comparison.
  EXPECT_EQ(q->value("complete", ""), "Y");
  EXPECT_EQ(rewardWindows.size(), 1u);
  // The reply's flags opened the shop through the popup queue, not at once.
  EXPECT_TRUE(flagAfter);
  EXPECT_TRUE(unlockSeen);
  EXPECT_TRUE(shutWhileUnlocking);
  EXPECT_TRUE(openAfter);
  EXPECT_FALSE(shutAfter);
  EXPECT_TRUE(shopOpened);
  EXPECT_TRUE(bounced) << "the tap plays the shop's touch animation";
}

}  // namespace building_unlock_run
}  // namespace tmb::app::testing
