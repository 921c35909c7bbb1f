// Gems bought at the store through the running client against the loopback server and the store's
// stand-in: the purchase is reported with the store's signed receipt, the server credits it once and
// the store consumes it only after that; a cancelled purchase is reported as failed; a store that is
// not ready says so; a purchase the store still holds from an earlier run is restored at the next start
// and credited once, and so is one whose game was ended after any step of it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "features/shops/billing.h"
#include "platform/store_billing.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_friend_list.h"
#include "tests/app/support/running_shops.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

using Store = platform::StoreBillingPlugin;
constexpr const char* kPack55 = "com.keld.tambletkr.product02";  // 55 gems, cash shop row 10002
constexpr const char* kPack10 = "com.keld.tambletkr.product01";  // 10 gems, row 10001
// The sample player has not bought gems before: the first pack comes with the 100 % first-purchase bonus.
constexpr int kPack55Credited = 110;

int32_t Cash() {
  return TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash();
}

std::vector<MsgPtr<M_ReqBuyGem>> Reports(LocalPeers& peers) {
  std::vector<MsgPtr<M_ReqBuyGem>> out;
  for (const auto& body : peers.GameRequests(msgid::M_ReqBuyGem))
    out.push_back(M_ReqBuyGem::ParseFrom(std::span<const uint8_t>(body)));
  return out;
}

int ServerCash(LocalPeers& peers) {
  return nlohmann::json::parse(peers.GameHouse()).value("cash", -1);
}

class RunningStore : public RunningShops {};

