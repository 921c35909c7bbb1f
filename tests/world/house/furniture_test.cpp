// Furniture objects on a driven clock: the timed works, the furniture base's parts, farms and their
// slots, the creator, the deployment and the furniture controllers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/seam_registry.h"
#include "engine/media/rendering.h"
#include "engine/physics.h"
#include "protocol/furniture.tmb.h"
#include "tests/support/dispatch.h"
#include "tests/support/recording_front.h"
#include "tests/world/world_fixture.h"
#include "world/base/tables.h"
#include "world/base/timed_work.h"
#include "world/furniture/farm.h"
#include "world/house/cats.h"
#include "world/house/furniture_creator.h"
#include "world/house/furniture_input.h"
#include "world/house/furniture_kinds.h"
#include "world/house_install.h"
#include "world/scene/furniture_controller.h"

namespace tmb {
namespace {

// Exercises furniture components in a live test world whose time moves only when a test steps it.
// The fixture makes a manual clock the source of server time, and its helpers write a farm record
// with slots due at chosen moments, then have the factory turn a record into a component. Tests
// change a record, component or countdown directly or fire a router event, step frames, and read
// back statuses and the counters that the router's events raise. Expected times are therefore
// exact: a slot's state depends on its completion time against that clock, and counts add up
// within a test.
struct WorkLog : ITMBWorkClient {
  int calls = 0;
  bool forced = false;
  void OnWorkDone(ITMBWork& w) override {
    ++calls;
    forced = w.forceQuitHooker;
  }
};

// A component to run work routines on.
class Host : public engine::ComponentOf<Host> {};

// Counts the furniture events of one test. The counters run on from the first farm made, so an
// expectation such as done == 2 is a running total, and a test that wants only later events sets
// the counter back to 0 itself.
struct FarmLog : TMBSubscriber {
  int started = 0, done = 0, available = 0, used = 0, idle = 0;
  void Started(TMBFurnitureFarm*) { ++started; }
  void Done(TMBFurnitureBase*) { ++done; }
  void Available(TMBFurnitureFarm*) { ++available; }
  void Used(TMBFurnitureBase*) { ++used; }
  void Idle(TMBFurnitureBase*) { ++idle; }
};

class FurnitureTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    clock_ = rt_->manual_clock();
    ASSERT_NE(clock_, nullptr);
    // The lambda holds a bare pointer to the runtime's clock, which is why TearDown drops this
    // source before the base fixture takes the world down.
    TMBClock::SetSystemTimeSource([c = clock_] { return c->UtcEpochSeconds(); });
    // With no offset, server time equals the manual clock, so a completion time written as Now() +
    // 5 is five stepped seconds away.
    TMBClock::SetDeltaToServerTime(0);
    host_ = rt_->CreateObject("Host")->AddComponent<Host>();
    router_->evt_FarmWorkStarted.Register({&log_, &FarmLog::Started});
    router_->evt_RewardWorkDone.Register({&log_, &FarmLog::Done});
    router_->evt_FarmInAvailable.Register({&log_, &FarmLog::Available});
    router_->evt_FurnitureUsed.Register({&log_, &FarmLog::Used});
    router_->evt_FurnitureOnIdle.Register({&log_, &FarmLog::Idle});
  }
  void TearDown() override {
    TMBClock::Reset();
    WorldTest::TearDown();
  }
  double Now() const { return clock_->UtcEpochSeconds(); }
  // Steps the frames of `seconds` of game time, a tenth of a second each.
  void Run(double seconds) {
    // Rounding instead of truncating keeps a product that lands just under a whole number from
    // losing a frame; Run(19.5) is 195 frames. A span under 0.05 s steps nothing.
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 10)); ++i) rt_->StepFor(0.1);
  }

  // Each pair is an item and the seconds until it is ready. Item 0 makes an idle slot with
  // completion time 0, whatever its second number says. The slots have to be in the record before
  // MakeFarm, because the farm builds its own from them during creation.
  TMBFurniturePropertyPtr FarmRecord(int64_t fguid, std::vector<std::pair<int32_t, double>> slots) {
    TMBMap map(100);
    auto p = TMBGlobalFactory::CreateFurnitureProperty(fguid, 4000001, &map);
    for (auto [item, ready] : slots)
      p->Farm()->slots.push_back(
          TMBFurnitureFarmSlotProperty::CreateFarmSlotProperty(item ? Now() + ready : 0, item));
    house::Furnitures()->AddFurnitureProperty(p);
    return p;
  }
  // Works only because the factory calls back before it returns here: the lambda writes to a
  // local. The result is null when no furniture came or it is not a farm, so callers assert on it
  // first.
  TMBFurnitureFarm* MakeFarm(const TMBFurniturePropertyPtr& p) {
    TMBFurnitureBase* made = nullptr;
    TMBGlobalFactory::CreateFurniture2(p, [&](TMBFurnitureBase* f) { made = f; });
    return dynamic_cast<TMBFurnitureFarm*>(made);
  }

  engine::ManualClock* clock_ = nullptr;
  // Carries the routines of bare timed works, which are no components themselves and need an
  // object in the scene to be stepped.
  Host* host_ = nullptr;
  FarmLog log_;
};

