// The whole tutorial in one run of the running client, played by a brand-new player as a player plays
// it: the first-time profile (a gender tapped, a nickname typed, its start pressed), the intro story,
// then every tutorial quest in the order the tutorial gives them, each to its last step: the first
// greeting and the vegetable patch, the tutorial cat's entrance, the farm sown and finished at once,
// the interior shop opened from its lit sign, the flower pot bought, the tutorial cat asked in and its
// house placed, a hobby for that cat finished at once and its gift collected, the mailbox, the double
// tap on the sky, and the farewell. Each step's pointer stands on what the step names; the server receives
// each quest's start and completion once; and at the end the house is in normal play, its HUD unrestricted,
// its popups shown, and the tutorial's cat the player's again to carry and to tap.

#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/runtime.h"
#include "engine/ui/input_field.h"
#include "features/profile/profile_windows.h"
#include "features/quests/tutorial_controller.h"
#include "features/rewards/popup_event.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_cats.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_shops.h"
#include "tests/app/support/running_tutorial.h"
#include "ui/windows/quest_reward_window.h"
#include "world/base/utility_objects.h"

namespace tmb::app::testing {
namespace {

using Tuto = TMBControllerTutorial;

TMBUIWindowUserProfileEdit* FirstProfile() {
  auto* w = engine::Runtime::Current()->FindObjectOfType<TMBUIWindowUserProfileEdit>();
  return w && w->isInitialProfileEdit && !w->Closing() && w->object().active_in_hierarchy() ? w : nullptr;
}

// What the pointer stood on as each step played, from the step's beginning (until then the step
// before's set-up stands): the name of its target, first seen.
struct PointerLog {
  std::map<std::pair<int32_t, int32_t>, std::string> target;
  void Watch(const TutoStepLog& log) {
    const Tuto* t = Tuto::instance();
    if (!t || t->Current().QuestId == 0 || !t->ArrowTarget() || log.begun.empty()) return;
    const std::pair<int32_t, int32_t> step{t->Current().QuestId, t->Current().ComponentNo};
    if (log.begun.back() == step) target.try_emplace(step, t->ArrowTarget()->name());
  }
};

TEST_F(RunningShops, ANewPlayerPlaysTheWholeTutorialInOneRunToNormalPlay) {
  peers_->MakeGamePlayerNew();
  RunningDriver intro(60 * kFramesASecond);
  intro.waitForInput = false;
  InterfaceTap genderTap;
  FieldTypist typist;
  intro.Add("the first-time profile shows", [](int) { return FirstProfile() != nullptr; });
  intro.Add("a tap chooses a gender", [&](int) {
    TMBUIWindowUserProfileEdit* w = FirstProfile();
    return w && genderTap.On(&w->GenderToggle(2)->object()) && w->GenderToggle(2)->is_on();
  });
  intro.Add("a nickname is typed", [&](int) {
    TMBUIWindowUserProfileEdit* w = FirstProfile();
    return w && typist.Into(w->NicknameInput(), "새집사");
  });
  intro.Add("its start is pressed", [&](int) {
    TMBUIWindowUserProfileEdit* w = FirstProfile();
    return w && PressShown(w->ConfirmControl());
  });

  RunningDriver run(60 * kFramesASecond);
  run.waitForInput = false;
  run.onTimeout = [] {
    std::string where = TutoWhere();
    if (const TMBControllerPopupEvent* q = TMBControllerPopupEvent::instance)
      where += "; popup " + std::to_string(static_cast<int>(q->GetCurrentEventType())) + " on show";
    return where;
  };
  TutoStepLog log;
  PointerLog pointer;
  TutoEntranceSeen entrance;
  TutoFarmSeen farm;
  TutoShopSeen shop;
  TutoRecruitSeen recruit;
  TutoHobbySeen hobby;
  AddFirstTutorialQuest(run, log);
  AddCatEntranceQuest(run, *peers_, entrance);
  AddFarmTutorialQuest(run, *peers_, farm);
  AddShopTutorialQuest(run, shop);
  const std::shared_ptr<FlowerPotPlay> pot = PlayFlowerPotTutorial(run, *peers_);
  AddRecruitmentQuest(run, *peers_, recruit);
  // The hobby quest is played with the tutorial's cat, the only cat a new player keeps.
  run.Add("the hobby quest begins", [](int) { return TutoAtStep(Tuto::CAT_ORDER_FINISHNOW_TUTORIAL_ID, 0); });
  AddHobbyTutorialQuest(run, *peers_, log, TutoCat, hobby);
  AddMailboxTutorialQuest(run);
  auto doubleTap = std::make_shared<TutoDoubleTapSeen>();
  AddDoubleTapTutorialQuest(run, doubleTap);
  bool restrictedAtTheEnd = true, darkAtTheEnd = true;
  run.Add("a touch on the last quest's farewell ends the tutorial", [&](int frame) {
    if (!TutoTapUntil(run, frame, log.finished > 0 && !Tuto::instance(), 0.5f, 0.5f)) return false;
    restrictedAtTheEnd = Tuto::ShouldRestrictHud();
    darkAtTheEnd = TMBDarkPlane::Instance() && TMBDarkPlane::Instance()->IsEnabled();
    return true;
  });
  // The farm's harvest finished this week's produce achievement; its reward waited for the tutorial.
  InterfaceTap rewardTap{5};
  int rewardsClosed = 0;
  run.Add("the week's rewards show in normal play and their OK closes them", [&](int frame) {
    if (rewardTap.down) {
      rewardTap.On(nullptr);
      ++rewardsClosed;
      return false;
    }
    TMBUIWindowQuestReward* w = TutoShownModal<TMBUIWindowQuestReward>();
    const TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
    if (!w)
      return rewardsClosed > 0 && queue && !queue->Contains(TMBPopupEvent_Type::QuestRewardWindow) &&
             queue->GetCurrentEventType() != TMBPopupEvent_Type::QuestRewardWindow;
    if (run.Since(frame) % 20 == 10 && w->ConfirmControl()) rewardTap.On(&w->ConfirmControl()->object());
    return false;
  });

  // In normal play the tutorial's cat is the player's again: a finger carries it, and a tap on it
  // opens its menu.
  CatCarry carry;
  run.Add("the player carries the tutorial's cat",
          [&](int) { return PopupsDone() && carry.Step(TutoCat()); });
  bool catMenuOpened = false;
  int stillFrames = 0;
  run.Add("a tap on the cat opens its menu", [&](int frame) {
    catMenuOpened = OpenedCatMenu() != nullptr;
    if (catMenuOpened) return true;
    // Taps land only while the cat stands still, and a wandering cat may walk for a while: taps that
    // do not take over five seconds of its standing still, or a minute of play, tell that the cat is
    // not the player's.
    if (CatMenuTapPoint(TutoCat())) ++stillFrames;
    if (stillFrames > 5 * kFramesASecond || run.Since(frame) > 60 * kFramesASecond) return true;
    return TutoTapCatUntil(run, frame, TutoCat(), false);
  });

  int introFrame = 0;
  RoadOptions o = Options();
  o.eachFrame = [&] { return intro.Done() || intro.Frame(introFrame++); };
  // The popups of the queue that wait for the tutorial's end, shown over one of its steps.
  std::vector<std::string> heldPopupsShown;
  o.afterHouse = [&](int frame) {
    pointer.Watch(log);
    const Tuto* t = Tuto::instance();
    const TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
    const auto type = queue ? queue->GetCurrentEventType() : TMBPopupEvent_Type::None;
    const bool held =
        type == TMBPopupEvent_Type::QuestRewardWindow || type == TMBPopupEvent_Type::AttendanceWindow ||
        type == TMBPopupEvent_Type::AskReviewWindow || type == TMBPopupEvent_Type::StartUpNoticeWindow ||
        type == TMBPopupEvent_Type::StarterPackWindow;
    if (t && t->Current().QuestId != 0 && held &&
        (heldPopupsShown.empty() || heldPopupsShown.back().find(TutoState()) == std::string::npos))
      heldPopupsShown.push_back(std::to_string(static_cast<int>(type)) + " over " + TutoState());
    return run.Frame(frame);
  };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report)) << "profile at: " << intro.failed;
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);
  EXPECT_EQ(report.house.nickname, "새집사") << "the first-time profile was answered";

  // Every tutorial quest was played, in order, each asked for and completed once.
  std::vector<int32_t> quests;
  for (const auto& [quest, step] : log.begun)
    if (quests.empty() || quests.back() != quest) quests.push_back(quest);
  const std::vector<int32_t> tutorial = {
      3000001, 3000002, 3000003, 3000004, 3000005, 3000006, 3000007, kTutoMailboxQuest, kTutoDoubleTapQuest,
      3000008};
  EXPECT_EQ(quests, tutorial);
  for (int32_t quest : tutorial) {
    const auto [qguid, done] = TutoServerQuest(*peers_, quest);
    EXPECT_TRUE(done) << quest;
    EXPECT_EQ(TutoStarts(*peers_, quest), 1u) << quest;
    EXPECT_EQ(TutoCompletions(*peers_, qguid), 1u) << quest;
  }
  EXPECT_EQ(log.StepsOf(Tuto::FARM_FINISHNOW_TUTORIAL_ID),
            (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(log.StepsOf(Tuto::REQUIRE_CAT_TUTORIAL_ID), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(log.StepsOf(Tuto::CAT_ORDER_FINISHNOW_TUTORIAL_ID),
            (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(log.finished, 1);

  // Each step that names a target had the pointer on it.
  const std::vector<std::pair<std::pair<int32_t, int32_t>, std::string>> named = {
      {{3000001, 1}, "텃밭"},          {{3000003, 0}, "텃밭"},
      {{3000003, 1}, "SlotBtn0"},      {{3000003, 3}, "StartButton"},
      {{3000003, 4}, "텃밭"},          {{3000003, 5}, "SlotBtn0"},
      {{3000003, 6}, "InstantButton"}, {{3000003, 8}, "텃밭"},
      {{3000004, 1}, "InteriorShop"},  {{3000006, 6}, "OnClickSave"},
      {{3000007, 1}, "Cat : 토리"},    {{3000007, 3}, "Order"},
      {{3000007, 4}, "Cat : 토리"},    {{3000007, 5}, "OnImmediatelyComplete"},
      {{3000007, 6}, "Cat : 토리"},    {{kTutoDoubleTapQuest, 0}, "Sky"}};
  for (const auto& [step, name] : named) {
    const auto seen = pointer.target.find(step);
    EXPECT_TRUE(seen != pointer.target.end() && seen->second == name)
        << step.first << " step " << step.second << ": "
        << (seen == pointer.target.end() ? "none" : seen->second);
  }
  EXPECT_TRUE(entrance.cardGuided) << "the card's confirm carries the pointer";
  EXPECT_TRUE(entrance.otherButtonsStay);
  EXPECT_TRUE(farm.missedTapWaited);
  EXPECT_TRUE(farm.otherSlotIgnored);
  EXPECT_TRUE(farm.coolingGuided) << "the working slot under the pointer shows the guided background";
  EXPECT_TRUE(farm.otherCoolingPlain) << "the other slot keeps the patch's own";
  EXPECT_TRUE(farm.firstCardPointed) << "the pointer stands on the product list's first card";
  EXPECT_TRUE(farm.talkAboveList) << "the talk box stands above the product list";
  EXPECT_NEAR(farm.talkBottomAboveList, 0, 1) << "on the screen's bottom edge";
  EXPECT_TRUE(farm.otherProductIgnored);
  EXPECT_TRUE(farm.talkBackBelowList) << "the talk box leaves the overlay with the list";
  EXPECT_TRUE(shop.shopIsTheTarget && shop.signLit);
  EXPECT_TRUE(shop.missedTapWaited);
  EXPECT_TRUE(pot->cardPointed && pot->confirmPointed && pot->savePointed);
  EXPECT_TRUE(pot->boughtThePot);
  EXPECT_TRUE(recruit.recruitGuided);
  EXPECT_TRUE(recruit.saveWaited);
  EXPECT_TRUE(recruit.savePointedAt);
  EXPECT_TRUE(hobby.catHeld) << "the tutorial's cat is held for its steps";
  EXPECT_TRUE(hobby.stayedOnMissedTap);
  EXPECT_TRUE(hobby.catPointedAt && hobby.hobbyPointedAt && hobby.orderPointedAt && hobby.giftPointedAt);
  EXPECT_EQ(peers_->GameRequests(msgid::M_ReqRewardCat).size(), 1u) << "the gift is asked for once";
  EXPECT_TRUE(doubleTap->skyPointed && doubleTap->skyLifted && doubleTap->skyRelayed);
  EXPECT_TRUE(doubleTap->singleTapStayed) << "a single tap on the sky leaves the double tap's step";
  EXPECT_EQ(doubleTap->doubles, 1);

  // The house ends in normal play, and what the queue held for the tutorial's end showed then.
  EXPECT_TRUE(carry.pickedUp) << "the tutorial's cat follows the player's finger";
  EXPECT_TRUE(catMenuOpened) << "a tap on the tutorial's cat opens its menu";
  EXPECT_FALSE(restrictedAtTheEnd);
  EXPECT_FALSE(darkAtTheEnd);
  EXPECT_TRUE(heldPopupsShown.empty()) << ::testing::PrintToString(heldPopupsShown);
}

}  // namespace
}  // namespace tmb::app::testing
