// The loopback server's house editing refuses what a real server would and charges the tables' prices
// from the wallet the farms share.

#include "tools/game_server/house_edit_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include <nlohmann/json.hpp>

#include "protocol/cat.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/quest.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/paths.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"

namespace tmb::loopback {
namespace {

using Kind = HouseEditRules::Kind;
using PlaceResult = M_RpyUpdateFurniture::Types::Result;

// Fixture for a player with two open rooms. A map value is the room number times 100 plus the
// first tile, so 104 is room 1, tile 4, and 0 means the inventory. The rules and the wallet share
// one purse, so a test sets level, coins and gems on the wallet and sees the rules judge by them.
class HouseEditRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Level 10, 9000 coins, 12 gems: enough for the cheap coin purchase, too few gems for the
    // 30-gem tree theme.
    wallet_->SetPlayer(10, 9000, 12);
    // Room 1: a two-tile decoration on floor tiles 0-1, a three-tile farm on 4-6, a roof piece (size 2)
    // on roof tiles 6-7; a stored decoration and a stored appliance. Room 2 is empty.
    rules_.AddPiece({621, 5000001, Kind::Decoration, 100});
    rules_.AddPiece({611, 4000001, Kind::Farm, 104});
    rules_.AddPiece({629, 5000003, Kind::Decoration, 106});
    rules_.AddPiece({628, 5000004, Kind::Decoration, 0});
    rules_.AddPiece({607, 3000004, Kind::Appliance, 0});
    // The farm is known twice, as a piece of the house and as a farm of the wallet, under one guid
    // and one map. Both records must agree from the start, because a layout change has to move
    // them together.
    wallet_->AddFarm({611, 4000001, 1, 104, {{0, 0}}});
    // A room lists its guid, its number, then the piles worn as roof, wall and floor.
    rules_.AddRoom({801, 1, 711, 712, 713});
    rules_.AddRoom({802, 2, 714, 715, 716});
    // Each pile holds a single unit, so a theme worn in one room cannot be worn in another. Piles
    // 711 to 716 are worn by the two rooms; 717 and 718 are a spare roof and wall.
    for (auto [g, id] : {std::pair{711, 7000001},
                         {712, 7010017},
                         {713, 7020001},
                         {714, 7000001},
                         {715, 7010001},
                         {716, 7020001},
                         {717, 7000002},
                         {718, 7010002}})
      wallet_->AddPile(id, {g, 1});
    rules_.SetTree(501, 1, 6000004);
  }
  // Sends the moves as one request, each in the list of the kind the test names. That kind is only
  // the request's claim: naming appliance 607 as a decoration is how a test provokes a mismatch.
  MsgPtr<M_RpyUpdateFurniture> Place(std::vector<std::tuple<Kind, int64_t, int32_t>> moves) {
    auto b = M_ReqUpdateFurniture::CreateBuilder();
    for (auto [kind, guid, map] : moves) {
      auto info = UpdateFurnitureInfo::CreateBuilder().SetGuid(guid).SetMap(map).Build();
      if (kind == Kind::Appliance) b.AddAppliance(info);
      if (kind == Kind::Decoration) b.AddDecoration(info);
      if (kind == Kind::Farm) b.AddFarm(info);
      if (kind == Kind::Utility) b.AddUtility(info);
    }
    return rules_.Place(*b.Build());
  }
  nlohmann::json House() const { return nlohmann::json::parse(rules_.Describe()); }
  // Answers -1 for a guid the house does not hold, which keeps it apart from 0, a piece in the
  // inventory.
  int32_t MapOf(int64_t guid) const {
    // The parsed house needs a name here: looping straight over a member of the temporary would
    // leave the loop reading a destroyed object.
    const nlohmann::json house = House();
    for (const auto& p : house["pieces"])
      if (p["guid"] == guid) return p["map"];
    return -1;
  }
  // A request names all three parts, so a test that changes only some of them repeats the pile the
  // room already wears for the rest.
  MsgPtr<M_RpyUpdateRoomtheme> Dress(int64_t rguid, int32_t roof, int32_t wall, int32_t floor) {
    return rules_.DressRooms(*M_ReqUpdateRoomtheme::CreateBuilder()
                                  .AddRoom(RoomTheme::CreateBuilder()
                                               .SetRguid(rguid)
                                               .SetRoofIguid(roof)
                                               .SetWallIguid(wall)
                                               .SetFloorIguid(floor))
                                  .Build());
  }

