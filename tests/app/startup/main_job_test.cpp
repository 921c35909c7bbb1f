// The run command's main job, as the README runs it: the executable starts the local servers, boots,
// signs in as a guest, loads the house and runs frames of it. The outcome is read from what it
// prints and compared with the sample world the local game server serves.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/road/local_peers.h"
#include "app/road/road.h"
#include "engine/base/files.h"
#include "engine/base/pattern.h"
#include "platform/store_billing.h"
#include "tests/app/support/tamblet_run.h"
#include "tests/paths.h"
#include "tools/game_server/sample_world.h"

namespace tmb::app::testing {
namespace {

struct House {
  size_t rooms = 0, furniture = 0, stored = 0, cats = 0, items = 0, friends = 0, mails = 0;
  std::string catNames;
  long money = 0, cash = 0, bells = 0, level = 0;
  double toHouse = 0, fixed = 0;
  std::string tutorial;
};

bool ParseHouse(const std::string& line, House* h) {
  static const base::Pattern form(
      R"(^house built: (\d+) rooms, (\d+) furniture \((\d+) stored\), (\d+) cats(?: \((.*)\))?, (\d+) items, (\d+) friends, )"
      R"((\d+) unread mails; money (-?\d+), cash (-?\d+), bells (-?\d+); level (\d+); )"
      R"(([0-9.]+) s to the house, ([0-9.]+) s of it the title and the transitions; tutorial (.+)$)");
  std::vector<std::string> m;
  if (!form.Matches(line, &m)) return false;
  h->rooms = std::stoul(m[1]), h->furniture = std::stoul(m[2]), h->stored = std::stoul(m[3]);
  h->cats = std::stoul(m[4]), h->catNames = m[5], h->items = std::stoul(m[6]), h->friends = std::stoul(m[7]);
  h->mails = std::stoul(m[8]), h->money = std::stol(m[9]), h->cash = std::stol(m[10]),
  h->bells = std::stol(m[11]);
  h->level = std::stol(m[12]);
  h->toHouse = std::stod(m[13]), h->fixed = std::stod(m[14]);
  h->tutorial = m[15];
  return true;
}

// The house the sample world describes, as the run must end with it.
void ExpectSampleHouse(const RunOutput& run) {
  ASSERT_EQ(run.status, 0) << run.All();
  ASSERT_FALSE(run.lines.empty());
  House h;
  ASSERT_TRUE(ParseHouse(run.lines.back(), &h)) << run.lines.back();
  // The title and the transitions take their time, a part of the road to the house.
  EXPECT_GT(h.fixed, 0) << run.lines.back();
  EXPECT_LT(h.fixed, h.toHouse) << run.lines.back();
  const loopback::SampleWorld::Expected want = loopback::SampleWorld{}.Expect();
  EXPECT_EQ(h.rooms, want.rooms);
  EXPECT_EQ(h.furniture, want.placedFurniture);
  EXPECT_EQ(h.stored, want.storedFurniture);
  EXPECT_EQ(h.cats, want.houseCatNames.size());
  std::string names;
  for (const auto& n : want.houseCatNames) names += (names.empty() ? "" : ", ") + n;
  EXPECT_EQ(h.catNames, names);
  EXPECT_EQ(h.items, want.items);
  EXPECT_EQ(h.friends, want.friends);
  EXPECT_EQ(h.mails, want.unreadMails);
  EXPECT_EQ(h.money, want.money);
  EXPECT_EQ(h.cash, want.cash);
  EXPECT_EQ(h.bells, want.bell);
  EXPECT_EQ(h.level, want.level);
  EXPECT_EQ(h.tutorial, "finished") << "the sample player is past the tutorial";
}

struct Transport {
  const char* name;
  const char* args;
};

class MainJob : public ::testing::TestWithParam<Transport> {};

TEST_P(MainJob, BootsSignsInAndBuildsTheSampleHouse) {
  const RunOutput run = Tamblet(std::string(GetParam().args) + " --frames 30 --timing");
  ExpectSampleHouse(run);
  // Every stage of the road, in order. Over HTTPS (without the social log-in) the patch completes,
  // the client connects and syncs its data files while the title plays, and only the log-in waits for
  // the title's end; over TCP the patch completes after the title.
  const bool https = std::string(GetParam().name) == "https";
  std::vector<const char*> intro = {"scene \"intro\" loaded", "intro title played", "content patch checked",
                                    "connected", "data files synced"};
  if (https)
    intro = {"scene \"intro\" loaded", "content patch checked", "connected", "data files synced",
             "intro title played"};
  std::vector<const char*> road = {"boot started", "update check: this build may run", "signed in as a guest",
                                   "content pack ready"};
  road.insert(road.end(), intro.begin(), intro.end());
  int at = 0;
  for (const char* step : road) {
    const int found = run.Find(step, at);
    ASSERT_GE(found, 0) << "missing or out of order: " << step << "\n" << run.All();
    at = found;
  }
  for (const char* step :
       {"logged in as", "scene \"main\" loaded", "loading step ReqGetTreeList", "loading step ReqGetRoomList",
        "tree built", "cats placed", "loading step ReqEchoMsg", "loading steps ended", "transition closed",
        "house built", "ran 30 frames of the house", "timing: start to house built"}) {
    const int found = run.Find(step, at);
    ASSERT_GE(found, 0) << "missing or out of order: " << step << "\n" << run.All();
    at = found;
  }
  EXPECT_FALSE(run.Has("reconnect")) << run.All();
  // The loading screen's progress, step by step.
  std::vector<int> percents;
  static const base::Pattern done(R"(loading screen (\d+)%)");
  for (const auto& l : run.lines) {
    std::vector<std::string> m;
    if (done.Finds(l, &m)) percents.push_back(std::stoi(m[1]));
  }
  EXPECT_EQ(percents, (std::vector<int>{0, 8, 17, 25, 33, 42, 50, 58, 67, 75, 83, 92}));
  // The loading screen's texts come from the synced text table: no key shows.
  EXPECT_TRUE(run.Has("% 가구를 옮기는 중...")) << run.All();
  EXPECT_TRUE(run.Has("% 고양이들을 부르는 중...")) << run.All();
  EXPECT_FALSE(base::Pattern(R"(@[A-Za-z][A-Za-z0-9_]+)").Finds(run.All())) << run.All();
  EXPECT_TRUE(base::Pattern(R"(peak memory \d+ MiB)").Finds(run.All()));
}

// The game server dies as the cat list is asked for and comes back a moment later: the client
// loses the request, fails to reconnect while the server is down, reconnects once it is back, logs
// in again, restores its lists, goes on from the lost step, and nothing is missing or doubled.
TEST_P(MainJob, GameServerRestartedMidLoadStillEndsWithTheWholeHouse) {
  const RunOutput run =
      Tamblet(std::string(GetParam().args) + " --frames 10 --restart-game-at ReqGetCatList");
  ExpectSampleHouse(run);
  const int killed = run.Find("game server killed");
  ASSERT_GE(killed, 0) << run.All();
  const int failed = run.Find("connection failed", killed);
  const int back = run.Find("game server started again", killed);
  ASSERT_GT(failed, killed) << "a reconnect while the server is down fails\n" << run.All();
  ASSERT_GT(back, failed) << run.All();
  const int reconnected = run.Find("reconnected", back);
  ASSERT_GT(reconnected, back) << run.All();
  EXPECT_GT(run.Find("session restored", back), back);
  // The step that was waiting when the connection went runs again first (over HTTPS the cat list may
  // come from the session's early reads, and then the next step is the one lost).
  const int lostAt = run.Find("reconnecting", killed);
  ASSERT_GT(lostAt, killed) << run.All();
  std::string lost;
  for (int i = lostAt; i >= killed - 1 && lost.empty(); --i)
    if (run.lines[i].find("loading step ") != std::string::npos)
      lost = run.lines[i].substr(run.lines[i].find("loading step "));
  const int resumed = run.Find("loading step ", reconnected);
  ASSERT_GT(resumed, reconnected) << run.All();
  EXPECT_EQ(run.lines[resumed].substr(run.lines[resumed].find("loading step ")), lost) << run.All();
  EXPECT_GT(run.Find("loading steps ended", reconnected), reconnected);
  EXPECT_TRUE(run.Has("after 1 reconnect(s)")) << run.All();
}

// The log-in and the data sync's two requests can be lost too: the intro wins the connection back,
// asks again on it, and the run ends with the same house.
TEST_P(MainJob, GameServerRestartedDuringTheLogInOrTheSyncStillEndsWithTheWholeHouse) {
  for (const char* step : {"ReqCheckData", "ReqGetData", "ReqLogin"}) {
    SCOPED_TRACE(step);
    const RunOutput run = Tamblet(std::string(GetParam().args) + " --frames 5 --restart-game-at " + step);
    ExpectSampleHouse(run);
    const int leaving = run.Find(std::string("request ") + step + " leaving");
    ASSERT_GE(leaving, 0) << run.All();
    const int killed = run.Find("game server killed", leaving);
    const int back = run.Find("game server started again", killed);
    ASSERT_GT(killed, leaving) << run.All();
    ASSERT_GT(back, killed) << run.All();
    EXPECT_GT(run.Find("reconnecting", killed), killed) << run.All();
    EXPECT_GT(run.Find("reconnected", back), back) << run.All();
    EXPECT_GT(run.Find("logged in as", back), back) << run.All();
    EXPECT_TRUE(run.Has("after 1 reconnect(s)")) << run.All();
  }
}

// Services of one's own, each named apart with its own address, certificate and pin. Here they are
// the local servers started as processes of their own, as the run command starts them, so that each
// has a certificate of its own: a pin handed to the wrong service fails the run.
TEST_P(MainJob, ServicesOfOnesOwnEachWithItsOwnPin) {
  const std::filesystem::path programs = std::filesystem::path(TMB_TAMBLET).parent_path();
  LocalPeers peers(TMB_SOURCE_DIR "/tools/sample_data", programs);
  const PeerAddresses& a = peers.Addresses();
  ASSERT_NE(a.updatesPin, a.accountPin);
  ASSERT_NE(a.accountPin, a.gamePin);
  ASSERT_NE(a.updatesPin, a.gamePin);
  ASSERT_EQ(a.exponent, "AQAB");
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tmb_own_services_" + std::to_string(::getpid()) + "_" + GetParam().name);
  std::filesystem::create_directories(dir);
  const auto updatesCa = dir / "updates.pem", accountCa = dir / "account.pem";
  std::ofstream(updatesCa) << a.updatesCa;
  std::ofstream(accountCa) << a.accountCa;
  std::string args = std::string(GetParam().args) + " --frames 5 --updates " + a.updates + " --updates-ca " +
                     updatesCa.string() + " --updates-pin " + a.updatesPin + " --content-key " + a.modulus +
                     " --account " + a.account + " --account-ca " + accountCa.string() + " --account-pin " +
                     a.accountPin;
  if (std::string(GetParam().name) == "https")
    args += " --game-endpoint " + a.gameEndpoint + " --game-pin " + a.gamePin;
  else
    args += " --game 127.0.0.1:" + std::to_string(a.gameTcpPort);
  const RunOutput run = Tamblet(args);
  std::filesystem::remove_all(dir);
  ExpectSampleHouse(run);
  EXPECT_FALSE(run.Has("(local servers)")) << run.All();
  EXPECT_TRUE(run.Has("content pack ready")) << run.All();
}

// The update server's trust as the options give it holds for each of its steps alike, the release
// check and the content pack: its pin alone (which the README offers for a loopback server) serves the
// run, and a trust that refuses its certificate ends the run at the package check at once, with the
// reason at the log's default level, rather than at the time-out.
TEST(MainJobUpdates, TheUpdateServersTrustHoldsForEachOfItsStepsAlike) {
  const std::filesystem::path programs = std::filesystem::path(TMB_TAMBLET).parent_path();
  LocalPeers peers(TMB_SOURCE_DIR "/tools/sample_data", programs);
  const PeerAddresses& a = peers.Addresses();
  const auto dir =
      std::filesystem::temp_directory_path() / ("tmb_update_trust_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto updatesCa = dir / "updates.pem", accountCa = dir / "account.pem";
  std::ofstream(updatesCa) << a.updatesCa;
  std::ofstream(accountCa) << a.accountCa;
  const std::string others = " --transport tcp --frames 3 --game 127.0.0.1:" + std::to_string(a.gameTcpPort) +
                             " --content-key " + a.modulus + " --account " + a.account + " --account-ca " +
                             accountCa.string() + " --account-pin " + a.accountPin + " --updates " +
                             a.updates;
  const RunOutput pinned = Tamblet(others + " --updates-pin " + a.updatesPin);
  ExpectSampleHouse(pinned);
  EXPECT_TRUE(pinned.Has("content pack ready")) << pinned.All();

  const RunOutput refused =
      Tamblet(others + " --updates-ca " + updatesCa.string() + " --updates-pin " + std::string(64, '0'));
  EXPECT_EQ(refused.status, 1) << refused.All();
  EXPECT_TRUE(refused.Has("The update server's certificate is not trusted (")) << refused.All();
  ASSERT_FALSE(refused.lines.empty());
  EXPECT_EQ(refused.lines.back().rfind("house not built: update screen: ", 0), 0u) << refused.All();
  EXPECT_FALSE(refused.Has("timed out")) << refused.All();
  EXPECT_FALSE(refused.Has("signed in as a guest")) << "no step after the package check ran\n"
                                                    << refused.All();
  std::filesystem::remove_all(dir);
}

// What a socket on 127.0.0.1:`port` meets: 0, or the errno of the bind (asking for reuse, as a game
// server's listener does) or of the connection.
int OnLoopbackPort(int port, bool bind) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  if (bind) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<uint16_t>(port));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto* address = reinterpret_cast<const sockaddr*>(&at);
  const int result =
      (bind ? ::bind(fd, address, sizeof at) : ::connect(fd, address, sizeof at)) == 0 ? 0 : errno;
  ::close(fd);
  return result;
}
int BindWithReuse(int port) {
  return OnLoopbackPort(port, true);
}
int Connect(int port) {
  return OnLoopbackPort(port, false);
}

// Between a kill and the start after it the game server's ports stay its own: a client is refused, and
// no other game server on a busy machine can take one, so the restart gets both back.
TEST(MainJobPeers, AKilledGameServersPortsStayItsOwnUntilItStartsAgain) {
  const std::filesystem::path programs = std::filesystem::path(TMB_TAMBLET).parent_path();
  LocalPeers peers(TMB_SOURCE_DIR "/tools/sample_data", programs);
  const PeerAddresses& a = peers.Addresses();
  const int tcpPort = a.gameTcpPort;
  const int httpsPort =
      std::stoi(a.gameEndpoint.substr(a.gameEndpoint.rfind(':') + 1));  // https://host:PORT/...
  ASSERT_EQ(Connect(tcpPort), 0);
  peers.KillGame();
  for (const int port : {tcpPort, httpsPort}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(BindWithReuse(port), EADDRINUSE);
    EXPECT_EQ(Connect(port), ECONNREFUSED);
  }
  peers.StartGameAgain();
  for (const int port : {tcpPort, httpsPort}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(Connect(port), 0);
  }
}

// The device keeps its guest: a second start on the same data folder, against the same servers, logs
// in as the guest of the first, while another device gets a guest of its own. The record the game
// connection keeps names the game endpoint on the origin of the account relay and holds a session
// token of the game service's form, readable by the owner only.
TEST(MainJobGuest, ASecondStartOnTheSameDeviceIsTheSameGuest) {
  const std::filesystem::path programs = std::filesystem::path(TMB_TAMBLET).parent_path();
  LocalPeers peers(TMB_SOURCE_DIR "/tools/sample_data", programs);
  const auto dir = std::filesystem::temp_directory_path() / ("tmb_same_guest_" + std::to_string(::getpid()));
  const std::string servers = ServersArgs(peers.Addresses(), dir / "certificates") + " --frames 3";
  const std::string device = servers + " --data " + (dir / "device").string();

  const RunOutput first = Tamblet(device);
  ExpectSampleHouse(first);
  const std::string guest = first.LoggedInAs();
  ASSERT_FALSE(guest.empty()) << first.All();
  std::filesystem::path record;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir / "device"))
    if (e.path().filename() == "guest.json") record = e.path();
  ASSERT_FALSE(record.empty()) << "no guest record on the device\n" << first.All();
  std::ifstream in(record);
  const auto saved = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(saved.is_object()) << record;
  EXPECT_EQ(saved.value("endpoint", ""), peers.Addresses().gameEndpoint);
  EXPECT_EQ(saved.value("guest", ""), guest);
  EXPECT_TRUE(base::Pattern("[A-Za-z0-9_-]{43}").Matches(saved.value("token", ""))) << saved.dump();
  const auto others = std::filesystem::perms::group_all | std::filesystem::perms::others_all;
  EXPECT_EQ(std::filesystem::status(record).permissions() & others, std::filesystem::perms::none);

  const RunOutput second = Tamblet(device);
  ExpectSampleHouse(second);
  EXPECT_TRUE(second.Has("signed in as a guest")) << second.All();
  EXPECT_EQ(second.LoggedInAs(), guest) << second.All();

  const RunOutput elsewhere = Tamblet(servers + " --data " + (dir / "other-device").string());
  ExpectSampleHouse(elsewhere);
  EXPECT_NE(elsewhere.LoggedInAs(), guest) << elsewhere.All();
  EXPECT_FALSE(elsewhere.LoggedInAs().empty()) << elsewhere.All();
  std::filesystem::remove_all(dir);
}

