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
#include "tests/app/running_client.h"
#include "tests/app/running_driver.h"
#include "tests/app/running_edit_bar.h"
#include "tests/app/running_tutorial.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/windows/modal_window_controller.h"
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
constexpr int32_t kCatId = Tuto::REQUIRE_CAT_ID;
constexpr int32_t kCatQuest = 7300;  // the tutorial cat's own quest, which brings it
constexpr int64_t kCatHouse = 6953;  // the cat house the new player keeps in the inventory

template <class W>
W* ShownModal() {
  TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
  engine::SceneObject* active = m ? m->ActiveWindow() : nullptr;
  W* w = active && active->active_in_hierarchy() ? active->GetComponent<W>() : nullptr;
  return w && !w->Closing() ? w : nullptr;
}

TMBCatCandidate* TutorialCandidate() {
  for (TMBCatCandidate* c : TMBCatCandidate::Candidates())
    if (c->Property() && c->Property()->catId == kCatId) return c;
  return nullptr;
}

TMBCatAI* TutorialCat() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
  if (!cats) return nullptr;
  for (TMBCatAI* c : cats->Cats())
    if (TMBCatAI::IsLive(c) && c->property && c->property->catId == kCatId) return c;
  return nullptr;
}

std::string Where() {
  TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
  engine::SceneObject* active = m ? m->ActiveWindow() : nullptr;
  return TutoState() + "; window " + (active ? active->name() : std::string("none")) + "; candidate " +
         std::to_string(TutorialCandidate() != nullptr) + "; cat " + std::to_string(TutorialCat() != nullptr);
}