// ---- timed work ----

TEST_F(FurnitureTest, SecondCounterEndsAtItsPeriodAndAtOnceForZero) {
  WorkLog client;
  auto zero = std::make_shared<TMBSpendingTimeWork>();
  zero->client = &client;
  host_->StartRoutine(zero->DoWork());
  EXPECT_EQ(client.calls, 1) << "a period of 0 ends within the call that starts it";

  auto three = std::make_shared<TMBSpendingTimeWork>();
  three->period = 3;
  three->client = &client;
  host_->StartRoutine(three->DoWork());
  std::vector<int32_t> remains;
  // One second per pass takes the remaining count from 3 to 2, 1 and 0, and the call arrives with
  // the 0. The shared client already had one call from the zero-length work, hence a total of 2.
  for (int s = 0; s < 3; ++s) {
    Run(1.0);
    remains.push_back(three->remain);
  }
  EXPECT_EQ(remains, (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(client.calls, 2);
  EXPECT_FALSE(client.forced);
}

TEST_F(FurnitureTest, WaitUntilEndsTheSecondAfterItsMoment) {
  struct Case {
    double ahead;      // seconds from now to `until`
    double endsAfter;  // seconds after the start at which it ends
    int32_t firstRemain;
  };
  // The wait ends one second later than its moment: due now ends after 1 s, due in 1 s ends after
  // 2 s. A moment 3 s past starts with a remain of -3, still takes one second to end, and leaves 0
  // behind.
  for (const Case c : {Case{0, 1, 0}, Case{1, 2, 1}, Case{-3, 1, -3}}) {
    WorkLog client;
    auto w = std::make_shared<TMBSpendingTimeWorkUntil>();
    w->client = &client;
    // Computed from the floored time before the clock itself is floored; both give the same whole
    // second, so the first remain is exactly `ahead`.
    w->until = static_cast<int32_t>(std::floor(Now())) + static_cast<int32_t>(c.ahead);
    // Whole seconds on the device clock.
    clock_->SetUtcEpochSeconds(std::floor(Now()));
    host_->StartRoutine(w->DoWork());
    EXPECT_EQ(w->remain, c.firstRemain) << c.ahead;
    // Looks half a second on either side of the expected end. For `ahead` 1 that is no call at 1.5
    // s and one call at 2.5 s.
    Run(c.endsAfter - 0.5);
    EXPECT_EQ(client.calls, 0) << c.ahead;
    Run(1.0);
    EXPECT_EQ(client.calls, 1) << c.ahead;
    EXPECT_EQ(w->remain, 0);
  }
}

// A device clock past what 32 bits of seconds hold (one set beyond 2038) reads as the last second they
// do, never a wrapped one: a countdown to a time beyond them goes on, and one to an earlier time ends.
TEST_F(FurnitureTest, AClockPastTheCountdownsSecondsReadsAsTheLastOne) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  // 3e9 is above 2147483647, the largest 32-bit second, so the reading has to be held at that
  // limit. Wrapped, it would turn negative and the countdown to 2000000000 would look far from
  // over.
  clock_->SetUtcEpochSeconds(3e9);
  EXPECT_EQ(TMBSpendingTimeWorkUntil::now(), most);
  for (const int32_t until : {most, 2000000000}) {
    SCOPED_TRACE(until);
    WorkLog client;
    auto w = std::make_shared<TMBSpendingTimeWorkUntil>();
    w->client = &client;
    w->until = until;
    host_->StartRoutine(w->DoWork());
    Run(1.5);
    EXPECT_EQ(client.calls, until == most ? 0 : 1);
    // The countdown to the limit is still running here and its client is a local of this pass.
    // Emptying the client first and then forcing the end lets the routine finish in the next steps
    // without calling an object that is gone.
    w->client = nullptr;
    w->forceQuitHooker = true;
    Run(1.5);
  }
}

TEST_F(FurnitureTest, AForcedEndCallsBackOnceUnlessTheClientWasEmptied) {
  WorkLog client;
  auto w = std::make_shared<TMBSpendingTimeWork>();
  w->period = 100;
  w->client = &client;
  host_->StartRoutine(w->DoWork());
  // The flag is only read when the routine is next stepped. With a period of 100 s, the call seen
  // after 2 s can come from nothing but the forced end.
  w->forceQuitHooker = true;
  EXPECT_EQ(client.calls, 0) << "the end comes at the next step, not at once";
  Run(2.0);
  EXPECT_EQ(client.calls, 1);
  EXPECT_TRUE(client.forced);

  WorkLog silent;
  auto w2 = std::make_shared<TMBSpendingTimeWork>();
  w2->period = 100;
  w2->client = &silent;
  host_->StartRoutine(w2->DoWork());
  // The client is emptied before the end is forced, which is how an owner stops a work without
  // hearing from it.
  w2->client = nullptr;
  w2->forceQuitHooker = true;
  Run(2.0);
  EXPECT_EQ(silent.calls, 0);
}

TEST_F(FurnitureTest, FixedStepAccumulatorNeedsMoreThanItsDelay) {
  WorkLog client;
  auto zero = std::make_shared<TMBSpendingTimeWorkUsingFixedFrame>();
  zero->client = &client;
  host_->StartRoutine(zero->DoWork());
  EXPECT_EQ(client.calls, 1);
  auto w = std::make_shared<TMBSpendingTimeWorkUsingFixedFrame>();
  w->client = &client;
  // A step that adds up exactly, so that the total meets the delay on the dot.
  const float step = 0.25f;
  rt_->time().set_fixed_delta_time(step);
  // The delay is 4 x 0.25 = 1.0. Four steps bring the total to 1.0, which is not more than the
  // delay; the fifth makes 1.25 and ends the work.
  w->delay = step * 4;
  host_->StartRoutine(w->DoWork());
  for (int i = 0; i < 4; ++i) rt_->StepFor(step);
  EXPECT_EQ(client.calls, 1) << "a total equal to the delay does not end it";
  rt_->StepFor(step);
  EXPECT_EQ(client.calls, 2);
}

// ---- farms ----

TEST_F(FurnitureTest, ASlotIsDoneOrCountsDownByTheWholeSecondsLeft) {
  // With 0.9 s left no whole second remains, so the slot is done at creation; 1.5 s leaves one
  // whole second and starts a countdown. That gives one done and one started event before any
  // frame runs. Slot numbers start at 1, so number 4 of three slots is null.
  auto* farm = MakeFarm(FarmRecord(41, {{2000001, 0.9}, {2000001, 1.5}, {0, 0}}));
  ASSERT_NE(farm, nullptr);
  ASSERT_EQ(farm->slots.size(), 3u) << "one slot per record before the callback";
  EXPECT_EQ(farm->GetSlot(1)->rewardStatus, FarmRewardStatus::Done);
  EXPECT_EQ(farm->GetSlot(2)->rewardStatus, FarmRewardStatus::InCoolTime);
  EXPECT_EQ(farm->GetSlot(3)->rewardStatus, FarmRewardStatus::Idle);
  EXPECT_EQ(farm->GetSlot(4), nullptr);
  EXPECT_EQ(log_.done, 1);
  EXPECT_EQ(log_.started, 1);
  EXPECT_TRUE(farm->DonTouchMe()) << "a farm with a finished slot opens no menu";
  EXPECT_EQ(house::Furnitures()->GetFurniture(41, FURNITURE_TYPE_FARM), farm);
  Run(3.0);
  EXPECT_EQ(farm->GetSlot(2)->rewardStatus, FarmRewardStatus::Done);
  EXPECT_EQ(log_.done, 2);
}

// A completion time past what the countdown's whole seconds hold (a server's far or garbled time)
// keeps the slot producing; it is not read as a moment long gone.
TEST_F(FurnitureTest, ASlotDueBeyondTheCountdownsSecondsKeepsProducing) {
  // Both times lie past 2147483647 once added to the clock, one just beyond the limit's order of
  // size and one far beyond it, so neither fits the countdown's 32 bits.
  auto* farm = MakeFarm(FarmRecord(47, {{2000001, 1e12}, {2000001, 4e9}}));
  ASSERT_NE(farm, nullptr);
  Run(2.0);
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(farm->GetSlot(i)->rewardStatus, FarmRewardStatus::InCoolTime);
    EXPECT_GT(farm->GetSlot(i)->remainTimeInSecond(), 0);
  }
  EXPECT_EQ(log_.done, 0);
}

