#pragma once

// The menus over a piece being placed in the edit mode: the placement menu of an owned piece, the
// purchase menu of a piece placed on trial before it is bought (move, confirm, cancel), the menu of a
// room theme part, and the shop controller that turns a "buy" into what
// each kind needs (furniture is placed first and paid for on confirmation) and reports every purchase.

#include <cstdint>
#include <functional>
#include <string>

#include "core/event.h"
#include "core/forward.h"
#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "enums/common.tmb.h"
#include "ui/hud/base_menu.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBGlobalEventRouter;
class TMBKilnUIHudGraphic;
class TMBKilnUINavigation;
class TMBShopData;
class M_RpyBuyItem;

// The placement menu over an owned piece in the edit mode: move it, put it back into the inventory
// (decorations and appliances the player owns) or place another of the same kind (decorations the
// shop sells). A piece in use cannot be stored. The panel swings its buttons away from a screen edge.
class TMBUIDeploymentMenu : public engine::ComponentOf<TMBUIDeploymentMenu, TMBUIBaseMenu> {
 public:
  enum class sideInfo : int32_t { left = 0, center = 1, right = 2 };
  static constexpr const char* InfoDefaultTemplatePath = "Prefabs/UI/Global/TMBUIGlobalUIMenuInfoDefault";
  static constexpr const char* InfoDecorationTemplatePath =
      "Prefabs/UI/Global/TMBUIGlobalUIMenuInfoDecoration";
  // The button each icon type uses, and whether it sends its action on touch-down.
  static const char* ButtonTemplate(IconType icon);

  FurnitureType furnitureType = FURNITURE_TYPE_APPLIANCE;
  sideInfo side = sideInfo::center;
  engine::ObjectRef<engine::SceneObject> defaultInfoPanel, decorationInfoPanel, inventoryBtnRef;
  bool dirtyFlag = true;

  static TMBKilnUINavigation* Build(engine::SceneObject* parent, engine::SceneObject* controllers);

  const std::string& targetName() const { return targetName_; }
  void set_targetName(const std::string& v) { Assign(targetName_, v); }
  int32_t ecoPoint() const { return ecoPoint_; }
  void set_ecoPoint(int32_t v) { Assign(ecoPoint_, v); }
  bool isWorking() const { return isWorking_; }
  void set_isWorking(bool v) { Assign(isWorking_, v); }
  bool inventoryEnabled() const { return inventoryEnabled_; }
  void set_inventoryEnabled(bool v) { Assign(inventoryEnabled_, v); }
  bool deployMoreEnabled() const { return deployMoreEnabled_; }
  void set_deployMoreEnabled(bool v) { Assign(deployMoreEnabled_, v); }

  bool InitializeControls(std::vector<ButtonInfo>& out) override;
  bool GetInformation(std::string& title, std::string& detail, bool& small) override;
  float GetInfoOffset() override { return furnitureType == FURNITURE_TYPE_DECORATION ? 70.0f : 100.0f; }
  void CreateInfoPanel() override;
  void CalculateControlDistribution() override;
  engine::Vector3 GetCameraOffset() override;
  engine::SceneObject* CreateButton(int index, const std::string& label, IconType icon,
                                    const std::string& functionName,
                                    ButtonTrigger trigger = ButtonTrigger::OnClick) override;
  void LayoutControls() override;
  void Update() override;
  void LateUpdate() override;
  engine::SceneObject* GetInfoPanel();
  void CreateDetailInfo();
  // Places the panel by the menu's screen position and swings the buttons to the side it leans to.
  void AdjustSide(engine::SceneObject* panel, float width);

 private:
  template <typename T>
  void Assign(T& field, const T& value) {
    if (field == value) return;
    field = value;
    dirtyFlag = true;
  }
  engine::SceneObject* MakeInfoPanel(const char* path, bool decoration);
  std::string targetName_;
  int32_t ecoPoint_ = 0;
  bool isWorking_ = false, inventoryEnabled_ = true, deployMoreEnabled_ = true;
};

