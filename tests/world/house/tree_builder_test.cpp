/*
 * Checks how the tree builder turns a skin id and the room count into prefab paths, and how it
 * swaps the look of an object it has already made. RoomCount and TreeId are static, so each test
 * sets the value it depends on before calling the builder.
 */
#include "world/house/tree_builder.h"

#include <gtest/gtest.h>

#include <set>

#include "core/scene_components.h"
#include "tests/world/world_fixture.h"

namespace tmb {
namespace {

class TreeBuilderTest : public testing::WorldTest {};

TEST_F(TreeBuilderTest, TrunkPathsFollowTheRoomCount) {
  // Up to three rooms the top has no suffix, four to six give _Lv01 and seven or more _Lv02. A
  // count of 0 also lands on _Lv02.
  struct Case {
    int rooms;
    const char* top;
  } cases[] = {{1, "_Top"},      {3, "_Top"},      {4, "_Top_Lv01"}, {6, "_Top_Lv01"},
               {7, "_Top_Lv02"}, {0, "_Top_Lv02"}, {20, "_Top_Lv02"}};
  for (const Case& c : cases) {
    TMBTreeBuilder::RoomCount = c.rooms;
    EXPECT_EQ(TMBTreeBuilder::CombineTopPrefab(6000001), std::string("Prefabs/Tree/Tree/Default") + c.top)
        << c.rooms;
    // Segments that do not grow keep their path.
    EXPECT_EQ(TMBTreeBuilder::CombineSkyPrefab(6000001), "Prefabs/Tree/Tree/Default_Sky");
    EXPECT_EQ(TMBTreeBuilder::CombineVisitorBookPrefab(6000001), "Prefabs/Tree/Tree/Default_GuestBook");
  }
  TMBTreeBuilder::RoomCount = 5;
  std::set<std::string> styles;
  // The middle segment is picked at random from three styles, so the test collects 200 draws. If
  // the styles are equally likely, the chance of missing one is below 1e-34.
  for (int i = 0; i < 200; ++i) styles.insert(TMBTreeBuilder::CombineMiddlePrefab(6000002));
  EXPECT_EQ(styles, (std::set<std::string>{"Prefabs/Tree/Tree/Snow_Middle01_Lv01",
                                           "Prefabs/Tree/Tree/Snow_Middle02_Lv01",
                                           "Prefabs/Tree/Tree/Snow_Middle03_Lv01"}));
  // A skin the tables lack gives no path, except the deployment sky.
  EXPECT_EQ(TMBTreeBuilder::CombineBottomPrefab(6999999), "");
  EXPECT_EQ(TMBTreeBuilder::CombineCloudPrefab(6999999), "");
  EXPECT_EQ(TMBTreeBuilder::CombineDeploySkyPrefab(6999999), "Prefabs/Tree/TMB_BG_Tree_Sky_mode");
}

TEST_F(TreeBuilderTest, ChangeMeshKeepsTheObjectAndTakesTheLook) {
  TMBTreeBuilder::TreeId = 6000001;
  TMBTreeBuilder::ChangeInteriorShop();  // nothing made yet: nothing happens
  engine::SceneObject* shop = nullptr;
  TMBTreeBuilder::CreateInteriorShop([&](engine::SceneObject* o) { shop = o; });
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(TMBTreeBuilder::interiorShopRef.get(), shop);
  TMBTreeBuilder::TreeId = 6000004;
  // Swaps the mesh on the existing object instead of making a new one, so pointers to the shop
  // held elsewhere stay valid. Skin 6000004 supplies the mesh checked below.
  TMBTreeBuilder::ChangeInteriorShop();
  EXPECT_EQ(TMBTreeBuilder::interiorShopRef.get(), shop);
  EXPECT_EQ(shop->GetComponent<engine::MeshFilter>()->shared_mesh()->name(), "Cherry_Shop_Interior");
  EXPECT_NE(shop->GetComponent<TMBApplyShader>(), nullptr);

  engine::SceneObject* cubby = nullptr;
  TMBTreeBuilder::CreateInventory([&](engine::SceneObject* o) { cubby = o; });
  ASSERT_NE(cubby, nullptr);
  EXPECT_EQ(cubby->GetComponents<TMBTouch>().size(), 1u);
  EXPECT_EQ(cubby->GetComponent<TMBTouch>()->touchMeHandler, "OpenInventoryUIOnClick");
}

}  // namespace
}  // namespace tmb
