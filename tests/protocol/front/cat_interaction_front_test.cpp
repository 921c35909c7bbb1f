// The network front's cat interaction, order and order-reward senders and their replies, against a
// recording state binding and a transport that only notes what it is given.

#include <gtest/gtest.h>

#include <map>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/mini_game_context.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "protocol/cat.tmb.h"
#include "protocol/front/network.h"
#include "protocol/house.tmb.h"
#include "tests/support/dispatch.h"
#include "tests/support/front_test.h"

namespace tmb {
namespace {

// Made-up addresses that may be compared and passed on but must never be dereferenced, as there is
// no object behind them. The front has to treat cats and appliances as opaque handles for these
// tests to run.
TMBCatAI* const kCat = reinterpret_cast<TMBCatAI*>(0x20);
TMBFurnitureBase* const kAppliance = reinterpret_cast<TMBFurnitureBase*>(0x30);

// Answers the front's questions from tables the tests fill, and notes each command instead of
// carrying it out. Records and placement are kept apart, so a cat can have a record without being
// in the house.
struct CatState : TMBNetworkState {
  std::map<int64_t, TMBCatPropertyPtr> records;
  std::vector<int64_t> placed;
  std::vector<int64_t> appliances;
  struct Order {
    TMBCatAI* cat;
    TMBFurnitureBase* appliance;
    int32_t orderId, buff;
    double end;
  };
  std::vector<Order> started;
  std::vector<TMBCatAI*> cancelled, dropped;
  std::vector<TMBBalanceRecord> balances;
  // The full reward below fits these held totals: 3000 + 150 money gives 3150, 40 + 1 cash gives
  // 41, and 4800 + 100 experience gives 4900.
  int32_t money = 3000, cash = 40, exp = 4800;