TEST_F(FurnitureTest, FinishNowIsPricedByTheTimeLeftAndEndsAtTheNextStep) {
  auto* farm = MakeFarm(FarmRecord(42, {{2000001, 30}, {0, 0}}));
  ASSERT_NE(farm, nullptr);
  TMBFurnitureFarmSlot* slot = farm->GetSlot(1);
  // 30 s left of a 60 s apple (sell price 15): 0.5 x 0.015.
  EXPECT_NEAR(slot->GetRequiredCash(), 0.5 * 0.015, 1e-6);
  // Shows the price a player would be asked for: the fraction 0.0075 rounds up to 1, so a slot
  // with any time left is not free.
  EXPECT_EQ(std::ceil(slot->GetRequiredCash()), 1);
  EXPECT_EQ(farm->GetSlot(2)->GetRequiredCash(), 0) << "an idle slot costs nothing";
  slot->ImmediateWorkDone();
  EXPECT_EQ(slot->rewardStatus, FarmRewardStatus::InCoolTime);
  // The request leaves the slot producing until the countdown takes its next one-second step, so a
  // little over a second is run rather than a single frame.
  Run(1.1);
  EXPECT_EQ(slot->rewardStatus, FarmRewardStatus::Done);
}

TEST_F(FurnitureTest, ACancelledCountdownChangesNothingAndARestoreReadsTheRecordsAgain) {
  auto record = FarmRecord(43, {{2000001, 5}, {0, 0}});
  auto* farm = MakeFarm(record);
  ASSERT_NE(farm, nullptr);
  // Only the countdown stops; the slot's status is left alone. Running 7 s passes the 5 s the item
  // needed, so a countdown still alive would have shown itself.
  farm->GetSlot(1)->CancelWork();
  Run(7.0);
  EXPECT_EQ(farm->GetSlot(1)->rewardStatus, FarmRewardStatus::InCoolTime)
      << "the cancelled countdown calls nobody";
  // The server's notice after a reconnect: the first slot finished while away, the second produces.
  record->Farm()->slots[0]->Restore(Now() - 10, 2000001);
  record->Farm()->slots[1]->Restore(Now() + 20, 2000001);
  // The event makes the farm set its slots up from the records again, within the call: no frame is
  // stepped before the checks. Slot 1, due 10 s ago, is done at once, and slot 2, idle until now,
  // starts on its 20 s.
  router_->evt_SessionRestored.Fire();
  EXPECT_EQ(farm->GetSlot(1)->rewardStatus, FarmRewardStatus::Done);
  EXPECT_EQ(farm->GetSlot(2)->rewardStatus, FarmRewardStatus::InCoolTime);
  // This is the stored flag, not the DonTouchMe() question, which answers true for a farm with a
  // finished slot. A restore has to leave the flag down even though slot 1 is done.
  EXPECT_FALSE(farm->isDonTouchMe);
}

