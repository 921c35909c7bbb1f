// The loopback server's lucky boxes: what it refuses (an unknown box, one out of its sale period, a
// gem price other than the table's, a short purse), what a purchase takes and gives, and a prize the
// pile cannot take going to the gift box; a cat won with the house full, stored when the client asks.

#include "tools/game_server/luckybox_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "protocol/cat.tmb.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/gift.tmb.h"
#include "protocol/house.tmb.h"
#include "tests/paths.h"
#include "tools/game_server/cat_keeping_rules.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"
#include "tools/game_server/gifts_rules.h"
#include "tools/game_server/house_edit_rules.h"

namespace tmb::loopback {
namespace {

using BoxResult = M_RpyGiveLuckyBox::Types::Result;
constexpr const char* kLuckyData = TMB_SOURCE_DIR "/tools/sample_data";

class LuckyBoxRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sample world's clock: 2023-11-14 22:13:20 UTC.
    farms_ = std::make_shared<FarmRules>(kLuckyData, 1.7e9);
    farms_->SetPlayer(10, 3000, 40);
    farms_->SetBellAndHearts(7, 5, 9);
    farms_->AddPile(LuckyBoxRules::ScissorItemId, {708, 4});
    farms_->AddPile(2000001, {701, 3});
    cats_ = std::make_shared<CatRules>(kLuckyData, farms_);
    house_ = std::make_shared<HouseEditRules>(kLuckyData, farms_);
    // The lucky cat stands in the house: it sells the boxes.
    house_->AddPiece({633, LuckyBoxRules::LuckyCatId, HouseEditRules::Kind::Utility, 312});
    gifts_ = std::make_shared<GiftRules>(kLuckyData, farms_, cats_);
    rules_ = std::make_unique<LuckyBoxRules>(kLuckyData, farms_, cats_, house_, gifts_);
  }
  MsgPtr<M_RpyGiveLuckyBox> Give(int32_t box, int32_t cash) {
    return rules_->Give(*M_ReqGiveLuckyBox::CreateBuilder().SetBoxid(box).SetCash(cash).Build());
  }
  // The index of the box's first prize row of that kind (or item id).
  size_t PrizeIndex(int32_t box, const std::string& type, int32_t itemId = 0) const {
    const auto* prizes = rules_->PrizesOf(box);
    for (size_t i = 0; prizes && i < prizes->size(); ++i)
      if ((*prizes)[i].type == type && (*prizes)[i].itemId == itemId) return i;
    ADD_FAILURE() << "box " << box << " has no " << type << " " << itemId;
    return 0;
  }

  std::shared_ptr<FarmRules> farms_;
  std::shared_ptr<CatRules> cats_;
  std::shared_ptr<HouseEditRules> house_;
  std::shared_ptr<GiftRules> gifts_;
  std::unique_ptr<LuckyBoxRules> rules_;
};

TEST_F(LuckyBoxRulesTest, RefusesWhatARealServerWouldAndTakesNothingThen) {
  const struct {
    const char* why;
    int32_t box, cash;
    BoxResult result;
  } cases[] = {
      {"no such box", 99, 0, BoxResult::RESULT_FAIL_INVALID_BOXID},
      {"not in the shop", 20, 0, BoxResult::RESULT_FAIL_NOT_AVAILABLE_TIME},
      {"its sale has ended", 4, 0, BoxResult::RESULT_FAIL_NOT_AVAILABLE_TIME},
      {"a gem price that is not the table's", 2, 5, BoxResult::RESULT_FAIL_INVALID_ITEMTYPE},
      {"gems for a box of bells", 1, 10, BoxResult::RESULT_FAIL_INVALID_ITEMTYPE},
      {"no gem price and no other", 2, 0, BoxResult::RESULT_FAIL_INVALID_ITEMTYPE},
  };
  for (const auto& c : cases) {
    const auto reply = Give(c.box, c.cash);
    EXPECT_EQ(reply->Result(), c.result) << c.why;
    EXPECT_EQ(reply->Boxid(), c.box) << c.why;
  }
  // A house without the lucky cat is sold no box, and pays nothing.
  house_->RemovePiecesOf(LuckyBoxRules::LuckyCatId);
  EXPECT_EQ(Give(1, 0)->Result(), BoxResult::RESULT_FAIL_INVALID_BOXID);
  EXPECT_EQ(farms_->Bell(), 7);
  house_->AddPiece({633, LuckyBoxRules::LuckyCatId, HouseEditRules::Kind::Utility, 0});
  farms_->SetBellAndHearts(2, 5, 9);
  EXPECT_EQ(Give(1, 0)->Result(), BoxResult::RESULT_FAIL_NOT_ENOUGH_BELL);
  farms_->SetPlayer(10, 3000, 9);
  EXPECT_EQ(Give(2, 10)->Result(), BoxResult::RESULT_FAIL_NOT_ENOUGH_CASH);
  FarmRules::Pile left;
  ASSERT_EQ(farms_->TakeFromPile(708, LuckyBoxRules::ScissorItemId, 2, &left), FarmRules::Take::Taken);
  EXPECT_EQ(Give(12, 0)->Result(), BoxResult::RESULT_FAIL_NOT_ENOUGH_SCISSORS);
  EXPECT_EQ(farms_->Bell(), 2);
  EXPECT_EQ(farms_->Cash(), 9);
  EXPECT_EQ(farms_->PileOf(LuckyBoxRules::ScissorItemId)->cnt, 2);
  // Box 3 closes at 23:00; an hour on, the server sells it no more.
  farms_->SetPlayer(10, 3000, 40);
  EXPECT_EQ(Give(3, 15)->Result(), BoxResult::RESULT_SUCCESS);
  farms_->Advance(3600);
  EXPECT_EQ(Give(3, 15)->Result(), BoxResult::RESULT_FAIL_NOT_AVAILABLE_TIME);
}

