// The farm and shop tutorial quests in the running client, played as a player plays them. A player
// whose vegetable patch was left working takes the farm quest up again at the patch, ticks the working
// slot (the other slot's tick does nothing), finishes it now for a gem and harvests it, and the last
// quest ends the tutorial in normal play. The interior shop's quest points at the shop and its lit
// sign, and a tap beside the shop does nothing. A new player goes on from there to the flower pot's
// quest: the pot's card, its purchase, the edit mode's save. The server is asked once to start and once
// to complete each quest played.

#include <algorithm>
#include <span>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "features/quests/tutorial_controller.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/quest.tmb.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_shops.h"
#include "tests/app/support/running_tutorial.h"
#include "ui/hud/farm_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/quest_reward_window.h"
#include "world/base/utility_objects.h"
#include "world/furniture/farm.h"
#include "world/house/furniture_base.h"

namespace tmb::app::testing {
namespace {

using TsTuto = TMBControllerTutorial;
constexpr int32_t kTsFarmQuest = TsTuto::FARM_FINISHNOW_TUTORIAL_ID,
                  kTsShopQuest = TsTuto::INTERIOR_SHOP_TUTORIAL_ID,
                  kTsPotQuest = TsTuto::REQUIRE_BUY_DECO_TUTORIAL_ID, kTsLastQuest = TsTuto::LAST_TUTORIAL_ID;

// One tap at (x, y) and 30 frames to see that it changed nothing; `still` is asked at the end.
struct TsMissedTap {
  int at = -1;
  bool held = false;
  bool Frame(RunningDriver& run, int frame, float x, float y, const std::function<bool()>& still) {
    const int now = run.Since(frame);
    if (at < 0) {
      at = now;
      TutoTapAt(6, x, y);
      return false;
    }
    if (now == at + 2) TouchUp(6);
    if (now < at + 30) return false;
    held = still();
    return true;
  }
};

// Each quest done on the server, asked for once and completed once.
void TsExpectPlayedOnce(LocalPeers& peers, std::initializer_list<int32_t> quests) {
  const auto state = nlohmann::json::parse(peers.GameQuests());
  for (int32_t quest : quests) {
    const nlohmann::json* q = ServerQuest(state, quest);
    ASSERT_NE(q, nullptr) << quest;
    EXPECT_EQ((*q)["complete"], "Y") << quest;
    EXPECT_EQ(TutoStarts(peers, quest), 1u) << quest;
    EXPECT_EQ(TutoCompletions(peers, (*q)["qguid"].get<int64_t>()), 1u) << quest;
  }
}

struct TsStepLog : TMBSubscriber {
  std::vector<std::pair<int32_t, int32_t>> begun;
  bool listening = false;
  void Begun(int32_t quest, int32_t step) {
    if (begun.empty() || begun.back() != std::make_pair(quest, step)) begun.emplace_back(quest, step);
  }
  void Listen() {
    if (listening) return;
    listening = true;
    TMBGlobalBinder::instance()->router()->evt_TutorialStarted.Register({this, &TsStepLog::Begun});
  }
  std::vector<int32_t> Steps(int32_t quest) const {
    std::vector<int32_t> out;
    for (const auto& [q, s] : begun)
      if (q == quest && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    return out;
  }
};

TMBUIFarmMenu* TsFarmMenu() {
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  TMBKilnUINavigation* active = hub && hub->GlobalPanel() ? hub->GlobalPanel()->ActivePanel() : nullptr;
  return active ? active->GetComponent<TMBUIFarmMenu>() : nullptr;
}

TMBUIFarmSlotButton* TsSlotButton(TMBUIFarmMenu* menu, size_t i) {
  if (!menu || i >= menu->slotButtons.size() || !menu->slotButtons[i]) return nullptr;
  return menu->slotButtons[i]->GetComponent<TMBUIFarmSlotButton>();
}

TMBKilnUIMessageWindow* TsMessageWindow() {
  TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
  engine::SceneObject* w = m ? m->ActiveWindow() : nullptr;
  return w ? w->GetComponent<TMBKilnUIMessageWindow>() : nullptr;
}

// Presses `press` every 20 frames from the third on, until `moved` holds.
bool TsPressUntil(RunningDriver& run, int frame, bool moved, const std::function<void()>& press) {
  if (moved) return true;
  if (run.Since(frame) % 20 == 3) press();
  return false;
}

// The sample player left the vegetable patch working in both its slots; the farm quest was left
// under way. It resumes where the patch's state says (the patch again, for finishing now), and plays
// to the harvest; then the last quest ends the tutorial.
TEST_F(RunningClient, TheFarmTutorialResumesAtThePatchsWorkAndFinishesItNowThroughItsMenu) {
  ASSERT_TRUE(peers_->ForgetGameQuest(kTsFarmQuest));
  ASSERT_TRUE(peers_->ForgetGameQuest(kTsLastQuest));
  RunningDriver run;
  run.onTimeout = [] { return TutoState(); };
  TsStepLog log;
  bool darkAtEnd = true;
  TMBFurnitureFarm* patch = nullptr;
  TsMissedTap missed;
  bool menuStayedShut = false, otherSlotIgnored = false, allowedFirstSlot = false;
  auto release = [](int) {
    TouchUp(3);
    return true;
  };
  // A slow start may have begun the first step before the log listens.
  bool firstBegunUnheard = false;
  run.Add("the farm quest takes up the patch's work", [&](int) {
    if (!log.listening) firstBegunUnheard = TutoAtStep(kTsFarmQuest, 4);
    log.Listen();
    patch = TutoPatch();
    return patch && TutoAtStep(kTsFarmQuest, 4);
  });
  run.Add("a touch away from the patch does nothing", [&](int frame) {
    return missed.Frame(run, frame, 0.05f, 0.5f, [] { return TutoAtStep(kTsFarmQuest, 4) && !TsFarmMenu(); });
  });
  run.Add("a touch on the patch opens its menu", [&](int frame) {
    if (TutoAtStep(kTsFarmQuest, 5)) return release(frame);
    if (run.Since(frame) % 20 == 1) TouchFarm(patch);
    if (run.Since(frame) % 20 == 3) TouchUp(3);
    return false;
  });
  run.Add("the second slot's tick does nothing, the first one's moves on", [&](int frame) {
    TMBUIFarmMenu* menu = TsFarmMenu();
    TMBUIFarmSlotButton* first = TsSlotButton(menu, 0);
    TMBUIFarmSlotButton* second = TsSlotButton(menu, 1);
    if (!first || !second || !first->UseCheckButton() || run.Since(frame) < 3) return false;
    if (!otherSlotIgnored) {
      PressButton(second->CheckButton.get());
      otherSlotIgnored = !second->checkSelected && TutoAtStep(kTsFarmQuest, 5);
      const TsTuto* t = TsTuto::instance();
      allowedFirstSlot = t && t->AllowsFarmControl(first->CheckButton.get()) &&
                         !t->AllowsFarmControl(second->CheckButton.get());
      if (!otherSlotIgnored) return true;
    }
    return TsPressUntil(run, frame, TutoAtStep(kTsFarmQuest, 6),
                        [&] { PressButton(first->CheckButton.get()); });
  });
  run.Add("finish now", [&](int frame) {
    TMBUIFarmMenu* menu = TsFarmMenu();
    return TsPressUntil(run, frame, TutoAtStep(kTsFarmQuest, 7), [&] {
      if (menu) PressButton(menu->ImmediateDoneButton());
    });
  });
  run.Add("the question is confirmed", [&](int frame) {
    return TsPressUntil(run, frame, TutoAtStep(kTsFarmQuest, 8), [&] {
      if (TMBKilnUIMessageWindow* w = TsMessageWindow(); w && w->ConfirmControl())
        w->ConfirmControl()->Press();
    });
  });
  run.Add("the patch is done",
          [&](int) { return patch->DoesExistRewardWorkDoneSlot() && !patch->isDonTouchMe; });
  run.Add("a touch on the patch harvests it", [&](int frame) {
    if (TutoAtStep(kTsFarmQuest, 9)) return release(frame);
    // One harvest only: a touch as it lands would meet the last word's key before its text is up.
    const bool asked = !peers_->GameRequests(msgid::M_ReqRewardFarm).empty();
    if (!asked && patch->DoesExistRewardWorkDoneSlot() && run.Since(frame) % 30 == 3) TouchFarm(patch);
    if (run.Since(frame) % 30 == 5) TouchUp(3);
    return false;
  });
  // The harvest completes this week's carrot achievement: its reward waits for the tutorial's end, since
  // over a step its window would take no input and cover what the step points at.
  bool rewardOverTheTutorial = false;
  auto rewardOverAStep = [] {
    const TsTuto* t = TsTuto::instance();
    return t && t->Current().QuestId != 0 && TsMessageWindow() &&
           TsMessageWindow()->GetComponent<TMBUIWindowQuestReward>();
  };
  run.Add("the last word shows", [&](int) {
    const std::vector<int32_t> begun = log.Steps(kTsFarmQuest);
    return std::find(begun.begin(), begun.end(), 9) != begun.end();
  });
  run.Add("a touch ends the quest and the last one begins", [&](int frame) {
    rewardOverTheTutorial |= rewardOverAStep();
    return TutoTapUntil(run, frame, TutoAtStep(kTsLastQuest, 0));
  });
  run.Add("a touch on its farewell ends the tutorial", [&](int frame) {
    rewardOverTheTutorial |= rewardOverAStep();
    if (!TutoTapUntil(run, frame, !TsTuto::instance())) return false;
    darkAtEnd = TMBDarkPlane::Instance() && TMBDarkPlane::Instance()->IsEnabled();
    return true;
  });
  run.Add("the achievement's reward shows once the tutorial is over", [&](int) {
    return TsMessageWindow() && TsMessageWindow()->GetComponent<TMBUIWindowQuestReward>();
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);

  menuStayedShut = missed.held;
  EXPECT_TRUE(menuStayedShut) << "the step stays and no menu opens";
  EXPECT_TRUE(otherSlotIgnored) << "only the slot the step points at takes the tick";
  EXPECT_TRUE(allowedFirstSlot);
  // The quest came back at the patch, not at its first step, and went on in order.
  const std::vector<int32_t> begun = log.Steps(kTsFarmQuest);
  EXPECT_TRUE(begun == std::vector<int32_t>({4, 5, 6, 7, 8, 9}) ||
              (firstBegunUnheard && begun == std::vector<int32_t>({5, 6, 7, 8, 9})))
      << ::testing::PrintToString(begun);
  TsExpectPlayedOnce(*peers_, {kTsFarmQuest, kTsLastQuest});
  // The finish-now went out once, and no production start was asked for.
  EXPECT_EQ(peers_->GameRequests(msgid::M_ReqUpdateFarm).size(), 1u);
  EXPECT_EQ(peers_->GameRequests(msgid::M_ReqWorkFarm).size(), 0u);
  EXPECT_FALSE(TsTuto::ShouldRestrictHud());
  EXPECT_FALSE(darkAtEnd) << "the house is in normal play";
  EXPECT_FALSE(rewardOverTheTutorial);
}

// The interior shop's quest: a word that a touch moves on, then the shop as the step's target, its
// sign lit above the dark with one box and touch relay of its own. A tap beside the shop meets the dark
// plane and opens nothing (the pig cat's sign stands there, unlit); a tap on the lit sign opens the
// shop and completes the quest. The server was asked once to start it and once to complete it.
TEST_F(RunningShops, TheShopTutorialOpensTheShopFromItsLitSignAndATapBesideItDoesNothing) {
  for (int32_t quest : {kTsShopQuest, kTsPotQuest, kTsLastQuest}) ASSERT_TRUE(peers_->ForgetGameQuest(quest));
  RunningDriver run;
  run.onTimeout = [] { return TutoState(); };
  TsStepLog log;
  bool shopIsTheTarget = false, signLit = false, restricted = false;
  TsMissedTap missed;
  size_t signBoxes = 0;
  engine::SceneObject* sign = nullptr;
  // A slow start may have begun the first step before the log listens.
  bool firstBegunUnheard = false;
  run.Add("the shop quest begins on its word", [&](int) {
    if (!log.listening) firstBegunUnheard = TutoAtStep(kTsShopQuest, 0);
    log.Listen();
    return TutoAtStep(kTsShopQuest, 0) && ShopBuilding();
  });
  run.Add("a touch moves it on to the shop",
          [&](int frame) { return TutoTapUntil(run, frame, TutoAtStep(kTsShopQuest, 1)); });
  run.Add("the shop is the step's target", [&](int) {
    TMBStaticObject* shop = TMBStaticObject::Get(TMBStaticObject::Types::InteriorShop);
    const TsTuto* t = TsTuto::instance();
    if (!shop || !t || t->WorldInputTarget() != &shop->object()) return false;
    sign = shop->object().FindChild("TMBUIShopSign");
    shopIsTheTarget = t->ArrowTarget() == &shop->object() && t->ShopSignCollider() != nullptr;
    signLit = sign && sign->GetComponent<TMBDarkPlaneHighlight>() != nullptr;
    signBoxes = sign ? sign->GetComponents<engine::BoxCollider>().size() : 0;
    restricted = TsTuto::ShouldRestrictHud();
    LookAt(*ShopBuilding());
    return sign != nullptr;
  });
  run.Add("a touch beside the shop does nothing", [&](int frame) {
    return missed.Frame(run, frame, 0.05f, 0.5f, [] {
      return TutoAtStep(kTsShopQuest, 1) && !ShopShown() && TMBKilnUI::OpenModalCount() == 0;
    });
  });
  int downAt = -1;
  run.Add("a tap on the lit sign opens the shop",
          [&](int frame) { return TapBuildingUntil(run, frame, downAt, sign, ShopShown() != nullptr); });
  run.Add("the shop quest is done", [&](int) {
    const auto state = nlohmann::json::parse(peers_->GameQuests());
    const nlohmann::json* shop = ServerQuest(state, kTsShopQuest);
    return shop && (*shop)["complete"] == "Y";
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);

  EXPECT_TRUE(shopIsTheTarget) << "the shop takes the touch through the dark";
  EXPECT_TRUE(signLit);
  EXPECT_EQ(signBoxes, 1u) << "the step begun again adds no second box to the sign";
  EXPECT_TRUE(missed.held) << "the step stays, and neither the shop nor another window opens";
  const std::vector<int32_t> begun = log.Steps(kTsShopQuest);
  EXPECT_TRUE(begun == std::vector<int32_t>({0, 1}) ||
              (firstBegunUnheard && begun == std::vector<int32_t>({1})))
      << ::testing::PrintToString(begun);
  TsExpectPlayedOnce(*peers_, {kTsShopQuest});
  EXPECT_TRUE(restricted) << "the HUD follows the tutorial while its quest runs";
}

// A new player, past the farm, opens the shop from its lit sign and goes on to the flower pot's quest,
// which the popup queue takes up, closing the shop: a word, the pointer on the shop again and its lit
// sign tapped, then on the pot's card (another card's tap does nothing), on the purchase's confirm (its
// cancel does nothing) and on the edit bar's save (a tap beside it does nothing), and a last word. The server
// receives the quest's start, the pot's purchase, the pot's placement and the quest's completion once each,
// and holds the pot placed.
TEST_F(RunningShops, ANewPlayerBuysTheFlowerPotInTheShopAndSavesItsPlacement) {
  peers_->MakeGamePlayerNew();
  for (int32_t quest :
       {TsTuto::FIRST_TUTORIAL_ID, TsTuto::REQUIRE_CAT_FIRST_ENTRANCE_TUTORIAL_ID, kTsFarmQuest})
    ASSERT_TRUE(peers_->HoldGameQuestDone(quest));
  RunningDriver run(60 * kFramesASecond);
  run.waitForInput = false;
  run.onTimeout = [] { return TutoState(); };
  TsStepLog log;
  engine::SceneObject* sign = nullptr;
  run.Add("the shop quest begins on its word", [&](int) {
    log.Listen();
    return TutoAtStep(kTsShopQuest, 0) && ShopBuilding();
  });
  run.Add("a touch moves it on to the shop",
          [&](int frame) { return TutoTapUntil(run, frame, TutoAtStep(kTsShopQuest, 1)); });
  run.Add("the shop's sign is lit", [&](int) {
    TMBStaticObject* shop = TMBStaticObject::Get(TMBStaticObject::Types::InteriorShop);
    sign = shop ? shop->object().FindChild("TMBUIShopSign") : nullptr;
    return sign && TsTuto::instance() && TsTuto::instance()->ShopSignCollider();
  });
  int downAt = -1;
  run.Add("a tap on the lit sign opens the shop",
          [&](int frame) { return TapBuildingUntil(run, frame, downAt, sign, ShopShown() != nullptr); });
  const std::shared_ptr<FlowerPotPlay> pot = PlayFlowerPotTutorial(run, *peers_);
  RoadOptions o = Options();
  o.newPlayerNickname = "새집사";
  o.afterHouse = [&](int frame) { return run.Frame(frame); };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);

  EXPECT_TRUE(pot->cardPointed) << "the pointer stands on the pot's card";
  EXPECT_TRUE(pot->otherCardIgnored);
  EXPECT_TRUE(pot->shadeFramedThePot) << "the shop's shade leaves the pot's card open";
  EXPECT_TRUE(pot->confirmPointed) << "the pointer stands on the purchase's confirm";
  EXPECT_TRUE(pot->cancelIgnored);
  EXPECT_TRUE(pot->savePointed) << "the pointer stands on the edit bar's save";
  EXPECT_TRUE(pot->besideSaveIgnored);
  EXPECT_TRUE(pot->boughtThePot);
  EXPECT_TRUE(pot->shopClosedByQueue) << "the queue closes the windows as it takes the quest up";
  EXPECT_TRUE(pot->signPointed) << "the pointer stands on the shop again";
  EXPECT_EQ(log.Steps(kTsPotQuest), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  TsExpectPlayedOnce(*peers_, {kTsShopQuest, kTsPotQuest});
  EXPECT_EQ(peers_->GameRequests(msgid::M_ReqBuyItem).size(), 1u) << "one purchase";
  EXPECT_EQ(peers_->GameRequests(msgid::M_ReqUpdateFurniture).size(), 1u) << "one placement sent";
  EXPECT_TRUE(pot->editModeClosed) << "the save closes the edit mode";
  const auto house = nlohmann::json::parse(peers_->GameHouse());
  std::vector<int32_t> placedPots;
  for (const auto& p : house["pieces"])
    if (p["item"] == TsTuto::REQUIRE_DECO_ID && p["map"].get<int32_t>() != 0)
      placedPots.push_back(p["map"].get<int32_t>());
  EXPECT_EQ(placedPots.size(), 1u) << "the server holds one pot in a room";
  EXPECT_EQ(placedPots, pot->potMaps) << "where the client placed it";
}

}  // namespace
}  // namespace tmb::app::testing
