#pragma once

// The edit mode's bar along the bottom of the screen: what the inventory holds that can go into the
// house (stored furniture, room themes, tree themes) as a row of cards under two main tabs and their
// sub tabs, with the save, cancel, shop and show/hide buttons. Pulling a card up starts a placement,
// tapping a tree card tries the tree theme on; the bar itself places nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/forward.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/ui/event_system.h"
#include "engine/ui/forward.h"
#include "engine/ui/ui_event.h"
#include "enums/common.tmb.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;
class TMBKilnUIHudTab;
class TMBKilnUINavigation;
class TMBShopData;

// One card: a plain record built afresh for every listing.
struct TMBDeploymentInventoryItemData {
  enum class Type : int32_t { Furniture = 0, Theme = 1, Tree = 2 };
  Type type = Type::Furniture;
  int32_t itemId = 0;
  int64_t guid = 0;
  int32_t count = 1;
  int32_t ecoPoint = 0;
  std::string iconSprite;
  FurnitureType fType = FURNITURE_TYPE_APPLIANCE;
  RoomThemePartType tType = ROOMTheme_PARTTYPE_ROOF;
  void Add() { ++count; }
};

class TMBUIDeploymentInventory;

// The card lists, from the player's inventory.
class TMBDeploymentInventoryContentGenerator {
 public:
  enum class FurnitureTab : int32_t { Floor = 0, Ceiling = 1, Roof = 2, Unique = 3, All = 4, Max = 5 };
  enum class ThemeTab : int32_t { Floor = 0, Wall = 1, Roof = 2, Tree = 3, All = 4, Max = 5 };
  static std::vector<TMBDeploymentInventoryItemData> CreateFurnitureList(FurnitureTab tab);
  static std::vector<TMBDeploymentInventoryItemData> CreateThemeList(ThemeTab tab, int32_t& owned,
                                                                     int32_t& excluded);
  static std::vector<TMBDeploymentInventoryItemData> CreateTreeThemeList(int32_t& owned, int32_t& excluded);
  static bool Compare(RoomPartType part, FurnitureTab tab);
  static bool Compare(RoomThemePartType part, ThemeTab tab);
};

// One card's view and its pointer handling: scrolling, a tap, or a pull out of the row.
class TMBUIDeploymentInventoryListItem : public engine::ComponentOf<TMBUIDeploymentInventoryListItem>,
                                         public engine::ui::IPointerDownHandler,
                                         public engine::ui::IPointerUpHandler,
                                         public engine::ui::IPointerClickHandler,
                                         public engine::ui::IInitializePotentialDragHandler,
                                         public engine::ui::IBeginDragHandler,
                                         public engine::ui::IDragHandler,
                                         public engine::ui::IEndDragHandler {
 public:
  // A pull of more than this many screen units upward takes the card out of the row.
  static constexpr float kPullOut = 50;

  void OnDisable() override;

  void Set(const TMBDeploymentInventoryItemData& card, engine::ui::ScrollRect* scroll);
  void Build();
  void UnlockCamera();
  const TMBDeploymentInventoryItemData* item() const { return hasItem_ ? &item_ : nullptr; }
  engine::ui::Text* countLabel() const { return countLabel_.get(); }
  engine::ui::Text* ecoLabel() const { return ecoLabel_.get(); }
  bool lifted() const { return lifted_; }
  engine::ui::Image* icon() const { return icon_.get(); }

  void OnPointerDown(engine::ui::PointerEventData& e) override;
  void OnPointerUp(engine::ui::PointerEventData& e) override;
  void OnPointerClick(engine::ui::PointerEventData& e) override;
  void OnInitializePotentialDrag(engine::ui::PointerEventData& e) override;
  void OnBeginDrag(engine::ui::PointerEventData& e) override;
  void OnDrag(engine::ui::PointerEventData& e) override;
  void OnEndDrag(engine::ui::PointerEventData& e) override;

 private:
  // Asks the item's icon atlas for the card's picture; shown only when there is one.
  void LoadIcon();
  TMBDeploymentInventoryItemData item_;
  bool hasItem_ = false;
  engine::ObjectRef<engine::ui::ScrollRect> scroll_;
  engine::ObjectRef<engine::ui::Image> background_, icon_, ecoIcon_;
  engine::ObjectRef<engine::ui::Text> ecoLabel_, countLabel_;
  bool built_ = false, cameraLocked_ = false, cameraWasEnabled_ = false, scrolling_ = false, lifted_ = false;
  int32_t pointerId_ = -1;
  engine::Vector2 pressAt_;
  int32_t binding_ = 0;
};

// The scrolling row of cards, on an overlay layer of its own.
class TMBUIDeploymentInventoryList : public engine::ComponentOf<TMBUIDeploymentInventoryList> {
 public:
  static constexpr float Width = 660, Height = 140, Spacing = 120;
  static inline engine::ObjectRef<TMBUIDeploymentInventoryList> active;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate() override;

