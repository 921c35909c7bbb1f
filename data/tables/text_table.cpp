#include "data/tables/text_table.h"

#include "core/text.h"
#include "engine/resources.h"

namespace tmb {

void TMBGlobalTextTable::Load() {
  const std::string path = filePath();
  TMBTableText text;
  // A file missing or unreadable goes the localisation's own road, which says which it was.
  if (!TMBReadTableFile(path, text)) {
    TMBLocalization::LoadTable(path);
    return;
  }
  // The texts stay in the file's bytes.
  const size_t size = text.size();
  TMBLocalization::LoadTableText(text.Release(), size, path);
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
