/*
 * Fills the question slots of the layers below with small lambdas, then registers a builder that
 * puts the popup queue and the reward controller on the scene's controllers object. The lambdas
 * look the queue up each time they are asked, so they can be filled before a queue exists.
 */
#include "features/rewards/rewards_install.h"

#include <any>
#include <utility>
#include <vector>

#include "core/scene_parts.h"
#include "engine/scene_object.h"
#include "features/rewards/popup_event.h"
#include "features/rewards/reward_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/world_panels.h"
#include "world/scene/input_controller.h"

namespace tmb {

namespace {

bool CurrentPopupIs(TMBPopupEvent_Type type) {
  TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
  return queue && queue->GetCurrentEventType() == type;
}

// The queue hears the other layers' popup events on the router; here it answers what is on show.
void InstallPopupQueue() {
  TMBKilnUINavigation::currentPopupIsGetCat.Fill([] { return CurrentPopupIs(TMBPopupEvent_Type::GetCat); });
  TMBKilnUIWorldPanel::currentPopupIsUnlockRoom.Fill(
      [] { return CurrentPopupIs(TMBPopupEvent_Type::UnlockRoom); });
  TMBControllerIdle::popupEventIdle.Fill([] {
    const TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
    // With no queue the answer is idle, while CurrentPopupIs says no: either way a missing queue
    // counts as no popup.
    return !queue || queue->GetCurrentEventType() == TMBPopupEvent_Type::None;
  });
}

}  // namespace

void InstallRewards() {
  InstallPopupQueue();
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Controllers, "rewards", [](TMBSceneBuild& b) {
    b.controllers->AddComponent<TMBControllerPopupEvent>();
    b.controllers->AddComponent<TMBControllerReward>();
  });
}

}  // namespace tmb
