// A candidate recruited and arriving in the running client against the loopback game server, as a
// player does it: 코코 comes into the visitor yard while its quest runs, and a touch ends its first
// entrance; the new cat's notice names it with its conditions, and its OK leads to 코코's details, whose
// money conditions count the player's money (past the first target, short of the second), which the
// player closes; the tap on 나비 collects its ended order's reward, which brings the money the quest asks
// for; 코코 then offers itself, and the OK button of the offer asks the server for the quest's
// completion. The server grants the cat, which arrives: the screen darkens, it drops in at the tree
// top and introduces itself, and the tap on the arrival dialogue lets it join the top room, closing
// its popup event. Then the client is started again, as a program of its own, on the same device
// folder against the same server: 코코 lives in the house and the candidates' stored sets are kept.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/media/audio.h"
#include "engine/runtime.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cat_screens/cat_detail_window.h"
#include "features/cat_screens/recruit_windows.h"
#include "features/rewards/popup_event.h"
#include "protocol/cat.tmb.h"
#include "protocol/quest.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/navigation.h"
#include "ui/hud/paged_label.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/base/cat_view.h"
#include "world/base/utility_objects.h"
#include "world/cats/cat_candidate.h"
#include "world/cats/cat_input.h"
#include "world/house/cats.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb::app::testing {
namespace {

constexpr int32_t kArrivingKind = 4;  // 코코
constexpr int64_t kArrivalNabi = 901;

TMBGlobalCatContainer* ArrivalCatsHeld() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  return ctx ? ctx->catContainer() : nullptr;
}

TMBCatCandidate* ArrivingCandidate() {
  for (TMBCatCandidate* c : TMBCatCandidate::Candidates())
    if (c->Property() && c->Property()->catId == kArrivingKind) return c;
  return nullptr;
}

TMBCatAI* ArrivedCat() {
  TMBGlobalCatContainer* cats = ArrivalCatsHeld();
  if (!cats) return nullptr;
  for (TMBCatAI* c : cats->Cats())
    if (c->property && c->property->catId == kArrivingKind) return c;
  return nullptr;
}

// The arrival dialogue on show: its label, none while no arrival waits for the tap.
TMBUIPagedLabel* ArrivalDialogue() {
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) return nullptr;
  for (TMBUIPagedLabel* l : rt->FindObjectsOfType<TMBUIPagedLabel>())
    if (l->ArrivalOverlay() && l->object().active_in_hierarchy()) return l;
  return nullptr;
}

engine::ui::Button* ContinueButton(TMBUIPagedLabel* label) {
  engine::ui::RectTransform* overlay = label ? label->ArrivalOverlay() : nullptr;
  engine::SceneObject* cont = overlay ? overlay->object().FindChild("Continue") : nullptr;
  return cont ? cont->GetComponent<engine::ui::Button>() : nullptr;
}

