// The client with its assets from the content server's bundles (the main job's --asset-bundles),
// against the loopback servers: the first start's patch, later starts from the cache, the broken
// downloads, and a catalogue changed while playing. The loaders see a resources folder without what
// the bundles carry, so a house built is a house built from bundles.

#include "tests/app/support/bundle_road.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/road/bundle_join.h"
#include "app/road/startup_driver.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ok_procedure.h"
#include "core/subscriptions.h"
#include "core/text.h"
#include "data/tables/meta_data_binder.h"
#include "engine/application.h"
#include "engine/bundles/asset_bundle.h"
#include "engine/runtime.h"
#include "engine/ui/selectable.h"
#include "platform/analytics.h"
#include "protocol/front/network.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/tamblet_run.h"
#include "ui/startup/asset_bundle_manager.h"
#include "ui/startup/key_value_repository.h"
#include "ui/startup/patch_controller.h"
#include "ui/startup/startup_road.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::app::testing {
namespace {

namespace fs = std::filesystem;
using bundle_road::BundleNames;
using bundle_road::BundleRoad;
using bundle_road::Content;
using bundle_road::ReadAll;

int Count(const std::vector<platform::Analytics::Event>& events, const char* name) {
  return static_cast<int>(
      std::count(events.begin(), events.end(),
                 platform::Analytics::Event{platform::Analytics::Kind::FirstTimeExperience, name}));
}

// Each start writes its copy of the packaged settings over the last one's: never in place, so that a
// reader (or an end mid-write) finds the last copy whole until the new one takes its place; a copy that
// cannot be written names no folder to read the settings from.
TEST(PackagedSettingsCopy, ReplacesTheLastCopyWholeAndNamesNoFolderWhenUnwritten) {
  const fs::path dir = fs::temp_directory_path() / ("tmb_packaged_copy_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  RoadOptions o;
  o.packaged = dir / "build";
  o.data = dir / "device";
  fs::create_directories(o.packaged);
  std::ofstream(o.packaged / ApplicationConfig::FileName) << R"({"Product/": {"Version": "2.0"}})";
  o.updates = "https://127.0.0.1:1";
  const fs::path folder = WritePackagedData(o);
  ASSERT_EQ(folder, o.data / "packaged");
  const fs::path copy = folder / ApplicationConfig::FileName;
  const std::string first = ReadAll(copy);
  ASSERT_NE(first.find("https://127.0.0.1:1"), std::string::npos) << first;

  std::ifstream held(copy, std::ios::binary);
  o.updates = "https://127.0.0.1:2";
  EXPECT_EQ(WritePackagedData(o), folder);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(held), std::istreambuf_iterator<char>()), first)
      << "the last copy was rewritten in place";
  EXPECT_NE(ReadAll(copy).find("https://127.0.0.1:2"), std::string::npos) << ReadAll(copy);

  fs::remove_all(o.data);
  fs::create_directories(copy);  // a folder where the copy goes: nothing can be written there
  EXPECT_TRUE(WritePackagedData(o).empty());
  fs::remove_all(dir);
}

