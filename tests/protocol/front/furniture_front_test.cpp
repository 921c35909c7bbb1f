// The network front's farm, upgrade and placement senders and their replies, against a recording
// state binding and a transport that only notes what it is given.

#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "protocol/front/network.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "tests/support/dispatch.h"
#include "tests/support/front_test.h"

namespace tmb {
namespace {

// Stands in for the player state behind the front. Lookups are answered from plain maps that a
// test fills, and changes are written to fields that it can read afterwards. Whether a piece has a
// record and whether it stands in the house are set separately, so a test can have one without the
// other.
struct FurnitureState : TMBNetworkState {
  std::map<int64_t, int32_t> counts;  // iguid -> count
  std::vector<TMBItemRecord> updated;
  std::map<std::pair<int64_t, int32_t>, TMBFurniturePropertyPtr> records;
  // A marker address that is only compared and passed along. There is no object behind it, so
  // nothing may follow the pointer. Every placed guid shares it.
  TMBFurnitureBase* placed = reinterpret_cast<TMBFurnitureBase*>(0x10);
  // The guids that PlacedFurniture finds in the house. Leaving a guid out while its record exists
  // stands for a piece that is not on screen.
  std::vector<int64_t> placedGuids;
  std::vector<TMBFurnitureBase*> stored;
  int32_t addedSlots = 0, money = 100, cash = 20, increase = 2;

