// The world's share of the state port: the records go into the game context's containers that the
// house builder reads, the links answer for the world's objects, and the room list builds the house
// once.

#include "world/state_house.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "core/seam_registry.h"
#include "data/state/game_context_binder.h"
#include "data/state/world_links.h"
#include "protocol/front/network.h"
#include "protocol/house.tmb.h"
#include "tests/support/dispatch.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/house_install.h"
#include "world_fixture.h"

namespace tmb {
namespace testing {

namespace {

struct StateHouseCounter : TMBSubscriber {
  int n = 0;
  void On() { ++n; }
};

class StateHouseTest : public WorldTest {
 protected:
  void SetUp() override {
    TMBGameContextBinder::ResetSingletonForTesting();
    WorldTest::SetUp();
    InstallStateWorldLinks();
    context_ = TMBGameContextBinder::instance();
    ASSERT_NE(context_, nullptr);
  }
  void TearDown() override {
    TMBSeamRegistry::Clear("TMBStateWorldLinks.");
    WorldTest::TearDown();
    TMBGameContextBinder::ResetSingletonForTesting();
  }
  // A record as the network front makes it and hands it over; none for an id without furniture data.
  TMBFurniturePropertyPtr Add(int64_t guid, int32_t id, int32_t map, int32_t type) {
    TMBFurniturePropertyPtr r = state_.CreateFurnitureProperty(guid, id, map, type);
    return r ? state_.AddFurniture(r) : nullptr;
  }
  size_t FurnitureRecords() const {
    size_t n = 0;
    for (int t = 0; t < FURNITURE_TYPE_MAX; ++t)
      n += context_->furnitureContainer()->GetFurnitureProperties(static_cast<FurnitureType>(t)).size();
    return n;
  }
  TMBHouseState state_;
  TMBGameContextBinder* context_ = nullptr;
};

TEST_F(StateHouseTest, FurnitureHeldUnderOneServerIdIsOneRecord) {
  TMBFurniturePropertyPtr held = Add(601, 3000001, 101, FURNITURE_TYPE_APPLIANCE);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(context_->furnitureContainer()->GetFurnitureProperty(601, FURNITURE_TYPE_APPLIANCE), held);
  EXPECT_EQ(held->map.Value(), 101);
  EXPECT_EQ(held->size.x, 2.0f);  // from the item tables, through the factory

  // The same server id again replaces the record in place.
  EXPECT_EQ(Add(601, 3000001, 102, FURNITURE_TYPE_APPLIANCE), held);
  EXPECT_EQ(FurnitureRecords(), 1u);
  EXPECT_EQ(held->map.Value(), 102);

  // An item without furniture data is not furniture.
  EXPECT_EQ(Add(603, 2000001, 0, FURNITURE_TYPE_DECORATION), nullptr);
  EXPECT_EQ(FurnitureRecords(), 1u);
}

TEST_F(StateHouseTest, StoredFurnitureGoesToTheInventoryOnce) {
  TMBFurniturePropertyPtr held = Add(602, 5000001, 0, FURNITURE_TYPE_DECORATION);
  ASSERT_NE(held, nullptr);
  state_.AddFurnitureToInventory(*held);
  state_.AddFurnitureToInventory(*held);  // a push of a piece already in store
  const TMBInventoryFurniture* stored = context_->inventory()->GetFurnitrue(5000001);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->Guids(), std::vector<int64_t>{602});
  EXPECT_TRUE(held->map.IsInInven());
}

TEST_F(StateHouseTest, AFarmRestoreAppendsTheSlotsItMissed) {
  TMBFurniturePropertyPtr made = state_.CreateFurnitureProperty(7, 4000001, 103, FURNITURE_TYPE_FARM);
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->Farm(), nullptr);
  made->Farm()->level = 2;
  made->Farm()->slots = {TMBFurnitureFarmSlotProperty::CreateFarmSlotProperty(10, 2000001),
                         TMBFurnitureFarmSlotProperty::CreateFarmSlotProperty(20, 2000002)};
  state_.AddFurniture(made);
  Farm::Builder farm = Farm::CreateBuilder();
  farm.SetFguid(7).SetFurnitureid(4000001).SetLev(3).SetMap(103).SetSlotCnt(3);
  farm.AddSlot(FarmSlot::CreateBuilder().SetCoolTime(30).SetItem(2000003));
  farm.AddSlot(FarmSlot::CreateBuilder().SetCoolTime(40).SetItem(2000004));
  farm.AddSlot(FarmSlot::CreateBuilder().SetCoolTime(50).SetItem(2000005));
  TMBNetwork front(nullptr);
  front.state = std::make_shared<TMBHouseState>();
  front.OnNTF_RESTORE_FARM(*farm.Build());
  auto held = context_->furnitureContainer()->GetFurnitureProperty(7, FURNITURE_TYPE_FARM);
  ASSERT_EQ(held, made);
  EXPECT_EQ(held->Farm()->level, 3);
  // The slot the server added while the client was away is appended, not dropped.
  ASSERT_EQ(held->Farm()->slots.size(), 3u);
  EXPECT_EQ(held->Farm()->slots[1]->itemId, 2000004);
  EXPECT_EQ(held->Farm()->slots[1]->coolTime, 40);
  EXPECT_EQ(held->Farm()->slots[2]->itemId, 2000005);
  EXPECT_EQ(held->Farm()->slots[2]->coolTime, 50);
}

TEST_F(StateHouseTest, LinksAnswerForTheWorldsObjects) {
  TMBFurniturePropertyPtr held = Add(601, 3000001, 101, FURNITURE_TYPE_APPLIANCE);
  ASSERT_NE(held, nullptr);
  TMBFurnitureBase* made = nullptr;
  TMBGlobalFactory::CreateFurniture2(held, [&](TMBFurnitureBase* f) { made = f; });
  ASSERT_NE(made, nullptr);
  TMBGlobalFurnitureContainer* fc = context_->furnitureContainer();
  EXPECT_EQ(fc->GetFurniture(601, FURNITURE_TYPE_APPLIANCE), made);  // registered by the factory
  using L = TMBStateWorldLinks;
  EXPECT_EQ(L::furnitureRecord(made), held.get());
  EXPECT_EQ(L::attachedFloor(made), -1);  // not in a room yet
  EXPECT_EQ(L::unlockedRoomCount(), -1);  // no tree yet
  engine::ObjectRef<TMBFurnitureBase> ref(made);
  router_->evt_SceneLoadingStarted.Fire();  // the scene's objects go, the records stay
  rt_->StepFor(0.016);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(fc->GetFurnitures(FURNITURE_TYPE_APPLIANCE).empty());
  EXPECT_EQ(fc->GetFurnitureProperty(601, FURNITURE_TYPE_APPLIANCE), held);
}

// A piece that goes without the game's own scene loading (a scene changed by name, a piece destroyed
// by its object) leaves the container's lists at once, so that nothing reads it afterwards.
TEST_F(StateHouseTest, APieceDestroyedByItsObjectLeavesTheContainer) {
  TMBFurniturePropertyPtr held = Add(602, 3000001, 101, FURNITURE_TYPE_APPLIANCE);
  ASSERT_NE(held, nullptr);
  TMBFurnitureBase* made = nullptr;
  TMBGlobalFactory::CreateFurniture2(held, [&](TMBFurnitureBase* f) { made = f; });
  ASSERT_NE(made, nullptr);
  TMBGlobalFurnitureContainer* fc = context_->furnitureContainer();
  ASSERT_EQ(fc->GetFurnitures(FURNITURE_TYPE_APPLIANCE).size(), 1u);
  made->object().Destroy();
  rt_->StepFor(0.016);
  EXPECT_TRUE(fc->GetFurnitures(FURNITURE_TYPE_APPLIANCE).empty());
  EXPECT_EQ(fc->GetFurniture(602, FURNITURE_TYPE_APPLIANCE), nullptr);
  EXPECT_EQ(fc->GetFurnitureProperty(602, FURNITURE_TYPE_APPLIANCE), held);  // the record stays
}

TEST_F(StateHouseTest, TreePartsComeFromTheTemplatesAndGoWithTheScene) {
  TMBGlobalTreeContainer* trees = context_->treeContainer();
  engine::SceneObject* first = nullptr;
  trees->GetTreeReference("Prefabs/Tree/TMB_BG_Cloud", [&](engine::SceneObject* o) { first = o; });
  ASSERT_NE(first, nullptr);
  engine::SceneObject* again = nullptr;
  trees->GetTreeReference("Prefabs/Tree/TMB_BG_Cloud", [&](engine::SceneObject* o) { again = o; });
  EXPECT_EQ(again, first);  // one shared instance per template
  engine::ObjectRef<engine::SceneObject> held(first);
  router_->evt_SceneLoadingStarted.Fire();
  rt_->StepFor(0.016);
  EXPECT_FALSE(held);
}

TEST_F(StateHouseTest, ASecondRoomListRefreshesTheRoomsHeld) {
  state_.AddRoom({801, 1, 7010001, 0, 0});
  TMBTreeRoomPropertyPtr first = context_->treeContainer()->RoomProperties().at(0);
  state_.AddRoom({801, 1, 7010002, 0, 0});
  state_.AddRoom({802, 2, 0, 0, 0});
  ASSERT_EQ(context_->treeContainer()->RoomProperties().size(), 2u);
  EXPECT_EQ(context_->treeContainer()->RoomProperties()[0], first);
  EXPECT_EQ(first->roofItemId, 7010002);
}

TEST_F(StateHouseTest, RoomListBuildsTheHouseOnce) {
  StateHouseCounter ended;
  router_->evt_TreeLoadingEnded.Register({&ended, &StateHouseCounter::On});
  state_.AddTree({501, 6000001});
  Add(601, 3000001, 101, FURNITURE_TYPE_APPLIANCE);
  state_.AddRoom({801, 1, 0, 0, 0});
  state_.AddRoom({802, 2, 0, 0, 0});
  EXPECT_EQ(state_.RoomCount(), 2);
  ASSERT_NE(context_->treeContainer()->GetTreeProperty(), nullptr);
  EXPECT_EQ(context_->treeContainer()->GetTreeProperty()->guid, 501);
  BuildHouseFromRoomList(2);
  EXPECT_EQ(ended.n, 1);
  TMBTree* tree = house::CurrentTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->unlockedRoomCount(), 2);
  EXPECT_EQ(TMBStateWorldLinks::unlockedRoomCount(), 2);
  EXPECT_EQ(tree->GetRoom(1)->property, context_->treeContainer()->RoomProperties()[0]);
}

