// The house's share of the state port: the game context's containers and the world's view hold the
// same records, the links answer for the world's records, and the room list builds the house once.

#include "world/state_house.h"

#include <gtest/gtest.h>

#include "data/state/game_context_binder.h"
#include "data/state/world_links.h"
#include "state_house_probe.h"
#include "world/state_furniture.h"
#include "world/tree.h"
#include "world_fixture.h"

namespace tmb {
namespace testing {

namespace {

class HouseWorld : public WorldTest {
 public:
  void Start() {
    TMBGameContextBinder::ResetSingletonForTesting();
    SetUp();
  }
  void Stop() {
    StateWorldLinks() = {};
    TearDown();
    TMBGameContextBinder::ResetSingletonForTesting();
  }
  void TestBody() override {}
};

HouseWorld* g_world = nullptr;

TMBGameContextBinder* Ctx() {
  return TMBGameContextBinder::instance();
}

}  // namespace

void StartHouseWorld() {
  g_world = new HouseWorld();
  g_world->Start();
  InstallStateWorldLinks();
}

void StopHouseWorld() {
  g_world->Stop();
  delete g_world;
  g_world = nullptr;
}

size_t ContextRoomCount() {
  return Ctx()->treeContainer()->RoomProperties().size();
}

size_t ContextFurnitureCount() {
  size_t n = 0;
  for (int t = 0; t < FURNITURE_TYPE_MAX; ++t)
    n += Ctx()->furnitureContainer()->GetFurnitureProperties(static_cast<FurnitureType>(t)).size();
  return n;
}

size_t WorldFurnitureCount() {
  return seam::TMBWorldContext::Get().furniture.PropertyCount();
}

int32_t BuiltRoomCount() {
  TMBTree* tree = seam::TMBWorldContext::Get().tree.currentTree.get();
  return tree ? tree->roomCount() : -1;
}

int32_t ContextItemCount(int64_t iguid) {
  const TMBInventoryItem* it = Ctx()->inventory()->GetItem(iguid);
  return it ? it->cnt : -1;
}

namespace {

struct Counter : TMBSubscriber {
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
    StateWorldLinks() = {};
    WorldTest::TearDown();
    TMBGameContextBinder::ResetSingletonForTesting();
  }
  static TMBNetworkState::Furniture Record(int64_t guid, int32_t id, int32_t map, int32_t type) {
    TMBNetworkState::Furniture f;
    f.guid = guid;
    f.furnitureId = id;
    f.map = map;
    f.type = type;
    return f;
  }
  TMBHouseState state_;
  TMBGameContextBinder* context_ = nullptr;
};

TEST_F(StateHouseTest, FurnitureIsOneRecordInBothViews) {
  state_.AddFurniture(Record(601, 3000001, 101, FURNITURE_TYPE_APPLIANCE));
  auto held = context_->furnitureContainer()->GetFurnitureProperty(601, FURNITURE_TYPE_APPLIANCE);
  ASSERT_NE(held, nullptr);
  auto seen = seam::TMBWorldContext::Get().furniture.GetFurnitureProperty(601, FURNITURE_TYPE_APPLIANCE);
  EXPECT_EQ(static_cast<seam::TMBFurnitureProperty*>(held.get()), seen.get());
  EXPECT_EQ(held->map.Value(), 101);

  // The same server id again replaces the record in place.
  state_.AddFurniture(Record(601, 3000001, 102, FURNITURE_TYPE_APPLIANCE));
  EXPECT_EQ(context_->furnitureContainer()->GetFurnitureProperties(FURNITURE_TYPE_APPLIANCE).size(), 1u);
  EXPECT_EQ(held->map.Value(), 102);
  EXPECT_EQ(seam::TMBWorldContext::Get().furniture.PropertyCount(), 1u);

  // An item without furniture data is not furniture.
  state_.AddFurniture(Record(603, 2000001, 0, FURNITURE_TYPE_DECORATION));
  EXPECT_EQ(seam::TMBWorldContext::Get().furniture.PropertyCount(), 1u);
}

TEST_F(StateHouseTest, StoredFurnitureGoesToBothInventories) {
  state_.AddFurniture(Record(602, 5000001, 0, FURNITURE_TYPE_DECORATION));
  state_.AddFurnitureToInventory(Record(602, 5000001, 0, FURNITURE_TYPE_DECORATION));
  const TMBInventoryFurniture* stored = context_->inventory()->GetFurnitrue(5000001);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->Guids(), std::vector<int64_t>{602});
  EXPECT_EQ(seam::TMBWorldContext::Get().inventory.furnitures[5000001], std::vector<int64_t>{602});
  // Unknown to the furniture container: nothing stored.
  state_.AddFurnitureToInventory(Record(699, 5000001, 0, FURNITURE_TYPE_DECORATION));
  EXPECT_EQ(context_->inventory()->GetFurnitrue(5000001)->Cnt(), 1);
}

TEST_F(StateHouseTest, FarmSlotsAndRestore) {
  auto farm = Record(7, 4000001, 103, FURNITURE_TYPE_FARM);
  farm.level = 2;
  farm.slots = {{10, 2000001}, {20, 2000002}};
  EXPECT_EQ(state_.FarmSlotCount(7), std::nullopt);
  state_.AddFurniture(farm);
  ASSERT_EQ(state_.FarmSlotCount(7), std::optional<size_t>(2));
  state_.RestoreFarm(7, 3, {{30, 2000003}, {40, 2000004}, {50, 2000005}});
  auto held = context_->furnitureContainer()->GetFurnitureProperty(7, FURNITURE_TYPE_FARM);
  ASSERT_NE(held, nullptr);
  ASSERT_NE(held->derivedProperty, nullptr);
  EXPECT_EQ(held->derivedProperty->level, 3);
  ASSERT_EQ(held->derivedProperty->slots.size(), 2u);  // never more slots than the farm has
  EXPECT_EQ(held->derivedProperty->slots[1]->itemId, 2000004);
}

TEST_F(StateHouseTest, LinksAnswerForTheWorldsRecords) {
  state_.AddFurniture(Record(601, 3000001, 101, FURNITURE_TYPE_APPLIANCE));
  auto held = context_->furnitureContainer()->GetFurnitureProperty(601, FURNITURE_TYPE_APPLIANCE);
  ASSERT_NE(held, nullptr);
  const TMBStateWorldLinks& l = StateWorldLinks();
  EXPECT_EQ(l.furnitureGuid(*held), 601);
  EXPECT_EQ(l.furnitureId(*held), 3000001);
  EXPECT_EQ(l.furnitureType(*held), FURNITURE_TYPE_APPLIANCE);
  l.moveToInventory(*held);
  EXPECT_TRUE(held->map.IsInInven());
  EXPECT_EQ(l.unlockedRoomCount(), -1);  // no tree yet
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
  EXPECT_EQ(seam::TMBWorldContext::Get().tree.RoomProperties().size(), 2u);
  EXPECT_EQ(context_->treeContainer()->RoomProperties()[0], first);
  EXPECT_EQ(first->roofItemId, 7010002);
  EXPECT_EQ(seam::TMBWorldContext::Get().tree.RoomProperties()[0], first);
}

TEST_F(StateHouseTest, RoomListBuildsTheHouseOnce) {
  Counter ended;
  router_->evt_TreeLoadingEnded.Register({&ended, &Counter::On});
  state_.AddTree({501, 6000001});
  state_.AddFurniture(Record(601, 3000001, 101, FURNITURE_TYPE_APPLIANCE));
  state_.AddRoom({801, 1, 0, 0, 0});
  state_.AddRoom({802, 2, 0, 0, 0});
  EXPECT_EQ(state_.RoomCount(), 2);
  ASSERT_NE(context_->treeContainer()->GetTreeProperty(), nullptr);
  EXPECT_EQ(context_->treeContainer()->GetTreeProperty()->guid, 501);
  BuildHouseFromRoomList(2);
  EXPECT_EQ(ended.n, 1);
  TMBTree* tree = seam::TMBWorldContext::Get().tree.currentTree.get();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->unlockedRoomCount(), 2);
  EXPECT_EQ(StateWorldLinks().unlockedRoomCount(), 2);
  EXPECT_EQ(tree->GetRoom(1)->property, context_->treeContainer()->RoomProperties()[0]);
}

}  // namespace
}  // namespace testing
}  // namespace tmb