// The countdown follows the completion time, not the object: slots set up or left while the farm's
// object is inactive finish when it comes back, at once when their time has passed meanwhile, and a
// finish-now asked for while it was away ends the work too.
TEST_F(FurnitureTest, ASlotWhoseObjectWasInactiveStillFinishes) {
  auto record = FarmRecord(46, {{2000001, 3}, {2000001, 30}, {2000001, 30}});
  auto* farm = MakeFarm(record);
  ASSERT_NE(farm, nullptr);
  farm->object().SetActive(false);
  // Set up again while inactive, as a session restore does.
  farm->RestoreSlot();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(farm->GetSlot(i)->rewardStatus, FarmRewardStatus::InCoolTime);
  farm->GetSlot(3)->ImmediateWorkDone();
  Run(5.0);
  // Cleared so that the next count holds only what the return to active reports: slot 1, whose 3 s
  // passed, and slot 3, finished by request.
  log_.done = 0;
  farm->object().SetActive(true);
  EXPECT_EQ(farm->GetSlot(1)->rewardStatus, FarmRewardStatus::Done) << "its time passed while away";
  EXPECT_EQ(farm->GetSlot(2)->rewardStatus, FarmRewardStatus::InCoolTime);
  EXPECT_EQ(farm->GetSlot(3)->rewardStatus, FarmRewardStatus::Done) << "finished now while away";
  EXPECT_EQ(log_.done, 2);
  // Hidden again while the second still counts down, back before its time: it carries on.
  farm->object().SetActive(false);
  // Slot 2 is due at 30 s. It is hidden from 5 s to 10 s, still has about 5 s left at 25 s, and is
  // done by 32 s. A countdown that stood still while hidden would need until 35 s.
  Run(5.0);
  farm->object().SetActive(true);
  EXPECT_EQ(farm->GetSlot(2)->rewardStatus, FarmRewardStatus::InCoolTime);
  Run(15.0);
  EXPECT_GT(farm->GetSlot(2)->remainTimeInSecond(), 0);
  Run(7.0);
  EXPECT_EQ(farm->GetSlot(2)->rewardStatus, FarmRewardStatus::Done);
  EXPECT_EQ(log_.done, 3);
}

