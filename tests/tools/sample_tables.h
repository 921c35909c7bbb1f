#pragma once
// The sample tables in the process's metadata binder, loaded once for every test of the program the
// way the game loads them (the binder's own handler of the data sync's end).

#include "core/event_router.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "tests/paths.h"

namespace tmb::testing {

inline void LoadSampleTablesOnce() {
  TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  if (tables.loaded()) return;
  TMBTableEnv::SetDataFolder(TMB_SOURCE_DIR "/tools/sample_data");
  TMBGlobalEventRouter router;
  tables._init(router);
  router.evt_MetaDataLoadingEnded.Fire();
}

}  // namespace tmb::testing
