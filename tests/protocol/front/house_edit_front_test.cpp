// The network front's tree-theme, room-unlock and shop-purchase senders and their replies, against a
// recording state binding and a transport that only notes what it is given.

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <tuple>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "protocol/front/network.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/support/dispatch.h"
#include "tests/support/front_test.h"

namespace tmb {
namespace {

// Stands in for the player's state: the front asks it for the balances and for which items are
// known, and hands it what a reply changed. It starts at 3100 money and 40 cash, the figures the
// reported changes are measured from.
struct HouseEditState : TMBNetworkState {
  std::vector<std::pair<TMBItemRecord, int32_t>> updated;  // record, item event
  int32_t money = 3100, cash = 40;
  int32_t Money() const override { return money; }
  int32_t Cash() const override { return cash; }
  // The two balances are optional fields, so each is written only when the record carries it. A
  // record with cash alone leaves money as it was.
  void ApplyBalances(const TMBBalanceRecord& b) override {
    if (b.money) money = *b.money;
    if (b.cash) cash = *b.cash;
  }
  // One id is declared unknown so that a test can send an item the front has to skip.
  bool KnowsItem(int32_t id) const override { return id != 9999999; }
  // Appends without merging by guid, so both the number of records and their order stay visible to
  // the checks.
  void UpdateItems(const std::vector<TMBItemRecord>& items, int32_t itemEvent) override {
    for (const auto& i : items) updated.emplace_back(i, itemEvent);
  }
};

struct HouseEditEvents : TMBSubscriber {
  using Unlock = std::tuple<int32_t, int32_t, int64_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>;
  // One tuple for each unlock event, in firing order. The tests read position 1 as the floor, 2 as
  // the room's guid, 7 as the change in money and 8 as the change in cash.
  std::vector<Unlock> unlocks;
  std::vector<std::string> popups;
  int buys = 0, trees = 0;
  void Unlocked(int32_t a, int32_t b, int64_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h,
                int32_t i) {
    unlocks.emplace_back(a, b, c, d, e, f, g, h, i);
  }
  // Purchases and tree replies are only counted, which is enough to show that an event fired and
  // how often.
  void Bought(const M_RpyBuyItem*) { ++buys; }
  void Tree(const M_RpyUpdateTreetheme*) { ++trees; }
  void Popup(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
    popups.push_back(text);
  }
};

class HouseEditFront : public testing::FrontTest<HouseEditState> {
 protected:
  // The base SetUp runs first because the registrations below go through the base fixture's
  // router_. The events are bound to events_ by address, so it is a member of the fixture and not
  // a local.
  void SetUp() override {
    FrontTest::SetUp();
    router_->evt_UnlockTransactionEnded.Register({&events_, &HouseEditEvents::Unlocked});
    router_->evt_StoreBuyingTransactionEnded.Register({&events_, &HouseEditEvents::Bought});
    router_->evt_NetworkRpyUpdateTreeTheme.Register({&events_, &HouseEditEvents::Tree});
    router_->evt_NotifyPopupShow.Register({&events_, &HouseEditEvents::Popup});
  }
  HouseEditEvents events_;
};

TEST_F(HouseEditFront, TheSendersWriteTheirFieldsAndCutTheThemeGuidToItsLow32Bits) {
  EXPECT_TRUE(front_->ReqUnlockRoom(5, 1));
  EXPECT_EQ(front_->sent.back().first, msgid::M_ReqUnlockRoom);
  // In the protobuf wire format a tag byte is the field number times 8 plus the wire type, so 08
  // and 10 are fields 1 and 2 as varints, here carrying the arguments 5 and 1.
  EXPECT_EQ(front_->LastHex(), "08 05 10 01");
  EXPECT_TRUE(front_->ReqUnlockRoom(5, 0));
  EXPECT_EQ(front_->LastHex(), "08 05 10 00") << "the coin flag is written because it is set";
  // The guid is 3 * 2^32 + 77 = 12884901965; dropping the upper half leaves the 77 expected below.
  EXPECT_TRUE(front_->ReqUpdateTreeTheme(501, 6000002, (int64_t{3} << 32) | 77));
  auto tree = M_ReqUpdateTreetheme::ParseFrom(std::span<const uint8_t>(front_->sent.back().second));
  EXPECT_EQ(front_->sent.back().first, msgid::M_ReqUpdateTreetheme);
  EXPECT_EQ(tree->Tguid(), 501);
  EXPECT_EQ(tree->Theme(), 6000002);
  EXPECT_EQ(tree->ThemeIguid(), 77);
  // A failing result is used on purpose: the listener count then shows that the event does not
  // depend on success.
  DispatchTo(*front_, M_RpyUpdateTreetheme::CreateBuilder()
                          .SetResult(M_RpyUpdateTreetheme::Types::Result::RESULT_FAIL_INVALID_IGUID)
                          .Build());
  EXPECT_EQ(events_.trees, 1) << "every tree-theme reply reaches its listeners";
  EXPECT_TRUE(front_->ReqBuyItem(101));
  // 65 is hexadecimal for the item id 101, the request's single field.
  EXPECT_EQ(front_->LastHex(), "08 65");
  front_->heldBack = true;
  EXPECT_FALSE(front_->ReqBuyItem(101)) << "a purchase held back is not reported as sent";
}

TEST_F(HouseEditFront, AnUnlockAppliesItsItemsAndThePresentBalancesAndReportsTheChanges) {
  using R = M_RpyUnlockRoom::Types::Result;
  DispatchTo(*front_, M_RpyUnlockRoom::CreateBuilder()
                          .SetResult(R::RESULT_SUCCESS)
                          .SetUnlockfloor(5)
                          .SetRoom(Room::CreateBuilder().SetRguid(805).SetTreeNo(1))
                          .SetCash(20)
                          .AddItem(Item::CreateBuilder().SetIguid(900).SetItemid(7000003).SetCnt(1))
                          .AddItem(Item::CreateBuilder().SetIguid(900).SetItemid(7000003).SetCnt(2))
                          .AddItem(Item::CreateBuilder().SetIguid(901).SetItemid(9999999).SetCnt(1))
                          .Build());
  // Three items go in and 9999999 is dropped. The two records sharing guid 900 both arrive, with
  // counts 1 and 2, so repeats are passed on one by one.
  ASSERT_EQ(state_->updated.size(), 2u) << "the unknown item is skipped, the rest applied in order";
  EXPECT_EQ(state_->updated[1].first.cnt, 2);
  EXPECT_EQ(state_->updated[1].second, 13) << "the unlock's item event";
  EXPECT_EQ(state_->cash, 20);
  EXPECT_EQ(state_->money, 3100) << "a balance the reply leaves out is kept, not zeroed";
  ASSERT_EQ(events_.unlocks.size(), 1u);
  // Cash went from 40 to 20, so the last position is -20. The reply has no money, so the position
  // before it is 0.
  EXPECT_EQ(events_.unlocks[0], HouseEditEvents::Unlock(1, 5, 805, 1, 0, 0, 0, 0, 20 - 40));

  // Without a room nothing opens: only the items count, and the player is told.
  DispatchTo(*front_, M_RpyUnlockRoom::CreateBuilder()
                          .SetResult(R::RESULT_FAIL_NOT_ENOUGH_LEVEL)
                          .SetMoney(1)
                          .SetCash(1)
                          .Build());
  // The refused reply does carry balances of 1 and 1, but without a room they are not applied, and
  // no second unlock event fires.
  EXPECT_EQ(state_->money, 3100);
  EXPECT_EQ(state_->cash, 20);
  EXPECT_EQ(events_.unlocks.size(), 1u);
  ASSERT_EQ(events_.popups.size(), 1u);
  EXPECT_EQ(events_.popups[0], TMBFormat(TMBLocalization::Get("@NotEnoughLevel"), 778, 11));
}

// The changes an unlock reports are worked out without overflow for any two totals, held to what 32
// bits carry.
TEST_F(HouseEditFront, AnUnlocksReportedChangesNeverOverflow) {
  using R = M_RpyUnlockRoom::Types::Result;
  // Both totals start near opposite ends of the range, so that a plain 32-bit subtraction of old
  // from new would overflow.
  state_->money = std::numeric_limits<int32_t>::max();
  state_->cash = std::numeric_limits<int32_t>::min() + 5;
  DispatchTo(*front_, M_RpyUnlockRoom::CreateBuilder()
                          .SetResult(R::RESULT_SUCCESS)
                          .SetUnlockfloor(5)
                          .SetRoom(Room::CreateBuilder().SetRguid(805).SetTreeNo(1))
                          .SetMoney(-10)
                          .SetCash(std::numeric_limits<int32_t>::max())
                          .Build());
  ASSERT_EQ(events_.unlocks.size(), 1u);
  EXPECT_EQ(std::get<7>(events_.unlocks[0]), 0) << "a money total below 0 is not taken";
  EXPECT_EQ(state_->money, std::numeric_limits<int32_t>::max());
  // The true change is 2147483647 - (-2147483643) = 4294967290, which does not fit in 32 bits and
  // is held to 2147483647.
  EXPECT_EQ(std::get<8>(events_.unlocks[0]), std::numeric_limits<int32_t>::max());
}

TEST_F(HouseEditFront, APurchaseFilesWhatWasBoughtByItsKindAndAlwaysEndsTheTransaction) {
  using R = M_RpyBuyItem::Types::Result;
  // One purchase reply and the records it should leave in the state. For decorations and
  // appliances the guid comes from the nested message, the item id from the reply itself, and the
  // count is 1. The refusal still carries an item, which shows that the result decides and not the
  // content.
  struct Case {
    const char* what;
    MsgPtr<M_RpyBuyItem> reply;
    std::vector<std::tuple<int64_t, int32_t, int32_t>> filed;  // guid, item, count
  };
  const Case cases[] = {
      {"a decoration by its guid",
       M_RpyBuyItem::CreateBuilder()
           .SetResult(R::RESULT_SUCCESS)
           .SetItemid(5000002)
           .SetDecoration(Decoration::CreateBuilder().SetDguid(20001))
           .Build(),
       {{20001, 5000002, 1}}},
      {"an appliance by its guid",
       M_RpyBuyItem::CreateBuilder()
           .SetResult(R::RESULT_SUCCESS)
           .SetItemid(3000004)
           .SetAppliance(Appliance::CreateBuilder().SetApguid(20002))
           .Build(),
       {{20002, 3000004, 1}}},
      {"a theme by its first pile",
       M_RpyBuyItem::CreateBuilder()
           .SetResult(R::RESULT_SUCCESS)
           .SetItemid(7000003)
           .AddItem(Item::CreateBuilder().SetIguid(20003).SetItemid(7000003).SetCnt(1))
           .Build(),
       {{20003, 7000003, 1}}},
      {"nothing from a refusal",
       M_RpyBuyItem::CreateBuilder()
           .SetResult(R::RESULT_FAIL_NOT_ENOUGH_MONEY)
           .SetItemid(7000003)
           .AddItem(Item::CreateBuilder().SetIguid(20004).SetItemid(7000003).SetCnt(1))
           .Build(),
       {}},
  };
  int ended = 0;
  for (const Case& c : cases) {
    // The state lives through the whole loop, so the records of the previous case have to go
    // before the next reply.
    state_->updated.clear();
    DispatchTo(*front_, c.reply);
    std::vector<std::tuple<int64_t, int32_t, int32_t>> filed;
    for (const auto& [r, e] : state_->updated) filed.emplace_back(r.iguid, r.itemid, r.cnt);
    EXPECT_EQ(filed, c.filed) << c.what;
    // The expected count rises by one with each case, the refusal included, so a missing or a
    // doubled event would fail here.
    EXPECT_EQ(events_.buys, ++ended) << c.what;
  }
  EXPECT_EQ(state_->money, 3100) << "the balances are the shop controller's to write";
}

}  // namespace
}  // namespace tmb