// The seconds a slot has left, which its finish-now price and its completion notice are worked out
// from, follow its completion time whether or not its countdown is running, and are never below 0 (a
// time already past when the work starts).
TEST_F(FurnitureTest, ASlotsTimeLeftFollowsItsCompletionTime) {
  const struct {
    double ahead;
    bool active;
    int32_t left;
  } cases[] = {{30, true, 30}, {30, false, 30}, {-5, true, 0}, {-5, false, 0}};
  int64_t fguid = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ahead << (c.active ? " active" : " inactive"));
    // On a whole second the expected 30 is exact; a fraction would make the count depend on
    // rounding.
    clock_->SetUtcEpochSeconds(std::floor(Now()));
    // A new guid for each case keeps its record apart from the earlier ones in the shared
    // container. The 100 s given here is replaced below and only makes the slot a producing one.
    auto record = FarmRecord(++fguid, {{2000001, 100}});
    auto* farm = MakeFarm(record);
    ASSERT_NE(farm, nullptr);
    // Set before the work starts, so the inactive cases start a work whose countdown cannot run
    // and the time left has to come from the completion time.
    farm->object().SetActive(c.active);
    TMBFurnitureFarmSlot* slot = farm->GetSlot(1);
    // As a work reply starts it, with the server's time.
    slot->property->coolTime = Now() + c.ahead;
    slot->DoWork();
    EXPECT_EQ(slot->remainTimeInSecond(), c.left);
    EXPECT_EQ(slot->GetRequiredCash() > 0, c.left > 0);
  }
}

TEST_F(FurnitureTest, WorkFarmCarriesTheWaitingSlotsInOrder) {
  auto* farm = MakeFarm(FarmRecord(44, {{0, 0}, {0, 0}, {0, 0}}));
  ASSERT_NE(farm, nullptr);
  EXPECT_FALSE(ReqWorkFarm(*farm)) << "no slot waits: nothing is sent";
  EXPECT_TRUE(front_->sent.empty());
  const TMBProductMetaData* apple = world::Items().GetProductData(2000001);
  // A chosen product on an idle slot is what makes it wait for work. Slots 1 and 3 are filled and
  // 2 is left empty, so the request must carry the slot numbers 1 and 3 and not positions in its
  // own list.
  farm->GetSlot(1)->product = apple;
  farm->GetSlot(3)->product = apple;
  EXPECT_TRUE(ReqWorkFarm(*farm));
  ASSERT_EQ(front_->sent.size(), 1u);
  ASSERT_EQ(front_->sent[0].first, M_ReqWorkFarm::MsgFieldNumber);
  auto req = M_ReqWorkFarm::ParseFrom(std::span<const uint8_t>(front_->sent[0].second));
  EXPECT_EQ(req->Fguid(), 44);
  ASSERT_EQ(req->SlotCount(), 2);
  EXPECT_EQ(req->GetSlot(0).Slot(), 1);
  EXPECT_EQ(req->GetSlot(1).Slot(), 3);
  EXPECT_EQ(req->GetSlot(1).Item(), 2000001);
  // Takes back choices that have not become work, so the next request would not carry them again.
  farm->ClearProductInIdleState();
  EXPECT_FALSE(farm->GetSlot(1)->IsWaitingWork());
}

TEST_F(FurnitureTest, AFarmAsksForTheAvailableIconWhenUnselectedWithAnIdleSlot) {
  auto* farm = MakeFarm(FarmRecord(45, {{2000001, 100}, {0, 0}}));
  ASSERT_NE(farm, nullptr);
  rt_->Step();
  EXPECT_EQ(log_.available, 1) << "at start, for its idle slot";
  router_->evt_FurnitureUnSelected.Fire(farm);
  EXPECT_EQ(log_.available, 2);
  farm->isDonTouchMe = true;
  router_->evt_FurnitureUnSelected.Fire(farm);
  EXPECT_EQ(log_.available, 2) << "a busy farm asks for nothing";
  // A farm whose every slot produces drops its icon.
  farm->icon = rt_->CreateObject("Icon");
  // The farm's slot and the record share this property, so restoring it and initializing the slot
  // again is enough to make the last idle slot produce. The icon goes on the following step.
  farm->GetSlot(2)->property->Restore(Now() + 50, 2000001);
  farm->GetSlot(2)->Initialize();
  rt_->Step();
  EXPECT_FALSE(farm->icon);
}