  // An unknown pile gives no value, which is not the same as a pile of 0. The front needs the old
  // count to work out a gain, so it has to ask before UpdateItems overwrites it.
  std::optional<int32_t> ItemCount(int64_t iguid) const override {
    auto it = counts.find(iguid);
    return it == counts.end() ? std::nullopt : std::optional<int32_t>(it->second);
  }
  // The count in a record is the new total and replaces the held one. It is not added.
  void UpdateItems(const std::vector<TMBItemRecord>& items, int32_t) override {
    for (const auto& i : items) {
      updated.push_back(i);
      counts[i.iguid] = i.cnt;
    }
  }
  TMBFurniturePropertyPtr GetFurnitureProperty(int64_t guid, int32_t type) const override {
    auto it = records.find({guid, type});
    return it == records.end() ? nullptr : it->second;
  }
  TMBFurnitureBase* PlacedFurniture(int64_t guid, int32_t) const override {
    return std::find(placedGuids.begin(), placedGuids.end(), guid) != placedGuids.end() ? placed : nullptr;
  }
  int32_t FarmUpgradeIncrease(int32_t) const override { return increase; }
  // Only counts the calls and leaves the farm's record alone. A test with the farm on screen
  // therefore reads addedSlots, while one with the farm off screen reads the slots in the record.
  void AddFarmSlot(TMBFurnitureBase*, const std::shared_ptr<TMBFurnitureFarmSlotProperty>&) override {
    ++addedSlots;
  }
  void StoreFurnitureFromHouse(TMBFurnitureBase* f) override { stored.push_back(f); }
  int32_t Money() const override { return money; }
  int32_t Cash() const override { return cash; }
  // A total that is missing from the reply is an empty optional and leaves that balance as it was.
  void ApplyBalances(const TMBBalanceRecord& b) override {
    if (b.money) money = *b.money;
    if (b.cash) cash = *b.cash;
  }
  // The derived part is created from the type, so the type must be set first. The caller shares
  // the record with the map and sees the front's changes through the returned pointer. Adding the
  // same guid and type again puts a new record in place of the old one.
  TMBFurniturePropertyPtr Add(int64_t guid, ::tmb::FurnitureType type, int32_t map) {
    auto r = std::make_shared<TMBFurnitureProperty>();
    r->fguid = guid;
    r->type = type;
    r->map = TMBMap(map);
    r->derivedProperty = TMBFurnitureProperty::CreateDerivedProperty(r->type);
    records[{guid, type}] = r;
    return r;
  }
};

// Keeps each kind of event in its own list or counter, so amounts and counts can be checked, but
// not the order between different kinds.
struct Events : TMBSubscriber {
  std::vector<std::tuple<int64_t, int32_t, int32_t, int32_t>> rewarded;
  std::vector<std::tuple<TMBFurnitureBase*, int32_t, int32_t>> upgraded;
  std::vector<std::string> popups;
  std::vector<TMBErrorCode> errors;
  int upgradeReplies = 0, stored = 0, rewardReplies = 0;
  // The values are the pile's guid, the item id, the new count and the gain.
  void Rewarded(int64_t g, int32_t id, int32_t cnt, int32_t gain) { rewarded.emplace_back(g, id, cnt, gain); }
  void Upgraded(TMBFurnitureBase* f, int32_t dm, int32_t dc) { upgraded.emplace_back(f, dm, dc); }
  void UpgradeReply(const M_RpyUpgradeFurniture*) { ++upgradeReplies; }
  void RewardReply(const M_RpyRewardFarm*) { ++rewardReplies; }
  void Stored(TMBFurnitureBase*) { ++stored; }
  void Popup(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
    popups.push_back(text);
  }
  void Error(TMBErrorCode code, const std::string&, bool) { errors.push_back(code); }
};

class FurnitureFront : public testing::FrontTest<FurnitureState> {
 protected:
  // The base SetUp runs first because the registrations below go through its router_.
  void SetUp() override {
    FrontTest::SetUp();
    router_->evt_ItemFarmRewarded.Register({&events_, &Events::Rewarded});
    router_->evt_FurnitureUpgradeSucceeded.Register({&events_, &Events::Upgraded});
    router_->evt_NetworkFurnitureUpgradeReceived.Register({&events_, &Events::UpgradeReply});
    router_->evt_NetworkRewardFarmReplyReceived.Register({&events_, &Events::RewardReply});
    router_->evt_InventoryStoreFurnitureCompleted.Register({&events_, &Events::Stored});
    router_->evt_NotifyPopupShow.Register({&events_, &Events::Popup});
    router_->evt_Error.Register({&events_, &Events::Error});
  }
  Events events_;
};

// The reply carries totals and no gains. Pile 701 held 10 and now holds 12, so the gain is 2. Pile
// 799 was not held, so its whole count of 3 is the gain. This only works if the held count is read
// before the new one is stored.
TEST_F(FurnitureFront, AHarvestCountsTheGainFromWhatWasHeld) {
  state_->counts[701] = 10;
  DispatchTo(*front_, M_RpyRewardFarm::CreateBuilder()
                          .SetResult(M_RpyRewardFarm::Types::Result::RESULT_SUCCESS)
                          .SetFguid(611)
                          .AddSlot(1)
                          .AddItem(RewardItem::CreateBuilder().SetIguid(701).SetItemid(2000001).SetCnt(12))
                          .AddItem(RewardItem::CreateBuilder().SetIguid(799).SetItemid(2000003).SetCnt(3))
                          .Build());
  ASSERT_EQ(events_.rewarded.size(), 2u);
  EXPECT_EQ(events_.rewarded[0], std::make_tuple(int64_t{701}, 2000001, 12, 2));
  EXPECT_EQ(events_.rewarded[1], std::make_tuple(int64_t{799}, 2000003, 3, 3))
      << "a new pile gains its count";
  EXPECT_EQ(events_.rewardReplies, 1);
  // A refused harvest changes no pile and still tells its listeners.
  DispatchTo(*front_, M_RpyRewardFarm::CreateBuilder()
                          .SetResult(M_RpyRewardFarm::Types::Result::RESULT_FAIL_DONT_WORKING)
                          .SetFguid(611)
                          .AddItem(RewardItem::CreateBuilder().SetIguid(701).SetItemid(2000001).SetCnt(99))
                          .Build());
  EXPECT_EQ(state_->counts[701], 12);
  EXPECT_EQ(events_.rewardReplies, 2);
}

// The state reports an increase of 2, so two slots are handed to the placed farm. The event
// carries differences and not totals: money goes from 100 to 40, which is -60, and cash stays at
// 20, which is 0. Both need the balances from before the reply is applied.
TEST_F(FurnitureFront, AFarmUpgradeAddsItsRowsSlotsAndReportsTheBalanceChanges) {
  auto farm = state_->Add(611, FURNITURE_TYPE_FARM, 100);
  state_->placedGuids = {611, 601};
  DispatchTo(*front_, M_RpyUpgradeFurniture::CreateBuilder()
                          .SetResult(M_RpyUpgradeFurniture::Types::Result::RESULT_SUCCESS)
                          .SetFurnitureType(FURNITURE_TYPE_FARM)
                          .SetGuid(611)
                          .SetLev(2)
                          .SetMoney(40)
                          .SetCash(20)
                          .Build());
  EXPECT_EQ(farm->Farm()->level, 2);
  EXPECT_EQ(state_->addedSlots, 2);
  ASSERT_EQ(events_.upgraded.size(), 1u);
  EXPECT_EQ(std::get<1>(events_.upgraded[0]), -60);
  EXPECT_EQ(std::get<2>(events_.upgraded[0]), 0);
  // An appliance only pays; a reply without its totals keeps the client's.
  DispatchTo(*front_, M_RpyUpgradeFurniture::CreateBuilder()
                          .SetResult(M_RpyUpgradeFurniture::Types::Result::RESULT_SUCCESS)
                          .SetFurnitureType(FURNITURE_TYPE_APPLIANCE)
                          .SetGuid(601)
                          .SetCash(15)
                          .Build());
  // Still one event: paying for the appliance changes the balances but reports no farm upgrade.
  // Money stays at 40 because this reply leaves it out.
  EXPECT_EQ(events_.upgraded.size(), 1u);
  EXPECT_EQ(state_->money, 40);
  EXPECT_EQ(state_->cash, 15);
  // A piece that is not in the house is an error, and the reply still goes out to its listeners.
  DispatchTo(*front_, M_RpyUpgradeFurniture::CreateBuilder()
                          .SetResult(M_RpyUpgradeFurniture::Types::Result::RESULT_SUCCESS)
                          .SetFurnitureType(FURNITURE_TYPE_FARM)
                          .SetGuid(999)
                          .Build());
  EXPECT_EQ(events_.errors, (std::vector<TMBErrorCode>{TMBErrorCode::ERROR_FURNITURE_FAIL_TO_UPGRADE}));
  EXPECT_EQ(events_.upgradeReplies, 3);
}

// A farm upgraded while the house was left (a friend's shown when the reply came) has no object, but its
// record takes the new level and slots, which the farm is set up with on coming home; a reply without
// the level leaves the record as it was.
TEST_F(FurnitureFront, AnUpgradeOfAFarmNotOnScreenIsKeptInItsRecord) {
  auto farm = state_->Add(611, FURNITURE_TYPE_FARM, 100);
  farm->Farm()->level = 1;
  state_->placedGuids = {};
  // Both rounds work on the same record, so the one without the level has to come first. It must
  // leave level 1 and no slots, and the second then brings level 2 and two slots. The money total
  // is taken in both rounds, whether or not the farm changes.
  for (const bool withLevel : {false, true}) {
    SCOPED_TRACE(withLevel);
    auto b = M_RpyUpgradeFurniture::CreateBuilder();
    b.SetResult(M_RpyUpgradeFurniture::Types::Result::RESULT_SUCCESS)
        .SetFurnitureType(FURNITURE_TYPE_FARM)
        .SetGuid(611)
        .SetMoney(40);
    if (withLevel) b.SetLev(2);
    DispatchTo(*front_, b.Build());
    EXPECT_EQ(farm->Farm()->level, withLevel ? 2 : 1);
    EXPECT_EQ(farm->Farm()->slots.size(), withLevel ? 2u : 0u);
    EXPECT_EQ(state_->money, 40);
  }
  EXPECT_EQ(state_->addedSlots, 0) << "no object to give slots to";
  EXPECT_TRUE(events_.errors.empty()) << "the upgrade is no failure";
}

// A success reply that leaves out the farm's new level cannot bring the farm up to it: the farm keeps
// its level and slots, and the totals it does carry are taken.
TEST_F(FurnitureFront, AnUpgradeReplyWithoutTheLevelLeavesTheFarmAsItWas) {
  auto farm = state_->Add(611, FURNITURE_TYPE_FARM, 100);
  farm->Farm()->level = 3;
  // Here the farm is on screen, so the level is the only thing that keeps the upgrade from being
  // applied. Level 3 is set beforehand, so a missing level that was read as 0 would show.
  state_->placedGuids = {611};
  DispatchTo(*front_, M_RpyUpgradeFurniture::CreateBuilder()
                          .SetResult(M_RpyUpgradeFurniture::Types::Result::RESULT_SUCCESS)
                          .SetFurnitureType(FURNITURE_TYPE_FARM)
                          .SetGuid(611)
                          .SetMoney(40)
                          .Build());
  EXPECT_EQ(farm->Farm()->level, 3);
  EXPECT_EQ(state_->addedSlots, 0);
  EXPECT_EQ(state_->money, 40);
  EXPECT_EQ(state_->cash, 20);
  EXPECT_EQ(events_.upgradeReplies, 1);
}

// The slots an upgrade adds come from the table row, but never past what a farm holds, with its object
// on screen or only its record.
TEST_F(FurnitureFront, AnUpgradeAddsNoMoreSlotsThanAFarmHolds) {
  // The limit comes from the farm's own constant, so the cases below move with it if it changes.
  constexpr size_t kMax = TMBFurnitureFarmProperty::kMaxSlots;
  struct Case {
    int32_t increase;
    size_t held, added;
  };
  for (const bool placed : {true, false}) {
    // The cases cover an empty farm with far too many slots offered, room for just one of two, a
    // full farm, and a negative increase, which must neither add nor remove anything.
    for (const Case& c : {Case{1000, 0, kMax}, Case{2, kMax - 1, 1}, Case{1000, kMax, 0}, Case{-3, 0, 0}}) {
      SCOPED_TRACE(::testing::Message() << placed << " " << c.increase << " " << c.held);
      state_->increase = c.increase;
      // Replaces the record of the previous case, so each case starts with an empty slot list
      // before the held slots are filled in.
      auto farm = state_->Add(611, FURNITURE_TYPE_FARM, 100);
      for (size_t i = 0; i < c.held; ++i)
        farm->Farm()->slots.push_back(TMBFurnitureFarmSlotProperty::CreateFarmSlotProperty(0, 0));
      state_->placedGuids = placed ? std::vector<int64_t>{611} : std::vector<int64_t>{};
      state_->addedSlots = 0;
      DispatchTo(*front_, M_RpyUpgradeFurniture::CreateBuilder()
                              .SetResult(M_RpyUpgradeFurniture::Types::Result::RESULT_SUCCESS)
                              .SetFurnitureType(FURNITURE_TYPE_FARM)
                              .SetGuid(611)
                              .SetLev(2)
                              .Build());
      // The level rises in every case, including those where no slot could be added.
      EXPECT_EQ(farm->Farm()->level, 2);
      // The two paths leave their slots in different places. A placed farm's slots are counted in
      // addedSlots, and a farm with only a record shows them as growth of its own list beyond the
      // c.held slots it began with.
      EXPECT_EQ(placed ? static_cast<size_t>(state_->addedSlots) : farm->Farm()->slots.size() - c.held,
                c.added);
    }
  }
}

TEST_F(FurnitureFront, AnUpgradesReportedChangesNeverOverflow) {
  state_->Add(611, FURNITURE_TYPE_FARM, 100);
  state_->placedGuids = {611};
  // The widest possible step up: from the lowest to the highest 32-bit value is 4294967295, twice
  // what the event's 32-bit field can hold. The reported change must stop at the maximum and not
  // wrap to -1. For cash, going from the maximum down to 0 still fits exactly.
  state_->money = std::numeric_limits<int32_t>::min();
  state_->cash = std::numeric_limits<int32_t>::max();
  DispatchTo(*front_, M_RpyUpgradeFurniture::CreateBuilder()
                          .SetResult(M_RpyUpgradeFurniture::Types::Result::RESULT_SUCCESS)
                          .SetFurnitureType(FURNITURE_TYPE_FARM)
                          .SetGuid(611)
                          .SetLev(2)
                          .SetMoney(std::numeric_limits<int32_t>::max())
                          .SetCash(0)
                          .Build());
  ASSERT_EQ(events_.upgraded.size(), 1u);
  EXPECT_EQ(std::get<1>(events_.upgraded[0]), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(std::get<2>(events_.upgraded[0]), -std::numeric_limits<int32_t>::max());
  // A total no player can hold is not taken: nothing changed.
  DispatchTo(*front_, M_RpyUpgradeFurniture::CreateBuilder()
                          .SetResult(M_RpyUpgradeFurniture::Types::Result::RESULT_SUCCESS)
                          .SetFurnitureType(FURNITURE_TYPE_FARM)
                          .SetGuid(611)
                          .SetLev(3)
                          .SetCash(std::numeric_limits<int32_t>::min())
                          .Build());
  ASSERT_EQ(events_.upgraded.size(), 2u);
  // The negative total is refused, so cash stays at the 0 from the first reply and the change is
  // 0. The upgrade itself still counts and fires its event.
  EXPECT_EQ(std::get<2>(events_.upgraded[1]), 0);
  EXPECT_EQ(state_->cash, 0);
}

TEST_F(FurnitureFront, AFailedUpgradeShowsTheTextOfItsResult) {
  using R = M_RpyUpgradeFurniture::Types::Result;
  const std::pair<R, const char*> cases[] = {{R::RESULT_FAIL_NOT_ENOUGH_MONEY, "@NotEnoughMoney"},
                                             {R::RESULT_FAIL_NOT_ENOUGH_COUNT, "@NotEnoughAcceptCnt"},
                                             {R::RESULT_FAIL_NOT_ENOUGH_LEVEL, "@NotEnoughLevel"},
                                             {R::RESULT_FAIL_MAX_LEVEL, "@FailToUpgrade"},
                                             {R::RESULT_INVALID, "@FailToUpgrade"}};
  // Results with their own text show it, and the two others listed share the general failure text.
  // The popups are cleared in each round so that exactly one notice per reply can be checked.
  for (const auto& [result, key] : cases) {
    events_.popups.clear();
    DispatchTo(*front_, M_RpyUpgradeFurniture::CreateBuilder().SetResult(result).SetGuid(611).Build());
    ASSERT_EQ(events_.popups.size(), 1u) << key;
    // The expected text is built from the same key with the number 756 and the result's value, so
    // the check does not depend on what the text table holds.
    EXPECT_EQ(events_.popups[0], TMBFormat(TMBLocalization::Get(key), 756, static_cast<int32_t>(result)));
  }
  EXPECT_TRUE(events_.upgraded.empty());
}

// This follows one save from request to reply. The request sorts the pieces into lists by kind,
// and the reply then moves each record to the location it names. Location 0 is the inventory.
TEST_F(FurnitureFront, APlacementSaveSortsByKindAndItsReplyStoresOnlyWhatMayBeStored) {
  auto desire = state_->Add(602, FURNITURE_TYPE_DESIRE, 108);
  auto deco = state_->Add(621, FURNITURE_TYPE_DECORATION, 111);
  auto farm = state_->Add(611, FURNITURE_TYPE_FARM, 100);
  state_->placedGuids = {602, 621, 611};
  std::vector<TMBFurniturePropertySnapshot> list;
  for (auto r : {desire, deco, farm}) list.emplace_back(*r);
  TMBFurnitureProperty odd;
  // A piece whose type has no list of its own. It must drop out of the request without stopping
  // the rest of the save.
  odd.fguid = 5;
  odd.type = FURNITURE_TYPE_MAX;
  list.emplace_back(odd);
  EXPECT_TRUE(front_->ReqUpdateFurniture(list));
  // The flag goes up when the save is sent and comes down when the reply arrives.
  EXPECT_TRUE(binder_->State()->IsUpdatingMap);
  auto req = front_->Last<M_ReqUpdateFurniture>();
  EXPECT_EQ(req->ApplianceCount(), 1) << "desire furniture travels as an appliance";
  EXPECT_EQ(req->DecorationCount(), 1);
  EXPECT_EQ(req->FarmCount(), 1);
  EXPECT_EQ(req->UtilityCount(), 0) << "a kind outside the four lists is left out";

  // The desire piece comes back in the appliance list although its record is kept under another
  // type, so it has to be found under that type too. Decoration 777 has no record at all and is
  // passed over. Only the desire and decoration objects are stored, which makes two.
  DispatchTo(*front_, M_RpyUpdateFurniture::CreateBuilder()
                          .SetResult(M_RpyUpdateFurniture::Types::Result::RESULT_SUCCESS)
                          .AddAppliance(Appliance::CreateBuilder().SetApguid(602).SetMap(0))
                          .AddDecoration(Decoration::CreateBuilder().SetDguid(621).SetMap(0))
                          .AddFarm(Farm::CreateBuilder().SetFguid(611).SetMap(0))
                          .AddDecoration(Decoration::CreateBuilder().SetDguid(777).SetMap(0))
                          .Build());
  EXPECT_FALSE(binder_->State()->IsUpdatingMap);
  EXPECT_TRUE(desire->map.IsInInven());
  EXPECT_TRUE(deco->map.IsInInven());
  EXPECT_TRUE(farm->map.IsInInven());
  EXPECT_EQ(state_->stored.size(), 2u) << "the farm's location changes, its object stays";
  EXPECT_EQ(events_.stored, 2);
}

// Placement reply entries that cannot be applied are skipped: one without its location (which would
// read as the inventory and take the piece out of the house), one without its guid, one at a location
// that is none; the well-formed entries of the same reply still apply.
TEST_F(FurnitureFront, PlacementEntriesWithoutTheirLocationOrGuidAreSkipped) {
  auto deco = state_->Add(621, FURNITURE_TYPE_DECORATION, 105);
  auto appliance = state_->Add(602, FURNITURE_TYPE_APPLIANCE, 101);
  auto farm = state_->Add(611, FURNITURE_TYPE_FARM, 250);
  auto utility = state_->Add(631, FURNITURE_TYPE_UTILITY, 201);
  state_->placedGuids = {621, 602, 611, 631};
  // Each of the first four entries is faulty in its own way: a decoration without a location, an
  // appliance without a guid, and the locations 42 and -300, which do not exist. Their records
  // must stay at 105, 101 and 250. The utility entry comes last and still moves from 201 to 302,
  // so a skipped entry does not end the reading of the reply.
  DispatchTo(*front_, M_RpyUpdateFurniture::CreateBuilder()
                          .SetResult(M_RpyUpdateFurniture::Types::Result::RESULT_SUCCESS)
                          .AddDecoration(Decoration::CreateBuilder().SetDguid(621))
                          .AddAppliance(Appliance::CreateBuilder().SetMap(0))
                          .AddAppliance(Appliance::CreateBuilder().SetApguid(602).SetMap(42))
                          .AddFarm(Farm::CreateBuilder().SetFguid(611).SetMap(-300))
                          .AddUtility(Utility::CreateBuilder().SetUguid(631).SetMap(302))
                          .Build());
  EXPECT_EQ(deco->map.Value(), 105);
  EXPECT_EQ(appliance->map.Value(), 101);
  EXPECT_EQ(farm->map.Value(), 250);
  EXPECT_EQ(utility->map.Value(), 302);
  EXPECT_TRUE(state_->stored.empty());
  EXPECT_EQ(events_.stored, 0);
}

TEST_F(FurnitureFront, ASaveHeldBackOrWithoutConnectionIsNotReportedAsSent) {
  TMBFurnitureProperty p;
  p.fguid = 621;
  p.type = FURNITURE_TYPE_DECORATION;
  // A send can fail in two ways, by being held back or for want of a connection, and the sender
  // must return false for both. The updating flag may go up only after a successful send, because
  // no reply would come to take it down again.
  front_->heldBack = true;
  EXPECT_FALSE(front_->ReqUpdateFurniture({TMBFurniturePropertySnapshot(p)}));
  EXPECT_FALSE(front_->ReqRewardFarm(611));
  EXPECT_FALSE(binder_->State()->IsUpdatingMap);
  front_->heldBack = false;
  front_->connected = false;
  EXPECT_FALSE(front_->ReqUpgradeFurniture(FURNITURE_TYPE_FARM, 611, 0));
  front_->connected = true;
  // The same request goes through once the connection is back, and the cash argument of 1 reaches
  // the message unchanged.
  EXPECT_TRUE(front_->ReqUpgradeFurniture(FURNITURE_TYPE_FARM, 611, 1));
  auto up = front_->Last<M_ReqUpgradeFurniture>();
  EXPECT_EQ(up->FurnitureType(), FURNITURE_TYPE_FARM);
  EXPECT_EQ(up->Guid(), 611);
  EXPECT_EQ(up->Cash(), 1);
}

TEST_F(FurnitureFront, FinishNowSendsEachIndexAndThePrice) {
  // The slot indexes travel as a repeated field in the order given, next to a single price for the
  // whole request.
  front_->ReqUpdateFarm(612, {2, 4}, 3);
  auto req = front_->Last<M_ReqUpdateFarm>();
  EXPECT_EQ(req->Fguid(), 612);
  EXPECT_EQ(std::vector<int32_t>(req->SlotidxList().begin(), req->SlotidxList().end()),
            (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(req->Cash(), 3);
  // An empty slot list is turned down before anything is sent, so the recorder still holds only
  // the earlier request.
  EXPECT_FALSE(front_->ReqWorkFarm(612, {})) << "no waiting slot: nothing goes out";
  EXPECT_EQ(front_->sent.size(), 1u);
}

}  // namespace
}  // namespace tmb
