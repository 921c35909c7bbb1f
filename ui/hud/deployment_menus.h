#pragma once

// The menus over a piece being placed in the edit mode: the purchase menu of a piece placed on trial
// before it is bought (move, confirm, cancel), and the shop controller that turns a "buy" into what
// each kind needs (furniture is placed first and paid for on confirmation) and reports every purchase.

#include <cstdint>
#include <string>

#include "core/event.h"
#include "core/forward.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "ui/hud/base_menu.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBGlobalEventRouter;
class TMBKilnUINavigation;
class TMBShopData;
class M_RpyBuyItem;

class TMBUIDeploymentPurchaseMenu : public engine::ComponentOf<TMBUIDeploymentPurchaseMenu, TMBUIBaseMenu> {
 public:
  engine::ObjectRef<engine::SceneObject> buttonParent, ConfirmButton, cancelButton, moveButton;
  engine::ObjectRef<TMBKilnUINavigation> navigation;

  std::string TypeName() const override { return "TMBUIDeploymentPurchaseMenu"; }
  static TMBKilnUINavigation* Build(engine::SceneObject* parent, engine::SceneObject* controllers);

  bool InitializeControls(std::vector<ButtonInfo>& out) override {
    out.clear();
    return false;
  }
  engine::Vector3 GetCameraOffset() override;
  void BindActions(std::function<void()> move, std::function<void()> confirm, std::function<void()> cancel);
};

class TMBControllerUIDeploymentPurchaseMenu
    : public engine::ComponentOf<TMBControllerUIDeploymentPurchaseMenu> {
 public:
  engine::ObjectRef<TMBUIDeploymentPurchaseMenu> uiPlaceHolder;
  engine::ObjectRef<TMBFurnitureBase> furniture;

  TMBControllerUIDeploymentPurchaseMenu();
  std::string TypeName() const override { return "TMBControllerUIDeploymentPurchaseMenu"; }
  void Start() override;

  void SetParam(TMBFurnitureBase* f);
  void OnPressMove_PurchaseMode();
  void OnClickPurchaseConfirm();
  void OnClickPurchaseCancel();

 private:
  TMBGlobalEventRouter* router = nullptr;
};

class TMBControllerUIShop : public engine::ComponentOf<TMBControllerUIShop>, public TMBSubscriber {
 public:
  TMBControllerUIShop();
  std::string TypeName() const override { return "TMBControllerUIShop"; }
  void Awake() override;
  void OnDestroy() override;

  void OpenInteriorShopUIOnClick();
  void CloseInteriorShopUIOnClick();
  bool IsPurchaseDeployMode() const { return _isPurchaseDeployMode; }

 private:
  void Evt_UIStoreTryingToBuy(TMBShopData* row, bool isRePurchase);
  void Evt_RepurchaseConfirm(TMBShopData* row);
  void Evt_StoreBuyingTransactionEnded(const M_RpyBuyItem* reply);
  void Evt_DeploymentDone() { _isPurchaseDeployMode = false; }
  void Evt_PurchaseDeploymentStarted(TMBFurnitureBase*) { _isPurchaseDeployMode = true; }
  void Evt_PurchaseDeploymentEnded() { _isPurchaseDeployMode = false; }
  void Evt_TreeThemePurchaseCancel() { _isPurchaseDeployMode = false; }

  TMBGlobalEventRouter* _router = nullptr;
  bool _isPurchaseDeployMode = false;
};

}  // namespace tmb
