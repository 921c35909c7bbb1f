#pragma once
// The sample master tables in the process's binder, each filled at most once. A table adds to the rows
// it holds (the game loads it once), so two tests of one program that each loaded it would leave every
// row twice for the tests after them. Loading leaves the sample folder as the data folder.

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "engine/application.h"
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

// A folder of one test's own, named after `tag`, holding `quests` as the quest table, with the tables and
// what the game stores read from it; the test removes it when done.
inline std::filesystem::path UseQuestTableFolder(std::string_view tag, std::string_view quests) {
  std::random_device rd;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tmb-" + std::string(tag) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "Quest.xml") << quests;
  engine::Application::SetPersistentDataPath(dir);
  TMBTableEnv::SetDataFolder(dir.string());
  return dir;
}

// Undoes UseQuestTableFolder: the tables and the game's stored data point nowhere and the folder goes.
inline void RemoveQuestTableFolder(const std::filesystem::path& dir) {
  TMBTableEnv::Reset();
  engine::Application::Reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace tmb::testing
