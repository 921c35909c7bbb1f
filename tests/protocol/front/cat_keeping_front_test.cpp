// The network front's senders of a cat's dress, name, updates and storage, and the handlers of their
// replies, against a recording state binding and a transport that only notes what it is given.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "platform/analytics.h"
#include "protocol/cat.tmb.h"
#include "protocol/front/network.h"
#include "protocol/house.tmb.h"
#include "tests/support/dispatch.h"
#include "tests/support/front_test.h"

namespace tmb {
namespace {

// Checks the front in both directions: the bytes of its requests are compared with what the
// transport noted, and replies built here are dispatched to it so that their effects can be read
// back. The effects land in two recorders: the state binding, whose return values also steer the
// handlers, and the event subscriber that the fixture registers with the router. Cat 5 is placed
// and cat 6 is only a record, so a test picks a handler's path by the cat's number. Effects pile
// up within a test, so the order of its replies and resets matters.
struct KeepingCatState : TMBNetworkState {
  // Three kinds of cat follow from these sets: 5 has a record and is placed, 6 has a record only,
  // and a number such as 77 has neither.
  std::set<int64_t> records{5, 6}, placed{5};
  std::set<int64_t> working;  // placed cats with an order
  std::map<int64_t, std::string> names;
  std::map<int64_t, bool> stored;
  // One entry per dressing; an empty slot is a part the reply did not carry, while 0 is a value it
  // did carry.
  std::vector<std::array<std::optional<int32_t>, 4>> dressed;
  std::vector<int64_t> deployed, removed;
  std::vector<TMBCatAI*> dropped;
  std::vector<double> finished;
  // The arguments of one GiveCatDailyGift call, kept so that a test can read what the handler made
  // of the reply.
  struct Gift {
    std::optional<double> expire;
    CatGift gift;
  };
  std::vector<Gift> gifts;
  std::vector<std::tuple<int32_t, std::optional<int32_t>, std::optional<double>>> flown;
  std::vector<std::string> lines;
  std::vector<TMBItemRecord> items;
  std::vector<int32_t> itemEvents;
  // The starting totals are not 0, so a missing field wrongly written as 0 would show up as a
  // change.
  int32_t money = 100, cash = 20, bell = 7, heart = 3;
  double heartCoolTime = 0;

