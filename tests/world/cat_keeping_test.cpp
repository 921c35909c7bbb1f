// The house's side of a cat's storage, dress and daily gift, and the passive-skill registry that
// follows the player's cat records.

#include <gtest/gtest.h>

#include "core/date_time.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/user_info.h"
#include "data/tables/cat_tables.h"
#include "house_replies.h"
#include "world/cats/cat_controller.h"
#include "world/cats/cat_skill.h"
#include "world/house/cats.h"
#include "world/house/delay_progress.h"
#include "world/house/tree.h"
#include "world/state_house.h"
#include "world_fixture.h"

namespace tmb {
namespace {

// Calls the house state's methods directly and checks what lands on the cat records, on the cats
// in the house and on the player's own state. The fixture puts the cat controllers on the tree
// loader's object, over fresh singletons and a clock set by hand, while KeptSeen listens on the
// router for deployed and rewarded cats. A test adds its records first and then builds the house,
// because the cats are created from the records already in the container. Records outlive their
// cats, and several tests remove the cat and go on working with the record.
struct KeptSeen : TMBSubscriber {
  std::vector<TMBCatAI*> deployed, rewarded;
  std::vector<std::shared_ptr<TMBCatRewardInfo>> infos;
  void Deployed(TMBCatAI* c) { deployed.push_back(c); }
  void Rewarded(TMBCatAI* c, const std::shared_ptr<TMBCatRewardInfo>& info) {
    rewarded.push_back(c);
    infos.push_back(info);
  }
};

class CatKeepingTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    TMBGameContextBinder::ResetSingletonForTesting();
    // The override sits in an optional so that it can be in place before the base set-up runs and
    // be released only after the base tear-down. The gift test reads hearts and cash through the
    // user info it makes.
    userInfoSeam_.emplace(TMBGlobalBinder::userInfo, [](TMBGlobalBinder& binder) {
      return std::make_shared<TMBGlobalUserInfo>(binder.router());
    });
    WorldTest::SetUp();
    testing::LoadCatTablesOnce();
    // The clock reads now_ afresh at each call, and with no delta the server's time is now_ as
    // well. An end time of now_ + 600 is therefore ten minutes ahead until a test moves it. The
    // source captures the fixture, which is why TearDown resets the clock.
    TMBClock::SetSystemTimeSource([this] { return now_; });
    TMBClock::SetDeltaToServerTime(0);
    cats_ = treeLoad_->object().AddComponent<TMBControllerCat>();
    skills_ = treeLoad_->object().AddComponent<TMBControllerCatSkill>();
    // Both raw pointers belong to the binder made after the reset above, so they are good only
    // until TearDown resets it again.
    container_ = TMBGameContextBinder::instance()->catContainer();
    registry_ = TMBGameContextBinder::instance()->catSkillContainer();
    router_->evt_CatDeployed.Register({&seen_, &KeptSeen::Deployed});
    router_->evt_CatRewarded.Register({&seen_, &KeptSeen::Rewarded});
  }
  void TearDown() override {
    router_->evt_CatDeployed.UnRegister({&seen_, &KeptSeen::Deployed});
    router_->evt_CatRewarded.UnRegister({&seen_, &KeptSeen::Rewarded});
    TMBClock::Reset();
    WorldTest::TearDown();
    userInfoSeam_.reset();
    TMBGameContextBinder::ResetSingletonForTesting();
  }
  TMBCatPropertyPtr AddRecord(int64_t cuid, int32_t catId, int32_t level) {
    auto p = std::make_shared<TMBCatProperty>();
    p->cuid = cuid;
    p->catId = catId;
    // The level is set before the record joins the container, so a record added at level 10
    // arrives with both skills. The caller gets the same shared record, and a later SetLevel on it
    // reaches the registry.
    p->SetLevel(level);
    container_->AddCatProperty(p);
    return p;
  }
  // Three unlocked rooms with the records' cats in them.
  void HouseWithCats() {
    testing::DeliverTreeList(6000001);
    testing::DeliverFurnitureAndItems();
    testing::DeliverThreeRooms();
    cats_->CreateCats();
    rt_->StepFor(1.0 / 30);
  }