TEST_F(BundleRoad, AFirstStartOffWifiAsksThenFetchesEveryBundleAndTheHouseIsBuiltFromThem) {
  RoadOptions o = BundleOptions();
  int presses = 0;
  o.eachFrame = [&] {
    engine::Application::SetInternetReachability(engine::Reachability::kViaCarrier);
    if (TMBUIWindowAskPatch* w = AskPatch(); w && w->ConfirmControl()) {
      w->ConfirmControl()->Press();
      ++presses;
    }
    return true;
  };
  std::vector<platform::Analytics::Event> events;
  o.afterHouse = [&](int frame) {
    if (platform::Analytics* sdk = platform::Analytics::Existing()) events = sdk->Events();
    return frame < 5;
  };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(Notes(report, "ask-patch shown").size(), 1u) << Steps(report);
  EXPECT_LT(Index(report, "ask-patch shown"), Index(report, "content patch checked"));

  // The bar counts every bundle of the catalogue, one after another, in the words packed with the
  // application: a first start has no synced text table yet.
  const std::vector<std::string> names = BundleNames();
  const int total = static_cast<int>(names.size());
  std::vector<std::string> expected = {"patch panel: 0% 추가 파일을 확인하는 중..."};
  for (int k = 1; k < total; ++k)
    expected.push_back(
        TMBFormat("patch panel: {0}% 추가 파일을 받는 중... ({1}/{2})", k * 100 / total, k, total));
  expected.push_back("patch panel: 100% 준비가 끝났어요!");
  EXPECT_EQ(Notes(report, "patch panel: "), expected) << Steps(report);

  // Each bundle fetched once, whole.
  for (const std::string& name : names) {
    const auto asked = Requests(name);
    ASSERT_EQ(asked.size(), 1u) << name;
    EXPECT_TRUE(asked[0].range.empty()) << name << ": " << asked[0].range;
  }
  EXPECT_EQ(report.house.cats, 4) << "the cats' clips come from their bundles";
  EXPECT_GT(report.house.furniture, 0);
  EXPECT_TRUE(report.popups.empty()) << report.popups.front();
  EXPECT_EQ(Count(events, "patchStarted"), 1);
  EXPECT_EQ(Count(events, "patchCompleted"), 1);
}

TEST_F(BundleRoad, NoOnTheAskPatchQuitsBeforeAnyBundleOrLogIn) {
  RoadOptions o = BundleOptions();
  o.timeoutSeconds = 60;
  o.eachFrame = [&] {
    engine::Application::SetInternetReachability(engine::Reachability::kViaCarrier);
    if (TMBUIWindowAskPatch* w = AskPatch(); w && w->CancelControl()) w->CancelControl()->Press();
    return true;
  };
  const RoadReport report = RunRoad(o, peers_.get());
  EXPECT_FALSE(report.houseBuilt);
  EXPECT_TRUE(report.quit) << report.error << "\n" << Steps(report);
  EXPECT_EQ(Notes(report, "ask-patch shown").size(), 1u);
  EXPECT_TRUE(Requests().empty()) << Requests().front().path;
  EXPECT_EQ(Index(report, "logged in"), -1);
}

TEST_F(BundleRoad, ALaterStartOffWifiTakesEveryBundleFromTheCacheAndAsksNothing) {
  EarlierStart();
  RoadOptions o = BundleOptions();
  o.eachFrame = [] {
    engine::Application::SetInternetReachability(engine::Reachability::kViaCarrier);
    return true;
  };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(Index(report, "ask-patch shown"), -1) << Steps(report);
  EXPECT_TRUE(Requests().empty()) << Requests().front().path;
  EXPECT_EQ(report.house.cats, 4);
}

