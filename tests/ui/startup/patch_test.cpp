/*
 * Runs the patch, log-in preload, catalogue re-check, scene loading and version-file steps against
 * a local HTTPS server. Each test writes a config that points at the server, publishes a catalogue
 * with bundle files, and then pumps main-thread callbacks and controller updates until an event, a
 * popup or a flag ends the wait. The outcome is read from the counters and popups the fixture
 * collects from the router, from the manager's state, and from how often the server was asked for
 * each path. The bundle manager is a singleton and several settings are static, so SetUp and
 * TearDown put them into a known state around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/ok_procedure.h"
#include "core/version.h"
#include "engine/application.h"
#include "engine/bundles/asset_bundle.h"
#include "engine/main_thread.h"
#include "engine/runtime.h"
#include "engine/web_request.h"
#include "tests/support/http_test_server.h"
#include "tests/support/same_certificate.h"
#include "tests/support/wait.h"
#include "ui/startup/asset_bundle_manager.h"
#include "ui/startup/key_value_repository.h"
#include "ui/startup/login_controller.h"
#include "ui/startup/patch_controller.h"

namespace tmb {
namespace {

namespace http = boost::beast::http;
using tmb::testing::HttpTestServer;
using tmb::testing::SameCertificate;

// A minimal archive with nothing but its own catalogue. The name is part of the bytes, so bundles
// with different names differ in content too.
std::string Bundle(const std::string& name) {
  return engine::BundleArchive::Write({{"catalogue.json", R"({"format":1,"name":")" + name + R"("})"}});
}

// A content server: the catalogue and the bundle files under "/content/Android/2.0/".
struct Content {
  // Guards the files, the hit counts and the held set, which the test changes while requests are
  // being served.
  std::mutex mu;
  std::map<std::string, std::string> files;
  std::map<std::string, int> hits;
  // Targets whose answer waits for Release.
  std::set<std::string> held;
  std::condition_variable released;
  void Release(const std::string& target) {
    {
      // The lock ends before the notify below, so a woken request does not run straight into a
      // mutex that is still taken.
      std::lock_guard lock(mu);
      held.erase(target);
    }
    released.notify_all();
  }
  HttpTestServer::Response Serve(const HttpTestServer::Request& req) {
    std::unique_lock lock(mu);
    const std::string target(req.target());
    // Waiting gives up the mutex, so other targets are still served and Release can get in. The
    // wait is bounded and its result is not looked at: a target that is never released is answered
    // late instead of hanging the server.
    released.wait_for(lock, deadline::kPatience, [&] { return !held.count(target); });
    // Counted after the hold and before the lookup, so a held request does not show yet and a 404
    // counts as a hit.
    ++hits[target];
    auto it = files.find(target);
    if (it == files.end()) return HttpTestServer::Text(404, "missing");
    return HttpTestServer::Text(200, it->second, "application/octet-stream");
  }
  // A target that was never asked for gives 0, because the map creates the missing entry with that
  // value.
  int Hits(const std::string& t) {
    std::lock_guard lock(mu);
    return hits[t];
  }
};

// Common ground for the tests: a private folder, a content server, a router of its own, and
// handlers that record completion, popups and the download question. Tests build their own
// controllers, since some need them gone or started at a certain moment.
class PatchFixture : public ::testing::Test, public TMBSubscriber {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs that go on side by side out of each other's
    // files.
    dir = std::filesystem::temp_directory_path() /
          ("tmb_patch_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "packaged");
    // The cache lies inside the folder just emptied, so each test begins with no bundle cached.
    engine::BundleCache::SetFolder(dir / "cache");
    engine::Application::SetPlatform(engine::Platform::kAndroid);
    // On a local network the download starts without a question; the tests about the question
    // switch to the carrier themselves.
    engine::Application::SetInternetReachability(engine::Reachability::kViaLocalArea);
    ApplicationConfig::PackagedDataFolder() = dir / "packaged";
    AssetBundleManager::ResetForTesting();
    // Makes the controllers work with bundles at all. TearDown turns it off again, and the test
    // without bundles does so at its start.
    TMBAssetSources::isUseAssetBundleForEditor = true;
    router.evt_PatchCompleted.Register({this, &PatchFixture::OnPatched});
    router.evt_NotifyPopupShow.Register({this, &PatchFixture::OnPopup});
    router.evt_RequestAskPatch.Register({this, &PatchFixture::OnAsk});
  }
  void TearDown() override {
    TMBAssetSources::isUseAssetBundleForEditor = false;
    AssetBundleManager::ResetForTesting();
    engine::AssetBundle::UnloadAll(true);
    // Comes last, once the manager is reset and the bundles read from this folder are unloaded.
    std::filesystem::remove_all(dir);
  }
  void OnPatched() { ++patched; }
  void OnPopup(const std::string&, const std::string& body, const std::shared_ptr<TMBUIOKProcedure>& ok,
               bool) {
    popups.push_back(body);
    okProcedures.push_back(ok);
  }
  // The failure popup's OK is the only way on, and it ends the game.
  void ExpectOKQuits() {
    ASSERT_EQ(okProcedures.size(), 1u);
    ASSERT_NE(okProcedures[0], nullptr);
    int quits = 0;
    // The patch's quit must already forward to patchQuit when this is called. The lambda refers to
    // the local counter, so it may run only while this method does.
    patchQuit = [&quits] { ++quits; };
    okProcedures[0]->Call();
    EXPECT_EQ(quits, 1);
  }
  void OnAsk() { ++asked; }

  void WriteConfig(const std::string& base) {
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the
    // config is complete on disk when the method returns.
    std::ofstream(dir / "packaged" / "ApplicationConfig.json")
        << R"({"Product/":{"Version/":{"Compact":"2.0"},"UpdateBaseURL":")" << base
        << R"(","CatalogueFile":"catalogue.json","BundleFileExt":".bnd"}})";
  }
  // A bundle on the content server and its catalogue entry; the entry's size is the bytes' unless given.
  struct Published {
    std::string name;
    int rev;
    std::string bytes;
    uint32_t crc;
    // Replaces the real byte count in the catalogue only; the served bytes stay as they are.
    std::optional<int64_t> size = std::nullopt;
    std::string deps = "[]";
  };
  // Writes a whole new catalogue but only adds or overwrites bundle files. A bundle left out of a
  // later call is gone from the catalogue while its file can still be fetched.
  void Publish(const std::vector<Published>& bundles) {
    std::string cat = "{";
    for (const Published& b : bundles) {
      // The text is just the opening brace, length 1, before the first entry, so a comma goes
      // before each entry but the first.
      if (cat.size() > 1) cat += ",";
      cat += "\"" + b.name + "\":{\"rev#\":" + std::to_string(b.rev) + ",\"crc\":" + std::to_string(b.crc) +
             ",\"size\":" + std::to_string(b.size.value_or(static_cast<int64_t>(b.bytes.size()))) +
             ",\"deps\":" + b.deps + "}";
      // Held for one round of the loop only; the mutex is free again when the lock after the loop
      // is taken.
      std::lock_guard lock(content.mu);
      // The revision is a folder above the file: A at revision 1 is served as
      // /content/Android/2.0/1/A.bnd.
      content.files["/content/Android/2.0/" + std::to_string(b.rev) + "/" + b.name + ".bnd"] = b.bytes;
    }
    std::lock_guard lock(content.mu);
    content.files["/content/Android/2.0/catalogue.json"] = cat + "}";
  }
  // Runs frames until the patch is done or a popup shows.
  void RunPatch(TMBControllerPatch& patch) {
    // Both intro events are needed, since the patch does not complete before the title has ended.
    router.evt_IntroAnimStarted.Fire();
    router.evt_IntroAnimCompleted.Fire();
    // A popup ends the wait as well, so a failing patch is reported at once and not after the
    // whole time limit. The counter must be 0 on entry: a test that patches twice clears it in
    // between.
    deadline::WaitUntil([&] { return patched != 0 || !popups.empty(); },
                        [&] {
                          engine::MainThread::RunPending();
                          patch.Update();
                        });
  }

  engine::Runtime rt;
  TMBGlobalEventRouter router;
  Content content;
  // Declared after content, so it is destroyed first and its handler never reaches a content that
  // is gone. The last argument makes it an HTTPS server; the plain ones in the tests leave it out.
  HttpTestServer server{[this](const HttpTestServer::Request& r) { return content.Serve(r); }, true};
  std::filesystem::path dir;
  int patched = 0;
  int asked = 0;
  std::vector<std::string> popups;
  std::vector<std::shared_ptr<TMBUIOKProcedure>> okProcedures;
  std::function<void()> patchQuit;
};

TEST_F(PatchFixture, FetchesEveryUncachedBundleThenCompletes) {
  // The placeholders are filled from the platform set in SetUp and the config's Compact version,
  // which gives /content/Android/2.0/ with a closing slash added.
  WriteConfig(server.Url("/content/{PLATFORM}/{VERSION}"));
  const std::string a = Bundle("A"), b = Bundle("B"), c = Bundle("C");
  Publish({{"A", 1, a, engine::Crc32(a)}, {"B", 2, b, engine::Crc32(b)}, {"C", 3, c, engine::Crc32(c)}});
  auto& manager = AssetBundleManager::Instance();
  manager.SetCertificateHandler(std::make_shared<SameCertificate>(server.Certificate().der));
  TMBControllerVersionCheck check(&router);
  TMBControllerPatch patch(&router, &manager);
  std::vector<std::string> percents;
  patch.onPanelChanged = [&](const TMBPatchPanel& p) { percents.push_back(p.percent); };
  RunPatch(patch);
  ASSERT_TRUE(popups.empty()) << popups.front() << " " << manager.Error;
  EXPECT_EQ(patched, 1);
  // The percentage is cut, not rounded: two of three bundles is 66.67 and shows 66%.
  EXPECT_EQ(percents, (std::vector<std::string>{"33%", "66%", "100%"}));
  EXPECT_EQ(patch.TotalCount(), 3);
  EXPECT_EQ(patch.TotalSize(), static_cast<int64_t>(a.size() + b.size() + c.size()));
  EXPECT_EQ(patch.DownloadedSize(), patch.TotalSize());
  EXPECT_FALSE(patch.panel().visible);
  EXPECT_EQ(manager.Get("A"), nullptr) << "every bundle is unloaded before completion";
  EXPECT_EQ(manager.UpdateBaseURL, server.Url("/content/Android/2.0/"));

  // A second start finds every revision cached: nothing is fetched, nothing asked.
  AssetBundleManager::ResetForTesting();
  auto& again = AssetBundleManager::Instance();
  again.SetCertificateHandler(std::make_shared<SameCertificate>(server.Certificate().der));
  // Off the local network a download would raise the question first, so asked staying 0 shows that
  // there was nothing to fetch.
  engine::Application::SetInternetReachability(engine::Reachability::kViaCarrier);
  TMBControllerPatch second(&router, &again);
  patched = 0;
  RunPatch(second);
  EXPECT_EQ(patched, 1);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(second.TotalCount(), 0);
  EXPECT_EQ(content.Hits("/content/Android/2.0/1/A.bnd"), 1);
  // The catalogue is read anew on each start, while the bundle above it kept its single fetch from
  // the first one.
  EXPECT_EQ(content.Hits("/content/Android/2.0/catalogue.json"), 2);
}

// The sizes only count the progress: sizes no bundle could have still add up, and the patch goes on.
TEST_F(PatchFixture, SizesBeyondAnyBundleStillAddUp) {
  WriteConfig(server.Url("/content/{PLATFORM}/{VERSION}"));
  const std::string a = Bundle("A"), b = Bundle("B");
  // Two of these added as they stand would overflow a signed 64-bit sum. Each size is held to
  // MaxBundleBytes before it is added, so the total is exactly twice that limit.
  constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();
  Publish({{"A", 1, a, engine::Crc32(a), kHuge}, {"B", 1, b, engine::Crc32(b), kHuge, R"(["A"])"}});
  auto& manager = AssetBundleManager::Instance();
  manager.SetCertificateHandler(std::make_shared<SameCertificate>(server.Certificate().der));
  TMBControllerVersionCheck check(&router);
  TMBControllerPatch patch(&router, &manager);
  RunPatch(patch);
  ASSERT_TRUE(popups.empty()) << popups.front() << " " << manager.Error;
  EXPECT_EQ(patched, 1);
  const int64_t most = static_cast<int64_t>(AssetBundleManager::MaxBundleBytes);
  EXPECT_EQ(patch.TotalSize(), 2 * most);
  EXPECT_EQ(manager.Progress.TotalSize, 2 * most) << "B's load counts A again";
  EXPECT_EQ(manager.Progress.DownloadedSize, 2 * most);
}

TEST_F(PatchFixture, ADependencyListedTwiceLoadsOnce) {
  WriteConfig(server.Url("/content/{PLATFORM}/{VERSION}"));
  const std::string a = Bundle("A"), b = Bundle("B");
  // B comes first and names A twice, so A is wanted by B's load before its own entry is reached.
  Publish({{"B", 1, b, engine::Crc32(b), std::nullopt, R"(["A","A"])"}, {"A", 1, a, engine::Crc32(a)}});
  auto& manager = AssetBundleManager::Instance();
  manager.SetCertificateHandler(std::make_shared<SameCertificate>(server.Certificate().der));
  TMBControllerVersionCheck check(&router);
  TMBControllerPatch patch(&router, &manager);
  RunPatch(patch);
  ASSERT_TRUE(popups.empty()) << popups.front() << " " << manager.Error;
  EXPECT_EQ(patched, 1);
  EXPECT_EQ(content.Hits("/content/Android/2.0/1/A.bnd"), 1);
  // B and A make two; counting the repeated name would give three.
  EXPECT_EQ(manager.Progress.TotalCount, 2);
}

TEST_F(PatchFixture, LogInPreloadsTheStartUpBundlesThenConnects) {
  WriteConfig(server.Url("/content/{PLATFORM}/{VERSION}"));
  const std::string icon = Bundle("UI_Atlas_Icon_1"), tree = Bundle("Tree"),
                    idle = Bundle("Cat_Anim_Anim_Idle");
  // Not every bundle here is one the log-in preloads by name in the checks below; Tree is there to
  // be patched, and its single fetch is checked at the end.
  Publish({{"UI_Atlas_Icon_1", 1, icon, engine::Crc32(icon)},
           {"Tree", 1, tree, engine::Crc32(tree)},
           {"Cat_Anim_Anim_Idle", 1, idle, engine::Crc32(idle)}});
  auto& manager = AssetBundleManager::Instance();
  manager.SetCertificateHandler(std::make_shared<SameCertificate>(server.Certificate().der));
  TMBControllerVersionCheck check(&router);
  TMBControllerPatch patch(&router, &manager);
  TMBControllerKakao login(&router, &manager);
  int connects = 0;
  // Stands in for the real connection, so the test can count how often and when the log-in goes
  // on.
  login.connect = [&] { ++connects; };
  RunPatch(patch);
  ASSERT_EQ(patched, 1);
  EXPECT_EQ(connects, 0) << "waits for the preload";
  deadline::WaitUntil([&] { return connects != 0; },
                      [&] {
                        engine::MainThread::RunPending();
                        // RunPatch runs only the patch's Update; this wait runs the manager's as
                        // well, so that the preload's loads can move on.
                        manager.Update();
                      });
  EXPECT_EQ(connects, 1);
  EXPECT_TRUE(manager.Error.empty()) << manager.Error;
  EXPECT_NE(manager.Get("UI_Atlas_Icon_1"), nullptr);
  EXPECT_NE(manager.Get("Cat_Anim_Anim_Idle"), nullptr);
  // Patched bundles came from the cache: each file was fetched once.
  EXPECT_EQ(content.Hits("/content/Android/2.0/1/Tree.bnd"), 1);
}

// The manager outlives the intro: a scene change that takes the log-in controller while its preload
// is still on its way leaves the preload's end with nothing to call.
TEST_F(PatchFixture, APreloadEndingAfterTheLogInIsGoneConnectsNothing) {
  WriteConfig(server.Url("/content/{PLATFORM}/{VERSION}"));
  const std::string tree = Bundle("Tree"), idle = Bundle("Cat_Anim_Anim_Idle");
  Publish({{"Tree", 1, tree, engine::Crc32(tree)}, {"Cat_Anim_Anim_Idle", 1, idle, engine::Crc32(idle)}});
  auto& manager = AssetBundleManager::Instance();
  manager.SetCertificateHandler(std::make_shared<SameCertificate>(server.Certificate().der));
  TMBControllerVersionCheck check(&router);
  TMBControllerPatch patch(&router, &manager);
  // Held by pointer so that it can be destroyed in the middle of its preload.
  auto login = std::make_unique<TMBControllerKakao>(&router, &manager);
  int connects = 0;
  login->connect = [&] { ++connects; };
  RunPatch(patch);
  ASSERT_EQ(patched, 1);
  ASSERT_EQ(connects, 0) << "waits for the preload";
  login.reset();
  // Served in order, so this load ends after the one the controller was waiting for.
  bool after = false;
  manager.LoadBundle("Cat_Anim_Anim_Idle", [&] { after = true; });
  deadline::WaitUntil([&] { return after; },
                      [&] {
                        engine::MainThread::RunPending();
                        manager.Update();
                      });
  ASSERT_TRUE(after);
  // The bundle itself still arrives; only the callback into the destroyed controller is dropped.
  EXPECT_EQ(connects, 0);
  EXPECT_NE(manager.Get("Cat_Anim_Anim_Idle"), nullptr);
}

// A manager left in error serves no queued load again: the preload fails at once instead of waiting.
TEST_F(PatchFixture, APreloadOnAManagerInErrorShowsTheFailureAtOnce) {
  WriteConfig(server.Url("/content/{PLATFORM}/{VERSION}"));
  const std::string idle = Bundle("Cat_Anim_Anim_Idle");
  Publish({{"Cat_Anim_Anim_Idle", 1, idle, engine::Crc32(idle)}});
  auto& manager = AssetBundleManager::Instance();
  manager.SetCertificateHandler(std::make_shared<SameCertificate>(server.Certificate().der));
  TMBControllerVersionCheck check(&router);
  TMBControllerPatch patch(&router, &manager);
  RunPatch(patch);
  ASSERT_EQ(patched, 1);
  manager.Error = "Failed to load AssetBundle: Elsewhere";
  // Built after the patch has completed, so the completion event does not reach it and the preload
  // below is the only one it starts.
  TMBControllerKakao login(&router, &manager);
  int connects = 0;
  login.PreLoadAssetBundles([&] { ++connects; });
  // Nothing is pumped between the call and these checks: the popup has to come from within the
  // call itself.
  EXPECT_EQ(connects, 0);
  EXPECT_EQ(popups, std::vector<std::string>{"@Patch_FailedToDownload"});
}

TEST_F(PatchFixture, BundleWithTheWrongCrcStopsThePatchAndIsNotCached) {
  WriteConfig(server.Url("/content/{PLATFORM}/{VERSION}/"));
  const std::string a = Bundle("A"), b = Bundle("B");
  // Flipping the lowest bit gives a checksum that is surely wrong while the bytes served stay
  // intact. A is correct, so the test can tell the failed bundle from one that was fetched
  // properly.
  Publish({{"A", 1, a, engine::Crc32(a)}, {"B", 4, b, engine::Crc32(b) ^ 1u}});
  auto& manager = AssetBundleManager::Instance();
  manager.SetCertificateHandler(std::make_shared<SameCertificate>(server.Certificate().der));
  TMBControllerVersionCheck check(&router);
  TMBControllerPatch patch(&router, &manager);
  RunPatch(patch);
  EXPECT_EQ(patched, 0);
  EXPECT_EQ(popups, std::vector<std::string>{"@Patch_FailedToDownload"});
  // Set only after the popup has appeared, so the popup's OK has to look up quit when it is
  // pressed and not keep the earlier one.
  patch.quit = [this] { patchQuit(); };
  ExpectOKQuits();
  EXPECT_EQ(manager.Error, "Failed to load AssetBundle: B");
  // The cache is asked by address and revision together. B's wrong bytes must not be found there
  // later, while A keeps its place although the patch as a whole failed.
  EXPECT_FALSE(engine::BundleCache::IsVersionCached(manager.DownloadAddress("B", 4),
                                                    AssetBundleManager::CacheVersion(4)));
  EXPECT_TRUE(engine::BundleCache::IsVersionCached(manager.DownloadAddress("A", 1),
                                                   AssetBundleManager::CacheVersion(1)));
}

TEST_F(PatchFixture, PlainHttpContentAddressIsRefused) {
  // Serves the same content as the HTTPS server, so the scheme of the address is all that can make
  // the patch fail.
  HttpTestServer plain([this](const HttpTestServer::Request& r) { return content.Serve(r); });
  WriteConfig(plain.Url("/content/{PLATFORM}/{VERSION}"));
  const std::string a = Bundle("A");
  Publish({{"A", 1, a, engine::Crc32(a)}});
  auto& manager = AssetBundleManager::Instance();
  TMBControllerVersionCheck check(&router);
  TMBControllerPatch patch(&router, &manager);
  RunPatch(patch);
  EXPECT_EQ(patched, 0);
  // The failure belongs to initialising, not to downloading: the address is turned down before
  // even the catalogue is requested.
  EXPECT_EQ(popups, std::vector<std::string>{"@Patch_FailedToInitialize"});
  patch.quit = [this] { patchQuit(); };
  ExpectOKQuits();
  EXPECT_TRUE(plain.Requests().empty());
}

TEST_F(PatchFixture, OffWifiTheDownloadWaitsForTheAnswer) {
  WriteConfig(server.Url("/content/{PLATFORM}/{VERSION}"));
  const std::string a = Bundle("A");
  Publish({{"A", 1, a, engine::Crc32(a)}});
  // Replaces the local-area setting from SetUp before the patch starts, which is what brings up
  // the question.
  engine::Application::SetInternetReachability(engine::Reachability::kViaCarrier);
  auto& manager = AssetBundleManager::Instance();
  manager.SetCertificateHandler(std::make_shared<SameCertificate>(server.Certificate().der));
  TMBControllerVersionCheck check(&router);
  TMBControllerPatch patch(&router, &manager);
  int quits = 0;
  patch.quit = [&] { ++quits; };
  // RunPatch is no use here: while the question is open there is neither a completion nor a popup
  // to end its wait.
  router.evt_IntroAnimStarted.Fire();
  router.evt_IntroAnimCompleted.Fire();
  deadline::WaitUntil([&] { return asked != 0; },
                      [&] {
                        engine::MainThread::RunPending();
                        patch.Update();
                      });
  ASSERT_EQ(asked, 1);
  // By now the patch knows that something is missing, yet no bundle is requested before the
  // answer.
  EXPECT_EQ(content.Hits("/content/Android/2.0/1/A.bnd"), 0);
  // A refusal quits. The quit here only counts, so the same patch is still there to be given a yes
  // next.
  router.evt_ResponseAskPatch.Fire(false);
  EXPECT_EQ(quits, 1);
  router.evt_ResponseAskPatch.Fire(true);
  deadline::WaitUntil([&] { return patched != 0 || !popups.empty(); },
                      [&] {
                        engine::MainThread::RunPending();
                        patch.Update();
                      });
  EXPECT_EQ(patched, 1);
}

TEST_F(PatchFixture, WithoutBundlesThePatchCompletesAfterTheTitle) {
  // No config is written and nothing is published: without bundles the patch needs neither.
  TMBAssetSources::isUseAssetBundleForEditor = false;
  TMBControllerVersionCheck check(&router);
  TMBControllerPatch patch(&router, &AssetBundleManager::Instance());
  router.evt_IntroAnimStarted.Fire();
  // One frame with the intro still running, to show that completion is held back for the title and
  // not merely late.
  patch.Update();
  EXPECT_EQ(patched, 0) << "waits for the title";
  router.evt_IntroAnimCompleted.Fire();
  patch.Update();
  EXPECT_EQ(patched, 1);
  // A further frame after completion must not announce it a second time.
  patch.Update();
  EXPECT_EQ(patched, 1);
}

TEST_F(PatchFixture, CatalogueRecheck) {
  WriteConfig(server.Url("/content/{PLATFORM}/{VERSION}"));
  const std::string a = Bundle("A"), b = Bundle("B");
  // These checksums do not belong to the bytes. No bundle is loaded in this test; the numbers only
  // serve to compare one catalogue with the next.
  Publish({{"A", 1, a, 11}, {"B", 1, b, 12}});
  auto& manager = AssetBundleManager::Instance();
  manager.SetCertificateHandler(std::make_shared<SameCertificate>(server.Certificate().der));
  bool ready = false;
  manager.ReadyToStart([&] { ready = true; });
  deadline::WaitUntil([&] { return ready; }, [] { engine::MainThread::RunPending(); });
  ASSERT_TRUE(manager.IsReady()) << manager.Error;
  // A second start only calls the new callback.
  int again = 0;
  // A manager that is ready calls back within the call itself, with no pumping and no second
  // request for the catalogue.
  manager.ReadyToStart([&] { ++again; });
  EXPECT_EQ(again, 1);
  EXPECT_TRUE(manager.IsReady());
  EXPECT_EQ(content.Hits("/content/Android/2.0/catalogue.json"), 1);
  // patch is what the re-check should return, true when something new has to be fetched; bundles
  // is how many names the catalogue in use holds afterwards.
  struct Case {
    const char* name;
    std::string catalogue;
    bool patch;
    size_t bundles;
  };
  // The order matters, as each catalogue is compared with the one the row before left in use. "one
  // removed" leaves only A, so C is new in the next row; then A's checksum goes from 11 to 99,
  // which calls for a patch again. Sizes and removals alone do not. The two broken rows leave the
  // A and C of the row before, hence 2. The byte ff cannot occur in UTF-8.
  const std::vector<Case> cases = {
      {"unchanged",
       R"({"A":{"rev#":1,"crc":11,"size":1,"deps":[]},"B":{"rev#":1,"crc":12,"size":1,"deps":[]}})", false,
       2},
      {"size change alone",
       R"({"A":{"rev#":1,"crc":11,"size":9,"deps":[]},"B":{"rev#":1,"crc":12,"size":1,"deps":[]}})", false,
       2},
      {"one removed", R"({"A":{"rev#":1,"crc":11,"size":1,"deps":[]}})", false, 1},
      {"new bundle",
       R"({"A":{"rev#":1,"crc":11,"size":1,"deps":[]},"C":{"rev#":1,"crc":3,"size":1,"deps":[]}})", true, 2},
      {"crc changed",
       R"({"A":{"rev#":1,"crc":99,"size":1,"deps":[]},"C":{"rev#":1,"crc":3,"size":1,"deps":[]}})", true, 2},
      {"invalid keeps the current", R"({"A":{"rev#":1}})", false, 2},
      {"bad utf-8 keeps the current", "{\"A\xff\":{\"rev#\":1,\"crc\":1,\"size\":1,\"deps\":[]}}", false, 2},
  };
  for (const auto& c : cases) {
    {
      // Released before the re-check: the server needs this mutex to answer, and the re-check
      // waits for that answer.
      std::lock_guard lock(content.mu);
      content.files["/content/Android/2.0/catalogue.json"] = c.catalogue;
    }
    EXPECT_EQ(manager.ReloadCatalogueSync(), c.patch) << c.name;
    EXPECT_EQ(manager.Catalogue->names.size(), c.bundles) << c.name;
  }
  // A server that does not answer as asked ends the re-check as a failure.
  {
    std::lock_guard lock(content.mu);
    // The path now gives a 404, and the catalogue from the last valid row stays in use with its
    // two names.
    content.files.erase("/content/Android/2.0/catalogue.json");
  }
  EXPECT_FALSE(manager.ReloadCatalogueSync());
  EXPECT_EQ(manager.Catalogue->names.size(), 2u);
}

// Scenes from bundles: the bundle comes first, then its scene, beside the open ones or in their place.
// A catalogue checked again while a bundle is on its way may no longer name it: the load still ends.
TEST_F(PatchFixture, ALoadEndsWhenTheRecheckedCatalogueDropsItsBundle) {
  WriteConfig(server.Url("/content/{PLATFORM}/{VERSION}"));
  const std::string a = Bundle("A"), b = Bundle("B");
  Publish({{"A", 1, a, engine::Crc32(a)}, {"B", 1, b, engine::Crc32(b)}});
  auto& manager = AssetBundleManager::Instance();
  manager.SetCertificateHandler(std::make_shared<SameCertificate>(server.Certificate().der));
  bool ready = false;
  manager.ReadyToStart([&] { ready = true; });
  deadline::WaitUntil([&] { return ready; }, [] { engine::MainThread::RunPending(); });
  ASSERT_TRUE(manager.IsReady()) << manager.Error;
  const std::string target = "/content/Android/2.0/1/A.bnd";
  {
    // Keeps A's answer back so that the load is surely still open when the catalogue changes under
    // it.
    std::lock_guard lock(content.mu);
    content.held.insert(target);
  }
  bool finished = false;
  manager.LoadBundleAsync("A", [&] { finished = true; });
  // Drops A from the catalogue only; its file is still served once the target is released.
  Publish({{"B", 1, b, engine::Crc32(b)}});
  // Losing a bundle is no reason to patch, so the result is false although the new catalogue is
  // taken over.
  EXPECT_FALSE(manager.ReloadCatalogueSync());
  content.Release(target);
  deadline::WaitUntil([&] { return finished; }, [] { engine::MainThread::RunPending(); });
  EXPECT_TRUE(finished);
  // The flag has to be cleared as well as the callback called, even though the bundle is no longer
  // listed.
  EXPECT_FALSE(manager.Ongoing);
  EXPECT_EQ(content.Hits(target), 1);
}

TEST_F(PatchFixture, ScenesLoadFromTheirBundles) {
  WriteConfig(server.Url("/content/{PLATFORM}/{VERSION}"));
  // The bundle's catalogue maps a scene name to the archive entry that describes it: MiniGame is
  // read from mini.scene.json, whose one root object, Board, shows that the scene is open.
  const std::string games = engine::BundleArchive::Write(
      {{"catalogue.json", R"({"format":1,"name":"Scenes_Games","scenes":{"MiniGame":"mini.scene.json"}})"},
       {"mini.scene.json", R"({"format": 1, "roots": [{"name": "Board"}]})"}});
  const std::string garden = engine::BundleArchive::Write(
      {{"catalogue.json", R"({"format":1,"name":"Garden","scenes":{"Garden":"garden.scene.json"}})"},
       {"garden.scene.json", R"({"format": 1, "roots": [{"name": "Flower"}]})"}});
  Publish({{"Scenes_Games", 1, games, engine::Crc32(games)}, {"Garden", 2, garden, engine::Crc32(garden)}});
  // A scene made in code, not from a bundle. Sofa tells later whether it is still open.
  rt.scenes().RegisterScene("Home", [](engine::Runtime& r) {
    r.CreateObject("Sofa");
    return true;
  });
  rt.scenes().LoadScene("Home");
  auto& manager = AssetBundleManager::Instance();
  manager.SetCertificateHandler(std::make_shared<SameCertificate>(server.Certificate().der));
  bool ready = false;
  manager.ReadyToStart([&ready] { ready = true; });
  // Frames until `done`, bounded: a load that never ends fails the test.
  auto runUntil = [this](const std::function<bool()>& done) {
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < stop) {
      rt.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  ASSERT_TRUE(runUntil([&] { return ready && manager.IsReady(); })) << manager.Error;

  int finished = 0;
  manager.LoadLevelAdditiveAsync("Scenes_Games", "MiniGame", [&finished] { ++finished; });
  // The manager is busy from the moment of the call, before any frame has passed.
  EXPECT_FALSE(manager.IsReady());
  ASSERT_TRUE(runUntil([&] { return finished > 0; })) << manager.Error;
  EXPECT_EQ(finished, 1);
  EXPECT_NE(rt.Find("Board"), nullptr);
  EXPECT_NE(rt.Find("Sofa"), nullptr) << "the additive form keeps the open scene";
  EXPECT_NE(manager.Get("Scenes_Games"), nullptr);
  EXPECT_EQ(manager.State, AssetBundleManager::StateType::Ready);

  // One name: the bundle has the scene's name; the scene replaces the open ones.
  manager.LoadLevel("Garden");
  // Both conditions are needed: the new scene's object is there, and the manager has gone back to
  // ready before the next load is asked of it.
  ASSERT_TRUE(runUntil([&] { return rt.Find("Flower") != nullptr && manager.IsReady(); })) << manager.Error;
  EXPECT_EQ(rt.Find("Sofa"), nullptr);
  EXPECT_EQ(rt.scenes().active_scene_name(), "Garden");

  // A bundle the catalogue lacks: no scene, the error stays, the state is left where the load stopped.
  int never = 0;
  manager.LoadLevelAsync("Nowhere", "Nowhere", [&never] { ++never; });
  // One frame is enough, because an unknown name fails without going to the server. The callback
  // is for success only and stays uncalled.
  rt.Step();
  EXPECT_EQ(never, 0);
  EXPECT_EQ(manager.Error, "Unknown AssetBundle: Nowhere");
  EXPECT_EQ(manager.State, AssetBundleManager::StateType::LoadAssetBundle);
}

TEST_F(PatchFixture, LoadAllBundlesLoadsTheCatalogueOneAfterAnotherThenCompletes) {
  WriteConfig(server.Url("/content/{PLATFORM}/{VERSION}"));
  const std::string a = Bundle("A"), b = Bundle("B"), c = Bundle("C");
  Publish({{"A", 1, a, engine::Crc32(a)}, {"B", 1, b, engine::Crc32(b)}, {"C", 2, c, engine::Crc32(c)}});
  auto& manager = AssetBundleManager::Instance();
  manager.SetCertificateHandler(std::make_shared<SameCertificate>(server.Certificate().der));
  bool ready = false;
  // The manager is made ready by the test itself, so LoadAllBundles below can be called directly
  // without the patch's own start.
  manager.ReadyToStart([&] { ready = true; });
  deadline::WaitUntil([&] { return ready; }, [] { engine::MainThread::RunPending(); });
  ASSERT_TRUE(manager.IsReady()) << manager.Error;
  TMBControllerPatch patch(&router, &manager);
  // Completion still waits for the title, so the intro is marked as ended before the loads begin.
  router.evt_IntroAnimCompleted.Fire();
  std::vector<std::string> order;
  patch.LoadAllBundles();
  // Waits for the last bundle as well as for the completion event, so that the order is complete
  // when it is compared.
  deadline::WaitUntil([&] { return patched != 0 && manager.Get("C") != nullptr; },
                      [&] {
                        engine::MainThread::RunPending();
                        manager.Update();
                        patch.Update();
                        // Notes each name once, on the first turn its bundle is present, which
                        // turns the polling into an order of arrival.
                        for (const char* n : {"A", "B", "C"})
                          if (manager.Get(n) && std::find(order.begin(), order.end(), n) == order.end())
                            order.push_back(n);
                      });
  EXPECT_EQ(patched, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(manager.Error.empty()) << manager.Error;
  EXPECT_EQ(content.Hits("/content/Android/2.0/2/C.bnd"), 1);
}

// The version and service-state files: over verified HTTPS only, the text kept on success and
// emptied with the step's message on failure.
TEST_F(PatchFixture, VersionFilesComeOverHttpsOnly) {
  {
    std::lock_guard lock(content.mu);
    content.files[TMBVersion::VersionFilePath] = "1.3.4";
    content.files[TMBVersion::ServiceStateFilePath] = "open";
  }
  HttpTestServer plain([this](const HttpTestServer::Request& r) { return content.Serve(r); });
  // The origins and the trust are static and would reach into later tests, so they are kept here
  // and put back at the end.
  const std::string saved1 = TMBVersion::fileOrigin1, saved2 = TMBVersion::fileOrigin2;
  const auto savedTrust = TMBControllerVersionCheck::fileTrust();
  // The first origin speaks HTTPS and the second plain HTTP, so the steps ending in 1 can succeed
  // and LoadAppVersion2 must be refused.
  TMBVersion::fileOrigin1 = server.Url("");
  TMBVersion::fileOrigin2 = plain.Url("");
  TMBControllerVersionCheck::fileTrust() = std::make_shared<SameCertificate>(server.Certificate().der);
  TMBControllerVersionCheck check(&router);
  // Runs one step given as a member pointer and waits for its callback. A step that never calls
  // back yields "no answer", which matches none of the expected results and so cannot pass for a
  // success.
  auto run = [&](void (TMBControllerVersionCheck::*step)(TMBControllerVersionCheck::StepDone)) {
    std::optional<std::string> error;
    (check.*step)([&](const std::string& e) { error = e; });
    deadline::WaitUntil([&] { return error.has_value(); }, [] { engine::MainThread::RunPending(); });
    return error.value_or("no answer");
  };
  EXPECT_EQ(run(&TMBControllerVersionCheck::LoadAppVersion1), "");
  EXPECT_EQ(check.version(), "1.3.4");
  EXPECT_EQ(run(&TMBControllerVersionCheck::LoadServerState1), "");
  EXPECT_EQ(check.serviceState(), "open");

  const std::string refused = run(&TMBControllerVersionCheck::LoadAppVersion2);
  // Searching backwards from position 0 can match only at the start, so this checks the fixed
  // beginning and leaves the rest of the message open.
  EXPECT_EQ(refused.rfind("[TMBException] Failed to load version : ", 0), 0u) << refused;
  EXPECT_EQ(check.version(), "") << "a failed fetch empties the text";
  EXPECT_TRUE(plain.Requests().empty()) << "plain HTTP is never asked";

  {
    std::lock_guard lock(content.mu);
    // With the file gone the verified server answers 404, which has to count as a failure and
    // empty the state read earlier.
    content.files.erase(TMBVersion::ServiceStateFilePath);
  }
  const std::string missing = run(&TMBControllerVersionCheck::LoadServerState1);
  EXPECT_EQ(missing.rfind("[TMBException] Failed to load server state : ", 0), 0u) << missing;
  EXPECT_EQ(check.serviceState(), "");

  TMBVersion::fileOrigin1 = saved1;
  TMBVersion::fileOrigin2 = saved2;
  TMBControllerVersionCheck::fileTrust() = savedTrust;
}

}  // namespace
}  // namespace tmb
