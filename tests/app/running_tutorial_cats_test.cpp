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
#include "tests/app/running_cats.h"
#include "tests/app/running_client.h"
#include "tests/app/running_driver.h"
#include "tests/app/running_tutorial.h"
#include "ui/hud/cat_menu.h"
#include "ui/windows/catalog_spotlight.h"
#include "ui/windows/full_screen_window.h"
#include "ui/windows/message_window.h"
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
  return t && t->Current().QuestId == quest && t->Current().ComponentNo == step && !t->Current().Completed();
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

TMBUIFSWindowCatHobby* HobbyWindow() {
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* o = windows ? windows->ActiveWindow() : nullptr;
  return o && o->active_in_hierarchy() ? o->GetComponent<TMBUIFSWindowCatHobby>() : nullptr;
}

TMBUIWindowOKCancel* Question() {
  for (auto* q : engine::Runtime::Current()->FindObjectsOfType<TMBUIWindowOKCancel>(false))
    if (q->object().active_in_hierarchy()) return q;
  return nullptr;
}

// A tap on 나비 every 30 frames, where it stands (or on the piece it works at) until `moved` holds.
bool TapNabiUntil(RunningDriver& run, int frame, bool moved) {
  if (moved) {
    TouchUp(6);
    return true;
  }
  const int since = (run.Since(frame) - 1) % 30;
  if (since == 2) TouchUp(6);
  if (since != 0) return false;
  TMBCatAI* cat = Nabi();
  if (!cat) return false;
  if (TMBFurnitureBase* piece = cat->workingFurniture.get();
      piece && cat->property && cat->property->IsWorking() && cat->moveDirection == engine::Vector3()) {
    // The cat stands in front of the piece it works at, where the pointer shows it: the tap lands
    // on the cat there, or on the piece beside it.
    engine::BoxCollider* box = piece->deployCollider();
    engine::Camera* cam = engine::Camera::Main();
    if (!box || !cam) return false;
    const engine::Vector3 at = cam->WorldToScreenPoint(box->transform().TransformPoint(box->center()));
    if (at.x < 40 || at.x > cam->pixel_width() - 40 || at.y < 40 || at.y > cam->pixel_height() - 40)
      LookAt(piece->object(), 1);
    else
      TouchDown(6, {at.x, at.y});
  } else if (const std::optional<engine::Vector3> p = CatMenuTapPoint(cat)) {
    TouchDown(6, {p->x, p->y});
  } else if (engine::Camera* cam = engine::Camera::Main(); cam && cat->moveDirection == engine::Vector3()) {
    // A cat held still for the step (no action of its own) is tapped where it stands.
    const engine::Vector3 p =
        cam->WorldToScreenPoint(cat->transform().position() + engine::Vector3(0, 0.8f, 0));
    TouchDown(6, {p.x, p.y});
  }
  return false;
}

