#pragma once

// The scrolling card catalogue of the shops: a small pool of card views recycled while the player
// scrolls, each visible card bound to one row, icons loaded lazily from the icon atlases and every
// sprite made once and kept for the floor's lifetime. A window adds one floor to its object and
// keeps it; the floor shows one catalogue at a time.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/state/inventory.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/ui/forward.h"

namespace engine {
class ObjectTemplate;
class SceneObject;
class Sprite;
}  // namespace engine

namespace tmb {

class TMBFurnitureFarm;
class TMBProductMetaData;
class TMBShopData;
class TMBShopSetItemData;

class TMBKilnUIShopFloor : public engine::ComponentOf<TMBKilnUIShopFloor> {
 public:
  static constexpr const char* ListTemplate = "Prefabs/UI/KilnUI/CatalogList";
  static constexpr const char* ShopCardTemplate = "Prefabs/UI/KilnUI/InteriorShopCard";
  static constexpr const char* SetCardTemplate = "Prefabs/UI/KilnUI/InteriorShopSetCard";
  static constexpr const char* InventoryProductTemplate = "Prefabs/UI/Inventory/TMBUIInventoryProduct";
  static constexpr const char* InventoryFurnitureTemplate = "Prefabs/UI/Inventory/TMBUIInventoryFurniture";
  static constexpr const char* InventorySpecialTemplate = "Prefabs/UI/Inventory/TMBUIInventorySpecial";
  static constexpr const char* ProductionCardTemplate = "Prefabs/UI/KilnUI/ProductionCard";
  static constexpr const char* ProductionRequirementsTemplate = "Prefabs/UI/KilnUI/ProductionRequirements";
  static constexpr int RecipeCostSlots = 3;
  static constexpr const char* NoSetsText = "판매 중인 세트가 없습니다.";
  static constexpr int32_t ShopTutorialItem = 5020002;
  // The child of a production card where the tutorial's pointer stands.
  static constexpr const char* ProductionTutorialTargetName = "TutorialTarget";

  struct Card {
    engine::ObjectRef<engine::ui::RectTransform> rect;
    engine::ObjectRef<engine::ui::Button> button;
    engine::ObjectRef<engine::ui::Image> icon;
    engine::ObjectRef<engine::ui::Text> title, details;
    engine::ObjectRef<engine::ui::Text> time;   // the price label on single-item cards
    engine::ObjectRef<engine::ui::Text> owned;  // the eco label on single-item cards
    engine::ObjectRef<engine::ui::Image> costIcon, sizeIcon, ecoIcon;
    engine::ObjectRef<engine::SceneObject> shopOwned, shopNew, shopDeadlinePlate;
    engine::ObjectRef<engine::ui::Text> shopDeadline;
    // Inventory cards.
    engine::ObjectRef<engine::ui::Button> sell, action;
    engine::ObjectRef<engine::ui::Text> inventoryCount;
    std::vector<engine::ObjectRef<engine::ui::RectTransform>> inventoryDescriptions;
    engine::ObjectRef<engine::ui::Image> tutorialPointer;
    engine::ObjectRef<engine::ui::Image> productBackground, productBonusIcon;
    engine::ObjectRef<engine::ui::Text> productBonus;
    // Production cards: the level a locked recipe waits for, the strip of what it costs, where the
    // sale price stands with and without that strip, the price's caption and the lock.
    engine::ObjectRef<engine::ui::Text> requirements, priceLabel;
    engine::ObjectRef<engine::SceneObject> recipeRequirements, salePrice, priceWithRequirements,
        priceWithoutRequirements;
    struct Cost {
      engine::ObjectRef<engine::ui::Image> icon;
      engine::ObjectRef<engine::ui::Text> label;
    };
    std::array<Cost, RecipeCostSlots> recipeCosts;
    engine::ObjectRef<engine::ui::Image> lockIcon;
    engine::Vector2 authoredIconPosition;
    std::string atlas, sprite;
    float shopIconScale = 1;
    int index = -1;
  };

  void Update() override;
  void OnDisable() override { Hide(); }
  void OnDestroy() override;

  bool ShowShop(engine::ui::RectTransform* page, std::shared_ptr<engine::ui::Font> pageFont,
                std::vector<TMBShopData> data);
  bool ShowShopSets(engine::ui::RectTransform* page, std::shared_ptr<engine::ui::Font> pageFont,
                    std::vector<TMBShopSetItemData> data, std::function<void(int32_t)> select);
  // The farm's products as production cards, locked above `unlockingLevel`; a click on an open card
  // hands its product to `select`.
  bool ShowProduction(engine::ui::RectTransform* page, std::shared_ptr<engine::ui::Font> pageFont,
                      TMBFurnitureFarm* farm, int32_t unlockingLevel,
                      std::function<void(const TMBProductMetaData*)> select);
  // While the tutorial chooses the production, only the first card answers and the list stands still.
  void SetProductionTutorial(bool restrict);
  engine::ui::RectTransform* ProductionTutorialTarget() const;
  const Card* CardOfProduct(int32_t itemId) const;
  // The inventory's rows on one of its tabs (0 products, 1 furniture, 2 themes and trees, 3 special
  // items); `reset` scrolls to the top and drops the tutorial hand.
  bool ShowInventory(engine::ui::RectTransform* page, std::shared_ptr<engine::ui::Font> pageFont,
                     std::vector<TMBInventoryViewData> data, int tab, bool reset);
  void Hide();
  // Scrolls to the card of the item and gives it; none when the shown catalogue lacks the item.
  engine::ui::RectTransform* LocateItem(int32_t itemId, bool indicate);
  void SetInteriorShopTutorial(bool restrict);
  engine::ui::RectTransform* InteriorShopTutorialTarget() const;
  int ItemCount() const;
  void Layout();

