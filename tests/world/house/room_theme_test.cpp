/*
 * Drives room and tree theme changes through the real controllers and room objects, starting from
 * server replies delivered by the fixture. A theme has two sides, the look on the mesh and the ids
 * kept in the property, and most tests check when the second follows the first. Owned themes are
 * named by the guid of their inventory item, themes not held by their item id. Router events are
 * caught by small subscriber objects, and outgoing messages are read from the recording front.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/event_router.h"
#include "core/text.h"
#include "data/state/inventory.h"
#include "data/tables/shop_tables.h"
#include "engine/media/rendering.h"
#include "engine/physics.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/support/dispatch.h"
#include "tests/support/recording_front.h"
#include "tests/world/house_replies.h"
#include "tests/world/world_fixture.h"
#include "world/edit/deployment_controller.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/house/tree_builder.h"

namespace tmb {
namespace {

// The inventory's theme items of the owned floor piles, which rooms wear: 7020001 and 7020002.
int64_t OwnedFloor(int32_t itemId) {
  // Gives -1 when there is no inventory or the item is not held. The guids delivered for the two
  // floors are 0x100000005 and 0x200000005, equal in their low 32 bits, so a guid cut to 32 bits
  // somewhere on the way would no longer tell them apart.
  const TMBThemeItem* t = house::Inventory() ? house::Inventory()->GetThemeUsingItemId(itemId) : nullptr;
  return t ? t->guid : -1;
}

// Records the router's theme events so that tests can count them and compare guids. The router is
// given the address of this object, so it must be unregistered before the object goes away.
struct ThemeLog : TMBSubscriber {
  int touched = 0;
  int64_t touchedGuid = 0;
  std::vector<std::pair<int64_t, int64_t>> changed;  // (new, previous)
  void Touched(int32_t, int64_t guid, int32_t, engine::SceneObject*) {
    ++touched;
    touchedGuid = guid;
  }
  void Changed(engine::SceneObject*, int64_t now, int64_t prev) { changed.push_back({now, prev}); }
};

class RoomThemeTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // The replies build the state the tests rely on: the tree with its theme, then the items that
    // OwnedFloor looks up, then three rooms. CurrentTree is asked for last, once they have been
    // handled. If the assertion fails, gtest skips the test body, so tests may use tree_ without a
    // check.
    testing::DeliverTreeList(6000001);
    testing::DeliverFurnitureAndItems();
    testing::DeliverThreeRooms();
    tree_ = house::CurrentTree();
    ASSERT_NE(tree_, nullptr);
    router_->evt_ThemeTouched.Register({&log_, &ThemeLog::Touched});
    router_->evt_RoomThemeChanged.Register({&log_, &ThemeLog::Changed});
  }
  void TearDown() override {
    // Unregister takes the same object and method pair as Register, and log_ is a member of this
    // fixture, so both come off here while it still exists.
    router_->evt_ThemeTouched.UnRegister({&log_, &ThemeLog::Touched});
    router_->evt_RoomThemeChanged.UnRegister({&log_, &ThemeLog::Changed});
    WorldTest::TearDown();
  }
  // Returns an empty string for a null object, a missing mesh filter or a missing mesh, so a
  // comparison with an expected name fails cleanly instead of crashing.
  static std::string MeshName(engine::SceneObject* o) {
    auto* mf = o ? o->GetComponent<engine::MeshFilter>() : nullptr;
    return mf && mf->shared_mesh() ? mf->shared_mesh()->name() : std::string();
  }
  TMBTree* tree_ = nullptr;
  ThemeLog log_;
};

// Keeps the popup texts in order of arrival, so one comparison with a vector checks both the
// wording and that a single popup was shown.
struct Notices : TMBSubscriber {
  std::vector<std::string> texts;
  void Popup(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
    texts.push_back(text);
  }
};

// A tree theme taken out of the inventory: one the player does not hold is refused with the message
// the server's refusal of its item gives, and nothing changes or goes out; a held one is worn and
// sent with its item's guid. A success reply that names no theme leaves the worn one as it is.
TEST_F(RoomThemeTest, ATreeThemeTakenOutMustBeHeldAndAReplyWithoutItsThemeKeepsTheTree) {
  testing::DeliverItemsWithTreeTheme();
  Notices notices;
  router_->evt_NotifyPopupShow.Register({&notices, &Notices::Popup});
  std::shared_ptr<TMBTreeProperty> tree = house::Trees()->GetTreeProperty();
  ASSERT_NE(tree, nullptr);
  TMBControllerDeployTree& deployTree = TMBControllerDeployTree::instance();
  auto treeUpdates = [this] {
    return std::count(sent_.begin(), sent_.end(), M_ReqUpdateTreetheme::MsgFieldNumber);
  };

  // None of the delivered items has id 6000003, so this theme counts as not held, while 6000002
  // below is in the item list.
  deployTree.HandleTreeThemeBringOutFromInventory(6000003);
  EXPECT_EQ(tree->themeId, 6000001);
  EXPECT_EQ(treeUpdates(), 0);
  EXPECT_EQ(notices.texts,
            std::vector<std::string>{TMBFormat(
                TMBLocalization::Get("@CommonFail2"), 776,
                static_cast<int32_t>(M_RpyUpdateTreetheme::Types::Result::RESULT_FAIL_INVALID_IGUID))});

  deployTree.HandleTreeThemeBringOutFromInventory(6000002);
  EXPECT_EQ(tree->themeId, 6000002);
  ASSERT_EQ(treeUpdates(), 1);
  auto sent = M_ReqUpdateTreetheme::ParseFrom(std::span<const uint8_t>(front_->sent.back().second));
  EXPECT_EQ(sent->Theme(), 6000002);
  // The item was delivered with guid 0x300000007, and the expected 7 is its low 32 bits.
  EXPECT_EQ(sent->ThemeIguid(), 7);

  const auto success = M_RpyUpdateTreetheme::CreateBuilder()
                           .SetResult(M_RpyUpdateTreetheme::Types::Result::RESULT_SUCCESS)
                           .SetTguid(1)
                           .Build();
  deployTree.HandleUpdateTreeTheme(success.get());
  EXPECT_EQ(tree->themeId, 6000002) << "the reply left the theme out";
  router_->evt_NotifyPopupShow.UnRegister({&notices, &Notices::Popup});
}

// A tree theme bought in the shop is tried on before it is paid for; once bought, its update is sent.
// An update the server refuses, or one that does not go out, puts the kept theme back on the tree.
TEST_F(RoomThemeTest, ABoughtTreeThemeTheServerDoesNotTakeLeavesTheKeptTheme) {
  testing::DeliverItemsWithTreeTheme();
  std::shared_ptr<TMBTreeProperty> tree = house::Trees()->GetTreeProperty();
  ASSERT_NE(tree, nullptr);
  TMBControllerDeployTree& deployTree = TMBControllerDeployTree::instance();
  TMBShopData row;
  row.itemid = 6000002;
  const auto bought = M_RpyBuyItem::CreateBuilder()
                          .SetResult(M_RpyBuyItem::Types::Result::RESULT_SUCCESS)
                          .SetItemid(6000002)
                          .AddItem(Item::CreateBuilder().SetIguid(0x300000007LL).SetItemid(6000002).SetCnt(1))
                          .Build();
  const auto refused = M_RpyUpdateTreetheme::CreateBuilder()
                           .SetResult(M_RpyUpdateTreetheme::Types::Result::RESULT_FAIL_UPDATE)
                           .Build();
  struct Case {
    const char* name;
    bool goesOut;
  };
  for (const Case& c : {Case{"refused", true}, Case{"not sent", false}}) {
    SCOPED_TRACE(c.name);
    // Counted afresh in each round, because the messages of the first round are still in the front
    // during the second.
    const size_t updates = front_->Count(M_ReqUpdateTreetheme::MsgFieldNumber);
    deployTree.HandleTreeThemeTryPurchase(&row);
    ASSERT_EQ(TMBTreeBuilder::TreeId, 6000002) << "tried on";
    // The connection is down just while the purchase result is handled, which is when the update
    // is sent.
    front_->connected = c.goesOut;
    deployTree.HandlePurchaseResult(bought.get());
    front_->connected = true;
    // The front counts the attempt even when it is not connected, so the number rises by one in
    // both cases.
    ASSERT_EQ(front_->Count(M_ReqUpdateTreetheme::MsgFieldNumber), updates + 1);
    // With the connection up, the old theme returns through the server's refusal. With it down no
    // reply comes, so HandlePurchaseResult has to restore the theme by itself. Both paths must end
    // at 6000001, which is also the state the second round starts from.
    if (c.goesOut) deployTree.HandleUpdateTreeTheme(refused.get());
    EXPECT_EQ(tree->themeId, 6000001);
    EXPECT_EQ(TMBTreeBuilder::TreeId, 6000001) << "the tree wears what the server keeps";
  }
}

TEST_F(RoomThemeTest, OwnedChangeCommitsPreviewDoesNotAndRollBackReturns) {
  TMBTreeRoom* room = tree_->GetRoom(1);
  ASSERT_NE(room, nullptr);
  int loaded = 0;
  // The callback runs before ChangeFloor returns, so the counter can be checked at once without
  // stepping a frame.
  room->ChangeFloor(OwnedFloor(7020002), [&] { ++loaded; });
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(room->property->floorId, OwnedFloor(7020002));  // whole 64 bits
  EXPECT_EQ(room->property->floorItemId, 7020002);
  EXPECT_EQ(MeshName(room->floorMesh()), "Floor_7020002");

  // A theme the player does not own: shown, reported, not committed.
  room->ChangeFloor(7020003, [&] { ++loaded; });
  EXPECT_EQ(loaded, 2);
  EXPECT_EQ(MeshName(room->floorMesh()), "Floor_7020003");
  EXPECT_EQ(room->property->floorId, OwnedFloor(7020002));
  EXPECT_EQ(room->property->floorItemId, 7020002);

  // Rolling back puts the look back to what the property holds. The preview above left the
  // property at 7020002, so that floor returns and the property itself stays as it was.
  room->RollBackTheme(ROOMTheme_PARTTYPE_TILE);
  EXPECT_EQ(MeshName(room->floorMesh()), "Floor_7020002");
  EXPECT_EQ(room->property->floorId, OwnedFloor(7020002));
}

TEST_F(RoomThemeTest, TheStairFollowsTheSideOfTheRoom) {
  // Rooms 1 and 3 take the mesh ending in SR and room 2 the one ending in SL. The floor is the
  // same in each case, so the room number alone makes the difference.
  struct Case {
    int room;
    const char* stair;
  } cases[] = {{1, "Stair_7020002_SR"}, {2, "Stair_7020002_SL"}, {3, "Stair_7020002_SR"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    TMBTreeRoom* room = tree_->GetRoom(c.room);
    ASSERT_NE(room, nullptr);
    room->ChangeFloor(OwnedFloor(7020002), nullptr);
    EXPECT_EQ(MeshName(room->stairMesh()), c.stair);
  }
}

TEST_F(RoomThemeTest, SwapCommitsEvenWithoutTheItem) {
  TMBTreeRoom* room = tree_->GetRoom(2);
  // This guid belongs to no delivered item. ChangeFloor would treat such a theme as a preview, but
  // a swap stores the guid and item id just as they are passed.
  room->SwapWall(0x700000001LL, 7010002);
  EXPECT_EQ(room->property->wallId, 0x700000001LL);
  EXPECT_EQ(room->property->wallItemId, 7010002);
  EXPECT_EQ(room->GetThemeGuid(ROOMTheme_PARTTYPE_WALL), 0x700000001LL);
  EXPECT_EQ(room->GetThemeItemId(ROOMTheme_PARTTYPE_WALL), 7010002);
}

TEST_F(RoomThemeTest, OutOfRangePartValues) {
  TMBTreeRoom* room = tree_->GetRoom(1);
  // Three is outside the roof, wall and floor parts. The getters answer -1 or null for it, and the
  // swap and the rollback must not fall through to the floor, which is why floorId is compared
  // before and after.
  const auto bad = static_cast<RoomThemePartType>(3);
  EXPECT_EQ(room->GetThemeGuid(bad), -1);
  EXPECT_EQ(room->GetThemeItemId(bad), -1);
  EXPECT_EQ(room->GetThemePartGameObject(bad), nullptr);
  const int64_t before = room->property->floorId;
  room->SwapTheme(bad, 5, 7020001);
  room->RollBackTheme(bad);
  EXPECT_EQ(room->property->floorId, before);
  EXPECT_FALSE(room->CheckThemeBounds(bad, engine::Bounds({0, 0, 0}, {100, 100, 100})));
}

TEST_F(RoomThemeTest, MakeTouchableTwiceAddsOneOfEach) {
  TMBTreeRoom* room = tree_->GetRoom(1);
  room->MakeTouchable(ROOMTheme_PARTTYPE_TILE);
  room->MakeTouchable(ROOMTheme_PARTTYPE_TILE);
  engine::SceneObject* mesh = room->floorMesh();
  EXPECT_EQ(mesh->GetComponents<engine::BoxCollider>().size(), 1u);
  EXPECT_EQ(mesh->GetComponents<TMBTouch>().size(), 1u);
  // The handler is stored as a name; TouchFloor is the method that the timed change test calls
  // directly.
  EXPECT_EQ(mesh->GetComponent<TMBTouch>()->touchMeHandler, "TouchFloor");
  // The touch box covers the floor's shape, not a unit box at its origin.
  const engine::BoxCollider* box = mesh->GetComponent<engine::BoxCollider>();
  const std::shared_ptr<engine::Mesh> shape = mesh->GetComponent<engine::MeshFilter>()->shared_mesh();
  ASSERT_TRUE(shape && shape->vertices().size() == 2u) << "the sample floor gives its corners";
  // The mesh holds two opposite corners, so the centre is half their sum and the size their
  // difference. Corners at x = -7 and x = 7, for example, would give centre 0 and size 14.
  EXPECT_EQ(box->center(), (shape->vertices()[0] + shape->vertices()[1]) * 0.5f);
  EXPECT_EQ(box->size(), shape->vertices()[1] - shape->vertices()[0]);
  // The removal takes effect within the call, with no frame in between. The box pointer above no
  // longer belongs to the mesh after this, so do not use it further down.
  room->MakeUnTouchable(ROOMTheme_PARTTYPE_TILE);
  EXPECT_TRUE(mesh->GetComponents<engine::BoxCollider>().empty());
  EXPECT_TRUE(mesh->GetComponents<TMBTouch>().empty());
  // The locked room is never touchable.
  TMBTreeRoom* locked = tree_->GetRoom(4);
  ASSERT_NE(locked, nullptr);
  locked->MakeTouchable(ROOMTheme_PARTTYPE_ROOF);
  if (engine::SceneObject* roof = locked->roofMesh()) {
    EXPECT_EQ(roof->GetComponent<TMBTouch>(), nullptr);
  }
}

TEST_F(RoomThemeTest, ATimedChangeIgnoresTouchesUntilItFinishes) {
  TMBTreeRoom* room = tree_->GetRoom(1);
  // Must be read before the change, since the commit overwrites floorId and the event reports the
  // old guid as its second value.
  const int64_t prev = room->property->floorId;
  int finished = 0;
  // The first flag makes the change timed and the second asks for the effect. The finish callback
  // and the changed event both wait until FinishDelayProgress, which the test calls itself instead
  // of letting time pass.
  room->ChangeTheme(
      ROOMTheme_PARTTYPE_TILE, OwnedFloor(7020001), true, true, [&] { ++finished; }, nullptr);
  EXPECT_TRUE(room->delayProgressIng);
  room->TouchFloor();
  EXPECT_EQ(log_.touched, 0);
  EXPECT_TRUE(log_.changed.empty());
  room->FinishDelayProgress();
  EXPECT_FALSE(room->delayProgressIng);
  EXPECT_EQ(finished, 1);
  ASSERT_EQ(log_.changed.size(), 1u);
  EXPECT_EQ(log_.changed[0], std::make_pair(OwnedFloor(7020001), prev));
  room->TouchFloor();
  EXPECT_EQ(log_.touched, 1);
  EXPECT_EQ(log_.touchedGuid, OwnedFloor(7020001)) << "the touched part's guid is the theme item's";
}

// The gauge of a timed change stands beside its part, by the part's own offset.
TEST_F(RoomThemeTest, TheTimedChangesGaugeStandsByThePartsOffset) {
  struct Case {
    RoomThemePartType part;
    engine::Vector3 offset;
  };
  const std::vector<Case> cases = {{ROOMTheme_PARTTYPE_ROOF, {0.3f, 0.9f, 0}},
                                   {ROOMTheme_PARTTYPE_WALL, {0.3f, -0.3f, 0}},
                                   {ROOMTheme_PARTTYPE_TILE, {0.3f, -1.7f, 0}}};
  TMBTreeRoom* room = tree_->GetRoom(1);
  ASSERT_NE(room, nullptr);
  for (const Case& c : cases) {
    engine::SceneObject* part = room->GetThemePartGameObject(c.part);
    ASSERT_NE(part, nullptr) << c.part;
    // Passes the id the part already wears, because only the gauge matters here. The gauge is read
    // while the change is running, and FinishDelayProgress at the end of the round clears it for
    // the next part.
    room->ChangeTheme(c.part, room->property->GetId(c.part), true, true, nullptr, nullptr);
    ASSERT_TRUE(room->progress) << c.part;
    const engine::Vector3 at = room->progress->transform().position();
    const engine::Vector3 want = part->transform().position() + c.offset;
    EXPECT_NEAR(at.x, want.x, 1e-4) << c.part;
    EXPECT_NEAR(at.y, want.y, 1e-4) << c.part;
    EXPECT_NEAR(at.z, want.z, 1e-4) << c.part;
    EXPECT_FLOAT_EQ(room->progress->transform().local_scale().x, 1.5f);
    room->FinishDelayProgress();
  }
  const engine::Vector3 none = TMBUIDelayProgressThemeOffset::Value(static_cast<RoomThemePartType>(3));
  EXPECT_EQ(none.x + none.y + none.z, 0.f);
}

TEST_F(RoomThemeTest, ThemeChangedOnlyForOwnedThemes) {
  TMBTreeRoom* room = tree_->GetRoom(2);
  int finished = 0;
  room->ChangeTheme(
      ROOMTheme_PARTTYPE_TILE, 7020003, false, true, [&] { ++finished; }, nullptr);
  // An untimed change with effect finishes within the call. The callback runs for a theme that is
  // not held too, but the changed event stays out because nothing was committed.
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(log_.changed.empty());
  // The preview did not touch the property, so this is still the floor the room was delivered
  // with, and the event must name it as the previous one.
  const int64_t prev = room->property->floorId;
  room->ChangeTheme(ROOMTheme_PARTTYPE_TILE, OwnedFloor(7020002), false, true, nullptr, nullptr);
  ASSERT_EQ(log_.changed.size(), 1u);
  EXPECT_EQ(log_.changed[0], std::make_pair(OwnedFloor(7020002), prev));
  // Neither timed nor with effect: the look changes and nothing else happens.
  room->ChangeTheme(
      ROOMTheme_PARTTYPE_TILE, OwnedFloor(7020001), false, false, [&] { ++finished; }, nullptr);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(log_.changed.size(), 1u);
  EXPECT_FALSE(room->delayProgressIng);
}

}  // namespace
// A selected room part pulses like a selected piece of furniture: its material's time factor moves
// from frame to frame until the selection ends.
TEST_F(RoomThemeTest, ASelectedPartPulsesUntilTheSelectionEnds) {
  TMBTreeRoom* room = tree_->GetRoom(1);
  ASSERT_NE(room, nullptr);
  engine::SceneObject* wall = room->GetThemePartGameObject(ROOMTheme_PARTTYPE_WALL);
  ASSERT_NE(wall, nullptr);
  auto* renderer = wall->GetComponent<engine::MeshRenderer>();
  // The part may come without a renderer, so one is added when needed and given a material of its
  // own, whose time factor the test can follow.
  if (!renderer) renderer = wall->AddComponent<engine::MeshRenderer>();
  auto material = std::make_shared<engine::Material>(engine::Shader::Find(room->unlitTextureShader));
  renderer->set_shared_materials({material});

  room->ApplySelectedEffect(ROOMTheme_PARTTYPE_WALL);
  const auto& live = renderer->materials();
  ASSERT_FALSE(live.empty());
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    // Takes samples at 0.1, 0.2, 0.3 and 0.4 seconds. The first and last must differ, and at least
    // one must be above zero.
    rt_->StepFor(0.1);
    seen.push_back(live[0]->GetFloat("_TimeFactor"));
  }
  EXPECT_NE(seen.front(), seen.back()) << "the pulse does not move";
  EXPECT_GT(*std::max_element(seen.begin(), seen.end()), 0.f);

  room->RemoveSelectedEffect(ROOMTheme_PARTTYPE_WALL);
  // The materials are asked for again instead of through the earlier reference, so the check
  // applies to whatever the renderer holds once the selection has ended.
  const float after = renderer->materials()[0]->GetFloat("_TimeFactor");
  rt_->StepFor(0.3);
  EXPECT_EQ(renderer->materials()[0]->GetFloat("_TimeFactor"), after) << "the pulse outlives the selection";
}

}  // namespace tmb
