// The loopback server's cats refuse what a real server would, on the farms' clock and purse.

#include "tools/game_server/cat_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/cat.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/paths.h"
#include "tools/game_server/farm_rules.h"
#include "tools/game_server/house_edit_rules.h"

namespace tmb::loopback {
namespace {

using CatInteractResult = M_RpyInteractCat::Types::Result;
using CatOrderResult = M_RpyOrderCat::Types::Result;
using CatRewardResult = M_RpyRewardCat::Types::Result;

class CatRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the test moves the clock, so a stalled machine carries no case past a boundary.
    farms_->HoldRealTime();
    farms_->SetPlayer(10, 1000, 40);
    farms_->AddPile(2000001, {701, 2});
    farms_->SetBellAndHearts(0, 3, 5);
    cats_.SetPlayer({4800, 600, 0});
    // 나비 (kind 1: orders 101 and 102), idle; 치즈 (kind 2: orders 103 and 104) at level 2.
    cats_.AddCat({901, 1, 3, 100});
    cats_.AddCat({902, 2, 2, 30});
    cats_.AddAppliance({601, 3000001, 201});  // the cat tower, placed
    cats_.AddAppliance({607, 3000002, 0});    // the piano, stored
  }
  MsgPtr<M_RpyInteractCat> Interact(int64_t cguid, int32_t type, int32_t item = 0) {
    return cats_.Interact(
        *M_ReqInteractCat::CreateBuilder().SetCguid(cguid).SetInteractType(type).SetItemid(item).Build());
  }
  MsgPtr<M_RpyOrderCat> Order(int64_t cguid, int32_t order) {
    return cats_.Order(*M_ReqOrderCat::CreateBuilder().SetCguid(cguid).SetOrderid(order).Build());
  }
  MsgPtr<M_RpyRewardCat> Reward(int64_t cguid) {
    return cats_.Reward(*M_ReqRewardCat::CreateBuilder().SetCguid(cguid).Build());
  }
  std::shared_ptr<FarmRules> farms_ = std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", 1.7e9);
  CatRules cats_{TMB_SOURCE_DIR "/tools/sample_data", farms_};
};

TEST_F(CatRulesTest, AWishIsRefusedForWhatThePlayerDoesNotHaveOrTooSoon) {
  struct Case {
    int64_t cguid;
    int32_t type, item;
    CatInteractResult result;
  } const cases[] = {
      {999, 2, 0, CatInteractResult::RESULT_FAIL_INVALID_CGUID},
      {901, 1, 0, CatInteractResult::RESULT_FAIL_INVALID_INTERACT_TYPE},  // the roof is never a wish
      {901, 8, 0, CatInteractResult::RESULT_FAIL_INVALID_INTERACT_TYPE},
      {901, 4, 2000003, CatInteractResult::RESULT_FAIL_INVALID_ITEMID},   // not a feed
      {901, 4, 2000002, CatInteractResult::RESULT_FAIL_NOT_ENOUGH_ITEM},  // a feed not held
      {901, 3, 2000001, CatInteractResult::RESULT_FAIL_INVALID_ARGUMENT},
      {903, 2, 0, CatInteractResult::RESULT_FAIL_INVALID_CGUID},  // a cat in the storage wishes nothing
      {903, 4, 2000001, CatInteractResult::RESULT_FAIL_INVALID_CGUID},
  };
  CatRules::CatState stored{903, 1, 3, 100};
  stored.stored = true;
  cats_.AddCat(stored);
  for (const Case& c : cases) EXPECT_EQ(Interact(c.cguid, c.type, c.item)->Result(), c.result) << c.type;
  EXPECT_EQ(farms_->Money(), 1000) << "a refused wish pays nothing";
  EXPECT_EQ(farms_->PileOf(2000001)->cnt, 2) << "and eats nothing";

  auto fed = Interact(901, 4, 2000001);
  ASSERT_EQ(fed->Result(), CatInteractResult::RESULT_SUCCESS);
  ASSERT_EQ(fed->SubitemCount(), 1) << "the cat eats the feed";
  EXPECT_EQ(fed->GetSubitem(0).Iguid(), 701);
  EXPECT_EQ(fed->GetSubitem(0).Cnt(), 1);
  EXPECT_EQ(farms_->PileOf(2000001)->cnt, 1);
  EXPECT_EQ(fed->DeltaHeart(), 1) << "a fed cat gives a heart while there is room";
  EXPECT_EQ(fed->Heart(), 4);
  EXPECT_EQ(fed->Exp(), 4805);
  EXPECT_EQ(fed->DeltaMoney(), CatRules::kWishMoney);
  EXPECT_EQ(fed->Money(), 1000 + CatRules::kWishMoney);
  EXPECT_EQ(fed->Catexp(), 105);

  EXPECT_EQ(Interact(901, 2)->Result(), CatInteractResult::RESULT_FAIL_COOL_TIME)
      << "too soon for the same cat";
  EXPECT_EQ(Interact(902, 2)->Result(), CatInteractResult::RESULT_SUCCESS) << "another cat may";
  farms_->Advance(CatRules::kInteractCoolTime + 1);
  EXPECT_EQ(Interact(901, 2)->Result(), CatInteractResult::RESULT_SUCCESS);
}

