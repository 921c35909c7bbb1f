// Every atlas a screen names has its file: the atlas paths the sources and templates name ("UI/Atlas/..."
// and the full-screen windows' title atlases) are each an atlas of the catalogue whose texture loads, a
// sprite or a texture of their own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>

#include "engine/resources.h"
#include "tests/paths.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb::windows_test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Atlas path to the first file that names it.
std::map<std::string, std::string> AtlasesNamed() {
  const fs::path root(TMB_SOURCE_DIR);
  static const std::regex path("\"UI/Atlas/(TMB_[A-Za-z0-9_]+)\"");
  static const std::regex title("TitleAtlas\\(\\) const override \\{ return \"(TMB_[A-Za-z0-9_]+)\"");
  std::map<std::string, std::string> out;
  for (const char* folder : {"core", "world", "ui", "features", "app/resources"}) {
    for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".json")) continue;
      const std::string text = ReadAll(e.path());
      for (const std::regex* r : {&path, &title})
        for (std::sregex_iterator m(text.begin(), text.end(), *r), end; m != end; ++m)
          out.emplace("UI/Atlas/" + (*m)[1].str(), fs::relative(e.path(), root).string());
    }
  }
  return out;
}

TEST(AtlasFiles, EveryAtlasAScreenNamesHasItsFile) {
  engine::Resources::SetRoot(fs::path(TMB_SOURCE_DIR) / "app" / "resources");
  const auto named = AtlasesNamed();
  ASSERT_GT(named.size(), 10u) << "the sources name the atlases their screens draw from";
  for (const auto& [atlas, file] : named) {
    const bool catalogued = TMBNativeAtlas::FindAtlas(atlas) != nullptr;
    const bool drawn =
        catalogued && engine::Resources::Load<engine::Texture>(TMBNativeAtlas::FindAtlas(atlas)->texture);
    const bool ownFile =
        engine::Resources::Load<engine::Sprite>(atlas) || engine::Resources::Load<engine::Texture>(atlas);
    EXPECT_TRUE(drawn || (!catalogued && ownFile)) << atlas << ", named in " << file;
  }
}

// Regions the screens of the mail, the friends, the pig cat, the shops and the collection draw are in
// their atlases.
TEST(AtlasFiles, TheScreensRegionsAreInTheirAtlases) {
  engine::Resources::SetRoot(fs::path(TMB_SOURCE_DIR) / "app" / "resources");
  const std::pair<const char*, const char*> regions[] = {
      {"UI/Atlas/TMB_Mail", "Mail_NPC"},
      {"UI/Atlas/TMB_Mail", "Gift_NPC"},
      {"UI/Atlas/TMB_Mail", "Mail_Title"},
      {"UI/Atlas/TMB_Friend", "Friend_Top"},
      {"UI/Atlas/TMB_Friend", "Friend_ListEdit_Top"},
      {"UI/Atlas/TMB_Pig", "Pig_IconNormal"},
      {"UI/Atlas/TMB_Above", "Shop_New_Slot"},
      {"UI/Atlas/TMB_Inventory", "Gem_small"},
      {"UI/Atlas/TMB_Top", "Top_PicAdd"},
      {"UI/Atlas/TMB_Common", "Bell_small"},
      {"UI/Atlas/TMB_Collection", "Collection_BoxReward"},
      {"UI/Atlas/TMB_CatCollectionNavigationArt", "Collection_TabIconS01"},
  };
  for (const auto& [atlas, region] : regions)
    EXPECT_NE(TMBNativeAtlas::CreateSprite(atlas, region, false), nullptr) << atlas << " " << region;
}

}  // namespace
}  // namespace tmb::windows_test
