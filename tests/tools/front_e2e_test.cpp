// The network front against the loopback game server and its sample world, over TCP and over HTTPS:
// connect, data-file sync, log-in, every list of the own-house loading and the closing echo.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/state_machine.h"
#include "front_fixture.h"
#include "net/datacheck.tmb.h"
#include "net/dataupdate.tmb.h"
#include "net/login.tmb.h"
#include "tests/paths.h"

namespace tmb {
namespace {

// Stands in for the game's state behind the front: most calls the front makes append one line to a
// shared log, in call order, so a test can check both what arrived and when. The balances are
// stored instead of logged, and the two query methods give fixed or remembered answers. The log-in
// must come first, because it sets the ids the scene query returns.
struct House : TMBNetworkState {
  std::vector<std::string> log;
  int64_t sceneAguid = 0, myAguid = 0;
  // Empty until the front hands balances over, which lets a test wait for that moment and tell
  // "never came" from "came as zero".
  std::optional<TMBBalanceRecord> balances;
  void FillLogin(const TMBLoginRecord& r) override {
    myAguid = r.aguid;
    // The scene is set to the player's own id, so the front loads the own house and not a visit.
    sceneAguid = r.aguid;
    // An absent money total is logged as -1, which keeps it apart from a real zero.
    log.push_back("fill " + r.kakaoid + " money " + std::to_string(r.totals.money.value_or(-1)));
  }
  int64_t SceneAguid() const override { return sceneAguid; }
  void InitializeScene(int64_t a) override { log.push_back("scene " + std::to_string(a)); }
  void ApplyBalances(const TMBBalanceRecord& b) override { balances = b; }
  void AddTree(const Tree& t) override { log.push_back("tree " + std::to_string(t.guid)); }
  // Integer division keeps the millions: 3000012 gives 3 and so type 0, while 4000001 gives 4 and
  // so type 2. An id is never unknown here.
  std::optional<int32_t> FurnitureType(int32_t id) const override { return id / 1000000 == 3 ? 0 : 2; }
  TMBFurniturePropertyPtr AddFurniture(const TMBFurniturePropertyPtr& f) override {
    log.push_back("furniture " + std::to_string(f->fguid));
    return f;
  }
  // Logged under its own prefix, because a stored piece also passes through AddFurniture and so
  // leaves two lines.
  void AddFurnitureToInventory(TMBFurnitureProperty& f) override {
    log.push_back("stored " + std::to_string(f.fguid));
  }
  // One line per call with the batch size, so items split over two calls would show as two lines.
  void UpdateItems(const std::vector<TMBItemRecord>& items, int32_t) override {
    log.push_back("items " + std::to_string(items.size()));
  }
  void AddRoom(const Room& r) override {
    log.push_back("room " + std::to_string(r.rguid) + "#" + std::to_string(r.roomNumber));
  }
  void AddCat(const Cat& c) override { log.push_back("cat " + c.name); }
};

// Counts the errors that end the game.
struct FatalErrors : TMBSubscriber {
  int fatal = 0;
  // The flag is added as a number: a quitting error counts 1, another error 0. The tests therefore
  // react only to errors that end the game.
  void On(TMBErrorCode, const std::string&, bool quit) { fatal += quit; }
};

class FrontE2E : public testing::FrontE2ETest {
 protected:
  void SetUp() override {
    // Set before ServeWorld, which installs the world on the server.
    world_.chunkBytes = 1000;
    ServeWorld("front_e2e");
    InstallNetworkFrontSeams();
    // These must be set before StartFront: attaching the steps registers the handler for the end
    // of the data sync only if namesMetaData is already true, and later changes would leave that
    // event out of the list.
    steps_.namesMetaData = steps_.namesLogin = steps_.namesEcho = true;
    // An ASSERT inside StartFront leaves only StartFront. This wrapper stops the set-up as well,
    // so a null front is not dereferenced two lines below.
    ASSERT_NO_FATAL_FAILURE(StartFront());
    house_ = std::make_shared<House>();
    front_->state = house_;
    // No tree is built here, so its end is announced at once. The steps request the cat list on
    // that event; without it the run would stop before the cats.
    TMBNetwork::creatingTree.Fill([this](int32_t) { binder_->router()->evt_TreeLoadingEnded.Fire(); });
  }
  void TearDown() override {
    StopServing();
    Forget();
  }

