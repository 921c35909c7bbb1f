#include "tests/app/support/running_edit_bar.h"

#include <optional>

#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/hud/global_menu.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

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
    if (!menu || !menu->expanded() || menu->animating() || run.Since(frame) < 2) return false;
    return PressButton(TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Deployment)->object_ptr());
  });
}

void PullCard(Drag& drag, int finger, TMBUIDeploymentInventoryListItem& card, engine::Vector2 to) {
  drag.Begin(finger, ScreenCentre(card.object()));
  drag.To({drag.from().x, drag.from().y + 90}, 6);
  drag.To(to, 20);
}

namespace {
TMBTreeRoom* DropRoom(int32_t number) {
  TMBTree* tree = house::CurrentTree();
  return tree ? tree->GetRoom(number) : nullptr;
}

// Where room `number`'s roof shows on the screen now.
std::optional<engine::Vector2> RoofOnScreen(int32_t number) {
  TMBTreeRoom* r = DropRoom(number);
  engine::SceneObject* roof = r ? r->GetThemePartGameObject(ROOMTheme_PARTTYPE_ROOF) : nullptr;
  engine::Camera* cam = engine::Camera::Main();
  if (!roof || !cam) return std::nullopt;
  const engine::Vector3 s = cam->WorldToScreenPoint(roof->transform().position());
  return engine::Vector2{s.x, s.y};
}
}  // namespace

std::shared_ptr<RoofDrop> AddRoofThemeDrop(RunningDriver& run, int32_t roofItem, int32_t room) {
  auto seen = std::make_shared<RoofDrop>();
  struct Pull {
    Drag drag;
    int pulls = 0;
    std::optional<engine::Vector2> roofWas;
  };
  auto pull = std::make_shared<Pull>();
  auto wearing = [roofItem, room] {
    TMBTreeRoom* r = DropRoom(room);
    return r && r->GetThemeItemId(ROOMTheme_PARTTYPE_ROOF) == roofItem;
  };
  const size_t first = run.steps.size();
  run.Add("the roof theme's card is pulled towards the room's roof", [&run, pull, roofItem, room](int frame) {
    TMBUIDeploymentInventoryListItem* card = EditBarCard(roofItem);
    const std::optional<engine::Vector2> roof = RoofOnScreen(room);
    if (!card || !roof || run.Since(frame) < 3) return false;
    PullCard(pull->drag, 6, *card, *roof);
    pull->roofWas.reset();
    ++pull->pulls;
    return true;
  });
  run.Add("the roof tries the theme on under the model, the house still", [pull, seen, wearing, room](int) {
    const bool drawn = pull->drag.Step();
    const std::optional<engine::Vector2> roof = RoofOnScreen(room);
    // The house scrolls towards the model while the model nears the screen's edge, as it does as the
    // card leaves the bar, over a time of its own rather than the pull's frames: the finger follows
    // the roof to where it shows now.
    const bool onRoof = roof && engine::Vector2::Distance(*roof, pull->drag.at()) <= 2;
    if (drawn && roof && !onRoof) pull->drag.Steer(*roof, 4);
    const bool worn = wearing();
    if (worn) seen->triedOn = true;
    const bool still = roof && pull->roofWas && engine::Vector2::Distance(*roof, *pull->roofWas) < 0.5f;
    pull->roofWas = roof;
    // Lifted once the roof wears the theme and the house has stopped under the finger: while it
    // still moves, the model slides off the roof it is held on.
    return pull->drag.frames() >= 34 && drawn && onRoof && still && worn;
  });
  run.Add("release over the roof", [pull](int) {
    pull->drag.Release();
    return true;
  });
  run.Add("the roof keeps the theme", [&run, pull, seen, first, roofItem, room](int frame) {
    if (run.Since(frame) < 3) return false;
    TMBTreeRoom* r = DropRoom(room);
    seen->roofAfterDrop = r ? r->GetThemeItemId(ROOMTheme_PARTTYPE_ROOF) : 0;
    // A drop the room did not keep (the model had moved off the roof as the finger lifted): the
    // player pulls the card up again.
    if (seen->roofAfterDrop != roofItem && pull->pulls < 3) {
      run.at = first;
      run.stepFrame = frame;
      return false;
    }
    return true;
  });
  return seen;
}

}  // namespace tmb::app::testing