  // Must stay declared before the rules: members are built in declaration order, and the rules
  // take this pointer in their initializer.
  std::shared_ptr<FarmRules> wallet_ =
      std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", 1.7e9);
  HouseEditRules rules_{TMB_SOURCE_DIR "/tools/sample_data", wallet_};
};

// The refusals run one after another on the same house, without a reset, so each is judged on the
// starting layout only as long as the earlier ones changed nothing.
TEST_F(HouseEditRulesTest, ALayoutChangeIsTakenOnlyWhenEveryPieceIsOwnedAndStandsOnFreeTiles) {
  struct Case {
    const char* what;
    std::vector<std::tuple<Kind, int64_t, int32_t>> moves;
    PlaceResult result;
  };
  // Tiles are counted from the map value: the farm at 104 covers 4 to 6, so a piece starting at
  // 105 lands on it. In the two-piece case the appliance at 200 reaches tile 1, where the
  // decoration starts.
  const Case cases[] = {
      {"onto the farm's tiles", {{Kind::Decoration, 628, 105}}, PlaceResult::RESULT_FAIL_INVALID_ARGUMENT},
      {"past the floor's last tile",
       {{Kind::Appliance, 607, 113}},
       PlaceResult::RESULT_FAIL_INVALID_ARGUMENT},
      {"into the locked room", {{Kind::Decoration, 628, 300}}, PlaceResult::RESULT_FAIL_INVALID_ARGUMENT},
      {"a piece that is not the player's",
       {{Kind::Decoration, 9999, 200}},
       PlaceResult::RESULT_FAIL_INVALID_DGUID},
      {"an appliance named as a decoration",
       {{Kind::Decoration, 607, 200}},
       PlaceResult::RESULT_FAIL_INVALID_DGUID},
      {"an appliance that is not the player's",
       {{Kind::Appliance, 621, 200}},
       PlaceResult::RESULT_FAIL_INVALID_APGUID},
      {"a farm into the inventory", {{Kind::Farm, 611, 0}}, PlaceResult::RESULT_FAIL_INVALID_ARGUMENT},
      {"one piece named twice",
       {{Kind::Decoration, 628, 200}, {Kind::Decoration, 628, 210}},
       PlaceResult::RESULT_FAIL_INVALID_ARGUMENT},
      {"two pieces onto one tile",
       {{Kind::Appliance, 607, 200}, {Kind::Decoration, 628, 201}},
       PlaceResult::RESULT_FAIL_INVALID_ARGUMENT},
      // Roofs have 8 tiles: the roof piece on 6-7 fits, on 7-8 it does not.
      {"a roof piece past the roof's end",
       {{Kind::Decoration, 629, 107}},
       PlaceResult::RESULT_FAIL_INVALID_ARGUMENT},
  };
  for (const Case& c : cases) EXPECT_EQ(Place(c.moves)->Result(), c.result) << c.what;
  EXPECT_EQ(MapOf(628), 0) << "a refused change moves nothing";
  EXPECT_EQ(MapOf(607), 0);

  // A swap within one request is judged on the layout it leaves: the decoration leaves tiles 0-1 for
  // the appliance, which takes 0-1 while the decoration goes to room 2.
  const auto done =
      Place({{Kind::Appliance, 607, 100}, {Kind::Decoration, 621, 200}, {Kind::Farm, 611, 108}});
  // The farm goes from tiles 4-6 to 8-10 in the same request, clear of the appliance that now
  // starts at tile 0.
  ASSERT_EQ(done->Result(), PlaceResult::RESULT_SUCCESS);
  EXPECT_EQ(MapOf(607), 100);
  EXPECT_EQ(MapOf(621), 200);
  EXPECT_EQ(wallet_->FarmNow(611)->map, 108) << "the farm's own record moves with it";
  ASSERT_EQ(done->ApplianceCount(), 1);
  EXPECT_EQ(done->GetAppliance(0).Map(), 100);
  // Placed decorations 11 (5000001) + 6 (5000003), six worn themes of 3, the cherry tree's 20.
  EXPECT_EQ(done->DecoPoint(), 11 + 6 + 18 + 20);
  // Ten refusals and one success make eleven entries, so refused requests are recorded too.
  EXPECT_EQ(House()["received"].size(), std::size(cases) + 1) << "every request is on record";
}

