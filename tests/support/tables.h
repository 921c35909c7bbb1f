#pragma once
// The sample master tables in the process's binder, each filled at most once. A table adds to the rows
// it holds (the game loads it once), so two tests of one program that each loaded it would leave every
// row twice for the tests after them. Loading leaves the sample folder as the data folder.

#include <initializer_list>
#include <set>

#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "tests/paths.h"

namespace tmb::testing {

inline void LoadSampleTables(std::initializer_list<TMBMetaTable*> tables) {
  static std::set<const TMBMetaTable*> loaded;
  for (TMBMetaTable* table : tables) {
    if (!table || !loaded.insert(table).second) continue;
    TMBTableEnv::SetDataFolder(TMB_SOURCE_DIR "/tools/sample_data");
    table->Load();
  }
}

}  // namespace tmb::testing
