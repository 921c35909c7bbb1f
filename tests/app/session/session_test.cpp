// The session once the house stands, through the running client after the real start-up: the game
// server, a process of its own, is told from here what to do to the connection.

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "engine/application.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "protocol/front/network.h"
#include "protocol/front/reconnect.h"
#include "tests/app/support/running_client.h"
#include "tools/game_server/sample_world.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::app::testing {
namespace {

using Clock = std::chrono::steady_clock;

struct SessionSeen : TMBSubscriber {
  int started = 0, succeeded = 0, failed = 0, restored = 0, itemsRestored = 0;
  void Started() { ++started; }
  void Done(bool ok) { ++(ok ? succeeded : failed); }
  void Restored() { ++restored; }
  void ItemsRestored() { ++itemsRestored; }
  void Follow(TMBGlobalEventRouter& r, bool on) {
    if (on) {
      r.evt_ReconnectStarted.Register({this, &SessionSeen::Started});
      r.evt_ReconnectDone.Register({this, &SessionSeen::Done});
      r.evt_SessionRestored.Register({this, &SessionSeen::Restored});
      r.evt_ItemListRestored.Register({this, &SessionSeen::ItemsRestored});
    } else {
      r.evt_ReconnectStarted.UnRegister({this, &SessionSeen::Started});
      r.evt_ReconnectDone.UnRegister({this, &SessionSeen::Done});
      r.evt_SessionRestored.UnRegister({this, &SessionSeen::Restored});
      r.evt_ItemListRestored.UnRegister({this, &SessionSeen::ItemsRestored});
    }
  }
};

class Session : public RunningClient, public ::testing::WithParamInterface<bool> {};

// The server drops the connection once the house is built: the game scene's reconnect controller
// connects again, the log-in follows, and the restore refills the lists (the items, emptied here
// before the drop, come back whole). Over TCP: over HTTPS the realtime channel resumes a dropped
// stream by itself and the session stays.
TEST_F(Session, AConnectionDroppedAfterTheHouseReconnectsAndRestoresTheLists) {
  SessionSeen seen;
  TMBGlobalEventRouter* router = nullptr;
  TMBNetwork* front = nullptr;
  int logins = 0, loginHandler = 0;
  bool reconnectController = false, dropped = false;
  Clock::time_point droppedAt;
  std::string failed;
  const RoadReport report = Run(
      [&](int frame) {
        TMBGlobalBinder* b = TMBGlobalBinder::instance();
        if (frame == 0) {
          engine::Runtime* rt = engine::Runtime::Current();
          reconnectController = rt && rt->FindObjectOfType<TMBControllerReconnect>();
          if (!reconnectController) return false;
          router = b->router();
          front = b->Network();
          seen.Follow(*router, true);
          loginHandler =
              front->LoginCallback.Add([&](TMBNetwork*, int32_t, int64_t, const std::string&) { ++logins; });
          return true;
        }
        if (!dropped) {
          // Wait for the connection to settle into the house before cutting it.
          if (!front->Connected()) return true;
          TMBGameContextBinder::instance()->inventory()->ClearItems();
          peers_->DropGameConnections();
          dropped = true;
          droppedAt = Clock::now();
          return true;
        }
        const bool done = seen.succeeded == 1 && seen.restored >= 1 && logins >= 1 && front->Connected();
        if (done || seen.failed > 0 || Clock::now() - droppedAt > std::chrono::seconds(60)) {
          if (!done) failed = "no reconnect within 60 s of the drop";
          front->LoginCallback.Remove(loginHandler);
          seen.Follow(*router, false);
          return false;
        }
        return true;
      },
      false);
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(reconnectController) << "the game scene carries no reconnect controller";
  ASSERT_TRUE(dropped);
  EXPECT_TRUE(failed.empty()) << failed << "\n" << Steps(report);
  EXPECT_EQ(seen.started, 1) << Steps(report);
  EXPECT_EQ(seen.succeeded, 1);
  EXPECT_EQ(seen.failed, 0);
  EXPECT_EQ(logins, 1) << "one log-in after the reconnect";
  EXPECT_EQ(seen.itemsRestored, 1);
  EXPECT_EQ(report.house.items, static_cast<int>(loopback::SampleWorld{}.Expect().items))
      << "the restore brought the item list back";
  EXPECT_TRUE(report.popups.empty()) << report.popups.front();
  EXPECT_TRUE(report.error.empty()) << report.error;
}

// The game server goes down once the house is built and the player comes back from the background:
// the heart check finds no server, the reconnect fails and the reconnect window opens, holding off new
// attempts; once the server is back, the window's confirm reconnects, logs in and restores.
TEST_P(Session, AServerDownAfterTheHouseOpensTheReconnectWindowWhoseRetryWinsItBack) {
  SessionSeen seen;
  TMBGlobalEventRouter* router = nullptr;
  TMBNetwork* front = nullptr;
  enum { kill, waitWindow, retry, waitBack, done } phase = kill;
  int startedWhileOpen = 0, framesOpen = 0, failedAtConfirm = 0, retries = 0;
  Clock::time_point since;
  std::string failed;
  auto window = [] { return engine::Runtime::Current()->FindObjectOfType<TMBUIWindowReconnect>(); };
  const RoadReport report = Run(
      [&](int frame) {
        TMBGlobalBinder* b = TMBGlobalBinder::instance();
        if (frame == 0) {
          router = b->router();
          front = b->Network();
          seen.Follow(*router, true);
        }
        if (Clock::now() - since > std::chrono::seconds(90) && phase != kill) {
          failed =
              "stuck in phase " + std::to_string(phase) + " after " + std::to_string(retries) + " retries";
          phase = done;
        }
        switch (phase) {
          case kill:
            if (!front->Connected()) return true;
            peers_->KillGame();
            // Back from the background: the reachability check asks the server for its heart.
            engine::Application::SetPaused(true);
            engine::Application::SetPaused(false);
            since = Clock::now();
            phase = waitWindow;
            return true;
          case waitWindow:
            if (seen.failed == 0 || !window() || !window()->object().active_in_hierarchy()) return true;
            startedWhileOpen = seen.started;
            phase = retry;
            return true;
          case retry:
            // However many frames pass with the window open, no new attempt starts.
            if (++framesOpen < 30) return true;
            if (seen.started != startedWhileOpen) failed = "an attempt started while the window was open";
            peers_->StartGameAgain();
            failedAtConfirm = seen.failed;
            window()->Confirm();
            since = Clock::now();
            phase = waitBack;
            return true;
          case waitBack:
            // An attempt that runs out of time on a loaded machine reopens the window; the player
            // retries again, as often as it takes within the deadline.
            if (seen.failed > failedAtConfirm && window() && window()->object().active_in_hierarchy()) {
              failedAtConfirm = seen.failed;
              ++retries;
              window()->Confirm();
              return true;
            }
            if (seen.succeeded == 0 || seen.restored == 0 || !front->Connected()) return true;
            phase = done;
            [[fallthrough]];
          case done:
            seen.Follow(*router, false);
            return false;
        }
        return false;
      },
      GetParam());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_TRUE(failed.empty()) << failed << "\n" << Steps(report);
  EXPECT_GE(seen.failed, 1);
  EXPECT_EQ(seen.succeeded, 1);
  EXPECT_GE(seen.restored, 1);
  EXPECT_EQ(report.house.items, static_cast<int>(loopback::SampleWorld{}.Expect().items));
  EXPECT_TRUE(report.error.empty()) << report.error;
}

// A duplicate-session notice from the server once the house is built: the popup says why, its OK
// quits, and the reconnect controller no longer follows the log-in (the session is gone for good).
TEST_F(Session, ADuplicateSessionPushQuitsThroughItsPopup) {
  bool pushed = false;
  const RoadReport report = Run(
      [&](int) {
        if (!pushed) {
          peers_->PushDuplicateSession();
          pushed = true;
        }
        return true;  // the popup ends the road
      },
      false);
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(pushed);
  const std::string want = TMBLocalization::Get("@GlobalPopupTitle") + " / " +
                           TMBLocalization::Get("@NetworkError_DuplicateSession");
  ASSERT_EQ(report.popups.size(), 1u) << Steps(report);
  EXPECT_EQ(report.popups[0], want);
  EXPECT_TRUE(report.quit) << "the popup's OK quits";
}

// The player deletes the account: the server confirms, the device forgets it (no user id, no stored
// account record) and the popup's OK quits.
TEST_F(Session, DeletingTheAccountForgetsItAndQuitsThroughThePopup) {
  bool asked = false;
  std::string userBefore;
  const RoadReport report = Run(
      [&](int) {
        if (!asked) {
          userBefore = engine::Settings::Game().GetString("USERID", "");
          TMBGlobalBinder::instance()->Network()->ReqDeleteMe();
          asked = true;
        }
        return true;
      },
      false);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_FALSE(userBefore.empty());
  const std::string want =
      TMBLocalization::Get("@GlobalPopupTitle") + " / " + TMBLocalization::Get("@DeleteAccountDoneMessage");
  ASSERT_EQ(report.popups.size(), 1u) << Steps(report);
  EXPECT_EQ(report.popups[0], want);
  EXPECT_TRUE(report.quit);
  std::ifstream stored(dir_ / "settings.json");
  const std::string settings((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(settings.empty());
  EXPECT_EQ(settings.find("\"USERID\""), std::string::npos) << "the user id outlived the account";
  EXPECT_EQ(settings.find("\"AGUID\""), std::string::npos);
}

struct IdleSeen : TMBSubscriber {
  int entered = 0, exited = 0;
  void Enter() { ++entered; }
  void Exit() { ++exited; }
};

// Nothing touched for the idle time once the house is built: the idle events hide the interface;
// the next touch brings it back (one exit, after the one enter).
TEST_F(Session, TheHouseLeftUntouchedGoesIdleAndATouchEndsIt) {
  IdleSeen seen;
  TMBGlobalEventRouter* router = nullptr;
  enum { wait, touch, lift, settle, done } phase = wait;
  Clock::time_point since;
  std::string failed;
  const RoadReport report = Run(
      [&](int frame) {
        if (frame == 0) {
          router = TMBGlobalBinder::instance()->router();
          router->evt_IdleEnter.Register({&seen, &IdleSeen::Enter});
          router->evt_IdleExit.Register({&seen, &IdleSeen::Exit});
          since = Clock::now();
        }
        // Ten seconds of game time without a touch, and a margin for a busy machine.
        if (Clock::now() - since > std::chrono::seconds(60)) {
          failed = "stuck in phase " + std::to_string(phase);
          phase = done;
        }
        switch (phase) {
          case wait:
            if (seen.exited > 0) failed = "an idle exit came before any enter";
            if (seen.entered == 0) return failed.empty();
            phase = touch;
            return true;
          case touch:
            engine::Input::TouchBegin(0, {540, 1170});
            phase = lift;
            return true;
          case lift:
            engine::Input::TouchEnd(0);
            since = Clock::now();
            phase = settle;
            return true;
          case settle:
            if (seen.exited == 0) return true;
            phase = done;
            [[fallthrough]];
          case done:
            router->evt_IdleEnter.UnRegister({&seen, &IdleSeen::Enter});
            router->evt_IdleExit.UnRegister({&seen, &IdleSeen::Exit});
            return false;
        }
        return false;
      },
      false);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_TRUE(failed.empty()) << failed;
  EXPECT_EQ(seen.entered, 1);
  EXPECT_EQ(seen.exited, 1);
}

INSTANTIATE_TEST_SUITE_P(Transports, Session, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "https" : "tcp"; });

}  // namespace
}  // namespace tmb::app::testing
