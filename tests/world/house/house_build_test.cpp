#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/asset_sources.h"
#include "core/seam_registry.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/state/user_info.h"
#include "engine/bundles/asset_bundle.h"
#include "engine/runtime.h"
#include "protocol/furniture.tmb.h"
#include "tests/world/house_replies.h"
#include "tests/world/world_fixture.h"
#include "world/base/tables.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/house/tree_builder.h"
#include "world/scene/room_unlock.h"
#include "world/scene/tree_load.h"

namespace tmb {
namespace {

struct BuildCounter : TMBSubscriber {
  int n = 0;
  void On() { ++n; }
};

using namespace tmb::testing;

// What an unlock's yes sets going: its queued popup events, their closes and the show's sounds.
struct UnlockShowRecord : TMBSubscriber {
  int queued = 0, closed = 0, sounds = 0;
  void Queued(TMBPopupEvent_Type t, const std::vector<std::any>&, float) {
    queued += t == TMBPopupEvent_Type::UnlockRoom;
  }
  void Closed(TMBPopupEvent_Type t) { closed += t == TMBPopupEvent_Type::UnlockRoom; }
  void Sound(const std::string&) { ++sounds; }
};

size_t FurnitureRecordCount() {
  size_t n = 0;
  for (int t = 0; t < FURNITURE_TYPE_MAX; ++t)
    n += house::Furnitures()->GetFurnitureProperties(static_cast<FurnitureType>(t)).size();
  return n;
}

class HouseBuildTest : public testing::WorldTest {};

TEST_F(HouseBuildTest, ListRepliesBuildTheHouseAndRepairOnce) {
  BuildCounter ended;
  router_->evt_TreeLoadingEnded.Register({&ended, &BuildCounter::On});
  DeliverTreeList(6000001);
  DeliverFurnitureAndItems();
  TMBGlobalFurnitureContainer& furniture = *house::Furnitures();
  // 64-bit stack ids survive whole.
  ASSERT_NE(house::Inventory()->GetItem(0x100000005LL), nullptr);
  EXPECT_NE(house::Inventory()->GetItem(0x200000005LL), nullptr);
  EXPECT_EQ(FurnitureRecordCount(), 5u);  // the item without a row is skipped
  auto farm = furniture.GetFurnitureProperty(7, FURNITURE_TYPE_FARM);
  ASSERT_NE(farm, nullptr);
  EXPECT_EQ(farm->Farm()->slots.size(), 2u);  // slot_cnt 5, two sent

  DeliverThreeRooms();
  EXPECT_EQ(ended.n, 1);
  TMBTree* tree = house::CurrentTree();
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->roomCount(), 4);
  EXPECT_EQ(tree->unlockedRoomCount(), 3);
  EXPECT_EQ(tree->GetRoom(1)->property->rguid, 10);
  EXPECT_EQ(tree->GetRoom(3)->property->rguid, 30);
  TMBTreeRoom* locked = tree->GetRoom(4);
  ASSERT_NE(locked, nullptr);
  EXPECT_TRUE(locked->property->isLock);
  EXPECT_NE(locked->object().FindChild("Lock"), nullptr);
  EXPECT_FALSE(treeLoad_->lockedFurnitures.empty());
  EXPECT_NE(tree->top.get(), nullptr);
  EXPECT_NE(tree->top->FindChild("MailBox"), nullptr);
  EXPECT_NE(tree->top->FindChild("VisitorBook"), nullptr);
  // Room 3 stands on a middle segment placed at room 2's anchor; odd rooms lean to +x.
  engine::SceneObject* root = treeLoad_->treeRoot.get();
  EXPECT_NE(root->FindChild("Middle"), nullptr);
  EXPECT_GT(tree->GetRoom(3)->floor->transform().position().x, 0.4f);
  EXPECT_LT(tree->GetRoom(2)->floor->transform().position().x, -0.4f);
  EXPECT_EQ(tree->FindClosestRoom({100, 8.1f, 0}, ROOM_PARTTYPE_FLOOR, nullptr), tree->GetRoom(3));

  // The invalid places were repaired and reported in one update.
  EXPECT_EQ(std::count(sent_.begin(), sent_.end(), UpdateFurnitureId()), 1);
  EXPECT_EQ(farm->map.Value(), 104);
  EXPECT_TRUE(furniture.GetFurnitureProperty(11, FURNITURE_TYPE_DECORATION)->map.IsInInven());
  TMBFurnitureBase* appliance = furniture.GetFurniture(5, FURNITURE_TYPE_APPLIANCE);
  ASSERT_NE(appliance, nullptr);
  EXPECT_EQ(appliance->deployment.attachedRoom.get(), tree->GetRoom(1));
  EXPECT_EQ(appliance->deployment.sIndex, 1);
  EXPECT_FALSE(tree->GetRoom(1)->floor->staticTiles[1]->empty());
  EXPECT_EQ(tree->MaxDynamicTileSize(ROOM_PARTTYPE_FLOOR), 14);  // room 2 and 3 floors still free

