// The edit mode's keeper of the saved layout on a small built house: a save sends exactly what moved
// in one request, pieces the server never heard of stay out of it, and a save the server refuses
// leaves the keeper with the layout the server kept, which a cancel then restores and the next save
// sends again. Pieces that come meanwhile (a gift, a bought cat's appliance) join the layout without
// making a move not yet saved count as saved, and a save's reply coming after the piece moved again
// leaves that move to be sent. A piece of no width that comes into the edit mode goes
// where one that finds no place goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/seam_registry.h"
#include "core/state_machine.h"
#include "data/state/inventory.h"
#include "data/state/user_info.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/support/dispatch.h"
#include "tests/support/recording_front.h"
#include "tests/world/house_replies.h"
#include "tests/world/world_fixture.h"
#include "world/base/theme_drag.h"
#include "world/edit/deploy_furniture.h"
#include "world/edit/deploy_theme.h"
#include "world/edit/deployment_controller.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/house_install.h"
#include "world/scene/furniture_controller.h"

namespace tmb {

void InstallPlayerStateSeams();

namespace {

using namespace tmb::testing;

constexpr int64_t kDecoration = 9;  // 5000001, two floor tiles, room 1 tile 5

class DeploymentTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    DeliverTreeList(6000001);
    DeliverFurnitureAndItems();
    DeliverThreeRooms();
    engine::SceneObject* controller = rt_->Find("Controller");
    snapshot_ = controller->AddComponent<TMBDeploymentSnapshot>();
    controller->AddComponent<TMBControllerDeployment>();
    router_->evt_SceneLoadingEnded.Fire();
    sent_.clear();
    front_->sent.clear();
  }
  TMBFurnitureBase* Piece() {
    return house::Furnitures()->GetFurniture(kDecoration, FURNITURE_TYPE_DECORATION);
  }
  // A drag that ended on room 1's tile `index`, as the placement controller leaves it.
  void MoveTo(int32_t index) {
    TMBFurnitureBase* f = Piece();
    ASSERT_NE(f, nullptr);
    f->property->map.ReGenerate(1, index);
    router_->evt_FurnitureMoved.Fire(f);
  }
  std::vector<std::pair<int64_t, int32_t>> LastSave() const {
    std::vector<std::pair<int64_t, int32_t>> out;
    for (auto it = front_->sent.rbegin(); it != front_->sent.rend(); ++it) {
      if (it->first != msgid::M_ReqUpdateFurniture) continue;
      auto m = M_ReqUpdateFurniture::ParseFrom(std::span<const uint8_t>(it->second));
      for (const auto& d : m->DecorationList()) out.emplace_back(d->Guid(), d->Map());
      for (const auto& a : m->ApplianceList()) out.emplace_back(a->Guid(), a->Map());
      for (const auto& f : m->FarmList()) out.emplace_back(f->Guid(), f->Map());
      for (const auto& u : m->UtilityList()) out.emplace_back(u->Guid(), u->Map());
      break;
    }
    return out;
  }
  size_t Saves() const {
    return static_cast<size_t>(std::count(sent_.begin(), sent_.end(), msgid::M_ReqUpdateFurniture));
  }
  void Open() { router_->evt_DeploymentStart.Fire(); }
  void Save() { router_->evt_DeploymentDone.Fire(); }
  void Refuse() {
    DispatchTo(*front_, M_RpyUpdateFurniture::CreateBuilder()
                            .SetResult(M_RpyUpdateFurniture::Types::Result::RESULT_FAIL_INVALID_ARGUMENT)
                            .Build());
  }