TEST_F(RunningClient, APlayerGivesTheFirstCatAHobbyAndFinishesItAtOnce) {
  // The earlier tutorial quests are done and the cat house placed; 나비's last order was collected.
  ASSERT_EQ(peers_->RewardGameCat(kNabi), 1);
  ASSERT_TRUE(peers_->ForgetGameQuest(kHobbyQuest));
  ASSERT_TRUE(peers_->ForgetGameQuest(kLastQuest));
  RunningDriver run(std::chrono::seconds(60));
  run.onTimeout = [] { return State(); };
  TutoStepLog log;
  bool nabiPointedAt = false, nabiHeld = false, hobbyPointedAt = false, orderPointedAt = false;
  bool stayedOnMissedTap = false, otherRowLocked = false, restricted = false;
  bool triedOther = false, otherChecked = false, talkAboveWindow = false, otherRowShut = false,
       shadeAroundOrder = false;
  // A slow start may have begun the first step before the log listens.
  bool firstBegunUnheard = false;
  run.Add("the hobby quest begins", [&](int) {
    if (!log.listening) firstBegunUnheard = AtStep(kHobbyQuest, 0);
    log.Listen();
    return AtStep(kHobbyQuest, 0);
  });
  run.Add("a touch moves it on to the cat", [&](int frame) {
    restricted = Tuto::ShouldRestrictHud();
    return TutoTapUntil(run, frame, AtStep(kHobbyQuest, 1), 0.5f, 0.5f);
  });
  int missedAt = -1;
  run.Add("a touch beside the cat does nothing", [&](int frame) {
    const Tuto* t = Tuto::instance();
    TMBCatAI* nabi = Nabi();
    nabiPointedAt = t && nabi && t->ArrowTarget() == &nabi->object();
    nabiHeld = nabi && nabi->GetComponent<TMBCatTutorial>() != nullptr;
    if (missedAt < 0) {
      TutoTapAt(6, 0.05f, 0.3f);
      missedAt = frame;
      return false;
    }
    if (frame == missedAt + 2) TouchUp(6);
    if (frame < missedAt + 30) return false;
    stayedOnMissedTap = AtStep(kHobbyQuest, 1) && !OpenedCatMenu();
    return true;
  });
  run.Add("a touch on the cat opens its menu",
          [&](int frame) { return TapNabiUntil(run, frame, AtStep(kHobbyQuest, 2) && OpenedCatMenu()); });
  run.Add("the menu's hobby control opens the hobby window", [&](int) {
    TMBUICatMenu* menu = OpenedCatMenu();
    if (AtStep(kHobbyQuest, 3) && HobbyWindow()) return true;
    if (!menu || !menu->HobbyControl || HobbyWindow()) return false;
    hobbyPointedAt = Tuto::instance()->ArrowTarget() == menu->HobbyControl.get();
    PressButton(menu->HobbyControl.get());
    return false;
  });
  run.Add("only the first hobby takes a press, and it sets the cat to work", [&](int) {
    TMBUIFSWindowCatHobby* w = HobbyWindow();
    if (AtStep(kHobbyQuest, 4)) return true;
    if (!w || w->orderButtons.size() < 2 || !w->HobbyOrderControl) return false;
    orderPointedAt = Tuto::instance()->ArrowTarget() == w->HobbyOrderControl.get();
    // The talk box stands on its overlay above the window, and the other hobbies take no press.
    const TMBUITutorialViewLoader* view = Tuto::instance()->View();
    talkAboveWindow = view && view->catalogOverlay.get() != nullptr;
    otherRowShut = !w->orderButtons[1]->interactable() && w->orderButtons.front()->interactable();
    shadeAroundOrder = w->shade && w->shade->Root() && w->shade->Root()->object().active_self() &&
                       w->shade->Band(2)->size_delta().x > 0 && w->shade->Band(3)->size_delta().x > 0;
    // A press on the second hobby first: it sends no order and the step stays.
    if (!triedOther) {
      triedOther = true;
      w->orderButtons[1]->Press();
      return false;
    }
    if (!otherChecked) {
      otherChecked = true;
      otherRowLocked = AtStep(kHobbyQuest, 3) && peers_->GameRequests(msgid::M_ReqOrderCat).empty();
    }
    w->orderButtons.front()->Press();
    return false;
  });
  run.Add("a touch on the cat at work opens its panel",
          [&](int frame) { return TapNabiUntil(run, frame, AtStep(kHobbyQuest, 5) && OpenedCatMenu()); });
  run.Add("its finish-now is pressed and its question confirmed", [&](int frame) {
    if (TMBUIWindowOKCancel* q = Question()) {
      engine::ui::Button* ok = q->ConfirmControl();
      if (ok && ok->interactable() && run.Since(frame) > 2) ok->Press();
      return false;
    }
    TMBCatAI* nabi = Nabi();
    if (AtStep(kHobbyQuest, 6) && nabi && nabi->property && nabi->property->IsReadyToReward()) return true;
    TMBUICatMenu* menu = OpenedCatMenu();
    TMBUICatInfoPanel* panel = menu ? menu->catInfoPanel.get() : nullptr;
    if (AtStep(kHobbyQuest, 5) && panel && panel->object().active_in_hierarchy())
      PressButton(panel->immediateComplete.get());
    return false;
  });
  bool giftPointedAt = false;
  run.Add("a tap on the cat collects what it brings", [&](int frame) {
    const Tuto* t = Tuto::instance();
    TMBCatAI* nabi = Nabi();
    if (AtStep(kHobbyQuest, 6) && t && nabi)
      giftPointedAt =
          giftPointedAt || (t->ArrowTarget() == &nabi->object() && t->WorldInputTarget() == &nabi->object());
    return TapNabiUntil(run, frame, AtStep(kHobbyQuest, 7));
  });
  run.Add("a touch completes the quest once its last step shows", [&](int frame) {
    // The step begins a moment after the gift is collected; a player touches once its text shows.
    const std::vector<int32_t> begun = log.StepsOf(kHobbyQuest);
    if (begun.empty() || begun.back() != 7) return false;
    return TutoTapUntil(run, frame, TutoServerQuest(*peers_, kHobbyQuest).second, 0.5f, 0.5f);
  });
  run.Add("the last quest's farewell takes a touch and the tutorial ends", [&](int frame) {
    return TutoTapUntil(run, frame, log.finished > 0 && !Tuto::instance(), 0.5f, 0.5f);
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);

  EXPECT_TRUE(giftPointedAt) << "the pointer stands on the cat with its gift, which takes the touch";
  EXPECT_TRUE(restricted);
  EXPECT_TRUE(nabiPointedAt) << "the pointer stands on the first cat";
  EXPECT_TRUE(nabiHeld) << "the first cat is held for the tutorial";
  EXPECT_TRUE(stayedOnMissedTap);
  EXPECT_TRUE(hobbyPointedAt) << "the pointer stands on the menu's hobby control";
  EXPECT_TRUE(orderPointedAt) << "the pointer stands on the first hobby";
  EXPECT_TRUE(otherRowLocked);
  EXPECT_TRUE(talkAboveWindow)
      << "the talk box moves above the hobby window while its first hobby is pointed at";
  EXPECT_TRUE(otherRowShut);
  EXPECT_TRUE(shadeAroundOrder) << "the shade darkens the window around the first hobby";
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
