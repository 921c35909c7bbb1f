// The build step that packs the resources into asset bundles, and the loopback content server's view
// of what it packed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/bundles/asset_bundle.h"
#include "engine/runtime.h"
#include "tests/paths.h"
#include "tools/bundle_packer/packing.h"
#include "tools/update_server/bundle_content.h"

namespace tmb::packer {
namespace {

namespace fs = std::filesystem;

// Each case pairs a resource path and its bytes with the bundle and asset name expected. The
// bundle name joins leading folders with underscores, but how many depends on the tree:
// Prefabs/Cat/Acc/Head goes to Prefabs_Cat_Acc, while the whole of Etc shares one bundle.
TEST(BundlePacking, EachResourceGoesToTheBundleItsLoaderReads) {
  struct Case {
    const char* file;
    const char* bytes;
    std::optional<Placement> placed;
  };
  // For an .asset.json file the type inside the JSON picks the extension: .anim, .ogg or .mat. The
  // strings are named variables because the cases keep plain pointers into them.
  const std::string clip = R"({"type": "animation"})", sound = R"({"type": "sound"})",
                    material = R"({"type": "material"})";
  const Case cases[] = {
      {"Prefabs/Tree/TMB_BG_Seed.template.json", "{}",
       Placement{"Prefabs_Tree", "Assets/Resources/Prefabs/Tree/TMB_BG_Seed.prefab"}},
      {"Prefabs/Cat/Acc/Head/CatDeco01.template.json", "{}",
       Placement{"Prefabs_Cat_Acc", "Assets/Resources/Prefabs/Cat/Acc/Head/CatDeco01.prefab"}},
      {"Prefabs/Cat/Cat/Cat.template.json", "{}",
       Placement{"Prefabs_Cat", "Assets/Resources/Prefabs/Cat/Cat/Cat.prefab"}},
      {"Cat/Anim/Anim_Idle/I_Look.asset.json", clip.c_str(),
       Placement{"Cat_Anim_Anim_Idle", "Assets/Resources/Cat/Anim/Anim_Idle/I_Look.anim"}},
      // A furniture's clip is a bundle of its own.
      {"Cat/Anim/Anim_Furniture/A_Dance02.asset.json", clip.c_str(),
       Placement{"Cat_Anim_Anim_Furniture_A_Dance02",
                 "Assets/Resources/Cat/Anim/Anim_Furniture/A_Dance02.anim"}},
      {"Etc/Loading/Anim/Anim_Load_cam_Start.asset.json", clip.c_str(),
       Placement{"Etc", "Assets/Resources/Etc/Loading/Anim/Anim_Load_cam_Start.anim"}},
      {"Sounds/bgm/TMB_BGM1.asset.json", sound.c_str(),
       Placement{"Sounds_bgm_TMB_BGM1", "Assets/Resources/Sounds/bgm/TMB_BGM1.ogg"}},
      {"Sounds/sfx/pop.asset.json", sound.c_str(),
       Placement{"Sounds_sfx", "Assets/Resources/Sounds/sfx/pop.ogg"}},
      {"Furniture/Materials/Wood.asset.json", material.c_str(),
       Placement{"Furniture", "Assets/Resources/Furniture/Materials/Wood.mat"}},
      {"MetaData/Items.xml", "<x/>", Placement{"MetaData", "Assets/Resources/MetaData/Items.xml"}},
      // What no bundle-reading loader asks for stays in the resources.
      {"Prefabs/UI/Windows/AskPatch.template.json", "{}", std::nullopt},
      {"UI/Atlas/Icon/TMB_Emoticon.png", "png", std::nullopt},
      {"Cat/Anim/Anim_Idle/Broken.asset.json", "not json", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto placed = PlaceResource(c.file, c.bytes);
    // An assertion, since the two sides must agree on having a value before either is read; the
    // file name in the message tells which case stopped the test.
    ASSERT_EQ(placed.has_value(), c.placed.has_value()) << c.file;
    if (!placed) continue;
    EXPECT_EQ(placed->bundle, c.placed->bundle) << c.file;
    EXPECT_EQ(placed->asset, c.placed->asset) << c.file;
  }
}

// The game's own resources, packed: every bundle opens under its name, and the catalogue gives each
// its revision, CRC-32 and size.
TEST(BundlePacking, TheResourcesPackIntoBundlesTheCatalogueDescribes) {
  // Declared first, so it outlives the bundles opened below.
  engine::Runtime rt;
  // Revision 3 differs from the default of 1, so a packer that ignored its argument would fail the
  // check on the entries.
  const Packed packed = PackResources(TMB_SOURCE_DIR "/app/resources", 3);
  ASSERT_FALSE(packed.bundles.empty());
  const auto catalogue = nlohmann::json::parse(packed.catalogue);
  // Equal counts together with the lookup by name below mean that, with distinct names, the
  // catalogue lists no bundle that was not packed.
  ASSERT_EQ(catalogue.size(), packed.bundles.size());
  for (const PackedBundle& b : packed.bundles) {
    ASSERT_TRUE(catalogue.contains(b.name)) << b.name;
    const auto& entry = catalogue[b.name];
    EXPECT_EQ(entry["rev#"], 3) << b.name;
    // Checksum and size are compared with the bytes of the finished bundle, the same bytes the
    // loader is given next.
    EXPECT_EQ(entry["crc"].get<uint32_t>(), engine::Crc32(b.bytes)) << b.name;
    EXPECT_EQ(entry["size"].get<size_t>(), b.bytes.size()) << b.name;
    EXPECT_EQ(entry["deps"], nlohmann::json::array()) << b.name;
    std::string error;
    auto bundle = engine::AssetBundle::LoadFromMemory(b.bytes, &error);
    ASSERT_NE(bundle, nullptr) << b.name << ": " << error;
    EXPECT_EQ(bundle->name(), b.name);
    // Unloaded before the next one is opened; two of these bundles are loaded again further down.
    bundle->Unload(true);
  }
  auto tree = std::find_if(packed.bundles.begin(), packed.bundles.end(),
                           [](const PackedBundle& b) { return b.name == "Prefabs_Tree"; });
  ASSERT_NE(tree, packed.bundles.end());
  auto bundle = engine::AssetBundle::LoadFromMemory(tree->bytes);
  ASSERT_NE(bundle, nullptr);
  // The asset is asked for by its full path with the .prefab extension, not by the name of the
  // .template.json file it was packed from.
  EXPECT_NE(bundle->LoadAsset("Assets/Resources/Prefabs/Tree/TMB_BG_Seed.prefab",
                              engine::AssetType::kObjectTemplate),
            nullptr);
  bundle->Unload(true);
  // Each icon atlas carries its texture and its own record of the atlas catalogue.
  auto icons = std::find_if(packed.bundles.begin(), packed.bundles.end(),
                            [](const PackedBundle& b) { return b.name.rfind("UI_Atlas_Icon_", 0) == 0; });
  ASSERT_NE(icons, packed.bundles.end());
  bundle = engine::AssetBundle::LoadFromMemory(icons->bytes);
  ASSERT_NE(bundle, nullptr);
  EXPECT_TRUE(bundle->Contains("tmb-native-atlas-regions")) << icons->name;
  bundle->Unload(true);
}

// The content server holds the packed bundles under their revisions; its drills publish one again at
// another revision and refuse a name it does not hold.
TEST(BundlePacking, TheContentServerPublishesEachBundleUnderItsRevision) {
  std::random_device rd;
  const fs::path out = fs::temp_directory_path() / ("tmb-packed-" + std::to_string(rd()));
  fs::create_directories(out / "bundles");
  fs::create_directories(out / "packaged");
  const Packed packed = PackResources(TMB_SOURCE_DIR "/app/resources");
  // The stream is a temporary, so each file is flushed and closed at the end of its statement,
  // before Load reads it.
  for (const PackedBundle& b : packed.bundles) std::ofstream(out / "bundles" / (b.name + ".bnd")) << b.bytes;
  std::ofstream(out / "bundles" / "catalogue.json") << packed.catalogue;
  std::ofstream(out / "packaged" / "ApplicationConfig.json")
      << R"({"Product/":{"Version/":{"Compact":"1.3.4"},"CatalogueFile":"catalogue.json","BundleFileExt":".bnd"}})";

  updserver::BundleContent content;
  ASSERT_TRUE(content.Load(out));
  const std::string name = packed.bundles.front().name;
  EXPECT_EQ(content.Base(), "/bundles/Android/1.3.4/");
  // The path is the base, the revision, the name and the extension from the settings. The 1 is the
  // revision PackResources uses when given none.
  EXPECT_EQ(content.PathOf(name), "/bundles/Android/1.3.4/1/" + name + ".bnd");
  EXPECT_EQ(content.SizeOf(name), static_cast<int64_t>(packed.bundles.front().bytes.size()));
  EXPECT_EQ(content.PathOf("Nothing"), "");

  updserver::UpdateServer server;
  content.Publish(server);
  // A new revision changes the path the content gives for the bundle, from /1/ to /7/.
  EXPECT_TRUE(content.SetRevision(server, name, 7));
  EXPECT_EQ(content.PathOf(name), "/bundles/Android/1.3.4/7/" + name + ".bnd");
  // The three drills share one signature, so one loop can call them through member pointers.
  for (auto drill :
       {&updserver::BundleContent::Cut, &updserver::BundleContent::Flip, &updserver::BundleContent::Remove})
    EXPECT_FALSE((content.*drill)(server, "Nothing"));
  // The name is held here, so it is the negative revision that is refused.
  EXPECT_FALSE(content.SetRevision(server, name, -1));
  server.Stop();

  // Without the packaged settings there is nothing to serve.
  fs::remove(out / "packaged" / "ApplicationConfig.json");
  EXPECT_FALSE(updserver::BundleContent().Load(out));
  fs::remove_all(out);
}

}  // namespace
}  // namespace tmb::packer
