#include "data/tables/text_table.h"

#include "core/text.h"
#include "engine/resources.h"

namespace tmb {

void TMBGlobalTextTable::Load() {
  TMBLocalization::LoadTable(filePath());
}

bool TMBGlobalTextTable::LoadSynced() {
  const std::string path = TMBTableEnv::FilePath(FileName);
  if (!TMBTableFileExists(path)) return false;
  return TMBLocalization::LoadTable(path);
}

bool TMBGlobalTextTable::LoadPackaged() {
  auto asset = engine::Resources::Load<engine::TextAsset>(PackagedResource);
  return asset && TMBLocalization::LoadTableText(asset->text(), PackagedResource);
}

}  // namespace tmb
