/*
 * Exercises the container that holds a visited friend's house: trees, tree rooms, seeds, furniture
 * and cats. Before each test the fixture takes the container from the game context, and Visit
 * refills it by resetting first and then adding records one at a time. Empty reads the same
 * container back through its getters, so the tests judge it by what callers can see. Records are
 * compared as shared pointers, which means an expectation holds only for the very object that was
 * added, not for one with equal fields.
 */
#include "data/state/house_containers.h"
#include "state_test_util.h"

namespace tmb {
namespace {

using testing::PlayerState;

class FriendHouse : public PlayerState {
 protected:
  void SetUp() override {
    PlayerState::SetUp();
    // The context hands out a raw pointer that the fixture only borrows. A fatal failure here
    // keeps the test body from running, so the tests use the pointer without checking it again.
    house = context->friendGamePropertyContainer();
    ASSERT_NE(house, nullptr);
  }

  static TMBFurniturePropertyPtr Furniture(int64_t guid, FurnitureType type) {
    auto f = std::make_shared<TMBFurnitureProperty>();
    f->fguid = guid;
    f->type = type;
    return f;
  }
  // No seed record class exists yet; a stand-in that the container only holds.
  template <class T>
  std::shared_ptr<T> Record() {
    // The aliasing constructor shares ownership of the int but exposes its address as a T. The
    // result is non-null and releases the int correctly, yet no T lives there, so nothing may read
    // a field through it.
    auto holder = std::make_shared<int>(0);
    return std::shared_ptr<T>(holder, reinterpret_cast<T*>(holder.get()));
  }
  TMBCatPropertyPtr Cat(int64_t cuid, int32_t level) {
    auto c = std::make_shared<TMBCatProperty>();
    c->cuid = cuid;
    c->SetLevel(level);
    return c;
  }
  // What one visit's notifications bring.
  void Visit(int trees) {
    // Resetting first means the contents come from this call alone. With trees at 0 the other four
    // lists are still filled, which lets a test add its own first tree.
    house->ResetAllFriendProperties();
    for (int i = 0; i < trees; ++i) house->AddTreeProperty(std::make_shared<TMBTreeProperty>());
    house->AddTreeRoomProperty(std::make_shared<TMBTreeRoomProperty>());
    house->AddSeedProperty(Record<TMBSeedProperty>());
    house->AddFurnitureProperty(Furniture(1, FURNITURE_TYPE_APPLIANCE));
    house->AddCatProperty(Cat(1, 1));
  }
  bool Empty() const {
    for (int kind = 0; kind < FURNITURE_TYPE_MAX; ++kind)
      if (!house->GetFurnitureProperties(static_cast<FurnitureType>(kind)).empty()) return false;
    // Trees and cats are probed through single-record lookups. The cat condition has to accept
    // every cat, because an empty condition finds nothing and would make a filled list look empty.
    return !house->GetTreeProperty() && house->TreeRoomProperties().empty() &&
           house->SeedProperties().empty() &&
           !house->GetCatProperty([](const TMBCatProperty&) { return true; });
  }

  TMBGlobalFriendGamePropertyContainer* house = nullptr;
};

TEST_F(FriendHouse, EachVisitStartsEmptyAndTheLastHouseStaysUntilTheNext) {
  EXPECT_TRUE(Empty()) << "empty until the first visit";
  Visit(1);
  // Holding this pointer keeps the tree alive, so a later tree cannot reuse its address and pass
  // the identity check by accident.
  auto first_tree = house->GetTreeProperty();
  ASSERT_NE(first_tree, nullptr);

  // Going home neither clears the game context's friend house nor a scene change.
  context->Clear();
  router->evt_SceneLoadingStarted.Fire();
  info->FillMyDataToSceneInfo();
  router->evt_SceneLoadingEnded.Fire();
  EXPECT_EQ(house->GetTreeProperty(), first_tree);
  EXPECT_EQ(house->TreeRoomProperties().size(), 1u);

  // Both emptying operations empty all five lists.
  for (bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "ResetAllFriendProperties" : "ClearAllFriendProperties");
    // Each pass refills the house, since the pass before left it empty. The assertion after it
    // ensures that the emptiness check has something to prove.
    Visit(2);
    ASSERT_FALSE(Empty());
    reset ? house->ResetAllFriendProperties() : house->ClearAllFriendProperties();
    EXPECT_TRUE(Empty());
  }