bool Shown(const RoadReport& r, const std::string& text) {
  return std::any_of(r.popups.begin(), r.popups.end(),
                     [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

TEST_F(RunningStore, GemsBoughtAtTheStoreAreCreditedOnceAndOnlyThenConsumed) {
  RunningDriver run;
  int cashBefore = 0, serverBefore = 0, cashAfter = 0, serverAfter = 0;
  size_t heldAtPurchase = 0;
  bool consumedBeforeReport = false;
  auto consumes = [] {
    return std::count_if(Store::Class().Calls().begin(), Store::Class().Calls().end(),
                         [](const Store::Call& c) { return c.method == "Consume"; });
  };
  run.Add("the store is ready and the player buys 55 gems", [&](int) {
    TMBBilling* billing = TMBBilling::instance();
    if (!billing || !billing->IsAvailable()) return false;
    cashBefore = Cash();
    serverBefore = ServerCash(*peers_);
    billing->Purchase(kPack55);
    heldAtPurchase = Store::Class().Held().size();
    return true;
  });
  run.Add("the server credits the receipt and the store lets it go", [&](int) {
    // The consume count first: it changes only on this thread, the server's reports on its own, so a
    // consume seen with no report yet truly came first. The reply may land in the frame the report
    // does, so what the store holds at that frame tells nothing.
    if (consumes() > 0 && Reports(*peers_).empty()) consumedBeforeReport = true;
    if (Reports(*peers_).size() != 1) return false;
    if (!Store::Class().Held().empty() || Cash() == cashBefore) return false;
    cashAfter = Cash();
    serverAfter = ServerCash(*peers_);
    return true;
  });
  run.Add("a second restore sends nothing more", [&](int frame) {
    if (run.Since(frame) == 1) TMBGlobalBinder::instance()->router()->evt_SessionRestored.Fire();
    return run.Since(frame) > 30;
  });

  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  const auto reports = Reports(*peers_);
  ASSERT_EQ(reports.size(), 1u) << "one purchase, one report, whatever the restores";
  const M_ReqBuyGem& r = *reports[0];
  EXPECT_EQ(r.Cashshopid(), 10002);
  EXPECT_EQ(r.Success(), 1);
  EXPECT_EQ(r.Pinfo().ProductId(), kPack55);
  EXPECT_EQ(r.Pinfo().PackageName(), "com.keld.tambletkr");
  EXPECT_FALSE(r.Pinfo().OrderId().empty());
  EXPECT_EQ(r.Pinfo().Signature(), Store::Sign(Store::DefaultSigningKey, r.Pinfo().OrderId(), kPack55,
                                               r.Pinfo().PurchaseTime(), r.Pinfo().PurchaseToken()));
  EXPECT_EQ(heldAtPurchase, 1u) << "the store holds what it sold";
  EXPECT_FALSE(consumedBeforeReport) << "the store holds the purchase until the server has it";
  EXPECT_EQ(serverAfter, serverBefore + kPack55Credited);
  EXPECT_EQ(cashAfter, serverAfter) << "the client holds the server's total";
  EXPECT_EQ(cashAfter, cashBefore + kPack55Credited);
  EXPECT_TRUE(Shown(report, TMBLocalization::Get("@BuyingSucceeded")));
  EXPECT_EQ(consumes(), 1);
}

TEST_F(RunningStore, ACancelledPurchaseIsReportedAsFailedAndCreditsNothing) {
  RunningDriver run;
  int cashBefore = 0;
  run.Add("the player starts a purchase and cancels it at the store", [&](int) {
    TMBBilling* billing = TMBBilling::instance();
    if (!billing || !billing->IsAvailable()) return false;
    cashBefore = Cash();
    Store::Class().cancelNext = true;
    billing->Purchase(kPack10);
    return true;
  });
  int reportedAt = -1;
  int cashAfter = -1;
  run.Add("the failure is reported and answered", [&](int frame) {
    if (Reports(*peers_).empty()) return false;
    if (reportedAt < 0) reportedAt = frame;
    cashAfter = Cash();
    return frame - reportedAt > 20;
  });

  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  const auto reports = Reports(*peers_);
  ASSERT_EQ(reports.size(), 1u);
  const M_ReqBuyGem& r = *reports[0];
  EXPECT_EQ(r.Success(), 0);
  EXPECT_EQ(r.Cashshopid(), 10001);
  EXPECT_EQ(r.Pinfo().ProductId(), kPack10) << "the product of the last purchase";
  EXPECT_EQ(r.Pinfo().PackageName(), "com.keld.tambletkr");
  EXPECT_EQ(r.Pinfo().OrderId(), "");
  EXPECT_EQ(r.Pinfo().PurchaseToken(), "");
  EXPECT_EQ(r.Pinfo().Signature(), "");
  EXPECT_EQ(r.Pinfo().PurchaseTime(), 0);
  EXPECT_TRUE(r.Pinfo().HasOrderId() && r.Pinfo().HasSignature()) << "all seven receipt fields go out";
  EXPECT_EQ(cashAfter, cashBefore);
  EXPECT_TRUE(Shown(report, TMBFormat(TMBLocalization::Get("@FailToBilling"), 609, 6)));
  EXPECT_TRUE(Store::Class().Held().empty());
}

TEST_F(RunningStore, AStoreThatIsNotReadySaysSoAndNothingIsSent) {
  Store::Class().failSetup = true;
  RunningDriver run;
  run.Add("the player tries to buy gems", [&](int frame) {
    if (run.Since(frame) < 10) return false;
    TMBBilling::instance()->Purchase(kPack55);
    return true;
  });
  run.Add("the popup shows", [&](int frame) { return run.Since(frame) > 10; });

  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(Shown(report, TMBLocalization::Get("@Billing_FailedToInitialize")));
  const auto& calls = Store::Class().Calls();
  EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const Store::Call& c) {
    return c.method == "Purchase" || c.method == "QueryInventory";
  }));
  EXPECT_TRUE(Reports(*peers_).empty());
}