  // A push of furniture already held replaces it.
  DeliverDecorationPush();
  EXPECT_EQ(FurnitureRecordCount(), 5u);
  EXPECT_EQ(furniture.GetFurnitureProperty(9, FURNITURE_TYPE_DECORATION)->map.Value(), 106);
  router_->evt_TreeLoadingEnded.UnRegister({&ended, &BuildCounter::On});
}

// A locked room's preview piece whose template comes after the house was left has no room to stand in:
// it goes, and the next house's furniture does not list it.
TEST_F(HouseBuildTest, ALockedRoomsPieceComingAfterTheHouseWentIsGone) {
  DeliverTreeList(6000001);
  DeliverFurnitureAndItems();
  DeliverThreeRooms();
  TMBTree* tree = house::CurrentTree();
  ASSERT_NE(tree, nullptr);
  TMBTreeRoom* locked = tree->GetRoom(4);
  ASSERT_NE(locked, nullptr);
  const TMBRoomTable* row = world::RoomTables().GetRoomTable(4);
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->furnitureId, 0);
  HeldBundleLoads held;
  TMBAssetSources::isUseAssetBundleForEditor = true;
  for (bool left : {false, true}) {
    SCOPED_TRACE(left ? "the house left" : "the house stays");
    treeLoad_->CreateLockedFurniture(locked, row->furnitureId,
                                     TMBControllerTreeLoad::LockedObjectPos::middle);
    ASSERT_EQ(held.waiting.size(), 1u);
    LoadsComeAfter(held, left);
    // Shown in the room or gone with it, a preview piece is none of the furniture of the scene.
    EXPECT_EQ(treeLoad_->lockedFurnitures.empty(), left);
    size_t previews = 0;
    for (TMBFurnitureBase* f : rt_->FindObjectsOfType<TMBFurnitureBase>(true))
      if (f->property && f->property->fguid == TMBGlobalFurnitureContainer::lockedFurnitureGuid) ++previews;
    EXPECT_EQ(previews, left ? 0u : treeLoad_->lockedFurnitures.size());
    for (int t = 0; t < FURNITURE_TYPE_MAX; ++t)
      for (TMBFurnitureBase* f : house::Furnitures()->GetFurnitures(static_cast<FurnitureType>(t)))
        EXPECT_FALSE(f && f->property &&
                     f->property->fguid == TMBGlobalFurnitureContainer::lockedFurnitureGuid);
  }
  TMBAssetSources::isUseAssetBundleForEditor = false;
}

// The house's own pieces whose templates come after it was left (a visit begun meanwhile) have no house
// to stand in: they go, and the next scene's furniture does not list them.
TEST_F(HouseBuildTest, OwnPiecesComingAfterTheHouseWentAreGone) {
  DeliverTreeList(6000001);
  DeliverFurnitureAndItems();
  DeliverThreeRooms();
  TMBGlobalFurnitureContainer& fc = *house::Furnitures();
  auto listed = [&fc] {
    size_t n = 0;
    for (int t = 0; t < FURNITURE_TYPE_MAX; ++t) n += fc.GetFurnitures(static_cast<FurnitureType>(t)).size();
    return n;
  };
  const size_t placed = listed();
  ASSERT_GT(placed, 0u);
  HeldBundleLoads held;
  for (bool left : {false, true}) {
    SCOPED_TRACE(left ? "the house left" : "the house stays");
    // The pieces made again, their templates now from a bundle still on its way.
    fc.RemoveAllFurniture();
    rt_->StepFor(0.02);
    TMBAssetSources::isUseAssetBundleForEditor = true;
    treeLoad_->LoadRoomMapFurnitureMap(false);
    TMBAssetSources::isUseAssetBundleForEditor = false;
    ASSERT_EQ(held.waiting.size(), placed);
    LoadsComeAfter(held, left);
    EXPECT_EQ(listed(), left ? 0u : placed);
    size_t pieces = 0;  // the locked room's previews aside
    for (TMBFurnitureBase* f : rt_->FindObjectsOfType<TMBFurnitureBase>(true))
      if (!f->property || f->property->fguid != TMBGlobalFurnitureContainer::lockedFurnitureGuid) ++pieces;
    EXPECT_EQ(pieces, left ? 0u : placed);
    // Staying, the house takes them in their places once the last has come.
    for (int t = 0; t < FURNITURE_TYPE_MAX; ++t)
      for (TMBFurnitureBase* f : fc.GetFurnitures(static_cast<FurnitureType>(t)))
        EXPECT_NE(f->deployment.attachedRoom.get(), nullptr) << f->property->fguid;
  }
}

