/*
 * Checks how a house surface is cut into slots along x and how free places for a piece of a given
 * width are found on it. A surface takes its size from its box collider and builds a row of static
 * tiles, and CreateDynamicTiles then lays overlapping candidates over that row. The queries report
 * failure by returning false and also reset their output, to -1 for an index and to zero size for
 * bounds, so the tests check both.
 */
#include "world/house/room_space.h"

#include <gtest/gtest.h>

#include "engine/physics.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "tests/paths.h"

namespace tmb {
namespace {

using engine::Bounds;
using engine::Vector2;
using engine::Vector3;

class RoomSpaceTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Resources::SetRoot(TMB_SOURCE_DIR "/app/resources"); }
  template <class Space>
  Space* MakeSurface(Vector3 size, Vector3 at = {}) {
    // The tests read staticTiles right after this call with no frame in between, so the position
    // and the collider size must be in place before the Space component is added.
    engine::SceneObject* o = rt_.CreateObject("Tile");
    o->transform().set_position(at);
    o->AddComponent<engine::BoxCollider>()->set_size(size);
    return o->AddComponent<Space>();
  }
  void Occupy(TMBTreeRoomSpaceBase* s, std::initializer_list<int> slots) {
    for (int i : slots) s->staticTiles[i]->set_empty(false);
  }
  engine::Runtime rt_;
};

TEST_F(RoomSpaceTest, SlotGeometryOfEachSurface) {
  auto* floor = MakeSurface<TMBTreeRoomSpaceFloor>({14, 1, 4});
  ASSERT_EQ(floor->staticTiles.size(), 14u);
  EXPECT_EQ(floor->tileSize().x, 1.0f);
  EXPECT_EQ(floor->tileSize().y, 1.0f);
  // Fourteen slots of width 1 span x from -7 to 7, so slot 0 is centred at -7 + 0.5 = -6.5 and
  // slot 13 at 6.5.
  EXPECT_EQ(floor->staticTiles[0]->bound.center, Vector3(-6.5f, 0, -0.75f));
  EXPECT_EQ(floor->staticTiles[0]->bound.size(), Vector3(1, 1, 4));
  EXPECT_EQ(floor->staticTiles[13]->bound.center, Vector3(6.5f, 0, -0.75f));
  EXPECT_EQ(floor->staticTiles[5]->ra.direction, Vector3::up());

  auto* roof = MakeSurface<TMBTreeRoomSpaceRoof>({8, 1, 4}, {0, 3, 1});
  ASSERT_EQ(roof->staticTiles.size(), 8u);
  EXPECT_EQ(roof->staticTiles[0]->bound.center, Vector3(-3.5f, 3, 1.5f));

  auto* ceiling = MakeSurface<TMBTreeRoomSpaceCeiling>({14, 1, 4});
  EXPECT_EQ(ceiling->staticTiles[0]->bound.size().y, 0.0f);
  EXPECT_EQ(ceiling->staticTiles[0]->ra.direction, Vector3::down());
  // Every slot asks for its grid marker, which ends hidden under the surface.
  rt_.Step();
  ASSERT_TRUE(floor->staticTiles[3]->grid);
  EXPECT_FALSE(floor->staticTiles[3]->grid->active_self());
  floor->ShowGrid();
  EXPECT_TRUE(floor->staticTiles[3]->grid->active_self());
  EXPECT_EQ(floor->staticTiles[3]->grid->transform().position(), floor->staticTiles[3]->bound.center);
}

TEST_F(RoomSpaceTest, RunTestFindsTheFirstFreeRunOfTheWidth) {
  auto* floor = MakeSurface<TMBTreeRoomSpaceFloor>({14, 1, 4});
  Occupy(floor, {3, 9});
  // With slots 3 and 9 taken, the free runs are 0-2, 4-8 and 10-13. Width 4 skips the first run
  // and starts at 4, and width 6 fits nowhere. A width that is fractional, zero, negative or above
  // 14 gives -1.
  struct Case {
    float width;
    int32_t start;
  } cases[] = {{5, 4}, {6, -1}, {1, 0}, {3, 0}, {4, 4}, {2.5f, -1}, {0, -1}, {-2, -1}, {15, -1}};
  for (const Case& c : cases) {
    // Preset to a value that no case expects, so a failing call has to write -1 itself.
    int32_t idx = 99;
    EXPECT_EQ(floor->SimulateCreatingDynamicTile(Vector2(c.width, 1), idx), c.start >= 0) << c.width;
    EXPECT_EQ(idx, c.start) << c.width;
  }
}