  double now_ = 1'000'000.0;
  TMBControllerCat* cats_ = nullptr;
  TMBControllerCatSkill* skills_ = nullptr;
  TMBGlobalCatContainer* container_ = nullptr;
  TMBGlobalCatSkillContainer* registry_ = nullptr;
  TMBHouseState house_;
  KeptSeen seen_;
  std::optional<decltype(TMBGlobalBinder::userInfo)::Override> userInfoSeam_;
};

// Kind 1's passive (a money bonus) is also its top-level one: 5 and 10 in the sample tables.
TEST_F(CatKeepingTest, TheSkillRegistryFollowsTheRecordsAndTheirLevels) {
  AddRecord(1, 1, 10);
  // The list is kept and read again as cats are added, so its size follows the registry without
  // another lookup.
  const auto* held = registry_->GetPassiveSkill(PASSIVE_SELL_PRODUCT_MONEY_PER);
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(held->size(), 2u) << "a cat at the top level brings both skills";
  EXPECT_EQ((*held)[0].level, 10);
  EXPECT_FLOAT_EQ((*held)[0].value, 5);
  EXPECT_EQ((*held)[1].level, 1);
  EXPECT_FLOAT_EQ((*held)[1].value, 10);

  // At level 9 the cat brings one skill, so two become three; the step to 10 brings the other and
  // makes four.
  TMBCatPropertyPtr young = AddRecord(2, 1, 9);
  EXPECT_EQ(held->size(), 3u);
  young->SetLevel(10);
  ASSERT_EQ(held->size(), 4u) << "reaching the top level adds the second skill once";
  EXPECT_EQ(registry_->GetPassiveSkill(PASSIVE_SELL_PRODUCT_MONEY_PER, 2)->level, 10);
  AddRecord(3, 999, 10);  // a kind the tables do not know
  EXPECT_EQ(held->size(), 4u);

  // With the last record gone the lookup gives null, not an empty list, so a caller has to test
  // the pointer. The list held above is not read after this.
  container_->ClearCatProperty();
  EXPECT_EQ(registry_->GetPassiveSkill(PASSIVE_SELL_PRODUCT_MONEY_PER), nullptr);
}