TEST_F(FurnitureTest, AnUpgradeReplyGivesTheFarmItsNewSlots) {
  auto record = FarmRecord(46, {{0, 0}, {0, 0}});
  auto* farm = MakeFarm(record);
  ASSERT_NE(farm, nullptr);
  // The binding is what lets a reply reach the world's records, so it is in place before the
  // dispatch. The reply names only guid and level: two slots at the start plus one for level 2
  // make three, in both record and farm.
  InstallWorldStateBinding();
  front_->state = TMBNetwork::DefaultState();
  DispatchTo(*front_, M_RpyUpgradeFurniture::CreateBuilder()
                          .SetResult(M_RpyUpgradeFurniture::Types::Result::RESULT_SUCCESS)
                          .SetFurnitureType(FURNITURE_TYPE_FARM)
                          .SetGuid(46)
                          .SetLev(2)
                          .Build());
  EXPECT_EQ(record->Farm()->level, 2);
  ASSERT_EQ(farm->slots.size(), 3u) << "the orchard's row adds one slot per upgrade";
  EXPECT_EQ(farm->GetSlot(3)->rewardStatus, FarmRewardStatus::Idle);
  EXPECT_EQ(record->Farm()->slots.size(), 3u);
  // The default state and the installed seams outlive the fixture's objects, so both are emptied
  // here to keep the next test from inheriting them.
  TMBNetwork::DefaultState() = nullptr;
  TMBSeamRegistry::Clear("TMBNetwork.");
}

// ---- creation, parts and the other kinds ----

TEST_F(FurnitureTest, EachKindGetsItsComponentAndDisplayRecordsStayUnregistered) {
  struct Case {
    int32_t item;
    FurnitureType type;
  };
  for (const Case c : {Case{3000001, FURNITURE_TYPE_APPLIANCE}, Case{5000001, FURNITURE_TYPE_DECORATION},
                       Case{8000001, FURNITURE_TYPE_DESIRE}, Case{10000001, FURNITURE_TYPE_UTILITY}}) {
    TMBMap map(200);
    // Guid 0 marks a piece made just to be shown: it gets its full component but stays out of the
    // container's lists.
    auto p = TMBGlobalFactory::CreateFurnitureProperty(0, c.item, &map);
    ASSERT_NE(p, nullptr) << c.item;
    TMBFurnitureBase* f = nullptr;
    TMBGlobalFactory::CreateFurniture2(p, [&](TMBFurnitureBase* made) { f = made; });
    ASSERT_NE(f, nullptr) << c.item;
    EXPECT_EQ(f->property->type, c.type);
    EXPECT_EQ(f->object().name(), p->furnitureName);
    EXPECT_EQ(house::Furnitures()->GetFurnitures(c.type).size(), 0u) << "guid 0 is display only";
    EXPECT_EQ(f->UseAppliance() != nullptr,
              c.type == FURNITURE_TYPE_APPLIANCE || c.type == FURNITURE_TYPE_DESIRE);
  }
  int called = 0;
  // A non-null start value that is not dereferenced. Finding null afterwards proves that the
  // callback ran and passed null, which a null start value could not show.
  TMBFurnitureBase* none = reinterpret_cast<TMBFurnitureBase*>(1);
  TMBGlobalFactory::CreateFurniture2(nullptr, [&](TMBFurnitureBase* f) {
    ++called;
    none = f;
  });
  EXPECT_EQ(called, 1) << "a creation that cannot start still answers";
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(TMBFurnitureCreator::Running(), 0u);
}

TEST_F(FurnitureTest, PropsCountFromZeroToTheFirstGapAndAppliancesFireWhenUsed) {
  TMBMap map(200);
  auto p = TMBGlobalFactory::CreateFurnitureProperty(51, 3000001, &map);
  TMBFurnitureBase* f = nullptr;
  TMBGlobalFactory::CreateFurniture2(p, [&](TMBFurnitureBase* made) { f = made; });
  auto* appliance = dynamic_cast<TMBFurnitureAppliance*>(f);
  ASSERT_NE(appliance, nullptr);
  // The stand-in model has no "Mesh": the furniture's own object is its mesh.
  EXPECT_EQ(appliance->meshObject(), appliance->object_ptr());
  // Props are looked up by number until one is missing, so the gap at 01 ends the search with one
  // prop.
  engine::SceneObject* p0 = rt_->CreateObject("Props00", appliance->object_ptr());
  rt_->CreateObject("Props02", appliance->object_ptr());
  ASSERT_EQ(appliance->MeshProps().size(), 1u) << "Props01 is missing, so Props02 is no prop";
  appliance->DisableProps();
  EXPECT_FALSE(p0->active_self());
  appliance->EnableProps();
  EXPECT_TRUE(p0->active_self());
  EXPECT_TRUE(appliance->Use(901));
  EXPECT_TRUE(appliance->Use(0));
  EXPECT_EQ(log_.used, 2);
  EXPECT_TRUE(appliance->isAvailable());
}

