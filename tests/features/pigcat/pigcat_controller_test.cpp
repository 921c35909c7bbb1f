// The pig-cat controller in a running world: the plans it composes from the pig-cat table and the
// farms held, the start times it reckons from the clock, how a due or missed visit is started or
// planned anew, how the visit is judged fed or run out once a frame, how a refused reply ends the
// wait and is tried again a bounded number of times, the reminders' delays, and what the friend's
// tree leaves alone.

#include "features/pigcat/pigcat_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/push.h"
#include "data/state/house_containers.h"
#include "data/state/pigcat_container.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "features/pigcat/pigcat_install.h"
#include "features/pigcat/pigcat_windows.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/pigcat.tmb.h"
#include "tests/features/friends/friends_fixture.h"

namespace tmb::testing {
namespace pigcat_controller_test {

constexpr double kNow = 1'000'000;
// The sample tables' cool time and visit length; no cat's skill shortens the cool time.
constexpr double kCool = 14400, kVisit = 3600;

class PigCatController : public FriendsWorld {
 protected:
  void SetUp() override {
    FriendsWorld::SetUp();
    InstallPigCat();
    pig = context->pigcatContainer();
    controller = controllers->AddComponent<TMBControllerPigcat>();
    controller->Random().seed(7);
    Farm(611, 4000001);
    router->evt_SceneLoadingEnded.Fire();
  }
  void Farm(int64_t guid, int32_t furnitureId) {
    auto farm = std::make_shared<TMBFurnitureProperty>();
    farm->fguid = guid;
    farm->id = furnitureId;
    farm->type = FURNITURE_TYPE_FARM;
    farm->derivedProperty = std::make_shared<TMBFurnitureFarmProperty>();
    context->furnitureContainer()->AddFurnitureProperty(farm);
  }
  void Clock(double seconds) {
    TMBClock::SetSystemTimeSource([seconds] { return seconds; });
    Frames(1);
  }
  size_t Sent(int32_t id) const {
    const std::vector<int32_t> ids = front->SentIds();
    return static_cast<size_t>(std::count(ids.begin(), ids.end(), id));
  }
  template <class M>
  MsgPtr<M> Last(int32_t id) const {
    for (auto it = front->sent.rbegin(); it != front->sent.rend(); ++it)
      if (it->first == id) return M::ParseFrom(std::span<const uint8_t>(it->second));
    return nullptr;
  }

  // The pig-cat table's rows for a test to change; they are put back as they were after it.
  std::vector<TMBPigCatGenMetaData>& TableRows() {
    auto& rows =
        const_cast<std::vector<TMBPigCatGenMetaData>&>(TMBMetaDataBinder::instance().pigCatMetaData().Data());
    if (!keptRows_) keptRows_ = rows;
    return rows;
  }
  void TearDown() override {
    if (keptRows_) TableRows() = *keptRows_;
    FriendsWorld::TearDown();
  }

  TMBGlobalPigCatContainer* pig = nullptr;
  TMBControllerPigcat* controller = nullptr;