// A wish pays the player its table's experience with the held cats' interaction skills added, as the
// client's reward shows them apart: the flat one, then the percent one on what it made.
TEST(CatRulesSkills, AWishPaysTheExperienceTheCatsInteractionSkillsAdd) {
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("cat-interact-" + std::to_string(::getpid()));
  const struct {
    const char* skill;  // 나비's own, in a copy of the cat table
    const char* value;
    int32_t level, exp;
  } cases[] = {
      {"PASSIVE_SELL_PRODUCT_MONEY_PER", "5", 3, 5},  // the table's 5, no interaction skill
      {"PASSIVE_INTERACT_CAT_EXP", "2", 3, 5 + 2 * 3},
      {"PASSIVE_INTERACT_CAT_EXP_PER", "50", 2, 5 + 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skill);
    std::filesystem::remove_all(data);
    std::filesystem::copy(TMB_SOURCE_DIR "/tools/sample_data", data,
                          std::filesystem::copy_options::recursive);
    {
      std::ifstream in(data / "Cat.xml");
      std::stringstream text;
      text << in.rdbuf();
      std::string table = text.str();
      const std::string own = R"(passive_type="PASSIVE_SELL_PRODUCT_MONEY_PER" passive_value="5")";
      const size_t at = table.find(own);
      ASSERT_NE(at, std::string::npos);
      table.replace(at, own.size(),
                    std::string("passive_type=\"") + c.skill + "\" passive_value=\"" + c.value + "\"");
      std::ofstream(data / "Cat.xml") << table;
    }
    auto farms = std::make_shared<FarmRules>(data, 1.7e9);
    farms->SetPlayer(10, 1000, 40);
    auto cats = std::make_shared<CatRules>(data, farms);
    cats->AddCat({901, 1, c.level, 0});
    auto house = std::make_shared<HouseEditRules>(data, farms);
    house->SetCats(cats);
    // As the sample world ties them.
    cats->SetInteractExp(
        [weak = std::weak_ptr(house)](int32_t base, const std::vector<CatRules::CatState>& held) {
          const std::shared_ptr<HouseEditRules> h = weak.lock();
          return h ? h->InteractExp(base, held) : base;
        });
    const auto wish = cats->Interact(
        *M_ReqInteractCat::CreateBuilder().SetCguid(901).SetInteractType(2).SetItemid(0).Build());
    ASSERT_EQ(wish->Result(), CatInteractResult::RESULT_SUCCESS);
    EXPECT_EQ(wish->DeltaExp(), c.exp);
  }
  std::filesystem::remove_all(data);
}