  // Piles of every part the rooms wear, with a floor to spare; each part of each room wears a piece
  // of its own.
  void WearOwnPieces() {
    TMBGlobalInventory* inv = house::Inventory();
    TMBTree* tree = house::CurrentTree();
    ASSERT_NE(inv, nullptr);
    ASSERT_NE(tree, nullptr);
    struct Pile {
      int64_t guid;
      int32_t itemId, count;
    };
    for (const Pile& p :
         {Pile{31, 7000001, 2}, Pile{32, 7000002, 1}, Pile{33, 7010001, 1}, Pile{34, 7010002, 1},
          Pile{35, 7010017, 1}, Pile{36, 7020001, 1}, Pile{37, 7020002, 1}})
      ASSERT_TRUE(inv->UpdateItem(p.guid, p.itemId, p.count, ItemEvent::GetItemList)) << p.itemId;
    for (TMBTreeRoom* r : tree->rooms)
      if (r->property && !r->property->isLock)
        r->property->roofId = r->property->wallId = r->property->floorId = 0;
    for (TMBTreeRoom* r : tree->rooms)
      if (r->property && !r->property->isLock) house::ReassignRoomThemePartGuid(*r->property);
    router_->evt_SceneLoadingEnded.Fire();
  }

  TMBDeploymentSnapshot* snapshot_ = nullptr;
};

TEST_F(DeploymentTest, ASaveSendsExactlyWhatMovedAndLeavesOutWhatTheServerNeverHeardOf) {
  Open();
  Save();
  EXPECT_EQ(Saves(), 0u) << "nothing moved: nothing is sent";

  Open();
  MoveTo(8);
  EXPECT_TRUE(snapshot_->isFurnitureChanged);
  // A piece being bought stands in the house under the client-only guid.
  auto bought = std::make_shared<TMBFurnitureProperty>();
  bought->fguid = TMBGlobalFurnitureContainer::prePurchasedFurnitureGuid;
  bought->id = 5000002;
  bought->type = FURNITURE_TYPE_DECORATION;
  bought->map = TMBMap(110);
  house::Furnitures()->AddFurnitureProperty(bought);
  Save();
  EXPECT_EQ(Saves(), 1u);
  EXPECT_EQ(LastSave(), (std::vector<std::pair<int64_t, int32_t>>{{kDecoration, 108}}));
  EXPECT_FALSE(snapshot_->isFurnitureChanged);

  // Moved away and back: flagged, yet nothing to send.
  Open();
  MoveTo(3);
  MoveTo(8);
  EXPECT_TRUE(snapshot_->isFurnitureChanged);
  Save();
  EXPECT_EQ(Saves(), 1u);
}

TEST_F(DeploymentTest, ACancelAfterARefusedSaveRestoresTheLayoutTheServerKept) {
  Open();
  MoveTo(8);
  Save();
  ASSERT_EQ(Saves(), 1u);
  Refuse();
  EXPECT_TRUE(snapshot_->isFurnitureChanged) << "the refused move is still to be saved or undone";

  Open();
  router_->evt_DeploymentCancel.Fire();
  TMBFurnitureBase* f = Piece();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->property->map.Value(), 105) << "back where the server has it";
  ASSERT_NE(f->deployment.attachedRoom.get(), nullptr);
  EXPECT_EQ(f->deployment.sIndex, 5);
  EXPECT_FALSE(snapshot_->isFurnitureChanged);
  Save();
  EXPECT_EQ(Saves(), 1u) << "the house is the server's again";
}

TEST_F(DeploymentTest, ARefusedSaveIsSentAgainWithTheNextSave) {
  Open();
  MoveTo(8);
  Save();
  Refuse();
  Open();
  Save();
  ASSERT_EQ(Saves(), 2u);
  EXPECT_EQ(LastSave(), (std::vector<std::pair<int64_t, int32_t>>{{kDecoration, 108}}));
}