class TMBControllerUIDeploymentMenu : public engine::ComponentOf<TMBControllerUIDeploymentMenu> {
 public:
  engine::ObjectRef<TMBUIDeploymentMenu> uiPlaceHolder;
  engine::ObjectRef<TMBFurnitureBase> furniture;

  TMBControllerUIDeploymentMenu();
  void Start() override;

  void SetParam(TMBFurnitureBase* f);
  void SetDataToUIPlaceHolder();
  static bool IsInventoryButtonActive(TMBFurnitureBase* f);
  static bool IsDeployMoreButtonActive(TMBFurnitureBase* f);
  static bool IsBuyable(TMBFurnitureBase* f);
  void OnPressMove(engine::SceneObject*);
  void OnClickDeployMore(engine::SceneObject*);
  void OnClickToInventory(engine::SceneObject*);

 private:
  TMBGlobalEventRouter* router = nullptr;
};

// What the placement menus and the edit mode's bar ask of the tutorial's placement steps; unfilled,
// each answers "no" (nothing is guided). What they tell it goes by the router's
// evt_TutorialPurchaseConfirmShown, evt_TutorialDeploymentSaveShown and evt_TutorialUIButtonClicked.
struct TMBDeploymentMenuTutorial {
  static inline TMBSeam<bool()> isFurniturePlacementGuided{
      "TMBDeploymentMenuTutorial.isFurniturePlacementGuided"};
  // A piece the guide does not hold moves.
  static inline TMBSeam<bool(TMBFurnitureBase*)> canMoveGuidedFurniture{
      "TMBDeploymentMenuTutorial.canMoveGuidedFurniture", true};
  static inline TMBSeam<bool()> isDeploymentSaveStep{"TMBDeploymentMenuTutorial.isDeploymentSaveStep"};
  static inline TMBSeam<bool()> isPurchaseConfirmStep{"TMBDeploymentMenuTutorial.isPurchaseConfirmStep"};
  // The bar's panel is guided.
  static inline TMBSeam<bool()> isDeploymentPanelGuided{"TMBDeploymentMenuTutorial.isDeploymentPanelGuided"};
  // A newly arrived cat's furniture is being placed under the guide.
  static inline TMBSeam<bool()> isCatFurnitureDeploymentGuide{
      "TMBDeploymentMenuTutorial.isCatFurnitureDeploymentGuide"};
};

class TMBUIDeploymentPurchaseMenu : public engine::ComponentOf<TMBUIDeploymentPurchaseMenu, TMBUIBaseMenu> {
 public:
  engine::ObjectRef<engine::SceneObject> buttonParent, ConfirmButton, cancelButton, moveButton;
  engine::ObjectRef<TMBKilnUINavigation> navigation;

  static TMBKilnUINavigation* Build(engine::SceneObject* parent, engine::SceneObject* controllers);

  bool InitializeControls(std::vector<ButtonInfo>& out) override {
    out.clear();
    return false;
  }
  engine::Vector3 GetCameraOffset() override;
  void BindActions(std::function<void()> move, std::function<void()> confirm, std::function<void()> cancel);
  // At the tutorial's purchase-confirm step only the confirm button takes touches.
  void LateUpdate() override;
};

class TMBControllerUIDeploymentPurchaseMenu
    : public engine::ComponentOf<TMBControllerUIDeploymentPurchaseMenu> {
 public:
  engine::ObjectRef<TMBUIDeploymentPurchaseMenu> uiPlaceHolder;
  engine::ObjectRef<TMBFurnitureBase> furniture;

  TMBControllerUIDeploymentPurchaseMenu();
  void Start() override;

  void SetParam(TMBFurnitureBase* f);
  void OnPressMove_PurchaseMode();
  void OnClickPurchaseConfirm();
  void OnClickPurchaseCancel();

 private:
  TMBGlobalEventRouter* router = nullptr;
};