TEST_F(RoomSpaceTest, CandidatesOverlapAndTheMiddleOneIsTheDefault) {
  auto* floor = MakeSurface<TMBTreeRoomSpaceFloor>({14, 1, 4});
  floor->CreateDynamicTiles(Vector2(2, 1));
  // A piece 2 wide can start at slots 0 to 12, which is 14 - 2 + 1 = 13 candidates.
  ASSERT_EQ(floor->dynamicTiles.size(), 13u);
  Bounds b;
  ASSERT_TRUE(floor->GetProperDynamicTileBounds(b));
  EXPECT_EQ(b.center, floor->dynamicTiles[5]->bound.center);  // 13 / 2 - 1
  EXPECT_EQ(floor->dynamicTiles[5]->includedStaticTile.front()->index, 5);
  EXPECT_EQ(b.size(), Vector3(2, 1, 4));

  floor->CreateDynamicTiles(Vector2(13, 1));  // two candidates: the first is the default
  ASSERT_EQ(floor->dynamicTiles.size(), 2u);
  ASSERT_TRUE(floor->GetProperDynamicTileBounds(b));
  EXPECT_EQ(b.center, floor->dynamicTiles[0]->bound.center);

  floor->CreateDynamicTiles(Vector2(2.5f, 1));
  EXPECT_TRUE(floor->dynamicTiles.empty());
  EXPECT_FALSE(floor->GetProperDynamicTileBounds(b));
  EXPECT_EQ(b.size(), Vector3::zero());

  floor->CreateDynamicTiles(Vector2(3, 1));
  // A candidate of three slots starting at slot s is centred at s - 5.5. Start 10 gives 4.5, which
  // is 0.4 from the target, and start 9 gives 3.5, which is 0.6 away.
  Bounds target(Vector3(4.1f, 0, 0), Vector3(1, 1, 1));
  ASSERT_TRUE(floor->GetClosestDynamicBounds(target, b));
  EXPECT_EQ(b.center.x, 4.5f);  // slots 10-12
}

TEST_F(RoomSpaceTest, EncapsulatedBoundsAndProbeReach) {
  auto* floor = MakeSurface<TMBTreeRoomSpaceFloor>({14, 1, 4});
  Bounds b;
  // Start 12 with width 3 would need slot 14, one past the end; start 11 below ends exactly on
  // slot 13.
  EXPECT_FALSE(floor->GetEncapsulateBounds(12, Vector2(3, 1), b));
  EXPECT_EQ(b.size(), Vector3::zero());
  EXPECT_FALSE(floor->GetEncapsulateBounds(-1, Vector2(1, 1), b));  // a bad server index is refused
  // A width below one tile cannot carry the start past the last tile.
  EXPECT_FALSE(floor->GetEncapsulateBounds(14, Vector2(0, 0), b));
  EXPECT_TRUE(floor->GetEncapsulateBounds(13, Vector2(0, 0), b));
  ASSERT_TRUE(floor->GetEncapsulateBounds(11, Vector2(3, 1), b));
  EXPECT_EQ(b.min().x, 4.0f);
  EXPECT_EQ(b.max().x, 7.0f);

  // Probes start at the slot centre and reach 0.5 upward.
  floor->ResetStaticTileAsEmpty();
  // The box is 0.2 high, so its underside is at 1.1 - 0.1 = 1.0, beyond the reach; the next box
  // has its underside at 0.4.
  floor->MakeStaticTileNotEmpty(Bounds(Vector3(-6.5f, 1.1f, -0.75f), Vector3(0.5f, 0.2f, 0.5f)));  // 1.0 away
  EXPECT_TRUE(floor->staticTiles[0]->empty());
  floor->MakeStaticTileNotEmpty(Bounds(Vector3(-6.5f, 0.5f, -0.75f), Vector3(0.5f, 0.2f, 0.5f)));  // 0.4 away
  EXPECT_FALSE(floor->staticTiles[0]->empty());
  EXPECT_TRUE(floor->staticTiles[1]->empty());
}

}  // namespace
}  // namespace tmb
