#pragma once

// The game's text table, a data file like the master tables: synced with them and loaded into the
// localised texts (TMBLocalization) when the data folder is current.

#include <string>

#include "data/tables/table_common.h"

namespace tmb {

class TMBGlobalTextTable : public TMBMetaTable {
 public:
  static constexpr const char* FileName = "TextTable.json";

  // The data folder's copy. A missing or broken file keeps the texts already loaded.
  void Load() override;
  // The copy a previous run synced, so that the screens before this run's sync show texts too.
  // False when there is none yet.
  static bool LoadSynced();
  // The texts packed with the application: the ones the screens before the first sync show (the
  // patch, the log-in and their dialogs), so that a brand-new device shows words, not keys. They
  // sit with the interface's files, which stay in the application rather than in a bundle.
  static bool LoadPackaged();
  static constexpr const char* PackagedResource = "UI/Texts";
  std::string filePath() const { return TMBTableEnv::FilePath(FileName); }
};

}  // namespace tmb
