#pragma once

// What the player's touches on the farm menu do. The farm controller hands the touched farm's name,
// level and slots to the menu and offers the farm-level operations; the slot controller runs
// production: choosing products for empty slots, cancelling a choice, opening slots through the
// farm's upgrade, starting production and reading its reply, and finishing working slots for gems.
// Both sit on the controllers object and answer the menu's buttons by message name.

#include <cstdint>
#include <string>

#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "ui/hud/global_ui_controller.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class M_RpyWorkFarm;
class TMBFurnitureBase;
class TMBFurnitureFarm;
class TMBFurnitureFarmSlot;
class TMBGlobalEventRouter;
class TMBProductMetaData;
class TMBUIFarmMenu;
class TMBUIFarmSlotButton;

class TMBControllerUIFarmMenu : public engine::ComponentOf<TMBControllerUIFarmMenu> {
 public:
  engine::ObjectRef<TMBUIFarmMenu> uiPlaceHolder;
  engine::ObjectRef<TMBFurnitureFarm> farm;

  TMBControllerUIFarmMenu();
  TMBControllerUIFarmMenu(const TMBControllerUIFarmMenu& o);
  void Awake() override;
  void OnDestroy() override;

  void SetParam(TMBFurnitureBase* f);
  void SetDataToUIPlaceHolder();
  void OnClickProduction();
  void OnClickUpgradeFarm();
  void OnClickDeploymentStartFarm();

 private:
  void Answer();
  void OnUpgradeCompleted(TMBFurnitureBase* f);
  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

class TMBControllerUIFarmSlotMenu : public engine::ComponentOf<TMBControllerUIFarmSlotMenu> {
 public:
  engine::ObjectRef<TMBUIFarmMenu> uiPlaceHolder;
  engine::ObjectRef<TMBFurnitureFarm> farm;
  engine::ObjectRef<TMBFurnitureFarm> pendingFarm;
  int32_t selectedSlot = 0;
  const TMBProductMetaData* selectedProduct = nullptr;

  TMBControllerUIFarmSlotMenu();
  TMBControllerUIFarmSlotMenu(const TMBControllerUIFarmSlotMenu& o);
  void Awake() override;
  void OnDestroy() override;

  void SetParam(TMBFurnitureBase* f);
  void SetDataToUIPlaceHolder();
  void ResumeProductSelection(TMBFurnitureFarm* destination, bool chooseAll);
  void OnClickFarmSlot(engine::SceneObject* control);
  void OnClickChoiceAll();
  void OnClickProductionStart();
  void OnClickImmediateDone();
  void InsertProduct(const TMBProductMetaData* product);
  void ChoiceAllSlot();
  void MakePlusSlot(int32_t slotIndex);
  void CancelSlot(TMBFurnitureFarmSlot* slot);
  void ChangePlusSlotToSelectableSlot();
  TMBUIFarmSlotButton* GetUISlot(int32_t slotIndex) const;
  void ClearPendingProduction();
  void OnProductionReply(const M_RpyWorkFarm* reply);

 private:
  void Answer();
  void OnProductSelected(TMBProductMetaData* product, bool chooseAll);
  void OnResumeProductSelection(const TMBControllerUIGlobalUI::ProductResume& resume);
  void OpenProductList(bool chooseAll);
  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
