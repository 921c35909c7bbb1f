// A friend's rooms as a visit files them: numbered by server id, like the player's own.

#include <gtest/gtest.h>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "protocol/friends.tmb.h"
#include "protocol/house.tmb.h"
#include "tests/world/world_fixture.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"
#include "world/scene/visit_friend.h"

namespace tmb {
namespace {

class FriendRoomsTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    TMBGameContextBinder::ResetSingletonForTesting();
    WorldTest::SetUp();
  }
  void TearDown() override {
    WorldTest::TearDown();
    TMBGameContextBinder::ResetSingletonForTesting();
  }
};

// A room the friend's list names twice is one room, its first record, and the numbers go on without
// a gap (it made a room too many).
TEST_F(FriendRoomsTest, ARoomNamedTwiceIsFiledOnceInOrder) {
  auto* visit = engine::SceneObject::Create("Visit")->AddComponent<TMBControllerVisitFriend>();
  ASSERT_NE(visit, nullptr);
  auto msg = M_NtfFriendRoom::CreateBuilder();
  for (auto [guid, roof] : {std::pair{30, 31}, {20, 21}, {10, 11}, {20, 99}})
    msg.AddRoom(Room::CreateBuilder().SetRguid(guid).SetRoof(roof).Build());
  visit->StoreFriendRooms(*msg.Build());
  const auto& rooms = TMBGameContextBinder::instance()->friendGamePropertyContainer()->TreeRoomProperties();
  ASSERT_EQ(rooms.size(), 3u);
  for (size_t i = 0; i < rooms.size(); ++i) {
    EXPECT_EQ(rooms[i]->rguid, static_cast<int64_t>(10 * (i + 1)));
    EXPECT_EQ(rooms[i]->floorNum, static_cast<int32_t>(i + 1));
    EXPECT_EQ(rooms[i]->roofItemId, static_cast<int32_t>(10 * (i + 1) + 1));
  }
}

struct LoadedCount : TMBSubscriber {
  int n = 0;
  void On() { ++n; }
};

// The friend's pieces whose templates come after the visit's scene was left have no house to stand in:
// they go, the next scene's furniture does not list them, and they do not end its furniture step.
TEST_F(FriendRoomsTest, AVisitsPiecesComingAfterItsSceneWentAreGone) {
  auto* visit = engine::SceneObject::Create("Visit")->AddComponent<TMBControllerVisitFriend>();
  ASSERT_NE(visit, nullptr);
  auto* friends = TMBGameContextBinder::instance()->friendGamePropertyContainer();
  LoadedCount loaded;
  router_->evt_FriendFurnituresLoaded.Register({&loaded, &LoadedCount::On});
  HeldBundleLoads held;
  auto pieces = [this] {
    size_t n = 0;
    for (TMBFurnitureBase* f : rt_->FindObjectsOfType<TMBFurnitureBase>(true))
      if (f->property && (f->property->fguid == 9 || f->property->fguid == 5)) ++n;
    return n;
  };
  auto listed = [] {
    size_t n = 0;
    for (int t = 0; t < FURNITURE_TYPE_MAX; ++t)
      n += house::Furnitures()->GetFurnitures(static_cast<FurnitureType>(t)).size();
    return n;
  };
  for (bool left : {false, true}) {
    SCOPED_TRACE(left ? "the visit left" : "the visit stays");
    friends->ResetAllFriendProperties();
    TMBMap deco(105), appliance(101);
    friends->AddFurnitureProperty(TMBGlobalFactory::CreateFurnitureProperty(9, 5000001, &deco));
    friends->AddFurnitureProperty(TMBGlobalFactory::CreateFurnitureProperty(5, 3000001, &appliance));
    loaded.n = 0;
    TMBAssetSources::isUseAssetBundleForEditor = true;
    visit->CreateFriendFurniture();
    TMBAssetSources::isUseAssetBundleForEditor = false;
    ASSERT_EQ(held.waiting.size(), 2u);
    LoadsComeAfter(held, left);
    EXPECT_EQ(pieces(), left ? 0u : 2u);
    EXPECT_EQ(listed(), left ? 0u : 2u);
    EXPECT_EQ(loaded.n, left ? 0 : 1);
    house::Furnitures()->RemoveAllFurniture();
    rt_->StepFor(0.02);
  }
  router_->evt_FriendFurnituresLoaded.UnRegister({&loaded, &LoadedCount::On});
}

}  // namespace
}  // namespace tmb
