#pragma once

// The scene's interface root: hands out the interface camera, the bottom menu's buttons and the status
// panel's objects to which reward effects fly. It sits on the scene object "UIRoot".

#include "core/event.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBUIBinder : public engine::ComponentOf<TMBUIBinder> {
 public:
  static constexpr const char* ownerObject = "UIRoot";

  // The binder of "UIRoot"; none (with an error logged) when the scene has no such object.
  static TMBUIBinder* instance();
  // The held binder when one lives; never looks one up.
  static TMBUIBinder* Existing() { return _instance.get(); }

  engine::ObjectRef<engine::SceneObject> myBottomFriendButton, myBottomExpandButton, myBottomCollapseButton,
      myBottomSubMenu;
  engine::ObjectRef<engine::SceneObject> friendBottomFriendButton, friendBottomWriteMailButton,
      friendBottomGoHomeButton, friendBottomVisitorBookButton, friendBottomShowIconButton,
      friendBottomHideIconButton, friendBottomGiftButton;
  engine::ObjectRef<engine::SceneObject> rewardEnvPointTarget, rewardMoneyTarget, rewardGemTarget,
      rewardBellTarget, rewardProductTarget, rewardHeartTarget, rewardHelpTarget, rewardScissorTarget;
  // Where the cats' emotion icons and speech balloons hang.
  engine::ObjectRef<engine::SceneObject> catIcons, catDialogs;

  std::string TypeName() const override { return "TMBUIBinder"; }
  void Awake() override;
  void OnDestroy() override;

  // The interface camera: the held one, else the first on this object or below it.
  engine::Camera* camera();

  void Evt_RewardProductTargetCreated(engine::SceneObject* target);

 private:
  engine::ObjectRef<engine::Camera> _camera;
  static inline engine::ObjectRef<TMBUIBinder> _instance;
};

}  // namespace tmb