// Covers the checks on a room, on owning a pile, on the part a theme belongs to and on a pile
// already in use elsewhere.
TEST_F(HouseEditRulesTest, RoomsWearOnlyTheirOwnPilesOfTheRightPart) {
  using R = M_RpyUpdateRoomtheme::Types::Result;
  EXPECT_EQ(Dress(999, 711, 712, 713)->Result(), R::RESULT_FAIL_INVALID_RGUID);
  EXPECT_EQ(Dress(801, 7777, 712, 713)->Result(), R::RESULT_FAIL_INVALID_IGUID);
  // Both piles are owned and worn by this very room, so only the part each is meant for can fail.
  EXPECT_EQ(Dress(801, 712, 711, 713)->Result(), R::RESULT_FAIL_INVALID_ROOMTHEMEID) << "a wall on the roof";
  EXPECT_EQ(Dress(801, 714, 712, 713)->Result(), R::RESULT_FAIL_INVALID_IGUID) << "room 2 wears that roof";
  // Floor pile 713 is already worn, but by this same room, which is no obstacle.
  const auto swapped = Dress(801, 717, 718, 713);
  ASSERT_EQ(swapped->Result(), R::RESULT_SUCCESS);
  const nlohmann::json room = House()["rooms"][0];
  EXPECT_EQ(room["roof"], 717);
  EXPECT_EQ(room["wall"], 718);
  // The total stays at 55 because the new roof and wall together earn what the old pair did.
  EXPECT_EQ(swapped->DecoPoint(), 11 + 6 + 18 + 20);
}

TEST_F(HouseEditRulesTest, TheShopSellsAtItsPriceAndTheTreeWearsOnlyAnOwnedTheme) {
  using B = M_RpyBuyItem::Types::Result;
  using T = M_RpyUpdateTreetheme::Types::Result;
  auto buy = [&](int32_t shop) { return rules_.Buy(*M_ReqBuyItem::CreateBuilder().SetShopid(shop).Build()); };
  // The request names both a theme and the pile it comes from, so the two can be made to disagree.
  auto tree = [&](int64_t tguid, int32_t theme, int32_t iguid) {
    return rules_.DressTree(
        *M_ReqUpdateTreetheme::CreateBuilder().SetTguid(tguid).SetTheme(theme).SetThemeIguid(iguid).Build());
  };
  EXPECT_EQ(buy(999)->Result(), B::RESULT_FAIL_INVALID_SHOPID);
  EXPECT_EQ(buy(36)->Result(), B::RESULT_FAIL_INVALID_ITEMTYPE) << "farms are not sold into place";
  // Each refusal lowers one value and leaves the others sufficient: 100 coins against a price of
  // 120 here, level 1 with plenty of coins next.
  wallet_->SetPlayer(10, 100, 12);
  EXPECT_EQ(buy(2)->Result(), B::RESULT_FAIL_NOT_ENOUGH_MONEY) << "120 coins";
  wallet_->SetPlayer(1, 9000, 12);
  EXPECT_EQ(buy(2)->Result(), B::RESULT_FAIL_NOT_ENOUGH_LEVEL) << "level 3";
  wallet_->SetPlayer(10, 9000, 12);
  EXPECT_EQ(wallet_->Money(), 9000) << "refusals cost nothing";

  const auto deco = buy(2);
  ASSERT_EQ(deco->Result(), B::RESULT_SUCCESS);
  EXPECT_EQ(deco->Money(), 9000 - 120);
  EXPECT_EQ(deco->Itemid(), 5000002);
  ASSERT_TRUE(deco->HasDecoration());
  EXPECT_EQ(MapOf(deco->Decoration().Dguid()), 0) << "bought into the inventory";
  // The guid in the reply has to be one the house already knows, or this placement in room 2 would
  // be refused as not owned.
  EXPECT_EQ(Place({{Kind::Decoration, deco->Decoration().Dguid(), 203}})->Result(),
            PlaceResult::RESULT_SUCCESS)
      << "and now the player's to place";

  EXPECT_EQ(tree(501, 6000002, 1)->Result(), T::RESULT_FAIL_INVALID_IGUID) << "not owned yet";
  const auto snow = buy(37);  // 30 gems
  ASSERT_EQ(snow->Result(), B::RESULT_FAIL_NOT_ENOUGH_CASH);
  // 60 gems less the price of 30 leaves the 30 expected below.
  wallet_->SetPlayer(10, 9000, 60);
  const auto bought = buy(37);
  ASSERT_EQ(bought->Result(), B::RESULT_SUCCESS);
  EXPECT_EQ(bought->Cash(), 30);
  // A tree theme arrives as an item pile rather than as furniture, and that pile's guid is what
  // the tree request must name.
  ASSERT_EQ(bought->ItemCount(), 1);
  const int32_t iguid = static_cast<int32_t>(bought->GetItem(0).Iguid());
  EXPECT_EQ(tree(502, 6000002, iguid)->Result(), T::RESULT_FAIL_INVALID_TGUID);
  // The pile is owned, but it holds theme 6000002, not the one asked for.
  EXPECT_EQ(tree(501, 6000003, iguid)->Result(), T::RESULT_FAIL_INVALID_THEMEID);
  const auto worn = tree(501, 6000002, iguid);
  ASSERT_EQ(worn->Result(), T::RESULT_SUCCESS);
  EXPECT_EQ(House()["tree_theme"], 6000002);
}