TEST_F(RunningClient, ANewPlayerMeetsTheTutorialCatAsksItInAndPlacesItsHouse) {
  peers_->MakeGamePlayerNew();
  // The farm's and the interior shop's quests between them are played by their own tests.
  for (int32_t quest : {Tuto::FARM_FINISHNOW_TUTORIAL_ID, Tuto::INTERIOR_SHOP_TUTORIAL_ID,
                        Tuto::REQUIRE_BUY_DECO_TUTORIAL_ID})
    ASSERT_TRUE(peers_->HoldGameQuestDone(quest));
  RunningDriver run(std::chrono::seconds(60));
  run.waitForInput = false;
  run.onTimeout = [] { return Where(); };
  TutoStepLog log;
  AddFirstTutorialQuest(run, log);

  // ---- the first entrance ----
  run.Add("the tutorial cat enters the yard", [&](int) {
    TMBCatCandidate* c = TutorialCandidate();
    return TutoAtStep(kEntrance, 0) && c && c->_uiCatDialogBalloon.get();
  });
  run.Add("a touch ends its entrance",
          [&](int frame) { return TutoTapUntil(run, frame, TutoAtStep(kEntrance, 1), 0.5f, 0.5f); });
  bool cardGuided = false, otherButtonsStay = false;
  int pressedAt = -1;
  run.Add("its card's other buttons do nothing", [&](int frame) {
    TMBUIWindowNewCat* card = ShownModal<TMBUIWindowNewCat>();
    if (!card) return false;
    cardGuided = card->ShowsTutorialPointer();
    if (pressedAt < 0) {
      for (engine::ui::Button* b : {card->CancelControl(), card->CloseControl(), card->BackdropControl()})
        if (b && b->object().active_in_hierarchy() && b->interactable()) b->Press();
      pressedAt = run.Since(frame);
      return false;
    }
    if (run.Since(frame) < pressedAt + 10) return false;
    otherButtonsStay = TutoAtStep(kEntrance, 1) && ShownModal<TMBUIWindowNewCat>() == card;
    return true;
  });
  run.Add("its card is confirmed and the cat's detail window opens", [&](int) {
    if (TutoAtStep(kEntrance, 3) && ShownModal<TMBUIWindowCatDetailInfo>()) return true;
    if (TMBUIWindowNewCat* card = ShownModal<TMBUIWindowNewCat>()) PressShown(card->ConfirmControl());
    return false;
  });
  run.Add("the guided button closes the detail window", [&](int) {
    if (TutoAtStep(kEntrance, 4) && !ShownModal<TMBUIWindowCatDetailInfo>()) return true;
    if (TMBUIWindowCatDetailInfo* w = ShownModal<TMBUIWindowCatDetailInfo>()) PressShown(w->CancelControl());
    return false;
  });
  // The candidate wanders in the shade now: a tap on it is the step's touch and opens nothing of its own.
  int tapAt = -1;
  run.Add("a tap on the shaded candidate ends the entrance quest", [&](int frame) {
    if (TutoServerQuest(*peers_, kEntrance).second) {
      TouchUp(6);
      return true;
    }
    TMBCatCandidate* c = TutorialCandidate();
    engine::Camera* cam = engine::Camera::Main();
    if (tapAt >= 0 && run.Since(frame) == tapAt + 2) TouchUp(6);
    if (!c || !cam || (tapAt >= 0 && run.Since(frame) < tapAt + 30)) return false;
    const engine::Vector3 p =
        cam->WorldToScreenPoint(c->transform().position() + engine::Vector3(0, 0.5f, 0));
    TouchDown(6, {p.x, p.y});
    tapAt = run.Since(frame);
    return false;
  });

  // ---- the recruitment ----
  bool recruitGuided = false;
  run.Add("the recruitment window opens on the recruitment quest's guide", [&](int) {
    TMBUIWindowGetCatOkCancel* w = ShownModal<TMBUIWindowGetCatOkCancel>();
    return w && w->catId == kCatId && TutoAtStep(kRecruit, 1);
  });
  run.Add("a touch on it moves on to its confirm", [&](int) {
    TMBUIWindowGetCatOkCancel* w = ShownModal<TMBUIWindowGetCatOkCancel>();
    if (TutoAtStep(kRecruit, 2)) return true;
    if (w) PressShown(w->BackdropControl());
    return false;
  });
  run.Add("its confirm asks the cat in", [&](int) {
    if (TMBUIWindowGetCatOkCancel* w = ShownModal<TMBUIWindowGetCatOkCancel>()) {
      recruitGuided |= w->ShowsTutorialPointer();
      PressShown(w->ConfirmControl());
    }
    return TutoAtStep(kRecruit, 3) && TutorialCat();
  });
  // The newcomer's balloon takes a tap; its house then comes out of the inventory into the edit mode.
  run.Add("a tap on the newcomer's balloon lets it in",
          [&](int frame) { return TutoTapUntil(run, frame, !TutoAtStep(kRecruit, 3), 0.5f, 0.5f); });
  auto flags = [] { return TMBGlobalBinder::instance()->State(); };
  run.Add("the cat house comes out in the edit mode", [&](int) {
    TMBFurnitureBase* piece = house::Furnitures()->GetFurniture(kCatHouse, FURNITURE_TYPE_APPLIANCE);
    return TutoAtStep(kRecruit, 5) && flags()->IsDeploymentMode && piece;
  });
  run.Add("a touch moves on from its talk to its placement",
          [&](int frame) { return TutoTapUntil(run, frame, TutoAtStep(kRecruit, 6), 0.5f, 0.5f); });
  int missedAt = -1;
  bool saveWaited = false;
  run.Add("a touch beside the save button does nothing", [&](int frame) {
    if (missedAt < 0) {
      TutoTapAt(6, 0.5f, 0.5f);
      missedAt = run.Since(frame);
      return false;
    }
    if (run.Since(frame) == missedAt + 2) TouchUp(6);
    if (run.Since(frame) < missedAt + 30) return false;
    saveWaited = TutoAtStep(kRecruit, 6) && flags()->IsDeploymentMode;
    return true;
  });
  bool savePointedAt = false;
  run.Add("save", [&](int frame) {
    TMBUIDeploymentInventory* bar = EditBar();
    if (run.Since(frame) < 3 || !bar || !bar->saveButton) return false;
    const Tuto* t = Tuto::instance();
    savePointedAt = t && t->ArrowTarget() == bar->saveButton.get();
    return PressButton(bar->saveButton.get());
  });
  run.Add("the save moves on to the last word", [&](int) {
    return TutoAtStep(kRecruit, 7) && !flags()->IsDeploymentMode && !flags()->IsUpdatingMap;
  });
  run.Add("a touch ends the recruitment quest", [&](int frame) {
    return TutoTapUntil(run, frame, TutoServerQuest(*peers_, kRecruit).second, 0.5f, 0.5f);
  });

  RoadOptions o = Options();
  o.newPlayerNickname = "새집사";
  bool recruitOutsideItsQuest = false;
  int32_t placedAt = -1;
  o.afterHouse = [&](int frame) {
    const Tuto* t = Tuto::instance();
    if (ShownModal<TMBUIWindowGetCatOkCancel>() && !(t && t->Current().QuestId == kRecruit))
      recruitOutsideItsQuest = true;
    if (TMBFurnitureBase* piece = house::Furnitures()->GetFurniture(kCatHouse, FURNITURE_TYPE_APPLIANCE);
        piece && piece->property)
      placedAt = piece->property->map.Value();
    return run.Frame(frame);
  };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);

  EXPECT_TRUE(cardGuided) << "the card's confirm carries the pointer";
  EXPECT_TRUE(otherButtonsStay);
  EXPECT_FALSE(recruitOutsideItsQuest) << "the shaded candidate took a tap";
  EXPECT_TRUE(recruitGuided) << "the recruitment's confirm carries the pointer";
  EXPECT_TRUE(saveWaited);
  EXPECT_TRUE(savePointedAt) << "the pointer stands on the save button";
  // The detail window may open within the frame the step that waits for it would begin: its key then
  // counts for it at once, and the step is not shown.
  const std::vector<int32_t> entrance = log.StepsOf(kEntrance);
  EXPECT_TRUE(entrance == std::vector<int32_t>({0, 1, 2, 3, 4}) ||
              entrance == std::vector<int32_t>({0, 1, 3, 4}))
      << ::testing::PrintToString(entrance);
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
    if (p["guid"] == kCatHouse) catHouseAt = p["map"].get<int32_t>();
  EXPECT_NE(catHouseAt, 0) << "out of the inventory";
  EXPECT_EQ(catHouseAt, placedAt) << "where the client placed it";
}

}  // namespace
}  // namespace tmb::app::testing
