// Every effect the client names is a clip of the sample resources: the paths its sources spell, the
// sound service's common effects, and the clips the sample tables give furniture and motions. The
// sound service plays nothing, and says nothing, for a clip that does not load, so a name with no
// clip is a silent button, cat or farm that only this shows. Each clip loads from the resources and
// is packed where the bundle road looks for it. tools/sample_data/make_sound_resources.py writes the
// missing ones.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include "data/tables/cat_tables.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/media/audio.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "sample_tables.h"
#include "tests/paths.h"
#include "tools/bundle_packer/packing.h"
#include "ui/startup/sound_controller.h"

namespace tmb {
namespace {

namespace fs = std::filesystem;
constexpr const char* kFolder = "Sounds/sfx/";

// Each named clip with where it was named.
using Named = std::map<std::string, std::string>;

void NamedInSources(Named& out) {
  static const std::regex name(R"re("((?:Sounds/sfx/)?SFX_[A-Za-z0-9_]+|Sounds/sfx/[A-Za-z0-9_/]+)")re");
  for (const char* layer : {"core", "data", "net", "protocol", "world", "ui", "features", "account", "update",
                            "platform", "app"}) {
    const fs::path root = fs::path(TMB_SOURCE_DIR) / layer;
    ASSERT_TRUE(fs::is_directory(root)) << root;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(entry.path());
      const std::string text{std::istreambuf_iterator<char>(in), {}};
      for (std::sregex_iterator m(text.begin(), text.end(), name), end; m != end; ++m) {
        std::string path = (*m)[1];
        if (path.rfind(kFolder, 0) != 0) path = kFolder + path;
        out.emplace(path, fs::relative(entry.path(), TMB_SOURCE_DIR).string());
      }
    }
  }
}

void NamedInTables(Named& out) {
  testing::LoadSampleTablesOnce();
  const TMBGlobalItemMetaData& items = TMBMetaDataBinder::instance().itemMetaData();
  for (int kind = 0; kind < ITEM_TYPE_MAX; ++kind)
    for (const auto& row : items.Rows(static_cast<ItemType>(kind)))
      if (const auto* f = dynamic_cast<const TMBFurnitureMetaDataBase*>(row.get());
          f && !f->audioclip.empty())
        out.emplace(kFolder + f->audioclip, "item " + std::to_string(f->itemId));
  for (const TMBCatMotionData* m : TMBMetaDataBinder::instance().catMotionMetaData().GetDatas(
           [](const TMBCatMotionData&) { return true; }))
    if (!m->soundPath.empty()) out.emplace(m->soundPath, "motion " + m->name);
}

class ToolsSampleSounds : public ::testing::Test {
 protected:
  ToolsSampleSounds() { engine::Resources::SetRoot(TMB_SOURCE_DIR "/app/resources"); }
  static void ExpectEachLoads(const Named& named) {
    for (const auto& [path, where] : named) {
      SCOPED_TRACE(path + " (named by " + where + ")");
      EXPECT_NE(engine::Resources::Load<engine::SoundClip>(path), nullptr);
      // The bundle road: the effects' bundle, under the name the sound container asks it for.
      const std::string file = path + ".asset.json";
      std::ifstream in(fs::path(TMB_SOURCE_DIR) / "app" / "resources" / file);
      const std::optional<packer::Placement> placed =
          packer::PlaceResource(file, std::string{std::istreambuf_iterator<char>(in), {}});
      if (!placed) {
        ADD_FAILURE() << "not packed into any bundle";
        continue;
      }
      EXPECT_EQ(placed->bundle, "Sounds_sfx");
      EXPECT_EQ(placed->asset, "Assets/Resources/" + path + ".ogg");
    }
  }
  engine::Runtime rt;
};

TEST_F(ToolsSampleSounds, EveryEffectTheSourcesNameHasItsClip) {
  Named named;
  NamedInSources(named);
  // The scan itself: the common effects and the ambience are spelt bare, the others as paths.
  for (const char* known : {"Sounds/sfx/SFX_Celebration1", "Sounds/sfx/SFX_Ambience_Night",
                            "Sounds/sfx/SFX_LuckyCat", "Sounds/sfx/SFX_Mail_Open"})
    EXPECT_EQ(named.count(known), 1u) << known << " not found by the scan";
  ExpectEachLoads(named);
}

TEST_F(ToolsSampleSounds, EveryCommonEffectHasItsClip) {
  Named named;
  for (int t = 1; t <= static_cast<int>(TMBControllerSound::ClipTypes::CatFeed); ++t) {
    const std::string path = TMBControllerSound::ClipPath(static_cast<TMBControllerSound::ClipTypes>(t));
    ASSERT_FALSE(path.empty()) << t;
    named.emplace(kFolder + path, "common effect " + std::to_string(t));
  }
  ExpectEachLoads(named);
}

TEST_F(ToolsSampleSounds, EveryClipTheSampleTablesNameLoads) {
  Named named;
  NamedInTables(named);
  EXPECT_GE(named.size(), 5u) << "the sample appliances and wishes name their sounds";
  ExpectEachLoads(named);
}

}  // namespace
}  // namespace tmb