  std::shared_ptr<House> house_;
};

// Covers three states of a local file in one run: one already current, one stale and at least one
// missing. After the sync it follows the own-house steps to the end and compares the front's
// requests, the recorded state and the saved user with the sample world.
TEST_P(FrontE2E, ConnectSyncLoginListsEcho) {
  const auto list = world_.CheckList();
  ASSERT_GE(list.size(), 3u);
  auto it = list.begin();
  // The declarators are evaluated left to right, so `same` takes the first listed name before the
  // iterator moves on to the second for `changed`.
  const std::string same = it->first, changed = (++it)->first;
  std::filesystem::copy_file(world_.dataFolder / same, dir_ / "data" / same);
  { std::ofstream(dir_ / "data" / changed) << "stale"; }
  // Taken before connecting, because the sync replaces this file. The stale text was written in a
  // block of its own, so the stream is closed and flushed before the file is hashed.
  const uint32_t staleCrc = TMBExternalData::GetHash(dir_ / "data" / changed);
  { std::ofstream(dir_ / "data" / "Local.xml") << "mine"; }

  front_->Connect();
  ASSERT_TRUE(Until([&] { return Has("scene data"); })) << ::testing::PrintToString(steps_.events);
  // Balances add nothing to the event list, so they need a wait of their own.
  ASSERT_TRUE(Until([&] { return house_->balances.has_value(); }));

  // The whole list is compared, so a missing, repeated or reordered step fails. "scene data" may
  // follow "echo" because its handler records it even after the run has ended.
  EXPECT_EQ(steps_.events, (std::vector<std::string>{"meta data loaded", "login 1", "tree list",
                                                     "furniture list", "item list", "tree built", "cat list",
                                                     "quest list", "help list", "friend list", "visitor book",
                                                     "gift list", "fruit list", "echo", "scene data"}));
  // Each listed file must now have the server's checksum, and no partial download may be left
  // beside it.
  for (const auto& [name, crc] : list) {
    EXPECT_EQ(TMBExternalData::GetHash(dir_ / "data" / name), crc) << name;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / (name + ".part"))) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(dir_ / "data" / "Local.xml"));
  // Only the missing and the changed files were asked for, with their local checksums.
  auto got = server_->Received();
  auto req = std::find_if(got.begin(), got.end(), [](const auto& r) { return r.id == 504; });
  ASSERT_NE(req, got.end());
  auto asked = req->As<M_ReqGetData>();
  // Only `same` is left out: with three listed files, two are asked for.
  EXPECT_EQ(static_cast<size_t>(asked->DataCount()), list.size() - 1);
  for (const auto& d : asked->DataList()) {
    EXPECT_NE(d->Filename(), same);
    // A missing file is reported with checksum 0, the changed one with the hash of its stale
    // content.
    EXPECT_EQ(d->Value(), d->Filename() == changed ? staleCrc : 0u) << d->Filename();
  }
  auto login = std::find_if(got.begin(), got.end(), [](const auto& r) { return r.id == 500; });
  ASSERT_NE(login, got.end());
  // Over HTTPS the session drops the platform token and the server names the player itself.
  const bool https = GetParam().https;
  const std::string player = https ? "guest-1" : "sample-player";
  EXPECT_EQ(login->As<M_ReqLogin>()->AccessToken(), https ? "" : "loopback-token");
  EXPECT_EQ(login->As<M_ReqLogin>()->Version(), "0.1.66");

  // The house lists as the world has them: every piece of furniture once, the stored ones into the
  // inventory too, every item pile, the rooms numbered by rguid although they came newest first.
  const loopback::SampleWorld::Expected expected = world_.Expect();
  const auto& log = house_->log;
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "fill " + player + " money " + std::to_string(expected.loginMoney));
  EXPECT_EQ(log.back(), "scene " + std::to_string(world_.aguid));
  // Collects the rest of each log line that starts with the prefix. Searching backwards from
  // position 0 can match only at the start, so "furniture 12" yields "12" for "furniture ".
  auto lines = [&](const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : log)
      if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    return out;
  };
  EXPECT_EQ(lines("tree "), (std::vector<std::string>{std::to_string(world_.tree.tguid)}));
  // Stored pieces count here too: with five placed and two stored, seven "furniture" lines and two
  // "stored" lines are expected.
  EXPECT_EQ(lines("furniture ").size(), expected.placedFurniture + expected.storedFurniture);
  EXPECT_EQ(lines("stored ").size(), expected.storedFurniture);
  EXPECT_EQ(lines("items "), (std::vector<std::string>{std::to_string(expected.items)}));
  std::vector<std::string> rooms;
  for (const auto& r : world_.rooms)
    rooms.push_back(std::to_string(r.rguid) + "#" + std::to_string(r.roomNo));
  // The rows are sorted as text, which equals the order by rguid only while the ids have the same
  // number of digits: "10#1" would sort before "9#1".
  std::sort(rooms.begin(), rooms.end());
  EXPECT_EQ(lines("room "), rooms);
  EXPECT_EQ(lines("cat "), expected.catNames);
  // Every request of the road found its answer in the world.
  const std::vector<int32_t> answered = loopback::SampleWorld::AnsweredIds();
  for (const auto& r : server_->Received())
    EXPECT_NE(std::find(answered.begin(), answered.end(), r.id), answered.end())
        << "unanswered request " << r.id;
  EXPECT_EQ(front_->USERID, player);
  EXPECT_EQ(TMBNetwork::SavedUserId(), player);
  EXPECT_TRUE(binder_->State()->IsLoggedIn);
  EXPECT_EQ(house_->balances->money, expected.money);
  EXPECT_FALSE(house_->balances->cash);  // not in the reply: left alone
  EXPECT_EQ(front_->contentState, ContentState::STATE_CONNECTED_DNS);
}

