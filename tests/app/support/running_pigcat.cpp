#include "tests/app/support/running_pigcat.h"

#include "data/state/game_context_binder.h"
#include "engine/runtime.h"
#include "features/pigcat/pigcat_tree.h"

namespace tmb::app::testing {

TMBGlobalPigCatContainer* PigCats() {
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  return c ? c->pigcatContainer() : nullptr;
}

TMBPigCatControl* PigCatBeside() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectOfType<TMBPigCatControl>() : nullptr;
}

TMBPigCatState OwnPigCatState() {
  TMBGlobalPigCatContainer* p = PigCats();
  return p ? p->LocalState() : TMBPigCatState::Unavailable;
}

}  // namespace tmb::app::testing
