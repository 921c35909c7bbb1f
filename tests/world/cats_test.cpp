// The player's cats: made from their records once the list has arrived, spread over the rooms of the
// house, registered with and removed from the cat container, and the cat step of the loading always
// ends once.

#include "world/cats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "data/state/game_context_binder.h"
#include "data/state/world_links.h"
#include "data/tables/cat_tables.h"
#include "house_replies.h"
#include "world/furniture_base.h"
#include "world/house_state.h"
#include "world/tree.h"
#include "world_fixture.h"

namespace tmb {
namespace {

struct Counter : TMBSubscriber {
  int n = 0;
  void On() { ++n; }
};

class CatsTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    TMBGameContextBinder::ResetSingletonForTesting();
    WorldTest::SetUp();
    static bool ordersLoaded = false;
    if (!ordersLoaded) {
      TMBMetaDataBinder::instance().catHobbyMetaData().Load();
      ordersLoaded = true;
    }
    cats_ = treeLoad_->object().AddComponent<TMBControllerCat>();
    container_ = TMBGameContextBinder::instance()->catContainer();
    ASSERT_NE(container_, nullptr);
    ended_.n = 0;
    router_->evt_CatListLoadingEnded.Register({&ended_, &Counter::On});
  }
  void TearDown() override {
    router_->evt_CatListLoadingEnded.UnRegister({&ended_, &Counter::On});
    StateWorldLinks() = {};
    WorldTest::TearDown();
    TMBGameContextBinder::ResetSingletonForTesting();
  }
  // Three unlocked rooms (and the locked fourth); appliance 3000001 stands in room 1.
  void BuildHouse() {
    testing::DeliverTreeList(6000001);
    testing::DeliverFurnitureAndItems();
    testing::DeliverThreeRooms();
    ASSERT_NE(Tree(), nullptr);
  }
  TMBTree* Tree() const { return house::CurrentTree(); }
  TMBCatPropertyPtr AddRecord(int64_t cuid, bool stored = false, int32_t orderId = 0) {
    auto p = std::make_shared<TMBCatProperty>();
    p->cuid = cuid;
    p->catId = 1;
    p->Name = "cat" + std::to_string(cuid);
    p->isStored = stored;
    p->orderId = orderId;
    container_->AddCatProperty(p);
    return p;
  }
  static int32_t Floor(const TMBCatAI* c) {
    const TMBTreeRoom* r = c->currentRoom.get();
    return r ? r->property->floorNum : -1;
  }

  TMBControllerCat* cats_ = nullptr;
  TMBGlobalCatContainer* container_ = nullptr;
  Counter ended_;
};

TEST_F(CatsTest, RecordsBecomeCatsSpreadOverTheRoomsOnFreeWayPoints) {
  BuildHouse();
  for (int64_t id : {1, 2, 3, 4}) AddRecord(id);
  AddRecord(5, /*stored=*/true);
  cats_->CreateCats();
  EXPECT_EQ(ended_.n, 1);
  ASSERT_EQ(container_->CatCount(), 4);
  EXPECT_EQ(container_->GetCat([](TMBCatAI* c) { return c->property->cuid == 5; }), nullptr);

  std::map<int32_t, std::set<int32_t>> pointsByFloor;
  for (TMBCatAI* c : container_->Cats()) {
    EXPECT_TRUE(c->object().CompareTag("Cat"));
    ASSERT_NE(c->ViewObject(), nullptr);
    EXPECT_EQ(c->ViewObject()->parent(), c->object_ptr());
    EXPECT_EQ(c->catView->property, c->property);
    EXPECT_EQ(c->ViewObject()->layer(), engine::LayerMask::NameToLayer("Cat"));
    const TMBTreeRoom* room = c->currentRoom.get();
    ASSERT_NE(room, nullptr);
    EXPECT_FALSE(room->locked());
    const auto* wp = dynamic_cast<const TMBWayPoints*>(room->wayPoints);
    ASSERT_NE(wp, nullptr);
    ASSERT_GE(c->wayPoint(), 0);
    ASSERT_LT(c->wayPoint(), static_cast<int32_t>(wp->points.size()));
    EXPECT_EQ(c->transform().position(), wp->points[static_cast<size_t>(c->wayPoint())]);
    // No two cats of a room on one point while the room has free ones.
    EXPECT_TRUE(pointsByFloor[Floor(c)].insert(c->wayPoint()).second);
  }
  // Four cats over three rooms: every room gets one before any gets a second.
  ASSERT_EQ(pointsByFloor.size(), 3u);
  EXPECT_EQ(pointsByFloor[1].size(), 2u);
  EXPECT_EQ(pointsByFloor[2].size() + pointsByFloor[3].size(), 2u);
  // The made way points carry the stair: even rooms from the first, odd ones from the twelfth.
  EXPECT_EQ(dynamic_cast<TMBWayPoints*>(Tree()->GetRoom(2)->wayPoints)->stairFrom, 0);
  EXPECT_EQ(dynamic_cast<TMBWayPoints*>(Tree()->GetRoom(3)->wayPoints)->stairFrom, 11);

  // The list again: the cats are not doubled, and the loading step ends again.
  AddRecord(6);
  cats_->CreateCats();
  EXPECT_EQ(container_->CatCount(), 5);
  EXPECT_EQ(ended_.n, 2);
}

