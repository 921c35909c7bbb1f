// The network front without a server: connection states, server time, the log-in roads, server
// notices, the echo, the house lists and the reconnect timers, all on a set clock.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <map>
#include <optional>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ok_procedure.h"
#include "core/options.h"
#include "core/push.h"
#include "core/seam_registry.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/settings.h"
#include "enums/common.tmb.h"
#include "net/echo.tmb.h"
#include "net/login.tmb.h"
#include "net/server.tmb.h"
#include "platform/message_box.h"
#include "protocol/front/network.h"
#include "protocol/front/reconnect.h"
#include "protocol/front/redact.h"
#include "protocol/house.tmb.h"
#include "protocol/profile.tmb.h"
#include "tests/support/dispatch.h"
#include "tests/support/wait.h"

namespace tmb {
namespace {

using LoginResult = M_RpyLogin::Types::Result;

// Lifts the connection handlers to public, so a test can feed the front a connect, a failed
// connect or a disconnect by hand, with nullptr where no service is involved. The inherited
// constructors let SetUp build it through the same nullptr argument as the base class.
class TestFront : public TMBNetwork {
 public:
  using TMBNetwork::OnConnect;
  using TMBNetwork::OnConnectFail;
  using TMBNetwork::OnDisconnect;
  using TMBNetwork::TMBNetwork;
};

// Stands in for the game state behind the front and keeps what it is handed. Calls whose order
// matters go into one list, calls; the rest land in typed fields the tests compare. The tables it
// answers from, such as furnitureTypes, farms and piles, start empty, so a test fills those it
// needs before it dispatches a message.
struct RecordingState : TMBNetworkState {
  std::vector<std::string> calls;
  int32_t level = 1;
  int64_t sceneAguid = 0;
  int32_t attendance = 0;
  // Empty until the first ApplyBalances, which is how a test tells that a refused reply applied
  // nothing from one that applied a record with absent fields.
  std::optional<TMBBalanceRecord> balances;
  std::map<int32_t, int32_t> furnitureTypes;  // furniture id -> type
  std::vector<TMBFurniturePropertyPtr> furniture, inventory;
  std::vector<Room> rooms;
  std::map<int64_t, TMBFurniturePropertyPtr> farms;  // farms held before a restore
  std::vector<TMBItemRecord> items;