// A house short of the room table's top floor has its locked next room above its rooms; a full house
// has none. Either way the top room (where an arriving cat goes) is the highest open one.
TEST_F(HouseBuildTest, TheTopRoomIsTheHighestOpenOne) {
  DeliverTreeList(6000001);
  const int32_t top = world::RoomTables().GetMaxRoomFloor();
  ASSERT_EQ(top, 6);
  struct Case {
    int32_t sent, open;
  };
  const Case cases[] = {{1, 1}, {3, 3}, {top, top}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    router_->evt_SceneLoadingStarted.Fire();
    rt_->StepFor(0.02);
    house::Trees()->Clear();
    DeliverRooms(c.sent);
    TMBTree* tree = house::CurrentTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(house::Trees()->GetTreeRoomPropertyCount(), c.open);
    EXPECT_EQ(tree->unlockedRoomCount(), c.open);
    EXPECT_EQ(tree->roomCount(), c.open < top ? c.open + 1 : top);
    TMBTreeRoom* high = tree->GetTopRoom();
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->property->floorNum, c.open);
    EXPECT_FALSE(high->locked());
  }
}

// The house with the player's own state, as the start-up gives it: whose house is shown is known.
class HouseOwnerTest : public HouseBuildTest {
 protected:
  void SetUp() override {
    savedSeams_.emplace("TMBGlobalBinder.");
    InstallPlayerStateSeams();
    HouseBuildTest::SetUp();
    binder_->UserInfo()->MyInfo.SetKakaoId("me");
  }
  void TearDown() override {
    HouseBuildTest::TearDown();
    savedSeams_.reset();
  }
  std::optional<TMBSeamSnapshot> savedSeams_;
};

// A house shown for an account that is no player (the game's own friend, the gift and notice senders)
// has neither mailbox nor visitor book; a player's house has both.
TEST_F(HouseOwnerTest, OnlyAPlayersHouseHasAMailboxAndAVisitorBook) {
  DeliverTreeList(6000001);
  TMBGlobalUserInfo* user = binder_->UserInfo();
  struct Case {
    const char* owner;
    bool player;
  };
  const Case cases[] = {
      {"me", true}, {"friend-dubu", true}, {"tamblet_npc", false}, {"U2U_GIFT", false}, {"NOTICE", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner);
    router_->evt_SceneLoadingStarted.Fire();
    rt_->StepFor(0.02);
    house::Trees()->Clear();
    user->SceneInfo.SetKakaoId(c.owner);
    DeliverRooms(2);
    TMBTree* tree = house::CurrentTree();
    ASSERT_TRUE(tree && tree->top);
    EXPECT_EQ(tree->top->FindChild("MailBox") != nullptr, c.player);
    EXPECT_EQ(tree->top->FindChild("VisitorBook") != nullptr, c.player);
  }
}

// A tree templates' bundle holding the templates of `paths`, each a bare object tagged "LateTemplate"; it
// is unloaded with its holder.
class LateTreeTemplates {
 public:
  explicit LateTreeTemplates(const std::vector<std::string>& paths) {
    std::map<std::string, std::string> files;
    std::string assets;
    for (size_t i = 0; i < paths.size(); ++i) {
      const std::string file = "part" + std::to_string(i) + ".template.json";
      files[file] = R"({"format": 1, "root": {"name": "LateTemplate", "tag": "LateTemplate"}})";
      assets +=
          (i ? ", \"" : "\"") + TMBAssetSources::BundleAssetName(paths[i], true) + "\": \"" + file + "\"";
    }
    files["catalogue.json"] = R"({"format": 1, "name": "Prefabs_Tree", "assets": {)" + assets + "}}";
    std::string error;
    bundle = engine::AssetBundle::LoadFromMemory(engine::BundleArchive::Write(files), &error);
    EXPECT_NE(bundle, nullptr) << error;
  }
  ~LateTreeTemplates() {
    if (bundle) bundle->Unload(true);
  }
  LateTreeTemplates(const LateTreeTemplates&) = delete;
  LateTreeTemplates& operator=(const LateTreeTemplates&) = delete;

  std::shared_ptr<engine::AssetBundle> bundle;
};