// Kind 2 gives two gems a day.
TEST_F(CatKeepingTest, ATouchCollectsADueDailyGiftOnceAndAGiftLandsEvenWithoutItsCat) {
  AddRecord(1, 2, 1);
  AddRecord(2, 1, 1);
  HouseWithCats();
  TMBCatAI* gifted = container_->GetCat(1);
  TMBCatAI* plain = container_->GetCat(2);
  ASSERT_TRUE(gifted && plain);
  // Whatever building the house sent is dropped, so that sent_ holds only the requests of the
  // touches below.
  sent_.clear();
  router_->evt_CatTouched.Fire(plain);
  EXPECT_TRUE(sent_.empty()) << "a kind without a daily passive has no gift";
  router_->evt_CatTouched.Fire(gifted);
  router_->evt_CatTouched.Fire(gifted);
  EXPECT_EQ(sent_, (std::vector<int32_t>{725})) << "the waiting bar holds the second touch";
  ASSERT_NE(gifted->progress.get(), nullptr);
  // A refused gift frees the cat at once.
  house_.DropCatProgress(gifted);
  EXPECT_EQ(gifted->progress.get(), nullptr);
  // This touch sends again, which shows that a refusal leaves the gift due and takes away only the
  // bar.
  router_->evt_CatTouched.Fire(gifted);
  EXPECT_EQ(sent_.size(), 2u);
  // A gift given: the next comes a day later.
  gifted->progress = nullptr;
  TMBNetworkState::CatGift gift;
  gift.cash = 42;
  gift.deltaCash = 2;
  // The bar was cleared by hand just before, so what holds back the next touch is the new gift
  // time, 86400 seconds ahead of now_.
  ASSERT_TRUE(house_.GiveCatDailyGift(1, now_ + 86400, gift));
  ASSERT_EQ(seen_.rewarded, (std::vector<TMBCatAI*>{gifted}));
  EXPECT_EQ(seen_.infos[0]->type, TMBCatRewardInfo::RewardType::DailyGift);
  // The reward info carries the gift's cash of 42, not its deltaCash of 2.
  EXPECT_EQ(seen_.infos[0]->cash, 42);
  router_->evt_CatTouched.Fire(gifted);
  EXPECT_EQ(sent_.size(), 2u);
  EXPECT_FALSE(house_.GiveCatDailyGift(77, std::nullopt, gift)) << "no such cat in the house";

  // Taken to the storage while its next gift was on its way: nothing flies, and still the gift, its
  // hearts and its time are the player's.
  ASSERT_EQ(house_.RemoveCatFromHouse(1), TMBNetworkState::CatRemoval::Removed);
  rt_->StepFor(1.0 / 30);
  ASSERT_FALSE(house_.IsCatPlaced(1));
  TMBGlobalUserInfo::MyInfoProperty& my = TMBGlobalBinder::instance()->UserInfo()->MyInfo;
  // Hearts start at 3, below the 5 expected at the end, so the check fails if the gift's hearts
  // never reach the player.
  my.SetHeart(3);
  my.SetMaxHeart(10);
  gift.cash = 44;
  gift.items = {TMBItemRecord{801, 2000001, 4}};
  ASSERT_TRUE(house_.GiveCatDailyGift(1, now_ + 2 * 86400, gift));
  house_.FlyCatHearts(1, 2, 5, std::nullopt);
  // Still the one reward from before: without a cat in the house no event is fired, although the
  // record, the cash and the items all change.
  EXPECT_EQ(seen_.rewarded.size(), 1u);
  EXPECT_EQ(container_->GetCatProperty(1)->giftExpireTime, now_ + 2 * 86400);
  EXPECT_EQ(my.Cash(), 44);
  EXPECT_EQ(my.Heart(), 5);
  const TMBInventoryItem* held = TMBGameContextBinder::instance()->inventory()->GetItem(801);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->cnt, 4);
}

