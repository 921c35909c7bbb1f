// Every icon the sample tables and the templates name is in its atlas, on both roads: among the
// resources (the catalogue and the atlas's texture) and in the atlas's own bundle that the build packs
// for the bundle road.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/atlas_container.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/bundles/asset_bundle.h"
#include "tests/app/support/bundle_road.h"
#include "tests/app/support/running_client.h"
#include "ui/windows/framework/icon_road.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb::app::testing {
namespace icon_tables {

namespace fs = std::filesystem;
using bundle_road::BundleRoad;

using IconsNamed =
    std::map<std::pair<std::string, std::string>, std::string>;  // (atlas, icon) -> who names it

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The icons of the tables, by the atlas the atlas container names for each.
IconsNamed TableIcons() {
  IconsNamed named;
  const TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  const TMBGlobalItemMetaData& items = tables.itemMetaData();
  auto name = [&named](const std::string& atlas, const std::string& icon, const std::string& who) {
    if (!atlas.empty() && !icon.empty()) named.emplace(std::make_pair(atlas, icon), who);
  };
  for (int kind = 0; kind < ITEM_TYPE_MAX; ++kind)
    for (const auto& row : items.Rows(static_cast<ItemType>(kind))) {
      if (!row) continue;
      const std::string who = "item " + std::to_string(row->itemId);
      name(TMBGlobalAtlasContainer::GetItemAtlasName(row->itemId), row->icon, who);
      // A cat's icon is also its sign in the passive skills' indicators.
      if (kind == ITEM_TYPE_CAT) name("TMB_Specialty", row->icon, who);
    }
  for (const auto& box : tables.luckyBoxMetaData().luckyBoxesAll()) {
    if (!box) continue;
    const std::string who = "lucky box " + std::to_string(box->box_id);
    name(box->atlas, box->box_icon, who);
    name(box->atlas, box->set_img, who);
    if (!box->box_icon.empty()) {
      name(box->box_atlas, box->box_icon + "_1", who);
      name(box->box_atlas, box->box_icon + "_2", who);
    }
  }
  for (const TMBShopSetItemData* set : tables.shopItemContainer().SetDatas()) {
    if (!set) continue;
    const std::string who = "set " + std::to_string(set->set_id);
    name(set->icon_small_atlas, set->icon_small, who);
    name(set->icon_big_atlas, set->icon_big, who);
  }
  return named;
}

// The pictures the templates name: an "atlas" with its "sprite" or "region" in one object.
std::vector<std::pair<std::string, std::string>> TemplatePictures() {
  std::vector<std::pair<std::string, std::string>> out;
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
    if (j.is_object()) {
      auto atlas = j.find("atlas");
      for (const char* key : {"sprite", "region"}) {
        auto picture = j.find(key);
        if (atlas != j.end() && atlas->is_string() && picture != j.end() && picture->is_string())
          out.emplace_back(atlas->get<std::string>(), picture->get<std::string>());
      }
    }
    if (j.is_structured())
      for (const auto& child : j) walk(child);
  };
  for (const auto& e : fs::recursive_directory_iterator(fs::path(TMB_SOURCE_DIR) / "app" / "resources"))
    if (e.is_regular_file() && e.path().string().ends_with(".template.json"))
      walk(nlohmann::json::parse(ReadAll(e.path()), nullptr, false));
  return out;
}

TEST_F(RunningClient, EveryIconTheTablesAndTemplatesNameIsInItsAtlasOnBothRoads) {
  IconsNamed icons;
  const RoadReport report = Run([&](int) {
    icons = TableIcons();
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_GT(icons.size(), 50u) << "the tables name their items' icons";
  std::set<std::string> atlases;
  for (const auto& [key, who] : icons) {
    atlases.insert(key.first);
    EXPECT_NE(TMBNativeAtlas::CreateIcon(key.first, key.second), nullptr)
        << key.first << " " << key.second << " (" << who << ") among the resources";
  }
  // Each icon atlas comes in a bundle of its own, which carries its record of the catalogue.
  const fs::path bundles = fs::path(TMB_TAMBLET).parent_path() / "content" / "bundles";
  for (const std::string& atlas : atlases) {
    const fs::path file = bundles / ("UI_Atlas_Icon_" + atlas + ".bnd");
    ASSERT_TRUE(fs::exists(file)) << file;
    std::shared_ptr<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromMemory(ReadAll(file));
    TMBNativeAtlas::SpriteSource source = TMBNativeAtlas::ReadBundleIcons(bundle, atlas);
    ASSERT_TRUE(source) << atlas << " in its bundle";
    for (const auto& [key, who] : icons) {
      if (key.first != atlas) continue;
      EXPECT_NE(source(key.second), nullptr)
          << atlas << " " << key.second << " (" << who << ") in the bundle";
    }
    bundle->Unload(true);
  }
  const auto pictures = TemplatePictures();
  EXPECT_FALSE(pictures.empty());
  for (const auto& [atlas, name] : pictures)
    EXPECT_NE(TMBNativeAtlas::CreateSprite(atlas, name, false), nullptr)
        << atlas << " " << name << " of a template";
}

// On the bundle road the running client's icon road gives every one of them, each from its atlas's
// bundle (the resources there hold none of the icon atlases).
TEST_F(BundleRoad, EveryIconTheTablesNameComesByTheIconRoadFromTheBundles) {
  IconsNamed icons;
  // Shared with the answers, which the road may still hold when the case has ended.
  auto answers = std::make_shared<std::map<std::pair<std::string, std::string>, bool>>();
  RoadOptions o = BundleOptions();
  o.afterHouse = [&](int frame) {
    if (frame == 0) {
      icons = TableIcons();
      for (const auto& [key, who] : icons)
        TMBIconRoad::Ask(
            nullptr, key.first, key.second,
            [answers, key = key](const TMBIconRoad::SpritePtr& s) { (*answers)[key] = s != nullptr; });
    }
    return answers->size() < icons.size() && frame < 600;
  };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_GT(icons.size(), 50u) << "the tables name their items' icons";
  EXPECT_EQ(answers->size(), icons.size()) << "icons still asked for when the case ended";
  for (const auto& [key, who] : icons) {
    auto it = answers->find(key);
    EXPECT_TRUE(it != answers->end() && it->second)
        << key.first << " " << key.second << " (" << who << ") by the icon road";
  }
}

}  // namespace icon_tables
}  // namespace tmb::app::testing