  // Fill and restore leave different words in calls, so a test can tell which of the two log-in
  // roads was taken: the first log-in, or one made while already logged in.
  void FillLogin(const TMBLoginRecord& r) override { calls.push_back("fill " + r.kakaoid); }
  void RestoreLogin(const TMBLoginRecord& r) override { calls.push_back("restore " + r.kakaoid); }
  void SetAttendanceEventId(int32_t id) override { attendance = id; }
  int32_t DisplayLevel() const override { return level; }
  int64_t SceneAguid() const override { return sceneAguid; }
  // A zero keeps the aguid held but is still recorded. With 42 held, a call with 0 leaves 42 and
  // adds "scene 0" to calls.
  void InitializeScene(int64_t a) override {
    if (a != 0) sceneAguid = a;
    calls.push_back("scene " + std::to_string(a));
  }
  void ApplyBalances(const TMBBalanceRecord& b) override { balances = b; }
  void ClearMail() override { calls.push_back("clear mail"); }
  void ClearVisitorBook() override { calls.push_back("clear visitor book"); }
  void AddRoom(const Room& r) override { rooms.push_back(r); }
  // An id missing from the map answers nullopt instead of a default type, because 0 is itself a
  // type in use here (furniture 3000001).
  std::optional<int32_t> FurnitureType(int32_t id) const override {
    auto it = furnitureTypes.find(id);
    return it == furnitureTypes.end() ? std::nullopt : std::optional<int32_t>(it->second);
  }
  // One id alone counts as a desire entry, so 8000002, of the same type 3, can show what happens
  // to an entry that is not one.
  bool IsDesireEntry(int32_t id) const override { return id == 8000001; }
  // Hands back the very pointer it was given. AddFurnitureToInventory depends on that, since it
  // recognises a piece by its address.
  TMBFurniturePropertyPtr AddFurniture(const TMBFurniturePropertyPtr& f) override {
    furniture.push_back(f);
    return f;
  }
  // The front passes a plain reference, so the owning pointer is looked up among the pieces added
  // before. A piece that never went through AddFurniture matches nothing and is silently left out
  // of inventory.
  void AddFurnitureToInventory(TMBFurnitureProperty& f) override {
    for (const auto& held : furniture)
      if (held.get() == &f) inventory.push_back(held);
  }
  // Answers for farms alone: a guid held in farms still yields null when another type is asked
  // for.
  TMBFurniturePropertyPtr GetFurnitureProperty(int64_t g, int32_t type) const override {
    auto it = farms.find(g);
    return type == FURNITURE_TYPE_FARM && it != farms.end() ? it->second : nullptr;
  }
  std::map<int64_t, int32_t> piles;  // item guid -> count held
  // The tables hold no item 0.
  bool KnowsItem(int32_t id) const override { return id != 999 && id != 0; }
  // An absent pile answers nullopt, which differs from a pile held with a count of 0.
  std::optional<int32_t> ItemCount(int64_t g) const override {
    auto it = piles.find(g);
    return it == piles.end() ? std::nullopt : std::optional<int32_t>(it->second);
  }
  // Replaces the list held, so items shows the latest message and does not add up over several.
  void UpdateItems(const std::vector<TMBItemRecord>& i, int32_t) override { items = i; }
};

// Collects the router's events as short lines in the order they arrive. The fixture's log-in
// callback and session restore write into the same list, so one comparison checks the order across
// events and callbacks alike.
struct Spy : TMBSubscriber {
  std::vector<std::string> lines;
  std::vector<std::tuple<std::string, std::string, bool>> popups;
  // Keeps the OK procedure alive after the call, so that a test can press the button later through
  // lastOk. The flag is stored with title and body because the tests compare all three as one
  // tuple.
  void Popup(const std::string& t, const std::string& b, const std::shared_ptr<TMBUIOKProcedure>& ok,
             bool positive) {
    popups.emplace_back(t, b, positive);
    lastOk = ok;
  }
  // Belongs to the newest popup. Tests that expect a fresh popup set it to null first; otherwise a
  // procedure left from an earlier one would pass for it.
  std::shared_ptr<TMBUIOKProcedure> lastOk;
  void Edit() { lines.push_back("edit profile"); }
  void LoadGameScene() { lines.push_back("load game scene"); }
  void Dup() { lines.push_back("duplicated"); }
  void SceneData() { lines.push_back("scene data"); }
  void Echo() { lines.push_back("echo"); }
  void Done(bool ok) { lines.push_back(std::string("reconnect done ") + (ok ? "true" : "false")); }
  void Started() { lines.push_back("reconnect started"); }
  void Hide() { lines.push_back("loading hide"); }
  void Show(bool) { lines.push_back("loading show"); }
  void FurnitureEnded() { lines.push_back("furniture ended"); }
  void FurnitureRestored() { lines.push_back("furniture restored"); }
  void ItemsRestored() { lines.push_back("items restored"); }
  void ItemsEnded() { lines.push_back("items ended"); }
};

// Builds a whole binder with a TestFront inside, on a clock and a settings file of its own, and
// tears it down after each test. Tests send replies in through DispatchTo or call the handlers
// directly, then read the outcome from front_, state_ and spy_.
class NetworkFront : public ::testing::Test {
 protected:
  // The order matters: old singletons and seams are dropped first, then clock, settings and the
  // front's factory are in place, and the binder is fetched after that. The recorders are attached
  // last, to the objects just built.
  void SetUp() override {
    engine::Application::Reset();
    TMBClock::Reset();
    // Reads now_ at each call, so a test moves time by assigning to the field. The lambda holds
    // the fixture's address, which is why TearDown resets the clock before the fixture is gone.
    TMBClock::SetSystemTimeSource([this] { return now_; });
    // With no table loaded a text comes out as its key behind an "@", for example
    // "@GlobalPopupTitle". Many expectations below lean on this; the tests that need filled-in
    // texts load a table themselves.
    TMBLocalization::Clear();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBServerPush::ResetSingletonForTesting();
    TMBControllerNetReachability::ResetSingletonForTesting();
    platform::MessageBox::ForgetInstanceForTesting();
    // The process id in the name keeps test processes running side by side from sharing one
    // settings file. TearDown removes the directory, so each test starts with no saved keys.
    dir_ = std::filesystem::temp_directory_path() / ("front_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    engine::Settings::InstallGame(std::make_unique<engine::Settings>(dir_ / "settings.json"));
    TMBSeamRegistry::Clear("TMBGlobalBinder.");
    // Has to be filled before the binder builds its network, or the front would not be a
    // TestFront.
    TMBGlobalBinder::network.Fill([](TMBGlobalBinder&) { return std::make_shared<TestFront>(nullptr); });
    binder_ = TMBGlobalBinder::instance();
    // An unchecked cast: it holds because the factory filled above makes a TestFront.
    front_ = static_cast<TestFront*>(binder_->Network());
    state_ = std::make_shared<RecordingState>();
    front_->state = state_;
    // Removes the front's own seam answers so that each test starts from the defaults, then fills
    // the session restore with one that merely leaves a line. Returning true stands for a restore
    // that began.
    TMBSeamRegistry::Clear("TMBNetwork.");
    TMBNetwork::sessionRestore.Fill([this](const MsgPtr<M_RpyLogin>&) {
      spy_.lines.push_back("session restore");
      return true;
    });
    // Added here, ahead of listeners that join later such as the reconnect controller, so its line
    // comes before theirs when LoginCallback fires.
    front_->LoginCallback.Add([this](TMBNetwork*, int32_t r, int64_t, const std::string&) {
      spy_.lines.push_back("login callback " + std::to_string(r));
    });
    auto* r = binder_->router();
    r->evt_NotifyPopupShow.Register({&spy_, &Spy::Popup});
    r->evt_EditInitialUserProfile.Register({&spy_, &Spy::Edit});
    r->evt_GameSceneRequested.Register({&spy_, &Spy::LoadGameScene});
    r->evt_DuplicatedSessionOccured.Register({&spy_, &Spy::Dup});
    r->evt_SceneDataUpdated.Register({&spy_, &Spy::SceneData});
    r->evt_EchoMsgReceived.Register({&spy_, &Spy::Echo});
    r->evt_ReconnectDone.Register({&spy_, &Spy::Done});
    r->evt_ReconnectStarted.Register({&spy_, &Spy::Started});
    r->evt_GlobalLoadingHide.Register({&spy_, &Spy::Hide});
    r->evt_GlobalLoadingShow.Register({&spy_, &Spy::Show});
    r->evt_FurnitureListLoadingEnded.Register({&spy_, &Spy::FurnitureEnded});
    r->evt_FurnitureListRestored.Register({&spy_, &Spy::FurnitureRestored});
    r->evt_ItemListRestored.Register({&spy_, &Spy::ItemsRestored});
    r->evt_ItemListLoadingEnded.Register({&spy_, &Spy::ItemsEnded});
  }
  // The binder goes while its settings are still installed, and the settings before their
  // directory is deleted.
  void TearDown() override {
    TMBSeamRegistry::Clear("TMBGlobalBinder.");
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBControllerNetReachability::ResetSingletonForTesting();
    engine::Settings::InstallGame(nullptr);
    TMBClock::Reset();
    std::filesystem::remove_all(dir_);
    engine::Application::Reset();
  }
  // The times are fixed at 1100 on the server and 1000 on the device, an offset of 100. For a
  // redirect the same fields carry the target: kakaoid is the address and aguid the port, as in
  // Login(RESULT_REDIRECT, "second.example", 28101).
  static MsgPtr<M_RpyLogin> Login(LoginResult r, const std::string& kakaoid = "k1", int64_t aguid = 7,
                                  const std::string& nickname = "nick") {
    return M_RpyLogin::CreateBuilder()
        .SetResult(r)
        .SetKakaoid(kakaoid)
        .SetAguid(aguid)
        .SetNickname(nickname)
        .SetSvrtime(1100)
        .SetLoctime(1000)
        .Build();
  }
  TMBGlobalStateMachine& Flags() { return *binder_->State(); }

  // The front's answers the tests fill go with each test.
  TMBSeamSnapshot seams_{"TMBNetwork."};
  engine::Runtime rt_;
  // The current system time in seconds, as the clock sees it; it stands still unless a test
  // assigns to it.
  double now_ = 1000;
  std::filesystem::path dir_;
  TMBGlobalBinder* binder_ = nullptr;
  TestFront* front_ = nullptr;
  std::shared_ptr<RecordingState> state_;
  Spy spy_;
};

// ---- connection states ----

TEST_F(NetworkFront, ConnectionStateMachine) {
  using S = ContentState;
  enum class Ev { Connect, ConnectFail, Disconnect };
  // One row is a single event met in a given state, with the state it must end in, how often each
  // callback must run and what state those callbacks saw.
  struct Case {
    S from;
    Ev ev;
    bool ip;  // connectingIP set
    S to;
    int connectCalls, failCalls, disconnectCalls;
    // Pins the order inside the handlers. Connect callbacks run while the old state still stands,
    // whereas fail and disconnect callbacks see the new one. A handler that changed the state at
    // another moment would end in the same state and still fail here.
    std::vector<S> seenDuringCallback;
  };
  // A connect ends in the connected state that matches the attempt: DNS, IP or redirect. A connect
  // in an already connected state changes nothing but still calls back, while a failure there is
  // ignored altogether. A disconnect during a redirect depends on connectingIP: set, it is a
  // failed connect; unset, an ordinary disconnect.
  const std::vector<Case> cases = {
      {S::STATE_TRYING_DNS, Ev::Connect, false, S::STATE_CONNECTED_DNS, 1, 0, 0, {S::STATE_TRYING_DNS}},
      {S::STATE_TRYING_RECONNECT,
       Ev::Connect,
       true,
       S::STATE_CONNECTED_IP,
       1,
       0,
       0,
       {S::STATE_TRYING_RECONNECT}},
      {S::STATE_TRYING_REDIRECT,
       Ev::Connect,
       true,
       S::STATE_CONNECTED_REDIRECT,
       1,
       0,
       0,
       {S::STATE_TRYING_REDIRECT}},
      {S::STATE_CONNECTED_DNS, Ev::Connect, true, S::STATE_CONNECTED_DNS, 1, 0, 0, {S::STATE_CONNECTED_DNS}},
      {S::STATE_TRYING_DNS,
       Ev::ConnectFail,
       false,
       S::STATE_FAILED_CONNECT,
       0,
       1,
       0,
       {S::STATE_FAILED_CONNECT}},
      {S::STATE_TRYING_REDIRECT,
       Ev::ConnectFail,
       true,
       S::STATE_FAILED_CONNECT,
       0,
       1,
       0,
       {S::STATE_FAILED_CONNECT}},
      {S::STATE_TRYING_RECONNECT,
       Ev::ConnectFail,
       true,
       S::STATE_FAILED_CONNECT,
       0,
       1,
       0,
       {S::STATE_FAILED_CONNECT}},
      {S::STATE_CONNECTED_REDIRECT, Ev::ConnectFail, true, S::STATE_CONNECTED_REDIRECT, 0, 0, 0, {}},
      // Not the redirect's own leave of the first server (that one connects: below): the other closed.
      {S::STATE_TRYING_REDIRECT,
       Ev::Disconnect,
       true,
       S::STATE_FAILED_CONNECT,
       0,
       1,
       0,
       {S::STATE_FAILED_CONNECT}},
      {S::STATE_TRYING_REDIRECT,
       Ev::Disconnect,
       false,
       S::STATE_NOT_CONNECTED,
       0,
       0,
       1,
       {S::STATE_NOT_CONNECTED}},
      {S::STATE_CONNECTED_DNS,
       Ev::Disconnect,
       true,
       S::STATE_NOT_CONNECTED,
       0,
       0,
       1,
       {S::STATE_NOT_CONNECTED}},
  };
  for (const Case& c : cases) {
    // Packs state and event into one number for the failure message. The event is in the last two
    // digits (0 connect, 1 failed connect, 2 disconnect), the state in those before.
    SCOPED_TRACE(static_cast<int>(c.from) * 100 + static_cast<int>(c.ev));
    int connects = 0, fails = 0, disconnects = 0;
    std::vector<S> seen;
    // The callbacks read contentState at the moment they run, which is what seenDuringCallback is
    // compared with.
    const int a = front_->ConnectCallback.Add(
        [&](NetworkServiceContentBase*) { ++connects, seen.push_back(front_->contentState); });
    const int b = front_->ConnectFailCallback.Add(
        [&](NetworkServiceContentBase*) { ++fails, seen.push_back(front_->contentState); });
    const int d = front_->DisconnectCallback.Add(
        [&](NetworkServiceContentBase*) { ++disconnects, seen.push_back(front_->contentState); });
    front_->contentState = c.from;
    front_->connectingIP = c.ip ? std::optional<std::string>("10.0.0.2") : std::nullopt;
    // The handlers get no service at all, so the outcome rests on contentState and connectingIP
    // alone.
    if (c.ev == Ev::Connect) front_->OnConnect(nullptr);
    if (c.ev == Ev::ConnectFail) front_->OnConnectFail(nullptr);
    if (c.ev == Ev::Disconnect) front_->OnDisconnect(nullptr);
    EXPECT_EQ(front_->contentState, c.to);
    EXPECT_EQ(connects, c.connectCalls);
    EXPECT_EQ(fails, c.failCalls);
    EXPECT_EQ(disconnects, c.disconnectCalls);
    EXPECT_EQ(seen, c.seenDuringCallback);
    // The callbacks capture locals of this pass by reference while front_ lives on, so they must
    // come off before the pass ends. Left in place, the next row would write to variables that no
    // longer exist.
    front_->ConnectCallback.Remove(a);
    front_->ConnectFailCallback.Remove(b);
    front_->DisconnectCallback.Remove(d);
  }
}

// An attempt under way or a live connection must not be replaced by a second one. The three states
// tried first are therefore refused and left as they were; a failed connect is where a new attempt
// may start.
TEST_F(NetworkFront, ReconnectActsOnlyWhenDisconnectedOrFailed) {
  for (ContentState s : {ContentState::STATE_TRYING_DNS, ContentState::STATE_CONNECTED_DNS,
                         ContentState::STATE_TRYING_REDIRECT}) {
    front_->contentState = s;
    EXPECT_FALSE(front_->Reconnect());
    EXPECT_EQ(front_->contentState, s);
  }
  front_->contentState = ContentState::STATE_FAILED_CONNECT;
  // With no address held from an earlier connect, the attempt falls back to SERVER_ADDR, and it
  // then stays in connectingIP as the target in use.
  front_->connectingIP.reset();
  EXPECT_TRUE(front_->Reconnect());
  EXPECT_EQ(front_->contentState, ContentState::STATE_TRYING_RECONNECT);
  EXPECT_EQ(front_->connectingIP, front_->SERVER_ADDR);
  EXPECT_EQ(front_->connectingPort, 28100);
}

// Giving up ends a running attempt exactly like a refusal by the server: the state becomes
// STATE_FAILED_CONNECT and the fail callback runs once. Without that state Reconnect would refuse,
// and no further attempt could begin.
TEST_F(NetworkFront, AConnectGivenUpEndsAsAFailedOneAndMayBeTriedAgain) {
  int fails = 0;
  const int id = front_->ConnectFailCallback.Add([&](NetworkServiceContentBase*) { ++fails; });
  // A connection that is up must survive AbandonConnect, with neither a state change nor a fail
  // callback.
  front_->contentState = ContentState::STATE_CONNECTED_IP;
  front_->AbandonConnect();
  EXPECT_EQ(front_->contentState, ContentState::STATE_CONNECTED_IP) << "no connect under way";
  EXPECT_EQ(fails, 0);
  front_->contentState = ContentState::STATE_FAILED_CONNECT;
  // Moves the front from failed to STATE_TRYING_RECONNECT, so that the AbandonConnect after it has
  // an attempt to end.
  ASSERT_TRUE(front_->Reconnect());
  front_->AbandonConnect();
  EXPECT_EQ(front_->contentState, ContentState::STATE_FAILED_CONNECT);
  EXPECT_EQ(fails, 1);
  EXPECT_TRUE(front_->Reconnect()) << "the next attempt may start";
  // The callback refers to the local counter, so it is taken off before the test returns.
  front_->ConnectFailCallback.Remove(id);
}

TEST_F(NetworkFront, IdentityHelpers) {
  // A temporary aguid also makes up the user id, "Player" followed by the number.
  front_->TemporarySetAGuid(1);
  EXPECT_EQ(front_->AGUID, 1);
  EXPECT_EQ(front_->USERID, "Player1");
  // An empty list must not be drawn from; the default port 28100 is the answer instead.
  front_->SERVER_PORTS.clear();
  EXPECT_EQ(front_->GetRandomSeverPort(), 28100);
  front_->SERVER_PORTS = {1, 2, 3};
  // Thirty draws check that the pick stays inside the list, where an index one too far would soon
  // show. They say nothing about how evenly the ports are chosen.
  for (int i = 0; i < 30; ++i) {
    const int p = front_->GetRandomSeverPort();
    EXPECT_TRUE(p >= 1 && p <= 3) << p;
  }
  const engine::DeviceInfo d = engine::Application::Device();
  // Four fields in a fixed order, joined by tabs.
  EXPECT_EQ(front_->DEVICE_INFO, d.operating_system + "\t" + d.model + "\t" + d.name + "\t" + d.unique_id);
}

// ---- server time ----

TEST_F(NetworkFront, TimeConversions) {
  // The offset is server time minus local time, so it is added on the way to the server's clock
  // and taken off on the way back. The call without an argument uses now_: 1000 + 100 = 1100.
  front_->deltaToServerTime = 100;
  EXPECT_DOUBLE_EQ(front_->GetServerTime(1000.0), 1100.0);
  EXPECT_DOUBLE_EQ(front_->GetLocalTime(1100.0), 1000.0);
  EXPECT_DOUBLE_EQ(front_->GetServerTime(), 1100.0);
  struct Cool {
    double serverTime, left;
  };
  // What is left is counted from the server's present, 1100, and never drops below 0: 1130 leaves
  // 30, 1100.5 leaves half a second, and 1000, already past, leaves 0 and not -100.
  for (const Cool& c : std::vector<Cool>{{1130, 30}, {1100, 0}, {1000, 0}, {1100.5, 0.5}}) {
    EXPECT_DOUBLE_EQ(front_->GetCoolTime(c.serverTime), c.left) << c.serverTime;
  }
  // Seoul is nine hours ahead of UTC all year, so the server time in the device's zone must differ
  // from the UTC one by 32400 seconds on any date.
  TMBClock::SetDeviceTimeZone("Asia/Seoul");
  EXPECT_EQ(front_->GetServerDateTime().CivilSeconds() - front_->GetServerUtcDateTime().CivilSeconds(),
            9 * 3600);
  // One day and 61 seconds after the epoch is 2 January 1970, 00:01:01. The device zone is still
  // Seoul here, so this also shows that GetDateTime does not apply it.
  EXPECT_EQ(TMBNetwork::GetDateTime(86400.0 + 61), TMBDateTime::FromCivil(1970, 1, 2, 0, 1, 1));
}

// The offset comes from the two times in the reply, 5000 - 1000 = 4000, and the latency from the
// device's clock on arrival, 1010 - 1000 = 10. The shared TMBClock must take the same offset, or
// code reading it would disagree with the front.
TEST_F(NetworkFront, TimeCheckSetsOffsetAndLatency) {
  now_ = 1010;
  DispatchTo(*front_, M_RpyCheckTime::CreateBuilder().SetLoctime(1000).SetSvrtime(5000).Build());
  EXPECT_DOUBLE_EQ(front_->deltaToServerTime, 4000);
  EXPECT_DOUBLE_EQ(front_->latency, 10);
  EXPECT_DOUBLE_EQ(TMBClock::DeltaToServerTime(), 4000);
}

// A time reply that leaves a time out, or sends one that is no time, keeps the offset held: read as 0
// it would put the server's clock at 1970 (or nowhere) for every cool time of the game.
TEST_F(NetworkFront, TimeRepliesWithoutBothTimesKeepTheOffset) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::optional<double> svrtime, loctime;
  };
  // Both times have to be present, finite and within the calendar. One bad value is enough to
  // reject the pair, so most rows keep the other one good.
  const Case cases[] = {
      {"no server time", std::nullopt, 1000},        {"no local time", 5000, std::nullopt},
      {"neither", std::nullopt, std::nullopt},       {"server time not a number", nan, 1000},
      {"server time infinite", inf, 1000},           {"local time infinite", 5000, -inf},
      {"server time past the calendar", 1e15, 1000}, {"local time before 1970", 5000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each row, so that one row that breaks the offset does not make the rows after
    // it fail too.
    front_->deltaToServerTime = 4000;
    front_->latency = 10;
    TMBClock::SetDeltaToServerTime(4000);
    // The check reply and the log-in reply both carry the two times, so every row is sent through
    // both.
    auto check = M_RpyCheckTime::CreateBuilder();
    auto login = M_RpyLogin::CreateBuilder();
    login.SetResult(LoginResult::RESULT_SUCCESS).SetKakaoid("k1");
    // A missing time is left unset in the message; writing 0 would test a different case.
    if (c.svrtime) {
      check.SetSvrtime(*c.svrtime);
      login.SetSvrtime(*c.svrtime);
    }
    if (c.loctime) {
      check.SetLoctime(*c.loctime);
      login.SetLoctime(*c.loctime);
    }
    DispatchTo(*front_, check.Build());
    // A successful log-in sets this flag, and the next row's log-in would then take the restore
    // road instead of the first one.
    Flags().IsLoggedIn = false;
    DispatchTo(*front_, login.Build());
    EXPECT_DOUBLE_EQ(front_->deltaToServerTime, 4000);
    EXPECT_DOUBLE_EQ(front_->latency, 10);
    EXPECT_DOUBLE_EQ(TMBClock::DeltaToServerTime(), 4000);
  }
}

// The placeholders take the message id first and the result second, so 702 and 5 give "fail
// 702/5".
TEST_F(NetworkFront, ErrorPopupFillsIdAndResult) {
  TMBLocalization::SetTable({{"CommonFail2", "fail {0}/{1}"}, {"GlobalPopupTitle", "T"}});
  front_->showErrorMessage(702, 5);
  ASSERT_EQ(spy_.popups.size(), 1u);
  EXPECT_EQ(spy_.popups[0], std::make_tuple(std::string("T"), std::string("fail 702/5"), false));
}

// ---- log-in ----

TEST_F(NetworkFront, LoginRequestPicksTheUserId) {
  // Without a transport nothing leaves, but the request is refused, not thrown.
  EXPECT_FALSE(front_->ReqLogin());
  // Being in the logged-in state does not make a request count as sent: with no transport the
  // answer is still false.
  front_->contentState = ContentState::STATE_LOGGED_IN;
  EXPECT_FALSE(front_->ReqLogin());
}

// A refused log-in shows one popup whose OK quits the game, leaves IsLoggedIn off and still
// reports its result through LoginCallback. Listeners such as the reconnect controller need that
// report to end their attempt.
TEST_F(NetworkFront, LoginFailuresShowTheirPopupAndStillCallBack) {
  struct Case {
    LoginResult result;
    std::string title, body;
  };
  // The title is the same throughout except for maintenance, which has its own. Several bodies end
  // in the result's number, others are texts of their own, so a new result needs its row here.
  const std::vector<Case> cases = {
      {LoginResult::RESULT_INVALID, "@GlobalPopupTitle", "@NetworkError_LoginFailed0"},
      {LoginResult::RESULT_FAIL_CANNOT_CREATE, "@GlobalPopupTitle", "@NetworkError_LoginFailed5"},
      {LoginResult::RESULT_FAIL_INVALID_VERSION, "@GlobalPopupTitle", "@NetworkError_InvalidVersion"},
      {LoginResult::RESULT_FAIL_INVALID_KAKAOID, "@GlobalPopupTitle", "@NetworkError_LoginFailed7"},
      {LoginResult::RESULT_FAIL_MAINTENANCE, "@Service_MaintenenceTitle", "@NetworkError_Maintenence"},
      {LoginResult::RESULT_FAIL_AUTH, "@GlobalPopupTitle", "@NetworkError_LoginFailed"},
      {LoginResult::RESULT_FAIL_UPDATE, "@GlobalPopupTitle", "@NetworkError_UpdateFailed"},
      {LoginResult::RESULT_FAIL_BANNED, "@GlobalPopupTitle", "@NetworkError_Blocked11"},
      {LoginResult::RESULT_FAIL, "@GlobalPopupTitle", "@NetworkError_LoginFailed12"},
  };
  for (const Case& c : cases) {
    spy_.popups.clear();
    spy_.lines.clear();
    spy_.lastOk = nullptr;
    // Clears the quit request of the row before; otherwise the check after the OK would pass
    // without the OK doing anything.
    engine::Application::Reset();
    DispatchTo(*front_, Login(c.result));
    ASSERT_EQ(spy_.popups.size(), 1u) << static_cast<int>(c.result);
    EXPECT_EQ(spy_.popups[0], std::make_tuple(c.title, c.body, false));
    EXPECT_EQ(spy_.lines,
              std::vector<std::string>{"login callback " + std::to_string(static_cast<int>(c.result))});
    EXPECT_FALSE(Flags().IsLoggedIn);
    ASSERT_TRUE(spy_.lastOk);
    spy_.lastOk->Call();
    EXPECT_TRUE(engine::Application::QuitRequested());
  }
  // Once filled, the server's own maintenance text replaces the standard body, which the row above
  // saw while the seam was empty.
  TMBNetwork::maintenanceText.Fill([] { return std::string("back at 6"); });
  spy_.popups.clear();
  DispatchTo(*front_, Login(LoginResult::RESULT_FAIL_MAINTENANCE));
  EXPECT_EQ(std::get<1>(spy_.popups.at(0)), "back at 6");
}

// Success, cached and created take the same road on a first log-in: the identity is stored and
// saved, the state filled, and the game scene asked for before the log-in callback runs.
TEST_F(NetworkFront, FirstLoginFillsStateAndLoadsTheGame) {
  for (LoginResult r :
       {LoginResult::RESULT_SUCCESS, LoginResult::RESULT_CACHED, LoginResult::RESULT_CREATED}) {
    Flags().IsLoggedIn = false;
    spy_.lines.clear();
    state_->calls.clear();
    // The reply's local time is 1000, so arriving at 1004 gives a latency of 4. The offset stays
    // 1100 - 1000 = 100, untouched by the delay.
    now_ = 1004;
    DispatchTo(*front_, Login(r, "k1"));
    EXPECT_EQ(front_->USERID, "k1");
    EXPECT_EQ(front_->AGUID, 7);
    EXPECT_EQ(TMBNetwork::SavedUserId(), "k1");
    EXPECT_DOUBLE_EQ(front_->deltaToServerTime, 100);
    EXPECT_DOUBLE_EQ(front_->latency, 4);
    EXPECT_TRUE(Flags().IsLoggedIn);
    EXPECT_EQ(state_->calls, std::vector<std::string>{"fill k1"});
    EXPECT_EQ(spy_.lines, (std::vector<std::string>{
                              "load game scene", "login callback " + std::to_string(static_cast<int>(r))}));
  }
  // No nickname yet: the initial profile is asked for instead of the game scene.
  Flags().IsLoggedIn = false;
  spy_.lines.clear();
  // The empty nickname decides, not the result: the created log-in in the loop above, with a
  // nickname, went straight to the scene.
  DispatchTo(*front_, Login(LoginResult::RESULT_CREATED, "k1", 7, ""));
  EXPECT_EQ(spy_.lines, (std::vector<std::string>{"edit profile", "login callback 4"}));
  EXPECT_TRUE(Flags().IsLoggedIn);
}

// The highest of the seven lowest bits gives the event id, counted from 1. For 0b1001 that is the
// bit of value 8, the fourth, so id 4; 64 | 1 gives 7. The bit of value 128 lies beyond the range
// and names no event.
TEST_F(NetworkFront, DailyEventBits) {
  struct Case {
    int64_t bits;
    int32_t id;
  };
  for (const Case& c : std::vector<Case>{{0b1001, 4}, {1, 1}, {64 | 1, 7}, {128, 99}, {0, 99}}) {
    Flags().IsLoggedIn = false;
    // A value that none of the bits yields, so 99 afterwards means SetAttendanceEventId was not
    // called.
    state_->attendance = 99;
    DispatchTo(*front_, M_RpyLogin::CreateBuilder()
                            .SetResult(LoginResult::RESULT_SUCCESS)
                            .SetNickname("n")
                            .SetServerEvent(c.bits)
                            .Build());
    EXPECT_EQ(state_->attendance, c.id) << c.bits;
  }
}

// A redirect goes through two closings that must be told apart. The first is the front leaving the
// old server, which goes on to the new one without any callback; the second comes from the new
// server and is a failed connect.
TEST_F(NetworkFront, RedirectStoresTargetAndReconnectsOnDisconnect) {
  front_->contentState = ContentState::STATE_CONNECTED_DNS;
  DispatchTo(*front_, Login(LoginResult::RESULT_REDIRECT, "second.example", 28101));
  // The target is saved as well as held in memory, under the keys SERVER_ADDR and SERVER_PORT.
  EXPECT_EQ(engine::Settings::Game().GetString("SERVER_ADDR"), "second.example");
  EXPECT_EQ(engine::Settings::Game().GetInt("SERVER_PORT"), 28101);
  EXPECT_EQ(front_->contentState, ContentState::STATE_TRYING_REDIRECT);
  EXPECT_EQ(front_->connectingIP, "second.example");
  EXPECT_EQ(front_->connectingPort, 28101);
  int disconnects = 0;
  front_->DisconnectCallback.Add([&](NetworkServiceContentBase*) { ++disconnects; });
  int fails = 0;
  front_->ConnectFailCallback.Add([&](NetworkServiceContentBase*) { ++fails; });
  // Leaving the first server must look to the listeners neither like a lost connection nor like a
  // failed one, and the state keeps waiting for the redirect's connect.
  front_->OnDisconnect(nullptr);
  EXPECT_EQ(disconnects, 0);
  EXPECT_EQ(fails, 0);
  EXPECT_EQ(front_->contentState, ContentState::STATE_TRYING_REDIRECT);
  EXPECT_TRUE(spy_.lines.empty());  // no log-in callback on a redirect
  // The other server closing before its key fails the connect once, as one refused would; it is not
  // tried again by itself.
  front_->OnDisconnect(nullptr);
  EXPECT_EQ(fails, 1);
  EXPECT_EQ(disconnects, 0);
  EXPECT_EQ(front_->contentState, ContentState::STATE_FAILED_CONNECT);
}

// A redirect that names no server to go to (no address, no usable port) is a failed log-in: the address
// the reconnects use and the saved server stay as they were, and the connection is not given up for it.
TEST_F(NetworkFront, ARedirectWithoutATargetFailsTheLogInAndKeepsTheAddress) {
  // Each row spoils one part of the target. The last one has an address and a port number, but
  // 70000 is above 65535, the highest a TCP port can be.
  const struct {
    const char* name;
    MsgPtr<M_RpyLogin> reply;
  } cases[] = {
      {"no address",
       M_RpyLogin::CreateBuilder().SetResult(LoginResult::RESULT_REDIRECT).SetAguid(28101).Build()},
      {"no port",
       M_RpyLogin::CreateBuilder().SetResult(LoginResult::RESULT_REDIRECT).SetKakaoid("b.example").Build()},
      {"port beyond the range", Login(LoginResult::RESULT_REDIRECT, "b.example", 70000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    spy_.lines.clear();
    spy_.popups.clear();
    // Starts every row from a live connection to the first server, so the checks can show that
    // neither the state nor the target moved.
    front_->contentState = ContentState::STATE_CONNECTED_IP;
    front_->connectingIP = "first.example";
    front_->connectingPort = 28100;
    DispatchTo(*front_, c.reply);
    EXPECT_EQ(front_->contentState, ContentState::STATE_CONNECTED_IP);
    EXPECT_EQ(front_->connectingIP, "first.example");
    EXPECT_EQ(front_->connectingPort, 28100);
    EXPECT_FALSE(engine::Settings::Game().HasKey("SERVER_ADDR"));
    // 3 is the redirect result itself: the failure is reported under the number the server sent,
    // and the popup's text ends in the same 3.
    EXPECT_EQ(spy_.lines, std::vector<std::string>{"login callback 3"});
    ASSERT_EQ(spy_.popups.size(), 1u);
    EXPECT_EQ(std::get<1>(spy_.popups[0]), "@NetworkError_LoginFailed3");
  }
}

// A log-in that arrives while the game is running restores the session and does not load the scene
// again. No "login callback" line is expected from the handler on this road, neither with an
// update pending nor with the restore begun.
TEST_F(NetworkFront, LoginWhileLoggedInRestores) {
  Flags().IsLoggedIn = true;
  // A content update pending: popup, loading hidden, no restore.
  TMBNetwork::reloadCatalogue.Fill([] { return true; });
  DispatchTo(*front_, Login(LoginResult::RESULT_SUCCESS));
  EXPECT_EQ(spy_.lines, std::vector<std::string>{"loading hide"});
  EXPECT_EQ(std::get<1>(spy_.popups.at(0)), "@Patch_NeedToUpdate");
  EXPECT_FALSE(front_->AwaitingPatchConfirmation);  // no HTTPS transport
  ASSERT_TRUE(spy_.lastOk);
  // Over HTTPS the wait for the confirmation ends with the OK, as the game quits.
  front_->AwaitingPatchConfirmation = true;
  // The one OK both ends the wait for the confirmation and asks the game to quit.
  spy_.lastOk->Call();
  EXPECT_FALSE(front_->AwaitingPatchConfirmation);
  EXPECT_TRUE(engine::Application::QuitRequested());
  // Drops the quit request so that it does not reach into the restore part below.
  engine::Application::Reset();
  // Success: visitor book and mail cleared, player info restored, session restore begun.
  TMBNetwork::reloadCatalogue.Fill([] { return false; });
  spy_.lines.clear();
  state_->calls.clear();
  DispatchTo(*front_, Login(LoginResult::RESULT_SUCCESS));
  // The old data is cleared before the player's record is restored, and the session restore starts
  // from there.
  EXPECT_EQ(state_->calls, (std::vector<std::string>{"clear visitor book", "clear mail", "restore k1"}));
  EXPECT_EQ(spy_.lines, std::vector<std::string>{"session restore"});
  // Cached: no visitor-book decision and no content check.
  TMBNetwork::reloadCatalogue.Fill([] {
    ADD_FAILURE() << "no content check on a cached log-in";
    return false;
  });
  state_->calls.clear();
  // The cached reply keeps the visitor book, so this list is one entry shorter than for a success.
  DispatchTo(*front_, Login(LoginResult::RESULT_CACHED));
  EXPECT_EQ(state_->calls, (std::vector<std::string>{"clear mail", "restore k1"}));
}

// A restore drops the mail and, unless the house on screen keeps it, the visitor book: their
// full-screen windows are asked to close.
TEST_F(NetworkFront, ARestoredLogInClosesTheWindowsOfTheDataItDrops) {
  // A subscriber of its own, because the Spy does not listen for window closing. It keeps the
  // window types in order: 12 is the visitor book, 10 the mail box.
  struct Closes : TMBSubscriber {
    std::vector<int32_t> types;
    void On(int32_t type) { types.push_back(type); }
  } closes;
  binder_->router()->evt_FullScreenWindowCloseRequested.Register({&closes, &Closes::On});
  Flags().IsLoggedIn = true;
  DispatchTo(*front_, Login(LoginResult::RESULT_SUCCESS));
  EXPECT_EQ(closes.types, (std::vector<int32_t>{12, 10})) << "visitor book, then mail box";
  closes.types.clear();
  // A cached log-in keeps the visitor book's data, so its window may stay open and the mail box
  // alone is closed.
  DispatchTo(*front_, Login(LoginResult::RESULT_CACHED));
  EXPECT_EQ(closes.types, std::vector<int32_t>{10});
}

// ---- server notices ----

MsgPtr<ServerProperty> Property(const std::string& key, const std::string& value, double from, double to,
                                const std::string& fromTime = "", const std::string& toTime = "",
                                const std::string& week = "") {
  // The sequence number is fixed at 3, which is why the expected texts below begin with "3 ".
  // Empty hours and an empty week string mean that no such limit applies.
  return ServerProperty::CreateBuilder()
      .SetSeqid(3)
      .SetKey(key)
      .SetValue(value)
      .SetFromDate(from)
      .SetToDate(to)
      .SetFromTime(fromTime)
      .SetToTime(toTime)
      .SetWeekTime(week)
      .Build();
}

// A notice has to pass its date window, its hours, its weekdays and its level range before it is
// shown. A list that shows none leaves noticeShown off, so a later list still gets its chance.
TEST_F(NetworkFront, ServerPropertyWindows) {
  std::vector<std::string> shown;
  // Text and picture notices leave different lines, the latter with "img", so a notice sent down
  // the wrong road shows up.
  TMBNetwork::addStringPopup.Fill([&](int32_t seq, const std::string& t) {
    shown.push_back(std::to_string(seq) + " " + t);
    return true;
  });
  TMBNetwork::addImagePopup.Fill([&](int32_t seq, const std::string& u) {
    shown.push_back(std::to_string(seq) + " img " + u);
    return true;
  });
  // Server time: 2024-01-06 (a Saturday) 12:00 UTC.
  const double t = 1704542400;
  // No time reply has arrived in this test, so no offset is applied and now_ serves as the
  // server's time.
  now_ = t;
  struct Case {
    const char* name;
    MsgPtr<ServerProperty> p;
    std::vector<std::string> expected;
  };
  // The start date belongs to the window and the end date does not, yet the closing hour counts:
  // at 12:00, "0" to "12" still shows. In the week string each digit is a day, 0 for Sunday and 6
  // for Saturday, so "06" fits this Saturday and "12345" does not.
  const std::vector<Case> cases = {
      {"from equals now", Property("NOTICE", "hello", t, t + 10), {"3 hello"}},
      {"to equals now", Property("NOTICE", "hello", t - 10, t), {}},
      {"hours 9 to 18", Property("NOTICE", "hi", t - 1, t + 1, "9", "18"), {"3 hi"}},
      {"hours 13 to 18", Property("NOTICE", "hi", t - 1, t + 1, "13", "18"), {}},
      {"hours up to 12", Property("NOTICE", "hi", t - 1, t + 1, "0", "12"), {"3 hi"}},
      {"weekend", Property("NOTICE", "hi", t - 1, t + 1, "", "", "06"), {"3 hi"}},
      {"weekdays", Property("NOTICE", "hi", t - 1, t + 1, "", "", "12345"), {}},
      {"level ranges, none fits", Property("NOTICE", "1;10;greeting\n20;30;farewell", t - 1, t + 1), {}},
      {"picture alone", Property("INOTICE", "http://img/a.png", t - 1, t + 1), {"3 img http://img/a.png"}},
      {"other key", Property("EVENT", "x", t - 1, t + 1), {}},
  };
  // Falls between the ranges 1 to 10 and 20 to 30, so the ranged notice must show nothing. Notices
  // without ranges are not affected by the level.
  state_->level = 15;
  for (const Case& c : cases) {
    shown.clear();
    // Has to be turned off for each row, since the first notice shown would silence the rows after
    // it.
    front_->noticeShown = false;
    front_->processServerProperty({c.p});
    EXPECT_EQ(shown, c.expected) << c.name;
    EXPECT_EQ(front_->noticeShown, !c.expected.empty()) << "only a notice shown counts: " << c.name;
  }
  // Level 5 lies in the first range, so that line's text is shown with its "1;10;" prefix removed.
  state_->level = 5;
  shown.clear();
  front_->noticeShown = false;
  front_->processServerProperty({Property("NOTICE", "1;10;greeting\n20;30;farewell", t - 1, t + 1)});
  EXPECT_EQ(shown, std::vector<std::string>{"3 greeting"});
  // Only the first list of the run shows notices.
  shown.clear();
  front_->processServerProperty({Property("NOTICE", "again", t - 1, t + 1)});
  EXPECT_TRUE(shown.empty());
  // Without the start-up popups nothing is shown, so a later list may still show its notices.
  TMBNetwork::addStringPopup.Clear();
  TMBNetwork::addImagePopup.Clear();
  front_->noticeShown = false;
  front_->processServerProperty({Property("NOTICE", "plain", t - 1, t + 1)});
  front_->processServerProperty({Property("INOTICE", "http://img/b.png", t - 1, t + 1)});
  EXPECT_FALSE(front_->noticeShown);
  // A bad hour ends the handling with an error and leaves notices possible later.
  front_->noticeShown = false;
  // "nine" cannot be read as a number, and the error goes out to the caller. The flag must not
  // have been set before that point.
  EXPECT_ANY_THROW(front_->processServerProperty({Property("NOTICE", "x", t - 1, t + 1, "nine", "18")}));
  EXPECT_FALSE(front_->noticeShown);
}

// A duplicate session and a log-out by the administration each bring a popup whose OK quits. A
// plain notice goes to the in-game queue with its title, and a maintenance notice adds no popup.
TEST_F(NetworkFront, ServerNoticeTypes) {
  std::vector<std::string> notices;
  TMBNetwork::enqueueInGameNotice.Fill(
      [&](const std::string& title, const std::string& m) { notices.push_back(title + ":" + m); });
  using T = M_NtfServerMsg::Types::Type;
  DispatchTo(*front_, M_NtfServerMsg::CreateBuilder().SetType(T::TYPE_DUPSESSION).Build());
  EXPECT_EQ(std::get<1>(spy_.popups.at(0)), "@NetworkError_DuplicateSession");
  EXPECT_EQ(spy_.lines, std::vector<std::string>{"duplicated"});
  // Resets the quit flag before pressing OK, so the request must come from this very popup. It
  // drops the procedure at the end, so a second use passes only if a new popup has supplied one.
  auto quitsOnOK = [this] {
    engine::Application::Reset();
    ASSERT_TRUE(spy_.lastOk);
    spy_.lastOk->Call();
    EXPECT_TRUE(engine::Application::QuitRequested());
    spy_.lastOk = nullptr;
  };
  quitsOnOK();
  DispatchTo(*front_, M_NtfServerMsg::CreateBuilder().SetType(T::TYPE_NOTIFY).SetMessage("tea time").Build());
  EXPECT_EQ(notices, std::vector<std::string>{"@GlobalNoticeTitle:tea time"});
  DispatchTo(*front_, M_NtfServerMsg::CreateBuilder().SetType(T::TYPE_LOGOUT_FROM_ADMIN).Build());
  EXPECT_EQ(std::get<1>(spy_.popups.at(1)), "@NetworkError_LogoutFromAdmin");
  quitsOnOK();
  DispatchTo(*front_, M_NtfServerMsg::CreateBuilder().SetType(T::TYPE_MAINTENANCE).Build());
  // Still the two popups from the duplicate session and the log-out; neither the notice nor the
  // maintenance message added one.
  EXPECT_EQ(spy_.popups.size(), 2u);
}

// ---- echo and checks ----

TEST_F(NetworkFront, EchoMarker) {
  // Gives the zero in the first marker something to overwrite: "SceneDataEnd,0" must keep 42,
  // while "SceneDataEnd,77" replaces it.
  state_->sceneAguid = 42;
  DispatchTo(*front_, M_RpyEchoMsg::CreateBuilder().SetMsgstr("SceneDataEnd,0").Build());
  EXPECT_EQ(state_->sceneAguid, 42);
  EXPECT_EQ(state_->calls, std::vector<std::string>{"scene 0"});
  EXPECT_EQ(spy_.lines, (std::vector<std::string>{"echo", "scene data"}));
  DispatchTo(*front_, M_RpyEchoMsg::CreateBuilder().SetMsgstr("SceneDataEnd,77").Build());
  EXPECT_EQ(state_->sceneAguid, 77);
  spy_.lines.clear();
  // An ordinary echo has a comma and a number too, but the word before the comma is not the
  // marker, so no scene data event follows.
  DispatchTo(*front_, M_RpyEchoMsg::CreateBuilder().SetMsgstr("hello,1").Build());
  EXPECT_EQ(spy_.lines, std::vector<std::string>{"echo"});
  // The marker needs a number behind its comma. Without the comma, or with "x1" in its place, the
  // handler throws and does not carry on with a made-up aguid.
  EXPECT_ANY_THROW(front_->OnRPY_ECHO_MSG("SceneDataEnd"));
  EXPECT_ANY_THROW(front_->OnRPY_ECHO_MSG("SceneDataEnd,x1"));
}

// Fields the reply leaves out must reach the state as absent. Handed over as 0, they would wipe
// the player's cash and bell balances on each check.
TEST_F(NetworkFront, UserInfoCheckKeepsMissingBalances) {
  DispatchTo(*front_, M_RpyCheckUserInfo::CreateBuilder().SetLev(3).SetMoney(500).Build());
  ASSERT_TRUE(state_->balances);
  EXPECT_EQ(state_->balances->level, 3);
  EXPECT_EQ(state_->balances->money, 500);
  EXPECT_FALSE(state_->balances->cash);
  EXPECT_FALSE(state_->balances->bell);
}

// ---- house lists ----

TEST_F(NetworkFront, RoomsAreNumberedByGuid) {
  // Starts at -1 so that the 0 expected for an empty list cannot be mistaken for a callback that
  // never ran.
  int built = -1;
  TMBNetwork::creatingTree.Fill([&](int32_t n) { built = n; });
  auto b = M_RpyGetRoomlist::CreateBuilder();
  // The room 20 twice: its first record counts, and the numbers go on without a gap.
  for (auto [g, roof] : {std::pair{30, 31}, {20, 21}, {10, 11}, {20, 99}})
    b.AddRoom(Room::CreateBuilder().SetRguid(g).SetRoof(roof).Build());
  // The rooms are sent as 30, 20, 10, 20 and must come out sorted by guid and numbered 1 to 3.
  DispatchTo(*front_, b.Build());
  ASSERT_EQ(state_->rooms.size(), 3u);
  EXPECT_EQ(state_->rooms[0].rguid, 10);
  EXPECT_EQ(state_->rooms[0].roomNumber, 1);
  EXPECT_EQ(state_->rooms[0].roofItemId, 11);
  EXPECT_EQ(state_->rooms[0].wallItemId, std::nullopt);  // left out, handed over as absent
  EXPECT_EQ(state_->rooms[0].floorItemId, std::nullopt);
  EXPECT_EQ(state_->rooms[1].rguid, 20);
  EXPECT_EQ(state_->rooms[1].roomNumber, 2);
  // 21 is the roof of the first record for room 20; 99 would mean that the later duplicate had
  // won.
  EXPECT_EQ(state_->rooms[1].roofItemId, 21);
  EXPECT_EQ(state_->rooms[2].rguid, 30);
  EXPECT_EQ(state_->rooms[2].roomNumber, 3);
  EXPECT_EQ(built, 3);
  // An empty list still reports its count, so the tree is built for no rooms and nothing is left
  // waiting.
  DispatchTo(*front_, M_RpyGetRoomlist::CreateBuilder().Build());
  EXPECT_EQ(built, 0);
}

TEST_F(NetworkFront, FurnitureListPlacesFurnitureAndSkipsUnknownIds) {
  // The ids the state knows. 1234 is missing on purpose: the appliance with guid 9 names it and
  // must be skipped with a log line.
  state_->furnitureTypes = {{3000001, 0},  {4000001, 1}, {5000001, 2},
                            {10000001, 4}, {8000001, 3}, {8000002, 3}};
  auto farm = Farm::CreateBuilder();
  farm.SetFguid(2).SetFurnitureid(4000001).SetLev(2).SetMap(0).SetSlotCnt(3);
  farm.AddSlot(FarmSlot::CreateBuilder().SetItem(11).SetCoolTime(5).Build());
  farm.AddSlot(FarmSlot::CreateBuilder().SetItem(12).Build());  // one fewer than slot_cnt says
  // Furniture on map 0 is a candidate for the inventory, while the decoration on map 101 has a
  // place in the house. Two pieces share type 3 or lack a known type to cover the exceptions.
  auto msg =
      M_RpyGetFurniturelist::CreateBuilder()
          .AddAppliance(Appliance::CreateBuilder().SetApguid(1).SetFurnitureid(3000001).SetMap(0).Build())
          .AddAppliance(Appliance::CreateBuilder().SetApguid(9).SetFurnitureid(1234).SetMap(0).Build())
          .AddAppliance(Appliance::CreateBuilder().SetApguid(6).SetFurnitureid(8000002).SetMap(0).Build())
          .AddFarm(farm.Build())
          .AddDecoration(Decoration::CreateBuilder().SetDguid(3).SetFurnitureid(5000001).SetMap(101).Build())
          .AddUtility(Utility::CreateBuilder().SetUguid(4).SetFurnitureid(10000001).SetMap(0).Build())
          .Build();
  // Capturing must start before the dispatch, or the line about the unknown id would be missed.
  engine::ScopedLogCapture log;
  DispatchTo(*front_, msg);
  std::vector<int64_t> placed, stored;
  for (const auto& f : state_->furniture) placed.push_back(f->fguid);
  for (const auto& f : state_->inventory) stored.push_back(f->fguid);
  // The placing order goes by kind, as appliances, farms, decorations, utilities, which gives 1,
  // 6, 2, 3, 4. Guid 9 is missing because its furniture id is unknown.
  EXPECT_EQ(placed, (std::vector<int64_t>{1, 6, 2, 3, 4}));
  EXPECT_EQ(stored, std::vector<int64_t>{1});  // farms, utilities and non-desire entries stay out
  ASSERT_NE(state_->furniture[2]->Farm(), nullptr);
  // Two slots were sent while slot_cnt says 3; the slots actually present decide, and no empty
  // third one is made up.
  EXPECT_EQ(state_->furniture[2]->Farm()->slots.size(), 2u);
  EXPECT_EQ(state_->furniture[2]->Farm()->level, 2);
  EXPECT_EQ(state_->furniture[2]->Farm()->slots[0]->itemId, 11);
  EXPECT_EQ(spy_.lines, std::vector<std::string>{"furniture ended"});
  EXPECT_TRUE(log.Contains("1234"));
  // Restore: only farms; the slots the held farm lacks are appended.
  auto held = std::make_shared<TMBFurnitureProperty>();
  // A farm already held with a single blank slot, so the restore has to do both jobs: fill that
  // slot from the message and add the second.
  held->derivedProperty = std::make_shared<TMBFurnitureFarmProperty>();
  held->Farm()->slots = {TMBFurnitureFarmSlotProperty::CreateFarmSlotProperty(0, 0)};
  state_->farms = {{2, held}};
  TMBNetwork::isSessionRestoring.Fill([] { return true; });
  spy_.lines.clear();
  DispatchTo(*front_, msg);
  // Still the five pieces of the first run: a restore updates the farm held and adds no furniture.
  EXPECT_EQ(state_->furniture.size(), 5u);
  EXPECT_EQ(held->Farm()->level, 2);
  ASSERT_EQ(held->Farm()->slots.size(), 2u);
  // The blank slot now carries the first sent slot's item and cool time, so it was updated in
  // place and not pushed aside by an appended one.
  EXPECT_EQ(held->Farm()->slots[0]->itemId, 11);
  EXPECT_EQ(held->Farm()->slots[0]->coolTime, 5);
  EXPECT_EQ(spy_.lines, std::vector<std::string>{"furniture restored"});
}

TEST_F(NetworkFront, ItemListSkipsUnknownItemsAndRestoresOverTcpItemByItem) {
  // A stack naming no item keeps the item of the pile held under its guid: its count still counts,
  // and a restore does not take the pile for one the server no longer has.
  state_->piles = {{3, 4}};
  // Four stacks, two of them kept. Guid 1 names an unknown item and guid 4 names none while no
  // pile is held under it, so both go. Guid 2 is ordinary, and guid 3 names none but has a pile,
  // so its new count of 0 passes.
  auto msg = M_RpyGetItemlist::CreateBuilder()
                 .SetResult(GlobalResult::RESULT_GET_START)
                 .AddItem(Item::CreateBuilder().SetIguid(1).SetItemid(999).SetCnt(2).Build())
                 .AddItem(Item::CreateBuilder().SetIguid(2).SetItemid(2000001).SetCnt(5).Build())
                 .AddItem(Item::CreateBuilder().SetIguid(3).SetItemid(0).SetCnt(0).Build())
                 .AddItem(Item::CreateBuilder().SetIguid(4).SetItemid(0).SetCnt(1).Build())
                 .Build();
  DispatchTo(*front_, msg);
  ASSERT_EQ(state_->items.size(), 2u);
  EXPECT_EQ(state_->items[0].itemid, 2000001);
  EXPECT_EQ(state_->items[1].iguid, 3);
  EXPECT_EQ(state_->items[1].cnt, 0);
  EXPECT_EQ(spy_.lines, std::vector<std::string>{"items ended"});
  TMBNetwork::isSessionRestoring.Fill([] { return true; });
  spy_.lines.clear();
  DispatchTo(*front_, msg);
  // A restore announces itself before the ordinary end of loading, which follows here too.
  EXPECT_EQ(spy_.lines, (std::vector<std::string>{"items restored", "items ended"}));
}

// ---- profile ----

TEST_F(NetworkFront, AttendanceAndProfileFailures) {
  int rewarded = 0;
  // Writes the rewarded id through a pointer, which must be set before the first event arrives.
  struct R : TMBSubscriber {
    int* out;
    void On(int32_t id) { *out = id; }
  } r;
  r.out = &rewarded;
  binder_->router()->evt_AttendancePresentRewarded.Register({&r, &R::On});
  DispatchTo(
      *front_,
      M_RpyPresentMe::CreateBuilder().SetResult(M_RpyPresentMe::Types::Result::RESULT_FAIL_UPDATE).Build());
  // A failed attendance still raises the event, with -1 in place of an id, so that whoever waits
  // for the answer is told. No balances are applied.
  EXPECT_EQ(rewarded, -1);
  EXPECT_FALSE(state_->balances);
  DispatchTo(*front_, M_RpyPresentMe::CreateBuilder()
                          .SetResult(M_RpyPresentMe::Types::Result::RESULT_SUCCESS)
                          .SetEventid(3)
                          .SetMoney(10)
                          .Build());
  EXPECT_EQ(rewarded, 3);
  EXPECT_EQ(state_->balances->money, 10);
  EXPECT_FALSE(state_->balances->cash);  // absent: unchanged
  // The two placeholders make visible which numbers the popup is given and in which order.
  TMBLocalization::SetTable({{"ProfileNickNameDuplicated", "dup {0} {1}"}});
  DispatchTo(*front_, M_RpyUpdateProfile::CreateBuilder()
                          .SetResult(M_RpyUpdateProfile::Types::Result::RESULT_FAIL_ALREADY_NICKNAME)
                          .Build());
  EXPECT_EQ(std::get<1>(spy_.popups.at(0)), "dup 592 7");
}

// ---- account deletion ----

TEST_F(NetworkFront, AccountDeletionForgetsTheAccountBeforeTheQuit) {
  auto& s = engine::Settings::Game();
  // Values that belong to the account, planted so that their disappearance can be seen.
  s.SetString("USERID", "k1");
  s.SetString("accessTokenKey", "tok");
  s.SetString("CandidateNewTag", "x");
  bool cleared = false;
  TMBNetwork::clearAccountCredentials.Fill([&] { cleared = true; });
  front_->USERID = "k1";
  DispatchTo(*front_,
             M_RpyDeleteMe::CreateBuilder().SetResult(M_RpyDeleteMe::Types::Result::RESULT_SUCCESS).Build());
  EXPECT_FALSE(s.HasKey("USERID"));
  EXPECT_FALSE(s.HasKey("accessTokenKey"));
  EXPECT_FALSE(s.HasKey("CandidateNewTag"));
  EXPECT_TRUE(cleared);
  EXPECT_TRUE(front_->USERID.empty());
  // The account is already forgotten while the quit still waits for the OK, so a player who ends
  // the game some other way leaves nothing of it behind in these keys.
  EXPECT_FALSE(engine::Application::QuitRequested());
  ASSERT_TRUE(spy_.lastOk);
  spy_.lastOk->Call();
  EXPECT_TRUE(engine::Application::QuitRequested());
}

// ---- push flag ----

// The server's answer to a push-flag update sets the event-notice option to the flag it holds; a
// refused update leaves the player's choice as it is.
TEST_F(NetworkFront, APushFlagAnswerSetsTheEventNoticeOptionOnlyWhenTheServerTookIt) {
  using R = M_RpyUpdatePushFlag::Types::Result;
  using Type = TMBGlobalOptions::Types;
  struct Case {
    bool before;
    R result;
    std::optional<int32_t> flag;
    bool after;
  };
  // The enabled flag alone turns the option on; an unknown value such as 7 turns it off. An answer
  // without a flag, or a refused one, keeps the option as it was, which is tried from both
  // starting values where the flag is missing.
  const Case cases[] = {
      {true, R::RESULT_SUCCESS, PUSH_FLAG_DISABLED, false},
      {false, R::RESULT_SUCCESS, PUSH_FLAG_ENABLED, true},
      {true, R::RESULT_SUCCESS, 7, false},
      {true, R::RESULT_SUCCESS, std::nullopt, true},
      {false, R::RESULT_SUCCESS, std::nullopt, false},
      {true, R::RESULT_FAIL_INVALID_FLAG, PUSH_FLAG_DISABLED, true},
      {false, R::RESULT_FAIL, PUSH_FLAG_ENABLED, false},
  };
  TMBGlobalOptions* options = binder_->Options();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.result)) + " " + (c.flag ? std::to_string(*c.flag) : "-"));
    // Sets the player's choice before each answer, so a row does not inherit the result of the one
    // before.
    options->SetItem(Type::UseNotiEvent, c.before);
    auto reply = M_RpyUpdatePushFlag::CreateBuilder();
    reply.SetResult(c.result);
    if (c.flag) reply.SetFlag(*c.flag);
    DispatchTo(*front_, reply.Build());
    EXPECT_EQ(options->IsOn(Type::UseNotiEvent), c.after);
  }
}

