#pragma once

// The appliance's menu: no buttons, only an information panel under the touched appliance that names
// it and the cat whose hobby uses it, with a shortcut to that cat (or to the cat collection when the
// player has none of its kind) and a close button.

#include <cstdint>
#include <string>

#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "ui/hud/base_menu.h"

namespace tmb {

class TMBCatMetaData;
class TMBFurnitureBase;
class TMBGlobalEventRouter;
class TMBKilnUIHudGraphic;
class TMBKilnUINavigation;

class TMBUIApplianceInfoPanel : public engine::ComponentOf<TMBUIApplianceInfoPanel> {
 public:
  // The quests' shortcut that goes to the cat of a kind in the house when the player has it placed,
  // else to the cat collection.
  struct Seams {
    static inline TMBSeam<void(int32_t catId)> catOrCatCollection{
        "TMBUIApplianceInfoPanel.seams.catOrCatCollection"};
  };

  engine::ObjectRef<TMBKilnUIHudGraphic> titleLabel, catName, catIcon;
  engine::ObjectRef<engine::SceneObject> shortcut, close;
  engine::ObjectRef<TMBKilnUINavigation> navigation;
  const TMBCatMetaData* catData = nullptr;
  bool dirty = true;

  void Update() override;

  // The panel's parts in code, as its template lays them out.
  static TMBUIApplianceInfoPanel* Build(engine::SceneObject* parent);

  int32_t ApplianceId() const { return applianceId_; }
  void SetApplianceId(int32_t id);
  // Shows a portrait sprite (an empty name hides it).
  void BindIcon(const std::string& atlas, const std::string& sprite);
  void OnShortCut();

 private:
  int32_t applianceId_ = 0;
};

class TMBUIApplianceMenu : public engine::ComponentOf<TMBUIApplianceMenu, TMBUIBaseMenu> {
 public:
  static constexpr const char* InfoApplianceTemplatePath = "Prefabs/UI/Global/TMBUIGlobalUIMenuInfoAppliance";
  engine::ObjectRef<TMBUIApplianceInfoPanel> applianceInfoPanel;
  bool dirtyFlag = true;

  void Update() override;
  void LateUpdate() override;

  static TMBKilnUINavigation* Build(engine::SceneObject* parent, engine::SceneObject* controllers);

  int32_t ApplianceId() const { return applianceId_; }
  void SetApplianceId(int32_t id);

  bool InitializeControls(std::vector<ButtonInfo>& out) override;
  float GetInfoOffset() override { return -100; }
  void CreateInfoPanel() override;
  engine::Vector3 GetCameraOffset() override { return {}; }

 private:
  int32_t applianceId_ = 0;
};

class TMBControllerUIApplianceMenu : public engine::ComponentOf<TMBControllerUIApplianceMenu> {
 public:
  engine::ObjectRef<TMBUIApplianceMenu> uiPlaceHolder;
  engine::ObjectRef<TMBFurnitureBase> appliance;

  TMBControllerUIApplianceMenu();
  TMBControllerUIApplianceMenu(const TMBControllerUIApplianceMenu& o);
  void Awake() override;
  void OnDestroy() override;

  void SetParam(TMBFurnitureBase* f);
  void SetDataToUIPlaceHolder();
  void OnClickUpgradeAppliance();
  void OnClickDeploymentStartAppliance();

 private:
  void Answer();
  void OnUpgradeCompleted(TMBFurnitureBase* f);
  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
