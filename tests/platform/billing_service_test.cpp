/*
 * Drives the billing bridge against a plugin class that logs each call and can be fed answer
 * records as plain text. Requests go from the bridge to the plugin as named calls with string
 * arguments; answers come back as newline-separated records and reach the game's callbacks when
 * the main thread runs its pending work. The bridge instance, the plugin's state and the
 * application settings are shared by the whole process, so the fixture resets them around each
 * test. A test has to set up the bridge before it purchases or restores, and run the pending work
 * before it looks at what arrived.
 */
#include "platform/billing_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/main_thread.h"
#include "engine/runtime.h"

namespace platform {
namespace {

using Code = BillingService::PurchaseCode;
using Result = BillingService::PurchaseResult;
using Call = BillingPlugin::Call;

// One callback invocation, with the eight arguments in the order the callbacks take them, since
// the recorders fill it by position.
struct Seen {
  Code code;
  std::string arg;
  Result result;
  std::string product, order;
  int32_t time;
  std::string confirm, receipt;
};

class Billing : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    BillingService::ForgetInstanceForTesting();
    BillingPlugin::Class().Reset();
    engine::MainThread::Bind();
  }
  void TearDown() override {
    BillingService::ForgetInstanceForTesting();
    BillingPlugin::Class().Reset();
    engine::Application::Reset();
  }
  // The recorders capture this, so they may run only while the fixture lives. What the purchase
  // recorder returns is the game's verdict: with accept false, the same purchase goes on to the
  // pending recorder.
  BillingService* Bridge(bool record = true) {
    BillingService* b = BillingService::Instance();
    if (record) {
      b->PurchaseCallback = [this](Code c, const std::string& a, Result r, const std::string& p,
                                   const std::string& o, int32_t t, const std::string& cf,
                                   const std::string& rc) {
        seen.push_back({c, a, r, p, o, t, cf, rc});
        return accept;
      };
      b->PendingPurchaseCallback = [this](Code c, const std::string& a, Result r, const std::string& p,
                                          const std::string& o, int32_t t, const std::string& cf,
                                          const std::string& rc) {
        pending.push_back({c, a, r, p, o, t, cf, rc});
        return true;
      };
    }
    return b;
  }
  // As a member it is built before SetUp runs and destroyed after TearDown, so the resets at both
  // ends happen while it exists.
  engine::Runtime runtime_;
  std::vector<Seen> seen, pending;
  bool accept = true;
};

// Set-up names the bridge's object and its two answer methods; a purchase goes out under its store
// product id, comes back as a typed result, and its confirmation consumes it at the store.
TEST_F(Billing, APurchaseRunsItsRoundAndTheConfirmationConsumesIt) {
  BillingService* b = Bridge();
  ASSERT_TRUE(b->Initialize());
  EXPECT_TRUE(b->Initialize()) << "a second set-up answers at once";
  ASSERT_TRUE(b->Purchase(Code::GIFT_GEM_0499, "friend-dubu"));
  engine::MainThread::RunPending();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, Code::GIFT_GEM_0499);
  EXPECT_EQ(seen[0].product, "60_toven_gift_gem_1");
  EXPECT_EQ(seen[0].arg, "friend-dubu");
  EXPECT_EQ(seen[0].result, Result::RESULT_SUCCESS);
  EXPECT_FALSE(seen[0].order.empty());
  EXPECT_NE(seen[0].receipt.find('\n'), std::string::npos) << "both parts of the receipt, joined";
  EXPECT_EQ(BillingPlugin::Class().Unconfirmed(), std::vector<std::string>{seen[0].confirm});
  b->Confirm(seen[0].confirm);
  EXPECT_TRUE(BillingPlugin::Class().Unconfirmed().empty());
  EXPECT_TRUE(b->Restore());
  // Starts at a value no restore result has, so a callback that never ran would show.
  int restored = -1;
  // Setting the receiver after Restore is early enough, because the answer is delivered only by
  // the RunPending below.
  b->RestoreCallback = [&](BillingService::RestoreResult r) { restored = static_cast<int>(r); };
  engine::MainThread::RunPending();
  EXPECT_EQ(restored, 0);
  // The whole log is compared, so order and count matter: two Initialize calls on the bridge leave
  // a single one here.
  const std::vector<Call> want{
      {"Initialize", {b->object().name(), "purchaseDone_", "restoreDone_"}},
      {"Purchase", {"60_toven_gift_gem_1", "friend-dubu"}},
      {"Confirm", {seen[0].confirm}},
      {"Restore", {}},
  };
  EXPECT_EQ(BillingPlugin::Class().Calls(), want);
  b->object().Destroy();
  // The Finalize call is looked for only after a frame has been stepped past the Destroy.
  runtime_.StepFor(1.0 / 30);
  EXPECT_EQ(BillingPlugin::Class().Calls().back(), (Call{"Finalize", {}}));
}

