/*
 * Compares the pictures in a cat skill indicator's slots with the atlas icons they are meant to
 * show. The checks read sprites off the slots and ask the icon atlas for the expected one, so they
 * judge what is drawn and not what was requested.
 */
#include "tests/app/support/running_skill_icons.h"

#include <memory>

#include "core/atlas_container.h"
#include "data/state/game_context_binder.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "ui/hud/passive_skill_indicator.h"

namespace tmb::app::testing {

bool SlotShows(const engine::ui::Image& slot, const std::string& name) {
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  TMBGlobalAtlasContainer* atlases = ctx ? ctx->atlasContainer() : nullptr;
  const std::shared_ptr<engine::Sprite> shown = slot.sprite();
  // The answer sits in shared memory because the atlas may call back after this function has
  // returned. In that case the late answer is dropped and the result is false.
  auto same = std::make_shared<bool>(false);
  if (!atlases || !shown) return false;
  atlases->GetNativeIconSource(TMBUICatPassiveSkillIndicator::iconAtlas,
                               [same, shown, name](const TMBGlobalAtlasContainer::IconSource& source) {
                                 std::shared_ptr<engine::Sprite> s = source ? source(name) : nullptr;
                                 *same = s && s->texture() == shown->texture() && s->rect() == shown->rect();
                               });
  return *same;
}

engine::ui::Image* FirstIconShown(const TMBUICatPassiveSkillIndicator& indicator) {
  for (const auto& icon : indicator.canvasIcons)
    if (icon && icon->object().active_in_hierarchy() && icon->sprite()) return icon.get();
  return nullptr;
}

std::vector<std::string> ShownSkillIcons(TMBUICatPassiveSkillIndicator& indicator) {
  std::vector<engine::ui::Image*> shown;
  // Here a slot's own active flag counts, while FirstIconShown also needs its parents active.
  for (const auto& icon : indicator.canvasIcons)
    if (icon && icon->object().active_self() && icon->sprite()) shown.push_back(icon.get());
  const std::vector<std::string> meant = indicator.CollectIcons();
  std::vector<std::string> icons;
  // Shown slots and meant icons are paired by position: with three slots shown and two icons
  // meant, the third reads "(another picture)" whatever it draws.
  for (size_t i = 0; i < shown.size(); ++i)
    icons.push_back(i < meant.size() && SlotShows(*shown[i], meant[i]) ? meant[i] : "(another picture)");
  return icons;
}

int CanvasOrder(engine::ui::RectTransform* canvas) {
  auto* c = canvas ? canvas->object().GetComponent<engine::ui::Canvas>() : nullptr;
  // The order comes from a canvas component on the object itself; a canvas further up is not
  // searched for.
  return c ? c->sorting_order() : -1;
}

}  // namespace tmb::app::testing
