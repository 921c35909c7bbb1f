/*
 * Finds the edit mode's bar through the UI binder and works it for the running-client tests. The
 * lookups start afresh on each call and give null while something on the way is missing or hidden,
 * so a waiting step can repeat them. The opening steps go to the driver, and the pull goes to the
 * caller's drag.
 */
#include "tests/app/running_edit_bar.h"

#include "core/ui_binder.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/hud/global_menu.h"

namespace tmb::app::testing {

TMBUIDeploymentInventory* EditBar() {
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::SceneObject* o = ui ? ui->deploymentInvenList.get() : nullptr;
  return o && o->active_in_hierarchy() ? o->GetComponent<TMBUIDeploymentInventory>() : nullptr;
}

TMBUIDeploymentInventoryListItem* EditBarCard(int32_t itemId) {
  TMBUIDeploymentInventory* bar = EditBar();
  TMBUIDeploymentInventoryList* list = bar ? bar->list.get() : nullptr;
  if (!list || !list->LayerShown()) return nullptr;
  for (const auto& r : list->rows())
    if (TMBUIDeploymentInventoryListItem* card = r.get();
        card && card->object().active_in_hierarchy() && card->item() && card->item()->itemId == itemId)
      return card;
  return nullptr;
}

void AddEditModeOpening(RunningDriver& run) {
  run.Add("unfold the bottom menu",
          [](int) { return PressButton(TMBUIBinder::instance()->myBottomExpandButton.get()); });
  run.Add("the edit button", [&run](int frame) {
    auto* menu = engine::Runtime::Current()->FindObjectOfType<TMBUIGlobalMenu>();
    // The edit button is pressed only when the menu is unfolded and at rest; false makes the step
    // wait.
    if (!menu || !menu->expanded() || menu->animating() || run.Since(frame) < 2) return false;
    return PressButton(TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Deployment)->object_ptr());
  });
}

void PullCard(Drag& drag, int finger, TMBUIDeploymentInventoryListItem& card, engine::Vector2 to) {
  drag.Begin(finger, ScreenCentre(card.object()));
  // A drag begun at (200, 50) rises to (200, 140) before it heads for `to`.
  drag.To({drag.from().x, drag.from().y + 90}, 6);
  drag.To(to, 20);
}

}  // namespace tmb::app::testing
