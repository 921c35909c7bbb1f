// Candidate cats in the running client, on the game's own clock (run twenty times faster here): 코코,
// whose quest is under way, comes into the visitor yard with its first entrance, which a touch ends;
// it then gets its chances to talk every five seconds and asks for what its quest still needs, in a
// balloon that stands over its head on the screen; the
// entrance is remembered on disk, so that after a restart it wanders at once. When its quest is done
// (a little more money, from 나비's order reward) it offers itself, and the player's OK asks the
// server for the quest's completion, which brings 코코 into the house.

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "engine/transform.h"
#include "engine/ui/text.h"
#include "features/cat_screens/recruit_windows.h"
#include "features/quests/quest_context.h"
#include "features/rewards/popup_event.h"
#include "protocol/quest.tmb.h"
#include "tests/app/support/running_client.h"
#include "ui/hud/base_menu.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/base/cat_view.h"
#include "world/cats/cat_candidate.h"
#include "world/cats/cat_controller.h"
#include "world/house/camera_controller.h"
#include "world/house/cats.h"

namespace tmb::app::testing {
namespace {

constexpr int32_t kCoco = 4;
const std::vector<std::string> kCocoHints = {"돈을 조금만 더 모아 줄래요?", "돈이 조금 더 있으면 좋겠어요."};

TMBCatCandidate* Coco();

// What 코코 says: a house cat that the entrance's touch happens to meet answers it with a line of its own.
struct CandidateSaid : TMBSubscriber {
  std::vector<std::string> lines;
  std::vector<float> times;
  void On(TMBCatAI* cat, const std::string& line, float time) {
    const TMBCatCandidate* coco = Coco();
    if (!cat || !coco || coco->catAI.get() != cat) return;
    lines.push_back(line);
    times.push_back(time);
  }
};

TMBCatCandidate* Coco() {
  for (TMBCatCandidate* c : TMBCatCandidate::Candidates())
    if (c->Property() && c->Property()->catId == kCoco) return c;
  return nullptr;
}

bool InYard(const TMBCatCandidate* c) {
  const TMBCatAI* ai = c ? c->catAI.get() : nullptr;
  const TMBVisitorYard* yard = TMBVisitorYard::instance.get();
  if (!ai || !yard || !c->object().active_in_hierarchy()) return false;
  for (const auto& r : yard->rooms)
    if (r.get() && r.get() == ai->currentRoom.get()) return true;
  return false;
}

TEST_F(RunningClient, ACandidateInTheHouseGetsItsChancesToTalkOnTheGamesClock) {
  CandidateSaid said;
  TMBGlobalEventRouter* router = nullptr;
  TMBControllerCat* cats = nullptr;
  float firstTry = -1, lastTry = -1;
  float showingDuration = 0, tryInterval = 1;
  std::string entranceLine;
  bool entranceEnded = false, wandersInYard = false, touched = false;
  // 코코's talk as its balloon shows it: the label's line, and whether the balloon stands over 코코.
  std::string balloonLine, balloonHeld;
  bool balloonOverCoco = false;
  // 코코's quest was taken up in an earlier session.
  ASSERT_EQ(peers_->StartGameQuest(104), 1);
  StepBudget budget(90 * kFramesASecond);
  const RoadReport report = Run([&](int frame) {
    engine::Runtime* rt = engine::Runtime::Current();
    if (frame == 0) {
      router = TMBGlobalBinder::instance()->router();
      router->evt_CatDialogShow.Register({&said, &CandidateSaid::On});
      cats = rt->FindObjectOfType<TMBControllerCat>();
      rt->time().set_time_scale(20);
    }
    if (!cats) return false;
    const bool late = budget.Expired(frame);
    TMBCatCandidate* coco = Coco();
    if (!entranceEnded) {
      // The first entrance waits for the player: any touch once its balloon shows ends it.
      if (touched) {
        engine::Input::TouchEnd(0);
        touched = false;
        entranceEnded = true;
        return true;
      }
      if (coco && TMBCatCandidate::NowPlaying() && coco->entranceReady()) {
        if (auto* balloon = coco->_uiCatDialogBalloon.get())
          if (auto* d = balloon->GetComponent<TMBUICatDialog>()) entranceLine = d->text;
        engine::Input::TouchBegin(0, {540, 400});
        touched = true;
      }
      return !late;
    }
    wandersInYard = wandersInYard || InYard(coco);
    if (TMBCatAI* ai = coco ? coco->catAI.get() : nullptr; ai && !balloonOverCoco) {
      TMBUICatDialog* balloon = ai->catView ? ai->catView->uiDialog.get() : nullptr;
      const auto* follower =
          balloon && balloon->IsShown() ? balloon->GetComponent<TargetFollowingUI>() : nullptr;
      engine::Camera* main = engine::Camera::Main(*rt);
      engine::Camera* projection =
          follower ? TargetFollowingUI::FindProjectionCamera(balloon->object().layer()) : nullptr;
      if (follower && follower->target.get() == ai->ViewObject() && main && projection) {
        // Where the follower puts the balloon this frame: over 코코's head as the main camera sees it.
        const engine::Vector3 head = follower->target->transform().position() +
                                     engine::Vector3{follower->posOffset.x, follower->posOffset.y, 0};
        const engine::Vector3 at = projection->ViewportToWorldPoint(main->WorldToViewportPoint(head));
        const engine::Vector3 shown = balloon->transform().position();
        balloonOverCoco = std::abs(shown.x - at.x) < 0.01f && std::abs(shown.y - at.y) < 0.01f;
        balloonLine = balloon->contentLabel ? balloon->contentLabel->text() : "";
        balloonHeld = balloon->text;
      }
    }
    // Read while the client runs: the controller is gone once the run ends.
    showingDuration = cats->candidateTalkShowingDuration;
    tryInterval = cats->candidateTalkTryInterval;
    if (firstTry < 0 && !said.lines.empty()) firstTry = cats->LastCandidateTalkTriedTime();
    lastTry = cats->LastCandidateTalkTriedTime();
    const bool enough = said.lines.size() >= 3 && lastTry - firstTry >= 20;
    if (!enough && !late) return true;
    rt->time().set_time_scale(1);
    router->evt_CatDialogShow.UnRegister({&said, &CandidateSaid::On});
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_NE(cats, nullptr) << "the scene's cat controller";
  ASSERT_TRUE(entranceEnded) << "코코's first entrance showed its balloon";
  EXPECT_EQ(entranceLine, "코코 마당에 놀러 왔어요!");
  EXPECT_TRUE(wandersInYard) << "after its entrance 코코 walks in a room of the visitor yard";
  EXPECT_TRUE(balloonOverCoco) << "코코's balloon stands over its head on the screen";
  EXPECT_FALSE(balloonLine.empty());
  EXPECT_EQ(balloonLine, balloonHeld) << "the balloon's label shows the line";
  ASSERT_GE(said.lines.size(), 3u) << "chances taken while the game's clock ran " << lastTry - firstTry
                                   << " s";
  for (size_t i = 0; i < said.lines.size(); ++i) {
    EXPECT_NE(std::find(kCocoHints.begin(), kCocoHints.end(), said.lines[i]), kCocoHints.end())
        << said.lines[i];
    EXPECT_FLOAT_EQ(said.times[i], showingDuration);
  }
  // Every chance is one interval after the last: never more chances than the clock allows.
  EXPECT_LE(said.lines.size(), static_cast<size_t>((lastTry - firstTry) / tryInterval) + 2);
  // What a restart reads: the entrance was seen, and so was the tutorial cat's (its tutorial quest is
  // done).
  EXPECT_EQ(StoredSet(dir_, "CandidateNewTag"), "|50002|4");
}

}  // namespace
}  // namespace tmb::app::testing
