/*
 * Gives the state containers the master tables, the game clock and whether the own house is shown,
 * with a fallback when no runtime or user info exists.
 */
#include "data/state/state_common.h"

#include "core/global_binder.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "engine/runtime.h"

namespace tmb::state {

TMBMetaDataBinder& Tables() {
  return TMBMetaDataBinder::instance();
}

float GameClock() {
  engine::Runtime* runtime = engine::Runtime::Current();
  return runtime ? runtime->time().time() : 0.0f;
}

bool OwnSceneShown() {
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  return !u || u->IsMyScene();
}

}  // namespace tmb::state
