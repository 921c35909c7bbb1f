#pragma once

// Turns the device's input into game events: which of the interface or the world takes each pointer,
// the back key, and the idle detector that hides the on-screen interface.

#include <functional>
#include <set>
#include <vector>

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
  // What the router asks of the interface and the tutorial, installed by those layers when they start.
  // An unset question answers "no" (no tutorial, nothing blocking, no target).
  struct Seams {
    std::function<bool()> blocksInput;  // the interface layer blocks input this frame
    std::function<bool()> tutorialExists;
    std::function<bool()> isCatHobbyMenuActionStep;
    std::function<bool()> isInteriorShopIntroDialogue;
    std::function<bool()> isCatFurnitureDeploymentGuide;
    std::function<bool()> isCatFurnitureDialogueStep;
    std::function<bool(const engine::Ray&, float, engine::RaycastHit*)> tutorialRaycastWorldInputTarget;
    // Targets under a screen point, asked in this order.
    std::function<engine::SceneObject*(engine::Vector3)> deploymentInventoryTarget;
    std::function<engine::SceneObject*(engine::Vector3)> navigationTarget;
    std::function<engine::SceneObject*(engine::Vector3)> notifyIconsTarget;
  };
  static Seams& seams();
  // Name of the interface panel whose touches stay with the interface for their whole gesture.
  static constexpr const char* kApplianceInfoPanel = "TMBUIApplianceInfoPanel";

  engine::ObjectRef<engine::Camera> mainCamera;
  engine::ObjectRef<engine::Camera> uiCamera;
  std::set<int> uiOwnedPointers;
  std::vector<engine::ui::RaycastResult> uiHits;

  std::string TypeName() const override { return "TMBControllerInput"; }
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
  static bool UnderApplianceInfoPanel(engine::SceneObject* object);

  engine::ObjectRef<TMBControllerCamera> _controllerCamera;
  TMBGlobalEventRouter* _router = nullptr;
  bool _isUseMouse = true;
  engine::RaycastHit _lastHit;
};

// Keeps the screen awake and turns the back key into an undo step or an exit request.
class TMBControllerDeviceInput : public engine::ComponentOf<TMBControllerDeviceInput> {
 public:
  struct Seams {
    std::function<bool()> accountShowing;  // the account screen is up: the back key is its own
  };
  static Seams& seams();

  std::string TypeName() const override { return "TMBControllerDeviceInput"; }
  void Start() override;
  void Update() override;
};

// Notices when the player has left the screen alone for `duration` seconds.
class TMBControllerIdle : public engine::ComponentOf<TMBControllerIdle> {
 public:
  // Each answers whether its part of the screen is quiet; an unset one means the part is missing,
  // which keeps the detector from firing (except the global panel, whose absence means no sub-panel).
  struct Seams {
    std::function<bool()> fullScreenWindowIdle;  // controller exists and shows no window
    std::function<bool()> modalWindowIdle;       // controller exists and shows no window
    std::function<bool()> popupEventIdle;        // current popup event is None
    std::function<bool()> globalPanelHasActiveSubPanel;
  };
  static Seams& seams();

  float duration = 10.0f;
  float lastUpdateTime = 0;
  bool state = false;
  bool globalDialogActivated = false;

  std::string TypeName() const override { return "TMBControllerIdle"; }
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
};

}  // namespace tmb