// The edit mode opened again before a save's reply came, and the piece moved once more: the reply's
// older location leaves the new move standing, and the next save sends it.
TEST_F(DeploymentTest, ASavesLateReplyLeavesAMoveMadeSinceToBeSent) {
  InstallWorldStateBinding();
  front_->state = TMBNetwork::DefaultState();  // the reply writes into the house's records
  auto answer = [this](int32_t map) {
    auto b = M_RpyUpdateFurniture::CreateBuilder();
    b.SetResult(M_RpyUpdateFurniture::Types::Result::RESULT_SUCCESS);
    if (map >= 0) b.AddDecoration(Decoration::CreateBuilder().SetDguid(kDecoration).SetMap(map));
    DispatchTo(*front_, b.Build());
  };
  // The house build sent its own save (a piece lying outside its room stored): it is answered first.
  answer(-1);
  Open();
  MoveTo(8);
  Save();
  ASSERT_EQ(Saves(), 1u);
  Open();
  MoveTo(3);
  answer(108);
  EXPECT_EQ(Piece()->property->map.Value(), 103);
  Save();
  ASSERT_EQ(Saves(), 2u);
  EXPECT_EQ(LastSave(), (std::vector<std::pair<int64_t, int32_t>>{{kDecoration, 103}}));

  // A reply that answers the latest save, nothing moved since, still applies.
  answer(0);
  TMBFurniturePropertyPtr record =
      house::Furnitures()->GetFurnitureProperty(kDecoration, FURNITURE_TYPE_DECORATION);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->map.IsInInven());
}

// A gift opened (or a cat bought with its appliance) while a move waits to be saved: the move is
// still sent with the next save, whether it was not saved yet or its save was refused, and the new
// pieces, placed or stored, are not sent as moves.
TEST_F(DeploymentTest, PiecesThatComeMeanwhileLeaveAMoveNotYetSavedToBeSent) {
  int64_t nextGuid = 70;
  auto arrive = [&](int32_t map) {
    auto p = TMBGlobalFactory::CreateFurnitureProperty(nextGuid++, 5000002, nullptr);
    ASSERT_NE(p, nullptr);
    p->map = TMBMap(map);
    house::Furnitures()->AddFurnitureProperty(p);
    router_->evt_FurnitureListChanged.Fire();
  };
  struct Case {
    const char* name;
    bool refusedFirst;
  };
  for (const Case& c : {Case{"not saved yet", false}, Case{"refused", true}}) {
    SCOPED_TRACE(c.name);
    const size_t before = Saves();
    Open();
    MoveTo(c.refusedFirst ? 8 : 3);
    if (c.refusedFirst) {
      Save();
      Refuse();
      Open();
    }
    arrive(0);
    arrive(111);
    Save();
    ASSERT_EQ(Saves(), before + (c.refusedFirst ? 2u : 1u));
    EXPECT_EQ(LastSave(),
              (std::vector<std::pair<int64_t, int32_t>>{{kDecoration, c.refusedFirst ? 108 : 103}}));
  }
}

// A room theme change whose save could not go out (the line was down) stays to be saved: the next
// save sends it, and until then it counts as a change.
TEST_F(DeploymentTest, RoomsWhoseSaveDidNotGoOutAreSentWithTheNextSave) {
  TMBGlobalInventory* inv = house::Inventory();
  TMBTree* tree = house::CurrentTree();
  ASSERT_NE(inv, nullptr);
  ASSERT_NE(tree, nullptr);
  WearOwnPieces();

  TMBTreeRoom* room = tree->GetRoom(1);
  ASSERT_NE(room, nullptr);
  const int64_t floor = house::AssignThemeGuid(7020002);
  ASSERT_NE(floor, -1);
  ASSERT_EQ(room->property->floorItemId, 7020001);
  room->ChangeFloor(floor, nullptr);
  ASSERT_EQ(room->property->floorId, floor);
  auto roomSaves = [this] { return front_->Count(msgid::M_ReqUpdateRoomtheme); };

  front_->connected = false;
  Save();
  front_->connected = true;
  ASSERT_EQ(roomSaves(), 1u);
  EXPECT_TRUE(snapshot_->isThemeChanged) << "the change is still to be saved or undone";
  Save();
  ASSERT_EQ(roomSaves(), 2u);
  auto sent = front_->Last<M_ReqUpdateRoomtheme>();
  ASSERT_EQ(sent->RoomCount(), 1);
  EXPECT_EQ(sent->GetRoom(0).Rguid(), room->property->rguid);
  EXPECT_EQ(sent->GetRoom(0).FloorIguid(), static_cast<int32_t>(inv->GetTheme(floor)->realGuid & 0xFFFFFFFF));
  EXPECT_FALSE(snapshot_->isThemeChanged);
  Save();
  EXPECT_EQ(roomSaves(), 2u) << "saved once it went out";
}

