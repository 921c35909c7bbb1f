#include "data/tables/text_table.h"

#include "core/text.h"

namespace tmb {

void TMBGlobalTextTable::Load() {
  TMBLocalization::LoadTable(filePath());
}

bool TMBGlobalTextTable::LoadSynced() {
  const std::string path = TMBTableEnv::FilePath(FileName);
  if (!TMBTableFileExists(path)) return false;
  return TMBLocalization::LoadTable(path);
}

}  // namespace tmb