// The clouds over a tall house whose template comes after the house was left have no house to drift
// over: they go, and the next scene's tree parts do not list them.
TEST_F(HouseBuildTest, CloudsComingAfterTheHouseWentAreGone) {
  DeliverTreeList(6000001);
  const LateTreeTemplates templates({TMBTreeBuilder::CombineCloudPrefab(6000001)});
  const std::shared_ptr<engine::AssetBundle> bundle = templates.bundle;
  ASSERT_NE(bundle, nullptr);
  HeldBundleLoads held;
  bool come = false;  // the tree templates are there once their loads are answered
  auto tree = TMBAssetSources::loadedBundle.Replace(
      [&](std::string_view name) { return come && name == "Prefabs_Tree" ? bundle : nullptr; });
  TMBGlobalTreeContainer& parts = *house::Trees();
  for (bool left : {false, true}) {
    SCOPED_TRACE(left ? "the house left" : "the house stays");
    router_->evt_SceneLoadingStarted.Fire();
    rt_->StepFor(0.02);
    parts.Clear();
    DeliverRooms(5);
    const size_t before = parts.clouds.size();  // the clouds its build made
    ASSERT_EQ(before, 2u);
    come = false;
    TMBAssetSources::isUseAssetBundleForEditor = true;
    treeLoad_->EndCreatingTree();
    TMBAssetSources::isUseAssetBundleForEditor = false;
    come = true;
    LoadsComeAfter(held, left);
    size_t shown = 0;
    for (const auto& c : parts.clouds)
      if (c) ++shown;
    EXPECT_EQ(shown, left ? 0u : before + 2);
    EXPECT_EQ(rt_->FindAllWithTag("LateTemplate", true).size(), left ? 0u : 2u);
  }
}

// The tree's own parts (ground, sky, bottom, a middle segment, the top with its mailbox and visitor
// book, a room's lock) whose templates come after the house was left have no house to stand in: they
// go, and the next scene shows none of them.
TEST_F(HouseBuildTest, TreeSegmentsComingAfterTheHouseWentAreGone) {
  DeliverTreeList(6000001);
  // Every skin's segment of every height and middle style, so that whichever the build asks for is there.
  const int theme = 6000001;
  const std::string sky = TMBTreeBuilder::CombineSkyPrefab(theme);
  ASSERT_FALSE(sky.empty());
  const std::string skin = sky.substr(0, sky.size() - std::string("_Sky").size());
  std::vector<std::string> paths = {sky, TMBTreeBuilder::CombineMailBoxPrefab(theme),
                                    TMBTreeBuilder::CombineVisitorBookPrefab(theme),
                                    TMBTreeBuilder::CombineLockPrefab(theme)};
  for (const char* height : {"", "_Lv01", "_Lv02"}) {
    for (const char* part : {"_Ground", "_Bottom", "_Top", "_Middle01", "_Middle02", "_Middle03"})
      paths.push_back(skin + part + height);
  }
  const LateTreeTemplates templates(paths);
  const std::shared_ptr<engine::AssetBundle> bundle = templates.bundle;
  ASSERT_NE(bundle, nullptr);
  HeldBundleLoads held;
  bool come = false;  // the tree templates are there once their loads are answered
  auto tree = TMBAssetSources::loadedBundle.Replace(
      [&](std::string_view name) { return come && name == "Prefabs_Tree" ? bundle : nullptr; });
  struct Case {
    const char* parts;
    std::function<void()> ask;
    size_t count;
  };
  const Case cases[] = {
      {"the top, its mailbox and visitor book", [this] { treeLoad_->EndCreatingTree(); }, 3},
      {"a room's lock", [this] { treeLoad_->AttachLock(house::CurrentTree()->GetRoom(3)->object_ptr()); }, 1},
      {"a middle segment",
       [this] {
         treeLoad_->LoadRoom(TMBGlobalFactory::CreateRoomProperty(0, 3, 0, 0, 0, 7000001, 7010001, 7020001));
       },
       1},
      {"the ground, sky and bottom of a house being built",
       [this] {
         treeLoad_->ClearShownHouse();
         treeLoad_->StartCreatingTree(3, nullptr);
       },
       3},
  };
  for (const Case& c : cases) {
    for (bool left : {true, false}) {
      SCOPED_TRACE(std::string(c.parts) + (left ? ", the house left" : ", the house stays"));
      router_->evt_SceneLoadingStarted.Fire();
      rt_->StepFor(0.02);
      house::Trees()->Clear();
      // A full house: its top asks for no locked room of its own.
      DeliverRooms(world::RoomTables().GetMaxRoomFloor());
      ASSERT_NE(house::CurrentTree(), nullptr);
      come = false;
      TMBAssetSources::isUseAssetBundleForEditor = true;
      c.ask();
      TMBAssetSources::isUseAssetBundleForEditor = false;
      come = true;
      LoadsComeAfter(held, left);
      EXPECT_EQ(rt_->FindAllWithTag("LateTemplate", true).size(), left ? 0u : c.count);
    }
  }
}

TEST_F(HouseBuildTest, AnEmptyHouseOnAnUnknownSkinStillEnds) {
  BuildCounter ended;
  router_->evt_TreeLoadingEnded.Register({&ended, &BuildCounter::On});
  DeliverTreeList(6999999);
  DeliverOneOddRoom();
  EXPECT_EQ(ended.n, 1);
  TMBTree* tree = house::CurrentTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->roomCount(), 2);
  EXPECT_EQ(tree->GetRoom(1)->roof, nullptr);  // no roof part, the rest stands
  EXPECT_NE(tree->GetRoom(1)->floor, nullptr);
  EXPECT_TRUE(sent_.empty() || std::count(sent_.begin(), sent_.end(), UpdateFurnitureId()) == 0);
  router_->evt_TreeLoadingEnded.UnRegister({&ended, &BuildCounter::On});
}

}  // namespace
}  // namespace tmb

