/*
 * Reads the pig cat's container, control and visit state from the running client, and recognises
 * the two product icons it gives. The lookups return null, or the unavailable state, while the
 * context or runtime is absent, so tests may poll them from the start.
 */
#include "tests/app/support/running_pigcat.h"

#include <memory>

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

namespace {

bool IsProductIcon(const engine::Sprite* sprite, const std::shared_ptr<engine::Sprite>& icon) {
  if (!sprite || !icon || sprite->texture() != icon->texture()) return false;
  // The four numbers of the rectangle are compared as well as the texture, since icons of one
  // atlas can share a texture and differ in place alone.
  const engine::Rect a = sprite->rect(), b = icon->rect();
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

bool IsScissorsIcon(const engine::Sprite* sprite) {
  // The icon is made on the first call and kept for the rest of the process, so later calls
  // compare with the same sprite.
  static const auto scissors = TMBNativeAtlas::CreateIcon("TMB_ProductIcon", "Scissors_small");
  return IsProductIcon(sprite, scissors);
}

bool IsBellIcon(const engine::Sprite* sprite) {
  static const auto bell = TMBNativeAtlas::CreateIcon("TMB_ProductIcon", "Bell");
  return IsProductIcon(sprite, bell);
}

}  // namespace tmb::app::testing