// The menu over a selected room theme part: the theme's name and decoration points, and either the
// default buttons (buy another, to the inventory, move) or, while a theme from the shop is previewed,
// confirm, cancel and move. The theme editing screen fills and binds it.
class TMBUIThemeDeploymentMenu : public engine::ComponentOf<TMBUIThemeDeploymentMenu, TMBUIBaseMenu> {
 public:
  RoomThemePartType themeType = ROOMTheme_PARTTYPE_ROOF;
  engine::ObjectRef<engine::SceneObject> DefaultPanel, ConfirmPanel, repurchaseButton, moveDefaultButton,
      inventoryButton, confirmButton, cancelButton, moveConfirmButton;
  engine::ObjectRef<TMBKilnUIHudGraphic> nameLabel, ecoPointLabel;
  engine::ObjectRef<TMBKilnUINavigation> navigation;
  engine::Vector3 offset;

  static TMBKilnUINavigation* Build(engine::SceneObject* parent, engine::SceneObject* controllers);

  void SetName(const std::string& name);
  void SetEcoPoint(int32_t points);
  void SetInventoryEnabled(bool enabled);
  void SetRepurchaseEnabled(bool enabled);
  RoomThemePartType ThemeType() const { return themeType; }
  void SetThemeType(RoomThemePartType type) { themeType = type; }
  void BindActions(std::function<void()> repurchase, std::function<void()> inventory,
                   std::function<void()> move, std::function<void()> confirm, std::function<void()> cancel);
  void ShowDefaultPanel();
  void ShowConfirmPanel();
  bool InitializeControls(std::vector<ButtonInfo>& out) override {
    out.clear();
    return false;
  }
  engine::Vector3 GetCameraOffset() override { return offset; }
  void SetOffSet(float x, float y, float z) { offset = {x, y, z}; }
};

class TMBControllerUIShop : public engine::ComponentOf<TMBControllerUIShop>, public TMBSubscriber {
 public:
  TMBControllerUIShop();
  void Awake() override;
  void OnDestroy() override;

  // What the shop asks of the tutorial, which fills these when it exists: whether it guides the
  // deployment panel (the shop button then waits), whether its shop item step is current, and the
  // press it is told of when the step's piece starts to be placed.
  static inline TMBSeam<bool()> isDeploymentPanelGuided{"TMBControllerUIShop.isDeploymentPanelGuided"};
  static inline TMBSeam<bool()> isShopItemStep{"TMBControllerUIShop.isShopItemStep"};
  static inline TMBSeam<void(engine::SceneObject* pressed, const std::string& name)> onTutorialButtonClick{
      "TMBControllerUIShop.onTutorialButtonClick"};
  // The piece the tutorial's shop step buys.
  static constexpr int32_t kTutorialShopItem = 5020002;

  void OpenInteriorShopUIOnClick();
  void CloseInteriorShopUIOnClick();
  void OpenBeautyShopUIOnClick();
  void CloseBeautyShopUIOnClick();
  void CloseForPurchase();
  bool IsPurchaseDeployMode() const { return _isPurchaseDeployMode; }

 private:
  void Evt_UIStoreTryingToBuy(TMBShopData* row, bool isRePurchase);
  void Evt_RepurchaseConfirm(TMBShopData* row);
  void Evt_StoreBuyingTransactionEnded(const M_RpyBuyItem* reply);
  void Evt_DeploymentDone() { _isPurchaseDeployMode = false; }
  void Evt_PurchaseDeploymentStarted(TMBFurnitureBase* furniture);
  void Evt_PurchaseDeploymentEnded() { _isPurchaseDeployMode = false; }
  void Evt_TreeThemePurchaseCancel() { _isPurchaseDeployMode = false; }

  TMBGlobalEventRouter* _router = nullptr;
  bool _isPurchaseDeployMode = false;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
