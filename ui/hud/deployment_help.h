#pragma once

// Help on the edit mode's bar while a newly arrived cat's hobby appliance waits to be placed: the
// cat's picture and whether the house has room for the appliance. And a plain label the edit mode may
// show a guide text in.

#include <cstdint>
#include <string>

#include "core/event.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBFurnitureBase;
class TMBGlobalEventRouter;
class TMBKilnUIHudGraphic;
class TMBKilnUINavigation;

class TMBUIDeploymentInventoryHelp : public engine::ComponentOf<TMBUIDeploymentInventoryHelp>,
                                     public TMBSubscriber {
 public:
  // The cat whose hobby appliance is being placed; -1 for none. Shown once, then back to -1.
  static inline int32_t catId = -1;

  engine::ObjectRef<engine::SceneObject> target;
  engine::ObjectRef<TMBKilnUIHudGraphic> catIcon, helpMessage;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  // The panel as the start-up lays it out over the bar `bar`.
  static TMBUIDeploymentInventoryHelp* Build(engine::SceneObject* bar);

  int32_t hobbyAppliance() const { return _hobbyAppliance; }
  int32_t applianceSize() const { return _applianceSize; }

 private:
  void _updateMessage();
  void Evt_FurnitureDragEnded(TMBFurnitureBase* furniture);

  int32_t _hobbyAppliance = 0;
  int32_t _applianceSize = 0;
  engine::ObjectRef<TMBKilnUINavigation> header;
  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
};

class TMBUIDeployGuide : public engine::ComponentOf<TMBUIDeployGuide>, public TMBSubscriber {
 public:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void SetGuide(std::string text) { guide_ = std::move(text); }
  const std::string& guide() const { return guide_; }

 private:
  void OnGUI();
  void Evt_DeploymentStart() {}
  void Evt_DeploymentDone() {}

  std::string guide_;
  int drawer_ = -1;
  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
