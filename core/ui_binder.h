#pragma once

// The scene's interface root: hands out the interface camera, the bottom menu's buttons and the status
// panel's objects to which reward effects fly. It sits on the scene object "UIRoot".

#include "core/event.h"
#include "core/seam.h"
#include "core/subscriptions.h"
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
  // Whether a scene transition covers the screen (the loading controller answers): a binder made under
  // one keeps its interface camera off, and the transition turns it on when it opens onto the scene.
  static inline TMBSeam<bool()> isShowingSceneTransition{"TMBUIBinder.isShowingSceneTransition"};

  engine::ObjectRef<engine::SceneObject> myBottomFriendButton, myBottomExpandButton, myBottomCollapseButton,
      myBottomSubMenu;
  engine::ObjectRef<engine::SceneObject> friendBottomFriendButton, friendBottomWriteMailButton,
      friendBottomGoHomeButton, friendBottomVisitorBookButton, friendBottomShowIconButton,
      friendBottomHideIconButton, friendBottomGiftButton;
  engine::ObjectRef<engine::SceneObject> rewardEnvPointTarget, rewardMoneyTarget, rewardGemTarget,
      rewardBellTarget, rewardProductTarget, rewardHeartTarget, rewardHelpTarget, rewardScissorTarget;
  engine::ObjectRef<engine::SceneObject> deploymentInvenList;
  engine::ObjectRef<engine::SceneObject> ConcertRewardPoints;

  // The sub-menu's buttons, found by name below myBottomSubMenu on first use; none (asked again next
  // time) while the sub-menu lacks one.
  engine::SceneObject* myCollectionButton() { return SubMenuButton(_myCollectionButton, "CollectionButton"); }
  engine::SceneObject* myDeployModeButton() { return SubMenuButton(_myDeployModeButton, "DeployModeButton"); }
  engine::SceneObject* myEventButton() { return SubMenuButton(_myEventButton, "EventButton"); }
  engine::SceneObject* myInventoryButton() { return SubMenuButton(_myInventoryButton, "InventoryButton"); }
  engine::SceneObject* myMailBoxButton() { return SubMenuButton(_myMailBoxButton, "MailBoxButton"); }
  engine::SceneObject* myOptionButton() { return SubMenuButton(_myOptionButton, "OptionButton"); }
  engine::SceneObject* myLuckyCatButton() { return SubMenuButton(_myLuckyCatButton, "LuckyCatButton"); }

  // The containers of the floating icons (at the scene root) and of the cats' name tags and dialogs
  // (under this object), made on first use and held while they live.
  engine::SceneObject* icons();
  engine::SceneObject* catIcons();
  engine::SceneObject* catNameTags();
  engine::SceneObject* catDialogs();

  void Awake() override;
  void OnDestroy() override;

  // The interface camera: the held one, else the first on this object or below it.
  engine::Camera* camera();

  void Evt_RewardProductTargetCreated(engine::SceneObject* target);

 private:
  engine::SceneObject* SubMenuButton(engine::ObjectRef<engine::SceneObject>& held, const char* name);
  engine::SceneObject* Container(engine::ObjectRef<engine::SceneObject>& held, const char* name,
                                 const char* layer, bool underBinder);

  engine::ObjectRef<engine::Camera> _camera;
  engine::ObjectRef<engine::SceneObject> _myCollectionButton, _myDeployModeButton, _myEventButton,
      _myInventoryButton, _myMailBoxButton, _myOptionButton, _myLuckyCatButton;
  engine::ObjectRef<engine::SceneObject> _icons, _catIcons, _catNameTags, _catDialogs;
  static inline engine::ObjectRef<TMBUIBinder> _instance;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
