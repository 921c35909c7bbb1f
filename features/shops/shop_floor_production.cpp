// The catalogue's production cards: one per product of a farm, with its work time (shortened by a
// boost working on the farm), its sale price, how many the player holds, and, below a strip, the
// ingredients and money it takes, each in the colour that tells whether the player has enough; a
// product above the player's level is locked and names the level it waits for.

#include <string>

#include "core/global_util.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_records.h"
#include "data/state/inventory.h"
#include "data/state/records.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/shops/shop_floor.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "world/base/tables.h"
#include "world/furniture/farm.h"
#include "world/house/house_checks.h"

namespace tmb {

using engine::SceneObject;
namespace ui = engine::ui;

namespace {

// CatalogArt takes this path and the one two lines down in full, while SetIcon is given the bare
// atlas name between them, so the two forms can't be swapped.
constexpr const char* kProductArt = "UI/Atlas/TMB_Product";
constexpr const char* kProductIcons = "TMB_ProductIcon";
constexpr const char* kProductIconArt = "UI/Atlas/Icon/TMB_ProductIcon";

// A part that the card's template lacks is null, and it is skipped here, so BindProduct can write
// its labels without asking which of them exist.
void ProductionText(ui::Text* label, const std::string& text) {
  if (label) label->set_text(text);
}

// Touches the object only when its state differs, so binding a card again doesn't switch parts off
// and on.
void ProductionShown(SceneObject* o, bool shown) {
  if (o && o->active_self() != shown) o->SetActive(shown);
}

// The path is looked up before LabelOf is called, so a template without this child gives null and
// leaves the card's field empty. The label takes no raycasts, which leaves taps to what lies
// behind it.
ui::Text* ProductionLabel(SceneObject* root, const char* path, const std::shared_ptr<ui::Font>& font) {
  if (!root || !root->FindChild(path)) return nullptr;
  ui::Text* t = frame_parts::LabelOf(root, path);
  TMBKilnUI::ApplyFont(t, font);
  t->set_raycast_target(false);
  return t;
}

ui::Image* ProductionPicture(SceneObject* root, const char* path) {
  if (!root || !root->FindChild(path)) return nullptr;
  ui::Image* i = frame_parts::ImageOf(root, path);
  i->set_raycast_target(false);
  return i;
}

// The sprite goes on before SetNativeSize, which takes its size from it. With no sprite the image
// is disabled, as an enabled one would draw a plain box.
void ProductionArt(ui::Image* image, const std::shared_ptr<engine::Sprite>& sprite) {
  if (!image) return;
  image->set_sprite(sprite);
  image->set_enabled(sprite != nullptr);
  if (sprite) image->SetNativeSize();
}

// Shutdown is asked about first, so the context isn't looked for while it is being torn down. A
// missing context, inventory or item row counts as none held.
int32_t HeldCount(int32_t itemId) {
  TMBGameContextBinder* ctx =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::Existing();
  TMBGlobalInventory* inventory = ctx ? ctx->inventory() : nullptr;
  const TMBInventoryItem* item = inventory ? inventory->GetItemUsingItemId(itemId) : nullptr;
  return item ? item->cnt : 0;
}

// The product's work time on this farm: a boost still working on it shortens it. The boost's rate is
// the item table's: a time it stretches past 32 bits is held to them, as converting it would be
// undefined.
int32_t WorkTime(const TMBFurnitureFarm& farm, const TMBProductMetaData& product) {
  // The boost changes this variable in place. On a farm without derivedProperty the product's own
  // time goes through the float and back, which is exact up to 16,777,216.
  float time = static_cast<float>(product.coolTime);
  if (farm.derivedProperty)
    farm.derivedProperty->buffContainer.ApplyLiveBuffValue(
        TMBSpecialItemBuffContainer::SPECIAL_FARM_COOLTIME_PER, time);
  return TMBWhole32(time);
}

}  // namespace

// Nothing of the new catalogue is stored until the template and the requirements strip are known
// to be there, so a false return leaves products, farm, level and callback as they were. A null
// farm is accepted and gives an empty list.
bool TMBKilnUIShopFloor::ShowProduction(ui::RectTransform* page, std::shared_ptr<ui::Font> pageFont,
                                        TMBFurnitureFarm* farm, int32_t unlockingLevel,
                                        std::function<void(const TMBProductMetaData*)> select) {
  // The order matters: PrepareProduction measures the row height on cardPrefab, so the production
  // template has to be switched in first.
  if (!SwitchTemplate(Kind::Production, ProductionCardTemplate) || !PrepareProduction()) return false;
  products = farm ? farm->products : std::vector<const TMBProductMetaData*>{};
  // CardOfProduct reads each entry without a null check and relies on this. A card's index counts
  // in the list as it stands after the removal, not in the farm's own.
  std::erase(products, nullptr);
  recipeFarm = farm;
  productionLevel = unlockingLevel;
  selectProduct = std::move(select);
  items.clear();
  sets.clear();
  indicatedItem = 0;
  return Show(page, pageFont, "ProductionCatalog", true, "");
}

// The strip is loaded once and kept; after a failed load the next call tries again. A card
// template without a LayoutElement gives height 0, and that is refused, since rows need a positive
// height.
bool TMBKilnUIShopFloor::PrepareProduction() {
  if (!recipeRequirementsPrefab)
    recipeRequirementsPrefab =
        engine::Resources::Load<engine::ObjectTemplate>(ProductionRequirementsTemplate);
  SceneObject* prototype = cardPrefab.get();
  const auto* layout = prototype ? prototype->GetComponent<ui::LayoutElement>() : nullptr;
  recipeRowHeight = layout ? layout->preferred_height() : 0;
  return recipeRequirementsPrefab && recipeRowHeight > 0;
}

// Finds the card's parts by path once and keeps them on the card, where BindProduct fills them for
// whichever product the card shows.
void TMBKilnUIShopFloor::MakeProductionParts(Card& card, SceneObject* o) {
  card.time = ProductionLabel(o, "Time", font);
  card.priceWithRequirements = o->FindChild("PriceWithRequirements");
  card.priceWithoutRequirements = o->FindChild("PriceWithoutRequirements");
  // This path holds only for a fresh card: BindProduct later moves SalePrice between the two
  // holders. The labels found under it stay valid because they move along with it.
  card.salePrice = o->FindChild("PriceWithRequirements/SalePrice");
  if (SceneObject* sale = card.salePrice.get()) {
    card.owned = ProductionLabel(sale, "Owned", font);
    card.details = ProductionLabel(sale, "Details", font);
    card.priceLabel = ProductionLabel(sale, "PriceLabel", font);
    ProductionArt(ProductionPicture(sale, "Coin"), CatalogArt(kProductArt, "Product_Money"));
  }
  card.requirements = ProductionLabel(o, "Requirements", font);
  card.lockIcon = ProductionPicture(o, "Lock");
  ProductionArt(card.lockIcon.get(), CatalogArt(kProductArt, "Shop_Lock"));
  ProductionArt(ProductionPicture(o, "Clock"), CatalogArt(kProductArt, "Product_Time"));
  if (SceneObject* strip = recipeRequirementsPrefab
                               ? recipeRequirementsPrefab->Instantiate(object().runtime(), o, false)
                               : nullptr) {
    card.recipeRequirements = strip;
    // A slot missing from the strip leaves its cost entry empty, and BindProduct passes over null
    // labels and icons.
    for (int slot = 0; slot < RecipeCostSlots; ++slot) {
      SceneObject* s = strip->FindChild("Slot" + std::to_string(slot));
      if (!s) continue;
      Card::Cost& cost = card.recipeCosts[static_cast<size_t>(slot)];
      cost.icon = ProductionPicture(s, "Icon");
      cost.label = ProductionLabel(s, "Label", font);
    }
    strip->SetActive(false);
  }
  // BindProduct picks the face's sprite and colour itself; with a transition the button would add
  // its own tint when it is made non-interactable.
  if (ui::Button* b = card.button.get()) b->set_transition(ui::Transition::kNone);
}

// A card can have shown another product before, so both the locked and the open state write every
// part that differs between them, clearing the requirement text and hiding slots as needed.
void TMBKilnUIShopFloor::BindProduct(Card& card, const TMBProductMetaData& product) {
  TMBFurnitureFarm* farm = recipeFarm.get();
  // When the farm is no longer live the card still shows the product, but with its unboosted work
  // time and without costs, as both need the farm.
  const bool live = TMBFurnitureBase::IsLive(farm);
  // 1. and 2. The work time, the name, the sale price and how many the player holds.
  ProductionText(card.time.get(),
                 TMBGlobalUtil::MakeTimeString(live ? WorkTime(*farm, product) : product.coolTime));
  ProductionText(card.title.get(), product.name);
  ProductionText(card.priceLabel.get(), TMBLocalization::Get("@ProductCost"));
  ProductionText(card.details.get(), TMBLocalizedFormat("@ExchangeMoneyCountFormat",
                                                        TMBGlobalUtil::MakeDividedCount(product.sellPrice)));
  ProductionText(card.owned.get(), TMBLocalizedFormat("@ProductOwnCount", HeldCount(product.itemId)));
  // 3. Locked above the player's level.
  const bool locked = productionLevel < product.limitLevel;
  if (ui::Button* b = card.button.get())
    if (ui::Image* face = b->image()) {
      face->set_sprite(CatalogArt(kProductArt, locked ? "Product_Box_lock" : "Product_Box_normal"));
      face->set_color(engine::Color::white());
    }
  // The level itself is enough: at productionLevel 5 a product with limitLevel 5 is open, and one
  // with limitLevel 6 shows the lock and the level text.
  if (ui::Image* lock = card.lockIcon.get()) ProductionShown(&lock->object(), locked);
  if (ui::Text* r = card.requirements.get()) {
    r->set_text(
        locked ? TMBKilnUI::ConvertColorMarkup(TMBLocalizedFormat("@LevelLimitRequired", product.limitLevel))
               : "");
    ProductionShown(&r->object(), locked);
  }
  // 4. What it costs, each in the colour of whether the player has enough.
  int used = 0;
  bool ingredient = false;
  // Takes the next free slot, so costs stand without gaps, and drops what exceeds RecipeCostSlots.
  // With ingredient1 at 0, a valid ingredient2 and a cost of 50, the ingredient lands in slot 0,
  // the money in slot 1, and slots from 2 on are hidden below.
  auto fill = [&](const std::string& text, const std::shared_ptr<engine::Sprite>& icon, bool enough) {
    if (used >= RecipeCostSlots) return;
    Card::Cost& cost = card.recipeCosts[static_cast<size_t>(used++)];
    if (ui::Text* l = cost.label.get()) {
      l->set_text(text);
      l->set_color(enough ? TMBGlobalUtil::DefaultLabelColor : TMBGlobalUtil::LimitLabelColor);
      // The label's parent is the slot, so icon and label appear together.
      ProductionShown(l->object().parent(), true);
    }
    ProductionArt(cost.icon.get(), icon);
  };
  if (!locked && live) {
    // An id of 0 means no ingredient. An id without a product row is skipped too and doesn't set
    // the flag that places the sale price.
    for (int32_t id : {product.ingredient1, product.ingredient2})
      if (const TMBProductMetaData* row = id ? world::Items().GetProductData(id) : nullptr) {
        ingredient = true;
        fill(row->name, CatalogArt(kProductIconArt, row->icon),
             house::HasEnoughIngredient(*farm, product, id));
      }
    if (product.cost > 0)
      fill(TMBLocalizedFormat("@ExchangeMoneyCountFormat", TMBGlobalUtil::MakeDividedCount(product.cost)),
           CatalogArt(kProductArt, "Product_Money"), house::HasEnoughMoney(*farm, product));
  }
  // Slots left over from a product with more costs would otherwise keep showing its ingredients.
  for (int slot = used; slot < RecipeCostSlots; ++slot)
    if (ui::Text* l = card.recipeCosts[static_cast<size_t>(slot)].label.get())
      ProductionShown(l->object().parent(), false);
  ProductionShown(card.recipeRequirements.get(), used > 0);
  // 5. The sale price stands above the strip when there is one to read.
  if (SceneObject* sale = card.salePrice.get()) {
    // The choice follows the ingredient flag, not the number of used slots: a product that takes
    // only money shows the strip but keeps its price in PriceWithoutRequirements. A locked one has
    // no strip, yet uses the other holder.
    SceneObject* holder =
        locked || ingredient ? card.priceWithRequirements.get() : card.priceWithoutRequirements.get();
    if (holder && sale->parent() != holder) sale->SetParent(holder, false);
  }
  // 6. and 7. Whether the card answers, and its picture.
  if (ui::Button* b = card.button.get())
    b->set_interactable(!locked && (!restrictProduction || card.index == 0));
  SetIcon(card, kProductIcons, product.icon);
}

// Repeats the tests that BindProduct used for the button, because the list, level or tutorial may
// have changed since the card was bound. An empty callback is skipped, as calling it would throw.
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
    // Turning vertical scrolling off doesn't end a glide already under way, which could carry the
    // first card off.
    if (restrict) s->StopMovement();
  }
  // Whether a card answers is decided in BindProduct, so the cards have to be released and bound
  // again for the new restriction to reach them.
  UnbindAll();
  // Bound again at once: the tutorial asks for the first card, and the others take no tap, this frame.
  if (showing) Layout();
}

// Null until the first product has a bound, active card, so callers must be ready to ask again.
ui::RectTransform* TMBKilnUIShopFloor::ProductionTutorialTarget() const {
  if (kind_ != Kind::Production) return nullptr;
  for (const Card& c : cards)
    if (c.index == 0 && c.rect && c.rect->object().active_self()) return c.rect.get();
  return nullptr;
}

// Searches the bound cards, not the products: a product on the list without an active card gives
// null. The pointer leads into the cards container and is good only while that is left unchanged.
const TMBKilnUIShopFloor::Card* TMBKilnUIShopFloor::CardOfProduct(int32_t itemId) const {
  if (kind_ != Kind::Production) return nullptr;
  for (const Card& c : cards)
    if (c.index >= 0 && static_cast<size_t>(c.index) < products.size() &&
        products[static_cast<size_t>(c.index)]->itemId == itemId && c.rect && c.rect->object().active_self())
      return &c;
  return nullptr;
}

}  // namespace tmb