// The entries of a stored set ("|"-separated), in their order.
std::vector<std::string> ArrivalSetEntries(const std::string& stored) {
  std::vector<std::string> entries;
  size_t at = 0;
  while (at <= stored.size()) {
    const size_t bar = stored.find('|', at);
    const std::string entry = stored.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    if (!entry.empty()) entries.push_back(entry);
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  return entries;
}

bool ArrivalSetHolds(const std::string& stored, const std::string& entry) {
  const std::vector<std::string> entries = ArrivalSetEntries(stored);
  return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

bool DarkNow() {
  TMBDarkPlane* d = TMBDarkPlane::Instance();
  return d && d->IsEnabled();
}

TEST_F(RunningClient, ARecruitedCandidateArrivesInTheHouseAndStaysThereAfterARestart) {
  RunningDriver run(90 * kFramesASecond);
  // Held by reference: the house's cats can go between frames.
  engine::ObjectRef<TMBCatAI> nabi;
  bool touched = false, darkDuringArrival = false, touchableDuringArrival = true;
  bool inTopRoom = false, touchableAfter = false, darkAfter = true;
  std::string offeredFor, introduction, noticeName, noticeTitle, noticeCondition;
  int32_t detailFor = 0;
  std::vector<std::pair<std::string, std::string>> detailRows;  // text, progress of the rows shown
  TMBPopupEvent_Type eventDuringArrival = TMBPopupEvent_Type::None, eventAfter = TMBPopupEvent_Type::GetCat;
  size_t catsHeld = 0;
  // 코코's quest was taken up in an earlier session, with money past its first target and short of its
  // second.
  ASSERT_EQ(peers_->StartGameQuest(104), 1);
  ASSERT_EQ(peers_->SetGamePurse(3120, 40), 40);

  run.Add("코코's first entrance shows its balloon", [&](int) {
    TMBCatCandidate* coco = ArrivingCandidate();
    if (!coco || !TMBCatCandidate::NowPlaying() || !coco->entranceReady()) return false;
    TouchDown(0, {540, 400});
    return true;
  });
  run.Add("a touch ends it", [&](int) {
    TouchUp(0);
    return true;
  });
  run.Add("the new cat's notice names 코코 and its OK is pressed", [&](int) {
    TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
    engine::SceneObject* w = modal ? modal->ActiveWindow() : nullptr;
    auto* notice = w && w->active_in_hierarchy() ? w->GetComponent<TMBUIWindowNewCat>() : nullptr;
    if (!notice || !notice->ConfirmControl() || !notice->ConfirmControl()->interactable()) return false;
    noticeName = notice->NameLabel()->text();
    noticeTitle = notice->TitleLabel()->text();
    for (int row = 0; row < TMBUIWindowNewCat::RowCount && noticeCondition.empty(); ++row)
      if (notice->ConditionShown(row))
        noticeCondition = engine::ui::StripRichText(notice->ConditionText(row));
    notice->ConfirmControl()->Press();
    return true;
  });
  run.Add("코코's details open and the player closes them", [&](int) {
    TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
    engine::SceneObject* w = modal ? modal->ActiveWindow() : nullptr;
    auto* detail = w && w->active_in_hierarchy() ? w->GetComponent<TMBUIWindowCatDetailInfo>() : nullptr;
    if (!detail || !detail->Cat() || !detail->CloseControl() || !detail->CloseControl()->interactable())
      return false;
    detailFor = detail->Cat()->catId;
    for (int row = 0; row < TMBUIWindowCatDetailInfo::RowCount; ++row)
      if (detail->ConditionShown(row))
        detailRows.emplace_back(engine::ui::StripRichText(detail->ConditionText(row)),
                                detail->ProgressText(row));
    detail->CloseControl()->Press();
    return true;
  });
  run.Add("나비 waits with its ended order", [&](int) {
    TMBGlobalCatContainer* cats = ArrivalCatsHeld();
    nabi = cats ? cats->GetCat(kArrivalNabi) : nullptr;
    return nabi && nabi->property && nabi->property->IsReadyToReward() && nabi->ViewObject() &&
           nabi->ViewObject()->active_self() && nabi->CurrentAction() &&
           !nabi->CurrentAction()->isIgnoreTouch && !nabi->isDragging && !TMBCatCandidate::NowPlaying();
  });
  // A touch-down on 나비 when nothing stands in front of it; the camera turns to it otherwise.
  auto touchNabi = [&] {
    if (!nabi) return false;
    const engine::Vector3 at = nabi->transform().position() + engine::Vector3(0, 0.6f * 1.35f, 0);
    if (TouchDownOn(0, {nabi->object_ptr()}, at)) return true;
    LookAt(nabi->object());
    return false;
  };
  run.Add("a tap on 나비", [&](int) {
    touched = touchNabi();
    return touched;
  });
  run.Add("release", [&](int) {
    TouchUp(0);
    return true;
  });
  // A tap that asked nothing (on a loaded machine the walking cat can leave the finger before it
  // lifts): the player taps 나비 again once a while has passed with its reward still waiting.
  int lastTap = -1, retaps = 0;
  bool tapHeld = false;
  auto tapAgainIfIgnored = [&](int frame) {
    if (tapHeld) {
      TouchUp(0);
      tapHeld = false;
      lastTap = frame;
    } else if (nabi && nabi->property && nabi->property->IsReadyToReward() && !nabi->progress.get() &&
               run.Since(frame) > 30 && frame - lastTap > 30) {
      tapHeld = touchNabi();
      retaps += tapHeld ? 1 : 0;
    }
    return false;
  };
  run.Add("코코 offers itself and the player presses OK", [&](int frame) {
    TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
    engine::SceneObject* w = modal ? modal->ActiveWindow() : nullptr;
    auto* offer = w ? w->GetComponent<TMBUIWindowGetCatOkCancel>() : nullptr;
    if (!offer || !offer->ConfirmControl() || offer->Closing()) return tapAgainIfIgnored(frame);
    if (tapHeld) {
      TouchUp(0);
      tapHeld = false;
    }
    // The confirm takes a press once the window has found its quest done.
    if (!offer->ConfirmControl()->interactable()) return false;
    offeredFor = std::to_string(offer->catId);
    offer->ConfirmControl()->Press();
    return true;
  });
  run.Add("the granted cat drops in and introduces itself", [&](int) {
    TMBUIPagedLabel* dialogue = ArrivalDialogue();
    TMBCatAI* arrived = ArrivedCat();
    if (!dialogue || !arrived || !ContinueButton(dialogue)) return false;
    darkDuringArrival = DarkNow();
    auto* input = arrived->GetComponent<TMBCatInputHandler>();
    touchableDuringArrival = input && (input->IsTouchable() || input->IsDraggable());
    TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
    eventDuringArrival = queue ? queue->GetCurrentEventType() : TMBPopupEvent_Type::None;
    introduction = dialogue->balloonLabel.get()  ? dialogue->balloonLabel->text()
                   : dialogue->nativeLabel.get() ? dialogue->nativeLabel->text
                                                 : "";
    ContinueButton(dialogue)->Press();
    return true;
  });
  run.Add("it joins the top room", [&](int frame) {
    if (run.Since(frame) < 2) return false;
    TMBCatAI* cat = ArrivedCat();
    if (!cat) return false;
    TMBTree* tree = house::CurrentTree();
    inTopRoom = tree && cat->currentRoom.get() == tree->GetTopRoom();
    auto* input = cat->GetComponent<TMBCatInputHandler>();
    touchableAfter = input && input->IsTouchable() && input->IsDraggable();
    darkAfter = DarkNow();
    TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
    eventAfter = queue ? queue->GetCurrentEventType() : TMBPopupEvent_Type::None;
    catsHeld = ArrivalCatsHeld()->Cats().size();
    return true;
  });
  // What the player would see when a step waits too long: the window on show, the popup events and
  // what the server was asked.
  run.onTimeout = [&] {
    std::string why;
    TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
    engine::SceneObject* w = modal ? modal->ActiveWindow() : nullptr;
    why += " (window on show: " + (w ? w->name() : std::string("none")) +
           ", queued windows: " + std::to_string(modal ? modal->QueueLength() : 0);
    if (TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance) {
      why += ", popup event: " + std::to_string(static_cast<int>(queue->GetCurrentEventType())) + ", queued:";
      for (const auto& e : queue->Queue()) why += " " + std::to_string(static_cast<int>(e.type));
    }
    why += ", rewards asked: " + std::to_string(peers_->GameRequests(M_ReqRewardCat::MsgFieldNumber).size()) +
           ", completions asked: " +
           std::to_string(peers_->GameRequests(M_ReqCompleteQuest::MsgFieldNumber).size()) +
           ", completed set: " + StoredSet(dir_, "CandidateCompleteTag") +
           ", candidate: " + (ArrivingCandidate() ? "present" : "gone") + ", 나비: " +
           (!nabi                                                 ? "gone"
            : nabi->property && nabi->property->IsReadyToReward() ? "its reward waits"
                                                                  : "paid") +
           ", taps on 나비 again: " + std::to_string(retaps) + ")";
    return why;
  };
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.failed.empty()) << run.failed;
  ASSERT_TRUE(run.Done()) << report.error;
  EXPECT_TRUE(touched);
  // The new cat's notice and the recruitment's offer each sound as they show.
  std::set<std::string> heard;
  for (const engine::PlayedSound& p : engine::AudioOutput::Played()) heard.insert(p.clip);
  EXPECT_TRUE(heard.count("Sounds/sfx/SFX_Popup_P2"));
  EXPECT_TRUE(heard.count("Sounds/sfx/SFX_Popup_P3"));
  EXPECT_EQ(noticeName, "코코");
  EXPECT_EQ(noticeTitle, "새 손님이 놀러 왔어요");
  EXPECT_EQ(noticeCondition, "돈 모으기");
  EXPECT_EQ(detailFor, kArrivingKind);
  // The quest's trigger first (no count: no step of its own), then its step: the money held counts
  // on past the first target.
  ASSERT_EQ(detailRows.size(), 4u) << ::testing::PrintToString(detailRows);
  EXPECT_EQ(detailRows[2], (std::pair<std::string, std::string>{"돈 모으기", "3120/3101"}));
  EXPECT_EQ(detailRows[3], (std::pair<std::string, std::string>{"돈 더 모으기", "3120/3150"}));
  EXPECT_EQ(offeredFor, std::to_string(kArrivingKind));
  EXPECT_TRUE(darkDuringArrival) << "the screen is dark while the cat arrives";
  EXPECT_FALSE(touchableDuringArrival) << "the cat takes no touch while it arrives";
  EXPECT_EQ(eventDuringArrival, TMBPopupEvent_Type::GetCat);
  EXPECT_NE(introduction.find("코코 오늘부터 이 집 식구예요!"), std::string::npos) << introduction;
  EXPECT_TRUE(inTopRoom);
  EXPECT_TRUE(touchableAfter);
  EXPECT_FALSE(darkAfter);
  EXPECT_NE(eventAfter, TMBPopupEvent_Type::GetCat) << "the arrival closed its popup event";

  // The OK asked for the quest's completion once, and the server keeps the quest done and the cat.
  const auto completions = peers_->GameRequests(M_ReqCompleteQuest::MsgFieldNumber);
  EXPECT_EQ(completions.size(), 1u);
  const nlohmann::json quests = nlohmann::json::parse(peers_->GameQuests());
  bool questDone = false;
  for (const auto& q : quests.value("quests", nlohmann::json::array()))
    if (q.value("questid", 0) == 104) questDone = q.value("complete", "") == "Y";
  EXPECT_TRUE(questDone) << quests.dump();
  // The sets remember 코코 (the tutorial's own candidate may be among them too).
  const std::string newBefore = StoredSet(dir_, "CandidateNewTag"),
                    completeBefore = StoredSet(dir_, "CandidateCompleteTag");
  EXPECT_TRUE(ArrivalSetHolds(newBefore, "4")) << newBefore;
  EXPECT_TRUE(ArrivalSetHolds(completeBefore, "4")) << completeBefore;

  // A restart on the same device folder against the same server.
  const std::vector<std::string> again = RunClientAgain(*peers_, dir_);
  ASSERT_FALSE(again.empty());
  std::string all;
  for (const auto& l : again) all += l + "\n";
  EXPECT_EQ(again.back().rfind("house built:", 0), 0u) << all;
  // Every cat of the first session, 코코 the last of them.
  EXPECT_NE(again.back().find(std::to_string(catsHeld) + " cats ("), std::string::npos) << all;
  EXPECT_NE(again.back().find(", 코코)"), std::string::npos) << all;
  // The sets only grow: every entry of the first session is kept.
  for (const auto& [key, before] :
       {std::pair{"CandidateNewTag", newBefore}, std::pair{"CandidateCompleteTag", completeBefore}}) {
    const std::string after = StoredSet(dir_, key);
    for (const std::string& entry : ArrivalSetEntries(before))
      EXPECT_TRUE(ArrivalSetHolds(after, entry)) << key << " lost " << entry << ": " << after;
  }
}

}  // namespace
}  // namespace tmb::app::testing