  // Needs only a record, not a placed cat, so a rename also reaches cat 6.
  bool RenameCat(int64_t cguid, const std::string& name) override {
    if (!records.count(cguid)) return false;
    names[cguid] = name;
    return true;
  }
  // False for a cat without a record; the storage handlers then raise no event and deploy nothing.
  bool MarkCatStored(int64_t cguid, bool s) override {
    if (!records.count(cguid)) return false;
    stored[cguid] = s;
    return true;
  }
  bool IsCatPlaced(int64_t cguid) const override { return placed.count(cguid) != 0; }
  bool DressPlacedCat(int64_t cguid, const std::array<std::optional<int32_t>, 4>& parts) override {
    if (!placed.count(cguid)) return false;
    dressed.push_back(parts);
    return true;
  }
  // Each placed cat stands for a figure of its own; the handlers only pass it back.
  TMBCatAI* PlacedCat(int64_t cguid) const override {
    // Cat 5 gives 0x105, a number with no object behind it: such a pointer may be compared but
    // never dereferenced.
    return placed.count(cguid) ? reinterpret_cast<TMBCatAI*>(0x100 + cguid) : nullptr;
  }
  void DropCatProgress(TMBCatAI* c) override { dropped.push_back(c); }
  // The result tells the handler whether to go on: on false, the gems of the reply and the
  // analytics event are left out as well.
  bool FinishCatOrder(int64_t cguid, double t) override {
    if (!placed.count(cguid)) return false;
    finished.push_back(t);
    return true;
  }
  bool GiveCatDailyGift(int64_t cguid, std::optional<double> expire, const CatGift& g) override {
    if (!placed.count(cguid)) return false;
    gifts.push_back({expire, g});
    return true;
  }
  // Only notes the call and leaves `heart` as it is, so a test can tell hearts sent flying from
  // totals written through ApplyBalances.
  void FlyCatHearts(int64_t, int32_t delta, std::optional<int32_t> h, std::optional<double> t) override {
    flown.emplace_back(delta, h, t);
  }
  void ShowCatLine(int64_t, const std::string& kind, float) override { lines.push_back(kind); }
  CatRemoval RemoveCatFromHouse(int64_t cguid) override {
    // `erase` returns how many entries went, so a cat that is not in `placed` gives 0 and ends
    // here. A successful call really takes the cat out, and a second one for the same cat reports
    // NotPlaced.
    if (!placed.erase(cguid)) return CatRemoval::NotPlaced;
    removed.push_back(cguid);
    // Membership in `working` is read but not cleared, so a test must fill the set before the
    // storing reply to get the result with an order.
    return working.count(cguid) ? CatRemoval::RemovedWithOrder : CatRemoval::Removed;
  }
  // Notes the call without putting the cat back in `placed`; a test that needs it placed again has
  // to insert it itself.
  void DeployCatToHouse(int64_t cguid) override { deployed.push_back(cguid); }
  // 999 is the one item number that counts as unknown; the replies below mix it in to show that it
  // is filtered out.
  bool KnowsItem(int32_t itemId) const override { return itemId != 999; }
  // 3001 is sold for gems, 3002 for money.
  bool IsCashCatDeco(int32_t itemId) const override { return itemId == 3001; }
  void UpdateItems(const std::vector<TMBItemRecord>& list, int32_t event) override {
    // Items of several calls are joined in one list, while `itemEvents` gains one entry per call,
    // so the two can differ in length.
    items.insert(items.end(), list.begin(), list.end());
    itemEvents.push_back(event);
  }
  int32_t Money() const override { return money; }
  int32_t Cash() const override { return cash; }
  int32_t Bell() const override { return bell; }
  void ApplyBalances(const TMBBalanceRecord& b) override {
    // An empty optional means the reply had no such total, and the held value stays. With money
    // 100 and cash 20, a record carrying only cash 15 leaves 100 and 15.
    if (b.money) money = *b.money;
    if (b.cash) cash = *b.cash;
    if (b.heart) heart = *b.heart;
    if (b.heartCoolTime) heartCoolTime = *b.heartCoolTime;
  }
};

// Notes what the router announces, in order of arrival. Of a popup only the text is kept, since
// that is where the message number and the result appear.
struct KeepingEvents : TMBSubscriber {
  std::vector<std::string> popups;
  std::vector<int64_t> decoChanged, stored;
  void Popup(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
    popups.push_back(text);
  }
  void Deco(int64_t g) { decoChanged.push_back(g); }
  void Stored(int64_t g) { stored.push_back(g); }
};

// Reads a reply from raw bytes, for results outside the enum, which the builder's named values
// cannot express. The vector is taken by value, so the bytes that the span views live until the
// parse is over.
template <class M>
MsgPtr<M> KeepingParse(std::vector<uint8_t> bytes) {
  return M::ParseFrom(std::span<const uint8_t>(bytes));
}

class CatKeepingFront : public testing::FrontTest<KeepingCatState> {
 protected:
  void SetUp() override {
    // The base set-up runs before the registrations, which go through `router_`. They hand out the
    // address of `events_`, a member of the fixture.
    FrontTest::SetUp();
    router_->evt_NotifyPopupShow.Register({&events_, &KeepingEvents::Popup});
    router_->evt_CatDecoChanged.Register({&events_, &KeepingEvents::Deco});
    router_->evt_CatStored.Register({&events_, &KeepingEvents::Stored});
  }
  // Builds the expected popup text from the same localized format, so the tests do not depend on
  // its wording. Failure(722, 12) is the text for reply 722 with result 12.
  std::string Failure(int32_t id, int32_t result) const {
    return TMBFormat(TMBLocalization::Get("@CommonFail2"), id, result);
  }
  // A successful daily gift for cat 5. Its cash total of 25 is the 20 held at the start plus the
  // gain of 5, it has no bell total, and its second item is the unknown 999. Only the heart gain
  // varies, because that decides how the hearts are written.
  static MsgPtr<M_RpyUpdateCat> Gift(int32_t deltaHeart) {
    return M_RpyUpdateCat::CreateBuilder()
        .SetResult(M_RpyUpdateCat::Types::Result::RESULT_SUCCESS)
        .SetCguid(5)
        .SetUpdateType(3)
        .SetGiftExpireTime(1.5)
        .SetCash(25)
        .SetDeltaCash(5)
        .SetDeltaHeart(deltaHeart)
        .SetHeart(6)
        .SetHeartCoolTime(90)
        .AddItem(Item::CreateBuilder().SetIguid(7).SetItemid(2000001).SetCnt(4))
        .AddItem(Item::CreateBuilder().SetIguid(8).SetItemid(999).SetCnt(1))
        .Build();
  }
  KeepingEvents events_;
};

// Compares whole messages, so a field left out because it is 0 would be noticed: `10 00` is field
// 2 written with value 0. The item 3001 takes two bytes, low seven bits first: 3001 = 23 * 128 +
// 57, which gives B9 (57 with the continuation bit) and then 17 (23).
TEST_F(CatKeepingFront, EverySenderSetsEveryFieldOfItsRequest) {
  front_->ReqEquipCatDecoItem(5, 0, 3001, 0, 0, 0, 0, 0, 0);
  front_->ReqEquipCatDecoItem(5, 120, 3001, 0, 0, 0, 0, 0, 0);
  EXPECT_TRUE(front_->ReqUpdateCat(5, 3, "", 0, 1));
  EXPECT_TRUE(front_->ReqUpdateCat(5, 2, "", 6, 0));
  // The name is two characters of three UTF-8 bytes each, hence the length 06 after the tag 1A; an
  // empty name is still sent, as `1A 00`.
  EXPECT_TRUE(front_->ReqUpdateCat(5, 1, "\xEB\x82\x98\xEB\xB9\x84", 0, 0));
  front_->ReqUpdateCatName(5, "\xEB\x82\x98\xEB\xB9\x84");
  front_->ReqInvenCat(5);
  front_->ReqDeployCat(5);
  const std::pair<int32_t, std::string> expected[] = {
      {721, "08 05 10 00 18 B9 17 20 00 28 00 30 00 38 00 40 00 48 00"},
      {721, "08 05 10 78 18 B9 17 20 00 28 00 30 00 38 00 40 00 48 00"},
      {725, "08 05 10 03 1A 00 20 00 28 01"},
      {725, "08 05 10 02 1A 00 20 06 28 00"},
      {725, "08 05 10 01 1A 06 EB 82 98 EB B9 84 20 00 28 00"},
      {723, "08 05 12 06 EB 82 98 EB B9 84"},
      {727, "08 05"},
      {729, "08 05"},
  };
  // Stops the test on a different count, because the loop below indexes `sent` by the expected
  // list and would run past its end.
  ASSERT_EQ(front_->sent.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(front_->sent[i].first, expected[i].first) << i;
    EXPECT_EQ(front_->Hex(i), expected[i].second) << i;
  }
  // An update held back while an earlier one awaits its reply is not reported as sent.
  front_->heldBack = true;
  EXPECT_FALSE(front_->ReqUpdateCat(5, 3, "", 0, 1));
  // Released again so that the last call can fail for one reason only, the lost connection.
  front_->heldBack = false;
  front_->connected = false;
  EXPECT_FALSE(front_->ReqUpdateCat(5, 3, "", 0, 1));
}

TEST_F(CatKeepingFront, EveryRefusalShowsTheFailurePopupAndChangesNothing) {
  // The refusal carries a money total of 0 on purpose: the check below for 100 fails if the
  // handler writes totals before it looks at the result.
  DispatchTo(*front_, M_RpyEquipCatDecoItem::CreateBuilder()
                          .SetResult(M_RpyEquipCatDecoItem::Types::Result::RESULT_FAIL_NOT_ENOUGH_MONEY)
                          .SetCguid(5)
                          .SetMoney(0)
                          .Build());
  DispatchTo(*front_, M_RpyUpdateCatName::CreateBuilder()
                          .SetResult(M_RpyUpdateCatName::Types::Result::RESULT_FAIL_INVALID_NAME)
                          .SetCguid(5)
                          .SetName("x")
                          .Build());
  // The echoed type 1 matters here: a refused rename shows a popup, while a refusal with type 3
  // further down does not.
  DispatchTo(*front_, M_RpyUpdateCat::CreateBuilder()
                          .SetResult(M_RpyUpdateCat::Types::Result::RESULT_FAIL_INVALID_NAME)
                          .SetCguid(5)
                          .SetUpdateType(1)
                          .SetName("x")
                          .Build());
  DispatchTo(*front_, M_RpyInvenCat::CreateBuilder()
                          .SetResult(M_RpyInvenCat::Types::Result::RESULT_FAIL_ALREADY_INVEN)
                          .SetCguid(5)
                          .SetInven("Y")
                          .Build());
  // An unreadable result reads as 0.
  DispatchTo(*front_, KeepingParse<M_RpyDeployCat>({0x08, 0x09, 0x10, 0x06, 0x1A, 0x01, 'N'}));
  // One popup per reply, in the order sent. Each number is the request's plus one, such as 721 and
  // 722. The last reply came as bytes with result 9, which the enum does not hold, and so it is
  // shown as 0.
  EXPECT_EQ(events_.popups, (std::vector<std::string>{Failure(722, 12), Failure(724, 5), Failure(726, 5),
                                                      Failure(728, 4), Failure(730, 0)}));
  EXPECT_EQ(state_->money, 100);
  EXPECT_TRUE(state_->names.empty());
  EXPECT_TRUE(state_->removed.empty());
  EXPECT_TRUE(state_->deployed.empty());
  EXPECT_TRUE(events_.stored.empty());
  EXPECT_TRUE(state_->stored.empty());

  // A refused daily gift only frees the cat, silently; so does one whose result does not read.
  events_.popups.clear();
  DispatchTo(*front_, M_RpyUpdateCat::CreateBuilder()
                          .SetResult(M_RpyUpdateCat::Types::Result::RESULT_FAIL_NOT_EXPIRED_GIFT_TIME)
                          .SetCguid(5)
                          .SetUpdateType(3)
                          .Build());
  // The bytes carry result 32, cat 5 and update type 3. Only the result fails to read; the type
  // still does, and that keeps this reply on the silent path of the daily gift.
  DispatchTo(*front_, KeepingParse<M_RpyUpdateCat>({0x08, 0x20, 0x10, 0x05, 0x18, 0x03}));
  EXPECT_TRUE(events_.popups.empty());
  TMBCatAI* const five = state_->PlacedCat(5);
  // Two entries, one for the refusal and one for the unreadable result, both with the pointer
  // PlacedCat gives for cat 5.
  EXPECT_EQ(state_->dropped, (std::vector<TMBCatAI*>{five, five}));
  EXPECT_TRUE(state_->gifts.empty());
}

TEST_F(CatKeepingFront, ADressReplyWritesWhatItCarriesAndDressesAPlacedCat) {
  // Starts from no analytics instance, so the exact list compared below holds only what this reply
  // causes.
  platform::Analytics::ForgetInstanceForTesting();
  DispatchTo(*front_, M_RpyEquipCatDecoItem::CreateBuilder()
                          .SetResult(M_RpyEquipCatDecoItem::Types::Result::RESULT_SUCCESS)
                          .SetCguid(5)
                          .SetHead(3001)
                          .SetFace(0)
                          .SetBack(3004)
                          .AddItem(Item::CreateBuilder().SetIguid(7).SetItemid(3001).SetCnt(1))
                          .AddItem(Item::CreateBuilder().SetIguid(8).SetItemid(999).SetCnt(1))
                          .AddItem(Item::CreateBuilder().SetIguid(9).SetItemid(3002).SetCnt(1))
                          .SetCash(15)
                          .Build());
  EXPECT_EQ(state_->money, 100) << "a total the reply leaves out keeps the client's";
  EXPECT_EQ(state_->cash, 15);
  ASSERT_EQ(state_->items.size(), 2u) << "an item the tables do not know is skipped";
  EXPECT_EQ(state_->items[0].iguid, 7);
  EXPECT_EQ(state_->itemEvents, (std::vector<int32_t>{0})) << "as a purchase";
  // Has to hold before the next check, which dereferences the instance.
  ASSERT_NE(platform::Analytics::Instance(), nullptr);
  EXPECT_EQ(platform::Analytics::Instance()->Events(),
            (std::vector<platform::Analytics::Event>{
                {platform::Analytics::Kind::Retention, "cashCatDecoPurchased"}}))
      << "the decoration bought with gems, once; the one bought with money is not counted";
  ASSERT_EQ(state_->dressed.size(), 1u);
  // The slots follow the request's order of parts. Face was sent as 0 and arrives as 0; the third
  // part was not sent and arrives empty, so the two cases must not be merged.
  EXPECT_EQ(state_->dressed[0], (std::array<std::optional<int32_t>, 4>{3001, 0, std::nullopt, 3004}))
      << "a part the reply leaves out stays as worn";
  EXPECT_EQ(events_.decoChanged, (std::vector<int64_t>{5}));
  // A stored cat's purchase lands in the purse, with no figure to dress.
  DispatchTo(*front_, M_RpyEquipCatDecoItem::CreateBuilder()
                          .SetResult(M_RpyEquipCatDecoItem::Types::Result::RESULT_SUCCESS)
                          .SetCguid(6)
                          .SetHead(3001)
                          .SetMoney(60)
                          .SetCash(15)
                          .Build());
  // Cat 6 is not placed, so only the totals change: money goes from 100 to 60, while the dressing
  // and its event stay at the one from cat 5.
  EXPECT_EQ(state_->money, 60);
  EXPECT_EQ(state_->dressed.size(), 1u);
  EXPECT_EQ(events_.decoChanged.size(), 1u);
}

TEST_F(CatKeepingFront, AnUpdateAppliesWhatItsEchoedTypeSays) {
  // Builds a successful update for cat 5. `more` runs after the common fields are set and may
  // therefore replace them, as the reply for cat 6 below does with SetCguid.
  auto update = [](int32_t type, const std::function<void(M_RpyUpdateCat::Builder&)>& more) {
    auto b = M_RpyUpdateCat::CreateBuilder();
    b.SetResult(M_RpyUpdateCat::Types::Result::RESULT_SUCCESS).SetCguid(5).SetUpdateType(type);
    more(b);
    return b.Build();
  };
  DispatchTo(*front_, update(1, [](auto& b) { b.SetName("보리"); }));
  DispatchTo(*front_, M_RpyUpdateCatName::CreateBuilder()
                          .SetResult(M_RpyUpdateCatName::Types::Result::RESULT_SUCCESS)
                          .SetCguid(6)
                          .SetName("두부")
                          .Build());
  // Both replies that can carry a name end in RenameCat, the update of type 1 and the separate
  // name reply; cat 6 shows that the cat need not be placed.
  EXPECT_EQ(state_->names, (std::map<int64_t, std::string>{{5, "보리"}, {6, "두부"}}));
  platform::Analytics::ForgetInstanceForTesting();
  // Type 2 ends the cat's order: the cool time 1.5 goes to FinishCatOrder, and the cash total 14
  // is written only because that call returns true.
  DispatchTo(*front_, update(2, [](auto& b) { b.SetCoolTime(1.5).SetCash(14); }));
  EXPECT_EQ(state_->finished, (std::vector<double>{1.5}));
  EXPECT_EQ(state_->cash, 14);
  // A cat no longer placed: nothing, not even the gems.
  DispatchTo(*front_, update(2, [](auto& b) { b.SetCguid(6).SetCash(3); }));
  EXPECT_EQ(state_->cash, 14);
  ASSERT_NE(platform::Analytics::Instance(), nullptr);
  EXPECT_EQ(
      platform::Analytics::Instance()->Events(),
      (std::vector<platform::Analytics::Event>{{platform::Analytics::Kind::Retention, "catOrderFinishNow"}}))
      << "the placed cat's finish only";
  // A type the client does not know changes nothing.
  DispatchTo(*front_, update(9, [](auto& b) { b.SetName("무명").SetCash(1); }));
  // Name and cash were both in the reply of type 9, so these two checks show that the type is
  // judged before any field is used.
  EXPECT_EQ(state_->names.at(5), "보리");
  EXPECT_EQ(state_->cash, 14);
  EXPECT_TRUE(events_.popups.empty());
}

TEST_F(CatKeepingFront, ADailyGiftIsShownAsTheCatsRewardAndItsHeartsFlyOrLandAtOnce) {
  // With a heart gain of 0 there is nothing to fly, and the totals 6 and 90 go straight to
  // ApplyBalances.
  DispatchTo(*front_, Gift(0));
  ASSERT_EQ(state_->gifts.size(), 1u);
  const KeepingCatState::Gift& g = state_->gifts[0];
  EXPECT_EQ(g.expire, 1.5);
  EXPECT_EQ(g.gift.cash, 25);
  EXPECT_EQ(g.gift.deltaCash, 5);
  EXPECT_FALSE(g.gift.bell) << "a bell total the reply leaves out lands as nothing: the held one stays";
  // The reply held two items; 999 is dropped before the gift is handed over.
  ASSERT_EQ(g.gift.items.size(), 1u);
  EXPECT_EQ(g.gift.items[0].itemid, 2000001);
  EXPECT_EQ(state_->heart, 6) << "no hearts gained: the totals are written at once";
  EXPECT_EQ(state_->heartCoolTime, 90);
  EXPECT_TRUE(state_->flown.empty());
  EXPECT_EQ(state_->lines, (std::vector<std::string>{"skill"}));

  // Put back to 3 because the first gift wrote 6; otherwise the check after the second gift could
  // not tell a kept total from a written one.
  state_->heart = 3;
  DispatchTo(*front_, Gift(3));
  ASSERT_EQ(state_->flown.size(), 1u);
  // The gain 3 travels with the totals 6 and 90, which the flight needs in order to write them on
  // landing.
  EXPECT_EQ(state_->flown[0], std::make_tuple(3, std::optional<int32_t>(6), std::optional<double>(90)));
  EXPECT_EQ(state_->heart, 3) << "flying hearts write the totals when they land";

  // The gift of a cat no longer placed is ignored.
  state_->placed.clear();
  DispatchTo(*front_, Gift(0));
  // Still the two from before: GiveCatDailyGift returns false for the missing cat, and the handler
  // then shows no line either.
  EXPECT_EQ(state_->gifts.size(), 2u);
  EXPECT_EQ(state_->lines.size(), 2u);
}

TEST_F(CatKeepingFront, StoringTakesTheCatOutOfTheHouseAndDeployingBringsItBack) {
  using Stored = M_RpyInvenCat::Types::Result;
  // Each storing reply carries 9 hearts, so the player's heart count reveals whether the handler
  // used them.
  auto store = [](int64_t cguid, const char* inven) {
    return M_RpyInvenCat::CreateBuilder()
        .SetResult(Stored::RESULT_SUCCESS)
        .SetCguid(cguid)
        .SetInven(inven)
        .SetHeart(9)
        .SetHeartCoolTime(30)
        .Build();
  };
  DispatchTo(*front_, store(5, "N"));
  EXPECT_TRUE(state_->removed.empty()) << "a cat the server keeps in the house stays";
  // Set before the reply, so that RemoveCatFromHouse answers RemovedWithOrder, the result on which
  // the hearts are written.
  state_->working = {5};
  DispatchTo(*front_, store(5, "Y"));
  EXPECT_EQ(state_->removed, (std::vector<int64_t>{5}));
  EXPECT_EQ(state_->heart, 9) << "a working cat's order ends and the hearts are the server's";
  EXPECT_TRUE(state_->stored.at(5));
  // A cat already out of the house is only marked.
  state_->heart = 3;
  DispatchTo(*front_, store(6, "Y"));
  // RemoveCatFromHouse answered NotPlaced for cat 6, so the 9 hearts in the reply are ignored,
  // though the cat is still marked as stored and announced.
  EXPECT_EQ(state_->heart, 3);
  EXPECT_TRUE(state_->stored.at(6));
  EXPECT_EQ(events_.stored, (std::vector<int64_t>{5, 6}));
  DispatchTo(*front_, store(77, "Y"));
  EXPECT_EQ(events_.stored.size(), 2u) << "no record, no event";

  auto deploy = [](int64_t cguid, const char* inven) {
    return M_RpyDeployCat::CreateBuilder()
        .SetResult(M_RpyDeployCat::Types::Result::RESULT_SUCCESS)
        .SetCguid(cguid)
        .SetInven(inven)
        .Build();
  };
  // Neither reply may deploy: the first says cat 5 is still in storage, the second is for cat 77,
  // where MarkCatStored returns false.
  DispatchTo(*front_, deploy(5, "Y"));
  DispatchTo(*front_, deploy(77, "N"));
  EXPECT_TRUE(state_->deployed.empty());
  DispatchTo(*front_, deploy(5, "N"));
  // The mark set by the storing reply is cleared, and the cat is handed to DeployCatToHouse once.
  EXPECT_FALSE(state_->stored.at(5));
  EXPECT_EQ(state_->deployed, (std::vector<int64_t>{5}));
}

}  // namespace
}  // namespace tmb