// The run's own local servers are new with each run: a device folder kept across such runs still
// builds the house, as a new guest, since the guest of the earlier servers cannot come back.
TEST(MainJobGuest, ADeviceKeptAcrossRunsOfTheirOwnLocalServersStartsAsANewGuest) {
  const auto dir = std::filesystem::temp_directory_path() / ("tmb_kept_device_" + std::to_string(::getpid()));
  const std::string device = "--transport https --frames 3 --data " + dir.string();
  const RunOutput first = Tamblet(device);
  ExpectSampleHouse(first);
  const RunOutput second = Tamblet(device);
  ExpectSampleHouse(second);
  EXPECT_TRUE(second.Has("the guest kept from earlier local servers is not kept")) << second.All();
  EXPECT_FALSE(second.LoggedInAs().empty()) << second.All();
  std::filesystem::remove_all(dir);
}

// A guest record damaged on the device (torn, or with the wrong kind of value under a name) is no
// guest of these servers: the run forgets it and builds the house as a new guest.
TEST(MainJobGuest, ADamagedGuestRecordIsForgotten) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("tmb_damaged_guest_" + std::to_string(::getpid()));
  for (const char* record : {R"({"endpoint": 5, "guest": "g", "token": "t"})",
                             R"({"endpoint": ["https://x"]})", R"({"endpoint": "https://127.0.0.1)"}) {
    SCOPED_TRACE(record);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "files" / "no_backup");
    std::ofstream(dir / "files" / "no_backup" / "guest.json") << record;
    const RunOutput run = Tamblet("--transport https --frames 3 --data " + dir.string());
    ExpectSampleHouse(run);
    EXPECT_TRUE(run.Has("the guest kept from earlier local servers is not kept")) << run.All();
    EXPECT_FALSE(run.LoggedInAs().empty()) << run.All();
  }
  std::filesystem::remove_all(dir);
}