TEST_F(Billing, NothingGoesOutBeforeSetUpOrForAnUnknownCode) {
  BillingService* b = Bridge();
  EXPECT_FALSE(b->Purchase(Code::BUY_GEM_0099, ""));
  EXPECT_FALSE(b->Restore());
  b->Confirm("x");
  EXPECT_TRUE(BillingPlugin::Class().Calls().empty());
  ASSERT_TRUE(b->Initialize());
  EXPECT_FALSE(b->Purchase(Code::INVALID, ""));
  // The one call is Initialize itself; the invalid code adds none.
  EXPECT_EQ(BillingPlugin::Class().Calls().size(), 1u);
}

TEST_F(Billing, OffAndroidOrRefusedBySetUpEverythingIsRefused) {
  engine::Application::SetPlatform(engine::Platform::kLinuxEditor);
  BillingService* b = Bridge();
  EXPECT_FALSE(b->Initialize());
  EXPECT_TRUE(BillingPlugin::Class().Calls().empty());
  engine::Application::SetPlatform(engine::Platform::kAndroid);
  BillingPlugin::Class().acceptSetup = false;
  EXPECT_FALSE(b->Initialize());
  EXPECT_FALSE(b->Purchase(Code::BUY_GEM_0099, ""));
}

// Records that do not hold a known product, a defined result and a whole order time reach the game
// as an invalid purchase; the receiver that declines a valid one hands it to the pending receiver.
TEST_F(Billing, RecordsAreReadFieldByField) {
  struct Case {
    const char* name;
    std::string record;
    Code code;
    Result result;
    bool pending;
  };
  // Fields are product, argument, result, order, time, confirmation and two receipt parts. The
  // first five are required: "35_toven_gem\n\n2\n\n5" has exactly five, two of them empty, and
  // still reads as a cancelled purchase, while four fields make it invalid.
  const std::vector<Case> cases{
      {"valid", "10_toven_gem\na\n0\nord\n17\ncf\nr1\nr2", Code::BUY_GEM_0099, Result::RESULT_SUCCESS, false},
      {"cancelled, short", "35_toven_gem\n\n2\n\n5", Code::BUY_GEM_0299, Result::RESULT_CANCELLED, false},
      {"four fields", "10_toven_gem\na\n0\nord", Code::INVALID, Result::RESULT_INTERNAL_FAIL, false},
      {"result 3", "10_toven_gem\na\n3\nord\n17", Code::INVALID, Result::RESULT_INTERNAL_FAIL, false},
      {"unknown product", "1_gem\na\n0\nord\n17", Code::INVALID, Result::RESULT_INTERNAL_FAIL, false},
      {"time not a number", "10_toven_gem\na\n0\nord\nsoon", Code::INVALID, Result::RESULT_INTERNAL_FAIL,
       false},
      {"declined", "10_toven_gem\na\n0\nord\n17\ncf", Code::BUY_GEM_0099, Result::RESULT_SUCCESS, true},
  };
  BillingService* b = Bridge();
  ASSERT_TRUE(b->Initialize());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    pending.clear();
    accept = !c.pending;
    BillingPlugin::Class().SendPurchaseRecord(c.record);
    engine::MainThread::RunPending();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, c.code);
    EXPECT_EQ(seen[0].result, c.result);
    EXPECT_EQ(pending.size(), c.pending ? 1u : 0u);
    // An invalid record passes on none of its readable parts: the "result 3" row holds a known
    // product and time 17, yet arrives with no product and time 0.
    if (c.code == Code::INVALID) {
      EXPECT_TRUE(seen[0].product.empty());
      EXPECT_EQ(seen[0].time, 0);
    }
  }
  seen.clear();
  BillingPlugin::Class().SendPurchaseRecord("10_toven_gem\na\n0\nord\n17\ncf\nr1\nr2\nextra");
  engine::MainThread::RunPending();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].receipt, "r1\nr2") << "fields after the eighth are ignored";
}

TEST_F(Billing, AnUnreadableRestoreRecordIsDropped) {
  BillingService* b = Bridge();
  ASSERT_TRUE(b->Initialize());
  std::vector<int> results;
  b->RestoreCallback = [&](BillingService::RestoreResult r) { results.push_back(static_cast<int>(r)); };
  // All five are sent before the main thread runs, so one pass must deliver the two readable ones
  // in the order sent.
  for (const char* text : {"98", "x", "3", "", "99"}) BillingPlugin::Class().SendRestoreRecord(text);
  engine::MainThread::RunPending();
  EXPECT_EQ(results, (std::vector<int>{98, 99}));
}

}  // namespace
}  // namespace platform