// ---- redaction ----

TEST(FrontRedaction, SecretsNeverPrint) {
  auto login = M_ReqLogin::CreateBuilder().SetKakaoid("k1").SetAccessToken("s3cr3t-token").Build();
  const std::string text = TMBRedactedText(*login);
  // Looks for a part of the token, so a shortened or cut-off print of it would be caught as well.
  EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
  EXPECT_NE(text.find("access_token: <redacted>"), std::string::npos) << text;
  EXPECT_NE(text.find("k1"), std::string::npos);
  // A nested block shrinks to a single line: the braces and everything between them go, and the
  // name gains a colon. Fields not held secret, such as x, pass through unchanged.
  EXPECT_EQ(TMBRedactPrinted("receipt {\n  data: \"abc\"\n}\nsignature: \"zz\"\nx: 1\n"),
            "receipt: <redacted>\nsignature: <redacted>\nx: 1\n");
}

// ---- reconnect and reachability ----

class ReconnectTimers : public NetworkFront {
 protected:
  // The base SetUp comes first, because the controller works with the binder and front it builds.
  // One frame is stepped so that the component is running before a test changes any flag.
  void SetUp() override {
    NetworkFront::SetUp();
    auto* object = engine::SceneObject::Create("Reconnect");
    controller_ = object->AddComponent<TMBControllerReconnect>();
    rt_.StepFor(0.016);
  }
  // Closes the sockets a test opened; -1 marks those it did not.
  void TearDown() override {
    if (listener_ >= 0) ::close(listener_);
    if (waiting_ >= 0) ::close(waiting_);
    NetworkFront::TearDown();
  }
  // The port of a server that takes connections (the kernel's backlog does) and never says anything;
  // 0 when none could be opened.
  uint16_t SilentServer() {
    // Binds to port 0, left so by the zeroed address, which lets the kernel pick a free port.
    // getsockname then reads the port back, so tests never compete for a fixed number.
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) return 0;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &length) != 0)
      return 0;
    return ntohs(at.sin_port);
  }
  // The port of a server whose queue of connections is full (one waits there, never accepted): a
  // connect to it stays under way until AdmitWaiting() takes the waiting one in and the kernel's next
  // try of the connect finds room; 0 when none could be opened.
  uint16_t BusyServer() {
    // A backlog of 0 and one connected client fill the queue. The client socket is kept in
    // waiting_, because closing it early could make room and spoil the busy state.
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    waiting_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0 || waiting_ < 0) return 0;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &length) != 0 ||
        ::connect(waiting_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
      return 0;
    return ntohs(at.sin_port);
  }
  void AdmitWaiting() {
    // Taking the waiting connection out of the queue is what makes room; the accepted socket
    // itself is not needed and is closed at once.
    const int admitted = ::accept(listener_, nullptr, nullptr);
    if (admitted >= 0) ::close(admitted);
  }
  TMBControllerReconnect* controller_ = nullptr;
  int listener_ = -1;
  int waiting_ = -1;
};