// A sale ends with its end time, but the fortune box's runs to the end of that second, as the client
// reads it.
TEST_F(LuckyBoxRulesTest, TheFortuneBoxIsSoldToTheEndOfItsLastSecond) {
  const struct {
    const char* what;
    int32_t box, cash;
    double end;  // the box's end time (UTC)
    double past;
    BoxResult result;
  } cases[] = {
      {"another box just past its end", 3, 15, 1700002800, 0.05, BoxResult::RESULT_FAIL_NOT_AVAILABLE_TIME},
      {"the fortune box just past its end", 12, 0, 1701345600, 0.05, BoxResult::RESULT_SUCCESS},
      {"the fortune box a second on", 12, 0, 1701345600, 1.05, BoxResult::RESULT_FAIL_NOT_AVAILABLE_TIME},
  };
  // Only the test moves the clock, so a stalled machine carries no case past its second.
  farms_->HoldRealTime();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    farms_->Advance(c.end + c.past - farms_->Now());
    EXPECT_EQ(Give(c.box, c.cash)->Result(), c.result);
  }
}

TEST_F(LuckyBoxRulesTest, APurchaseTakesThePriceAndGivesTheDrawnPrize) {
  rules_->DrawNext({PrizeIndex(1, "bell"), PrizeIndex(2, "item", 5000001), PrizeIndex(12, "item", 1000008)});
  const auto bells = Give(1, 0);
  ASSERT_EQ(bells->Result(), BoxResult::RESULT_SUCCESS);
  EXPECT_EQ(bells->DeltaBell(), -5);
  EXPECT_EQ(bells->RewardDeltaBell(), 100);
  EXPECT_EQ(bells->Bell(), 7 - 5 + 100);
  EXPECT_EQ(farms_->Bell(), 102);

  const auto deco = Give(2, 10);
  ASSERT_EQ(deco->Result(), BoxResult::RESULT_SUCCESS);
  EXPECT_EQ(deco->DeltaCash(), -10);
  EXPECT_EQ(deco->Cash(), 30);
  ASSERT_TRUE(deco->HasDecoration());
  EXPECT_EQ(deco->Decoration().Furnitureid(), 5000001);
  EXPECT_EQ(deco->Decoration().Map(), 0) << "into storage";
  bool held = false;
  for (const auto& p : house_->Current().pieces) held = held || p.guid == deco->Decoration().Dguid();
  EXPECT_TRUE(held) << "the house can place what the box gave";

  const auto scissors = Give(12, 0);
  ASSERT_EQ(scissors->Result(), BoxResult::RESULT_SUCCESS);
  ASSERT_EQ(scissors->ItemCount(), 2);
  EXPECT_EQ(scissors->ItemList()[0]->Itemid(), LuckyBoxRules::ScissorItemId);
  EXPECT_EQ(scissors->ItemList()[0]->Cnt(), 1);
  EXPECT_EQ(scissors->ItemList()[1]->Itemid(), 1000008);
  EXPECT_EQ(scissors->ItemList()[1]->Cnt(), 1);
}