TEST_F(FurnitureTest, TheFountainKeepsItsWaterAndTheLuckyCatIdlesThrice) {
  TMBMap map(200);
  auto fountainRecord = TMBGlobalFactory::CreateFurnitureProperty(0, 8000001, &map);
  auto toiletRecord = TMBGlobalFactory::CreateFurnitureProperty(0, 8000002, &map);
  TMBFurnitureBase *fountain = nullptr, *toilet = nullptr;
  TMBGlobalFactory::CreateFurniture2(fountainRecord, [&](TMBFurnitureBase* f) { fountain = f; });
  TMBGlobalFactory::CreateFurniture2(toiletRecord, [&](TMBFurnitureBase* f) { toilet = f; });
  ASSERT_TRUE(fountain && toilet);
  EXPECT_TRUE(fountain->DonStopEffect());
  EXPECT_FALSE(toilet->DonStopEffect());
  EXPECT_EQ(dynamic_cast<TMBFurnitureDesire*>(fountain)->GetIconSpriteName(), "Desire_Water");
  EXPECT_EQ(dynamic_cast<TMBFurnitureDesire*>(toilet)->GetIconSpriteName(), "Desire_Toilet");
  // These two are built without the factory or a scene object; the record alone decides how often
  // the idle plays.
  TMBFurnitureUtility lucky, bistro;
  lucky.property = TMBGlobalFactory::CreateFurnitureProperty(0, 10000002, &map);
  bistro.property = TMBGlobalFactory::CreateFurnitureProperty(0, 10000001, &map);
  EXPECT_EQ(lucky.PlayCount(), 3);
  EXPECT_EQ(bistro.PlayCount(), 1);
}

TEST_F(FurnitureTest, AnIdleWorkerWithoutDrawingFiresEvery20To39Seconds) {
  auto* w = rt_->CreateObject("Idle")->AddComponent<TMBFurnitureIdleWorker>();
  ASSERT_GE(w->worker->period, 20);
  ASSERT_LE(w->worker->period, 39);
  // The period is drawn from 20 to 39 s. Nothing can fire by 19.5 s; by 39.5 s the first has
  // fired, and a second needs at least 40 s. By 79.5 s the second has come even with the longest
  // draws, 39 + 39 = 78.
  Run(19.5);
  EXPECT_EQ(log_.idle, 0);
  Run(20.0);
  EXPECT_EQ(log_.idle, 1);
  Run(40.0);
  EXPECT_GE(log_.idle, 2);
  w->OnApplicationPause(true);
  const int before = log_.idle;
  // Longer than the longest period, so a worker that kept counting would have fired.
  Run(45.0);
  EXPECT_EQ(log_.idle, before) << "a paused game idles no furniture";
}

// ---- deployment ----

TEST_F(FurnitureTest, DeploymentBoundsScaleByPartAndANoRoomPlacementStores) {
  TMBMap map(105);
  auto p = TMBGlobalFactory::CreateFurnitureProperty(61, 5000001, &map);
  TMBFurnitureBase* f = nullptr;
  TMBGlobalFactory::CreateFurniture2(p, [&](TMBFurnitureBase* made) { f = made; });
  ASSERT_NE(f, nullptr);
  // The same width of 4 gives 3.0 on the roof, a factor of 0.75, and 2.0 on the floor, a factor of
  // 0.5, so the bounds have to be asked for again after a change of part.
  f->deployment.size.x = 4;
  f->deployment.deployType = ROOM_PARTTYPE_ROOF;
  EXPECT_FLOAT_EQ(f->deployment.deployBounds().size().x, 3.0f);
  f->deployment.deployType = ROOM_PARTTYPE_FLOOR;
  EXPECT_FLOAT_EQ(f->deployment.deployBounds().size().x, 2.0f);
  f->deployment.CreateShadow();
  f->deployment.CreateShadow();
  ASSERT_TRUE(f->deployment.shadow);
  EXPECT_EQ(f->deployment.shadow->GetComponent<TMBFurnitureBase>(), nullptr) << "the shadow is a plain model";
  EXPECT_FALSE(f->deployment.shadow->active_self());
  // No room is attached, so finishing the placement puts the record in the inventory and removes
  // the shadow as well.
  f->deployment.DeploymentDone();
  EXPECT_TRUE(p->map.IsInInven()) << "no room: the piece goes to the inventory";
  EXPECT_FALSE(f->deployment.shadow);
  f->deployment.size.x = 0;
  EXPECT_TRUE(f->deployment.IsInvalidSize());
}

