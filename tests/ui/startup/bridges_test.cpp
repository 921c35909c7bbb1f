/*
 * Checks the start-up bridges between the game and its platform: reading and delivering message
 * box answers, push registration remembered in the game settings, recovery of a connection lost
 * during the intro, and the bundle order and connect time of the log-in. Outside effects are
 * replaced by lambdas that count or record calls, and time is passed in as seconds, so no test
 * waits on a real clock or server. The bridge tests share a fixture that installs a settings file
 * of its own and takes it away again. Connection events are produced by calling the callback lists
 * of a fake network content directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "net/front/network_service.h"
#include "platform/message_box.h"
#include "ui/startup/intro_network_handler.h"
#include "ui/startup/login_controller.h"
#include "ui/startup/native_bridges.h"
#include "ui/startup/patch_controller.h"

namespace tmb {
namespace {

// An answer is two numbers on lines of their own, the box type first and the result second. The
// cases accept 0, 1 and 2 and refuse type 3, type -1 and result 3. A missing second number refuses
// the whole answer, while a further line after the two numbers is ignored.
TEST(MessageBoxAnswer, ParsesOnlyDefinedTypeAndResult) {
  struct Case {
    const char* text;
    bool ok;
    int type, result;
  };
  const std::vector<Case> cases = {
      {"2\n0", true, 2, 0},  {"0\n2", true, 0, 2},  {"1\n1\nextra", true, 1, 1}, {"2", false, 0, 0},
      {"2\n", false, 0, 0},  {"3\n0", false, 0, 0}, {"2\n3", false, 0, 0},       {"-1\n0", false, 0, 0},
      {"x\n0", false, 0, 0}, {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    auto a = ParseMessageBoxAnswer(c.text);
    ASSERT_EQ(a.has_value(), c.ok) << c.text;
    // The refused cases carry 0, 0 as filler, so the pair is compared only when parsing gave a
    // value.
    if (a) {
      EXPECT_EQ(*a, std::make_pair(c.type, c.result)) << c.text;
    }
  }
}

// The installed settings and the Notification instance are shared by the whole process, so state
// left by one test would show up in the next. SetUp therefore starts from an absent settings file
// and a reset Notification, and TearDown detaches both.
class BridgeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time off each other's
    // file.
    path =
        std::filesystem::temp_directory_path() / ("tmb_bridge_" + std::to_string(::getpid()) + ".settings");
    // Process ids are reused, and a file left by an earlier run could hold a registration that
    // would spoil the first-start test.
    std::filesystem::remove(path);
    engine::Settings::InstallGame(std::make_unique<engine::Settings>(path));
    engine::Application::SetPlatform(engine::Platform::kAndroid);
    Notification::Instance().ResetForTesting();
    Notification::Instance().pluginCall = [this](const std::string& m) { calls.push_back(m); };
  }
  void TearDown() override {
    // The hook captures this fixture, while the Notification instance lives on after it, so the
    // hook has to go before the fixture does.
    Notification::Instance().pluginCall = nullptr;
    // The settings are let go before their file is removed, so the file is no longer in use when
    // it is deleted.
    engine::Settings::InstallGame(nullptr);
    std::filesystem::remove(path);
  }
  engine::Runtime rt;
  std::filesystem::path path;
  std::vector<std::string> calls;
};

TEST_F(BridgeFixture, FirstStartRegistersAndRemembers) {
  auto& n = Notification::Instance();
  EXPECT_FALSE(n.Registered());
  n.Initialize();
  // A repeated Initialize must send nothing: the comparison below is with the whole list and
  // allows a single call.
  n.Initialize();
  EXPECT_EQ(calls, std::vector<std::string>{"registerForRemoteNotification"});
  EXPECT_TRUE(n.Registered());
  n.Unregister();
  // The refusal is kept in the settings as well as sent to the plugin, so a later start can find
  // it.
  EXPECT_EQ(engine::Settings::Game().GetInt(Notification::NOTIFICATION_REGISTERED), 0);
  EXPECT_EQ(calls.back(), "unregisterForRemoteNotifications");
}

// A stored 0 is not the same as no stored value: with nothing stored Initialize registers, with 0
// it unregisters. A stored 1 does not count as registered until Initialize has run, so Register
// before it still sends its call.
TEST_F(BridgeFixture, StoredRefusalUnregistersAndRegisterBeforeInitializeRegistersAgain) {
  auto& n = Notification::Instance();
  engine::Settings::Game().SetInt(Notification::NOTIFICATION_REGISTERED, 1);
  n.Register();  // not Registered before Initialize
  EXPECT_EQ(calls, std::vector<std::string>{"registerForRemoteNotification"});
  engine::Settings::Game().SetInt(Notification::NOTIFICATION_REGISTERED, 0);
  n.Initialize();
  EXPECT_EQ(calls.back(), "unregisterForRemoteNotifications");
  EXPECT_FALSE(n.Registered());
  n.Register();
  EXPECT_TRUE(n.Registered());
}

// Stands in for the network content. The tests use its callback lists; DispatchMessage is
// overridden to accept whatever it gets and takes no part in them.
struct FakeContent : NetworkServiceContentBase {
  bool DispatchMessage(int32_t, std::span<const uint8_t>, int32_t, int32_t) override { return true; }
};

// This handler has neither a router nor a reconnect action, so the first failure leads straight to
// the box. The second failure must not stack another one: after one answer no box is left to take
// the next.
TEST_F(BridgeFixture, IntroConnectionFailuresShowOneBoxWhoseAnswerQuitsOnce) {
  FakeContent content;
  int quits = 0;
  {
    // The inner scope ends the handler before the last disconnect, so the lines after it test a
    // content that outlives its handler.
    TMBIntroNetworkCallbackHandler handler(&content);
    handler.quit = [&] { ++quits; };
    content.ConnectFailCallback.Call(&content);
    content.DisconnectCallback.Call(&content);
    auto* box = platform::MessageBox::Instance();
    ASSERT_TRUE(box->ShownBox());
    EXPECT_EQ(box->ShownBox()->type, platform::MessageBox::TYPE_OK);
    EXPECT_EQ(box->ShownBox()->message, "@LoginFailedContents");
    EXPECT_EQ(box->ShownBox()->title, "@ErrorHeader");
    EXPECT_TRUE(DeliverMessageBoxAnswer("2\n0"));
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(DeliverMessageBoxAnswer("2\n0")) << "the box is closed";
  }
  // Destroyed: later failures do nothing.
  content.DisconnectCallback.Call(&content);
  // The handler has to leave the callback lists when it is destroyed, or this disconnect would
  // have called into a dead object.
  EXPECT_FALSE(platform::MessageBox::Instance()->ShownBox());
  EXPECT_EQ(quits, 1);
}

// A connection lost while the sync or the log-in waits is won back: the loss announces a reconnect
// and starts one; a failed connect tries again a second later; the connect ends the recovery. Only
// when every attempt of the intro has failed does the quitting box come.
TEST_F(BridgeFixture, IntroConnectionLostIsWonBackBeforeTheBoxComes) {
  // Done's flag is split into two counts, so a recovery that failed cannot pass for one that
  // succeeded.
  struct Seen : TMBSubscriber {
    int started = 0, won = 0, lost = 0;
    void Started() { ++started; }
    void Done(bool ok) { ++(ok ? won : lost); }
  } seen;
  TMBGlobalEventRouter router;
  router.evt_ReconnectStarted.Register({&seen, &Seen::Started});
  router.evt_ReconnectDone.Register({&seen, &Seen::Done});
  FakeContent content;
  TMBIntroNetworkCallbackHandler handler(&content, &router);
  int reconnects = 0, quits = 0;
  // The comma expression counts the attempt and then returns true to the handler.
  handler.reconnect = [&] { return ++reconnects, true; };
  handler.quit = [&] { ++quits; };
  auto* box = platform::MessageBox::Instance();

  // The disconnect callback carries no time, so this Update gives the handler the moment from
  // which it counts. The connect then fails at 100.0, which puts the next attempt at 101.0: 100.5
  // is too early.
  handler.Update(100.0);
  content.DisconnectCallback.Call(&content);
  EXPECT_EQ(seen.started, 1);
  EXPECT_EQ(reconnects, 1);
  EXPECT_TRUE(handler.Recovering());
  content.ConnectFailCallback.Call(&content);  // the server is still down
  handler.Update(100.5);
  EXPECT_EQ(reconnects, 1) << "the next attempt waits its second";
  handler.Update(101.0);
  EXPECT_EQ(reconnects, 2);
  EXPECT_FALSE(box->ShownBox());
  content.ConnectCallback.Call(&content);
  EXPECT_FALSE(handler.Recovering());
  EXPECT_EQ(seen.won, 1);
  EXPECT_EQ(seen.started, 1) << "one reconnect, however many attempts";

  // Lost again, and the server never comes back: the attempts left run out, then the box.
  content.DisconnectCallback.Call(&content);
  // The two attempts used before the successful connect still count, so this loss starts the third
  // at 101. Each pass fails the running attempt and moves on a second: attempt 10 starts at 108,
  // and its failure ends the recovery. The limit of 200 stops the loop if the recovery never ends.
  double now = 101.0;
  while (handler.Recovering() && now < 200) {
    content.ConnectFailCallback.Call(&content);
    handler.Update(now += 1.0);
  }
  EXPECT_EQ(reconnects, 10) << "ten attempts in all over the intro";
  ASSERT_TRUE(box->ShownBox());
  EXPECT_EQ(box->ShownBox()->message, "@LoginFailedContents");
  EXPECT_TRUE(DeliverMessageBoxAnswer("2\n0"));
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(seen.lost, 0) << "the reconnect window is not opened over the intro's box";
  router.evt_ReconnectStarted.UnRegister({&seen, &Seen::Started});
  router.evt_ReconnectDone.UnRegister({&seen, &Seen::Done});
}

// A reconnect that neither connects nor fails is given up after its limit and the next attempt follows
// a second later; a server that never answers brings the box after the ten attempts, within the
// policy's bound on the whole wait.
TEST_F(BridgeFixture, IntroReconnectsThatHangAreGivenUpAndTheWholeWaitIsBounded) {
  TMBGlobalEventRouter router;
  FakeContent content;
  TMBIntroNetworkCallbackHandler handler(&content, &router);
  int reconnects = 0, abandons = 0, quits = 0;
  handler.reconnect = [&] { return ++reconnects, true; };
  // The front reports a connect it gave up as a failed one.
  handler.abandon = [&] {
    ++abandons;
    content.ConnectFailCallback.Call(&content);
  };
  handler.quit = [&] { ++quits; };
  auto* box = platform::MessageBox::Instance();
  // The limits are read from the handler's own policy, so the checks below follow it if its values
  // change.
  const TMBReconnectPolicy& policy = handler.Attempts().policy();

  const double lost = 100.0;
  handler.Update(lost);
  content.DisconnectCallback.Call(&content);
  ASSERT_EQ(reconnects, 1);
  // The limit is tested from both sides: a tenth of a second before it the attempt still runs, and
  // exactly at it the attempt is given up.
  handler.Update(lost + policy.attemptSeconds - 0.1);
  EXPECT_EQ(abandons, 0) << "still within its limit";
  handler.Update(lost + policy.attemptSeconds);
  EXPECT_EQ(abandons, 1);
  EXPECT_EQ(reconnects, 1) << "the next attempt waits its second";
  EXPECT_TRUE(handler.Recovering());
  // The first attempt has just been given up, and the loop goes on from there in quarter seconds
  // until the box comes. It stops 1000 seconds after the loss at the latest, so a box that never
  // comes fails the test instead of hanging it.
  double now = lost + policy.attemptSeconds;
  while (!box->ShownBox() && now < lost + 1000) handler.Update(now += 0.25);
  ASSERT_TRUE(box->ShownBox());
  EXPECT_EQ(reconnects, 10);
  EXPECT_EQ(abandons, 10);
  // Time moves in steps of 0.25, so the box can be seen up to one step later than the moment it
  // was due.
  EXPECT_LE(now - lost, policy.TotalSeconds() + 0.25) << "the whole wait is bounded";
  EXPECT_GE(now - lost, policy.TotalSeconds() - 0.25);
  EXPECT_FALSE(handler.Recovering());
  EXPECT_TRUE(DeliverMessageBoxAnswer("2\n0"));
  EXPECT_EQ(quits, 1);
}

// With a null second argument there are no bundles to load, and the connect happens inside the
// firing of the event, without a Start or an Update.
TEST(LoginController, WithoutBundlesConnectsOnPatchCompleted) {
  TMBGlobalEventRouter router;
  TMBControllerKakao login(&router, nullptr);
  int connects = 0;
  login.connect = [&] { ++connects; };
  router.evt_PatchCompleted.Fire();
  EXPECT_EQ(connects, 1);
}

// The atlas names come from the given names, in their order there, and go first. The rest is a
// fixed list that is not filtered by those names: Furniture is listed though it was not given, and
// the given Etc is left out.
TEST(LoginController, StartUpBundleOrder) {
  const std::vector<std::string> names = {"Tree", "UI_Atlas_Icon_01", "Etc", "UI_Atlas_Icon_02"};
  auto all = TMBControllerKakao::StartUpBundles(names, true, false);
  const std::vector<std::string> want = {
      "UI_Atlas_Icon_01", "UI_Atlas_Icon_02",     "Sounds_sfx",        "Tree",       "Prefabs_Tree",
      "Furniture",        "Prefabs_Furniture",    "Prefabs_FX_Cat",    "Cat_BG_Acc", "Prefabs_Cat_BG_Acc",
      "Prefabs_Etc",      "Cat_Anim_Anim_Common", "Cat_Anim_Anim_Idle"};
  EXPECT_EQ(all, want);
  // With no names and the two flags swapped the list still is not empty, and the background music
  // comes first.
  EXPECT_EQ(TMBControllerKakao::StartUpBundles({}, false, true)[0], "Sounds_bgm_TMB_BGM1");
}

// The connect waits for the friends and for five seconds after Start, whichever is later. Friends
// at 2 connect at 5; friends at 6 connect at once, and the updates after that must not connect a
// second time.
TEST(LoginController, FriendsBeforeTheWaitTimeDelayTheConnect) {
  struct Case {
    double friendsAt;
    double connectAt;
  };
  for (const Case c : {Case{2, 5}, Case{6, 6}}) {
    TMBControllerKakao login(nullptr, nullptr);
    int connects = 0;
    login.connect = [&] { ++connects; };
    login.Start(0);
    login.onFriendsComplete(c.friendsAt);
    EXPECT_EQ(connects, c.friendsAt >= 5 ? 1 : 0);
    login.Update(c.connectAt - 0.1);
    EXPECT_EQ(connects, c.friendsAt >= 5 ? 1 : 0);
    login.Update(c.connectAt);
    EXPECT_EQ(connects, 1) << c.friendsAt;
  }
}

}  // namespace
}  // namespace tmb