TEST_F(BundleRoad, ThreeBundlesPublishedAgainAreFetchedAThirdOfTheBarEach) {
  EarlierStart();
  const std::vector<std::string> names = BundleNames();
  const std::vector<std::string> again = {names[0], names[names.size() / 2], names.back()};
  for (const std::string& name : again) ASSERT_TRUE(peers_->SetBundleRevision(name, 2)) << name;
  const RoadReport report = RunRoad(BundleOptions(), peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(Index(report, "ask-patch shown"), -1) << "on Wi-Fi nothing is asked";
  const auto panel = Notes(report, "patch panel: ");
  std::vector<std::string> expected = {
      "patch panel: 0% " + TMBLocalization::Get("@Patch_Initialize"),
      "patch panel: 33% " + TMBLocalizedFormat("@Patch_DownloadingFiles", 1, 3),
      "patch panel: 66% " + TMBLocalizedFormat("@Patch_DownloadingFiles", 2, 3),
      "patch panel: 100% " + TMBLocalization::Get("@Patch_Completed")};
  EXPECT_EQ(panel, expected) << Steps(report);
  EXPECT_EQ(Requests().size(), 3u);
  for (const std::string& name : again) {
    const auto asked = Requests(name);
    ASSERT_EQ(asked.size(), 1u) << name;
    EXPECT_NE(asked[0].path.find("/2/" + name + ".bnd"), std::string::npos) << asked[0].path;
  }
}

TEST_F(BundleRoad, ACutDownloadResumesWithOneRangeRequestAndADamagedOneIsFetchedOnceMore) {
  EarlierStart();
  const std::vector<std::string> names = BundleNames();
  const std::string cut = names[0], damaged = names[1];
  ASSERT_TRUE(peers_->SetBundleRevision(cut, 2));
  ASSERT_TRUE(peers_->SetBundleRevision(damaged, 2));
  ASSERT_TRUE(peers_->CutBundle(cut));
  ASSERT_TRUE(peers_->FlipBundleByte(damaged));
  const RoadReport report = RunRoad(BundleOptions(), peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_TRUE(report.popups.empty()) << report.popups.front();

  const auto resumed = Requests(cut);
  ASSERT_EQ(resumed.size(), 2u);
  EXPECT_TRUE(resumed[0].range.empty()) << resumed[0].range;
  const int64_t size = static_cast<int64_t>(fs::file_size(Content() / "bundles" / (cut + ".bnd")));
  EXPECT_EQ(resumed[1].range, "bytes=" + std::to_string(size / 2) + "-")
      << "the rest, from the bytes on disk";

  const auto again = Requests(damaged);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_TRUE(again[1].range.empty()) << "a damaged bundle is fetched whole: " << again[1].range;
}

TEST_F(BundleRoad, ABundleMissingFromTheServerShowsTheFailureAndItsOKQuits) {
  EarlierStart();
  const std::string gone = BundleNames()[0];
  ASSERT_TRUE(peers_->SetBundleRevision(gone, 2));
  ASSERT_TRUE(peers_->RemoveBundle(gone));
  RoadOptions o = BundleOptions();
  o.timeoutSeconds = 60;
  const RoadReport report = RunRoad(o, peers_.get());
  EXPECT_FALSE(report.houseBuilt);
  ASSERT_EQ(report.popups.size(), 1u) << report.error << "\n" << Steps(report);
  EXPECT_NE(report.popups[0].find(TMBLocalization::Get("@Patch_FailedToDownload")), std::string::npos)
      << report.popups[0];
  EXPECT_TRUE(report.quit) << "the popup's OK quits";
  EXPECT_EQ(Requests(gone).size(), 2u) << "a failed download is tried once more";
  EXPECT_EQ(Index(report, "logged in"), -1);
}

// A start-up bundle that the patch fetched but that the content server no longer serves, nor the cache
// holds, by the time the log-in screen preloads it: a middle one and the last one.
class StartUpBundleFailure : public BundleRoad, public ::testing::WithParamInterface<const char*> {};

struct LostAfterThePatch : TMBSubscriber {
  LostAfterThePatch(std::string name, LocalPeers* peers) : name(std::move(name)), peers(peers) {}
  void Lose() {
    AssetBundleManager& m = AssetBundleManager::Instance();
    const TMBBundleEntry* e = m.Catalogue ? m.Catalogue->Find(name) : nullptr;
    if (!e) return;
    engine::BundleCache::Drop(m.DownloadAddress(name, e->rev), AssetBundleManager::CacheVersion(e->rev));
    lost = peers->RemoveBundle(name);
  }
  std::string name;
  LocalPeers* peers;
  bool lost = false;
  TMBSubscriptions subscriptions;
};

TEST_P(StartUpBundleFailure, ShowsTheDownloadFailureAndItsOKQuits) {
  LostAfterThePatch loss(GetParam(), peers_.get());
  RoadOptions o = BundleOptions();
  o.timeoutSeconds = 60;
  o.eachFrame = [&] {
    TMBGlobalBinder* b = TMBGlobalBinder::instance();
    if (b && b->router() && loss.subscriptions.empty())
      loss.subscriptions.On(b->router()->evt_PatchCompleted, &loss, &LostAfterThePatch::Lose);
    return true;
  };
  const RoadReport report = RunRoad(o, peers_.get());
  loss.subscriptions.Clear();
  EXPECT_TRUE(loss.lost) << Steps(report);
  EXPECT_FALSE(report.houseBuilt);
  ASSERT_EQ(report.popups.size(), 1u) << report.error << "\n" << Steps(report);
  EXPECT_NE(report.popups[0].find(TMBLocalization::Get("@Patch_FailedToDownload")), std::string::npos)
      << report.popups[0];
  EXPECT_TRUE(report.quit) << "the popup's OK quits";
  EXPECT_EQ(Index(report, "logged in"), -1);
}

INSTANTIATE_TEST_SUITE_P(BundleRoad, StartUpBundleFailure,
                         ::testing::Values("Prefabs_Tree", "Cat_Anim_Anim_Idle"));

// The main job as the README runs it, from the resources, on a new device: over HTTPS without the
// social log-in the patch completes and the client connects while the title plays, the log-in held
// until the title ends, and the item tables' pre-parse starts meanwhile.
TEST_F(BundleRoad, OnTheResourcesRoadTheTitleHoldsTheLogInWhileTheItemTablesArePrepared) {
  RoadOptions o = Options();
  // What overlaps here is the connection's real time and the title's length, as on a device: the game
  // runs on the system's clock.
  o.clock = nullptr;
  bool held = false, preparedWhileHeld = false;
  o.eachFrame = [&] {
    StartupDriver* driver = StartupDriver::Current();
    TMBStartupRoad* road = driver ? driver->road() : nullptr;
    if (road && road->patch().WaitingForTitle()) {
      held = true;
      preparedWhileHeld = preparedWhileHeld || TMBMetaDataBinder::instance().itemMetaData().preparing();
    }
    return true;
  };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_TRUE(held) << "the log-in was not held for the title";
  EXPECT_TRUE(preparedWhileHeld) << "the item tables' pre-parse did not start during the title";
  EXPECT_EQ(Index(report, "patch panel: "), -1) << "nothing to patch from the resources";
  EXPECT_LT(Index(report, "content patch checked"), Index(report, "intro title played")) << Steps(report);
  EXPECT_LT(Index(report, "connected"), Index(report, "intro title played")) << Steps(report);
  EXPECT_LT(Index(report, "intro title played"), Index(report, "logged in as")) << Steps(report);
}

// Hears the notices the game raises.
struct Notices : TMBSubscriber {
  void Follow(TMBGlobalEventRouter& r) { subscriptions.On(r.evt_NotifyPopupShow, this, &Notices::Shown); }
  void Shown(const std::string&, const std::string& message, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
    messages.push_back(message);
  }
  std::vector<std::string> messages;
  TMBSubscriptions subscriptions;
};

TEST_F(BundleRoad, ACatalogueChangedWhilePlayingIsFoundByTheReLogInsCheck) {
  EarlierStart();
  RoadOptions o = BundleOptions(false);
  o.playerReadsPopups = true;
  Notices notices;
  bool dropped = false;
  std::string failed;
  std::chrono::steady_clock::time_point droppedAt;
  // The texts come with the data files, read by then.
  std::string needToUpdate;
  o.afterHouse = [&](int) {
    TMBGlobalBinder* b = TMBGlobalBinder::instance();
    TMBNetwork* front = b->Network();
    if (!dropped) {
      if (!front->Connected()) return true;
      notices.Follow(*b->router());
      needToUpdate = TMBLocalization::Get("@Patch_NeedToUpdate");
      if (!peers_->SetBundleRevision(BundleNames()[0], 2)) failed = "no such bundle";
      peers_->DropGameConnections();
      dropped = true;
      droppedAt = std::chrono::steady_clock::now();
      return true;
    }
    if (std::find(notices.messages.begin(), notices.messages.end(), needToUpdate) != notices.messages.end()) {
      notices.subscriptions.Clear();
      return false;
    }
    if (std::chrono::steady_clock::now() - droppedAt > std::chrono::seconds(60)) {
      failed = "no notice within 60 s of the drop";
      notices.subscriptions.Clear();
      return false;
    }
    return true;
  };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_TRUE(dropped);
  EXPECT_TRUE(failed.empty()) << failed << "\n" << Steps(report);
  EXPECT_NE(std::find(notices.messages.begin(), notices.messages.end(), needToUpdate),
            notices.messages.end());
}

}  // namespace
}  // namespace tmb::app::testing