TEST_F(HouseEditRulesTest, TheNextRoomOpensAtTheRoomTablesPriceAndNoOther) {
  using U = M_RpyUnlockRoom::Types::Result;
  // The cash argument chooses the currency rather than an amount: 1 pays in gems, 0 in coins. With
  // 1 the full 5 gems are taken.
  auto unlock = [&](int32_t floor, int32_t cash) {
    return rules_.Unlock(*M_ReqUnlockRoom::CreateBuilder().SetFloor(floor).SetCash(cash).Build());
  };
  // Room 3 asks level 6, 60 decoration points, 3000 coins or 5 gems.
  EXPECT_EQ(unlock(4, 0)->Result(), U::RESULT_FAIL_INVALID_FLOOR) << "only the next room";
  // Room 2 is already open.
  EXPECT_EQ(unlock(2, 0)->Result(), U::RESULT_FAIL_INVALID_FLOOR);
  wallet_->SetPlayer(5, 9000, 12);
  EXPECT_EQ(unlock(3, 0)->Result(), U::RESULT_FAIL_NOT_ENOUGH_LEVEL);
  wallet_->SetPlayer(10, 9000, 12);
  EXPECT_EQ(unlock(3, 0)->Result(), U::RESULT_FAIL_NOT_ENOUGH_DECOPOINT) << "the house earns 55";
  // Only placed decorations earn points: standing 628 in room 1 lifts the house from 55 to 62,
  // past the 60 required.
  ASSERT_EQ(Place({{Kind::Decoration, 628, 110}})->Result(), PlaceResult::RESULT_SUCCESS);  // 7 more
  // One coin and one gem short, so the same purse fails both ways of paying.
  wallet_->SetPlayer(10, 2999, 4);
  EXPECT_EQ(unlock(3, 0)->Result(), U::RESULT_FAIL_NOT_ENOUGH_MONEY);
  EXPECT_EQ(unlock(3, 1)->Result(), U::RESULT_FAIL_NOT_ENOUGH_CASH);
  // Exactly the price in gems is enough, and the coins, still one short, do not matter when paying
  // in gems.
  wallet_->SetPlayer(10, 2999, 5);
  const auto opened = unlock(3, 1);
  ASSERT_EQ(opened->Result(), U::RESULT_SUCCESS);
  EXPECT_EQ(opened->Cash(), 0);
  EXPECT_EQ(opened->Money(), 2999);
  EXPECT_EQ(opened->Unlockfloor(), 3);
  EXPECT_EQ(opened->Room().Rguid(), 803);
  EXPECT_EQ(opened->Room().TreeNo(), 1);
  ASSERT_EQ(opened->ItemCount(), 3) << "a pile of each of the row's themes";
  EXPECT_EQ(opened->GetItem(1).Itemid(), 7010002);
  EXPECT_EQ(House()["rooms"].size(), 3u);
  // The same target was refused as a locked room in the layout test.
  EXPECT_EQ(Place({{Kind::Decoration, 628, 300}})->Result(), PlaceResult::RESULT_SUCCESS)
      << "room 3 is open now";
  EXPECT_EQ(wallet_->Money(), 2999) << "paid in gems only";
}