TEST_F(CatRulesTest, AFurTuftIsPaidOnceAndADayHasOnlySoMany) {
  auto first = Interact(0, 7);
  ASSERT_EQ(first->Result(), CatInteractResult::RESULT_SUCCESS);
  EXPECT_EQ(first->Cguid(), 0);
  EXPECT_EQ(first->InteractType(), 7);
  EXPECT_EQ(std::make_tuple(first->DeltaExp(), first->DeltaMoney()),
            std::make_tuple(CatRules::kFurExp, CatRules::kFurMoney));
  EXPECT_EQ(Interact(0, 7)->Result(), CatInteractResult::RESULT_FAIL_INVALID_ARGUMENT) << "cleaned already";
  EXPECT_EQ(Interact(-1, 7)->Result(), CatInteractResult::RESULT_FAIL_INVALID_ARGUMENT);
  for (int64_t n = 1; n < CatRules::kMaxFurTufts; ++n)
    ASSERT_EQ(Interact(n, 7)->Result(), CatInteractResult::RESULT_SUCCESS);
  EXPECT_EQ(Interact(CatRules::kMaxFurTufts, 7)->Result(), CatInteractResult::RESULT_FAIL_COOL_TIME);
  EXPECT_EQ(farms_->Money(), 1000 + CatRules::kMaxFurTufts * CatRules::kFurMoney);
  // The next day brings tufts of its own, numbered afresh by a client started anew.
  farms_->Advance(86400);
  EXPECT_EQ(Interact(0, 7)->Result(), CatInteractResult::RESULT_SUCCESS);
  EXPECT_EQ(Interact(CatRules::kMaxFurTufts, 7)->Result(), CatInteractResult::RESULT_SUCCESS);
  EXPECT_EQ(Interact(0, 7)->Result(), CatInteractResult::RESULT_FAIL_INVALID_ARGUMENT);
  EXPECT_EQ(farms_->Money(), 1000 + (CatRules::kMaxFurTufts + 2) * CatRules::kFurMoney);
}

TEST_F(CatRulesTest, AClientSignedInAnewNumbersItsTuftsAfreshWithinTheDaysPay) {
  for (int64_t n = 0; n < 3; ++n) ASSERT_EQ(Interact(n, 7)->Result(), CatInteractResult::RESULT_SUCCESS);
  // The player starts the game again the same day: its tufts are numbered from 0 once more.
  cats_.ClientSignedIn();
  EXPECT_EQ(Interact(0, 7)->Result(), CatInteractResult::RESULT_SUCCESS);
  EXPECT_EQ(Interact(0, 7)->Result(), CatInteractResult::RESULT_FAIL_INVALID_ARGUMENT)
      << "within one run a number is paid once";
  for (int64_t n = 1; n < CatRules::kMaxFurTufts - 3; ++n)
    ASSERT_EQ(Interact(n, 7)->Result(), CatInteractResult::RESULT_SUCCESS);
  // The day's pay counts the tufts of every run.
  cats_.ClientSignedIn();
  EXPECT_EQ(Interact(0, 7)->Result(), CatInteractResult::RESULT_FAIL_COOL_TIME);
  EXPECT_EQ(farms_->Money(), 1000 + CatRules::kMaxFurTufts * CatRules::kFurMoney);
}