// The first tree-list request is left without a reply, so a second one of the same kind has to
// wait.
TEST_P(FrontE2E, PacketFilterHoldsBackARepeatUntilItsReply) {
  binder_->State()->IsMetaDataLoaded = true;  // straight to the log-in
  server_->On(511, [](const loopback::GameRequest&) { return loopback::GameAnswer{{}, 0, true}; });
  // The fixture's steps already request the tree list on log-in. This further callback requests it
  // again, which makes the repeat.
  front_->LoginCallback.Add([](TMBNetwork* n, int32_t, int64_t, const std::string&) { n->ReqGetTreeList(); });
  front_->Connect();
  // The front connects only while the runtime steps, so the wait steps it too.
  ASSERT_TRUE(Until([&] { return server_->ReceivedCount(511) >= 1; }));
  // Thirty steps of 0.016 are 0.48 seconds of game time in which a wrongly admitted repeat could
  // leave.
  for (int i = 0; i < 30; ++i) runtime_->StepFor(0.016);
  EXPECT_EQ(server_->ReceivedCount(511), 1u);  // the second tree-list request never left
  // Shows that the repeat was attempted and withheld; the count alone would also hold if it had
  // never been made.
  EXPECT_EQ(front_->LastSendAdmission(), TMBSendAdmission::HeldBack);
  front_->Disconnect();
  ASSERT_TRUE(Until([&] { return !front_->Connected(); }));
  EXPECT_EQ(front_->contentState, ContentState::STATE_NOT_CONNECTED);
}

TEST_P(FrontE2E, CorruptDownloadReportsInsteadOfLoading) {
  world_.dataFolder = std::filesystem::path(TMB_SOURCE_DIR) / "tools" / "sample_data";
  // Every requested file gets a begin and one wrong piece but no end, and then the closing reply
  // arrives. The front must report this instead of accepting the files.
  server_->On(504, [](const loopback::GameRequest& r) {
    loopback::GameAnswer a;
    const auto req = r.As<M_ReqGetData>();
    for (const auto& d : req->DataList()) {
      a.frames.push_back(
          loopback::GameFrame::Of(*M_NtfUpdateDataBegin::CreateBuilder().SetFilename(d->Filename()).Build()));
      a.frames.push_back(loopback::GameFrame::Of(
          *M_NtfUpdateData::CreateBuilder().SetFilename(d->Filename()).SetData("garbled").Build()));
    }
    a.frames.push_back(loopback::GameFrame::Of(*M_RpyGetData::CreateBuilder().Build()));
    return a;
  });
  FatalErrors errors;
  binder_->router()->evt_Error.Register({&errors, &FatalErrors::On});
  front_->Connect();
  ASSERT_TRUE(Until([&] { return errors.fatal > 0; }));
  EXPECT_FALSE(Has("meta data loaded"));
  EXPECT_EQ(server_->ReceivedCount(500), 0u);
  // The folder started empty, so any entry is a failure, whether a finished file or a leftover
  // partial one.
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "data")) ADD_FAILURE() << entry.path();
}

