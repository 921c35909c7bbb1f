// The cat tutorial quests in the running client. A player past the cat furniture plays the hobby quest:
// a touch on the first cat (a touch beside it does nothing) opens its menu, the menu's hobby control
// the hobby window, where only the first hobby takes a press; the cat at work is touched again and its
// finish-now pressed and confirmed, which brings the step of its gift, where the pointer stands on the
// cat and a tap on it collects the gift; a touch on the last word completes the quest, and the last
// quest's farewell ends the tutorial. The server is asked once to start and once to complete each
// quest, and receives the cat's order, its finish and its gift once each. A player who already keeps
// cats when the recruitment quest comes has it completed without a step of it shown.

#include <span>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_records.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/selectable.h"
#include "features/cat_activities/hobby_window.h"
#include "features/quests/tutorial_controller.h"
#include "features/quests/tutorial_view.h"
#include "protocol/cat.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/quest.tmb.h"
#include "tests/app/support/running_cats.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_tutorial.h"
#include "ui/hud/cat_menu.h"
#include "ui/windows/framework/catalog_spotlight.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/standard_dialogs.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"

namespace tmb::app::testing {
namespace {

using Tuto = TMBControllerTutorial;
constexpr int32_t kHobbyQuest = Tuto::CAT_ORDER_FINISHNOW_TUTORIAL_ID;
constexpr int32_t kRecruitQuest = Tuto::REQUIRE_CAT_TUTORIAL_ID;
constexpr int32_t kLastQuest = Tuto::LAST_TUTORIAL_ID;
// 나비, the first cat of the sample house; its ended order's reward is collected before the test.
constexpr int64_t kNabi = 901;

bool AtStep(int32_t quest, int32_t step) {
  const Tuto* t = Tuto::instance();
  return t && t->Current().QuestId == quest && t->Current().ComponentNo == step && t->CurrentBegun() &&
         !t->Current().Completed();
}

TMBCatAI* Nabi() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
  return cats ? cats->GetCat(kNabi) : nullptr;
}

std::string State() {
  const Tuto* t = Tuto::instance();
  if (!t) return "no tutorial";
  std::string keys;
  for (const auto& k : t->Current().Achievements) keys += " " + k;
  std::string cat;
  if (TMBCatAI* c = Nabi(); c && c->property)
    cat = "; the cat works " + std::to_string(c->property->IsWorking()) + " at " +
          std::to_string(c->workingFurniture.get() != nullptr) + " phase " +
          std::to_string(static_cast<int>(c->workingPhase)) + " interaction " +
          std::to_string(static_cast<int>(c->interactionPhase)) + " moving " +
          std::to_string(c->moveDirection != engine::Vector3());
  return "quest " + std::to_string(t->Current().QuestId) + " step " +
         std::to_string(t->Current().ComponentNo) + " waits for" + keys + "; menu " +
         std::to_string(OpenedCatMenu() != nullptr) + cat;
}

TEST_F(RunningClient, APlayerGivesTheFirstCatAHobbyAndFinishesItAtOnce) {
  // The earlier tutorial quests are done and the cat house placed; 나비's last order was collected.
  ASSERT_EQ(peers_->RewardGameCat(kNabi), 1);
  ASSERT_TRUE(peers_->ForgetGameQuest(kHobbyQuest));
  ASSERT_TRUE(peers_->ForgetGameQuest(kLastQuest));
  RunningDriver run(60 * kFramesASecond);
  run.onTimeout = [] { return State(); };
  TutoStepLog log;
  TutoHobbySeen seen;
  // A slow start may have begun the first step before the log listens.
  bool firstBegunUnheard = false;
  run.Add("the hobby quest begins", [&](int) {
    if (!log.listening) firstBegunUnheard = AtStep(kHobbyQuest, 0);
    log.Listen();
    return AtStep(kHobbyQuest, 0);
  });
  AddHobbyTutorialQuest(run, *peers_, log, Nabi, seen);
  run.Add("the last quest's farewell takes a touch and the tutorial ends", [&](int frame) {
    return TutoTapUntil(run, frame, log.finished > 0 && !Tuto::instance(), 0.5f, 0.5f);
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);

  EXPECT_TRUE(seen.giftPointedAt) << "the pointer stands on the cat with its gift, which takes the touch";
  EXPECT_TRUE(seen.restricted);
  EXPECT_TRUE(seen.catPointedAt) << "the pointer stands on the first cat";
  EXPECT_TRUE(seen.catHeld) << "the first cat is held for the tutorial";
  EXPECT_TRUE(seen.stayedOnMissedTap);
  EXPECT_TRUE(seen.hobbyPointedAt) << "the pointer stands on the menu's hobby control";
  EXPECT_TRUE(seen.orderPointedAt) << "the pointer stands on the first hobby";
  EXPECT_TRUE(seen.otherRowLocked);
  EXPECT_TRUE(seen.talkAboveWindow)
      << "the talk box moves above the hobby window while its first hobby is pointed at";
  EXPECT_TRUE(seen.otherRowShut);
  EXPECT_TRUE(seen.shadeAroundOrder) << "the shade darkens the window around the first hobby";
  const std::vector<int32_t> begun = log.StepsOf(kHobbyQuest);
  EXPECT_TRUE(begun == std::vector<int32_t>({0, 1, 2, 3, 4, 5, 6, 7}) ||
              (firstBegunUnheard && begun == std::vector<int32_t>({1, 2, 3, 4, 5, 6, 7})))
      << ::testing::PrintToString(begun);
  for (int32_t quest : {kHobbyQuest, kLastQuest}) {
    const auto [qguid, done] = TutoServerQuest(*peers_, quest);
    EXPECT_TRUE(done) << quest;
    EXPECT_EQ(TutoCompletions(*peers_, qguid), 1u) << quest;
  }
  EXPECT_EQ(peers_->GameRequests(msgid::M_ReqRewardCat).size(), 1u) << "the gift is asked for once";
  EXPECT_EQ(log.finished, 1);

  for (int32_t quest : {kHobbyQuest, kLastQuest}) EXPECT_EQ(TutoStarts(*peers_, quest), 1u) << quest;
  EXPECT_EQ(peers_->GameRequests(msgid::M_ReqOrderCat).size(), 1u);
  EXPECT_EQ(peers_->GameRequests(msgid::M_ReqUpdateCat).size(), 1u) << "one finish-now";
  const auto nabi = nlohmann::json::parse(peers_->GameCat(kNabi));
  EXPECT_LE(nabi["cool_time"].get<double>(),
            nlohmann::json::parse(peers_->GameFarm(611))["now"].get<double>())
      << "the order is finished on the server";
}

TEST_F(RunningClient, ARecruitmentQuestComingToAPlayerWhoKeepsCatsIsCompletedWithoutAStepShown) {
  ASSERT_TRUE(peers_->ForgetGameQuest(kRecruitQuest));
  ASSERT_TRUE(peers_->ForgetGameQuest(kLastQuest));
  RunningDriver run;
  run.onTimeout = [] { return State(); };
  TutoStepLog log;
  run.Add("the last quest begins once the recruitment quest is done", [&](int) {
    log.Listen();
    return AtStep(kLastQuest, 0) && TutoServerQuest(*peers_, kRecruitQuest).second;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);
  EXPECT_TRUE(log.StepsOf(kRecruitQuest).empty());
  const auto [qguid, done] = TutoServerQuest(*peers_, kRecruitQuest);
  EXPECT_TRUE(done);
  EXPECT_EQ(TutoStarts(*peers_, kRecruitQuest), 1u);
  EXPECT_EQ(TutoCompletions(*peers_, qguid), 1u);
}

}  // namespace
}  // namespace tmb::app::testing