TEST_F(ReconnectTimers, AttemptEndsByTimerWhenNothingAnswers) {
  rt_.StepFor(0.1);
  EXPECT_TRUE(spy_.lines.empty());  // not logged in: nothing
  // Being logged in without a connection is what sets the controller off, so a single frame is
  // enough to start an attempt.
  Flags().IsLoggedIn = true;
  rt_.StepFor(0.016);
  EXPECT_TRUE(controller_->IsReconnecting());
  EXPECT_EQ(spy_.lines, (std::vector<std::string>{"reconnect started", "loading show"}));
  EXPECT_EQ(front_->contentState, ContentState::STATE_TRYING_DNS);
  // 95 steps of 0.1 make 9.5 seconds, at which the attempt must still run. Six more bring it to
  // 10.1, past its limit, so the limit is held between the two without relying on exact sums of
  // fractions.
  for (int i = 0; i < 95; ++i) rt_.StepFor(0.1);
  EXPECT_TRUE(controller_->IsReconnecting());
  for (int i = 0; i < 6; ++i) rt_.StepFor(0.1);
  // Ended by its timer; the next frame, still logged in and not connected, starts the next attempt.
  EXPECT_EQ(spy_.lines,
            (std::vector<std::string>{"reconnect started", "loading show", "loading hide",
                                      "reconnect done false", "reconnect started", "loading show"}));
}

