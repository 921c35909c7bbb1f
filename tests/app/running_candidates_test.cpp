// The cat controller's candidate timers in the running client, on the game's own clock (run twenty
// times faster here): a candidate in the house gets its chances to talk every five seconds and says
// one of its own lines for the controller's showing time.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "engine/runtime.h"
#include "tests/app/running_client.h"
#include "world/cat_candidate.h"
#include "world/cats.h"

namespace tmb::app::testing {
namespace {

struct CandidateSaid : TMBSubscriber {
  std::vector<std::string> lines;
  std::vector<float> times;
  void On(TMBCatAI*, const std::string& line, float time) {
    lines.push_back(line);
    times.push_back(time);
  }
};

TEST_F(RunningClient, ACandidateInTheHouseGetsItsChancesToTalkOnTheGamesClock) {
  CandidateSaid said;
  TMBGlobalEventRouter* router = nullptr;
  TMBControllerCat* cats = nullptr;
  float firstTry = -1, lastTry = -1;
  float showingDuration = 0, tryInterval = 1;
  bool entranceShown = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const RoadReport report = Run([&](int frame) {
    engine::Runtime* rt = engine::Runtime::Current();
    if (frame == 0) {
      router = TMBGlobalBinder::instance()->router();
      router->evt_CatDialogShow.Register({&said, &CandidateSaid::On});
      cats = rt->FindObjectOfType<TMBControllerCat>();
      // Candidates come with their quests; this one stands in for a pooled candidate of kind 4.
      auto* candidate = rt->CreateObject("Candidate Cat")->AddComponent<TMBCatCandidate>();
      auto record = std::make_shared<TMBCatProperty>();
      record->catId = 4;
      candidate->Set(record);
      candidate->_isTalkReady = true;
      rt->time().set_time_scale(20);
      entranceShown = TMBCatCandidate::NowPlaying();
    }
    if (!cats) return false;
    // Read while the client runs: the controller is gone once the run ends.
    showingDuration = cats->candidateTalkShowingDuration;
    tryInterval = cats->candidateTalkTryInterval;
    if (firstTry < 0 && cats->LastCandidateTalkTriedTime() > 0) firstTry = cats->LastCandidateTalkTriedTime();
    lastTry = cats->LastCandidateTalkTriedTime();
    const bool enough = said.lines.size() >= 3 && lastTry - firstTry >= 20;
    if (!enough && std::chrono::steady_clock::now() < deadline) return true;
    rt->time().set_time_scale(1);
    router->evt_CatDialogShow.UnRegister({&said, &CandidateSaid::On});
    return false;
  });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  ASSERT_NE(cats, nullptr) << "the scene's cat controller";
  EXPECT_FALSE(entranceShown) << "no first entrance is on screen";
  ASSERT_GE(said.lines.size(), 3u) << "chances taken while the game's clock ran " << lastTry - firstTry
                                   << " s";
  for (size_t i = 0; i < said.lines.size(); ++i) {
    EXPECT_NE(said.lines[i].find("의 ment_"), std::string::npos) << said.lines[i];
    EXPECT_FLOAT_EQ(said.times[i], showingDuration);
  }
  // Every chance is one interval after the last: never more chances than the clock allows.
  EXPECT_LE(said.lines.size(), static_cast<size_t>((lastTry - firstTry) / tryInterval) + 1);
}

}  // namespace
}  // namespace tmb::app::testing