// Each end drill of the README, over each transport, against one set of servers: the first run buys
// the gem pack once the house stands and ends at the step, as a killed game ends; the second, on the
// same device folder, finishes the purchase, and the server has credited it once over both runs: the
// 55 gems and their first-purchase bonus, no more, which the client holds and shows. The store holds
// nothing after it.
class MainJobEndDrill : public ::testing::TestWithParam<std::tuple<Transport, std::string>> {};

TEST_P(MainJobEndDrill, IsFinishedByTheNextRunAndCreditedOnce) {
  const auto& [transport, step] = GetParam();
  const std::filesystem::path programs = std::filesystem::path(TMB_TAMBLET).parent_path();
  LocalPeers peers(TMB_SOURCE_DIR "/tools/sample_data", programs);
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tmb_end_drill_" + std::to_string(::getpid()) + "_" + transport.name + "_" + step);
  const std::string device =
      ServersArgs(peers.Addresses(), dir / "certificates", std::string(transport.name) == "https") +
      " --data " + (dir / "device").string();
  auto serverCash = [&] { return nlohmann::json::parse(peers.GameFarm(611)).value("cash", -1); };
  const int before = serverCash();
  ASSERT_GE(before, 0);

  const RunOutput first = Tamblet(device + " --end-game-at " + step);
  EXPECT_EQ(first.status, kEndDrillExitStatus) << first.All();
  EXPECT_TRUE(first.Has("the end drill buys com.keld.tambletkr.product02 at the store")) << first.All();
  EXPECT_TRUE(first.Has("game ended after")) << first.All();
  EXPECT_FALSE(first.Has("house built:")) << first.All();

  const RunOutput second = Tamblet(device + " --frames 600");
  ASSERT_EQ(second.status, 0) << second.All();
  House h;
  ASSERT_TRUE(ParseHouse(second.lines.back(), &h)) << second.All();
  EXPECT_EQ(serverCash(), before + 110) << "credited once";
  EXPECT_EQ(h.cash, before + 110) << "the client holds the server's total\n" << second.All();
  std::ifstream held(dir / "device" / "files" / "store_billing.json");
  EXPECT_EQ(nlohmann::json::parse(held, nullptr, false), nlohmann::json::array())
      << "the store holds nothing";
  peers.Stop();
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(StepsAndTransports, MainJobEndDrill,
                         ::testing::Combine(::testing::Values(Transport{"tcp", "--transport tcp"},
                                                              Transport{"https", "--transport https"}),
                                            ::testing::ValuesIn(EndDrillSteps())),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

// A purchase record on the device that is a folder cannot be read: the run says so without --verbose,
// builds the house with no purchase held, and leaves the folder as it was.
TEST(MainJobStore, ARecordThatIsAFolderIsSaidAndTheHouseIsStillBuilt) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("tmb_record_folder_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "files" / "store_billing.json");
  const RunOutput run = Tamblet("--transport tcp --frames 3 --data " + dir.string());
  ExpectSampleHouse(run);
  EXPECT_TRUE(run.Has("store_billing.json is not a file that can be read: it is left as it is")) << run.All();
  EXPECT_TRUE(std::filesystem::is_directory(dir / "files" / "store_billing.json"));
  std::filesystem::remove_all(dir);
}

// A purchase record cut short on the device: the run says, without --verbose, where the damaged record
// is kept, reports the whole purchase before the damage, and the server credits it once (the 55 gems
// and their first-purchase bonus). The record kept aside is the damaged one, byte for byte, and the
// store holds nothing after it.
TEST(MainJobStore, ADamagedRecordIsKeptAsideAndItsWholePurchaseIsCredited) {
  const std::filesystem::path programs = std::filesystem::path(TMB_TAMBLET).parent_path();
  LocalPeers peers(TMB_SOURCE_DIR "/tools/sample_data", programs);
  const auto dir =
      std::filesystem::temp_directory_path() / ("tmb_record_damaged_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "device" / "files");
  const std::string order = "GPA.kept-" + std::to_string(::getpid());
  const std::string product = "com.keld.tambletkr.product02", token = "token.kept";
  const int64_t purchaseTime = 1767225600000;
  const nlohmann::json whole = {
      {"orderId", order},
      {"packageName", platform::StoreBillingPlugin::PackageName},
      {"productId", product},
      {"purchaseTime", purchaseTime},
      {"token", token},
      {"signature", platform::StoreBillingPlugin::Sign(platform::StoreBillingPlugin::DefaultSigningKey, order,
                                                       product, purchaseTime, token)}};
  nlohmann::json cut = whole;
  cut["orderId"] = order + "-2";
  const std::string second = cut.dump();
  const std::string damaged = "[" + whole.dump() + "," + second.substr(0, second.size() / 2);
  const std::filesystem::path record = dir / "device" / "files" / "store_billing.json";
  std::ofstream(record, std::ios::binary) << damaged;
  auto serverCash = [&] { return nlohmann::json::parse(peers.GameFarm(611)).value("cash", -1); };
  const int before = serverCash();
  ASSERT_GE(before, 0);

  const RunOutput run = Tamblet(ServersArgs(peers.Addresses(), dir / "certificates") +
                                " --frames 600 --data " + (dir / "device").string());
  ASSERT_EQ(run.status, 0) << run.All();
  const std::filesystem::path aside = record.string() + ".damaged-1";
  EXPECT_TRUE(run.Has("The store's purchase record was damaged: it is kept as " + aside.string()))
      << run.All();
  EXPECT_EQ(base::ReadFile(aside), damaged);
  House h;
  ASSERT_TRUE(ParseHouse(run.lines.back(), &h)) << run.All();
  EXPECT_EQ(serverCash(), before + 110) << "credited once";
  EXPECT_EQ(h.cash, before + 110) << run.All();
  std::ifstream held(record);
  EXPECT_EQ(nlohmann::json::parse(held, nullptr, false), nlohmann::json::array())
      << "the store holds nothing";
  peers.Stop();
  std::filesystem::remove_all(dir);
}

// A drill whose step the run never reaches exits with a failure: here the run ends with the house
// built, before anything is bought.
TEST(MainJobOptions, AnEndDrillThatFindsNoStepFails) {
  const RunOutput run = Tamblet("--transport tcp --frames 0 --end-game-at Purchase");
  EXPECT_EQ(run.status, 1) << run.All();
  EXPECT_TRUE(run.Has("after the house: the end drill found no step Purchase")) << run.All();
}

// A device folder named relative to the working folder is the same folder named whole: the run builds
// the house in it and keeps the device's files there.
TEST(MainJobOptions, ARelativeDataFolderBuildsTheHouse) {
  const std::string relative = "tmb_relative_device_" + std::to_string(::getpid());
  std::filesystem::remove_all(relative);
  const RunOutput run = Tamblet("--transport tcp --frames 3 --data " + relative);
  ExpectSampleHouse(run);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(relative) / "settings.json")) << run.All();
  std::filesystem::remove_all(relative);
}

// A device folder the run cannot keep files in (a file, a folder under a file, one with a file where
// the device's files go, no name at all) is refused with its reason before anything starts: no
// server, no boot, and the usage's status.
TEST(MainJobOptions, ADataFolderThatCannotHoldTheDevicesFilesIsRefusedBeforeAnythingStarts) {
  const auto dir = std::filesystem::temp_directory_path() / ("tmb_bad_device_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "taken");
  std::ofstream(dir / "a-file") << "not a folder";
  std::ofstream(dir / "taken" / "files") << "not a folder";
  const struct {
    std::string data, reason;
  } cases[] = {
      {(dir / "a-file").string(), "--data cannot keep the device's files: " + (dir / "a-file").string()},
      {(dir / "a-file" / "device").string(),
       "--data cannot keep the device's files: " + (dir / "a-file").string()},
      {(dir / "taken").string(),
       "--data cannot keep the device's files: " + (dir / "taken" / "files").string()},
      {"''", "--data takes a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    const RunOutput run = Tamblet("--transport tcp --data " + c.data);
    EXPECT_EQ(run.status, 2) << run.All();
    EXPECT_TRUE(run.Has("tamblet: " + c.reason)) << run.All();
    EXPECT_TRUE(run.Has("usage: tamblet")) << run.All();
    EXPECT_FALSE(run.Has("TCP to")) << "nothing started\n" << run.All();
    EXPECT_FALSE(run.Has("boot started")) << run.All();
  }
  std::ifstream kept(dir / "taken" / "files");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a folder") << "left as it was";
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Transports, MainJob,
                         ::testing::Values(Transport{"tcp", "--transport tcp"},
                                           Transport{"https", "--transport https"}),
                         [](const auto& info) { return std::string(info.param.name); });

// As a new player the run chooses a nickname on the first-time profile, comes to a house of a brand-new
// account (no cat, the cat house in storage) and meets the tutorial's intro story; the last line says so.
TEST(MainJobNewPlayer, ARunAsANewPlayerEndsOnTheTutorialsStory) {
  const RunOutput run = Tamblet("--new-player --frames 30");
  ASSERT_EQ(run.status, 0) << run.All();
  EXPECT_TRUE(run.Has("first-time profile shown")) << run.All();
  EXPECT_TRUE(run.Has("first-time profile answered: 새집사")) << run.All();
  House h;
  ASSERT_TRUE(ParseHouse(run.lines.back(), &h)) << run.lines.back();
  EXPECT_EQ(h.tutorial, "the intro story shows");
  loopback::SampleWorld world;
  world.MakeNewPlayer();
  const loopback::SampleWorld::Expected want = world.Expect();
  EXPECT_EQ(h.cats, 0u);
  EXPECT_EQ(h.level, 1);
  EXPECT_EQ(h.catNames, "");
  EXPECT_EQ(h.rooms, want.rooms);
  EXPECT_EQ(h.furniture, want.placedFurniture);
  EXPECT_EQ(h.stored, want.storedFurniture);
  EXPECT_EQ(h.stored, loopback::SampleWorld{}.Expect().storedFurniture + 1) << "the cat house waits there";
}

// The second sample world: the run builds a house of 20 rooms and 200 pieces over either transport, and
// its last line tells the rooms, pieces and items the large world's rows hold.
TEST(MainJobLargeWorld, ARunOfTheLargeWorldBuildsItsTwentyRooms) {
  loopback::SampleWorld world;
  world.dataFolder = TMB_SOURCE_DIR "/tools/sample_data";
  world.MakeLargeHouse();
  const loopback::SampleWorld::Expected want = world.Expect();
  ASSERT_EQ(want.rooms, loopback::SampleWorld::kLargeHouseRooms);
  for (const char* transport : {"tcp", "https"}) {
    SCOPED_TRACE(transport);
    const RunOutput run = Tamblet(std::string("--world large --frames 3 --transport ") + transport);
    ASSERT_EQ(run.status, 0) << run.All();
    House h;
    ASSERT_TRUE(ParseHouse(run.lines.back(), &h)) << run.lines.back();
    EXPECT_EQ(h.rooms, want.rooms);
    EXPECT_EQ(h.furniture, want.placedFurniture);
    EXPECT_EQ(h.stored, want.storedFurniture);
    EXPECT_EQ(h.items, want.items);
    EXPECT_EQ(h.cats, want.houseCatNames.size());
  }
}

TEST(MainJobOptions, BadOptionsAreRefusedWithTheUsage) {
  for (const char* args : {"--transport udp", "--frames many", "--game nohost", "--restart-game-at",
                           "--restart-game-at ReqGetPigCatComponentlist", "--restart-game-at ReqGetCatlist",
                           "--end-game-at", "--end-game-at ReqGetCatList", "--end-game-at purchase",
                           "--world huge", "--game-endpoint https://[::1]:x/api/v1/game/request",
                           "--game-endpoint https://[::1]:99999999999/api/v1/game/request",
                           "--game-endpoint https://[::1]:-5/api/v1/game/request",
                           "--game-endpoint https://127.0.0.1:8443/other",
                           "--game-endpoint https://game.example/api/v1/game/request --game-pin "
                           "0000000000000000000000000000000000000000000000000000000000000000",
                           "--updates https://updates.example --updates-pin "
                           "0000000000000000000000000000000000000000000000000000000000000000",
                           "--updates https://127.0.0.1:8443 --updates-pin 00"}) {
    const RunOutput run = Tamblet(args);
    EXPECT_EQ(run.status, 2) << args << "\n" << run.All();
    EXPECT_TRUE(run.Has("usage: tamblet")) << args;
  }
}

// A game server that is not there: the failure's message box ends the run at once, without a house,
// in the words packed with the application (a first start has no synced text table).
TEST(MainJobOptions, AnUnreachableGameServerEndsWithoutAHouse) {
  const RunOutput run = Tamblet("--transport tcp --game 127.0.0.1:1");
  EXPECT_EQ(run.status, 1) << run.All();
  ASSERT_GE(run.lines.size(), 2u);
  // The message's second line ends the output.
  EXPECT_EQ(run.lines[run.lines.size() - 2], "house not built: message box: 오류 / 서버에 접속하지 못했어요.")
      << run.All();
  EXPECT_EQ(run.lines.back(), "잠시 후 다시 실행해 주세요.") << run.All();
  EXPECT_TRUE(run.Has("connection failed")) << run.All();
}

}  // namespace
}  // namespace tmb::app::testing