// A connection that came up while the attempt ran but was never answered with a log-in is no reconnect:
// the attempt's time limit ends it as failed, so that the reconnect window offers the next try.
TEST_F(ReconnectTimers, AConnectionWithoutALogInEndsTheAttemptAsFailed) {
  const uint16_t port = SilentServer();
  ASSERT_NE(port, 0);
  NetworkService* service = NetworkService::Instance();
  ASSERT_NE(service, nullptr);
  Flags().IsLoggedIn = true;
  rt_.StepFor(0.016);
  ASSERT_TRUE(controller_->IsReconnecting());
  // A real connection over loopback, made beside the controller's own attempt. The wait after it
  // runs in real time, since the kernel does not follow the set clock.
  service->Connect("127.0.0.1", port);
  ASSERT_TRUE(deadline::WaitUntil([&] { return service->Connected(); }));
  // Tells the front by hand that the service is up; it counts as connected from here, though no
  // log-in has come.
  front_->OnConnect(service);
  ASSERT_TRUE(front_->Connected());
  // Drops the lines of the attempt's start, so that the first two left are those of its end.
  spy_.lines.clear();
  // 10.1 seconds, just past the attempt's limit. More lines may follow if another attempt starts,
  // hence the check for at least two.
  for (int i = 0; i < 101; ++i) rt_.StepFor(0.1);
  ASSERT_GE(spy_.lines.size(), 2u);
  EXPECT_EQ(spy_.lines[0], "loading hide");
  EXPECT_EQ(spy_.lines[1], "reconnect done false");
  // TearDown does not touch the service, so the test closes its own connection before the next one
  // uses the same instance.
  service->Disconnect();
}