  // What the player sees.
  bool Showing() const { return showing; }
  engine::ui::ScrollRect* List() const { return scroll.get(); }
  const std::vector<Card>& Cards() const { return cards; }
  // The active card bound to the row of the item; none when it is not in view.
  const Card* CardOf(int32_t itemId) const;
  const Card* CardOfSet(int32_t setId) const;
  // The inventory row a card is bound to; none for other cards.
  const TMBInventoryViewData* RowOf(const Card& card) const;
  bool ProductRows() const { return kind_ == Kind::InventoryProduct; }
  engine::ui::Text* EmptyLabel() const { return emptyLabel.get(); }
  float RowHeight() const { return rowHeight; }
  // How many times a card was bound to a row, for the benchmark and the recycling checks.
  int64_t Binds() const { return binds_; }

 private:
  enum class Kind { None, Items, Sets, Production, InventoryProduct, InventoryFurniture, InventorySpecial };
  bool IsInventory() const {
    return kind_ == Kind::InventoryProduct || kind_ == Kind::InventoryFurniture ||
           kind_ == Kind::InventorySpecial;
  }
  bool SwitchTemplate(Kind kind, const char* path);
  bool Show(engine::ui::RectTransform* page, const std::shared_ptr<engine::ui::Font>& pageFont,
            const std::string& name, bool toTop, const std::string& empty);
  bool BuildList();
  Card MakeCard();
  void BindCard(Card& card, int idx);
  void BindItem(Card& card, const TMBShopData& row);
  void BindSet(Card& card, const TMBShopSetItemData& row);
  void BindProduct(Card& card, const TMBProductMetaData& product);
  void MakeProductionParts(Card& card, engine::SceneObject* o);
  // Loads the strip of a production card's costs and reads the card's row height from its layout.
  bool PrepareProduction();
  void ChooseProduct(const Card& card);
  void MakeInventoryParts(Card& card, engine::SceneObject* o);
  void BindInventoryFurniture(Card& card, const TMBInventoryViewData& row);
  void BindInventorySpecial(Card& card, const TMBInventoryViewData& row);
  void BindInventoryProduct(Card& card, const TMBInventoryViewData& row);
  void ShowTutorialHand(Card& card, bool shown);
  void SetDescription(Card& card, size_t entry, const std::string& art, const std::string& text);
  void OnClick(const Card* card);
  void OnInventoryButton(const Card* card, int button);
  void SetIcon(Card& card, const std::string& atlas, const std::string& sprite);
  void ShowSprite(Card& card, const std::shared_ptr<engine::Sprite>& sprite);
  std::shared_ptr<engine::Sprite> CatalogArt(const std::string& atlas, const std::string& name);
  void DiscardPool();
  void UnbindAll();
  int Columns() const { return kind_ == Kind::Items ? 2 : 1; }

  std::vector<Card> cards;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<engine::Sprite>> icons;
  std::map<std::string, std::function<std::shared_ptr<engine::Sprite>(const std::string&)>> atlases;
  std::set<std::string> loadingAtlases;
  std::vector<TMBShopData> items;
  std::vector<TMBShopSetItemData> sets;
  std::vector<TMBInventoryViewData> inventoryRows;
  int inventoryTab = 0;
  std::function<void(int32_t)> openSet;
  std::vector<const TMBProductMetaData*> products;
  engine::ObjectRef<TMBFurnitureFarm> recipeFarm;
  std::function<void(const TMBProductMetaData*)> selectProduct;
  int32_t productionLevel = 0;
  bool restrictProduction = false;
  bool restrictShopSelection = false;
  int32_t indicatedItem = 0;
  engine::ObjectRef<engine::SceneObject> cardPrefab;
  std::shared_ptr<engine::ObjectTemplate> recipeRequirementsPrefab;
  float recipeRowHeight = 0;
  std::string cardPath_;
  engine::ObjectRef<engine::ui::ScrollRect> scroll;
  engine::ObjectRef<engine::ui::Text> emptyLabel;
  engine::ObjectRef<engine::ui::RectTransform> viewport, content, parentPage;
  std::shared_ptr<engine::ui::Font> font;
  float rowHeight = 0;
  bool showing = false;
  Kind kind_ = Kind::None;
  int64_t binds_ = 0;
};

}  // namespace tmb