// A table row of no width gives its pieces a size that fits no tile. One coming into the edit mode
// (pulled out of the bar, brought out of the inventory, a bought cat's appliance, bought in the shop)
// finds no place: it leaves no object in the house, and the inventory holds it once (a piece on trial
// in the shop is gone with its record).
TEST_F(DeploymentTest, APieceOfNoWidthComingIntoTheEditModeLeavesNoObjectBehind) {
  constexpr int64_t kStored = 11;  // 5000003, in the inventory
  TMBGlobalInventory* inv = house::Inventory();
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  ASSERT_NE(inv, nullptr);
  ASSERT_NE(fc, nullptr);
  binder_->State()->IsDeploymentMode = true;
  Open();
  auto objects = [fc](int64_t guid) {
    size_t n = 0;
    for (TMBFurnitureBase* g : fc->GetFurnitures(FURNITURE_TYPE_DECORATION))
      if (TMBFurnitureBase::IsLive(g) && g->property && g->property->fguid == guid) ++n;
    return n;
  };
  auto held = [inv](int32_t itemId, int64_t guid) {
    const TMBInventoryFurniture* stack = inv->GetFurnitrue(itemId);
    return stack ? std::count(stack->Guids().begin(), stack->Guids().end(), guid) : 0;
  };
  auto spawn = [this](const TMBFurniturePropertyPtr& record, TMBDeployment_State state) {
    TMBGlobalFactory::CreateFurniture2(record, [this, state](TMBFurnitureBase* f) {
      if (f) router_->evt_FurnitureSpawned.Fire(f, state);
    });
  };
  TMBFurniturePropertyPtr stored = fc->GetFurnitureProperty(kStored, FURNITURE_TYPE_DECORATION);
  ASSERT_NE(stored, nullptr);
  ASSERT_TRUE(stored->map.IsInInven());
  inv->AddFurniture(*stored);
  stored->size.x = 0;

  struct Case {
    const char* name;
    std::function<void()> arrive;
  };
  const Case cases[] = {
      {"pulled out of the bar",
       [&] {
         router_->evt_FurnitureDragOccured.Fire(static_cast<int32_t>(FURNITURE_TYPE_DECORATION), 5000003);
         for (TMBFurnitureBase* g : fc->GetFurnitures(FURNITURE_TYPE_DECORATION))
           if (TMBFurnitureBase::IsLive(g) && g->property == stored) router_->evt_FurnitureDragEnded.Fire(g);
       }},
      {"brought out of the inventory", [&] { spawn(stored, TMBDeployment_State::BringOutFromInventory); }},
      {"a bought cat's appliance",
       [&] {
         inv->RemoveFurniture(*stored);
         spawn(stored, TMBDeployment_State::QuestReward);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrive();
    rt_->Step();
    EXPECT_EQ(objects(kStored), 0u);
    EXPECT_EQ(held(5000003, kStored), 1);
    EXPECT_TRUE(stored->map.IsInInven());
  }

  const TMBMap none(0);
  TMBFurniturePropertyPtr trial = TMBGlobalFactory::CreateFurnitureProperty(
      TMBGlobalFurnitureContainer::prePurchasedFurnitureGuid, 5000002, &none);
  ASSERT_NE(trial, nullptr);
  trial->size.x = 0;
  fc->AddFurnitureProperty(trial);
  spawn(trial, TMBDeployment_State::PurchaseFromStore);
  rt_->Step();
  EXPECT_EQ(objects(TMBGlobalFurnitureContainer::prePurchasedFurnitureGuid), 0u);
  EXPECT_EQ(fc->GetFurnitureProperty(TMBGlobalFurnitureContainer::prePurchasedFurnitureGuid,
                                     FURNITURE_TYPE_DECORATION),
            nullptr);
  binder_->State()->IsDeploymentMode = false;
}

// A wall theme dragged over the rooms is tried on one room at a time, whether it comes out of the
// inventory or trades places with another room's: a model that covers two rooms at once, or leaves
// one room for the next within a frame, never leaves two rooms wearing one piece nor a room's own
// piece out of the house.
TEST_F(DeploymentTest, ADraggedThemeIsWornByOneRoomAtATime) {
  constexpr RoomThemePartType kWall = ROOMTheme_PARTTYPE_WALL;
  TMBTree* tree = house::CurrentTree();
  TMBTreeRoom* const rooms[] = {tree->GetRoom(1), tree->GetRoom(2), tree->GetRoom(3)};
  const int32_t wallItems[] = {7010002, 7010001, 7010017};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(rooms[i], nullptr);
    rooms[i]->property->wallItemId = wallItems[i];
  }
  WearOwnPieces();
  Open();
  for (TMBTreeRoom* r : rooms) r->MakeTouchable(kWall);
  auto wallY = [&](int i) {
    auto* c = rooms[i]->GetThemePartGameObject(kWall)->GetComponent<engine::BoxCollider>();
    return c->bounds().center.y;
  };
  auto walls = [&] {
    std::vector<int64_t> v;
    for (TMBTreeRoom* r : rooms) v.push_back(r->GetThemeGuid(kWall));
    return v;
  };
  auto distinct = [](std::vector<int64_t> v) {
    std::sort(v.begin(), v.end());
    return std::adjacent_find(v.begin(), v.end()) == v.end();
  };
  const std::vector<int64_t> own = walls();
  ASSERT_TRUE(distinct(own));
  // A wall no room wears.
  ASSERT_TRUE(house::Inventory()->UpdateItem(38, 7010018, 1, ItemEvent::GetItemList));
  const int64_t spare = house::AssignThemeGuid(7010018);
  ASSERT_NE(spare, -1);

  TMBControllerDeployTheme& theme = TMBControllerDeployTheme::instance();
  constexpr int32_t kFromInventory = 0, kTraded = 1;
  struct Cover {
    int from, to;  // the rooms whose walls the model covers
  };
  struct Case {
    const char* name;
    int32_t mode;
    std::vector<Cover> path;
  };
  const Case cases[] = {
      {"out of the inventory over two rooms", kFromInventory, {{1, 2}}},
      {"out of the inventory from one room to the next", kFromInventory, {{2, 2}, {1, 1}}},
      {"traded over two rooms", kTraded, {{1, 2}}},
      {"traded from one room to the next", kTraded, {{2, 2}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    theme.UpdateDeployData();
    std::shared_ptr<TMBThemeDragInfo> info;
    engine::SceneObject* model = nullptr;
    if (c.mode == kFromInventory) {
      info = TMBGlobalFactory::CreateThemeDragInfo(kWall, spare, 7010018, kFromInventory);
      model = rt_->CreateObject("Model");
      model->AddComponent<engine::BoxCollider>();
    } else {
      // Room 1's wall is picked up with the button held, so that the drag lasts; the pointer is far off.
      info = TMBGlobalFactory::CreateThemeDragInfo(kWall, own[0], wallItems[0], kTraded);
      engine::Input::MouseMove({-100000, -100000});
      engine::Input::MouseDown(0);
      rt_->Step();
      theme.HandleThemeDragOccured(info);
      auto* handler = rt_->FindObjectOfType<TMBThemeInputHandler>();
      ASSERT_NE(handler, nullptr);
      model = &handler->object();
    }
    auto* box = model->GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    for (const Cover& at : c.path) {
      // The wall match halves the model's height.
      model->transform().set_position({0, (wallY(at.from) + wallY(at.to)) / 2, 0});
      box->set_size({4, 2 * (std::abs(wallY(at.to) - wallY(at.from)) + 0.2f), 1});
      theme.HandleThemeDragged(model, info);
      // Each room wears its own piece, the dragged one, or (traded) another room's; none is worn twice.
      const std::vector<int64_t> now = walls();
      EXPECT_TRUE(distinct(now)) << now[0] << " " << now[1] << " " << now[2];
      for (size_t i = 0; i < now.size(); ++i)
        EXPECT_TRUE(std::count(own.begin(), own.end(), now[i]) == 1 ||
                    (c.mode == kFromInventory && now[i] == spare))
            << "room " << i + 1 << " wears " << now[i];
    }
    // The drag ends (a held one once its routine has seen the button let go), the model goes, and the
    // rooms wear their own again for the next case.
    if (c.mode == kFromInventory)
      theme.HandleThemeDragEnded(model, info);
    else
      engine::Input::MouseUp(0);
    rt_->Step();
    rt_->Step();
    EXPECT_EQ(rt_->FindObjectOfType<TMBThemeInputHandler>(), nullptr);
    for (size_t i = 0; i < 3; ++i)
      if (rooms[i]->GetThemeGuid(kWall) != own[i]) rooms[i]->SwapTheme(kWall, own[i], wallItems[i]);
    for (TMBTreeRoom* r : rooms) r->MakeTouchable(kWall);
  }
}

// Pieces asked for in the edit mode, with a full purse, the shop's rows and the controller that
// brings pieces out of the inventory.
class LateModelTest : public DeploymentTest {
 protected:
  void SetUp() override {
    savedSeams_.emplace("TMBGlobalBinder.");
    InstallPlayerStateSeams();
    DeploymentTest::SetUp();
    LoadSampleTables({&TMBMetaDataBinder::instance().shopItemContainer()});
    binder_->UserInfo()->MyInfo.SetMoney(100000);
    binder_->UserInfo()->MyInfo.SetCash(100000);
    rt_->Find("Controller")->AddComponent<TMBControllerFurniture>();
    rt_->Step();
  }
  void TearDown() override {
    DeploymentTest::TearDown();
    savedSeams_.reset();
  }
  // A copy of the first decoration bought again through deploy-more, sold under `guid`.
  void BuyAgain(int64_t guid) {
    TMBControllerDeployFurniture& deploy = TMBControllerDeployFurniture::instance();
    deploy.HandleDeployMore(Piece());
    deploy.EnterRepurchase(5000001);
    ASSERT_EQ(deploy.state(), TMBDeployment_State::Repurchase);
    const auto bought = M_RpyBuyItem::CreateBuilder()
                            .SetResult(M_RpyBuyItem::Types::Result::RESULT_SUCCESS)
                            .SetItemid(5000001)
                            .SetDecoration(Decoration::CreateBuilder().SetDguid(guid))
                            .Build();
    deploy.HandlePurchaseResult(bought.get());
  }
  // The house goes and the next one is built.
  void NextHouse() {
    router_->evt_SceneLoadingStarted.Fire();
    rt_->StepFor(0.02);
    std::vector<TMBTreeRoomPropertyPtr> open;
    for (const auto& r : house::Trees()->RoomProperties())
      if (r && !r->isLock) open.push_back(r);
    treeLoad_->CreatingTree(static_cast<int>(open.size()), open, false);
    rt_->StepFor(0.02);
    ASSERT_NE(house::CurrentTree(), nullptr);
  }
  std::optional<TMBSeamSnapshot> savedSeams_;
};

// The piece's model comes from a bundle still on its way. Its house standing, the piece takes a place
// there; its house gone and the next one built meanwhile, it stands in neither: a copy bought again
// is bought all the same and waits in the inventory, a piece brought out or pulled out of the bar
// stays there, and no save names it.
TEST_F(LateModelTest, APieceComingAfterItsHouseWentWaitsInTheInventory) {
  constexpr int64_t kStored = 11;  // 5000003, in the inventory
  TMBGlobalInventory& inv = *house::Inventory();
  TMBGlobalFurnitureContainer& fc = *house::Furnitures();
  TMBFurniturePropertyPtr stored = fc.GetFurnitureProperty(kStored, FURNITURE_TYPE_DECORATION);
  ASSERT_NE(stored, nullptr);
  inv.AddFurniture(*stored);
  struct Case {
    const char* name;
    int64_t guid;
    int32_t item;
    std::function<void()> ask;
    bool left;
  };
  const auto bringOut = [&] { router_->evt_UIInventoryReturnFurniture.Fire(5000003); };
  const auto pullOut = [&] {
    router_->evt_FurnitureDragOccured.Fire(static_cast<int32_t>(FURNITURE_TYPE_DECORATION), 5000003);
  };
  const Case cases[] = {
      {"bought again, the house stays", 71, 5000001, [&] { BuyAgain(71); }, false},
      {"bought again, the house went", 72, 5000001, [&] { BuyAgain(72); }, true},
      {"pulled out of the bar, the house went", kStored, 5000003, pullOut, true},
      {"brought out, the house went", kStored, 5000003, bringOut, true},
      {"brought out, the house stays", kStored, 5000003, bringOut, false},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TMBInventoryFurniture* pile = inv.GetFurnitrue(c.item);
    const int32_t waitingBefore = pile ? pile->Cnt() : 0;
    const bool wasWaiting = pile && std::count(pile->Guids().begin(), pile->Guids().end(), c.guid) > 0;
    HeldBundleLoads held;
    TMBAssetSources::isUseAssetBundleForEditor = true;
    c.ask();
    TMBAssetSources::isUseAssetBundleForEditor = false;
    ASSERT_EQ(held.waiting.size(), 1u);
    if (c.left) NextHouse();
    sent_.clear();
    held.Arrive();
    rt_->StepFor(0.02);
    std::vector<TMBFurnitureBase*> pieces;
    for (TMBFurnitureBase* f : rt_->FindObjectsOfType<TMBFurnitureBase>(true))
      if (f->property && f->property->fguid == c.guid && !f->object().destroy_pending()) pieces.push_back(f);
    TMBFurniturePropertyPtr record = fc.GetFurnitureProperty(c.guid, FURNITURE_TYPE_DECORATION);
    ASSERT_NE(record, nullptr);
    pile = inv.GetFurnitrue(c.item);
    const int32_t waiting = pile ? pile->Cnt() : 0;
    if (c.left) {
      EXPECT_TRUE(pieces.empty()) << "nothing of it in the next house";
      EXPECT_EQ(fc.GetFurniture(c.guid, FURNITURE_TYPE_DECORATION), nullptr);
      EXPECT_TRUE(record->map.IsInInven());
      EXPECT_EQ(waiting, waitingBefore + (wasWaiting ? 0 : 1));
      Save();
      EXPECT_EQ(Saves(), 0u) << "the server hears of no placement";
      Open();
    } else {
      ASSERT_EQ(pieces.size(), 1u);
      EXPECT_NE(pieces.front()->deployment.attachedRoom.get(), nullptr);
      EXPECT_EQ(waiting, waitingBefore - (wasWaiting ? 1 : 0));
    }
  }
}

}  // namespace
}  // namespace tmb