  // The next visit holds only the new friend's house; its first tree is the tree.
  auto kept_tree = std::make_shared<TMBTreeProperty>();
  Visit(0);
  house->AddTreeProperty(kept_tree);
  house->AddTreeProperty(std::make_shared<TMBTreeProperty>());
  EXPECT_EQ(house->GetTreeProperty(), kept_tree);
  EXPECT_EQ(house->TreeRoomProperties().size(), 1u);
  EXPECT_EQ(house->SeedProperties().size(), 1u);
  EXPECT_EQ(house->GetFurnitureProperties(FURNITURE_TYPE_APPLIANCE).size(), 1u);
}

TEST_F(FriendHouse, FurnitureIsFoundByGuidAndKindTogether) {
  // Guids are unique per kind only: the same guid comes back as an appliance and a decoration.
  auto appliance = Furniture(1, FURNITURE_TYPE_APPLIANCE);
  auto farm_a = Furniture(2, FURNITURE_TYPE_FARM);
  auto decoration = Furniture(1, FURNITURE_TYPE_DECORATION);
  auto farm_b = Furniture(3, FURNITURE_TYPE_FARM);
  auto farm_again = Furniture(2, FURNITURE_TYPE_FARM);
  // Order matters: farm_a goes in before farm_again, and both carry guid 2, so looking up 2 as a
  // farm must give farm_a.
  for (const auto& f : {appliance, farm_a, decoration, farm_b, farm_again}) house->AddFurnitureProperty(f);

  struct Case {
    int64_t guid;
    FurnitureType kind;
    TMBFurniturePropertyPtr want;
  } cases[] = {
      {1, FURNITURE_TYPE_APPLIANCE, appliance}, {1, FURNITURE_TYPE_DECORATION, decoration},
      {2, FURNITURE_TYPE_FARM, farm_a},        // the first of two with that guid
      {3, FURNITURE_TYPE_APPLIANCE, nullptr},  // right guid, other kind
      {1, FURNITURE_TYPE_UTILITY, nullptr},     {9, FURNITURE_TYPE_FARM, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.guid) + "/" + std::to_string(c.kind));
    EXPECT_EQ(house->GetFurnitureProperty(c.guid, c.kind), c.want);
  }

  // A kind's list keeps the arrival order and is the caller's own copy.
  auto farms = house->GetFurnitureProperties(FURNITURE_TYPE_FARM);
  // The repeated guid 2 stays in the list twice, and the appliance and decoration added in between
  // leave no gaps.
  EXPECT_EQ(farms, (std::vector<TMBFurniturePropertyPtr>{farm_a, farm_b, farm_again}));
  farms.clear();
  EXPECT_EQ(house->GetFurnitureProperties(FURNITURE_TYPE_FARM).size(), 3u);
  EXPECT_TRUE(house->GetFurnitureProperties(FURNITURE_TYPE_DESIRE).empty());
}

TEST_F(FriendHouse, CatsAreFoundByTheCallersConditionInArrivalOrder) {
  auto young = Cat(7, 2);
  // The IsMaxLevel lookup below relies on level 10 satisfying it and level 2 not: young is passed
  // over, and old is met before older_twin.
  auto old = Cat(8, 10);
  auto older_twin = Cat(9, 10);
  for (const auto& c : {young, old, older_twin}) house->AddCatProperty(c);

  EXPECT_EQ(house->GetCatProperty([](const TMBCatProperty& c) { return c.cuid == 9; }), older_twin);
  EXPECT_EQ(house->GetCatProperty([](const TMBCatProperty& c) { return c.IsMaxLevel(); }), old)
      << "the first match";
  EXPECT_EQ(house->GetCatProperty([](const TMBCatProperty& c) { return c.cuid == 1; }), nullptr);
  EXPECT_EQ(house->GetCatProperty({}), nullptr) << "no condition matches nothing";
}

TEST_F(FriendHouse, AMissingRecordIsNotStoredAndBreaksNoLookUp) {
  // The null goes in ahead of the real tree on purpose. Had it been stored, it would be the first
  // entry and GetTreeProperty would return it instead of the tree.
  house->AddTreeProperty(nullptr);
  auto tree = std::make_shared<TMBTreeProperty>();
  house->AddTreeProperty(tree);
  house->AddTreeRoomProperty(nullptr);
  house->AddSeedProperty(nullptr);
  house->AddFurnitureProperty(nullptr);
  auto farm = Furniture(4, FURNITURE_TYPE_FARM);
  house->AddFurnitureProperty(farm);
  house->AddCatProperty(nullptr);
  auto cat = Cat(5, 1);
  house->AddCatProperty(cat);

  EXPECT_EQ(house->GetTreeProperty(), tree);
  EXPECT_TRUE(house->TreeRoomProperties().empty());
  EXPECT_TRUE(house->SeedProperties().empty());
  EXPECT_EQ(house->GetFurnitureProperties(FURNITURE_TYPE_FARM), std::vector<TMBFurniturePropertyPtr>{farm});
  EXPECT_EQ(house->GetFurnitureProperty(4, FURNITURE_TYPE_FARM), farm);
  EXPECT_EQ(house->GetCatProperty([](const TMBCatProperty& c) { return c.cuid == 5; }), cat);
}

}  // namespace
}  // namespace tmb