TEST_F(CatsTest, TheCatStepEndsOnceWhateverIsMissing) {
  struct Case {
    const char* what;
    bool house;
    int records;
    bool controller;
    int cats;
  } cases[] = {
      {"no cats", true, 0, true, 0},
      {"no rooms", false, 2, true, 2},
      {"no cat controller", true, 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (c.house) BuildHouse();
    for (int i = 0; i < c.records; ++i) AddRecord(100 + i);
    if (!c.controller) cats_->object().DestroyImmediate();  // the whole controllers object
    CreateCatsOfScene();
    EXPECT_EQ(ended_.n, 1);
    EXPECT_EQ(container_->CatCount(), c.cats);
    for (TMBCatAI* cat : container_->Cats()) EXPECT_EQ(cat->currentRoom.get(), nullptr);
  }
}

TEST_F(CatsTest, AGoneCatLeavesTheContainer) {
  BuildHouse();
  for (int64_t id : {1, 2, 3}) AddRecord(id);
  cats_->CreateCats();
  ASSERT_EQ(container_->CatCount(), 3);
  TMBCatAI* first = container_->GetCat(1);
  ASSERT_NE(first, nullptr);  // found through the world links by the record's id

  // Destroyed by whoever: the container forgets it at once.
  first->object().Destroy();
  rt_->StepFor(0.02);
  EXPECT_EQ(container_->CatCount(), 2);
  EXPECT_EQ(container_->GetCat(1), nullptr);
  EXPECT_FALSE(TMBCatAI::IsLive(first));

  // Removed by the container: the object goes at the end of the frame, without a second removal.
  TMBCatAI* second = container_->GetCat(2);
  engine::ObjectRef<engine::SceneObject> secondObject(second->object_ptr());
  container_->RemoveCat(second);
  EXPECT_EQ(container_->CatCount(), 1);
  rt_->StepFor(0.02);
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(container_->CatCount(), 1);

  // A new scene takes every cat away; the records stay for the next house.
  router_->evt_SceneLoadingStarted.Fire();
  rt_->StepFor(0.02);
  EXPECT_EQ(container_->CatCount(), 0);
  EXPECT_EQ(container_->CatProperties().size(), 3u);
  EXPECT_EQ(rt_->FindObjectOfType<TMBCatAI>(), nullptr);
}

TEST_F(CatsTest, ACatOnAnOrderGoesBackToItsAppliance) {
  BuildHouse();
  AddRecord(1, false, 101);  // appliance 3000001, in room 1
  AddRecord(2, false, 102);  // appliance 3000002, not in the house
  AddRecord(3, false, 106);  // 3000001 again: the only one is taken
  cats_->CreateCats();
  TMBFurnitureBase* appliance = house::Furnitures()->GetFurniture(5, FURNITURE_TYPE_APPLIANCE);
  ASSERT_NE(appliance, nullptr);

  TMBCatAI* working = container_->GetCat(1);
  ASSERT_NE(working, nullptr);
  EXPECT_EQ(working->workingFurniture.get(), appliance);
  EXPECT_EQ(working->workingPhase, TMBCatAI::WorkingPhase::Working);
  EXPECT_EQ(Floor(working), 1);
  const engine::Vector3 at = appliance->transform().position() + engine::Vector3(0, 0, -0.25f);
  EXPECT_NEAR(engine::Vector3::Distance(working->transform().position(), at), 0, 1e-4);

  for (int64_t id : {2, 3}) {
    TMBCatAI* idle = container_->GetCat(id);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->workingFurniture.get(), nullptr);
    EXPECT_EQ(idle->workingPhase, TMBCatAI::WorkingPhase::None);
    EXPECT_NE(idle->currentRoom.get(), nullptr);
  }
}

}  // namespace
}  // namespace tmb
