#pragma once

// The inventory: what the player owns and does not use, one row per item under four tabs (farm
// products, stored furniture, themes and trees, special items), shown by the shops' card catalogue.
// From its cards the player sells, puts furniture back into the house and uses special items. The
// controller on the game scene opens it from the global menu and the sell window from the cards.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/forward.h"
#include "core/subscriptions.h"
#include "data/state/inventory.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"
#include "features/quests/shortcut.h"
#include "ui/windows/framework/kiln_full_screen_window.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;
class TMBKilnUIShopFloor;
class TMBSpecialItemMetaData;

class TMBUIFSWindowInventory : public engine::ComponentOf<TMBUIFSWindowInventory, TMBKilnUIFullScreenWindow>,
                               public TMBShortCutWindow {
 public:
  static constexpr int kTabCount = 4;
  static constexpr int kSubTabCount = 5;  // on the furniture and theme tabs
  static constexpr const char* Identifier = "TMBUIFSWindowInventory";
  static constexpr const char* PageControls = "InventoryPageControls";

  std::string TitleAtlas() const override { return "TMB_Inventory"; }
  std::string FullScreenFrameResource() const override { return "Prefabs/UI/KilnUI/ClassicListFrame"; }

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void OnClickClose() override;

  void SelectTab(int tab, int subTab);
  engine::ui::RectTransform* LocateItem(int32_t itemId, bool indicate);
  void Refresh(bool reset);

  // What the shortcuts use.
  bool SelectShortcutTab(int tab, int subTab) override;
  engine::SceneObject* LocateShortcutItem(int32_t id, bool highlight) override;

  // The rows of a tab and sub-tab as the inventory holds them now, sorted by item id.
  static std::vector<TMBInventoryViewData> Gather(int tab, int subTab);
  // The tab the window opens on next.
  static int RememberedTab() { return rememberedTab_; }
  static void ForgetTab() { rememberedTab_ = 0; }

  // What the player sees.
  int SelectedTabIndex() const { return selectedTab; }
  int SubTabIndex() const { return subTabIndex; }
  TMBKilnUIShopFloor* Catalog() const { return catalog.get(); }
  engine::ui::Button* TabButton(int tab) const;
  engine::ui::Button* SubTabButton(int tab, int subTab) const;

  std::shared_ptr<engine::ui::Font> productRowFont;

 private:
  void Build();
  static int SubTabCount(int tab) { return tab == 1 || tab == 2 ? kSubTabCount : 1; }
  void OnInventoryUpdated();
  void OnReturnFurniture(int32_t itemId);

  std::array<engine::ObjectRef<engine::ui::Button>, kTabCount> tabs;
  std::array<engine::ObjectRef<engine::SceneObject>, kTabCount> normalTabs;
  std::array<std::vector<engine::ObjectRef<engine::ui::Button>>, kTabCount> subtabs;
  std::array<engine::ObjectRef<engine::ui::RectTransform>, kTabCount> subbars;
  std::array<engine::ObjectRef<engine::ui::RectTransform>, kTabCount> catalogHosts;
  engine::ObjectRef<TMBKilnUIShopFloor> catalog;
  int subTabIndex = 0;
  int selectedTab = 0;
  bool built_ = false;
  TMBSubscriptions subscriptions_;
  static inline int rememberedTab_ = 0;
};

// The deploy button of a furniture, theme or tree card.
class TMBUIInventoryFurniture {
 public:
  static void ReturnToRoom(const TMBInventoryViewData* row);
};

// The use button of a special item card.
class TMBUIInventorySpecial {
 public:
  static void Use(const TMBInventoryViewData* row);
  static bool CanUse(const TMBSpecialItemMetaData* row);
};

// On the game scene's controllers: opens the inventory from the global menu and the sell window
// from its cards, and takes furniture out of the inventory for placing.
class TMBControllerInventory : public engine::ComponentOf<TMBControllerInventory> {
 public:
  TMBControllerInventory();
  void Awake() override;
  void OnDestroy() override;

  void OpenInventoryUIOnClick();
  void ReturnFurniture(TMBFurnitureProperty& property);
  void RemoveFurniture(TMBFurnitureProperty& property);

 private:
  void OnOpenItemSell(const std::shared_ptr<TMBInventoryViewData>& row);
  void OnGlobalMenuButtonClick(TMBUIGlobalMenuButton_Types type);

  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
