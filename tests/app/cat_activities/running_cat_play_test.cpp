// A cat's mini game and concert in the running client against the loopback game server, sent as the
// mini-game screen and the hobby window send them: the started game brings the camera to the cat,
// the won game's gains wait in the mini-game summary while the server pays them once, the end of the
// visit is announced, a concert of a cat below the top level comes back refused with the common notice,
// and so does a reward asked again for the paid game.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/mini_game_context.h"
#include "engine/camera.h"
#include "engine/runtime.h"
#include "protocol/cat.tmb.h"
#include "protocol/front/network.h"
#include "tests/app/support/running_client.h"
#include "world/house/camera_controller.h"
#include "world/house/cats.h"

namespace tmb::app::testing {
namespace {

constexpr int64_t kPlayMomo = 903;

struct PlaySeen : TMBSubscriber {
  std::vector<std::pair<int64_t, int32_t>> started, succeeded;
  std::vector<int64_t> exited;
  std::vector<std::string> popups;
  std::vector<int32_t> concertResults;
  void Started(int64_t c, int32_t g) { started.emplace_back(c, g); }
  void Succeeded(int64_t c, int32_t g) { succeeded.emplace_back(c, g); }
  void Exited(int64_t c) { exited.push_back(c); }
  void Popup(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
    popups.push_back(text);
  }
  void Concert(const M_RpyConcertCat* r) {
    concertResults.push_back(r ? static_cast<int32_t>(r->Result()) : -1);
  }
};

TMBGlobalCatContainer* PlayCats() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  return ctx ? ctx->catContainer() : nullptr;
}

template <class M>
std::vector<MsgPtr<M>> PlayParsed(const std::vector<std::vector<uint8_t>>& bodies) {
  std::vector<MsgPtr<M>> out;
  for (const auto& b : bodies) out.push_back(M::ParseFrom(std::span<const uint8_t>(b)));
  return out;
}

TEST_F(RunningClient, AMiniGameIsPaidOnceAndAConcertBelowTheTopLevelIsRefused) {
  struct Step {
    const char* name;
    std::function<bool()> run;  // true when the step is done
  };
  std::vector<Step> steps;
  size_t at = 0;
  PlaySeen seen;
  TMBGlobalEventRouter* router = nullptr;
  TMBControllerCamera* camera = nullptr;
  TMBControllerCamera::FocusTypes focusAfterStart{};
  TMBCatRewardInfo summary;
  nlohmann::json catBefore, catAfter;
  auto front = [] { return TMBGlobalBinder::instance()->Network(); };

  steps.push_back({"모모 stands in the house", [&] {
                     TMBGlobalCatContainer* c = PlayCats();
                     TMBCatAI* momo = c ? c->GetCat(kPlayMomo) : nullptr;
                     if (!momo || !momo->ViewObject() || !momo->ViewObject()->active_self()) return false;
                     router = TMBGlobalBinder::instance()->router();
                     router->evt_MiniGameStarted.Register({&seen, &PlaySeen::Started});
                     router->evt_MiniGameSucceed.Register({&seen, &PlaySeen::Succeeded});
                     router->evt_MiniGameExit.Register({&seen, &PlaySeen::Exited});
                     router->evt_NotifyPopupShow.Register({&seen, &PlaySeen::Popup});
                     router->evt_NetworkRpyConcertCat.Register({&seen, &PlaySeen::Concert});
                     engine::Camera* main = engine::Camera::Main();
                     camera = main ? main->GetComponent<TMBControllerCamera>() : nullptr;
                     catBefore = nlohmann::json::parse(peers_->GameCat(kPlayMomo));
                     // The visit under way, as the cat menu's mini-game button begins it.
                     TMBGlobalMiniGameContext* game = TMBGameContextBinder::instance()->miniGameContext();
                     game->ResetResultInfo();
                     game->cuid = kPlayMomo;
                     front()->ReqStartGameCat(kPlayMomo, 1);
                     return true;
                   }});
  steps.push_back({"the game starts with the camera on the cat", [&] {
                     if (seen.started.empty()) return false;
                     focusAfterStart = camera ? camera->FocusType() : TMBControllerCamera::FocusTypes{};
                     front()->ReqRewardGameCat(kPlayMomo, 1);
                     return true;
                   }});
  steps.push_back({"the won game is paid", [&] {
                     if (seen.succeeded.empty()) return false;
                     summary = TMBGameContextBinder::instance()->miniGameContext()->ResultReward();
                     catAfter = nlohmann::json::parse(peers_->GameCat(kPlayMomo));
                     front()->ReqEndGameCat(kPlayMomo);
                     return true;
                   }});
  steps.push_back({"the visit ends", [&] {
                     if (seen.exited.empty()) return false;
                     front()->ReqConcertCat(kPlayMomo);
                     return true;
                   }});
  steps.push_back({"the concert is answered", [&] {
                     if (seen.concertResults.empty()) return false;
                     // The game was paid and the visit is over: asking again is refused.
                     front()->ReqRewardGameCat(kPlayMomo, 1);
                     return true;
                   }});
  steps.push_back({"a second reward is refused", [&] { return seen.popups.size() == 2; }});
  steps.push_back({"done", [] { return false; }});

  // Heard until the run's last frame: the router goes with the road.
  auto stopListening = [&] {
    if (!router) return;
    router->evt_MiniGameStarted.UnRegister({&seen, &PlaySeen::Started});
    router->evt_MiniGameSucceed.UnRegister({&seen, &PlaySeen::Succeeded});
    router->evt_MiniGameExit.UnRegister({&seen, &PlaySeen::Exited});
    router->evt_NotifyPopupShow.UnRegister({&seen, &PlaySeen::Popup});
    router->evt_NetworkRpyConcertCat.UnRegister({&seen, &PlaySeen::Concert});
    router = nullptr;
  };
  StepBudget budget;
  RoadOptions options = Options();
  // The player reads both refusals' notices: the concert's and the reward's.
  options.playerReadsPopups = true;
  options.afterHouse = [&](int frame) {
    if (steps[at].run()) {
      ++at;
      budget.Restart(frame);
    }
    const bool more = at + 1 < steps.size() && !budget.Expired(frame);
    if (!more) stopListening();
    return more;
  };
  const RoadReport report = RunRoad(options, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_GE(at, steps.size() - 2) << "stopped waiting at: " << steps[at].name << "\n" << report.error;
  const std::string refusal =
      TMBFormat(TMBLocalization::Get("@CommonFail2"), 704,
                static_cast<int32_t>(M_RpyRewardGameCat::Types::Result::RESULT_FAIL_DONT_START_GAME));
  const std::string concertRefusal =
      TMBFormat(TMBLocalization::Get("@CommonFail2"), 732,
                static_cast<int32_t>(M_RpyConcertCat::Types::Result::RESULT_FAIL_NOT_ENOUGH_CAT_LEVEL));

  EXPECT_EQ(seen.started, (std::vector<std::pair<int64_t, int32_t>>{{kPlayMomo, 1}}));
  EXPECT_EQ(focusAfterStart, TMBControllerCamera::FocusTypes::MiniGameDirectionTiming);
  EXPECT_EQ(seen.succeeded, (std::vector<std::pair<int64_t, int32_t>>{{kPlayMomo, 1}}));
  // What the server paid is what waits in the summary for the end of the mini game.
  const int moneyPaid = catAfter["player"]["money"].get<int>() - catBefore["player"]["money"].get<int>();
  EXPECT_GT(moneyPaid, 0) << catAfter.dump();
  EXPECT_EQ(summary.deltaMoney, moneyPaid);
  EXPECT_EQ(summary.money, catAfter["player"]["money"].get<int>());
  EXPECT_EQ(summary.catExp, catAfter["exp"].get<int>());
  EXPECT_EQ(summary.deltaCatExp, catAfter["exp"].get<int>() - catBefore["exp"].get<int>());
  EXPECT_EQ(summary.catGameCount, 1);
  EXPECT_EQ(seen.popups, (std::vector<std::string>{concertRefusal, refusal}));
  EXPECT_EQ(seen.exited, (std::vector<int64_t>{kPlayMomo}));
  EXPECT_EQ(seen.concertResults, (std::vector<int32_t>{static_cast<int32_t>(
                                     M_RpyConcertCat::Types::Result::RESULT_FAIL_NOT_ENOUGH_CAT_LEVEL)}));

  // The server received each request once as sent, and the refused reward a second time.
  const auto starts = PlayParsed<M_ReqStartGameCat>(peers_->GameRequests(701));
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]->Cguid(), kPlayMomo);
  EXPECT_EQ(starts[0]->Gameid(), 1);
  const auto rewards = PlayParsed<M_ReqRewardGameCat>(peers_->GameRequests(703));
  ASSERT_EQ(rewards.size(), 2u);
  for (const auto& r : rewards)
    EXPECT_EQ(std::make_pair(r->Cguid(), r->Gameid()), std::make_pair(kPlayMomo, 1));
  EXPECT_EQ(PlayParsed<M_ReqEndGameCat>(peers_->GameRequests(705)).size(), 1u);
  const auto concerts = PlayParsed<M_ReqConcertCat>(peers_->GameRequests(731));
  ASSERT_EQ(concerts.size(), 1u);
  EXPECT_EQ(concerts[0]->Cguid(), kPlayMomo);
}

}  // namespace
}  // namespace tmb::app::testing
