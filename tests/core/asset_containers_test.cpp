/*
 * Checks how the sound and atlas containers fetch, cache and hand out assets, on the direct road
 * (content pack or resource folder) and on the bundle road. On the direct road a callback runs
 * before the request returns. On the bundle road the requests wait in a queue until the test
 * answers a load, which makes the order of completions explicit. The two containers differ on
 * purpose in these checks: each waiting sound request has a load of its own, while requests for
 * one atlas share a load. The sources are process-wide, so the fixture resets them around each
 * test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/asset_sources.h"
#include "core/atlas_container.h"
#include "core/sound_container.h"
#include "engine/bundles/asset_bundle.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace tmb {
namespace {

using Clip = TMBGlobalSoundContainer::Clip;

// A bundle manager that answers when the test says so, oldest request first: the bundle given is the
// loaded one of that name when the completion runs (none: the load failed).
struct SlowBundles {
  // Loads not yet answered, oldest first, each with the completion to run.
  std::vector<std::pair<std::string, std::function<void()>>> asked;
  std::map<std::string, std::shared_ptr<engine::AssetBundle>, std::less<>> loaded;
  // Needs at least one load in the queue. The entry is moved out and erased before its completion
  // runs, because the completion may ask for another bundle and change the queue.
  void Answer(std::shared_ptr<engine::AssetBundle> bundle) {
    auto [name, done] = std::move(asked.front());
    asked.erase(asked.begin());
    // The store is brought up to date before the completion, which looks the bundle up by name. A
    // null bundle also removes one loaded earlier, so a failure after a success is seen as a
    // failure.
    if (bundle)
      loaded[name] = std::move(bundle);
    else
      loaded.erase(name);
    done();
  }
};

// Builds a bundle in memory with one sound of 3 seconds. The catalogue maps the asset's full
// project path, extension included, to the entry that describes it.
std::shared_ptr<engine::AssetBundle> SoundBundle(const std::string& name, const std::string& asset) {
  return engine::AssetBundle::LoadFromMemory(engine::BundleArchive::Write(
      {{"catalogue.json",
        R"({"format": 1, "name": ")" + name + R"(", "assets": {")" + asset + R"(": "clip.asset.json"}})"},
       {"clip.asset.json", R"({"type": "sound", "length": 3.0})"}}));
}

class AssetContainers : public ::testing::Test {
 protected:
  // Gives each test an empty resource folder with a single click sound in it. Leftovers of an
  // earlier run with the same process id are removed first.
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("tmb_containers_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Sounds/sfx");
    std::ofstream(root_ / "Sounds/sfx/SFX_Click.asset.json") << R"({"type": "sound", "length": 0.5})";
    // The root is shared by the whole process; TearDown puts this one back.
    previousRoot_ = engine::Resources::Root();
    engine::Resources::SetRoot(root_);
    // Drops whatever was filled in for the two containers earlier, which would otherwise answer in
    // place of this test's own sources.
    TMBSeamRegistry::Clear("TMBGlobalSoundContainer.");
    TMBSeamRegistry::Clear("TMBGlobalAtlasContainer.");
    holder_ = rt_.CreateObject("Context");
    sounds_ = holder_->AddComponent<TMBGlobalSoundContainer>();
    atlases_ = holder_->AddComponent<TMBGlobalAtlasContainer>();
  }
  void TearDown() override {
    TMBSeamRegistry::Clear("TMBGlobalSoundContainer.");
    TMBSeamRegistry::Clear("TMBGlobalAtlasContainer.");
    TMBAssetSources::isUseAssetBundleForEditor = false;
    engine::AssetBundle::UnloadAll(true);
    engine::Resources::SetRoot(previousRoot_);
    std::filesystem::remove_all(root_);
  }
  // Switches to the bundle road from here on; a test may call it halfway, after checking the
  // direct road. Loads are queued instead of run, and a lookup finds only what Answer has stored.
  void UseSlowBundles() {
    TMBAssetSources::isUseAssetBundleForEditor = true;
    loads_.emplace(TMBAssetSources::loadBundle, [this](const std::string& name, std::function<void()> done) {
      bundles_.asked.emplace_back(name, std::move(done));
    });
    loaded_.emplace(TMBAssetSources::loadedBundle, [this](std::string_view name) {
      auto it = bundles_.loaded.find(name);
      return it == bundles_.loaded.end() ? nullptr : it->second;
    });
  }

  engine::Runtime rt_;
  std::filesystem::path root_, previousRoot_;
  engine::SceneObject* holder_ = nullptr;
  TMBGlobalSoundContainer* sounds_ = nullptr;
  TMBGlobalAtlasContainer* atlases_ = nullptr;
  SlowBundles bundles_;
  // Declared after bundles_, so the overrides are destroyed before the queue and the store that
  // their lambdas use.
  std::optional<decltype(TMBAssetSources::loadBundle)::Override> loads_;
  std::optional<decltype(TMBAssetSources::loadedBundle)::Override> loaded_;
};

TEST_F(AssetContainers, SoundsFromThePackOrTheResourcesArriveBeforeTheCallReturns) {
  std::vector<std::string> asked;
  TMBGlobalSoundContainer::contentPack.Fill([&asked](const std::string& path) -> Clip {
    asked.push_back(path);
    // A null clip means the pack has none, and the container goes on to the resources.
    if (path != "Sounds/bgm/TMB_BGM2") return nullptr;
    auto clip = std::make_shared<engine::SoundClip>(60.0f);
    clip->set_path(path);
    return clip;
  });
  Clip got;
  sounds_->GetBGM("Sounds/bgm/TMB_BGM2", [&got](const Clip& c) { got = c; });
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->path(), "Sounds/bgm/TMB_BGM2");
  EXPECT_FLOAT_EQ(got->length(), 60.0f);

  Clip click;
  sounds_->GetSound("Sounds/sfx/SFX_Click", [&click](const Clip& c) { click = c; });
  ASSERT_NE(click, nullptr) << "the pack has none: the built-in clip";
  EXPECT_FLOAT_EQ(click->length(), 0.5f);
  EXPECT_EQ(asked, (std::vector<std::string>{"Sounds/bgm/TMB_BGM2", "Sounds/sfx/SFX_Click"}));

  // Cached now: the pack is not asked again.
  Clip again;
  sounds_->GetSound("Sounds/sfx/SFX_Click", [&again](const Clip& c) { again = c; });
  // Compares pointers: the very same clip object is handed out, not an equal one read again.
  EXPECT_EQ(again, click);
  EXPECT_EQ(asked.size(), 2u);
  sounds_->Remove("Sounds/sfx/SFX_Click");
  EXPECT_FALSE(sounds_->Has("Sounds/sfx/SFX_Click"));
  EXPECT_TRUE(sounds_->Has("Sounds/bgm/TMB_BGM2"));
  sounds_->RemoveAll();
  EXPECT_FALSE(sounds_->Has("Sounds/bgm/TMB_BGM2"));
}

// A clip that cannot be found does not reach the callback as null; the callback is simply not
// called, so a caller must not count on an answer.
TEST_F(AssetContainers, AMissingSoundIsNeverDeliveredNorKept) {
  int calls = 0;
  sounds_->GetSound("Sounds/sfx/Nothing", [&calls](const Clip&) { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(sounds_->Waiting(), 0u) << "the request is dropped";
  EXPECT_FALSE(sounds_->Has("Sounds/sfx/Nothing"));
  // Without a callback the clip is still kept.
  sounds_->GetSound("Sounds/sfx/SFX_Click", nullptr);
  EXPECT_TRUE(sounds_->Has("Sounds/sfx/SFX_Click"));
}

TEST_F(AssetContainers, EachBundleLoadServesTheOldestWaitingRequestOfItsPath) {
  UseSlowBundles();
  std::vector<std::string> served;
  sounds_->GetSound("Sounds/sfx/SFX_Pop", [&served](const Clip&) { served.push_back("first"); });
  sounds_->GetSound("Sounds/sfx/SFX_Pop", [&served](const Clip&) { served.push_back("second"); });
  sounds_->GetBGM("Sounds/bgm/TMB_BGM1", nullptr);
  ASSERT_EQ(bundles_.asked.size(), 3u) << "every miss starts its own load";
  // All clips under Sounds/sfx share one bundle named after the folder, while each music clip has
  // a bundle of its own.
  EXPECT_EQ(bundles_.asked[0].first, "Sounds_sfx");
  EXPECT_EQ(bundles_.asked[2].first, "Sounds_bgm_TMB_BGM1");
  EXPECT_TRUE(served.empty());

  auto bundle = SoundBundle("Sounds_sfx", "Assets/Resources/Sounds/sfx/SFX_Pop.ogg");
  ASSERT_NE(bundle, nullptr);
  bundles_.Answer(bundle);
  // The second request still waits for its own load, although the clip it wants is in the cache by
  // now.
  EXPECT_EQ(served, std::vector<std::string>{"first"});
  // A clip from a bundle goes by the path it was asked under, as one from the resources does.
  Clip cached;
  sounds_->GetSound("Sounds/sfx/SFX_Pop", [&cached](const Clip& c) { cached = c; });
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->path(), "Sounds/sfx/SFX_Pop");
  // Two are left of the three: the load of the second request and that of the music.
  EXPECT_EQ(bundles_.asked.size(), 2u) << "served from the cache";
  bundles_.Answer(bundle);
  EXPECT_EQ(served, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(sounds_->Has("Sounds/sfx/SFX_Pop"));

  // A bundle that did not load found no clip: its request ends unserved.
  bundles_.Answer(nullptr);
  EXPECT_EQ(sounds_->Waiting(), 0u);
  EXPECT_FALSE(sounds_->Has("Sounds/bgm/TMB_BGM1"));
}

// A sound bundle that never loads is a clip not found, each time: a thousand clicks leave no request
// behind and call no one, and once the bundle loads the next click is served.
TEST_F(AssetContainers, ASoundBundleThatFailsToLoadLeavesNoRequestBehind) {
  UseSlowBundles();
  int calls = 0;
  // Each round queues one load and fails it at once, so a request left behind would show as a
  // count of up to 1000.
  for (int i = 0; i < 1000; ++i) {
    sounds_->GetSound("Sounds/sfx/SFX_Pop", [&calls](const Clip&) { ++calls; });
    bundles_.Answer(nullptr);
  }
  EXPECT_EQ(sounds_->Waiting(), 0u);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(sounds_->Has("Sounds/sfx/SFX_Pop"));

  // Loads under way when the bundle fails end too, oldest first, whatever their number.
  for (int i = 0; i < 3; ++i) sounds_->GetSound("Sounds/sfx/SFX_Pop", [&calls](const Clip&) { ++calls; });
  EXPECT_EQ(sounds_->Waiting(), 3u);
  // One failure ends one request, the oldest; the two younger ones keep their chance with the
  // loads still under way.
  bundles_.Answer(nullptr);
  EXPECT_EQ(sounds_->Waiting(), 2u);
  auto bundle = SoundBundle("Sounds_sfx", "Assets/Resources/Sounds/sfx/SFX_Pop.ogg");
  ASSERT_NE(bundle, nullptr);
  bundles_.Answer(bundle);
  bundles_.Answer(bundle);
  EXPECT_EQ(sounds_->Waiting(), 0u);
  EXPECT_EQ(calls, 2) << "the two loads that found the clip served the two requests left";
  EXPECT_TRUE(sounds_->Has("Sounds/sfx/SFX_Pop"));
}

// The atlas follows from the range the item id falls in, and several ranges may share one: 2000001
// and 11000002 both use the product icons. An id without an atlas gives an empty name, which the
// atlas container answers with no source.
TEST_F(AssetContainers, ItemAtlasNamesByKind) {
  struct Case {
    int32_t itemId;
    std::string atlas;
  };
  // Without an item table the kinds with a column of their own have no atlas.
  const std::vector<Case> cases = {{2000001, "TMB_ProductIcon"},
                                   {11000002, "TMB_ProductIcon"},
                                   {4000001, "TMB_FarmIcon"},
                                   {10000001, "TMB_FarmIcon"},
                                   {8000003, "TMB_DesireIcon"},
                                   {9000001, "TMB_Emoticon"},
                                   {1001, ""},
                                   {5000001, ""},
                                   {50000001, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(TMBGlobalAtlasContainer::GetItemAtlasName(c.itemId), c.atlas) << c.itemId;
}

TEST_F(AssetContainers, AtlasRequestsShareOneLoadAndAnEmptyNameAnswersNone) {
  int reads = 0;
  TMBGlobalAtlasContainer::readResourceIcons.Fill(
      [&reads](const std::string& atlas) -> TMBGlobalAtlasContainer::IconSource {
        // Counts every read, so the checks below can tell a cached atlas from one read again.
        ++reads;
        if (atlas != "TMB_FarmIcon") return nullptr;
        // A source that yields no sprite is still a source; the container keeps it because it is
        // not null.
        return [](const std::string&) { return std::shared_ptr<engine::Sprite>(); };
      });
  bool none = false;
  // The empty name is answered within the call and never reaches the reader.
  atlases_->GetNativeIconSource("", [&none](const auto& src) { none = !src; });
  EXPECT_TRUE(none);
  EXPECT_EQ(reads, 0);

  // From the resources: served before the call returns, and kept.
  int served = 0;
  atlases_->GetNativeIconSource("TMB_FarmIcon", [&served](const auto& src) { served += src ? 1 : 0; });
  EXPECT_EQ(served, 1);
  atlases_->GetNativeIconSource("TMB_FarmIcon", [&served](const auto& src) { served += src ? 1 : 0; });
  EXPECT_EQ(served, 2);
  EXPECT_EQ(reads, 1);
  // An atlas that gave nothing is read again next time.
  atlases_->GetNativeIconSource("TMB_Unknown", nullptr);
  atlases_->GetNativeIconSource("TMB_Unknown", nullptr);
  // One read for the farm icons and two for the unknown atlas: a null result is not cached, so an
  // atlas that turns up later can still be found.
  EXPECT_EQ(reads, 3);
  EXPECT_FALSE(atlases_->Has("TMB_Unknown"));

  // From bundles: two requests during one load, both served in call order; Clear makes a load stale.
  UseSlowBundles();
  auto& asked = bundles_.asked;
  std::vector<int> order;
  // A name not used before in this test, since an atlas already kept would be answered without a
  // load.
  atlases_->GetNativeIconSource("TMB_DesireIcon", [&order](const auto&) { order.push_back(1); });
  atlases_->GetNativeIconSource("TMB_DesireIcon", [&order](const auto&) { order.push_back(2); });
  // Unlike the sounds, the second request joins the load under way.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, "UI_Atlas_Icon_TMB_DesireIcon");
  bundles_.Answer(nullptr);
  // A failed load still calls every waiting atlas request, where a sound request would be dropped
  // in silence.
  EXPECT_EQ(order, (std::vector<int>{1, 2}));

  atlases_->GetNativeIconSource("TMB_Emoticon", [&order](const auto&) { order.push_back(3); });
  ASSERT_EQ(asked.size(), 1u);
  // The load cannot be called back, so its completion still runs afterwards and has to find that
  // its request is gone.
  atlases_->Clear();
  bundles_.Answer(nullptr);
  EXPECT_EQ(order, (std::vector<int>{1, 2})) << "a request dropped by Clear is never answered";
}

}  // namespace
}  // namespace tmb
