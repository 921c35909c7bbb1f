// The tutorial's cat in the running client, played by a brand-new player from the first quest's end:
// the tutorial cat comes to the yard as a candidate and its entrance ends on a touch; its card is
// confirmed (its other buttons do nothing), its detail window opens and is closed through the guided
// button. Then the recruitment window opens in the tutorial's input: a touch on it, then only its
// confirm, which asks the cat in; the new cat is born, the edit mode is opened, the cat house is pulled
// out of the bar onto a free floor and saved, and a last word ends the quest. The server receives each
// quest's start and completion once, the cat's own quest completed once (the recruitment) and one
// placement.

#include <span>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/state_machine.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/camera.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/selectable.h"
#include "features/cat_screens/cat_detail_window.h"
#include "features/cat_screens/recruit_windows.h"
#include "features/quests/tutorial_controller.h"
#include "protocol/furniture.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/quest.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_edit_bar.h"
#include "tests/app/support/running_tutorial.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/cats/cat_candidate.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb::app::testing {
namespace {

using Tuto = TMBControllerTutorial;
constexpr int32_t kEntrance = Tuto::REQUIRE_CAT_FIRST_ENTRANCE_TUTORIAL_ID;
constexpr int32_t kRecruit = Tuto::REQUIRE_CAT_TUTORIAL_ID;
constexpr int32_t kCatQuest = 7300;  // the tutorial cat's own quest, which brings it

TEST_F(RunningClient, ANewPlayerMeetsTheTutorialCatAsksItInAndPlacesItsHouse) {
  peers_->MakeGamePlayerNew();
  // The farm's and the interior shop's quests between them are played by their own tests.
  for (int32_t quest : {Tuto::FARM_FINISHNOW_TUTORIAL_ID, Tuto::INTERIOR_SHOP_TUTORIAL_ID,
                        Tuto::REQUIRE_BUY_DECO_TUTORIAL_ID})
    ASSERT_TRUE(peers_->HoldGameQuestDone(quest));
  RunningDriver run(60 * kFramesASecond);
  run.waitForInput = false;
  run.onTimeout = [] { return TutoWhere(); };
  TutoStepLog log;
  TutoEntranceSeen entrance;
  TutoRecruitSeen recruit;
  AddFirstTutorialQuest(run, log);
  AddCatEntranceQuest(run, *peers_, entrance);
  AddRecruitmentQuest(run, *peers_, recruit);

  RoadOptions o = Options();
  o.newPlayerNickname = "새집사";
  bool recruitOutsideItsQuest = false;
  int32_t placedAt = -1;
  o.afterHouse = [&](int frame) {
    const Tuto* t = Tuto::instance();
    if (TutoShownModal<TMBUIWindowGetCatOkCancel>() && !(t && t->Current().QuestId == kRecruit))
      recruitOutsideItsQuest = true;
    if (TMBFurnitureBase* piece = house::Furnitures()->GetFurniture(kTutoCatHouse, FURNITURE_TYPE_APPLIANCE);
        piece && piece->property)
      placedAt = piece->property->map.Value();
    return run.Frame(frame);
  };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);

  EXPECT_TRUE(entrance.cardGuided) << "the card's confirm carries the pointer";
  EXPECT_TRUE(entrance.otherButtonsStay);
  EXPECT_FALSE(recruitOutsideItsQuest) << "the shaded candidate took a tap";
  EXPECT_TRUE(recruit.recruitGuided) << "the recruitment's confirm carries the pointer";
  EXPECT_TRUE(recruit.saveWaited);
  EXPECT_TRUE(recruit.savePointedAt) << "the pointer stands on the save button";
  // The detail window may open within the frame the step that waits for it would begin: its key then
  // counts for it at once, and the step is not shown.
  const std::vector<int32_t> entranceSteps = log.StepsOf(kEntrance);
  EXPECT_TRUE(entranceSteps == std::vector<int32_t>({0, 1, 2, 3, 4}) ||
              entranceSteps == std::vector<int32_t>({0, 1, 3, 4}))
      << ::testing::PrintToString(entranceSteps);
  EXPECT_EQ(log.StepsOf(kRecruit), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  for (int32_t quest : {kEntrance, kRecruit}) {
    const auto [qguid, done] = TutoServerQuest(*peers_, quest);
    EXPECT_TRUE(done) << quest;
    EXPECT_EQ(TutoStarts(*peers_, quest), 1u) << quest;
    EXPECT_EQ(TutoCompletions(*peers_, qguid), 1u) << quest;
  }
  const auto [catQuest, recruited] = TutoServerQuest(*peers_, kCatQuest);
  EXPECT_TRUE(recruited);
  EXPECT_EQ(TutoCompletions(*peers_, catQuest), 1u) << "one recruitment";
  EXPECT_EQ(peers_->GameRequests(msgid::M_ReqUpdateFurniture).size(), 1u) << "one placement";
  // The server holds the cat house where the client placed it, in a room.
  const auto house = nlohmann::json::parse(peers_->GameHouse());
  int32_t catHouseAt = 0;
  for (const auto& p : house["pieces"])
    if (p["guid"] == kTutoCatHouse) catHouseAt = p["map"].get<int32_t>();
  EXPECT_NE(catHouseAt, 0) << "out of the inventory";
  EXPECT_EQ(catHouseAt, placedAt) << "where the client placed it";
}

}  // namespace
}  // namespace tmb::app::testing