// The network front the client starts with: the house lists it receives fill the game context and
// build the house, and the tree loading ends once.
class StateHouseFrontTest : public StateHouseTest {
 protected:
  void SetUp() override {
    StateHouseTest::SetUp();
    InstallWorldStateBinding();
  }
  void TearDown() override {
    TMBNetwork::DefaultState() = nullptr;
    TMBSeamRegistry::Clear("TMBNetwork.");
    StateHouseTest::TearDown();
  }
};

TEST_F(StateHouseFrontTest, HouseListsBuildTheHouseOnce) {
  TMBNetwork front(nullptr);
  ASSERT_NE(dynamic_cast<TMBHouseState*>(front.state.get()), nullptr);
  ASSERT_TRUE(TMBNetwork::creatingTree.Filled());
  StateHouseCounter ended;
  router_->evt_TreeLoadingEnded.Register({&ended, &StateHouseCounter::On});

  DispatchTo(front, M_RpyGetTreelist::CreateBuilder()
                        .SetResult(GlobalResult::RESULT_GET_START)
                        .AddTree(Tree::CreateBuilder().SetTguid(501).SetTheme(6000001).Build())
                        .Build());
  DispatchTo(
      front,
      M_RpyGetFurniturelist::CreateBuilder()
          .AddAppliance(Appliance::CreateBuilder().SetApguid(601).SetFurnitureid(3000001).SetMap(101).Build())
          .AddDecoration(Decoration::CreateBuilder().SetDguid(602).SetFurnitureid(5000001).SetMap(0).Build())
          .AddDecoration(Decoration::CreateBuilder().SetDguid(603).SetFurnitureid(5999999).SetMap(0).Build())
          .Build());
  DispatchTo(front, M_RpyGetItemlist::CreateBuilder()
                        .SetResult(GlobalResult::RESULT_GET_START)
                        .AddItem(Item::CreateBuilder().SetIguid(701).SetItemid(2000001).SetCnt(3).Build())
                        .Build());
  EXPECT_EQ(FurnitureRecords(), 2u);  // the id without a row is skipped
  const TMBInventoryItem* pile = context_->inventory()->GetItem(701);
  ASSERT_NE(pile, nullptr);
  EXPECT_EQ(pile->cnt, 3);
  EXPECT_EQ(ended.n, 0);

  DispatchTo(front, M_RpyGetRoomlist::CreateBuilder()
                        .SetResult(GlobalResult::RESULT_GET_START)
                        .AddRoom(Room::CreateBuilder().SetRguid(802).Build())
                        .AddRoom(Room::CreateBuilder().SetRguid(801).Build())
                        .Build());
  EXPECT_EQ(context_->treeContainer()->RoomProperties().size(), 2u);
  EXPECT_EQ(ended.n, 1);
  TMBTree* tree = house::CurrentTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->roomCount(), 3);  // two rooms and the locked next one
  router_->evt_TreeLoadingEnded.UnRegister({&ended, &StateHouseCounter::On});
}