TEST_F(RunningStore, APurchaseTheStoreStillHoldsIsRestoredAtStartAndCreditedOnce) {
  // The run before ended between the store's purchase and the server's reply: the device keeps it.
  Store::HeldPurchase held;
  held.orderId = "GPA.1767225600000-7";
  held.packageName = Store::PackageName;
  held.productId = kPack55;
  held.purchaseTime = 1767225600000;
  held.token = "token.restored";
  held.signature =
      Store::Sign(Store::DefaultSigningKey, held.orderId, held.productId, held.purchaseTime, held.token);
  std::filesystem::create_directories(dir_ / "files");
  std::ofstream(dir_ / "files" / "store_billing.json")
      << nlohmann::json::array({{{"orderId", held.orderId},
                                 {"packageName", held.packageName},
                                 {"productId", held.productId},
                                 {"purchaseTime", held.purchaseTime},
                                 {"token", held.token},
                                 {"signature", held.signature}}})
             .dump();
  RunningDriver run;
  // The success popup of the restored purchase stands over the house from its first frames.
  run.waitForInput = false;
  run.Add("the restore reports it and the store lets it go",
          [&](int) { return Reports(*peers_).size() == 1 && Store::Class().Held().empty(); });
  int cash = 0, serverCash = -1;
  run.Add("a later restore sends nothing more", [&](int frame) {
    if (run.Since(frame) == 1)
      TMBGlobalBinder::instance()->router()->evt_SceneLoadingAnimationFinished.Fire();
    cash = Cash();
    serverCash = ServerCash(*peers_);
    return run.Since(frame) > 30;
  });

  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  const auto reports = Reports(*peers_);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]->Pinfo().OrderId(), held.orderId);
  EXPECT_EQ(serverCash, cash) << "credited once, and the client holds the server's total";
  EXPECT_TRUE(Shown(report, TMBLocalization::Get("@BuyingSucceeded")));
  std::ifstream left(dir_ / "files" / "store_billing.json");
  EXPECT_EQ(nlohmann::json::parse(left, nullptr, false), nlohmann::json::array()) << "the device forgets it";
}

size_t StoreQueries() {
  const auto& calls = Store::Class().Calls();
  return static_cast<size_t>(std::count_if(
      calls.begin(), calls.end(), [](const Store::Call& c) { return c.method == "QueryInventory"; }));
}

bool StoreHouseSettled() {
  TMBControllerLoading* l = TMBControllerLoading::instance();
  return l && !l->houseCover() && !TMBKilnUI::BlocksZuroveInput() && house::CurrentTree();
}

// The store is asked what it still holds in the player's own house only: a friend's house, and a
// session restored there, ask nothing; the way home asks again.
TEST_F(RunningStore, AVisitToAFriendsHouseAsksTheStoreNothing) {
  RunningDriver run(60 * kFramesASecond);
  size_t atHome = 0, away = 0, back = 0;
  int settledAt = -1;
  run.Add("the own house stands and has asked the store", [&](int) {
    atHome = StoreQueries();
    return StoreHouseSettled() && house::IsMyScene() && atHome >= 1;
  });
  AddOpenFriendList(run);
  run.Add("visit 보리맘 from her row", [&](int) { return PressRow(FriendList(), "보리맘", "VisitFriend"); });
  run.Add("her house stands, and a session is restored in it", [&](int frame) {
    if (!StoreHouseSettled() || house::IsMyScene()) return false;
    if (settledAt < 0) settledAt = frame;
    if (frame == settledAt + 5) TMBGlobalBinder::instance()->router()->evt_SessionRestored.Fire();
    away = StoreQueries();
    return frame > settledAt + 30;
  });
  run.Add("the visit panel's home button", [&](int) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return ui && PressButton(ui->friendBottomGoHomeButton.get());
  });
  run.Add("the own house asks again", [&](int) {
    back = StoreQueries();
    return StoreHouseSettled() && house::IsMyScene() && back > away;
  });

  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(nlohmann::json::parse(peers_->GameVisits())["visits"], nlohmann::json::array({"friend-borimom"}));
  EXPECT_EQ(away, atHome) << "nothing asked in the friend's house";
  EXPECT_EQ(back, atHome + 1);
}