TEST_F(CatRulesTest, AnOrderNeedsItsKindItsLevelItsHeartsAndAPlacedAppliance) {
  struct Case {
    int64_t cguid;
    int32_t order;
    CatOrderResult result;
  } const cases[] = {
      {999, 101, CatOrderResult::RESULT_FAIL_INVALID_CGUID},
      {901, 0, CatOrderResult::RESULT_FAIL_DONT_ORDERED},
      {901, 999, CatOrderResult::RESULT_FAIL_INVALID_ORDERID},
      {901, 103, CatOrderResult::RESULT_FAIL_CANT_ORDER_ORDERID},  // 치즈's order
      {902, 103, CatOrderResult::RESULT_FAIL_NOT_ENOUGH_LEVEL},    // level 3 asked
      {901, 102, CatOrderResult::RESULT_FAIL_APPLIANCE},           // the piano is stored
      {903, 101, CatOrderResult::RESULT_FAIL_INVALID_CGUID},       // a cat in the storage does no work
  };
  CatRules::CatState stored{903, 1, 3, 100};
  stored.stored = true;
  cats_.AddCat(stored);
  for (const Case& c : cases) EXPECT_EQ(Order(c.cguid, c.order)->Result(), c.result) << c.order;
  EXPECT_EQ(cats_.CatNow(903)->orderId, 0);
  EXPECT_EQ(farms_->Heart(), 3) << "nothing was taken for a refused order";
  farms_->SetBellAndHearts(0, 0, 5);
  EXPECT_EQ(Order(901, 101)->Result(), CatOrderResult::RESULT_FAIL_NOT_ENOUGH_HEART);
  farms_->SetBellAndHearts(0, 3, 5);

  auto started = Order(901, 101);
  ASSERT_EQ(started->Result(), CatOrderResult::RESULT_SUCCESS);
  EXPECT_EQ(started->Apguid(), 601);
  EXPECT_EQ(started->Orderid(), 101);
  EXPECT_EQ(started->Heart(), 2) << "order 101 costs a heart";
  EXPECT_NEAR(started->CoolTime(), farms_->Now() + 300, 1);
  EXPECT_EQ(Order(901, 101)->Result(), CatOrderResult::RESULT_FAIL_ALREADY_ORDERED);

  auto cancelled = Order(901, 0);
  ASSERT_EQ(cancelled->Result(), CatOrderResult::RESULT_SUCCESS);
  EXPECT_TRUE(cancelled->HasOrderid());
  EXPECT_EQ(cancelled->Orderid(), 0);
  EXPECT_EQ(cancelled->Heart(), 2) << "a cancel gives no heart back";
  EXPECT_EQ(farms_->Heart(), 2) << "one purse of hearts with the farms";
  EXPECT_EQ(cats_.CatNow(901)->orderId, 0);
}

TEST_F(CatRulesTest, AnOrdersRewardIsPaidOnlyOnceItHasEnded) {
  EXPECT_EQ(Reward(999)->Result(), CatRewardResult::RESULT_FAIL_INVALID_CGUID);
  EXPECT_EQ(Reward(901)->Result(), CatRewardResult::RESULT_FAIL_DONT_ORDERED);
  ASSERT_EQ(Order(901, 101)->Result(), CatOrderResult::RESULT_SUCCESS);
  EXPECT_EQ(Reward(901)->Result(), CatRewardResult::RESULT_FAIL_COOL_TIME) << "before its time";
  EXPECT_EQ(farms_->Money(), 1000);
  farms_->Advance(301);
  auto paid = Reward(901);
  ASSERT_EQ(paid->Result(), CatRewardResult::RESULT_SUCCESS);
  // Order 101: 5 experience, 10 for the cat, 50 money.
  EXPECT_EQ(std::make_tuple(paid->Exp(), paid->DeltaExp(), paid->Money(), paid->DeltaMoney()),
            std::make_tuple(4805, 5, 1050, 50));
  EXPECT_EQ(std::make_tuple(paid->Catexp(), paid->DeltaCatexp(), paid->Catlev()),
            std::make_tuple(110, 10, 3));
  EXPECT_EQ(paid->Orderid(), 101);
  EXPECT_EQ(farms_->Money(), 1050) << "one purse with the farms";
  EXPECT_EQ(Reward(901)->Result(), CatRewardResult::RESULT_FAIL_DONT_ORDERED) << "paid once";
}

