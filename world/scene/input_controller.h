#pragma once

// Turns the device's input into game events: which of the interface or the world takes each pointer,
// the back key, and the idle detector that hides the on-screen interface.

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/physics.h"
#include "engine/scene_object.h"
#include "engine/ui/event_system.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBControllerCamera;

enum class TouchResult { None = 0, UI = 1, World = 2 };

class TMBControllerInput : public engine::ComponentOf<TMBControllerInput> {
 public:
  // What the router asks of the interface and the tutorial. Unfilled, each answers "no" (no
  // tutorial, nothing blocking, no target).
  static inline TMBSeam<bool()> blocksInput{"TMBControllerInput.blocksInput"};  // the interface blocks input
  static inline TMBSeam<bool()> tutorialExists{"TMBControllerInput.tutorialExists"};
  static inline TMBSeam<bool()> isCatHobbyMenuActionStep{"TMBControllerInput.isCatHobbyMenuActionStep"};
  static inline TMBSeam<bool()> isInteriorShopIntroDialogue{"TMBControllerInput.isInteriorShopIntroDialogue"};
  static inline TMBSeam<bool()> isCatFurnitureDeploymentGuide{
      "TMBControllerInput.isCatFurnitureDeploymentGuide"};
  static inline TMBSeam<bool()> isCatFurnitureDialogueStep{"TMBControllerInput.isCatFurnitureDialogueStep"};
  static inline TMBSeam<bool(const engine::Ray&, float, engine::RaycastHit*)> tutorialRaycastWorldInputTarget{
      "TMBControllerInput.tutorialRaycastWorldInputTarget"};
  // Whether a collider's object hears a tap on it (down and up on it) by name, as "OnClick" (and, for
  // the second of two quick taps, "OnDoubleClick").
  // Unfilled, none does.
  static inline TMBSeam<bool(const engine::SceneObject*)> hearsClicks{"TMBControllerInput.hearsClicks"};
  // Targets under a screen point, asked in this order.
  static inline TMBSeam<engine::SceneObject*(engine::Vector3)> deploymentInventoryTarget{
      "TMBControllerInput.deploymentInventoryTarget"};
  static inline TMBSeam<engine::SceneObject*(engine::Vector3)> navigationTarget{
      "TMBControllerInput.navigationTarget"};
  static inline TMBSeam<engine::SceneObject*(engine::Vector3)> notifyIconsTarget{
      "TMBControllerInput.notifyIconsTarget"};
  // Name of the interface panel whose touches stay with the interface for their whole gesture.
  static constexpr const char* kApplianceInfoPanel = "TMBUIApplianceInfoPanel";

  engine::ObjectRef<engine::Camera> mainCamera;
  engine::ObjectRef<engine::Camera> uiCamera;
  std::set<int> uiOwnedPointers;
  std::vector<engine::ui::RaycastResult> uiHits;

  void Start() override;
  void Update() override;

  TouchResult CheckPointer(engine::Vector3 position, engine::TouchPhase phase, int pointerId);
  TouchResult CheckTouch(engine::Vector3 position, engine::TouchPhase phase);
  bool RaycastUI(engine::Vector3 position, engine::RaycastHit& hit);
  bool RaycastWorld(engine::Vector3 position, engine::RaycastHit& hit);

  bool IsUseMouse() const { return _isUseMouse; }
  void SetUseMouse(bool on) { _isUseMouse = on; }
  const engine::RaycastHit& LastHit() const { return _lastHit; }

 private:
  bool TutorialExists() const;
  void Fire(engine::SceneObject* object, engine::TouchPhase phase);
  // A pointer that went down and came up on the same collider clicks it.
  void Click(int pointerId, engine::TouchPhase phase);
  static bool UnderApplianceInfoPanel(engine::SceneObject* object);

  engine::ObjectRef<TMBControllerCamera> _controllerCamera;
  TMBGlobalEventRouter* _router = nullptr;
  bool _isUseMouse = true;
  engine::RaycastHit _lastHit;
  // The collider's object each pointer went down on, and the one the last touch met by a ray.
  std::map<int, engine::ObjectRef<engine::SceneObject>> _pressed;
  engine::ObjectRef<engine::SceneObject> _rayTouched;
};

// Keeps the screen awake and turns the back key into an undo step or an exit request.
class TMBControllerDeviceInput : public engine::ComponentOf<TMBControllerDeviceInput> {
 public:
  // The account screen is up: the back key is its own.
  static inline TMBSeam<bool()> accountShowing{"TMBControllerDeviceInput.accountShowing"};

  void Start() override;
  void Update() override;
};

// Notices when the player has left the screen alone for `duration` seconds.
class TMBControllerIdle : public engine::ComponentOf<TMBControllerIdle> {
 public:
  // Each answers whether its part of the screen is quiet; unfilled, the part is missing, which keeps
  // the detector from firing (except the global panel, whose absence means no sub-panel).
  // The window controllers exist and show no window; the popup queue runs no event.
  static inline TMBSeam<bool()> fullScreenWindowIdle{"TMBControllerIdle.fullScreenWindowIdle"};
  static inline TMBSeam<bool()> modalWindowIdle{"TMBControllerIdle.modalWindowIdle"};
  static inline TMBSeam<bool()> popupEventIdle{"TMBControllerIdle.popupEventIdle"};
  static inline TMBSeam<bool()> globalPanelHasActiveSubPanel{
      "TMBControllerIdle.globalPanelHasActiveSubPanel"};

  float duration = 10.0f;
  float lastUpdateTime = 0;
  bool state = false;
  bool globalDialogActivated = false;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void Exit();
  void OnGameObjectTouched(engine::SceneObject* object, engine::TouchPhase phase);
  void OnGlobalDialogActivated(engine::SceneObject* dialog);
  void OnGlobalDialogDeactivated(engine::SceneObject* dialog);

 private:
  bool Quiet() const;
  float Now() const;
  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions _subscriptions;
};

}  // namespace tmb
