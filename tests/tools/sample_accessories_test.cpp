// Every cat decoration of the sample tables has its accessory among the sample resources: the
// template in its part's folder, which a dressed cat loads (a missing one leaves the cat undressed
// with only a warning), with its material and texture, and each packed into the accessories' bundle.
// tools/sample_data/make_cat_resources.py writes them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "sample_tables.h"
#include "tests/paths.h"
#include "tools/bundle_packer/packing.h"
#include "world/base/cat_view.h"

namespace tmb {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> ResourceFile(const std::string& relative) {
  std::ifstream in(fs::path(TMB_SOURCE_DIR) / "app" / "resources" / relative, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

TEST(ToolsSampleAccessories, EveryDecorationOfTheTablesHasItsAccessory) {
  testing::LoadSampleTablesOnce();
  const std::string* const folders[4] = {&TMBCatView::headResPath, &TMBCatView::faceResPath,
                                         &TMBCatView::frontResPath, &TMBCatView::backResPath};
  int decorations = 0;
  for (const auto& row : TMBMetaDataBinder::instance().itemMetaData().Rows(ITEM_TYPE_CAT_DECO)) {
    const auto* deco = dynamic_cast<const TMBCatDecoMetaData*>(row.get());
    if (!deco || deco->resName.empty()) continue;
    ++decorations;
    const int part = static_cast<int>(deco->decoPart);
    ASSERT_TRUE(part >= 0 && part < 4) << deco->itemId;
    // The template goes with the accessories, its material and texture with the cats' assets.
    const std::pair<std::string, const char*> files[] = {
        {*folders[part] + deco->resName + ".template.json", "Prefabs_Cat_Acc"},
        {"Cat/Acc/Material/" + deco->resName + ".asset.json", "Cat"},
        {"Cat/Acc/Texture/" + deco->resName + ".asset.json", "Cat"}};
    for (const auto& [file, bundle] : files) {
      SCOPED_TRACE("decoration " + std::to_string(deco->itemId) + ": " + file);
      const std::optional<std::string> bytes = ResourceFile(file);
      ASSERT_TRUE(bytes) << "not among the resources";
      const std::optional<packer::Placement> placed = packer::PlaceResource(file, *bytes);
      ASSERT_TRUE(placed) << "not packed into any bundle";
      EXPECT_EQ(placed->bundle, bundle);
    }
  }
  EXPECT_GE(decorations, 10) << "the sample tables hold the decorations the dress-up sells";
}

}  // namespace
}  // namespace tmb