// An order's time after the held cats' cut, by the client's rules: 300 seconds a holder, 600 for a ranger
// while a cat lifts the rangers, never below 20.
TEST(CatOrderPay, TheTimeCutCountsRangersTwiceWhileACatLiftsThem) {
  // A copy of the sample data where 모모 (kind 3) cuts order time, and kind 10003, a ranger, does too; the
  // ranger kind (8) lifts the rangers.
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("cat-order-pay-" + std::to_string(::getpid()));
  std::filesystem::remove_all(data);
  std::filesystem::copy(TMB_SOURCE_DIR "/tools/sample_data", data, std::filesystem::copy_options::recursive);
  std::stringstream read;
  read << std::ifstream(data / "Cat.xml").rdbuf();
  std::string cats = read.str();
  auto cutTime = [&](const std::string& row) {
    const std::string key = "passive_type=\"";
    const size_t at = cats.find(key, cats.find(row));
    ASSERT_NE(at, std::string::npos) << row;
    cats.replace(at + key.size(), cats.find('"', at + key.size()) - at - key.size(),
                 "PASSIVE_ORDER_CAT_COOLTIME");
  };
  cutTime("<Element ID=\"3\" ");
  cats.replace(cats.find("<Element ID=\"50002\" "), 20, "<Element ID=\"10003\" ");
  cutTime("<Element ID=\"10003\" ");
  std::ofstream(data / "Cat.xml") << cats;
  {
    const auto farms = std::make_shared<FarmRules>(data, 1.7e9);
    const HouseEditRules house(data, farms);
    // Order 107: 660 seconds, 110 money.
    const CatRules::OrderRow row{107, 3000002, 1, 3, 660, 11, 16, 110};
    const CatRules::CatState momo{903, 3, 1}, ranger{906, 10003, 1}, lifter{907, 8, 1}, nabi{901, 1, 3};
    struct Case {
      const char* name;
      std::vector<CatRules::CatState> cats;
      double seconds;
    } cases[] = {
        {"no cutting cat", {nabi}, 660},
        {"one holder", {nabi, momo}, 360},
        {"a ranger, none lifting", {ranger}, 360},
        {"a ranger lifted", {ranger, lifter}, 60},
        {"a lifter lifts only rangers", {momo, lifter}, 360},
        {"never below 20", {ranger, lifter, momo}, 20},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const CatRules::OrderPay pay = house.OrderPay(row, 1, c.cats);
      EXPECT_DOUBLE_EQ(pay.seconds, c.seconds);
      EXPECT_EQ(pay.money, 110);
    }
  }
  std::filesystem::remove_all(data);
}

// An order's money carries the skills held when it is collected: the client takes the bonus icons out
// of the money paid with the skills of that moment, as the cat's panel shows a running order's money
// with those of its own moment. A holder that levels up while the order runs is paid at its new level.
TEST(CatOrderPay, TheMoneyCarriesTheSkillsHeldWhenItIsCollected) {
  // A copy of the sample data where 치즈 (kind 2) adds 10 per cent a level to an order's money.
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("cat-order-collected-" + std::to_string(::getpid()));
  std::filesystem::remove_all(data);
  std::filesystem::copy(TMB_SOURCE_DIR "/tools/sample_data", data, std::filesystem::copy_options::recursive);
  std::stringstream read;
  read << std::ifstream(data / "Cat.xml").rdbuf();
  std::string table = read.str();
  const std::string from = "passive_type=\"PASSIVE_GEM_DAILY\" passive_value=\"2\"";
  table.replace(table.find(from), from.size(),
                "passive_type=\"PASSIVE_ORDER_CAT_MONEY_PER\" passive_value=\"10\"");
  std::ofstream(data / "Cat.xml") << table;
  {
    const auto farms = std::make_shared<FarmRules>(data, 1.7e9);
    farms->SetBellAndHearts(0, 3, 5);
    const HouseEditRules house(data, farms);
    CatRules cats(data, farms);
    cats.SetOrderPay(
        [&house](const CatRules::OrderRow& row, int32_t level, const std::vector<CatRules::CatState>& all) {
          return house.OrderPay(row, level, all);
        });
    cats.AddCat({901, 1, 3, 100});
    cats.AddCat({902, 2, 1});
    cats.AddAppliance({601, 3000001, 201});
    ASSERT_EQ(cats.Order(*M_ReqOrderCat::CreateBuilder().SetCguid(901).SetOrderid(101).Build())->Result(),
              CatOrderResult::RESULT_SUCCESS);
    ASSERT_TRUE(cats.Edit(902, [](CatRules::CatState& c) { c.lev = 3; }));
    farms->Advance(301);
    const auto paid = cats.Reward(*M_ReqRewardCat::CreateBuilder().SetCguid(901).Build());
    ASSERT_EQ(paid->Result(), CatRewardResult::RESULT_SUCCESS);
    EXPECT_EQ(paid->DeltaMoney(), 50 + 15) << "order 101's 50 and 치즈's 30 per cent at level 3";
  }
  std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace tmb::loopback