  void UpdateList(const std::vector<TMBDeploymentInventoryItemData>& cards);
  void ResetPosition();
  void SetInteractive(bool on);
  void Build();
  const std::vector<TMBDeploymentInventoryItemData>& items() const { return items_; }
  const std::vector<engine::ObjectRef<TMBUIDeploymentInventoryListItem>>& rows() const { return rows_; }
  engine::ui::ScrollRect* scroll() const { return scroll_.get(); }
  bool LayerShown() const;

  // The card under a screen point of the active list.
  static bool TryGetPointerTarget(engine::Vector3 screen, engine::SceneObject** target);

 private:
  std::vector<TMBDeploymentInventoryItemData> items_;
  std::vector<engine::ObjectRef<TMBUIDeploymentInventoryListItem>> rows_;
  std::vector<engine::ui::RaycastResult> hits_;
  engine::ObjectRef<engine::ui::RectTransform> canvas_;
  engine::ObjectRef<engine::ui::ScrollRect> scroll_;
  engine::ObjectRef<engine::ui::GraphicRaycaster> raycaster_;
  bool interactive_ = true;
};

class TMBUIDeploymentInventory : public engine::ComponentOf<TMBUIDeploymentInventory>, public TMBSubscriber {
 public:
  using FurnitureTab = TMBDeploymentInventoryContentGenerator::FurnitureTab;
  using ThemeTab = TMBDeploymentInventoryContentGenerator::ThemeTab;
  enum class MainTab : int32_t { Furniture = 0, Theme = 1, Max = 2 };

  TMBUIDeploymentInventory();
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void OnDisable() override;
  // The tutorial's hold on the bar's buttons, asked afresh each frame.
  void Update() override;

  // The bar as the start-up lays it out, under the interface root; `controllers` answers its buttons.
  static TMBUIDeploymentInventory* Build(engine::SceneObject* parent, engine::SceneObject* controllers);

  // ---- what the edit mode asks of it ----
  void MakeVisible();
  void MakeInVisible();
  void RollBackVisible();
  void ManualUpdate();
  void SetAndUpdateDefaultSubTab();
  void SetCancelButtonEnable(bool enable);
  void SetSkipShowHideHooker(bool hook) { _skipShowHideHooker = hook; }
  void SetTryingToBuyTreeTheme(const TMBShopData* row) { tryingToBuyTreeTheme = row; }
  bool SkipShowHideHooker() const { return _skipShowHideHooker; }

  // ---- buttons ----
  void OnClickToggleVisibility();
  void OnClickInteriorShop();
  void OnClickCancel();
  void OnClickSave();
  void OnClickTreePurchaseOK();
  void OnClickTreePurchaseCancel();

  engine::ObjectRef<engine::SceneObject> Content, ShowHideButton, FurnitureSubTabsRoot, ThemeSubTabsRoot,
      cancelBtn, saveButton, TreePurchasePanel, controllers;
  engine::ObjectRef<TMBKilnUIHudTab> TabFurniture, TabTheme;
  engine::ObjectRef<TMBKilnUIHudTab> TabFurnitureAll, TabFurnitureRoof, TabFurnitureCeiling,
      TabFurnitureFloor, TabFurnitureCatOnly;
  engine::ObjectRef<TMBKilnUIHudTab> TabThemeAll, TabThemeRoof, TabThemeWall, TabThemeFloor, TabThemeTree;
  engine::ObjectRef<TMBUIDeploymentInventoryList> list;
  engine::ObjectRef<TMBKilnUINavigation> navigation;
  TMBKilnUIHudTab* TabCurrent = nullptr;
  FurnitureTab currentFurnitureMode = FurnitureTab::All;
  ThemeTab currentThemeMode = ThemeTab::All;
  engine::Vector3 showPos{0, 0, 0}, hidePos{0, -270, 0};
  bool visibleState = true, prevVisibleState = true;
  const TMBShopData* tryingToBuyTreeTheme = nullptr;

 private:
  void UpdateSubTabList(FurnitureTab mode);
  void UpdateSubTabList(ThemeTab mode);
  void HandleFurnitureTabActivated();
  void HandleThemeTabActivated();
  void SelectMainTab(TMBKilnUIHudTab* tab);
  void SelectFurnitureSubTab(FurnitureTab mode);
  void SelectThemeSubTab(ThemeTab mode);
  void ClearMainTabHandler();
  void RegisterMainTabHandler();
  void ClearFurnitureSubTabHandler();
  void RegisterFurnitureSubTabHandler();
  void ClearThemeSubTabHandler();
  void RegisterThemeSubTabHandler();
  void onFurnitureMainTabValueChanged();
  void onThemeMainTabValueChanged();
  void onFurnitureSubTabValueChanged();
  void onThemeSubTabValueChanged();
  void Evt_ThemeEditStarted(TMBDeployment_State state);
  void Evt_ThemeEditEnded();
  void Evt_TreeEditStarted(TMBDeployment_State state);
  void Evt_TreeEditEnded();
  bool PanelGuided() const;
  bool AtSaveStep() const;
  void Slide(engine::Vector3 to, bool hideContentAfter);
  std::vector<TMBKilnUIHudTab*> FurnitureSubTabs() const;
  std::vector<TMBKilnUIHudTab*> ThemeSubTabs() const;

  TMBGlobalEventRouter* _router = nullptr;
  bool _skipShowHideHooker = false;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