// Between the connection coming up and the server's key nothing can be sent over TCP: a request then
// is refused as not sent (it threw out of the sender), and the connection under way stays.
TEST_F(ReconnectTimers, ARequestBeforeTheServersKeyIsNotSentAndKeepsTheConnection) {
  const uint16_t port = SilentServer();
  ASSERT_NE(port, 0);
  NetworkService* service = NetworkService::Instance();
  ASSERT_NE(service, nullptr);
  service->Connect("127.0.0.1", port);
  ASSERT_TRUE(deadline::WaitUntil([&] { return service->Connected(); }));
  front_->OnConnect(service);
  EXPECT_FALSE(service->ReadyToSend());
  // Starts as true, so the false below must come from the request and not from the variable's
  // first value.
  bool sent = true;
  EXPECT_NO_THROW(sent = front_->ReqRewardFarm(7));
  EXPECT_FALSE(sent);
  EXPECT_FALSE(front_->LastSendWentOut());
  EXPECT_TRUE(service->Connected());
  service->Disconnect();
}

// A request while the connection is being won back fails alone: the connect under way is not dropped
// with it (dropped, it neither came up nor failed, and the recovery waited out its time limit).
TEST_F(ReconnectTimers, ARequestWhileTheConnectIsUnderWayKeepsTheAttempt) {
  const uint16_t port = BusyServer();
  ASSERT_NE(port, 0);
  NetworkService* service = NetworkService::Instance();
  ASSERT_NE(service, nullptr);
  front_->OnConnect(service);  // the front knew the service from an earlier connection
  // False here means not connected yet, not failed: with the server's queue full the connect stays
  // under way.
  EXPECT_FALSE(service->Connect("127.0.0.1", port));
  ASSERT_FALSE(service->Connected());
  // Must come back as not sent without closing the socket whose connect is still pending.
  EXPECT_FALSE(front_->ReqRewardFarm(7));
  EXPECT_FALSE(front_->LastSendWentOut());
  // Opens the queue. If the request left the connect alone, the kernel's next try goes through and
  // the wait below succeeds.
  AdmitWaiting();
  EXPECT_TRUE(deadline::WaitUntil([&] { return service->Connected(); }))
      << "the connect under way was dropped with the request";
  service->Disconnect();
}