// The connection drops on the receipt, which the server has credited (its reply lost) or not: the
// restored session reports the purchase again, the server credits it once and the store lets it go.
class ADroppedReceipt : public RunningStore, public ::testing::WithParamInterface<bool> {};

TEST_P(ADroppedReceipt, IsReportedAgainOnTheRestoredSessionAndCreditedOnce) {
  const bool handled = GetParam();
  EventCount restored;
  RunningDriver run(60 * kFramesASecond);
  run.waitForInput = false;
  int serverBefore = -1;
  run.Add("the store is ready and the player buys 55 gems; the receipt drops the connection", [&](int) {
    TMBBilling* billing = TMBBilling::instance();
    if (!billing || !billing->IsAvailable()) return false;
    serverBefore = ServerCash(*peers_);
    TMBGlobalBinder::instance()->router()->evt_SessionRestored.Register({&restored, &EventCount::On});
    peers_->DropGameConnectionOn(msgid::M_ReqBuyGem, handled);
    billing->Purchase(kPack55);
    return true;
  });
  int cash = -1, serverCash = -2;
  run.Add("the session comes back, the receipt goes again and the store lets it go", [&](int) {
    cash = Cash();
    serverCash = ServerCash(*peers_);
    return restored.n > 0 && Store::Class().Held().empty() && Reports(*peers_).size() == 2 &&
           cash == serverCash;
  });

  // The router goes with the run; the subscriber's own end stops its calls, so nothing is unregistered
  // after it.
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; reports " << Reports(*peers_).size()
                            << ", held " << Store::Class().Held().size() << ", restored " << restored.n;
  EXPECT_GE(report.reconnects, 1);
  const auto reports = Reports(*peers_);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1]->Pinfo().OrderId(), reports[0]->Pinfo().OrderId()) << "one purchase";
  EXPECT_EQ(serverCash, serverBefore + kPack55Credited) << "credited once";
  EXPECT_EQ(cash, serverCash) << "the client holds the server's total";
}

INSTANTIATE_TEST_SUITE_P(CreditedOrNot, ADroppedReceipt, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Credited" : "NotCredited");
                         });

// A purchase cut short: the game ends right after one of its steps, as a killed game ends, and is
// started again on the same device against the same server.
struct Cut {
  const char* after;       // the step the first run ends after
  size_t reports;          // receipts the server gets over both runs
  bool creditedOnRestart;  // the second run's receipt is the first the server credits
  int consumesOnRestart;   // the store asked to let go of it in the second run
};

const Cut kCuts[] = {
    {"Purchase", 1, true, 1},     // the store holds it; the game never read the store's answer
    {"StoreAnswer", 1, true, 1},  // the answer read, the receipt not sent
    {"Receipt", 2, false, 1},     // the server credited it; its reply never read
    {"Reply", 2, false, 1},       // the reply applied, the store not told
    {"Consume", 1, false, 0},     // the store told; its answer never read
};

void PrintTo(const Cut& cut, std::ostream* os) {
  *os << "ended after " << cut.after;
}

std::string StoreGemsShown() {
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  TMBUINewGlobalPanel* panel = hub ? hub->GlobalPanel() : nullptr;
  return panel && panel->gemDigits ? panel->gemDigits->Text() : std::string();
}