 private:
  std::optional<std::vector<TMBPigCatGenMetaData>> keptRows_;
};

TEST_F(PigCatController, APlanTakesEachProductOnceSplitAsTheTableSaysWithTheBellsItsPartsEarn) {
  Farm(612, 4000002);
  const auto& table = TMBMetaDataBinder::instance().pigCatMetaData();
  const auto& items = TMBMetaDataBinder::instance().itemMetaData();
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    controller->Random().seed(seed);
    ASSERT_TRUE(controller->GenerateNextPigCatList(false));
    ASSERT_TRUE(pig->NextQuest);
    const TMBPigCatQuestInfo& plan = *pig->NextQuest;
    EXPECT_EQ(plan.Duration, kVisit);
    EXPECT_EQ(plan.StartTime, 0);
    EXPECT_EQ(pig->CurrentQuest.ComponentEntries.size(), plan.ComponentEntries.size());
    std::map<int32_t, std::vector<int32_t>> parts;
    std::vector<int32_t> order;
    int32_t bells = 0, farm = 0;
    for (const TMBPigCatComponentEntry& e : plan.ComponentEntries) {
      if (parts.find(e.itemid) == parts.end()) order.push_back(e.itemid);
      parts[e.itemid].push_back(e.count);
      const TMBPigCatGenMetaData* row = table.Find(e.itemid);
      ASSERT_NE(row, nullptr);
      EXPECT_NE(row->grade, TMBPigCatComponentGrade::Bistro);
      bells += static_cast<int32_t>(std::ceil(static_cast<float>(row->bell * e.count)));
      const int32_t from = items.GetProductData(e.itemid)->farm;
      EXPECT_TRUE(farm == 0 || farm == from) << "the products of one plan come from one farm";
      farm = from;
    }
    EXPECT_EQ(plan.Bells, bells);
    for (int32_t item : order) {
      const std::vector<int32_t>& p = parts[item];
      int32_t total = 0;
      for (int32_t c : p) total += c;
      const TMBPigCatGenMetaData* row = table.Find(item);
      EXPECT_GE(total, row->cnt_min);
      EXPECT_LE(total, row->cnt_max);
      std::vector<int32_t> split;
      for (int32_t c : {total / 3, total / 3, total / 3 + total % 3})
        if (c > 0) split.push_back(c);
      EXPECT_EQ(p, split) << item;
    }
  }
  // Without a farm nothing is planned and nothing changes.
  TMBGlobalFurnitureContainer* furniture = context->furnitureContainer();
  for (const auto& f :
       std::vector<TMBFurniturePropertyPtr>(furniture->GetFurnitureProperties(FURNITURE_TYPE_FARM)))
    furniture->RemoveFurnitureProperty(f.get());
  auto held = pig->NextQuest;
  EXPECT_FALSE(controller->GenerateNextPigCatList(true));
  EXPECT_EQ(pig->NextQuest, held);
}

// The table's bell rate is the server's to set: a plan's bells, a part's and their sum, are held to what
// 32 bits carry, as the server reckons them.
TEST_F(PigCatController, APlansBellsAreHeldTo32BitsWhateverTheTablesRate) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  std::vector<TMBPigCatGenMetaData>& rows = TableRows();
  const struct {
    const char* name;
    double bell;
    int32_t bells;
  } cases[] = {
      {"each part past 32 bits", 1e10, most},
      {"parts whose sum passes 32 bits", 1.5e9, most},
      {"each part below 32 bits", -1e10, least},
      {"a rate that is no number", std::nan(""), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (TMBPigCatGenMetaData& row : rows) row.bell = c.bell;
    controller->Random().seed(7);
    ASSERT_TRUE(controller->GenerateNextPigCatList(false));
    ASSERT_GE(pig->NextQuest->ComponentEntries.size(), 2u);
    EXPECT_EQ(pig->NextQuest->Bells, c.bells);
  }
}

// A count at the top of 32 bits in the table is drawn as any other, within its row's bounds.
TEST_F(PigCatController, APlansCountsAtThe32BitTopStayWithinTheirRows) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  std::vector<TMBPigCatGenMetaData>& rows = TableRows();
  for (const auto& [least, top] : {std::pair{most, most}, {most - 5, most}, {1, most}}) {
    SCOPED_TRACE(least);
    for (TMBPigCatGenMetaData& row : rows) {
      row.cnt_min = least;
      row.cnt_max = top;
    }
    controller->Random().seed(7);
    ASSERT_TRUE(controller->GenerateNextPigCatList(false));
    std::map<int32_t, int64_t> totals;
    for (const TMBPigCatComponentEntry& e : pig->NextQuest->ComponentEntries) totals[e.itemid] += e.count;
    ASSERT_FALSE(totals.empty());
    for (const auto& [item, total] : totals) {
      EXPECT_GE(total, least) << item;
      EXPECT_LE(total, top) << item;
    }
  }
}

TEST_F(PigCatController, TheNextStartCountsTheCoolTimeFromTheLastDeparture) {
  struct Case {
    double expiresIn;
    double start;
  };
  const Case cases[] = {
      {500, kCool},                                 // the old departure ahead: a whole cool time from now
      {-1000, kCool - 1000},                        // it passed a little while ago
      {-(kCool + 1000), -1000},                     // the next visit began 1000 s ago
      {-(kCool + kVisit + 2000), kCool - 2000},     // a whole cycle and more went by
      {-(50 * (kCool + kVisit) + 10), kCool - 10},  // many cycles
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expiresIn);
    pig->SetPigCatState("S", kNow + c.expiresIn, 10);
    ASSERT_TRUE(controller->GenerateNextPigCatList(true));
    EXPECT_NEAR(pig->NextQuest->StartTime, c.start, 1e-6);
  }
}

TEST_F(PigCatController, ADueVisitStartsFreeAndAMissedOnePlansTheOneTheClockIsIn) {
  struct Case {
    double late;
    bool start;
    double planned;
  };
  const Case cases[] = {{100, true, 0},
                        {kVisit, false, kCool},
                        {5000, false, kCool - (5000 - kVisit)},
                        {kVisit + kCool + 2000, false, -2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.late);
    front->pending.clear();
    front->sent.clear();
    pig->SetPigCatState("W", kNow - c.late, 10);
    ASSERT_TRUE(controller->PigCatStart());
    if (c.start) {
      ASSERT_EQ(front->SentIds(), (std::vector<int32_t>{msgid::M_ReqStartPigCat}));
      EXPECT_EQ(Last<M_ReqStartPigCat>(msgid::M_ReqStartPigCat)->Cash(), 0);
    } else {
      ASSERT_EQ(front->SentIds(), (std::vector<int32_t>{msgid::M_ReqSettingPigCat}));
      EXPECT_NEAR(Last<M_ReqSettingPigCat>(msgid::M_ReqSettingPigCat)->StartTime(), c.planned, 1e-6);
    }
  }
  // Before any reward is known, the plan asks for the visit at once.
  front->pending.clear();
  pig->SetPigCatState("W", kNow - 2 * kVisit, 0);
  ASSERT_TRUE(controller->PigCatStart());
  EXPECT_EQ(Last<M_ReqSettingPigCat>(msgid::M_ReqSettingPigCat)->StartTime(), 1);
}