// Any log-in result ends the attempt, and the result says how: 1, 2 and 4 as done, 9 and 12 as
// failed. Both ways hide the loading screen first and report the outcome after it.
TEST_F(ReconnectTimers, LoginResultDecidesTheOutcome) {
  Flags().IsLoggedIn = true;
  struct Case {
    int32_t result;
    bool done;
  };
  for (const Case& c : std::vector<Case>{{1, true}, {2, true}, {4, true}, {9, false}, {12, false}}) {
    // The log-in flag stays set and nothing is connected, so one frame starts the attempt this row
    // is about to end.
    rt_.StepFor(0.016);
    ASSERT_TRUE(controller_->IsReconnecting());
    spy_.lines.clear();
    // Fires the callback itself and skips the reply handler, so the controller's reaction is
    // tested without popups or changes to the log-in state.
    front_->LoginCallback.Call(front_, c.result, int64_t{7}, std::string("k1"));
    EXPECT_FALSE(controller_->IsReconnecting());
    EXPECT_EQ(spy_.lines,
              (std::vector<std::string>{"login callback " + std::to_string(c.result), "loading hide",
                                        std::string("reconnect done ") + (c.done ? "true" : "false")}));
    rt_.StepFor(20);  // the stopped timer never fires
    spy_.lines.erase(std::remove(spy_.lines.begin(), spy_.lines.end(), "reconnect started"),
                     spy_.lines.end());
  }
}