class ACutPurchase : public RunningStore, public ::testing::WithParamInterface<Cut> {
 protected:
  // The first run, in a process of its own, which the end drill ends; it never returns. A run that
  // does not reach the step says why in the device folder and exits otherwise.
  [[noreturn]] void FirstRunEndingAfter(const char* step) {
    alarm(170);  // a run that hangs is killed, which the test reads as a failure
    RunningDriver run;
    run.Add("the store is ready and the player buys 55 gems", [&](int) {
      TMBBilling* billing = TMBBilling::instance();
      if (!billing || !billing->IsAvailable()) return false;
      billing->Purchase(kPack55);
      return true;
    });
    run.Add("the game ends at the step", [](int) { return false; });
    RoadOptions o = Options();
    o.playerReadsPopups = true;
    o.endGameAt = step;
    o.afterHouse = [&run](int frame) { return run.Frame(frame); };
    const RoadReport report = RunRoad(o, peers_.get());
    {
      std::ofstream why(dir_ / "first-run.txt");
      why << report.error << " / stopped at: " << run.failed;
    }
    std::fflush(nullptr);
    _exit(1);
  }
  std::string FirstRunSaid() const {
    std::ifstream in(dir_ / "first-run.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_P(ACutPurchase, IsFinishedAtTheNextStartAndCreditedOnce) {
  const Cut& cut = GetParam();
  const int serverBefore = ServerCash(*peers_);
  ASSERT_GE(serverBefore, 0);
  std::fflush(nullptr);
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) FirstRunEndingAfter(cut.after);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kEndDrillExitStatus)
      << "the first run did not end at the step: " << FirstRunSaid();

  RunningDriver run;
  // The success popup of a restored purchase can stand over the house from its first frames.
  run.waitForInput = false;
  auto queried = [] {
    const auto& calls = Store::Class().Calls();
    return std::any_of(calls.begin(), calls.end(),
                       [](const Store::Call& c) { return c.method == "QueryInventory"; });
  };
  run.Add("the restore settles the purchase with the store and the server", [&](int) {
    return queried() && Store::Class().Held().empty() && Reports(*peers_).size() == cut.reports &&
           Cash() == ServerCash(*peers_);
  });
  int cash = -1, serverCash = -2;
  std::string gemsShown;
  run.Add("a later restore sends nothing more", [&](int frame) {
    if (run.Since(frame) == 1) TMBGlobalBinder::instance()->router()->evt_SessionRestored.Fire();
    cash = Cash();
    serverCash = ServerCash(*peers_);
    gemsShown = StoreGemsShown();
    return run.Since(frame) > 30;
  });

  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; reports " << Reports(*peers_).size()
                            << ", held " << Store::Class().Held().size();
  const auto reports = Reports(*peers_);
  ASSERT_EQ(reports.size(), cut.reports);
  for (const auto& r : reports) {
    EXPECT_EQ(r->Success(), 1);
    EXPECT_EQ(r->Pinfo().ProductId(), kPack55);
    EXPECT_EQ(r->Pinfo().OrderId(), reports[0]->Pinfo().OrderId()) << "one purchase";
  }
  EXPECT_EQ(serverCash, serverBefore + kPack55Credited) << "credited once";
  EXPECT_EQ(cash, serverCash) << "the client holds the server's total";
  EXPECT_EQ(gemsShown, TMBGlobalUtil::MakeDividedCount(serverCash)) << "and shows it";
  EXPECT_EQ(Shown(report, TMBLocalization::Get("@BuyingSucceeded")), cut.creditedOnRestart);
  const auto& calls = Store::Class().Calls();
  EXPECT_EQ(
      std::count_if(calls.begin(), calls.end(), [](const Store::Call& c) { return c.method == "Consume"; }),
      cut.consumesOnRestart);
  EXPECT_TRUE(Store::Class().Held().empty());
  std::ifstream left(dir_ / "files" / "store_billing.json");
  EXPECT_EQ(nlohmann::json::parse(left, nullptr, false), nlohmann::json::array()) << "the device forgets it";
}

INSTANTIATE_TEST_SUITE_P(AtEveryStep, ACutPurchase, ::testing::ValuesIn(kCuts),
                         [](const ::testing::TestParamInfo<Cut>& info) {
                           return std::string(info.param.after);
                         });

}  // namespace
}  // namespace tmb::app::testing