TEST_F(CatKeepingTest, AStoredCatLeavesTheHouseAndComesBackIntoTheFirstRoom) {
  TMBCatPropertyPtr working = AddRecord(1, 1, 1);
  // Only this cat has an order, which is what sets its removal result apart from the second cat's.
  working->orderId = 101;
  working->SetCoolTimeEnd(now_ + 600);
  AddRecord(2, 2, 1);
  HouseWithCats();
  ASSERT_EQ(container_->CatCount(), 2);
  EXPECT_EQ(house_.RemoveCatFromHouse(1), TMBNetworkState::CatRemoval::RemovedWithOrder);
  EXPECT_EQ(working->orderId, 0) << "its order ends with it";
  EXPECT_EQ(house_.RemoveCatFromHouse(2), TMBNetworkState::CatRemoval::Removed);
  // Asked before the next frame runs, so a removed cat counts as gone at once and not only after
  // the step below.
  EXPECT_EQ(house_.RemoveCatFromHouse(2), TMBNetworkState::CatRemoval::NotPlaced);
  rt_->StepFor(1.0 / 30);
  EXPECT_EQ(container_->CatCount(), 0);
  EXPECT_FALSE(house_.IsCatPlaced(1));

  // False takes the record out of the storage, as true puts it there in the dress test; an id
  // without a record gives false.
  ASSERT_TRUE(house_.MarkCatStored(1, false));
  EXPECT_FALSE(house_.MarkCatStored(77, false));
  house_.DeployCatToHouse(1);
  TMBCatAI* back = container_->GetCat(1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(seen_.deployed, (std::vector<TMBCatAI*>{back}));
  EXPECT_EQ(back->currentRoom.get(), house::CurrentTree()->rooms.front());
  EXPECT_GE(back->wayPoint(), 0);
  house_.DeployCatToHouse(1);
  EXPECT_EQ(container_->CatCount(), 1) << "a cat standing in the house is not made twice";
}

TEST_F(CatKeepingTest, AnOrderFinishedNowWhileTheHouseIsRebuiltEndsOnTheRecord) {
  TMBCatPropertyPtr working = AddRecord(1, 1, 1);
  working->orderId = 101;
  working->SetCoolTimeEnd(now_ + 600);
  HouseWithCats();
  ASSERT_TRUE(house_.IsCatPlaced(1));
  ASSERT_TRUE(working->IsWorking());
  // The scene reloads while the finish is on its way: the cats go, their records stay.
  container_->ClearAllCats();
  rt_->StepFor(1.0 / 30);
  ASSERT_FALSE(house_.IsCatPlaced(1));
  const struct {
    double finish;           // the reply's, from now
  } cases[] = {{0}, {300}};  // a time ahead of the server's clock is the server's now
  for (const auto& c : cases) {
    // The end time goes back to 600 seconds ahead in each round. Otherwise the first round's
    // finish would still stand and the second case would prove nothing.
    working->SetCoolTimeEnd(now_ + 600);
    EXPECT_TRUE(house_.FinishCatOrder(1, now_ + c.finish)) << c.finish;
    EXPECT_EQ(working->orderId, 101) << "its reward is still to come";
    EXPECT_TRUE(working->IsReadyToReward()) << c.finish;
  }
  EXPECT_FALSE(house_.FinishCatOrder(77, now_)) << "no such cat";
}

TEST_F(CatKeepingTest, ADressKeepsWhatTheReplyLeavesOutEvenInTheStorageAndANameGoesOnTheRecord) {
  TMBCatPropertyPtr r = AddRecord(1, 1, 1);
  r->SetDecoItemId(0, 1000001);
  r->SetDecoItemId(2, 1000003);
  HouseWithCats();
  // Zero takes a piece off and an empty optional leaves it alone. Slots holding 1000001, none,
  // 1000003 and none become 0, 1000002, 1000003 and 1000004.
  ASSERT_TRUE(house_.DressPlacedCat(1, {0, 1000002, std::nullopt, 1000004}));
  EXPECT_EQ(r->GetDecoItemId(0), 0);
  EXPECT_EQ(r->GetDecoItemId(1), 1000002);
  EXPECT_EQ(r->GetDecoItemId(2), 1000003);
  EXPECT_EQ(r->GetDecoItemId(3), 1000004);
  EXPECT_FALSE(house_.DressPlacedCat(77, {1, 1, 1, 1}));
  // Taken to the storage while its dress was on its way: the record still wears what the server says.
  ASSERT_EQ(house_.RemoveCatFromHouse(1), TMBNetworkState::CatRemoval::Removed);
  ASSERT_TRUE(house_.MarkCatStored(1, true));
  rt_->StepFor(1.0 / 30);
  ASSERT_FALSE(house_.IsCatPlaced(1));
  // The same rule holds on the record alone: slot 0 is filled again, slot 1 is emptied, and slots
  // 2 and 3 keep what the first dress gave them.
  EXPECT_TRUE(house_.DressPlacedCat(1, {1000001, 0, std::nullopt, std::nullopt}));
  EXPECT_EQ(r->GetDecoItemId(0), 1000001);
  EXPECT_EQ(r->GetDecoItemId(1), 0);
  EXPECT_EQ(r->GetDecoItemId(2), 1000003);
  EXPECT_EQ(r->GetDecoItemId(3), 1000004);
  EXPECT_TRUE(house_.RenameCat(1, "보리"));
  EXPECT_EQ(r->Name(), "보리");
  EXPECT_FALSE(house_.RenameCat(77, "보리"));
}

}  // namespace
}  // namespace tmb
