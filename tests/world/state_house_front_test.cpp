// The network front with the house's state installed: the house lists it receives fill the game
// context and build the house, and the tree loading ends once.

#include <gtest/gtest.h>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "protocol/front/network.h"
#include "state_house_probe.h"
#include "world/state_house.h"

namespace tmb {
namespace {

// A subscriber that only counts, so the test can tell one firing of the event from none and from
// several.
struct Counter : TMBSubscriber {
  int n = 0;
  void On() { ++n; }
};

// Starts the house world before the binding goes in, and takes the binding out before that world
// stops.
class StateHouseFrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::StartHouseWorld();
    InstallWorldStateBinding();
  }
  void TearDown() override {
    // The default state and hooks are static, so without this reset a front made by a later test
    // would still start with the house's.
    TMBNetwork::DefaultState() = nullptr;
    TMBNetwork::DefaultHooks() = {};
    testing::StopHouseWorld();
  }
};

TEST_F(StateHouseFrontTest, HouseListsBuildTheHouseOnce) {
  TMBNetwork front(nullptr);
  // The front was given no state of its own: it took the installed default while being
  // constructed, so SetUp has to come first.
  ASSERT_NE(dynamic_cast<TMBHouseState*>(front.state.get()), nullptr);
  ASSERT_TRUE(front.hooks.creatingTree);
  Counter ended;
  TMBGlobalBinder::instance()->router()->evt_TreeLoadingEnded.Register({&ended, &Counter::On});

  front.OnDispatch(M_RpyGetTreelist::CreateBuilder()
                       .SetResult(GlobalResult::RESULT_GET_START)
                       .AddTree(Tree::CreateBuilder().SetTguid(501).SetTheme(6000001).Build())
                       .Build());
  // Three pieces are sent but two records are expected, 601 and 602, since 603 names an id without
  // a row.
  front.OnDispatch(
      M_RpyGetFurniturelist::CreateBuilder()
          .AddAppliance(Appliance::CreateBuilder().SetApguid(601).SetFurnitureid(3000001).SetMap(101).Build())
          .AddDecoration(Decoration::CreateBuilder().SetDguid(602).SetFurnitureid(5000001).SetMap(0).Build())
          .AddDecoration(Decoration::CreateBuilder().SetDguid(603).SetFurnitureid(5999999).SetMap(0).Build())
          .Build());
  front.OnDispatch(M_RpyGetItemlist::CreateBuilder()
                       .SetResult(GlobalResult::RESULT_GET_START)
                       .AddItem(Item::CreateBuilder().SetIguid(701).SetItemid(2000001).SetCnt(3).Build())
                       .Build());
  EXPECT_EQ(testing::ContextFurnitureCount(), 2u);  // the id without a row is skipped
  EXPECT_EQ(testing::ContextItemCount(701), 3);
  // Trees, furniture and items only fill the context; the room list below is what ends the
  // loading.
  EXPECT_EQ(ended.n, 0);

  front.OnDispatch(M_RpyGetRoomlist::CreateBuilder()
                       .SetResult(GlobalResult::RESULT_GET_START)
                       .AddRoom(Room::CreateBuilder().SetRguid(802).Build())
                       .AddRoom(Room::CreateBuilder().SetRguid(801).Build())
                       .Build());
  EXPECT_EQ(testing::ContextRoomCount(), 2u);
  // Exactly one: zero would mean the house was not built, two that it was built again.
  EXPECT_EQ(ended.n, 1);
  EXPECT_EQ(testing::BuiltRoomCount(), 3);  // two rooms and the locked next one
}

}  // namespace
}  // namespace tmb
