// The player's totals in the running client when the server's replies lack them or carry totals no
// player can hold: a farm finished now whose reply leaves out the gems, and the log-in after a
// reconnect whose totals are all out of range. The totals held, and the panel's counters, stay as
// they were; what the server did stands on its side.

#include <algorithm>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "engine/ui/text.h"
#include "net/login.tmb.h"
#include "platform/analytics.h"
#include "protocol/furniture.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/farm_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/furniture/farm.h"

namespace tmb::app::testing {
namespace {

// Drives the client through scripted steps, spoils one kind of server reply beforehand and
// compares the player's totals from before and after that reply. Helpers read the menus, the held
// totals and the panel's drawn counters, while AsHandled takes a snapshot at the moment the chosen
// reply is handled, so a later good reply cannot hide a wrong value. Both tests take their
// baseline in the first step, act in the following ones and assert after the run has ended. The
// peers' own records are checked as well, to prove that the exchange with the server took place.
constexpr int64_t kFinishedPatch = 612;  // the vegetable patch, producing in both of its slots

// Null for a missing menu, an index past the end or an empty entry, so a polling step can simply
// try again on a later frame.
TMBUIFarmSlotButton* PatchSlot(TMBUIFarmMenu* menu, size_t i) {
  if (!menu || i >= menu->slotButtons.size() || !menu->slotButtons[i]) return nullptr;
  return menu->slotButtons[i]->GetComponent<TMBUIFarmSlotButton>();
}

// Null while no modal window is active or while the active one lacks a message window component;
// the confirming step polls until it is there.
TMBKilnUIMessageWindow* PriceQuestion() {
  TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
  engine::SceneObject* w = m ? m->ActiveWindow() : nullptr;
  return w ? w->GetComponent<TMBKilnUIMessageWindow>() : nullptr;
}

// Returns a reference, so a call reads the totals as they stand at that moment. The tests copy
// values out for later comparison. The binder and its user info must already exist.
TMBGlobalUserInfo::MyInfoProperty& HeldInfo() {
  return TMBGlobalBinder::instance()->UserInfo()->MyInfo;
}

TMBUINewGlobalPanel* TotalsPanel() {
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  return hub ? hub->GlobalPanel() : nullptr;
}

// What the panel draws of a counter.
std::string CounterShown(engine::ObjectRef<TMBKilnUIHudGraphic> TMBUINewGlobalPanel::*counter) {
  // The pointer to member picks the counter, so one helper serves gems and money. An empty string
  // means that the panel or its graphic is not there yet, and the first steps wait on that.
  TMBUINewGlobalPanel* p = TotalsPanel();
  return p && (p->*counter).get() ? (p->*counter)->Text() : std::string();
}

// Every total the player holds, in one line.
std::string HeldTotals() {
  // One string lets a single comparison cover all the totals, and a mismatch prints both sides. It
  // is never empty once taken, so an empty string tells that no snapshot has happened.
  const auto& me = HeldInfo();
  return "level " + std::to_string(me.ReportedLevel()) + ", exp " + std::to_string(me.Exp()) + ", money " +
         std::to_string(me.Money()) + ", gems " + std::to_string(me.Cash()) + ", bells " +
         std::to_string(me.Bell()) + ", points " + std::to_string(me.EcoPoint()) + ", hearts " +
         std::to_string(me.Heart()) + "/" + std::to_string(me.MaxHeart());
}

// Runs `then` once the network front has handled a reply of `id`, before any later reply.
struct AsHandled : TMBSubscriber {
  int32_t id = 0;
  std::function<void()> then;
  AsHandled(int32_t id, std::function<void()> then) : id(id), then(std::move(then)) {}
  void On(int32_t received) {
    // Replies of other ids pass by unnoticed. A second reply of the same id would run the callback
    // again and overwrite the snapshot.
    if (received == id && then) then();
  }
};

long RetentionsOf(const char* name) {
  platform::Analytics* analytics = platform::Analytics::Instance();
  // Without analytics the answer is -1 rather than 0, so "not available" differs from "none
  // recorded".
  if (!analytics) return -1;
  const auto& events = analytics->Events();
  return std::count(events.begin(), events.end(),
                    platform::Analytics::Event{platform::Analytics::Kind::Retention, name});
}

TEST_F(RunningClient, AFarmFinishedNowWhoseReplyLacksItsGemsLeavesTheGemsAsTheyWere) {
  // Set before the run starts; nullopt drops the gem field from the reply instead of giving it a
  // value.
  peers_->SetGameReplyFault(M_RpyUpdateFarm::MsgFieldNumber, M_RpyUpdateFarm::CashFieldNumber, std::nullopt);
  RunningDriver run;
  TMBFurnitureFarm* farm = nullptr;
  int32_t gemsBefore = -1, serverGemsBefore = -1;
  std::string gemsShownBefore, gemsShownAfter, totalsBefore, totalsAfter;
  int lastTap = -1;
  long finishNowBefore = -1, finishNowAfter = -1;
  // Read as the reply is handled: later replies (a quest step's) bring the server's gem total.
  AsHandled handled{M_RpyUpdateFarm::MsgFieldNumber, [&] {
                      gemsShownAfter = CounterShown(&TMBUINewGlobalPanel::gemDigits);
                      totalsAfter = HeldTotals();
                      finishNowAfter = RetentionsOf("farmFinishNow");
                    }};
  TMBGlobalEventRouter* router = nullptr;
  run.Add("the patch stands and the house is quiet", [&](int) {
    farm = OwnFarm(kFinishedPatch);
    // The counter must already be drawn, or the text shown before would be empty and the later
    // comparison would mean nothing.
    if (!farm || !farm->deployCollider() || !PopupsDone() ||
        CounterShown(&TMBUINewGlobalPanel::gemDigits).empty())
      return false;
    gemsBefore = HeldInfo().Cash();
    gemsShownBefore = CounterShown(&TMBUINewGlobalPanel::gemDigits);
    totalsBefore = HeldTotals();
    serverGemsBefore = nlohmann::json::parse(peers_->GameFarm(kFinishedPatch)).value("cash", -1);
    finishNowBefore = RetentionsOf("farmFinishNow");
    router = TMBGlobalBinder::instance()->router();
    // Registered after the baselines are read and before the first touch, so the farm reply cannot
    // slip past. The last step unregisters the same pair.
    router->evt_NetworkPacketReceived.Register({&handled, &AsHandled::On});
    LookAt(farm->object(), 1);
    return true;
  });
  run.Add("a touch on the patch opens its menu", [&](int frame) {
    TMBUIFarmMenu* menu = ShownFarmMenu();
    if (menu && menu->slotButtons.size() >= 2) {
      // The finger may still be down when the menu appears, so it is lifted before the step ends.
      TouchUp(3);
      return true;
    }
    if (lastTap >= 0 && frame == lastTap + 1) TouchUp(3);
    // Tries again if a tap had no effect: a tap at frame 100 is lifted at 101, and the next one
    // can come at 161 at the earliest.
    if (run.Since(frame) > 2 && frame - lastTap > 60 && TouchFarm(farm)) lastTap = frame;
    return false;
  });
  run.Add("the player ticks the working slot", [&](int frame) {
    TMBUIFarmMenu* menu = ShownFarmMenu();
    TMBUIFarmSlotButton* b = PatchSlot(menu, 0);
    if (!b || !b->UseCheckButton() || run.Since(frame) < 3) return false;
    return PressButton(b->CheckButton.get());
  });
  run.Add("and finishes it now", [&](int frame) {
    TMBUIFarmMenu* menu = ShownFarmMenu();
    // The panel object can exist while hidden, so the step waits until it is active in the
    // hierarchy before pressing.
    if (!menu || !menu->UseGemPanel || !menu->UseGemPanel->active_in_hierarchy() || run.Since(frame) < 2)
      return false;
    return PressButton(menu->ImmediateDoneButton());
  });
  run.Add("and confirms the price", [&](int frame) {
    TMBKilnUIMessageWindow* w = PriceQuestion();
    if (!w || !w->ConfirmControl() || run.Since(frame) < 3) return false;
    w->ConfirmControl()->Press();
    return true;
  });
  run.Add("the slot is done", [&](int) {
    // Both are needed: the finished slot shows that the farm changed, and the filled string shows
    // that the reply's handler has run.
    if (!farm->DoesExistRewardWorkDoneSlot() || totalsAfter.empty()) return false;
    router->evt_NetworkPacketReceived.UnRegister({&handled, &AsHandled::On});
    return true;
  });
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.failed.empty()) << run.failed;
  const int32_t serverGemsAfter = nlohmann::json::parse(peers_->GameFarm(kFinishedPatch)).value("cash", -1);
  EXPECT_LT(serverGemsAfter, serverGemsBefore) << "the server was paid";
  EXPECT_EQ(Received(*peers_, msgid::M_ReqUpdateFarm), 1u);
  EXPECT_EQ(totalsAfter, totalsBefore) << "the reply's missing gem total is no total of 0";
  // With 0 gems held, a missing total read as 0 would go unnoticed by the comparisons.
  EXPECT_GT(gemsBefore, 0);
  EXPECT_EQ(gemsShownAfter, gemsShownBefore);
  // Without analytics both counts are -1, and -1 is not -1 + 1, so this fails rather than passing
  // by accident.
  EXPECT_EQ(finishNowAfter, finishNowBefore + 1) << "one slot finished while producing";
}

// Over TCP: over HTTPS the realtime channel resumes a dropped stream by itself and the session stays.
TEST_F(RunningClient, AReconnectsLogInWithEveryTotalOutOfRangeLeavesTheTotalsAsTheyWere) {
  EventCount restored;
  RunningDriver run;
  std::string totalsBefore, totalsAfter, moneyShownBefore, moneyShownAfter, gemsShownBefore, gemsShownAfter;
  std::string totalsAtLogIn;
  bool dropped = false;
  // Read as the log-in is handled too: the later user-info check brings the server's totals anyway.
  AsHandled loggedIn{M_RpyLogin::MsgFieldNumber, [&] {
                       // The flag keeps out log-ins from before the drop, whose totals are not
                       // under test.
                       if (dropped) totalsAtLogIn = HeldTotals();
                     }};
  run.Add("the house is quiet", [&](int) {
    if (!PopupsDone() || CounterShown(&TMBUINewGlobalPanel::moneyDigits).empty() || !StartsAnswered(*peers_))
      return false;
    totalsBefore = HeldTotals();
    moneyShownBefore = CounterShown(&TMBUINewGlobalPanel::moneyDigits);
    gemsShownBefore = CounterShown(&TMBUINewGlobalPanel::gemDigits);
    TMBGlobalBinder::instance()->router()->evt_SessionRestored.Register({&restored, &EventCount::On});
    TMBGlobalBinder::instance()->router()->evt_NetworkPacketReceived.Register({&loggedIn, &AsHandled::On});
    // The faults are set after the baseline is taken, so they affect the next log-in reply. Six
    // totals become -5 and the level becomes 0.
    for (int32_t field :
         {M_RpyLogin::ExpFieldNumber, M_RpyLogin::MoneyFieldNumber, M_RpyLogin::DecoPointFieldNumber,
          M_RpyLogin::BellFieldNumber, M_RpyLogin::CashFieldNumber, M_RpyLogin::HeartFieldNumber})
      peers_->SetGameReplyFault(M_RpyLogin::MsgFieldNumber, field, -5);
    peers_->SetGameReplyFault(M_RpyLogin::MsgFieldNumber, M_RpyLogin::LevFieldNumber, 0);
    return true;
  });
  run.Add("the connection drops and comes back", [&](int) {
    // The step is polled until the session is back, so the flag makes sure the connection is
    // dropped once and not on each poll.
    if (!dropped) {
      peers_->DropGameConnections();
      dropped = true;
    }
    TMBControllerLoading* loading = TMBControllerLoading::instance();
    // The restored event alone is not enough: the loading controller must also have left both its
    // reconnecting and its restoring state.
    return restored.n > 0 && loading && !loading->Reconnecting() && !loading->SessionRestoring();
  });
  run.Add("the house is shown again", [&](int frame) {
    // Leaves some frames for the panel to redraw, so a wrong total would have time to reach the
    // counters.
    if (run.Since(frame) < 30) return false;
    totalsAfter = HeldTotals();
    moneyShownAfter = CounterShown(&TMBUINewGlobalPanel::moneyDigits);
    gemsShownAfter = CounterShown(&TMBUINewGlobalPanel::gemDigits);
    TMBGlobalBinder::instance()->router()->evt_SessionRestored.UnRegister({&restored, &EventCount::On});
    TMBGlobalBinder::instance()->router()->evt_NetworkPacketReceived.UnRegister({&loggedIn, &AsHandled::On});
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); }, false);
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.failed.empty()) << run.failed;
  EXPECT_GE(report.reconnects, 1);
  // One log-in from the start and one after the drop; a third would mean a further reconnect.
  EXPECT_EQ(Received(*peers_, msgid::M_ReqLogin), 2u) << "logged in again";
  // The snapshot starts empty, so this also fails if no log-in reply was handled after the drop.
  EXPECT_EQ(totalsAtLogIn, totalsBefore) << "no total no player can hold is taken";
  EXPECT_EQ(totalsAfter, totalsBefore);
  EXPECT_EQ(moneyShownAfter, moneyShownBefore);
  EXPECT_EQ(gemsShownAfter, gemsShownBefore);
}

}  // namespace
}  // namespace tmb::app::testing
