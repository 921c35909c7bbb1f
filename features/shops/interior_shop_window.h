#pragma once

// The interior shop: four tabs (sets, decorations, themes and trees, special items), a bar of
// categories under each and the card catalogue below. It reopens on the tab and category the player
// left, lights new badges on tabs and categories and hands a card's click to the purchase road.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/seam.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"
#include "enums/common.tmb.h"
#include "features/quests/shortcut.h"
#include "features/shops/shop_icons.h"
#include "features/shops/shop_tabs.h"
#include "ui/windows/framework/kiln_full_screen_window.h"

namespace engine {
class Sprite;
}  // namespace engine

namespace tmb {

class TMBCatalogSpotlight;
class TMBKilnUIShopFloor;

class TMBUIFSWindowInteriorShop
    : public engine::ComponentOf<TMBUIFSWindowInteriorShop, TMBKilnUIFullScreenWindow>,
      public TMBShortCutWindow {
 public:
  using TabType = TMBUIAdvancedShopTab::TabType;
  static constexpr int kTabCount = 4;
  static constexpr const char* Identifier = "TMBUIFSWindowInteriorShop";
  static constexpr const char* CategoryTemplate = "Prefabs/UI/KilnUI/ShopSubTab";
  static constexpr const char* PageControls = "ShopPageControls";
  static const std::array<TabType, kTabCount>& TabOrder();
  static const std::vector<PassiveType>& HeaderSkills();

  TMBUIFSWindowInteriorShop();
  TMBUIFSWindowInteriorShop(const TMBUIFSWindowInteriorShop& o);
  ~TMBUIFSWindowInteriorShop() override;
  std::string TitleAtlas() const override { return "TMB_Shop"; }
  std::string FullScreenFrameResource() const override { return "Prefabs/UI/KilnUI/ClassicListFrame"; }

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void LateUpdate() override;

  // What the window asks of the tutorial, which the shops' install answers: whether the shop's guide
  // runs, and the guided card to point at once a frame (null when there is none).
  static inline TMBSeam<bool()> isInteriorShopGuide{"TMBUIFSWindowInteriorShop.isInteriorShopGuide"};
  static inline TMBSeam<void(engine::ui::RectTransform* card)> presentShopTutorial{
      "TMBUIFSWindowInteriorShop.presentShopTutorial"};

  void SelectTab(int tab, int category);
  void SelectCategory(int index);
  void OpenSet(int32_t setId);
  engine::ui::RectTransform* LocateItem(int32_t itemId);
  void OnClickClose() override;
  // Closes whatever the guide says: a bought piece is about to be placed.
  void CloseForPurchase();

  // What the shortcuts use.
  bool SelectShortcutTab(int tab, int subTab) override;
  engine::SceneObject* LocateShortcutItem(int32_t id, bool highlight) override;

  // What the player sees.
  TMBKilnUIShopFloor* Catalog() const { return catalog.get(); }
  engine::ui::Button* TabButton(int tab) const;
  const std::vector<engine::ObjectRef<engine::ui::Button>>& Categories() const { return categories; }
  int ActiveTab() const { return activeTab; }
  bool TabBadge(int tab) const;
  // The guide's shade; none before the window is built.
  TMBCatalogSpotlight* Spotlight() const { return spotlight.get(); }

 private:
  void Build();
  void BuildCategories(TabType kind);
  void SetCategoryIcon(engine::ui::Image* image, const std::string& atlas, const std::string& name);
  bool GuideRuns() const { return tutorialInput; }
  void ApplyGuide(bool restrict);

  std::array<engine::ObjectRef<engine::ui::Button>, kTabCount> tabs;
  std::array<engine::ObjectRef<engine::SceneObject>, kTabCount> badges, normalTabs, selectedBadges;
  std::array<bool, kTabCount> newTabs{};
  std::vector<engine::ObjectRef<engine::ui::Button>> categories;
  TMBShopIconCache icons;
  engine::ObjectRef<engine::ui::RectTransform> subbar, subitems;
  engine::ObjectRef<engine::SceneObject> setCategoryHost, fixedCategoryHost;
  std::array<engine::ObjectRef<engine::ui::RectTransform>, 3> catalogHosts;
  engine::ObjectRef<TMBKilnUIShopFloor> catalog;
  engine::ObjectRef<engine::ui::ScrollRect> subscroll;
  std::unique_ptr<TMBCatalogSpotlight> spotlight;
  int activeTab = -1;
  bool tutorialInput = false;
  bool built_ = false;
};

}  // namespace tmb
