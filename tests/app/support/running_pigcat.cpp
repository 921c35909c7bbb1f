#include "tests/app/support/running_pigcat.h"

#include "data/state/game_context_binder.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "features/pigcat/pigcat_tree.h"
#include "ui/windows/framework/native_atlas.h"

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

bool IsScissorsIcon(const engine::Sprite* sprite) {
  static const auto scissors = TMBNativeAtlas::CreateIcon("TMB_ProductIcon", "Scissors_small");
  if (!sprite || !scissors || sprite->texture() != scissors->texture()) return false;
  const engine::Rect a = sprite->rect(), b = scissors->rect();
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace tmb::app::testing
