// The loopback server's gift box: what it refuses to open (an unknown, opened or expired gift, one
// past its pile limit), what an opening grants on the purse, the piles, the cats and the bistro's
// menus, opening all, and deleting only the player's gifts.

#include "tools/game_server/gifts_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "protocol/gift.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "tests/paths.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"

namespace tmb::loopback {
namespace {

using Result = M_RpyOpenGift::Types::Result;

class GiftRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    farms_ = std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", 1000);
    farms_->SetPlayer(10, 100, 7);
    cats_ = std::make_shared<CatRules>(TMB_SOURCE_DIR "/tools/sample_data", farms_);
    rules_ = std::make_unique<GiftRules>(TMB_SOURCE_DIR "/tools/sample_data", farms_, cats_);
    auto gift = [](int64_t id, std::string state, int32_t money, int32_t item, int32_t cnt, double expire) {
      GiftRules::Held g;
      g.gguid = id;
      g.state = std::move(state);
      g.money = money;
      g.itemId = item;
      g.cnt = cnt;
      g.expireTime = expire;
      return g;
    };
    rules_->SetGifts({gift(1, "N", 50, 0, 0, 0), gift(2, "O", 50, 0, 0, 0), gift(3, "N", 50, 0, 0, 900),
                      gift(4, "N", 0, 2000003, 1000, 0), gift(5, "N", 0, 2000003, 3, 2000),
                      gift(6, "N", 0, 3, 1, 0)});
    rules_->SetMenuOpener([this](int32_t menuId) { menusOpened_.push_back(menuId); });
  }
  MsgPtr<M_RpyOpenGift> Open(int64_t id) {
    return rules_->Open(*M_ReqOpenGift::CreateBuilder().SetGguid(id).Build());
  }

  std::shared_ptr<FarmRules> farms_;
  std::shared_ptr<CatRules> cats_;
  std::unique_ptr<GiftRules> rules_;
  std::vector<int32_t> menusOpened_;
};

TEST_F(GiftRulesTest, RefusesWhatCannotBeOpenedAndGrantsNothingThen) {
  const struct {
    int64_t gguid;
    Result result;
  } cases[] = {
      {99, Result::RESULT_FAIL_INVALID_GGUID},  // not in the box
      {2, Result::RESULT_FAIL_ALREADY_OPENED},  // opened before
      {3, Result::RESULT_FAIL_INVALID_GIFT},    // expired at 900, the clock reads 1000
      {4, Result::RESULT_FAIL_MAX_PILE_COUNT},  // 1000 carrots pass the pile of 999
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Open(c.gguid)->Result(), c.result) << c.gguid;
    EXPECT_EQ(farms_->Money(), 100) << c.gguid;
  }
}

TEST_F(GiftRulesTest, OpeningGrantsTotalsPilesAndCatsOnce) {
  auto money = Open(1);
  ASSERT_EQ(money->Result(), Result::RESULT_SUCCESS);
  EXPECT_EQ(money->Money(), 150) << "the total, not the increase";
  EXPECT_EQ(Open(1)->Result(), Result::RESULT_FAIL_ALREADY_OPENED) << "a gift opens once";

  auto carrots = Open(5);
  ASSERT_EQ(carrots->ItemCount(), 1);
  EXPECT_EQ(carrots->ItemList()[0]->Itemid(), 2000003);
  EXPECT_EQ(carrots->ItemList()[0]->Cnt(), farms_->PileOf(2000003)->cnt);

  auto cat = Open(6);
  ASSERT_EQ(cat->CatCount(), 1);
  EXPECT_EQ(cat->CatList()[0]->Catid(), 3);
  EXPECT_TRUE(cats_->CatNow(cat->CatList()[0]->Cguid()).has_value());
  EXPECT_EQ(cat->Menuid(), 0) << "a gift without a menu names none";
  EXPECT_TRUE(menusOpened_.empty());
}

// A cat's gift opened alone waits while the house is full, as the client holds it back; opened with
// the others it comes all the same (the client stores what the house cannot take).
TEST_F(GiftRulesTest, ACatsGiftOpenedAloneWaitsWhileTheHouseIsFull) {
  bool full = true;
  rules_->SetHouseFull([&full] { return full; });
  const size_t catsBefore = cats_->CatsNow().size();
  EXPECT_EQ(Open(6)->Result(), Result::RESULT_FAIL_ALREADY_FULL_CAT);
  EXPECT_EQ(cats_->CatsNow().size(), catsBefore);
  EXPECT_EQ(Open(1)->Result(), Result::RESULT_SUCCESS) << "a gift without a cat opens";
  full = false;
  const auto cat = Open(6);
  ASSERT_EQ(cat->Result(), Result::RESULT_SUCCESS);
  EXPECT_EQ(cat->CatCount(), 1);
  full = true;
  GiftRules::Held another;
  another.itemId = 3;
  another.cnt = 1;
  rules_->Add(another);
  EXPECT_EQ(Open(0)->CatCount(), 1) << "opening all";
}

