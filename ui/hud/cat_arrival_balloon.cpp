/*
 * Answers the cat controller's arrival hooks with one shared balloon. Showing builds it when none
 * is held and otherwise reuses it, while closing destroys it and empties both references, so that
 * the next show builds afresh. The label and its root are kept apart because they can end up in
 * different places of the scene.
 */
#include "ui/hud/cat_arrival_balloon.h"

#include "core/asset_sources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "ui/hud/cat_talk_balloon.h"
#include "ui/hud/navigation.h"
#include "ui/hud/paged_label.h"
#include "world/cats/cat_controller.h"
#include "world/house/cats.h"

namespace tmb {

namespace {

engine::ObjectRef<TMBUIPagedLabel>& ArrivalLabel() {
  static engine::ObjectRef<TMBUIPagedLabel> label;
  return label;
}

engine::ObjectRef<engine::SceneObject>& ArrivalBalloonRoot() {
  static engine::ObjectRef<engine::SceneObject> root;
  return root;
}

}  // namespace

void InstallCatArrivalBalloon() {
  TMBControllerCat::ArrivalSeams::showBalloon.Fill(
      [](const std::string& text, std::function<void()> onContinue) {
        TMBUIPagedLabel* label = ArrivalLabel().get();
        if (!label) ArrivalLabel() = label = MakeBigCatBalloon(ArrivalBalloonRoot(), true);
        if (!label) return false;
        // An empty text leaves the label's present words in place.
        if (!text.empty()) label->SetText(text);
        label->ShowCatArrival(std::move(onContinue));
        return true;
      });
  TMBControllerCat::ArrivalSeams::balloonExists.Fill([] { return ArrivalLabel().get() != nullptr; });
  TMBControllerCat::ArrivalSeams::closeBalloon.Fill([] {
    TMBUIPagedLabel* label = ArrivalLabel().get();
    if (label) label->object().SetActive(false);
    // The label sits in the arrival dialogue now, apart from the template's root: both go.
    if (label) label->object().Destroy();
    // The comparison keeps an object that is both label and root from being destroyed twice.
    if (engine::SceneObject* root = ArrivalBalloonRoot().get(); root && (!label || root != &label->object()))
      root->Destroy();
    ArrivalLabel() = nullptr;
    ArrivalBalloonRoot() = nullptr;
  });
}

}  // namespace tmb
