// The catalogue's production cards: one per product of a farm, with its price, its work time, the
// ingredients it takes and how many the player holds, locked below the product's level.

#include <string>

#include "core/global_util.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/shops/shop_floor.h"
#include "ui/windows/native_atlas.h"
#include "world/base/tables.h"
#include "world/furniture/farm.h"

namespace tmb {

namespace ui = engine::ui;

namespace {

constexpr const char* kProductionArt = "UI/Atlas/TMB_Shop";
constexpr const char* kProductionIcons = "TMB_ProductIcon";

void ProductionText(ui::Text* label, const std::string& text) {
  if (label) label->set_text(text);
}

void ProductionShown(engine::SceneObject* o, bool shown) {
  if (o && o->active_self() != shown) o->SetActive(shown);
}

int32_t HeldCount(int32_t itemId) {
  TMBGameContextBinder* ctx =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::Existing();
  TMBGlobalInventory* inventory = ctx ? ctx->inventory() : nullptr;
  const TMBInventoryItem* item = inventory ? inventory->GetItemUsingItemId(itemId) : nullptr;
  return item ? item->cnt : 0;
}

}  // namespace

bool TMBKilnUIShopFloor::ShowProduction(ui::RectTransform* page, std::shared_ptr<ui::Font> pageFont,
                                        TMBFurnitureFarm* farm, int32_t unlockingLevel,
                                        std::function<void(const TMBProductMetaData*)> select) {
  if (!SwitchTemplate(Kind::Production, ShopCardTemplate)) return false;
  products = farm ? farm->products : std::vector<const TMBProductMetaData*>{};
  std::erase(products, nullptr);
  productionLevel = unlockingLevel;
  selectProduct = std::move(select);
  items.clear();
  sets.clear();
  indicatedItem = 0;
  return Show(page, pageFont, "ProductCatalog", true, "");
}

void TMBKilnUIShopFloor::BindProduct(Card& card, const TMBProductMetaData& product) {
  const bool locked = productionLevel < product.limitLevel;
  const bool gems = product.costType == COST_TYPE_CASH;
  if (locked)
    ProductionText(card.time.get(), "<color=#E12C4F>Lv." + std::to_string(product.limitLevel) + "</color>");
  else
    ProductionText(card.time.get(), TMBGlobalUtil::MakeDividedCount(product.cost) +
                                        TMBLocalization::Get(gems ? "@CashCurrencyCode" : "@CurrencyCode"));
  if (ui::Image* cost = card.costIcon.get()) {
    auto sprite = CatalogArt(kProductionArt, locked ? "Shop_Lock" : gems ? "Shop_Gem" : "Inte_Money");
    cost->set_sprite(sprite);
    cost->set_enabled(sprite != nullptr);
    if (sprite) cost->SetNativeSize();
  }
  // The work time, then what it takes besides the price.
  std::string details = TMBGlobalUtil::MakeTimeString(product.coolTime);
  for (int32_t ingredient : {product.ingredient1, product.ingredient2})
    if (const TMBProductMetaData* row = ingredient ? world::Items().GetProductData(ingredient) : nullptr)
      details += " · " + row->name;
  ProductionText(card.details.get(), details);
  ProductionText(card.owned.get(), TMBLocalizedFormat("@ProductList_Owned", HeldCount(product.itemId)));
  for (ui::Image* hidden : {card.sizeIcon.get(), card.ecoIcon.get()})
    if (hidden) hidden->set_enabled(false);
  ProductionShown(card.shopOwned.get(), false);
  ProductionShown(card.shopNew.get(), false);
  ProductionShown(card.shopDeadlinePlate.get(), false);
  if (ui::Text* end = card.shopDeadline.get()) ProductionShown(&end->object(), false);
  ProductionText(card.title.get(), product.name);
  if (ui::Image* i = card.icon.get())
    i->transform().set_local_scale({card.shopIconScale, card.shopIconScale, 1});
  if (ui::Button* b = card.button.get())
    b->set_interactable(!locked && (!restrictProduction || card.index == 0));
  SetIcon(card, kProductionIcons, product.icon);
}

void TMBKilnUIShopFloor::ChooseProduct(const Card& card) {
  if (card.index < 0 || static_cast<size_t>(card.index) >= products.size()) return;
  if (restrictProduction && card.index != 0) return;
  const TMBProductMetaData* product = products[static_cast<size_t>(card.index)];
  if (product && productionLevel >= product->limitLevel && selectProduct) selectProduct(product);
}

void TMBKilnUIShopFloor::SetProductionTutorial(bool restrict) {
  if (restrictProduction == restrict) return;
  restrictProduction = restrict;
  if (ui::ScrollRect* s = scroll.get()) {
    s->set_vertical(!restrict);
    if (restrict) s->StopMovement();
  }
  UnbindAll();
  // Bound again at once: the tutorial asks for the first card, and the others take no tap, this frame.
  if (showing) Layout();
}

ui::RectTransform* TMBKilnUIShopFloor::ProductionTutorialTarget() const {
  if (kind_ != Kind::Production) return nullptr;
  for (const Card& c : cards)
    if (c.index == 0 && c.rect && c.rect->object().active_self()) return c.rect.get();
  return nullptr;
}

const TMBKilnUIShopFloor::Card* TMBKilnUIShopFloor::CardOfProduct(int32_t itemId) const {
  if (kind_ != Kind::Production) return nullptr;
  for (const Card& c : cards)
    if (c.index >= 0 && static_cast<size_t>(c.index) < products.size() &&
        products[static_cast<size_t>(c.index)]->itemId == itemId && c.rect && c.rect->object().active_self())
      return &c;
  return nullptr;
}

}  // namespace tmb