  // Whichever placed id is asked for, the pointer is the same, so two placed cats could not be
  // told apart by it.
  TMBCatAI* PlacedCat(int64_t cguid) const override {
    return std::find(placed.begin(), placed.end(), cguid) != placed.end() ? kCat : nullptr;
  }
  TMBCatPropertyPtr CatRecord(int64_t cguid) const override {
    auto it = records.find(cguid);
    return it == records.end() ? nullptr : it->second;
  }
  // Type and guid both have to match: a listed guid asked for under another type gives null.
  TMBFurnitureBase* PlacedFurniture(int64_t guid, int32_t type) const override {
    return type == FURNITURE_TYPE_APPLIANCE &&
                   std::find(appliances.begin(), appliances.end(), guid) != appliances.end()
               ? kAppliance
               : nullptr;
  }
  void StartCatOrder(TMBCatAI* c, TMBFurnitureBase* f, int32_t o, int32_t b, double e) override {
    started.push_back({c, f, o, b, e});
  }
  void CancelCatOrder(TMBCatAI* c) override { cancelled.push_back(c); }
  void DropCatProgress(TMBCatAI* c) override { dropped.push_back(c); }
  void ApplyBalances(const TMBBalanceRecord& b) override { balances.push_back(b); }
  bool KnowsItem(int32_t id) const override { return id != 4040404; }
  int32_t Money() const override { return money; }
  int32_t Cash() const override { return cash; }
  int32_t Exp() const override { return exp; }
};

// Keeps what was fired for checks after the dispatch. The shared reward info stays alive here, but
// the interaction messages are bare pointers into replies that may be gone by then, so only their
// number is looked at.
struct CatEvents : TMBSubscriber {
  std::vector<std::pair<TMBCatAI*, std::shared_ptr<TMBCatRewardInfo>>> rewarded;
  std::vector<TMBCatAI*> hidden;
  std::vector<const M_RpyInteractCat*> interactions;
  std::vector<std::string> popups;
  void Rewarded(TMBCatAI* c, const std::shared_ptr<TMBCatRewardInfo>& i) { rewarded.emplace_back(c, i); }
  void Hidden(TMBCatAI* c) { hidden.push_back(c); }
  void Interaction(const M_RpyInteractCat* m) { interactions.push_back(m); }
  void Popup(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
    popups.push_back(text);
  }
};

// Prepares a cat with an order under way and a record, but does not place it: a test that needs
// the cat in the house lists 901 in `placed` itself.
class CatInteractionFront : public testing::FrontTest<CatState> {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    router_->evt_CatRewarded.Register({&events_, &CatEvents::Rewarded});
    router_->evt_CatEmotionHide.Register({&events_, &CatEvents::Hidden});
    router_->evt_NetworkRpyInteractCat.Register({&events_, &CatEvents::Interaction});
    router_->evt_NotifyPopupShow.Register({&events_, &CatEvents::Popup});
    cat_ = std::make_shared<TMBCatProperty>();
    cat_->cuid = 901;
    cat_->orderId = 3;
    cat_->orderBuffItemId = 12000001;
    cat_->SetLevel(3);
    cat_->SetExp(100);
    // A minute before 1.7e9, the moment the tests add their times to. Being non-zero, it lets a
    // test see that a reward clears it.
    cat_->SetCoolTimeEnd(1.7e9 - 60);
    // The map shares this record with cat_, so a test reads the front's changes straight from
    // cat_.
    state_->records[901] = cat_;
  }
  TMBCatPropertyPtr cat_;
  CatEvents events_;
};

// A zero argument still takes its tag and value byte, as in 0x08 0x00. Comparing whole payloads
// catches a field that was skipped for being zero.
TEST_F(CatInteractionFront, TheSendersSetEveryFieldEvenWhenZero) {
  front_->ReqInteractCat(0, 7, 0);
  front_->ReqInteractCat(5, 4, 1001);
  front_->ReqOrderCat(5, 0);
  EXPECT_TRUE(front_->ReqRewardCat(5));
  ASSERT_EQ(front_->sent.size(), 4u);
  EXPECT_EQ(front_->sent[0].first, 715);
  EXPECT_EQ(front_->sent[0].second, (std::vector<uint8_t>{0x08, 0x00, 0x10, 0x07, 0x18, 0x00}));
  // The argument 1001 takes two bytes, low seven bits first: 0xE9 carries 105 and 0x07 carries 7 *
  // 128 = 896.
  EXPECT_EQ(front_->sent[1].second, (std::vector<uint8_t>{0x08, 0x05, 0x10, 0x04, 0x18, 0xE9, 0x07}));
  EXPECT_EQ(front_->sent[2].first, 717);
  EXPECT_EQ(front_->sent[2].second, (std::vector<uint8_t>{0x08, 0x05, 0x10, 0x00})) << "a cancel carries 0";
  EXPECT_EQ(front_->sent[3].first, 719);
  EXPECT_EQ(front_->sent[3].second, (std::vector<uint8_t>{0x08, 0x05}));
  // Switched off only after the payload checks, which need the four earlier requests to have gone
  // out.
  front_->connected = false;
  EXPECT_FALSE(front_->ReqRewardCat(5)) << "without a connection the reward is not sent";
}

TEST_F(CatInteractionFront, EveryInteractionReplyGoesToItsListenersWhateverItsResult) {
  using R = M_RpyInteractCat::Types::Result;
  // A success, a cool-time failure and an invalid result are all passed on, so a listener has to
  // check the result itself.
  for (R r : {R::RESULT_SUCCESS, R::RESULT_FAIL_COOL_TIME, R::RESULT_INVALID})
    DispatchTo(*front_, M_RpyInteractCat::CreateBuilder().SetResult(r).SetCguid(901).Build());
  EXPECT_EQ(events_.interactions.size(), 3u);
  EXPECT_TRUE(events_.popups.empty()) << "the front itself judges none of them";
}

TEST_F(CatInteractionFront, AnOrderReplyStartsCancelsOrKeepsTheOrder) {
  using R = M_RpyOrderCat::Types::Result;
  state_->placed = {901};
  state_->appliances = {601};
  // Returns the builder by value, so each step adds its own order fields to a fresh success that
  // already carries hearts.
  auto reply = [](int64_t cguid) {
    auto b = M_RpyOrderCat::CreateBuilder();
    b.SetResult(R::RESULT_SUCCESS).SetCguid(cguid).SetHeart(4).SetHeartCoolTime(1.7e9 + 600);
    return b;
  };
  DispatchTo(*front_,
             reply(901).SetOrderid(3).SetApguid(601).SetOrderbuffItemid(7).SetCoolTime(1.7e9 + 900).Build());
  ASSERT_EQ(state_->started.size(), 1u);
  EXPECT_EQ(state_->started[0].appliance, kAppliance);
  EXPECT_EQ(state_->started[0].orderId, 3);
  EXPECT_EQ(state_->started[0].buff, 7);
  EXPECT_DOUBLE_EQ(state_->started[0].end, 1.7e9 + 900);
  ASSERT_EQ(state_->balances.size(), 1u);
  EXPECT_EQ(state_->balances[0].heart, 4);
  EXPECT_EQ(state_->balances[0].heartCoolTime, 1.7e9 + 600);

  // The appliance has gone: no order, the hearts still come.
  DispatchTo(*front_, reply(901).SetOrderid(3).SetApguid(999).Build());
  // Still the one start from before, but a second balance: the hearts do not depend on whether the
  // order could begin.
  EXPECT_EQ(state_->started.size(), 1u);
  EXPECT_EQ(state_->balances.size(), 2u);

  // An order id of 0 that is really in the reply means cancel, and no appliance has to be named
  // for it.
  DispatchTo(*front_, reply(901).SetOrderid(0).Build());
  EXPECT_EQ(state_->cancelled, (std::vector<TMBCatAI*>{kCat}));

  // A success that lacks the order field cancels nothing and keeps the hearts it does not carry.
  DispatchTo(*front_, M_RpyOrderCat::CreateBuilder().SetResult(R::RESULT_SUCCESS).SetCguid(901).Build());
  EXPECT_EQ(state_->cancelled.size(), 1u);
  EXPECT_EQ(state_->started.size(), 1u);
  // Three replies with hearts and this one without make four. The absent values stay empty
  // optionals instead of turning into zeros.
  ASSERT_EQ(state_->balances.size(), 4u);
  EXPECT_FALSE(state_->balances[3].heart.has_value());
  EXPECT_FALSE(state_->balances[3].heartCoolTime.has_value());

  // A cat not in the house changes nothing.
  DispatchTo(*front_, reply(902).SetOrderid(0).Build());
  // The reply carries both a cancel and hearts, and since cat 902 is not placed neither is
  // applied.
  EXPECT_EQ(state_->cancelled.size(), 1u);
  EXPECT_EQ(state_->balances.size(), 4u);
}

TEST_F(CatInteractionFront, OnlyTooFewHeartsOfTheFailedOrdersShowsAPopup) {
  using R = M_RpyOrderCat::Types::Result;
  state_->placed = {901};
  // Each failure names order id 0, which would cancel in a success, so an empty `cancelled` shows
  // that the result is judged first.
  for (R r : {R::RESULT_FAIL_NOT_ENOUGH_HEART, R::RESULT_FAIL_ALREADY_ORDERED, R::RESULT_INVALID})
    DispatchTo(*front_, M_RpyOrderCat::CreateBuilder().SetResult(r).SetCguid(901).SetOrderid(0).Build());
  ASSERT_EQ(events_.popups.size(), 1u);
  EXPECT_EQ(events_.popups[0], TMBFormat(TMBLocalization::Get("@CatHobbyInsufficientHeart"), 718, 10));
  EXPECT_TRUE(state_->cancelled.empty());
  EXPECT_TRUE(state_->balances.empty());
}

TEST_F(CatInteractionFront, AnOrderRewardFillsTheSummaryAndClearsTheOrder) {
  state_->placed = {901};
  // Totals and deltas are sent together but part ways: the summary for the listeners takes both,
  // while only some of the totals are applied to the balances at once.
  DispatchTo(*front_,
             M_RpyRewardCat::CreateBuilder()
                 .SetResult(M_RpyRewardCat::Types::Result::RESULT_SUCCESS)
                 .SetCguid(901)
                 .SetLev(10)
                 .SetExp(4900)
                 .SetMoney(3150)
                 .SetCash(41)
                 .SetDeltaExp(100)
                 .SetDeltaMoney(150)
                 .SetDeltaCash(1)
                 .SetDecoPoint(123)
                 .SetHeart(5)
                 .SetMaxHeart(5)
                 .SetHeartTime(600)
                 .SetHeartCoolTime(0)
                 .SetCatlev(3)
                 .SetCatexp(130)
                 .SetDeltaCatexp(30)
                 .AddItem(Item::CreateBuilder().SetIguid(701).SetItemid(2000001).SetCnt(4))
                 .AddItem(Item::CreateBuilder().SetIguid(702).SetItemid(4040404).SetCnt(1))
                 .AddDecoration(Decoration::CreateBuilder().SetDguid(9).SetFurnitureid(50001).SetMap(0))
                 .AddDecoration(Decoration::CreateBuilder().SetDguid(10).SetFurnitureid(50002))
                 .SetMenuid(0)
                 .Build());
  ASSERT_EQ(events_.rewarded.size(), 1u);
  EXPECT_EQ(events_.rewarded[0].first, kCat);
  const TMBCatRewardInfo& info = *events_.rewarded[0].second;
  EXPECT_EQ(info.type, TMBCatRewardInfo::RewardType::Hobby);
  // The reply names no order, so the id has to be copied from the cat's record before that is
  // cleared; the other way round it would be 0.
  EXPECT_EQ(info.orderId, 3) << "the order the record held before it was cleared";
  EXPECT_EQ(std::tie(info.exp, info.deltaExp, info.money, info.deltaMoney, info.cash, info.deltaCash),
            std::make_tuple(4900, 100, 3150, 150, 41, 1));
  // The cat's experience is the value after the reward: 100 held and 30 gained give 130.
  EXPECT_EQ(std::tie(info.catLevel, info.catExp, info.deltaCatExp), std::make_tuple(3, 130, 30));
  ASSERT_EQ(info.items.size(), 1u) << "an item the tables do not know is skipped";
  EXPECT_EQ(info.items[0].iguid, 701);
  ASSERT_TRUE(info.deco.has_value());
  EXPECT_EQ(info.deco->dguid, 9) << "only the first decoration";
  EXPECT_EQ(info.menuId, 0);
  EXPECT_EQ(events_.hidden, (std::vector<TMBCatAI*>{kCat}));
  EXPECT_EQ(cat_->orderId, 0);
  EXPECT_EQ(cat_->orderBuffItemId, 0);
  EXPECT_EQ(cat_->CoolTimeEnd(), 0);
  ASSERT_EQ(state_->balances.size(), 1u);
  // Cash is both here and in the summary, whereas money and experience are in the summary alone.
  const TMBBalanceRecord& b = state_->balances[0];
  EXPECT_EQ(b.level, 10);
  EXPECT_EQ(b.cash, 41);
  EXPECT_EQ(b.ecoPoint, 123);
  EXPECT_FALSE(b.money.has_value()) << "money waits for its icon to land";
  EXPECT_FALSE(b.exp.has_value());
}

// A reward for a cat that left the house while it was on its way (its record kept) is still told, to be
// written at once, and ends the record's order.
TEST_F(CatInteractionFront, AnOrderRewardForACatNoLongerPlacedIsToldWithoutItsCat) {
  // Nothing is placed in this test; only the record from SetUp exists. That record is enough for
  // the reward to count.
  DispatchTo(*front_, M_RpyRewardCat::CreateBuilder()
                          .SetResult(M_RpyRewardCat::Types::Result::RESULT_SUCCESS)
                          .SetCguid(901)
                          .SetMoney(3150)
                          .SetDeltaMoney(150)
                          .SetCatlev(4)
                          .SetCatexp(0)
                          .SetDeltaCatexp(30)
                          .Build());
  ASSERT_EQ(events_.rewarded.size(), 1u);
  // Listeners have to accept a null cat here and can tell whose reward it is by the info's cguid.
  EXPECT_EQ(events_.rewarded[0].first, nullptr);
  const TMBCatRewardInfo& info = *events_.rewarded[0].second;
  EXPECT_EQ(info.cguid, 901);
  EXPECT_EQ(info.orderId, 3);
  EXPECT_EQ(std::tie(info.money, info.deltaMoney, info.catLevel), std::make_tuple(3150, 150, 4));
  EXPECT_TRUE(events_.hidden.empty()) << "no cat to hide an emotion of";
  EXPECT_EQ(cat_->orderId, 0);
  EXPECT_EQ(state_->balances.size(), 1u);
}

TEST_F(CatInteractionFront, AnOrderRewardWithoutItsTotalsLandsAsNothing) {
  state_->placed = {901};
  DispatchTo(*front_, M_RpyRewardCat::CreateBuilder()
                          .SetResult(M_RpyRewardCat::Types::Result::RESULT_SUCCESS)
                          .SetCguid(901)
                          .SetDeltaMoney(150)
                          .SetMenuid(3)
                          .Build());
  ASSERT_EQ(events_.rewarded.size(), 1u);
  const TMBCatRewardInfo& info = *events_.rewarded[0].second;
  // These are optionals, so this asks whether they are present: a total of 0 would fail as well.
  // The delta of 150 must not be turned into a total either.
  EXPECT_FALSE(info.money || info.exp || info.cash) << "the icons' landings leave the totals held";
  // Missing cat values fall back to the record's level 3 and experience 100, unlike the player's
  // totals, which stay absent.
  EXPECT_EQ(std::tie(info.catLevel, info.catExp), std::make_tuple(3, 100));
  EXPECT_EQ(info.menuId, 3);
  // A balance record is expected even though the fields checked below are empty; `at` throws if
  // none was applied.
  const TMBBalanceRecord& b = state_->balances.at(0);
  for (bool present : {b.level.has_value(), b.cash.has_value(), b.ecoPoint.has_value(), b.heart.has_value(),
                       b.maxHeart.has_value(), b.heartTime.has_value(), b.heartCoolTime.has_value()})
    EXPECT_FALSE(present) << "no total of the player is zeroed";
}

TEST_F(CatInteractionFront, AFailedOrderRewardFreesTheCatAndGrantsNothing) {
  state_->placed = {901};
  for (auto r :
       {M_RpyRewardCat::Types::Result::RESULT_FAIL_COOL_TIME, M_RpyRewardCat::Types::Result::RESULT_INVALID})
    DispatchTo(*front_, M_RpyRewardCat::CreateBuilder().SetResult(r).SetCguid(901).SetMoney(1).Build());
  EXPECT_EQ(state_->dropped, (std::vector<TMBCatAI*>{kCat, kCat}));
  EXPECT_TRUE(events_.rewarded.empty());
  EXPECT_TRUE(events_.popups.empty());
  // The front leaves the record's order standing and hands the freeing to DropCatProgress, which
  // only notes the call here.
  EXPECT_EQ(cat_->orderId, 3);
  // A reward for a cat the player does not have is dropped whole.
  DispatchTo(*front_, M_RpyRewardCat::CreateBuilder()
                          .SetResult(M_RpyRewardCat::Types::Result::RESULT_SUCCESS)
                          .SetCguid(902)
                          .SetLev(11)
                          .Build());
  // Cat 902 has neither a place nor a record. For 901 the record alone was enough to tell a
  // reward, so here it is the missing record that decides.
  EXPECT_TRUE(events_.rewarded.empty());
  EXPECT_TRUE(state_->balances.empty());
}

}  // namespace
}  // namespace tmb