TEST_F(FurnitureTest, ATapFiresTouchedAndADragFiresNoTouch) {
  TMBMap map(105);
  auto p = TMBGlobalFactory::CreateFurnitureProperty(62, 5000001, &map);
  TMBFurnitureBase* f = nullptr;
  TMBGlobalFactory::CreateFurniture2(p, [&](TMBFurnitureBase* made) { f = made; });
  ASSERT_NE(f, nullptr);
  struct Touches : TMBSubscriber {
    int touched = 0;
    void On(TMBFurnitureBase*) { ++touched; }
  } t;
  router_->evt_FurnitureTouched.Register({&t, &Touches::On});
  TMBFurnitureInputHandler* h = f->inputHandler();
  ASSERT_NE(h->furniture, nullptr);
  h->TouchMeBeganHandler();
  h->TouchHandler();
  EXPECT_EQ(t.touched, 1);
  h->TouchMeBeganHandler();
  // Set after the touch has begun, the order in which a real drag happens; the release then finds
  // the flag and reports no tap.
  h->dragged = true;
  h->TouchHandler();
  EXPECT_EQ(t.touched, 1) << "a touch that moved the piece is no tap";
}

TEST_F(FurnitureTest, ACarriedCatReadyForItsWishLightsTheWishsFurnitureUntilItLands) {
  auto* effects = treeLoad_->object().AddComponent<TMBControllerFurnitureEffect>();
  TMBMap map(101);
  TMBFurnitureBase* lamp = nullptr;
  TMBGlobalFactory::CreateFurniture2(TMBGlobalFactory::CreateFurnitureProperty(63, 5000002, &map),
                                     [&](TMBFurnitureBase* made) { lamp = made; });
  ASSERT_NE(lamp, nullptr);
  ASSERT_FALSE(lamp->RendererRef().empty());
  // Reads the shader anew at each call, as the highlight changes what the lamp's first material is
  // drawn with.
  auto shaderOf = [&] { return lamp->RendererRef().front()->materials().front()->shader()->shader_name(); };
  ASSERT_EQ(shaderOf(), "Unlit/Texture");
  auto* cat = rt_->CreateObject("Cat")->AddComponent<TMBCatAI>();
  cat->interactionFurniture = lamp;
  using Phase = TMBCatAI::InteractionPhase;
  struct Case {
    Phase phase;
    bool lit;
  };
  // On its way to the furniture the wish is not ready yet: nothing lights.
  for (const Case c : {Case{Phase::Move, false}, Case{Phase::Ready, true}, Case{Phase::Interaction, true}}) {
    cat->interactionPhase = c.phase;
    // Fired twice because a drag reports each frame. The second must not take the highlight for
    // the furniture's own shader, or the drop would put the highlight back in place of
    // Unlit/Texture.
    router_->evt_CatDragged.Fire(cat);
    router_->evt_CatDragged.Fire(cat);  // every frame of the drag
    EXPECT_EQ(shaderOf(), c.lit ? "SH_Furniture_Select" : "Unlit/Texture") << static_cast<int>(c.phase);
    EXPECT_EQ(effects->interactionFurniture.get(), c.lit ? lamp : nullptr);
    router_->evt_CatDragEnded.Fire(cat);
    EXPECT_EQ(shaderOf(), "Unlit/Texture") << "the drop puts the furniture's own look back";
    EXPECT_EQ(effects->interactionFurniture.get(), nullptr);
  }
  // A wish without furniture (a hungry cat) lights nothing.
  cat->interactionFurniture = nullptr;
  cat->interactionPhase = Phase::Ready;
  router_->evt_CatDragged.Fire(cat);
  EXPECT_EQ(effects->interactionFurniture.get(), nullptr);
}

// ---- the effect controller's choices ----

TEST(FurnitureEffects, PlacementAndPutDownEffectsGoByPartAndWidth) {
  using E = TMBControllerFurnitureEffect;
  struct Case {
    RoomPartType part;
    int width;
    std::string spawned, putDown;
  };
  // The big placement effect starts at width 3 on the floor but at 2 on the roof. The put-down
  // effect turns long at floor width 3, has its own form for the ceiling and stays short on the
  // roof. Width 0 gives an empty placement path, yet still a short put-down.
  const Case cases[] = {
      {ROOM_PARTTYPE_FLOOR, 2, E::SpawnedEffectSmall, E::DragEndedEffectShort},
      {ROOM_PARTTYPE_FLOOR, 3, E::SpawnedEffectBig, E::DragEndedEffectLong},
      {ROOM_PARTTYPE_CEILING, 2, E::SpawnedEffectSmall, E::DragEndedEffectTop},
      {ROOM_PARTTYPE_ROOF, 1, E::SpawnedEffectSmall, E::DragEndedEffectShort},
      {ROOM_PARTTYPE_ROOF, 2, E::SpawnedEffectBig, E::DragEndedEffectShort},
      {ROOM_PARTTYPE_FLOOR, 0, "", E::DragEndedEffectShort},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(E::SpawnedEffectPath(c.part, c.width), c.spawned) << c.part << " " << c.width;
    EXPECT_EQ(E::DragEndedEffectPath(c.part, c.width), c.putDown) << c.part << " " << c.width;
  }
}

}  // namespace
}  // namespace tmb
