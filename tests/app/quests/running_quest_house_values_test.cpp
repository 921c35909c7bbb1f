// A quest that counts what the house wears, through the running client against the loopback server:
// the player takes up "dress the roof in the bought theme" in an earlier session, puts the spare roof
// theme on room 2 through the edit mode's bar and saves; the step then holds for the client's quest
// variables and for the server's own count of the house, which takes the step and the completion and
// pays the reward.

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/state_machine.h"
#include "data/state/user_info.h"
#include "engine/camera.h"
#include "engine/transform.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_variables.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_edit_bar.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/hud/navigation.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb::app::testing {
namespace {

constexpr int32_t kRoofQuest = 2000105, kQuestSpareRoof = 7000003, kQuestWinterSet = 2;

TEST_F(RunningClient, ARoomDressedInTheBoughtRoofThemeCompletesTheQuestThatCountsIt) {
  ASSERT_EQ(peers_->StartGameQuest(kRoofQuest), 1);
  RunningDriver run(60 * kFramesASecond);
  int32_t roofsBefore = 0, roofsAfter = 0, setBefore = 0, moneyBefore = 0, moneyAfter = 0;
  bool stepOpenBefore = false;
  nlohmann::json done;
  auto flags = [] { return TMBGlobalBinder::instance()->State(); };
  auto quests = [] { return TMBGlobalBinder::instance()->QuestContext(); };
  auto variables = [] { return TMBGlobalBinder::instance()->QuestVariables(); };

  run.Add("the quest runs, its step open", [&](int) {
    if (!quests()->IsNowDoing(kRoofQuest) || !variables()->UpdateGlobalVars()) return false;
    roofsBefore = variables()->GetGlobal("DeployRoofTheme", std::to_string(kQuestSpareRoof));
    setBefore = variables()->GetGlobal("SetItemCount", std::to_string(kQuestWinterSet));
    const nlohmann::json state = nlohmann::json::parse(peers_->GameQuests());
    const nlohmann::json* q = ServerQuest(state, kRoofQuest);
    stepOpenBefore = q && q->at("components").at(0).at("complete") == "N";
    moneyBefore = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Money();
    return true;
  });
  AddEditModeOpening(run);
  run.Add("the theme tab", [&](int frame) {
    if (!flags()->IsDeploymentMode || !EditBar() || run.Since(frame) < 3) return false;
    return PressButton(EditBar()->TabTheme->object_ptr());
  });
  AddRoofThemeDrop(run, kQuestSpareRoof, 2);
  run.Add("save",
          [&](int frame) { return run.Since(frame) >= 3 && PressButton(EditBar()->saveButton.get()); });
  run.Add("the quest completes on both sides", [&](int) {
    if (flags()->IsDeploymentMode || !quests()->IsCompleted(kRoofQuest)) return false;
    done = nlohmann::json::parse(peers_->GameQuests());
    const nlohmann::json* q = ServerQuest(done, kRoofQuest);
    if (!q || q->at("complete") != "Y") return false;
    if (!variables()->UpdateGlobalVars()) return false;
    roofsAfter = variables()->GetGlobal("DeployRoofTheme", std::to_string(kQuestSpareRoof));
    return true;
  });
  run.Add("the reward lands", [&](int) {
    moneyAfter = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Money();
    return moneyAfter == done["money"].get<int32_t>();
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(stepOpenBefore);
  EXPECT_EQ(roofsBefore, kQuestUndefinedValue) << "no room wore the theme";
  EXPECT_GE(setBefore, 1) << "the spare roof piece is of the winter set";
  EXPECT_EQ(roofsAfter, 1);
  const nlohmann::json* q = ServerQuest(done, kRoofQuest);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->at("components").at(0).at("complete"), "Y");
  EXPECT_EQ(moneyAfter, moneyBefore + 20) << "the file's reward";
}

}  // namespace
}  // namespace tmb::app::testing