TEST_F(GiftRulesTest, TheStarterPacksGiftOpensItsMenuInTheBistroOnce) {
  // The pack's delivery: gems, its cat and its bistro menu.
  GiftRules::Held pack;
  pack.cash = 100;
  pack.itemId = 6;
  pack.cnt = 1;
  pack.cashShopId = 30001;
  pack.menuId = 6;
  const int64_t gguid = rules_->Add(pack);
  auto opened = Open(gguid);
  ASSERT_EQ(opened->Result(), Result::RESULT_SUCCESS);
  EXPECT_EQ(opened->Cash(), 107);
  ASSERT_EQ(opened->CatCount(), 1);
  EXPECT_EQ(opened->CatList()[0]->Catid(), 6);
  EXPECT_EQ(opened->Menuid(), 6) << "the menu the client marks open";
  EXPECT_EQ(menusOpened_, (std::vector<int32_t>{6})) << "and the bistro opens it";
  EXPECT_EQ(Open(gguid)->Result(), Result::RESULT_FAIL_ALREADY_OPENED);
  EXPECT_EQ(menusOpened_.size(), 1u) << "once";
}

TEST_F(GiftRulesTest, OpeningAllOpensOnlyWhatCanBeOpened) {
  // 998 carrots fit the pile of 999 alone, but not beside gift 5's 3, opened first.
  GiftRules::Held carrots;
  carrots.itemId = 2000003;
  carrots.cnt = 998;
  const int64_t late = rules_->Add(carrots);
  auto all = Open(0);
  ASSERT_EQ(all->Result(), Result::RESULT_SUCCESS);
  EXPECT_EQ(all->Gguid(), 0);
  EXPECT_EQ(all->Money(), 150) << "gift 1 only: 2 is opened, 3 expired";
  for (const auto& g : rules_->Gifts()) {
    const bool opened = g.state == "O";
    EXPECT_EQ(opened, g.gguid != 3 && g.gguid != 4 && g.gguid != late) << g.gguid;
  }
  EXPECT_EQ(farms_->PileOf(2000003)->cnt, 3);
  EXPECT_EQ(Open(late)->Result(), Result::RESULT_FAIL_MAX_PILE_COUNT) << "nor on its own now";
}

TEST_F(GiftRulesTest, DeletesOnlyHeldGiftsAndAnswersThem) {
  auto some = rules_->Delete(*M_ReqDeleteGifts::CreateBuilder().AddGguid(3).AddGguid(99).AddGguid(2).Build());
  EXPECT_EQ(some->Result(), M_RpyDeleteGifts::Types::Result::RESULT_SUCCESS);
  EXPECT_EQ(std::vector<int64_t>(some->GguidList().begin(), some->GguidList().end()),
            (std::vector<int64_t>{3, 2}));
  auto none = rules_->Delete(*M_ReqDeleteGifts::CreateBuilder().AddGguid(3).Build());
  EXPECT_EQ(none->Result(), M_RpyDeleteGifts::Types::Result::RESULT_FAIL_INVALID_GGUID);
  EXPECT_EQ(rules_->Gifts().size(), 4u);
}

// Opening all sums what the gifts bring in 64 bits: amounts that together pass what 32 bits hold are
// told as the most they carry, never as a wrapped loss, while the purse stops at its top.
TEST_F(GiftRulesTest, OpeningAllTellsGainsPast32BitsAsTheirMost) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  std::vector<GiftRules::Held> gifts;
  for (int64_t id : {11, 12}) {
    GiftRules::Held g;
    g.gguid = id;
    g.money = g.cash = g.bell = g.heart = 2'000'000'000;
    gifts.push_back(g);
  }
  rules_->SetGifts(gifts);
  auto all = Open(0);
  ASSERT_EQ(all->Result(), Result::RESULT_SUCCESS);
  EXPECT_EQ(all->DeltaMoney(), most);
  EXPECT_EQ(all->DeltaCash(), most);
  EXPECT_EQ(all->DeltaBell(), most);
  EXPECT_EQ(all->DeltaHeart(), most);
  EXPECT_EQ(all->Money(), most);
  EXPECT_EQ(all->Cash(), most);
}

}  // namespace
}  // namespace tmb::loopback