// A refused check brings no list: that is no sign that every file is current.
TEST_P(FrontE2E, ARefusedCheckReportsInsteadOfLoading) {
  server_->On(502, [](const loopback::GameRequest&) {
    loopback::GameAnswer a;
    a.frames.push_back(loopback::GameFrame::Of(
        *M_RpyCheckData::CreateBuilder().SetResult(GlobalResult::RESULT_FAIL).Build()));
    return a;
  });
  FatalErrors errors;
  binder_->router()->evt_Error.Register({&errors, &FatalErrors::On});
  front_->Connect();
  // Waiting for either outcome lets a wrong one fail at the checks below instead of running into
  // the deadline.
  ASSERT_TRUE(Until([&] { return errors.fatal > 0 || Has("meta data loaded"); }));
  // The counter is a local of this test, so it comes off the router before it goes out of scope.
  binder_->router()->evt_Error.UnRegister({&errors, &FatalErrors::On});
  EXPECT_EQ(errors.fatal, 1);
  EXPECT_FALSE(Has("meta data loaded"));
  EXPECT_EQ(server_->ReceivedCount(500), 0u);
}

// A check list that names a file twice asks for it once and syncs it like any other.
TEST_P(FrontE2E, AFileNamedTwiceIsSyncedOnce) {
  const auto list = world_.CheckList();
  ASSERT_GE(list.size(), 2u);
  const std::string twice = list.begin()->first;
  // The handler runs later, when the request comes in, so it keeps its own copies of the list and
  // the name.
  server_->On(502, [list, twice](const loopback::GameRequest&) {
    auto b = M_RpyCheckData::CreateBuilder();
    b.SetResult(GlobalResult::RESULT_SUCCESS);
    for (const auto& [name, crc] : list) {
      b.AddData(CheckData::CreateBuilder().SetFilename(name).SetValue(crc).Build());
      if (name == twice) b.AddData(CheckData::CreateBuilder().SetFilename(name).SetValue(crc).Build());
    }
    loopback::GameAnswer a;
    a.frames.push_back(loopback::GameFrame::Of(*b.Build()));
    return a;
  });
  FatalErrors errors;
  binder_->router()->evt_Error.Register({&errors, &FatalErrors::On});
  front_->Connect();
  ASSERT_TRUE(Until([&] { return Has("meta data loaded") || errors.fatal > 0; }));
  binder_->router()->evt_Error.UnRegister({&errors, &FatalErrors::On});
  EXPECT_EQ(errors.fatal, 0);
  EXPECT_TRUE(Has("meta data loaded"));
  for (const auto& [name, crc] : list) {
    EXPECT_EQ(TMBExternalData::GetHash(dir_ / "data" / name), crc) << name;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / (name + ".part"))) << name;
  }
  auto got = server_->Received();
  auto req = std::find_if(got.begin(), got.end(), [](const auto& r) { return r.id == 504; });
  ASSERT_NE(req, got.end());
  const auto asked = req->As<M_ReqGetData>();
  // The data folder starts empty, so every distinct file is needed: four files make five entries
  // in the reply but only four in the request.
  EXPECT_EQ(static_cast<size_t>(asked->DataCount()), list.size());
  EXPECT_EQ(std::count_if(asked->DataList().begin(), asked->DataList().end(),
                          [&](const auto& d) { return d->Filename() == twice; }),
            1);
}

// A file collects its download in "<name>.part": a listed file of that name is not let over it.
TEST_P(FrontE2E, AListedNameCannotBeAnotherFilesPart) {
  // The served folder lies beside the front's "data" folder within the test's directory, so the
  // tear-down removes both.
  world_.dataFolder = dir_ / "served";
  std::filesystem::create_directories(world_.dataFolder);
  std::ofstream(world_.dataFolder / "Table.xml") << "<table/>";
  std::ofstream(world_.dataFolder / "Table.xml.part") << "<other/>";
  std::ofstream(world_.dataFolder / "CheckData.json") << "[]";
  // The world is installed again now that its data folder points elsewhere.
  world_.Install(*server_);
  const uint32_t table = TMBExternalData::GetHash(world_.dataFolder / "Table.xml");
  const uint32_t other = TMBExternalData::GetHash(world_.dataFolder / "Table.xml.part");
  server_->On(502, [table, other](const loopback::GameRequest&) {
    auto b = M_RpyCheckData::CreateBuilder();
    b.SetResult(GlobalResult::RESULT_SUCCESS);
    // The clashing name is listed ahead of Table.xml, so that if it were accepted it would claim
    // the path where Table.xml collects its download.
    b.AddData(CheckData::CreateBuilder().SetFilename("Table.xml.part").SetValue(other).Build());
    b.AddData(CheckData::CreateBuilder().SetFilename("Table.xml").SetValue(table).Build());
    loopback::GameAnswer a;
    a.frames.push_back(loopback::GameFrame::Of(*b.Build()));
    return a;
  });
  front_->Connect();
  ASSERT_TRUE(Until([&] { return Has("meta data loaded"); }));
  EXPECT_EQ(TMBExternalData::GetHash(dir_ / "data" / "Table.xml"), table);
}