TEST_F(LuckyBoxRulesTest, APrizeThePileCannotTakeWaitsInTheGiftBox) {
  // The box already holds gifts, one of them under an id a prize could take: each prize gets an id
  // of its own and none is lost.
  GiftRules::Held held;
  held.gguid = 81001;
  held.money = 50;
  gifts_->SetGifts({held});
  farms_->AddToPile(2000001, 996);
  farms_->Grant(0, 0, 10, 0);
  rules_->DrawNext({PrizeIndex(1, "item", 2000001), PrizeIndex(1, "item", 2000001)});
  std::vector<int64_t> prizes;
  for (int round = 0; round < 2; ++round) {
    const auto reply = Give(1, 0);
    ASSERT_EQ(reply->Result(), BoxResult::RESULT_SUCCESS);
    ASSERT_TRUE(reply->HasGift());
    EXPECT_EQ(reply->Gift().FromKakaoid(), "LUCKYBOX_OVER_INVEN");
    EXPECT_EQ(reply->Gift().Itemid(), 2000001);
    EXPECT_EQ(reply->ItemCount(), 0);
    prizes.push_back(reply->Gift().Gguid());
  }
  EXPECT_EQ(farms_->PileOf(2000001)->cnt, 999);
  const auto box = gifts_->Gifts();
  ASSERT_EQ(box.size(), 3u);
  EXPECT_NE(prizes[0], prizes[1]);
  for (int64_t gguid : prizes) {
    const auto it = std::find_if(box.begin(), box.end(), [&](const auto& g) { return g.gguid == gguid; });
    ASSERT_NE(it, box.end()) << gguid;
    EXPECT_EQ(it->itemId, 2000001) << gguid;
    EXPECT_EQ(it->fromKakaoid, "LUCKYBOX_OVER_INVEN") << gguid;
  }
}

// A cat prize joins the house on the server, its appliance in storage, even past the house's limit
// (a house of five gets a sixth): the client sends it to storage then, which the server keeps, and it
// comes back only once the house has room.
TEST_F(LuckyBoxRulesTest, ACatWonWithTheHouseFullIsStoredOnTheClientsRequest) {
  for (int64_t cguid = 901; cguid <= 905; ++cguid) cats_->AddCat({.cguid = cguid, .catId = 1});
  CatKeepingRules keeping(kLuckyData, farms_, cats_);
  rules_->DrawNext({PrizeIndex(1, "item", 9)});
  const auto reply = Give(1, 0);
  ASSERT_EQ(reply->Result(), BoxResult::RESULT_SUCCESS);
  ASSERT_TRUE(reply->HasCat());
  EXPECT_EQ(reply->Cat().Catid(), 9);
  EXPECT_EQ(reply->Cat().Inven(), "N");
  ASSERT_TRUE(reply->HasAppliance());
  EXPECT_EQ(reply->Appliance().Furnitureid(), 3000001) << "the cat's hobby appliance";
  EXPECT_EQ(reply->Appliance().Map(), 0) << "into storage";
  const int64_t won = reply->Cat().Cguid();
  EXPECT_EQ(won, 906);

  EXPECT_EQ(keeping.Deploy(*M_ReqDeployCat::CreateBuilder().SetCguid(won).Build())->Result(),
            M_RpyDeployCat::Types::Result::RESULT_FAIL_ALREADY_DEPLOYED);
  const auto stored = keeping.Store(*M_ReqInvenCat::CreateBuilder().SetCguid(won).Build());
  EXPECT_EQ(stored->Result(), M_RpyInvenCat::Types::Result::RESULT_SUCCESS);
  EXPECT_EQ(stored->Inven(), "Y");
  bool kept = false;
  cats_->Edit(won, [&](const CatRules::CatState& c) { kept = c.stored; });
  EXPECT_TRUE(kept);
  EXPECT_EQ(keeping.Deploy(*M_ReqDeployCat::CreateBuilder().SetCguid(won).Build())->Result(),
            M_RpyDeployCat::Types::Result::RESULT_FAIL_ALREADY_FULL_CAT)
      << "five cats fill the house";
}

TEST_F(LuckyBoxRulesTest, TheSeedDecidesTheDraw) {
  auto draws = [this](uint32_t seed) {
    rules_->Seed(seed);
    std::vector<int32_t> out;
    for (int i = 0; i < 8; ++i) {
      farms_->SetBellAndHearts(100, 5, 9);
      const auto r = Give(1, 0);
      out.push_back(r->RewardDeltaBell() != 0 ? -1
                    : r->HasDecoration()      ? r->Decoration().Furnitureid()
                                              : r->ItemCount());
    }
    return out;
  };
  EXPECT_EQ(draws(7), draws(7));
}

}  // namespace
}  // namespace tmb::loopback
