// The inventory's cards on the shops' catalogue: farm products with their sell price and bonus,
// furniture, themes and trees with their size, eco points and price, and special items with what
// they do and for how long.

#include <cmath>
#include <memory>
#include <string>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/records.h"
#include "data/tables/item_meta_data.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/shops/inventory_window.h"
#include "features/shops/shop_floor.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/tutorial_arrow.h"
#include "world/base/tables.h"
#include "world/house/house_checks.h"

namespace tmb {

using engine::SceneObject;
namespace ui = engine::ui;

namespace {

constexpr const char* kInventoryArt = "UI/Atlas/TMB_Inventory";

// The child is looked up before the helper is asked for its label, so a template without this part
// gives null, which the binders skip.
ui::Text* InventoryLabel(SceneObject* root, const char* path, const std::shared_ptr<ui::Font>& font) {
  if (!root || !root->FindChild(path)) return nullptr;
  ui::Text* t = frame_parts::LabelOf(root, path);
  TMBKilnUI::ApplyFont(t, font);
  return t;
}

ui::Image* InventoryPicture(SceneObject* root, const char* path) {
  return root && root->FindChild(path) ? frame_parts::ImageOf(root, path) : nullptr;
}

ui::Button* InventoryButton(SceneObject* root, const char* path) {
  return root && root->FindChild(path) ? frame_parts::ButtonOf(root, path) : nullptr;
}

void SetInventoryText(ui::Text* label, const std::string& text) {
  if (label) label->set_text(text);
}

// Acts only on a real change, so binding a row again doesn't toggle objects that are already
// right.
void ShowInventoryObject(SceneObject* o, bool shown) {
  if (o && o->active_self() != shown) o->SetActive(shown);
}

// A missing sprite turns the image off; a found one also resizes the image to the sprite's own
// size, so the authored size doesn't survive a bind.
void ShowInventoryArt(ui::Image* image, const std::shared_ptr<engine::Sprite>& sprite) {
  if (!image) return;
  image->set_sprite(sprite);
  image->set_enabled(sprite != nullptr);
  if (sprite) image->SetNativeSize();
}

struct FarmLook {
  const char* background;
  engine::Color outline;
};

// The default also serves products the table doesn't know, which come in as farm 0.
FarmLook FarmLookOf(int32_t farm) {
  switch (farm) {
    case 4000001:
      return {"Inven_Box_Farm01", {0.22f, 0.60f, 0.00f, 1}};
    case 4000002:
      return {"Inven_Box_Farm02", {0.00f, 0.45f, 0.79f, 1}};
    case 4000003:
      return {"Inven_Box_Farm03", {0.71f, 0.34f, 0.00f, 1}};
    case 4000004:
      return {"Inven_Box_Farm04", {0.77f, 0.20f, 0.01f, 1}};
    default:
      return {"Inven_Box_Farm05", {0.97f, 0.18f, 0.32f, 1}};
  }
}

// The name a cat's own appliance carries, as markup: the player's cat of that kind (a name the player
// wrote, shown as written), else the kind's name.
std::string OwnerName(const TMBCatMetaData& kind) {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  // The cat is matched by the address of its table record, so `kind` has to be the table's own
  // object and not a copy. Without a context, a container or a given name, the kind's name is
  // used, unescaped.
  if (TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr)
    for (const auto& p : cats->CatProperties())
      if (p && p->CatData() == &kind && !p->GivenName().empty()) return TMBMarkup::Escape(p->GivenName());
  return kind.name;
}

}  // namespace

// Collects the parts of one card and writes the captions that are the same for every row, so the
// binders don't touch them again. It reads kind_ to know which template it has, so the kind has to
// be set before cards are made. Parts the template lacks stay null.
void TMBKilnUIShopFloor::MakeInventoryParts(Card& card, SceneObject* o) {
  card.icon = InventoryPicture(o, "Icon");
  card.title = InventoryLabel(o, "Title", font);
  card.inventoryCount = InventoryLabel(o, "Count", font);
  if (kind_ == Kind::InventoryProduct) {
    card.details = InventoryLabel(o, "Desc/Details", font);
    card.productBackground = InventoryPicture(o, "Background");
    card.productBonusIcon = InventoryPicture(o, "Desc/BonusIcon");
    card.productBonus = InventoryLabel(o, "Desc/Bonus", font);
    SetInventoryText(InventoryLabel(o, "Desc/PricePrefix", font),
                     TMBLocalization::Get("@Inventory_SellPricePrefix"));
    SetInventoryText(InventoryLabel(o, "SellBtn/Label", font), TMBLocalization::Get("@BtnText_Sell"));
    card.sell = InventoryButton(o, "SellBtn");
    // A product card has no separate action: its sell button is also the card's main button.
    card.button = card.sell;
  } else {
    if (ui::Image* i = card.icon.get())
      card.authoredIconPosition = ui::RectTransform::Of(i->object())->anchored_position();
    // The order of the children is the entry number that SetDescription takes, so reordering them
    // in the template moves the texts.
    if (SceneObject* desc = o->FindChild("Desc"))
      for (SceneObject* entry : desc->children()) {
        card.inventoryDescriptions.push_back(ui::RectTransform::Of(*entry));
        InventoryLabel(entry, "Label", font);
      }
    if (kind_ == Kind::InventorySpecial) {
      card.action = InventoryButton(o, "UseBtn");
      SetInventoryText(InventoryLabel(o, "UseBtn/Label", font), TMBLocalization::Get("@BtnText_Use"));
    } else {
      card.sell = InventoryButton(o, "Control/SellBtn");
      card.action = InventoryButton(o, "Control/DeployBtn");
      SetInventoryText(InventoryLabel(o, "Control/SellBtn/Label", font),
                       TMBLocalization::Get("@BtnText_Sell"));
      SetInventoryText(InventoryLabel(o, "Control/DeployBtn/Label", font),
                       TMBLocalization::Get("@BtnText_Deploy"));
    }
  }
  if (ui::Image* i = card.icon.get()) card.shopIconScale = i->transform().local_scale().x;
}

// The hand is made the first time a card needs it and afterwards only shown or hidden. Binders
// call this for every row, because a recycled card may still show the hand of its previous one.
void TMBKilnUIShopFloor::ShowTutorialHand(Card& card, bool shown) {
  if (!shown && !card.tutorialPointer) return;
  if (!card.tutorialPointer && card.rect) {
    ui::RectTransform* hand = TMBKilnUI::Rect(&card.rect->object(), "TutorialPointer", {0, 0}, {80, 80});
    card.tutorialPointer = TMBKilnUITutorialArrow::AttachHand(hand);
  }
  if (ui::Image* hand = card.tutorialPointer.get()) ShowInventoryObject(&hand->object(), shown);
}

void TMBKilnUIShopFloor::SetDescription(Card& card, size_t entry, const std::string& art,
                                        const std::string& text) {
  // Entries past the end are dropped, so callers can go on counting lines that a template has no
  // place for.
  if (entry >= card.inventoryDescriptions.size()) return;
  ui::RectTransform* r = card.inventoryDescriptions[entry].get();
  if (!r) return;
  ShowInventoryObject(&r->object(), true);
  if (r->object().FindChild("Icon"))
    ShowInventoryArt(frame_parts::ImageOf(&r->object(), "Icon"), CatalogArt(kInventoryArt, art));
  if (r->object().FindChild("Label")) SetInventoryText(frame_parts::LabelOf(&r->object(), "Label"), text);
}

void TMBKilnUIShopFloor::BindInventoryFurniture(Card& card, const TMBInventoryViewData& row) {
  const TMBGlobalItemMetaData& table = world::Items();
  const TMBItemMetaDataBase* item = table.GetData(row.itemId);
  SetInventoryText(card.title.get(), item ? item->name : "");
  SetInventoryText(card.inventoryCount.get(), "x" + std::to_string(row.cnt));
  SetIcon(card, TMBGlobalAtlasContainer::GetItemAtlasName(row.itemId), item ? item->icon : "");
  // An indicatedItem of 0 means that nothing is pointed at, so a row with id 0 gets no hand
  // either.
  ShowTutorialHand(card, row.itemId == indicatedItem && indicatedItem != 0);
  // All entries are hidden first; the card may come from a row with more lines, and SetDescription
  // shows again only those this row fills.
  for (auto& d : card.inventoryDescriptions)
    if (ui::RectTransform* r = d.get()) ShowInventoryObject(&r->object(), false);
  // Counts the lines asked for. Each one takes the next free entry, so a row without a size starts
  // with its eco points and leaves no gap.
  size_t used = 0;
  auto size = [&](int32_t s) {
    SetDescription(card, used++, "Inven_Size", std::to_string(s) + TMBLocalization::Get("@FurnitureSize"));
  };
  auto eco = [&](int32_t points) {
    SetDescription(card, used++, "Inven_Eco", TMBLocalizedFormat("@EcoPointFormat", points));
  };
  int32_t sellPrice = 0;
  // Kept apart from the price: a decoration with a price of 0 still gets its money line, while its
  // sell button is hidden.
  bool money = false;
  const ItemType kind = TMBGlobalItemMetaData::GetItemType(row.itemId);
  if (const TMBApplianceMetaData* a =
          kind == ITEM_TYPE_APPLIANCE ? table.GetApplianceData(row.itemId) : nullptr) {
    size(a->size);
    // Looks for the cat whose hobby appliance this is and names its owner in a second line. The
    // search stops at the first match, so an appliance gets at most one such line.
    for (const TMBItemMetaDataBase* c : table.GetCollection(ITEM_TYPE_CAT)) {
      const auto* cat = dynamic_cast<const TMBCatMetaData*>(c);
      if (!cat || cat->hobbyAppliance != row.itemId) continue;
      SetDescription(card, used++, "Inven_Eco",
                     TMBLocalizedFormat("@Inventory_PrivateAppliance", OwnerName(*cat)));
      break;
    }
  } else if (const TMBDecorationMetaData* d =
                 kind == ITEM_TYPE_DECORATION ? table.GetDecorationData(row.itemId) : nullptr) {
    size(d->size);
    eco(d->decoPoint);
    sellPrice = d->sellPrice;
    money = true;
  } else if (const TMBRoomThemeMetaData* t =
                 kind == ITEM_TYPE_ROOM ? table.GetRoomThemeData(row.itemId) : nullptr) {
    eco(t->deco_point);
    sellPrice = t->sell_price;
    money = true;
  } else if (const TMBTreeMetaData* tr = kind == ITEM_TYPE_TREE ? table.GetTreeData(row.itemId) : nullptr) {
    eco(tr->deco_point);
    sellPrice = tr->sell_price;
    money = true;
  } else if (const TMBDesireMetaData* ds =
                 kind == ITEM_TYPE_DESIRE ? table.GetDesireData(row.itemId) : nullptr) {
    // Like an appliance, this kind sets no sell price, so its card has no money line and no sell
    // button.
    size(ds->size);
  }
  if (money)
    SetDescription(card, used++, "Inven_Money",
                   TMBGlobalUtil::MakeDividedCount(sellPrice) + TMBLocalization::Get("@CurrencyCode"));
  // Heights by the number of lines shown, one row per count. A decoration has size, eco and money
  // and uses 0, -31 and -62; a theme has eco and money and uses -10 and -50; a lone size line
  // stands at -25.
  static constexpr float kPlaces[3][3] = {{-25, 0, 0}, {-10, -50, 0}, {0, -31, -62}};
  const size_t shown = std::min<size_t>(used, 3);
  // With no lines the loop doesn't run, which matters because shown - 1 would wrap around as an
  // index. The x position stays as authored.
  for (size_t i = 0; i < shown && i < card.inventoryDescriptions.size(); ++i)
    if (ui::RectTransform* r = card.inventoryDescriptions[i].get())
      r->set_anchored_position({r->anchored_position().x, kPlaces[shown - 1][i]});
  // The price is still 0 here for appliances, desires and unknown items, so this hides their sell
  // button.
  if (ui::Button* b = card.sell.get()) ShowInventoryObject(&b->object(), sellPrice > 0);
  if (ui::Button* b = card.action.get())
    ShowInventoryObject(&b->object(), item && TMBGlobalItemMetaData::IsDeployAvailable(row.itemId));
}

void TMBKilnUIShopFloor::BindInventorySpecial(Card& card, const TMBInventoryViewData& row) {
  const TMBSpecialItemMetaData* item = world::Items().GetSpecialItemData(row.itemId);
  SetInventoryText(card.title.get(), item ? item->name : "");
  SetInventoryText(card.inventoryCount.get(), "x" + std::to_string(row.cnt));
  SetIcon(card, TMBGlobalAtlasContainer::GetItemAtlasName(row.itemId), item ? item->icon : "");
  ShowTutorialHand(card, row.itemId == indicatedItem && indicatedItem != 0);
  // The lines of the previous row have to go before the early return below, or an unknown item
  // would keep them.
  for (auto& d : card.inventoryDescriptions)
    if (ui::RectTransform* r = d.get()) ShowInventoryObject(&r->object(), false);
  // Set ahead of the null check, so that the button of a recycled card is decided for unknown
  // items too.
  if (ui::Button* b = card.action.get())
    ShowInventoryObject(&b->object(), TMBUIInventorySpecial::CanUse(item));
  if (!item) return;
  const std::string value = TMBFormat("{0}", static_cast<double>(item->value));
  // Entry 0 tells the effect and entry 1 the duration. A type without a text here leaves entry 0
  // hidden, and the duration doesn't move up.
  switch (item->type) {
    case SPECIAL_XMAS_BOX_SCISSORS:
      SetDescription(card, 0, "Inven_LuckyCat", TMBLocalization::Get("@SpecialItem_Desc_XMasGift"));
      break;
    case SPECIAL_FARM_COOLTIME_PER:
      SetDescription(card, 0, "Special_Time", TMBLocalizedFormat("@SpecialItem_Desc_FarmCoolTimePer", value));
      break;
    case SPECIAL_CAT_EXP_PER:
      SetDescription(card, 0, "Special_ExpCat", TMBLocalizedFormat("@SpecialItem_Desc_CatExpPer", value));
      break;
    default:
      break;
  }
  // Writes the label directly and not through SetDescription, so the entry keeps the icon it was
  // authored with. A period below 1 shows no duration.
  if (item->period >= 1 && card.inventoryDescriptions.size() > 1)
    if (ui::RectTransform* r = card.inventoryDescriptions[1].get()) {
      ShowInventoryObject(&r->object(), true);
      if (r->object().FindChild("Label"))
        SetInventoryText(frame_parts::LabelOf(&r->object(), "Label"),
                         TMBLocalizedFormat("@SpecialItem_InventoryPeriodFormat",
                                            TMBGlobalUtil::MakeTimeString(item->period)));
    }
}

void TMBKilnUIShopFloor::BindInventoryProduct(Card& card, const TMBInventoryViewData& row) {
  const TMBProductMetaData* product = world::Items().GetProductData(row.itemId);
  // An unknown product shows its id as the title, so the row can still be told apart.
  SetInventoryText(card.title.get(), product ? product->name : std::to_string(row.itemId));
  SetInventoryText(card.inventoryCount.get(), "x" + std::to_string(row.cnt));
  // The button stays visible but dead when the product is unknown or none are left.
  if (ui::Button* b = card.sell.get()) b->set_interactable(product && row.cnt > 0);
  ShowTutorialHand(card, row.itemId == indicatedItem && indicatedItem != 0);
  const FarmLook look = FarmLookOf(product ? product->farm : 0);
  ShowInventoryArt(card.productBackground.get(), CatalogArt(kInventoryArt, look.background));
  // ShowInventoryArt turns the image off when the sprite is missing; the background has to stay on
  // in that case too.
  if (ui::Image* bg = card.productBackground.get()) bg->set_enabled(true);
  TMBKilnUI::ApplyTextOutline(card.inventoryCount.get(), look.outline, 0.18f);
  // A bonus counts only with a positive amount and one of these three types. The choice of icon
  // below relies on it: whatever is neither bell nor cash must be experience.
  const bool bonus =
      product && product->sellBonus > 0 &&
      (product->sellBonusType == SELL_BONUS_TYPE_BELL || product->sellBonusType == SELL_BONUS_TYPE_CASH ||
       product->sellBonusType == SELL_BONUS_TYPE_EXP);
  if (ui::Image* i = card.productBonusIcon.get()) {
    ShowInventoryObject(&i->object(), bonus);
    if (bonus)
      ShowInventoryArt(
          i, CatalogArt(kInventoryArt, product->sellBonusType == SELL_BONUS_TYPE_BELL   ? "Bell_small"
                                       : product->sellBonusType == SELL_BONUS_TYPE_CASH ? "Gem_small"
                                                                                        : "Exp_small"));
  }
  if (ui::Text* t = card.productBonus.get()) {
    ShowInventoryObject(&t->object(), bonus);
    if (bonus) t->set_text(std::to_string(product->sellBonus));
  }
  // A recycled card still holds the price and icon of its last product, so both are emptied before
  // leaving.
  if (!product) {
    SetInventoryText(card.details.get(), "");
    SetIcon(card, "", "");
    return;
  }
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  // The card shows the price that ProductSalePrice works out with the cats' skills, not the bare
  // table price. Without a context it is asked with no skills.
  const int32_t price = house::ProductSalePrice(product->sellPrice, ctx ? ctx->catSkillContainer() : nullptr);
  SetInventoryText(card.details.get(), TMBLocalizedFormat("@ExchangeMoneyCountFormat", price));
  // Products name their atlas directly, while the other inventory cards derive it from the item
  // id.
  SetIcon(card, "TMB_ProductIcon", product->icon);
}

void TMBKilnUIShopFloor::OnInventoryButton(const Card* card, int button) {
  // The row is looked up at the moment of the click, because a card is bound to different rows
  // while the list scrolls. A card without a row does nothing.
  const TMBInventoryViewData* row = card ? RowOf(*card) : nullptr;
  if (!row) return;
  // Button 0 sells on every kind of card; any other number is the action button. The sale event
  // carries its own copy of the row, so its receivers don't depend on the floor's list staying
  // unchanged.
  if (button == 0) {
    // The sell button of products, furniture, themes and trees.
    if (TMBGlobalEventRouter* r = GlobalRouter())
      r->evt_UIOpenItemSell.Fire(std::make_shared<TMBInventoryViewData>(*row));
  } else if (kind_ == Kind::InventorySpecial) {
    TMBUIInventorySpecial::Use(row);
  } else {
    // Product cards are given no action button, so this is reached for furniture, themes and
    // trees.
    TMBUIInventoryFurniture::ReturnToRoom(row);
  }
}

}  // namespace tmb
