#pragma once

// The tutorial's start in the own house: at scene start a player who has not yet begun the first
// tutorial quest sees the intro still cut, and once it ends (or at once for a player past it) the
// tutorial quests whose triggers hold are asked for, the interior-shop one through the popup queue so
// that it waits behind the popups before it.

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/popup_event_type.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace tmb {

class TMBGlobalEventRouter;

class TMBControllerTutorial : public engine::ComponentOf<TMBControllerTutorial>, public TMBSubscriber {
 public:
  static constexpr int32_t FIRST_TUTORIAL_ID = 3000001;
  static constexpr int32_t REQUIRE_CAT_FIRST_ENTRANCE_TUTORIAL_ID = 3000002;
  static constexpr int32_t REQUIRE_WAIT_POPUP_TUTORIAL_ID = 3000005;
  static constexpr int32_t REQUIRE_CAT_ID = 50002;

  static TMBControllerTutorial* instance() { return _instance.get(); }

  TMBControllerTutorial();
  std::string TypeName() const override { return "TMBControllerTutorial"; }
  void Awake() override;
  void OnDestroy() override;

  // Parent of the tutorial's windows.
  engine::ObjectRef<engine::SceneObject> tutorialTarget;
  std::string stillCutPrefabPath = "Prefabs/UI/Common/TMBUIStillCut";

  void OnSceneLoadingAnimationFinished();
  // Sent by name by the still cut when it is over.
  void OnStillCutFinished();
  void OnQuestRewardPopUpClose();
  void OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data);
  // Asks for every tutorial quest that is free and whose trigger holds; true when it asked for any.
  bool _checkTriggers();

 private:
  void _afterSceneStart();

  TMBGlobalEventRouter* router_ = nullptr;
  static inline engine::ObjectRef<TMBControllerTutorial> _instance;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