namespace tmb {
namespace {

// Rooms wear the inventory's theme items (the guids its theme checks compare), not the server's
// piles, whose guids may pass 32 bits; each part of each room wears an item of its own.
TEST_F(HouseBuildTest, RoomsWearTheInventorysThemeItems) {
  testing::DeliverTreeList(6000001);
  testing::DeliverFurnitureAndItems();  // floor theme 7020001 is owned as stack 0x100000005
  testing::DeliverThreeRooms();
  auto& rooms = house::Trees()->RoomProperties();
  ASSERT_EQ(rooms.size(), 3u);
  const TMBThemeItem* floor = house::Inventory()->GetTheme(rooms[0]->floorId);
  ASSERT_NE(floor, nullptr) << "room 1 wears no theme item of the inventory";
  EXPECT_EQ(floor->realGuid, 0x100000005LL);  // room 1 wears floor 7020001
  EXPECT_EQ(house::OwnedTheme(rooms[0]->floorId), house::Inventory()->GetItem(0x100000005LL));
  EXPECT_TRUE(house::IsAlreadyEquipped(floor->guid, ROOMTheme_PARTTYPE_TILE));
  std::set<int64_t> worn;
  for (const auto& r : rooms)
    for (int64_t g : {r->roofId, r->wallId, r->floorId})
      if (g != -1) {
        EXPECT_TRUE(worn.insert(g).second) << "two parts wear item " << g;
      }
  TMBTree* tree = house::CurrentTree();
  EXPECT_EQ(tree->GetRoom(1)->GetThemeGuid(ROOMTheme_PARTTYPE_TILE), floor->guid);
  EXPECT_EQ(tree->GetRoom(1)->GetThemeGuid(static_cast<RoomThemePartType>(3)), -1);
  EXPECT_EQ(tree->GetRoom(1)->GetThemePartGameObject(static_cast<RoomThemePartType>(3)), nullptr);
}

}  // namespace
}  // namespace tmb