TEST_F(StateHouseFrontTest, ARoomListLeavingPartsOutKeepsThoseHeld) {
  TMBNetwork front(nullptr);
  struct Parts {
    std::optional<int32_t> roof, wall, floor;
  };
  const auto roomList = [&](const Parts& p) {
    auto room = Room::CreateBuilder();
    room.SetRguid(802);
    if (p.roof) room.SetRoof(*p.roof);
    if (p.wall) room.SetWall(*p.wall);
    if (p.floor) room.SetFloor(*p.floor);
    DispatchTo(front, M_RpyGetRoomlist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_GET_START)
                          .AddRoom(Room::CreateBuilder().SetRguid(801).Build())
                          .AddRoom(room.Build())
                          .Build());
  };
  const auto parts = [](const TMBTreeRoomPropertyPtr& r) {
    return std::tuple(r->roofItemId, r->wallItemId, r->floorItemId);
  };
  // Piles of every part worn, so that the build keeps them rather than falling back to the defaults.
  for (auto [guid, item] : {std::pair{31, 7000001},
                            {32, 7000002},
                            {33, 7010001},
                            {34, 7010002},
                            {35, 7010017},
                            {36, 7020001},
                            {37, 7020002}})
    ASSERT_TRUE(context_->inventory()->UpdateItem(guid, item, 2, ItemEvent::GetItemList)) << item;
  roomList({7000001, 7010001, 7020001});
  ASSERT_EQ(context_->treeContainer()->RoomProperties().size(), 2u);
  const TMBTreeRoomPropertyPtr first = context_->treeContainer()->RoomProperties()[0];
  const TMBTreeRoomPropertyPtr held = context_->treeContainer()->RoomProperties()[1];
  const std::tuple defaults(7000001, 7010017, 7020001);
  EXPECT_EQ(parts(first), defaults);  // a room first filed without its parts wears the defaults
  // Each list in turn refreshes the room 802 held; the parts it leaves out stay as they are.
  struct Case {
    Parts given;
    std::tuple<int32_t, int32_t, int32_t> after;
  };
  for (const Case& c : {
           Case{{}, {7000001, 7010001, 7020001}},
           Case{{7000002, {}, {}}, {7000002, 7010001, 7020001}},
           Case{{{}, 7010002, {}}, {7000002, 7010002, 7020001}},
           Case{{{}, {}, 7020002}, {7000002, 7010002, 7020002}},
       }) {
    roomList(c.given);
    ASSERT_EQ(context_->treeContainer()->RoomProperties().size(), 2u);
    EXPECT_EQ(context_->treeContainer()->RoomProperties()[1], held);
    EXPECT_EQ(parts(held), c.after);
    EXPECT_EQ(parts(first), defaults);
  }
}

}  // namespace
}  // namespace testing
}  // namespace tmb