// While a scene is loading, a lost connection brings the native exit box in place of a reconnect
// attempt. The box appears once, not anew on each frame.
TEST_F(ReconnectTimers, LostConnectionWhileLoadingShowsTheExitBoxOnce) {
  Flags().IsLoggedIn = true;
  Flags().IsSceneLoading = true;
  for (int i = 0; i < 3; ++i) rt_.StepFor(0.016);
  platform::MessageBox* box = platform::MessageBox::Existing();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->ShownBox());
  EXPECT_EQ(box->ShownBox()->message, "@NetworkError_Exit");
  // Three frames have passed; a controller that registered its callback on every one of them would
  // have three here, and one OK would be handled three times.
  EXPECT_EQ(box->MessageCallbackCount(), 1u);
  EXPECT_TRUE(controller_->IsTerminateWndActivated());
  // Cancel closes the box and clears the mark that it is open. The connection is still lost, so
  // the very next frame shows it again, and the OK then quits.
  box->Close(platform::MessageBox::RESULT_CANCEL);
  EXPECT_FALSE(engine::Application::QuitRequested());
  EXPECT_FALSE(controller_->IsTerminateWndActivated());
  rt_.StepFor(0.016);
  ASSERT_TRUE(box->ShownBox());
  box->Close(platform::MessageBox::RESULT_OK);
  EXPECT_TRUE(engine::Application::QuitRequested());
}

TEST_F(ReconnectTimers, ReturnWhileDisconnectedSendsNoHeartCheck) {
  auto* reach = TMBControllerNetReachability::instance();
  ASSERT_NE(reach, nullptr);
  Flags().IsPausedByGame = true;
  // False means the game comes back to the foreground. The pause mark has to go even without a
  // connection, while the heart check needs one.
  reach->OnApplicationPause(false);
  EXPECT_FALSE(Flags().IsPausedByGame);
  EXPECT_FALSE(reach->Waiting());  // not connected: no heart check
}

}  // namespace
}  // namespace tmb