namespace tmb {
namespace {

// A room's decoration points, summed from the theme rows and the decorations standing in it, are held
// to 32 bits whatever the tables give each piece (the lines a cat says read them).
TEST_F(HouseBuildTest, ARoomsDecorationPointsAreHeldTo32Bits) {
  testing::DeliverTreeList(6000001);
  testing::DeliverFurnitureAndItems();
  testing::DeliverThreeRooms();
  rt_->StepFor(1.0 / 30);
  TMBTreeRoom* room = house::CurrentTree()->GetRoom(1);
  ASSERT_NE(room, nullptr);
  const std::vector<TMBFurnitureBase*> pieces =
      house::Furnitures()->GetFurnituresInFloor(1, FURNITURE_TYPE_DECORATION);
  ASSERT_FALSE(pieces.empty()) << "a decoration stands in room 1";
  int64_t own = 0;
  for (TMBFurnitureBase* f : pieces) own += f->property->EcoPoint();
  room->PendingDecorationPoints = 0;
  const int64_t themes = room->GetDecoPoint() - own;
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t pending, each;
  };
  const Case cases[] = {{0, 7}, {0, kMax}, {kMax, 1}, {kMin, -1}, {kMax, kMin}};
  for (const Case& c : cases) {
    room->PendingDecorationPoints = c.pending;
    for (TMBFurnitureBase* f : pieces)
      f->property->Derived<TMBFurnitureDecorationProperty>()->ecoPoint = c.each;
    const int64_t sum =
        c.pending + themes + static_cast<int64_t>(c.each) * static_cast<int64_t>(pieces.size());
    EXPECT_EQ(room->GetDecoPoint(), std::clamp<int64_t>(sum, kMin, kMax)) << c.pending << " " << c.each;
  }
}

// A visit's upper decorations made once the house shows whose templates come after it was left have no
// room to stand in: they go, and the next scene's furniture does not list them.
TEST_F(HouseBuildTest, AVisitsKeptDecorationsComingAfterTheHouseWentAreGone) {
  testing::DeliverTreeList(6000001);
  testing::DeliverFiveRoomsWithUpperDecorations();
  rt_->StepFor(1.0 / 30);
  TMBGlobalFurnitureContainer& fc = *house::Furnitures();
  auto kept = [this, &fc](bool placed) {
    size_t n = 0;
    for (TMBFurnitureBase* f : rt_->FindObjectsOfType<TMBFurnitureBase>(true))
      if (f->property && (f->property->fguid == 91 || f->property->fguid == 92)) {
        ++n;
        EXPECT_EQ(fc.GetFurniture(f->property->fguid, FURNITURE_TYPE_DECORATION), f);
        if (placed) {
          EXPECT_NE(f->deployment.attachedRoom.get(), nullptr);
        }
      }
    return n;
  };
  HeldBundleLoads held;
  for (bool left : {false, true}) {
    SCOPED_TRACE(left ? "the house left" : "the house stays");
    fc.RemoveAllFurniture();
    rt_->StepFor(0.02);
    treeLoad_->DeferVisitDecorations = true;
    treeLoad_->LoadRoomMapFurnitureMap(false);
    treeLoad_->DeferVisitDecorations = false;
    ASSERT_EQ(treeLoad_->decorations.size(), 2u);
    // A visit makes none of them at its entry (the own house's build here made all of its furniture).
    for (int64_t guid : {91, 92})
      if (TMBFurnitureBase* f = fc.GetFurniture(guid, FURNITURE_TYPE_DECORATION)) {
        fc.RemoveFurnitureComponent(f);
        f->object().Destroy();
      }
    rt_->StepFor(0.02);
    ASSERT_EQ(kept(false), 0u);
    // The house shows: the kept decorations are asked for, their templates from a bundle on its way.
    TMBAssetSources::isUseAssetBundleForEditor = true;
    router_->evt_SceneLoadingEnded.Fire();
    for (int frame = 0; frame < 30 && held.waiting.size() < 2; ++frame) rt_->StepFor(1.0 / 30);
    TMBAssetSources::isUseAssetBundleForEditor = false;
    ASSERT_EQ(held.waiting.size(), 2u);
    LoadsComeAfter(held, left);
    EXPECT_EQ(kept(!left), left ? 0u : 2u);
  }
}

// A visit's upper decorations, kept to be made once the house shows, count in their room at once:
// their points summed past 32 bits hold at the most.
TEST_F(HouseBuildTest, AVisitsKeptDecorationsPointsAreHeldTo32Bits) {
  testing::DeliverTreeList(6000001);
  testing::DeliverFiveRoomsWithUpperDecorations();
  rt_->StepFor(1.0 / 30);
  TMBTreeRoom* room = house::CurrentTree() ? house::CurrentTree()->GetRoom(5) : nullptr;
  ASSERT_NE(room, nullptr);
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  for (const auto& p : house::Furnitures()->GetFurnitureProperties(FURNITURE_TYPE_DECORATION))
    p->Derived<TMBFurnitureDecorationProperty>()->ecoPoint = kMax;
  house::Furnitures()->RemoveAllFurniture();
  rt_->StepFor(0.02);
  room->PendingDecorationPoints = 0;
  treeLoad_->DeferVisitDecorations = true;
  treeLoad_->LoadRoomMapFurnitureMap(false);
  treeLoad_->DeferVisitDecorations = false;
  EXPECT_EQ(room->PendingDecorationPoints, 2 * static_cast<int64_t>(kMax));
  EXPECT_EQ(room->GetDecoPoint(), kMax);
}

// An unlock's yes whose show would run while a friend's house shows, answered there or queued at home
// and started there: the own house's held rooms gain the new room, to stand when the player goes home;
// the shown house's lock, where it has one, plays no show, its locked room stays locked, and the popup
// event ends.
// The house builder with the player's own state, as the start-up gives it: the scene has an owner.
class HouseVisitTest : public HouseBuildTest {
 protected:
  void SetUp() override {
    savedSeams_.emplace("TMBGlobalBinder.");
    InstallPlayerStateSeams();
    HouseBuildTest::SetUp();
  }
  void TearDown() override {
    HouseBuildTest::TearDown();
    savedSeams_.reset();
  }
  // The player is on a visit: the house on screen is a friend's.
  void GoVisiting() {
    ASSERT_NE(binder_->UserInfo(), nullptr);
    binder_->UserInfo()->MyInfo.SetKakaoId("me");
    binder_->UserInfo()->SceneInfo.SetKakaoId("friend");
  }
  // An unlock's yes for the own room `rguid`: its reply during the visit, or its popup event queued at
  // home and started here.
  void LandUnlock(int64_t rguid, bool queuedAtHome) {
    constexpr auto kYes = static_cast<int32_t>(M_RpyUnlockRoom::Types::Result::RESULT_SUCCESS);
    if (queuedAtHome)
      router_->evt_PopupEventStarted.Fire(TMBPopupEvent_Type::UnlockRoom, {rguid, 0, 0, 0});
    else
      router_->evt_UnlockTransactionEnded.Fire(kYes, 4, rguid, 1, 0, 0, 0, -2500, 0);
  }
  struct LandingCase {
    const char* name;
    int64_t rguid;
    bool queuedAtHome;
    int32_t rooms;  // the own house's held rooms after it
    int closed;     // the unlock events ended so far
  };
  std::optional<TMBSeamSnapshot> savedSeams_;
};

TEST_F(HouseVisitTest, AnUnlockLandingOnAVisitOpensOnlyTheOwnHousesRoom) {
  struct Visit {
    const char* name;
    bool lock;  // the friend's house has a locked room whose lock hears the unlock
  };
  // Every lock of a scene hears a start: a second one files nothing more.
  const LandingCase landings[] = {{"answered during the visit", 40, false, 4, 0},
                                  {"queued at home, started on the visit", 50, true, 5, 1},
                                  {"the same start heard again", 50, true, 5, 2}};
  for (const Visit& v : {Visit{"a friend's house with a lock", true}, Visit{"every room open", false}}) {
    SCOPED_TRACE(v.name);
    // Each visit starts at home, from the three rooms the server lists.
    binder_->UserInfo()->SceneInfo.SetKakaoId(binder_->UserInfo()->MyInfo.KakaoId());
    router_->evt_SceneLoadingStarted.Fire();
    house::Trees()->Clear();
    testing::DeliverTreeList(6000001);
    testing::DeliverThreeRooms();
    rt_->StepFor(1.0 / 30);
    TMBTree* tree = house::CurrentTree();
    TMBTreeRoom* locked = tree ? tree->GetRoom(4) : nullptr;
    ASSERT_NE(locked, nullptr);
    engine::SceneObject* lockObject = locked->object().FindChild("Lock");
    ASSERT_NE(lockObject, nullptr);
    engine::ObjectRef<TMBControllerUnLock> lock(lockObject->GetComponent<TMBControllerUnLock>());
    ASSERT_TRUE(lock);
    if (!v.lock) {
      lockObject->Destroy();
      rt_->StepFor(1.0 / 30);
      ASSERT_EQ(locked->object().FindChild("Lock"), nullptr);
    }
    TMBGlobalTreeContainer& trees = *house::Trees();
    ASSERT_EQ(trees.GetTreeRoomPropertyCount(), 3);
    UnlockShowRecord record;
    router_->evt_PopupEventRequested.Register({&record, &UnlockShowRecord::Queued});
    router_->evt_PopupEventClose.Register({&record, &UnlockShowRecord::Closed});
    router_->evt_SoundPlayRequested.Register({&record, &UnlockShowRecord::Sound});
    GoVisiting();
    for (const LandingCase& c : landings) {
      SCOPED_TRACE(c.name);
      LandUnlock(c.rguid, c.queuedAtHome);
      for (int frame = 0; frame < 30 * 20; ++frame) rt_->StepFor(1.0 / 30);
      ASSERT_EQ(trees.GetTreeRoomPropertyCount(), c.rooms);
      const auto& own = trees.RoomProperties().back();
      EXPECT_EQ(own->rguid, c.rguid);
      EXPECT_EQ(own->floorNum, c.rooms);
      EXPECT_FALSE(own->isLock);
      EXPECT_EQ(record.queued, 0) << "no show is queued for the shown house";
      EXPECT_EQ(record.closed, c.closed) << "a show started on the visit ends at once";
      EXPECT_EQ(record.sounds, 0);
      ASSERT_EQ(house::CurrentTree(), tree);
      EXPECT_EQ(tree->roomCount(), 4);
      EXPECT_TRUE(locked->property->isLock);
      EXPECT_EQ(locked->property->rguid, 0);
      if (v.lock) {
        EXPECT_EQ(locked->object().FindChild("Lock"), lockObject);
        EXPECT_FALSE(lock->ShowRunning());
      }
    }
    router_->evt_PopupEventRequested.UnRegister({&record, &UnlockShowRecord::Queued});
    router_->evt_PopupEventClose.UnRegister({&record, &UnlockShowRecord::Closed});
    router_->evt_SoundPlayRequested.UnRegister({&record, &UnlockShowRecord::Sound});
  }
}

// What an unlock show starts and ends of the views and the music around it.
struct UnlockShowViews : TMBSubscriber {
  int expandStarted = 0, expandEnded = 0, celebrated = 0, celebrationEnded = 0;
  std::vector<bool> mutes;
  void ExpandStarted() { ++expandStarted; }
  void ExpandEnded() { ++expandEnded; }
  void Celebrated(engine::SceneObject*) { ++celebrated; }
  void CelebrationEnded() { ++celebrationEnded; }
  void Mute(bool on) { mutes.push_back(on); }
};

// An unlock show at home cut short by a scene switch, before or after it opened the room, with the tree
// growing (the fourth room) or the cats dancing (the third): the popup event ends, so later popups go
// on, the own house's held rooms have the new room once, and what the show turned (the views, the
// music) is given back. An own house built again at once, as the way
// home builds it, shows the room open.
TEST_F(HouseBuildTest, AnUnlockShowCutShortBySceneSwitchEndsItsEventAndFilesTheRoom) {
  struct Case {
    const char* name;
    int32_t rooms;  // open rooms before the unlock
    int frames;     // frames of the show before the switch
    bool rebuilt;   // the own house built again in the frame of the switch
  };
  const Case cases[] = {{"the tree grows, before the room opened", 3, 15, false},
                        {"the tree grows, after the room opened", 3, 30 * 4, false},
                        {"the tree grows, before the room opened, the house built again", 3, 15, true},
                        {"the tree grows, after the room opened, the house built again", 3, 30 * 4, true},
                        {"the cats dance, before the room opened", 2, 45, false},
                        {"the cats dance, after the room opened", 2, 30 * 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the rooms the server lists.
    house::Trees()->Clear();
    testing::DeliverTreeList(6000001);
    testing::DeliverRooms(c.rooms);
    for (int frame = 0; frame < 30; ++frame) rt_->StepFor(1.0 / 30);
    TMBTree* tree = house::CurrentTree();
    TMBTreeRoom* locked = tree ? tree->GetRoom(c.rooms + 1) : nullptr;
    ASSERT_NE(locked, nullptr);
    engine::SceneObject* lockObject = locked->object().FindChild("Lock");
    TMBControllerUnLock* lock = lockObject ? lockObject->GetComponent<TMBControllerUnLock>() : nullptr;
    ASSERT_NE(lock, nullptr);
    TMBGlobalTreeContainer& trees = *house::Trees();
    ASSERT_EQ(trees.GetTreeRoomPropertyCount(), c.rooms);
    UnlockShowRecord record;
    UnlockShowViews views;
    router_->evt_PopupEventClose.Register({&record, &UnlockShowRecord::Closed});
    router_->evt_TreeExpandingStarted.Register({&views, &UnlockShowViews::ExpandStarted});
    router_->evt_TreeExpandingEnded.Register({&views, &UnlockShowViews::ExpandEnded});
    router_->evt_UnlockTree.Register({&views, &UnlockShowViews::Celebrated});
    router_->evt_UnlockTreeEffectFinished.Register({&views, &UnlockShowViews::CelebrationEnded});
    router_->evt_BGMMuteRequested.Register({&views, &UnlockShowViews::Mute});
    router_->evt_PopupEventStarted.Fire(TMBPopupEvent_Type::UnlockRoom, {int64_t{40}, 0, 0, 0});
    ASSERT_TRUE(lock->ShowRunning());
    for (int frame = 0; frame < c.frames; ++frame) rt_->StepFor(1.0 / 30);
    EXPECT_EQ(record.closed, 0) << "the show still runs";
    EXPECT_EQ(views.expandStarted + views.celebrated, 1) << "the show has turned the views";
    router_->evt_SceneLoadingStarted.Fire();
    if (c.rebuilt) {
      std::vector<TMBTreeRoomPropertyPtr> open;
      for (const auto& r : trees.RoomProperties())
        if (r && !r->isLock) open.push_back(r);
      treeLoad_->CreatingTree(static_cast<int>(open.size()), open, false);
    }
    for (int frame = 0; frame < 30 * 20; ++frame) rt_->StepFor(1.0 / 30);
    if (c.rebuilt) {
      TMBTree* again = house::CurrentTree();
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(again->roomCount(), c.rooms + 2) << "the new room open, the next one locked above it";
      TMBTreeRoom* opened = again->GetRoom(c.rooms + 1);
      ASSERT_NE(opened, nullptr);
      EXPECT_FALSE(opened->property->isLock);
      EXPECT_EQ(opened->property->rguid, 40);
      EXPECT_EQ(opened->object().FindChild("Lock"), nullptr);
    } else {
      EXPECT_EQ(house::CurrentTree(), nullptr);
    }
    EXPECT_EQ(record.closed, 1);
    int filed = 0;
    for (const auto& r : trees.RoomProperties()) filed += r && r->rguid == 40;
    EXPECT_EQ(filed, 1);
    EXPECT_EQ(trees.GetTreeRoomPropertyCount(), c.rooms + 1);
    EXPECT_EQ(views.expandEnded, views.expandStarted);
    EXPECT_EQ(views.celebrationEnded, views.celebrated);
    if (!views.mutes.empty()) {
      EXPECT_FALSE(views.mutes.back()) << "the music plays again";
    }
    router_->evt_PopupEventClose.UnRegister({&record, &UnlockShowRecord::Closed});
    router_->evt_TreeExpandingStarted.UnRegister({&views, &UnlockShowViews::ExpandStarted});
    router_->evt_TreeExpandingEnded.UnRegister({&views, &UnlockShowViews::ExpandEnded});
    router_->evt_UnlockTree.UnRegister({&views, &UnlockShowViews::Celebrated});
    router_->evt_UnlockTreeEffectFinished.UnRegister({&views, &UnlockShowViews::CelebrationEnded});
    router_->evt_BGMMuteRequested.UnRegister({&views, &UnlockShowViews::Mute});
    // The next case starts without a house on screen.
    router_->evt_SceneLoadingStarted.Fire();
    rt_->StepFor(1.0 / 30);
  }
}

}  // namespace
}  // namespace tmb
