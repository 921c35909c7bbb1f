// A visited friend's cats in the running client against the loopback game server: 두부's cat, an hour
// from the end of its hobby at the cat tower as the server keeps it, works at that tower in his house,
// standing at it, with no reward waiting for anyone.

#include <string>

#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/math.h"
#include "engine/transform.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_friend_list.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

constexpr int64_t kChoco = 3121;      // 두부's cat, at its hobby
constexpr int64_t kCatTower = 3322;   // the piece of 두부's house its hobby is played at
constexpr int32_t kTowerHobby = 101;  // a hobby of CatOrderTable.xml played at the cat tower

TMBCatAI* FriendCat(int64_t cguid) {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
  if (!cats) return nullptr;
  for (TMBCatAI* c : cats->Cats())
    if (TMBCatAI::IsLive(c) && c->property && c->property->cuid == cguid) return c;
  return nullptr;
}

TEST_F(RunningClient, AVisitedFriendsCatAtItsHobbyWorksAtItsPiece) {
  RunningDriver run(60 * kFramesASecond);
  bool readyToReward = true, working = false, atTower = false;
  int32_t order = 0;
  std::string where;
  AddOpenFriendList(run);
  run.Add("visit 두부 from his row", [&](int) { return PressRow(FriendList(), "두부", "VisitFriend"); });
  run.Add("두부's house shows with his cat", [&](int) {
    return !HouseSwitching() && !house::IsMyScene() && house::CurrentTree() && FriendCat(kChoco);
  });
  // The cat goes to its piece as the house comes up; ten seconds of play are more than it needs.
  run.Add("his cat stands at the cat tower, at work", [&](int frame) {
    TMBCatAI* c = FriendCat(kChoco);
    if (!c || !c->property) return false;
    readyToReward = c->property->IsReadyToReward();
    working = c->property->IsWorking();
    order = c->property->orderId;
    TMBFurnitureBase* piece = c->workingFurniture.get();
    const bool atWork = c->workingPhase == TMBCatAI::WorkingPhase::Working && piece && piece->property &&
                        piece->property->fguid == kCatTower;
    atTower =
        atWork && engine::Vector3::Distance(c->transform().position(), piece->transform().position()) < 1.5f;
    where = "phase " + std::to_string(static_cast<int>(c->workingPhase)) + ", at " +
            (piece && piece->property ? std::to_string(piece->property->fguid) : std::string("none"));
    return atTower || run.Since(frame) > 10 * kFramesASecond;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);
  EXPECT_EQ(order, kTowerHobby);
  EXPECT_TRUE(working) << "an hour of its hobby is left";
  EXPECT_FALSE(readyToReward) << "its hobby is not over: no reward waits";
  EXPECT_TRUE(atTower) << "it plays at the cat tower; " << where;
}

}  // namespace
}  // namespace tmb::app::testing
