/*
 * Checks loading assets by key through a content catalogue, from the JSON locations to the sound
 * taken out of a bundle. The fixture writes one real bundle with two sounds, and the tests write
 * catalogues around it, some of them deliberately broken. A catalogue load registers a locator,
 * the locator turns a key and type into locations, and loading a location first opens the bundle
 * it depends on. Locators and open bundles are shared static state, so the tests count open
 * bundles and the fixture clears what is left.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/bundles/content_catalog.h"
#include "engine/main_thread.h"
#include "engine/runtime.h"
#include "tests/support/media_bundle_builder.h"

namespace engine {
namespace {

using tmb::testing::MediaBundleDraft;
using tmb::testing::MediaScratchDir;

// The destructor removes locators before it unloads bundles and drops queued work, so no key from
// one test can be answered in the next. The bundle on disk stays the same throughout; tests vary
// the catalogue.
class BundleCatalogTest : public ::testing::Test {
 protected:
  BundleCatalogTest() : dir("catalog") {
    MediaBundleDraft music;
    music.name = "music";
    for (const char* t : {"track01", "track02"}) {
      music.assets[std::string("Assets/Music/") + t + ".ogg"] = std::string(t) + ".asset.json";
      music.files[std::string(t) + ".asset.json"] = R"({"type": "sound", "length": 90})";
    }
    dir.WriteArchiveBundle(music, "music.bundle");
    // Taken from a second packing of the same draft, so packing has to give the same bytes as the
    // file just written. Otherwise the CRC in the catalogues would not match.
    crc = Crc32(music.Archive());
  }
  ~BundleCatalogTest() override {
    for (auto l : CatalogAssetLoader::Locators()) CatalogAssetLoader::RemoveLocator(l);
    AssetBundle::UnloadAll(true);
    MainThread::Clear();
  }
  // Writes the locations to catalog.json, replacing any earlier one, and steps once, which is
  // enough to finish the load. The handle may have failed, so callers check its status before
  // using the locator.
  std::shared_ptr<CatalogHandle> Catalog(const nlohmann::json& locations) {
    dir.WriteFile("catalog.json", nlohmann::json{{"format", 1}, {"locations", locations}}.dump());
    auto h = CatalogAssetLoader::LoadContentCatalogAsync(dir.path() / "catalog.json");
    EXPECT_FALSE(h->IsDone());
    rt.Step();
    return h;
  }
  // Describes the bundle's location. The key stays music.bundle whatever id is passed, so a test
  // can point the id elsewhere and the sounds still find their dependency.
  nlohmann::json Bundle(uint32_t with_crc, std::string id = "music.bundle") {
    return {{"key", "music.bundle"},
            {"id", id},
            {"provider", "AssetBundleProvider"},
            {"type", "AssetBundle"},
            {"bundle", {{"name", "music"}, {"crc", with_crc}}}};
  }
  // The key is what callers ask for, while the id is the asset's path inside the bundle. The
  // dependency refers to the bundle location by its key.
  static nlohmann::json Sound(const std::string& key, const std::string& id) {
    return {{"key", key},
            {"id", id},
            {"provider", "BundledAssetProvider"},
            {"type", "sound"},
            {"dependencies", {"music.bundle"}}};
  }
  Runtime rt;
  MediaScratchDir dir;
  uint32_t crc = 0;
};

// Two handles use one bundle: releasing the first must leave it loaded, releasing the second must
// close it.
TEST_F(BundleCatalogTest, AssetsShareTheirBundleUntilTheLastHandleGoes) {
  auto cat = Catalog(
      {Bundle(crc), Sound("bgm/1", "Assets/Music/track01.ogg"), Sound("bgm/2", "Assets/Music/track02.ogg")});
  ASSERT_EQ(cat->status(), LoadStatus::kSucceeded) << cat->error();
  std::vector<std::shared_ptr<ResourceLocation>> found;
  ASSERT_TRUE(cat->locator()->Locate("bgm/1", AssetType::kSoundClip, &found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->dependencies().size(), 1u);
  ASSERT_NE(found[0]->dependencies()[0]->data(), nullptr);
  EXPECT_EQ(found[0]->dependencies()[0]->data()->crc, crc);
  // The type is part of the lookup: the key exists, but as a sound, so asking for a texture finds
  // nothing.
  EXPECT_FALSE(cat->locator()->Locate("bgm/1", AssetType::kTexture, &found));
  EXPECT_FALSE(cat->locator()->Locate("bgm/9", AssetType::kSoundClip, &found));

  auto a = CatalogAssetLoader::LoadAssetAsync("bgm/1", AssetType::kSoundClip);
  auto b = CatalogAssetLoader::LoadAssetAsync("bgm/2", AssetType::kSoundClip);
  rt.Step();
  ASSERT_EQ(a->status(), LoadStatus::kSucceeded) << a->error();
  ASSERT_EQ(b->status(), LoadStatus::kSucceeded) << b->error();
  EXPECT_FLOAT_EQ(a->Get<SoundClip>()->length(), 90.0f);
  // Both loads need music.bundle, yet it is opened once and shared.
  EXPECT_EQ(CatalogAssetLoader::OpenBundleCount(), 1u);

  CatalogAssetLoader::Release(a);
  EXPECT_FALSE(CatalogAssetLoader::IsValid(a));
  EXPECT_EQ(a->result(), nullptr);
  // Handle b still needs the bundle, so releasing a clears a's own result and no more.
  EXPECT_NE(AssetBundle::GetLoaded("music"), nullptr);
  CatalogAssetLoader::Release(b);
  CatalogAssetLoader::Release(b);  // twice is harmless
  EXPECT_EQ(AssetBundle::GetLoaded("music"), nullptr);
  EXPECT_EQ(CatalogAssetLoader::OpenBundleCount(), 0u);

  // A removed locator no longer answers keys.
  CatalogAssetLoader::RemoveLocator(cat->locator());
  // The call still returns a handle for an unknown key; the failure arrives with the step.
  auto gone = CatalogAssetLoader::LoadAssetAsync("bgm/1", AssetType::kSoundClip);
  rt.Step();
  EXPECT_EQ(gone->status(), LoadStatus::kFailed);
}

TEST_F(BundleCatalogTest, BadLocationsFailTheLoadAndLeaveNoBundleOpen) {
  struct Case {
    const char* what;
    nlohmann::json bundle;
    std::string asset_id;
  };
  // Each case breaks one thing and leaves the rest valid. Flipping one bit of the CRC, for
  // instance, guarantees a mismatch with an otherwise good file.
  const Case cases[] = {
      {"crc mismatch", Bundle(crc ^ 0x10u), "Assets/Music/track01.ogg"},
      {"remote bundle", Bundle(0, "https://cdn.example/music.bundle"), "Assets/Music/track01.ogg"},
      {"missing file", Bundle(0, "nowhere.bundle"), "Assets/Music/track01.ogg"},
      {"asset not in the bundle", Bundle(crc), "Assets/Music/none.ogg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto cat = Catalog({c.bundle, Sound("k", c.asset_id)});
    // These faults do not show in the catalogue itself, which loads and resolves the key. They
    // appear when the asset is requested.
    ASSERT_EQ(cat->status(), LoadStatus::kSucceeded);
    std::vector<std::shared_ptr<ResourceLocation>> found;
    ASSERT_TRUE(cat->locator()->Locate("k", AssetType::kSoundClip, &found));
    auto h = CatalogAssetLoader::LoadAssetAsync(found[0]);
    rt.Step();
    EXPECT_EQ(h->status(), LoadStatus::kFailed);
    EXPECT_EQ(h->result(), nullptr);
    // In the last case the bundle opens properly and the asset inside is missing, so the failed
    // load has to close the bundle again by itself.
    EXPECT_EQ(CatalogAssetLoader::OpenBundleCount(), 0u);
    CatalogAssetLoader::RemoveLocator(cat->locator());
  }
  // Malformed catalogs fail as a whole.
  for (const auto& bad : {nlohmann::json{{{"key", "a"}}}, nlohmann::json{Sound("x", "y")}}) {
    // One of these locations has nothing but a key, the other depends on music.bundle, which its
    // catalogue does not list. No locator may come out of either.
    auto cat = Catalog(bad);
    EXPECT_EQ(cat->status(), LoadStatus::kFailed);
    EXPECT_EQ(cat->locator(), nullptr);
  }
}

// Fields of the wrong type end the load as a failure with the reason, rather than throwing out of
// the posted load and leaving the handle waiting for ever.
TEST_F(BundleCatalogTest, FieldsOfTheWrongTypeFailTheLoadWithTheReason) {
  // Each entry pairs a field name with a change that gives that field the wrong type. Bundle sets
  // no hash, so that case adds the field.
  const struct {
    const char* field;
    std::function<void(nlohmann::json&)> spoil;
  } cases[] = {
      {"name", [](nlohmann::json& b) { b["bundle"]["name"] = 7; }},
      {"hash", [](nlohmann::json& b) { b["bundle"]["hash"] = nlohmann::json::array({1}); }},
      {"provider", [](nlohmann::json& b) { b["provider"] = false; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // Built anew for each case, so that one fault is present at a time and the reason can be tied
    // to its field.
    nlohmann::json bundle = Bundle(crc);
    c.spoil(bundle);
    auto cat = Catalog({bundle, Sound("k", "Assets/Music/track01.ogg")});
    ASSERT_TRUE(cat->IsDone());
    EXPECT_EQ(cat->status(), LoadStatus::kFailed);
    EXPECT_EQ(cat->locator(), nullptr);
    // The message must name the field, for example "provider is not a text".
    EXPECT_NE(cat->error().find(std::string(c.field) + " is not a text"), std::string::npos) << cat->error();
  }
}

// A long chain of dependencies is refused past a fixed depth instead of overflowing the stack; a
// chain within it resolves, each dependency found by its key.
TEST_F(BundleCatalogTest, DependencyDepthIsBounded) {
  // Builds a line of locations, each depending on the one before. For length 2, link0 needs
  // music.bundle, link1 needs link0 and end needs link1.
  auto chain = [&](int length) {
    nlohmann::json locations = nlohmann::json::array({Bundle(crc)});
    std::string previous = "music.bundle";
    for (int i = 0; i < length; ++i) {
      const std::string key = "link" + std::to_string(i);
      locations.push_back({{"key", key}, {"id", key}, {"type", "text"}, {"dependencies", {previous}}});
      previous = key;
    }
    locations.push_back(Sound("end", "Assets/Music/track01.ogg"));
    // Replaces the direct dependency on music.bundle that Sound sets, so the sound reaches its
    // bundle through the whole chain.
    locations.back()["dependencies"] = {previous};
    return locations;
  };
  auto deep = Catalog(chain(20000));
  ASSERT_TRUE(deep->IsDone());
  EXPECT_EQ(deep->status(), LoadStatus::kFailed);
  EXPECT_NE(deep->error().find("nest deeper than"), std::string::npos) << deep->error();

  // With 40 links accepted and 20000 refused, the limit lies somewhere between the two.
  auto fine = Catalog(chain(40));
  ASSERT_EQ(fine->status(), LoadStatus::kSucceeded) << fine->error();
  std::vector<std::shared_ptr<ResourceLocation>> found;
  ASSERT_TRUE(fine->locator()->Locate("end", AssetType::kSoundClip, &found));
  auto h = CatalogAssetLoader::LoadAssetAsync(found[0]);
  rt.Step();
  EXPECT_EQ(h->status(), LoadStatus::kSucceeded) << h->error();
  // The bundle sits at the far end of the chain and is still opened, and opened once.
  EXPECT_EQ(CatalogAssetLoader::OpenBundleCount(), 1u);
  CatalogAssetLoader::Release(h);
}

}  // namespace
}  // namespace engine