// An empty file comes as its begin and end with no data between: it arrives whole all the same.
TEST_P(FrontE2E, AnEmptyFileArrivesWhole) {
  world_.dataFolder = dir_ / "served";
  std::filesystem::create_directories(world_.dataFolder);
  std::ofstream(world_.dataFolder / "Empty.xml").close();
  // The listed value 0 is also what the front reports for a file it lacks. Comparing checksums
  // alone could take the missing file for a current one, so the test checks below that the file
  // exists.
  std::ofstream(world_.dataFolder / "CheckData.json") << R"([{"filename":"Empty.xml","value":0}])";
  world_.Install(*server_);
  FatalErrors errors;
  binder_->router()->evt_Error.Register({&errors, &FatalErrors::On});
  front_->Connect();
  ASSERT_TRUE(Until([&] { return Has("meta data loaded") || errors.fatal > 0; }));
  binder_->router()->evt_Error.UnRegister({&errors, &FatalErrors::On});
  EXPECT_EQ(errors.fatal, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "data" / "Empty.xml"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / "Empty.xml.part"));
}

// Replies the sync is not waiting for change nothing: a check reply while the files come (listing
// nothing, it would read as every file current) and a second get-data reply after the first. The
// tables load once, from the file that came, and the log-in goes once.
TEST_P(FrontE2E, DataRepliesNotWaitedForAreDropped) {
  world_.dataFolder = dir_ / "served";
  std::filesystem::create_directories(world_.dataFolder);
  std::ofstream(world_.dataFolder / "Table.xml") << "<table/>";
  const uint32_t table = TMBExternalData::GetHash(world_.dataFolder / "Table.xml");
  // The check list is built from the hash just computed, so the listed value matches the served
  // content.
  std::ofstream(world_.dataFolder / "CheckData.json")
      << R"([{"filename":"Table.xml","value":)" << table << "}]";
  world_.Install(*server_);
  server_->On(504, [](const loopback::GameRequest&) {
    using loopback::GameFrame;
    const auto ok = GlobalResult::RESULT_SUCCESS;
    // One frame, sent twice at the end of the answer: the first closes the download and the second
    // is the surplus reply.
    const GameFrame got = GameFrame::Of(*M_RpyGetData::CreateBuilder().SetResult(ok).Build());
    return loopback::GameAnswer{{
        GameFrame::Of(*M_RpyCheckData::CreateBuilder().SetResult(ok).Build()),
        GameFrame::Of(*M_NtfUpdateDataBegin::CreateBuilder().SetFilename("Table.xml").Build()),
        GameFrame::Of(*M_NtfUpdateData::CreateBuilder().SetFilename("Table.xml").SetData("<table/>").Build()),
        GameFrame::Of(*M_NtfUpdateDataEnd::CreateBuilder().SetFilename("Table.xml").Build()),
        got,
        got,
    }};
  });
  FatalErrors errors;
  binder_->router()->evt_Error.Register({&errors, &FatalErrors::On});
  front_->Connect();
  // Waits beyond the log-in up to the echo, which gives a second table load or log-in time to show
  // in the counts below.
  ASSERT_TRUE(Until([&] { return Has("echo") || errors.fatal > 0; }))
      << ::testing::PrintToString(steps_.events);
  binder_->router()->evt_Error.UnRegister({&errors, &FatalErrors::On});
  EXPECT_EQ(errors.fatal, 0);
  EXPECT_EQ(std::count(steps_.events.begin(), steps_.events.end(), "meta data loaded"), 1);
  EXPECT_EQ(std::count(steps_.events.begin(), steps_.events.end(), "login 1"), 1);
  EXPECT_EQ(server_->ReceivedCount(500), 1u);
  EXPECT_EQ(TMBExternalData::GetHash(dir_ / "data" / "Table.xml"), table);
}

// Runs every test above once over TCP and once over HTTPS, with the transport's name as the suffix
// of the test's name.
INSTANTIATE_TEST_SUITE_P(Both, FrontE2E, testing::BothTransports(), testing::TransportName);

}  // namespace
}  // namespace tmb