TEST_F(PigCatController, TheFrameJudgesTheVisitAndARefusedPlanIsTriedAgainABoundedNumberOfTimes) {
  pig->SetPigCatState("S", kNow + 100, 10);
  pig->CurrentQuest.ComponentEntries.resize(2);
  pig->CurrentQuest.ComponentEntries[0].complete = "Y";
  Frames(1);
  EXPECT_EQ(pig->LocalState(), TMBPigCatState::Started);
  pig->CurrentQuest.ComponentEntries[1].complete = "Y";
  Frames(1);
  EXPECT_EQ(pig->LocalState(), TMBPigCatState::Finished);

  // Run out: failed, then planned anew with the start counted from the departure.
  pig->SetPigCatState("S", kNow - 10, 10);
  Frames(2);
  EXPECT_EQ(pig->LocalState(), TMBPigCatState::WaitResponse);
  ASSERT_EQ(Sent(msgid::M_ReqSettingPigCat), 1u);
  EXPECT_NEAR(Last<M_ReqSettingPigCat>(msgid::M_ReqSettingPigCat)->StartTime(), kCool - 10, 1e-6);
  Frames(3);
  EXPECT_EQ(Sent(msgid::M_ReqSettingPigCat), 1u) << "one plan while its reply is awaited";

  // The server refuses: the wait ends and the plan goes again a little later, three times at most.
  double now = kNow;
  for (int attempt = 1; attempt <= TMBControllerPigcat::MaxRetries; ++attempt) {
    SCOPED_TRACE(attempt);
    front->Settle(msgid::M_RpySettingPigCat);
    EXPECT_EQ(pig->LocalState(), TMBPigCatState::Failed);
    EXPECT_EQ(controller->Retries(), attempt);
    Frames(2);
    EXPECT_EQ(Sent(msgid::M_ReqSettingPigCat), static_cast<size_t>(attempt));
    now += TMBControllerPigcat::RetrySeconds;
    Clock(now);
    Frames(1);
  }
  EXPECT_EQ(Sent(msgid::M_ReqSettingPigCat), static_cast<size_t>(TMBControllerPigcat::MaxRetries));
  EXPECT_EQ(pig->LocalState(), TMBPigCatState::Failed);
  // The next scene load tries again; an accepted plan ends the wait for good.
  router->evt_SceneLoadingEnded.Fire();
  Frames(1);
  EXPECT_EQ(Sent(msgid::M_ReqSettingPigCat), static_cast<size_t>(TMBControllerPigcat::MaxRetries) + 1);
  pig->SetPigCatState("W", now + kCool, 12);
  front->Settle(msgid::M_RpySettingPigCat);
  EXPECT_EQ(pig->LocalState(), TMBPigCatState::Waiting);
  EXPECT_EQ(controller->Retries(), 0);
}

TEST_F(PigCatController, ASendThatDidNotGoOutLeavesNoWaitBehind) {
  front->connected = false;
  pig->SetPigCatState("W", kNow - 10, 10);
  Frames(2);
  EXPECT_EQ(pig->LocalState(), TMBPigCatState::Waiting);
  front->connected = true;
  Clock(kNow + TMBControllerPigcat::RetrySeconds);
  Frames(1);
  EXPECT_EQ(pig->LocalState(), TMBPigCatState::WaitResponse);
  EXPECT_EQ(Sent(msgid::M_ReqStartPigCat), 1u);
}