// A cat works only at an appliance of its kind standing in the house: one the player stored is no
// longer one, one the player placed (a bought cat's, or a lucky box's the cats never heard of) is.
TEST_F(HouseEditRulesTest, ACatsOrderFollowsWhereTheLayoutPutItsAppliance) {
  using O = M_RpyOrderCat::Types::Result;
  auto cats = std::make_shared<CatRules>(TMB_SOURCE_DIR "/tools/sample_data", wallet_);
  wallet_->SetBellAndHearts(0, 5, 5);
  cats->AddCat({901, 1, 3, 100});  // kind 1: order 101 at the cat tower, 102 at the piano
  // The cats start out knowing only appliance 641, standing in room 2; 642 is added to the house
  // rules alone.
  cats->AddAppliance({641, 3000001, 210});
  rules_.AddPiece({641, 3000001, Kind::Appliance, 210});
  rules_.AddPiece({642, 3000002, Kind::Appliance, 0});
  // Connects the layout to the cats, so that placing and storing appliances decides which orders
  // they accept.
  rules_.SetCats(cats);
  auto order = [&](int32_t id) {
    return cats->Order(*M_ReqOrderCat::CreateBuilder().SetCguid(901).SetOrderid(id).Build())->Result();
  };
  // One request swaps the two: the cat tower goes to the inventory and the piano to room 2, tile
  // 12.
  ASSERT_EQ(Place({{Kind::Appliance, 641, 0}, {Kind::Appliance, 642, 212}})->Result(),
            PlaceResult::RESULT_SUCCESS);
  EXPECT_EQ(order(101), O::RESULT_FAIL_APPLIANCE) << "the cat tower is stored";
  EXPECT_EQ(order(102), O::RESULT_SUCCESS) << "the piano stands in room 2";
}

// Table rows of points and sizes near the 32-bit limit: the house's points are held to 32 bits
// rather than wrapped, and a piece wider than any room is refused rather than covering no tile.
TEST(HouseEditRulesTables, LargeRowsNeitherWrapThePointsNorFitAnywhere) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("house-edit-rules-" + std::to_string(::getpid()));
  std::filesystem::create_directories(data);
  // The unnamed stream closes at the end of this statement, so the table is fully written before
  // the rules are built from the folder.
  std::ofstream(data / "Decoration.xml") << R"(<?xml version="1.0" encoding="utf-8"?>
<Table>
  <Element ID="5000001" size="1" room_part="0" deco_point="1500000000" />
  <Element ID="5000002" size="2147483647" room_part="0" deco_point="1" />
</Table>
)";
  HouseEditRules rules(data, nullptr);
  rules.AddRoom({801, 1, 0, 0, 0});
  rules.AddPiece({621, 5000001, Kind::Decoration, 100});
  // Two placed pieces of 1500000000 points sum to 3000000000, above the 32-bit maximum of
  // 2147483647.
  rules.AddPiece({622, 5000001, Kind::Decoration, 101});
  // Kept in the inventory, so its point does not count and its size matters only once it is
  // placed.
  rules.AddPiece({623, 5000002, Kind::Decoration, 0});
  EXPECT_EQ(rules.DecoPoint(), std::numeric_limits<int32_t>::max());
  auto place = [&](int64_t guid, int32_t map) {
    return rules
        .Place(*M_ReqUpdateFurniture::CreateBuilder()
                    .AddDecoration(UpdateFurnitureInfo::CreateBuilder().SetGuid(guid).SetMap(map))
                    .Build())
        ->Result();
  };
  // Tile 5 plus a size of 2147483647 passes the 32-bit limit; a wrapped end would lie before the
  // start and seem to cover nothing.
  EXPECT_EQ(place(623, 105), PlaceResult::RESULT_FAIL_INVALID_ARGUMENT);
  // The checks above are all EXPECT, so a failed one still reaches this clean-up.
  std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace tmb::loopback
