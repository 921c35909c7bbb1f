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
#include "ui/windows/window_services.h"
#include "world/input_controller.h"
#include "world/world_services.h"

namespace tmb {

namespace {

bool CurrentPopupIs(TMBPopupEvent_Type type) {
  TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
  return queue && queue->GetCurrentEventType() == type;
}

void InstallPopupQueue() {
  TMBWindowServices::Get().addPopupEvent = [](TMBPopupEvent_Type type, std::vector<std::any> data) {
    if (TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance)
      queue->AddEvent(TMBPopupEvent(type, std::move(data)));
  };
  // The furniture's upgrade show and other world events take their turn in the same queue.
  TMBWorldPopups::Get().addEvent = [](TMBPopupEvent_Type type, float seconds, std::vector<std::any> data) {
    if (TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance)
      queue->AddEvent(TMBPopupEvent(type, std::move(data), seconds));
  };
  TMBKilnUINavigation::currentPopupIsGetCat.Fill([] { return CurrentPopupIs(TMBPopupEvent_Type::GetCat); });
  TMBKilnUIWorldPanel::currentPopupIsUnlockRoom.Fill(
      [] { return CurrentPopupIs(TMBPopupEvent_Type::UnlockRoom); });
  TMBControllerIdle::popupEventIdle.Fill([] {
    const TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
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