// The completion carries the next visit's plan; the fed visit stays as it is until the server's reply,
// whether the request went out and was refused or never went out.
TEST_F(PigCatController, ACompletionLeavesTheFedVisitUntilTheServersReply) {
  for (const bool cut : {true, false}) {
    SCOPED_TRACE(cut);
    front->connected = !cut;
    pig->SetPigCatState("C", kNow + 100, 10);
    pig->CurrentQuest.ComponentEntries.assign(2, TMBPigCatComponentEntry{});
    for (int32_t i = 0; i < 2; ++i) {
      pig->CurrentQuest.ComponentEntries[i].pcguid = 70 + i;
      pig->CurrentQuest.ComponentEntries[i].complete = "Y";
    }
    const size_t before = Sent(msgid::M_ReqCompletePigCat);
    controller->ReqComplete();
    EXPECT_EQ(Sent(msgid::M_ReqCompletePigCat), before + (cut ? 0u : 1u));
    ASSERT_TRUE(pig->NextQuest);
    EXPECT_FALSE(pig->NextQuest->ComponentEntries.empty()) << "the plan goes with the request";
    front->Settle(msgid::M_RpyCompletePigCat);
    ASSERT_EQ(pig->CurrentQuest.ComponentEntries.size(), 2u);
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(pig->CurrentQuest.ComponentEntries[i].pcguid, 70 + i);
      EXPECT_EQ(pig->CurrentQuest.ComponentEntries[i].complete, "Y");
    }
    EXPECT_EQ(pig->State(), TMBPigCatState::Finished);
  }
}

// The list's remaining time stands in its own block above the rows, shown only while the visit runs.
TEST_F(PigCatController, TheListsRemainingTimeShowsOnlyWhileTheVisitRuns) {
  Clock(kNow);
  pig->SetPigCatState("S", kNow + 600, 10);
  engine::SceneObject* opened = controller->ShowPigCatUI();
  ASSERT_NE(opened, nullptr);
  Frames(1);
  auto* list = opened->GetComponent<TMBUIPigCatUI>();
  ASSERT_NE(list, nullptr);
  engine::SceneObject* block = list->remainTimeObj.get();
  ASSERT_NE(block, nullptr) << "the remaining time has its block";
  ASSERT_NE(list->TimeLabel.get(), nullptr);
  EXPECT_EQ(list->TimeLabel->object().parent(), block);
  EXPECT_TRUE(block->active_self());
  pig->SetPigCatState("C", kNow + 600, 10);
  EXPECT_FALSE(block->active_self()) << "a visit fed whole waits for no time";
  pig->SetPigCatState("S", kNow + 600, 10);
  EXPECT_TRUE(block->active_self());
}

TEST_F(PigCatController, TheRemindersAskForTheWaitHeldTo32Bits) {
  TMBClientPush::ResetSingletonForTesting();
  ASSERT_NE(TMBClientPush::instance(), nullptr);
  constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* state;
    double expiresIn;
    int32_t delay;
  };
  const Case cases[] = {
      {"W", 600, 600},     // the arrival
      {"S", 7200, 3600},   // an hour before the departure
      {"S", 600, 0},       // less than an hour left: at once
      {"W", 1e12, kMost},  // a server's expiry past 32 bits of seconds
      {"S", 1e12, kMost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.expiresIn));
    pig->SetPigCatState(c.state, kNow + c.expiresIn, 10);
    const int before = TMBClientPush::instance()->RequestCount();
    controller->OnApplicationPause(true);
    ASSERT_EQ(TMBClientPush::instance()->RequestCount(), before + 1);
    EXPECT_EQ(TMBClientPush::instance()->LastDelaySeconds(), c.delay);
  }
}

TEST_F(PigCatController, OnAFriendsTreeTheOwnVisitIsLeftAlone) {
  pig->SetPigCatState("S", kNow - 10, 10);
  info->SceneInfo.Initialize(0, std::string("friend-dubu"));
  router->evt_SceneLoadingStarted.Fire();
  router->evt_SceneLoadingEnded.Fire();
  Frames(3);
  EXPECT_EQ(pig->LocalState(), TMBPigCatState::Started);
  EXPECT_TRUE(front->sent.empty());
  // Without the friend's pig cat held a tap opens nothing.
  controller->OpenPigCat();
  EXPECT_TRUE(popups.lines.empty());
}

TEST_F(PigCatController, TheRoomsThatBringThePigCatPlanItsFirstVisit) {
  int32_t rooms = 4;
  auto roomSeam = TMBStateWorldLinks::unlockedRoomCount.Replace([&] { return rooms; });
  pig->SetPigCatState("W", 0, 0);
  EXPECT_EQ(pig->LocalState(), TMBPigCatState::Unavailable);
  router->evt_UnlockTreeEffectFinished.Fire();
  EXPECT_EQ(Sent(msgid::M_ReqSettingPigCat), 0u);
  TMBLocalization::SetTable({{"GlobalPopupTitle", "알림"}, {"PigCatServiceUnavailable", "방이 더 필요해요"}});
  controller->OpenPigCat();
  EXPECT_EQ(popups.lines, (std::vector<std::string>{"알림 / 방이 더 필요해요"}));
  rooms = 5;
  router->evt_UnlockTreeEffectFinished.Fire();
  ASSERT_EQ(Sent(msgid::M_ReqSettingPigCat), 1u);
  EXPECT_EQ(Last<M_ReqSettingPigCat>(msgid::M_ReqSettingPigCat)->StartTime(), 1);
}

}  // namespace pigcat_controller_test
}  // namespace tmb::testing
