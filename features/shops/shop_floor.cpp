/*
 * Shows shop items, shop sets, inventory rows or production recipes as a scrolling list drawn by a
 * small pool of reused cards. Each way of showing picks the card template for its kind, stores its
 * rows and hands over to a common step that attaches the list to the page, unbinds the cards and
 * lays them out. While the list is showing, each update lays it out again from the scroll position
 * and fills a card only when its row index has changed. A change of data or restriction therefore
 * has to unbind the cards, or they keep their old content. Icons come from a cache shared by the
 * cards, and ones whose atlas is still loading are filled in when it arrives.
 */
#include "features/shops/shop_floor.h"

#include <algorithm>
#include <cmath>

#include "core/atlas_container.h"
#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/shop_tables.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/shops/inventory_window.h"
#include "features/shops/shop_tabs.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "world/base/tables.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

namespace {

constexpr const char* kShopArt = "UI/Atlas/TMB_Shop";

// A null label is accepted, because Label returns null for a path the template lacks and the
// binders pass its result straight on.
void SetText(ui::Text* label, const std::string& text) {
  if (label) label->set_text(text);
}

// Touches the object only on a real change. Layout calls this for each card on each update, so
// most calls should cost no more than the comparison.
void SetShown(SceneObject* o, bool shown) {
  if (o && o->active_self() != shown) o->SetActive(shown);
}

// The path is looked up first, so a template without that child yields null instead of reaching
// LabelOf.
ui::Text* Label(SceneObject* root, const char* path, const std::shared_ptr<ui::Font>& font) {
  if (!root || !root->FindChild(path)) return nullptr;
  ui::Text* t = frame_parts::LabelOf(root, path);
  TMBKilnUI::ApplyFont(t, font);
  return t;
}

ui::Image* Picture(SceneObject* root, const char* path) {
  return root && root->FindChild(path) ? frame_parts::ImageOf(root, path) : nullptr;
}

// A shop icon shows only with its sprite, at the sprite's own size.
void ShowArt(ui::Image* image, const std::shared_ptr<engine::Sprite>& sprite) {
  if (!image) return;
  image->set_sprite(sprite);
  image->set_enabled(sprite != nullptr);
  if (sprite) image->SetNativeSize();
}

// Turns table ticks into seconds since the Unix epoch: a time 90 * kTicksPerSecond ticks after the
// epoch gives 90.
TMBDateTime CivilOf(const TMBTableDateTime& t) {
  return TMBDateTime::FromCivilSeconds((t.ticks - TMBTableDateTime::kUnixEpochTicks) /
                                       TMBTableDateTime::kTicksPerSecond);
}

// Without a user the level is 0, so goods that need level 1 or more appear locked.
int32_t PlayerLevel() {
  TMBGlobalUserInfo* user = GlobalUserInfo();
  return user ? user->MyInfo.Level() : 0;
}

}  // namespace

void TMBKilnUIShopFloor::OnDestroy() {
  // The floor owns its sprites; the pool and the list go with the window's object.
  icons.clear();
  atlases.clear();
}

// Rows, cards and scroll position are kept. Clearing the flag stops Update from laying out, and
// the next Show brings the same list back.
void TMBKilnUIShopFloor::Hide() {
  showing = false;
  if (ui::RectTransform* v = viewport.get()) SetShown(&v->object(), false);
}

// Destroys the cards together with the prototype they were copied from, since cards of one
// template cannot show another kind. The next Layout fills the pool again from the new prototype.
void TMBKilnUIShopFloor::DiscardPool() {
  for (Card& c : cards)
    if (ui::RectTransform* r = c.rect.get()) r->object().Destroy();
  cards.clear();
  if (SceneObject* p = cardPrefab.get()) p->Destroy();
  cardPrefab.reset();
  cardPath_.clear();
}

// No row has index -1, so the next Layout binds each active card again. Until then OnClick ignores
// the card. The objects themselves stay in the pool.
void TMBKilnUIShopFloor::UnbindAll() {
  for (Card& c : cards) c.index = -1;
}

// The pool survives as long as the kind stays the same. An existing prototype is kept whatever
// path is passed, so a kind must keep to one template. After a failed load the prototype is empty,
// and the next call tries again.
bool TMBKilnUIShopFloor::SwitchTemplate(Kind kind, const char* path) {
  if (kind_ != kind) DiscardPool();
  kind_ = kind;
  if (cardPrefab) return true;
  SceneObject* prototype = engine::ObjectTemplate::Instantiate(path, &object(), false);
  if (!prototype) return false;
  // The prototype serves only as a source for copies and for its measures. It stays hidden, and
  // MakeCard activates each copy.
  prototype->SetActive(false);
  cardPrefab = prototype;
  cardPath_ = path;
  return true;
}

// The template is switched before the rows are taken, because Show lays out at once and needs both
// a prototype and rows of the matching kind.
bool TMBKilnUIShopFloor::ShowShop(ui::RectTransform* page, std::shared_ptr<ui::Font> pageFont,
                                  std::vector<TMBShopData> data) {
  if (!SwitchTemplate(Kind::Items, ShopCardTemplate)) return false;
  items = std::move(data);
  sets.clear();
  indicatedItem = 0;
  return Show(page, pageFont, "ShopCatalog", true, "");
}

bool TMBKilnUIShopFloor::ShowShopSets(ui::RectTransform* page, std::shared_ptr<ui::Font> pageFont,
                                      std::vector<TMBShopSetItemData> data,
                                      std::function<void(int32_t)> select) {
  if (!SwitchTemplate(Kind::Sets, SetCardTemplate)) return false;
  // Read before the vector is moved from, since its state afterwards cannot be relied on.
  const bool none = data.empty();
  sets = std::move(data);
  items.clear();
  openSet = std::move(select);
  indicatedItem = 0;
  return Show(page, pageFont, "ShopSets", true, none ? NoSetsText : "");
}

bool TMBKilnUIShopFloor::ShowInventory(ui::RectTransform* page, std::shared_ptr<ui::Font> pageFont,
                                       std::vector<TMBInventoryViewData> data, int tab, bool reset) {
  // Tab 0 takes the product cards, tab 3 the special ones and every other tab the furniture ones.
  // Moving between two furniture tabs therefore reuses the same pool.
  const Kind kind = tab == 0   ? Kind::InventoryProduct
                    : tab == 3 ? Kind::InventorySpecial
                               : Kind::InventoryFurniture;
  const char* path = kind == Kind::InventoryProduct   ? InventoryProductTemplate
                     : kind == Kind::InventorySpecial ? InventorySpecialTemplate
                                                      : InventoryFurnitureTemplate;
  if (!SwitchTemplate(kind, path)) return false;
  inventoryRows = std::move(data);
  inventoryTab = tab;
  items.clear();
  sets.clear();
  // Without a reset the marked item is kept, and Show leaves the scroll position where it was, so
  // a refresh does not throw the player back to the top.
  if (reset) indicatedItem = 0;
  return Show(page, pageFont, "InventoryCatalog", reset, "");
}

// Builds the list once, with the scroll reference serving as the built mark. It reads parentPage
// and font, so Show must store both before calling.
bool TMBKilnUIShopFloor::BuildList() {
  if (scroll) return true;
  ui::RectTransform* page = parentPage.get();
  SceneObject* list =
      page ? engine::ObjectTemplate::Instantiate(ListTemplate, &page->object(), false) : nullptr;
  if (!list) return false;
  ui::RectTransform* rect = ui::RectTransform::Of(*list);
  TMBKilnUI::Stretch(rect);
  ui::ScrollRect* s = TMBKilnUI::VerticalList(rect);
  if (!s) return false;
  scroll = s;
  viewport = rect;
  content = s->content();
  TMBKilnUI::BindListFades(s);
  emptyLabel = Label(list, "Empty", font);
  return true;
}

bool TMBKilnUIShopFloor::Show(ui::RectTransform* page, const std::shared_ptr<ui::Font>& pageFont,
                              const std::string& name, bool toTop, const std::string& empty) {
  parentPage = page;
  font = pageFont;
  if (!BuildList()) return false;
  ui::RectTransform* v = viewport.get();
  // One list serves several pages: it moves under the page that asks for it instead of being built
  // again.
  if (page && v->object().parent() != &page->object()) v->object().SetParent(&page->object(), false);
  showing = true;
  v->object().set_name(name);
  SetShown(&v->object(), true);
  // A tutorial's restriction outlives the list's showing: the list shown again still stands still.
  scroll->set_vertical(!restrictShopSelection && !restrictProduction);
  if (toTop) content->set_anchored_position({0, 0});
  if (ui::Text* e = emptyLabel.get()) {
    e->set_text(empty);
    SetShown(&e->object(), !empty.empty());
  }
  // The same index may now stand for another row. Without this a card at index 3 would go on
  // showing the previous list's row 3.
  UnbindAll();
  Layout();
  return true;
}

// The count for the vector that the current kind uses. Every bounds check on a card's index relies
// on it, so a new kind must be added here as well as in BindCard.
int TMBKilnUIShopFloor::ItemCount() const {
  if (kind_ == Kind::Production) return static_cast<int>(products.size());
  return kind_ == Kind::Sets    ? static_cast<int>(sets.size())
         : kind_ == Kind::Items ? static_cast<int>(items.size())
         : IsInventory()        ? static_cast<int>(inventoryRows.size())
                                : 0;
}

void TMBKilnUIShopFloor::Update() {
  if (showing) Layout();
}

void TMBKilnUIShopFloor::Layout() {
  ui::RectTransform* v = viewport.get();
  ui::RectTransform* c = content.get();
  SceneObject* prototype = cardPrefab.get();
  if (!showing || !v || !c || !prototype) return;
  const float W = v->size().x, H = v->size().y;
  // A page without a size yet is skipped, and the next update tries again. Together with the
  // height checks below, this keeps the divisions away from zero.
  if (W < 1 || H < 1) return;
  ui::RectTransform* t = ui::RectTransform::Of(*prototype);
  const Vector2 templateSize = t->size_delta();
  if (templateSize.y < 1) return;
  const int columns = Columns();
  const int rows = ItemCount();
  // Inventory cards shrink to a narrow page, never grow.
  const bool inventory = IsInventory();
  const bool production = kind_ == Kind::Production;
  // A template 400 wide on a page 300 wide gives 0.75, and a card height of 200 then takes lines
  // of 150.
  const float scale = inventory && templateSize.x >= 1 ? std::min(1.0f, W / templateSize.x) : 1.0f;
  rowHeight = production ? recipeRowHeight : templateSize.y * scale;
  if (rowHeight < 1) return;
  // Rounded up, so a partly filled last line counts: 7 rows in 2 columns make 4 lines. The content
  // is never lower than the view.
  const int lines = (rows + columns - 1) / columns;
  c->set_size_delta({c->size_delta().x, std::max(H, rowHeight * static_cast<float>(lines))});
  const int poolSize = std::min(rows, (static_cast<int>(std::ceil(H / rowHeight)) + 2) * columns);
  while (static_cast<int>(cards.size()) < poolSize) cards.push_back(MakeCard());
  // Pulling the list above its top makes the scroll offset negative, and the maximum holds the
  // first index at 0. Multiplying by the columns keeps the first card at the start of a line.
  const int first =
      std::max(0, static_cast<int>(std::floor(c->anchored_position().y / rowHeight)) - 1) * columns;
  // Inventory columns share the page's full width. Other cards keep the template's width and the
  // remainder is split into two margins: 2 columns of 300 on a page of 700 leave 50 a side and put
  // the centres at -150 and 150.
  const float columnWidth = inventory ? W / static_cast<float>(columns) : templateSize.x;
  const float margin = (W - columnWidth * static_cast<float>(columns)) / 2;
  for (int k = 0; k < static_cast<int>(cards.size()); ++k) {
    Card& card = cards[static_cast<size_t>(k)];
    ui::RectTransform* r = card.rect.get();
    if (!r) continue;
    const int idx = first + k;
    // The pool does not shrink here, so surplus cards are hidden. They keep their last index,
    // which is why lookups by item or set also check that the card is active.
    const bool active = k < poolSize && idx < rows;
    SetShown(&r->object(), active);
    if (!active) continue;
    const float x = margin + columnWidth * (static_cast<float>(idx % columns) + 0.5f) - W / 2;
    const float half = production ? templateSize.y / 2 : rowHeight / 2;
    const float y = -rowHeight * static_cast<float>(idx / columns) - half;
    if (inventory) {
      r->set_anchored_position({x, y});
      r->transform().set_local_scale({scale, scale, 1});
    } else {
      // The prototype's own offset is added, so a shift set in the template carries over to each
      // copy. Inventory cards sit exactly on the grid.
      r->set_anchored_position(Vector2{x, y} + t->anchored_position());
    }
    // Binding is the costly step and is skipped for a card whose index is unchanged. When the
    // first index moves, all active cards get new rows.
    if (card.index != idx) BindCard(card, idx);
  }
}

// Copies the prototype and looks up the parts its binder will fill. It sets no row data: the new
// card has to be bound afterwards, which Layout does in the same pass.
TMBKilnUIShopFloor::Card TMBKilnUIShopFloor::MakeCard() {
  Card card;
  SceneObject* o = object().runtime().Instantiate(*cardPrefab, &content->object());
  o->SetActive(true);
  ui::RectTransform* r = ui::RectTransform::Of(*o);
  // Anchored at the top centre with a central pivot, because Layout computes positions from that
  // point.
  r->set_anchors({0.5f, 1}, {0.5f, 1});
  r->set_pivot({0.5f, 0.5f});
  card.rect = r;
  const bool setCard = kind_ == Kind::Sets;
  // The place this card takes once the caller appends it. Listeners keep the number and not a
  // pointer, since the vector may move its cards as it grows.
  const size_t at = cards.size();
  engine::ObjectRef<TMBKilnUIShopFloor> self(this);
  if (IsInventory()) {
    MakeInventoryParts(card, o);
    auto bind = [self, at](ui::Button* b, int which) {
      if (b)
        b->on_click().AddListener([self, at, which] {
          TMBKilnUIShopFloor* f = self.get();
          if (f && at < f->cards.size()) f->OnInventoryButton(&f->cards[at], which);
        });
    };
    // The number tells OnInventoryButton which button was pressed: 0 for sell, 1 for action.
    bind(card.sell.get(), 0);
    bind(card.action.get(), 1);
    return card;
  }
  // The clickable part depends on the template: a production card answers as a whole, a set
  // through its ViewDetail button and an item through its background.
  const bool production = kind_ == Kind::Production;
  card.button = production ? frame_parts::ButtonOf(o, "")
                           : frame_parts::ButtonOf(o, setCard ? "ViewDetail" : "Background");
  card.icon = Picture(o, "Icon");
  if (ui::Image* i = card.icon.get()) {
    // Position and scale are taken from the fresh copy. Later binds start from these values, so
    // changes made for one row do not build up on the next.
    card.authoredIconPosition = ui::RectTransform::Of(i->object())->anchored_position();
    card.shopIconScale = i->transform().local_scale().x;
  }
  // The tutorial's pointer stands on a product's picture, the thing the player is asked to choose.
  if (kind_ == Kind::Production && !o->FindChild(ProductionTutorialTargetName))
    ui::RectTransform::Create(ProductionTutorialTargetName, o)
        ->set_anchored_position(card.authoredIconPosition);
  if (setCard)
    if (ui::Text* l = Label(o, "ViewDetail/Label", font)) l->set_text("자세히 보기");
  card.title = Label(o, "Title", font);
  if (production) {
    MakeProductionParts(card, o);
  } else {
    card.details = Label(o, "Details", font);
  }
  card.shopNew = o->FindChild("New");
  card.shopDeadlinePlate = o->FindChild("EndTimePlate");
  card.shopDeadline = Label(o, "EndTime", font);
  // Two fields hold something other than their names say: time is the price label and owned is the
  // eco label. The mark for goods already owned is shopOwned.
  if (!setCard && !production) {
    card.time = Label(o, "Price", font);
    card.owned = Label(o, "Eco", font);
    card.costIcon = Picture(o, "Currency");
    card.sizeIcon = Picture(o, "SizeIcon");
    card.ecoIcon = Picture(o, "EcoIcon");
    card.shopOwned = o->FindChild("OwnMark");
  }
  // The card asks at the click which row it stands for: cards are rebound while scrolling.
  if (ui::Button* b = card.button.get())
    b->on_click().AddListener([self, at] {
      TMBKilnUIShopFloor* f = self.get();
      if (f && at < f->cards.size()) f->OnClick(&f->cards[at]);
    });
  return card;
}

// The index must lie below ItemCount, which Layout ensures, because the rows are read without a
// check. It is stored first, so the card already answers for the new row.
void TMBKilnUIShopFloor::BindCard(Card& card, int idx) {
  card.index = idx;
  ++binds_;
  switch (kind_) {
    case Kind::Production:
      BindProduct(card, *products[static_cast<size_t>(idx)]);
      break;
    case Kind::Sets:
      BindSet(card, sets[static_cast<size_t>(idx)]);
      break;
    case Kind::InventoryProduct:
      BindInventoryProduct(card, inventoryRows[static_cast<size_t>(idx)]);
      break;
    case Kind::InventoryFurniture:
      BindInventoryFurniture(card, inventoryRows[static_cast<size_t>(idx)]);
      break;
    case Kind::InventorySpecial:
      BindInventorySpecial(card, inventoryRows[static_cast<size_t>(idx)]);
      break;
    default:
      BindItem(card, items[static_cast<size_t>(idx)]);
      break;
  }
}

// The card may have shown any other row before, so each part is written even when it has nothing
// to show. Empty text and null sprites clear what was left.
void TMBKilnUIShopFloor::BindItem(Card& card, const TMBShopData& row) {
  const TMBGlobalItemMetaData& table = world::Items();
  const int32_t level = PlayerLevel();
  // A player exactly at the required level can buy.
  const bool locked = level < row.buy_level;
  // 1. The price, after the cats' skill for coin-priced goods, as the server charges it: in float, a
  // price near the 32-bit top held to what they carry.
  float price = static_cast<float>(row.buy_price);
  if (row.buy_type == 1)
    if (TMBGameContextBinder* ctx = TMBGameContextBinder::instance(); ctx && ctx->catSkillContainer())
      ctx->catSkillContainer()->ApplySkillValue(PASSIVE_BUY_DECORATION_MONEY_PER, price);
  const std::string priceText =
      TMBGlobalUtil::MakeDividedCount(TMBWhole32(price)) +
      TMBLocalization::Get(row.buy_type == 2 ? "@CashCurrencyCode" : "@CurrencyCode");
  // 2. and 3. The price label and its icon, or the level it waits for.
  if (locked)
    SetText(card.time.get(), "<color=#E12C4F>Lv." + std::to_string(row.buy_level) + "</color>");
  else
    SetText(card.time.get(), row.buy_type == 1 || row.buy_type == 2 ? priceText : "");
  // A lock takes precedence over the currency. A buy type other than 1 or 2 gets neither a price
  // text nor an icon.
  const char* cost = locked              ? "Shop_Lock"
                     : row.buy_type == 2 ? "Shop_Gem"
                     : row.buy_type == 1 ? "Inte_Money"
                                         : "";
  ShowArt(card.costIcon.get(), *cost ? CatalogArt(kShopArt, cost) : nullptr);
  // 4. By the item's kind.
  std::string iconAtlas, sizeArt, details, eco, ecoArt;
  bool owned = false;
  // Null when the table has no such item. The icon name is then empty and SetIcon leaves the
  // picture hidden.
  const TMBItemMetaDataBase* item = table.GetData(row.itemid);
  const ItemType kind = TMBGlobalItemMetaData::GetItemType(row.itemid);
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalInventory* inventory = ctx ? ctx->inventory() : nullptr;
  if (const TMBDecorationMetaData* d =
          kind == ITEM_TYPE_DECORATION ? table.GetDecorationData(row.itemid) : nullptr) {
    iconAtlas = d->atlas;
    sizeArt = "Inte_Size";
    details = TMBLocalizedFormat("@FurnitureSizeFormat", static_cast<int32_t>(d->size));
    eco = TMBLocalizedFormat("@EcoPointFormat", d->decoPoint);
    ecoArt = "Inte_Eco";
    // Owned means at least one piece whose guid differs from the one marking furniture that is not
    // yet purchased.
    if (TMBGlobalFurnitureContainer* fc = ctx ? ctx->furnitureContainer() : nullptr)
      for (const auto& p : fc->GetFurniturePropertiesByFurnitureId(row.itemid, FURNITURE_TYPE_DECORATION))
        if (p && p->fguid != TMBGlobalFurnitureContainer::prePurchasedFurnitureGuid) owned = true;
  } else if (const TMBRoomThemeMetaData* t =
                 kind == ITEM_TYPE_ROOM ? table.GetRoomThemeData(row.itemid) : nullptr) {
    iconAtlas = t->atlas;
    sizeArt = "Inte_Eco";
    details = TMBLocalizedFormat("@EcoPointFormat", t->deco_point);
    owned = inventory && inventory->GetThemeUsingItemId(row.itemid);
  } else if (const TMBTreeMetaData* tr = kind == ITEM_TYPE_TREE ? table.GetTreeData(row.itemid) : nullptr) {
    iconAtlas = tr->atlas;
    sizeArt = "Inte_Eco";
    details = TMBLocalizedFormat("@EcoPointFormat", tr->deco_point);
    owned = inventory && inventory->GetItemUsingItemId(row.itemid);
  } else if (const TMBSpecialItemMetaData* s =
                 kind == ITEM_TYPE_SPECIAL ? table.GetSpecialItemData(row.itemid) : nullptr) {
    iconAtlas = "TMB_ProductIcon";
    sizeArt = s->type == SPECIAL_CAT_EXP_PER ? "Special_ExpCat" : "Special_Time";
    details = std::string(s->type == SPECIAL_CAT_EXP_PER ? "+" : "-") +
              TMBFormat("{0}", static_cast<double>(s->value)) + "%";
    // The period is in seconds: 604800 is shown as 7 days.
    eco = TMBLocalizedFormat("@RemainTimeOverDay", s->period / 86400);
    ecoArt = "Special_Period";
  }
  ShowArt(card.sizeIcon.get(), sizeArt.empty() ? nullptr : CatalogArt(kShopArt, sizeArt));
  ShowArt(card.ecoIcon.get(), ecoArt.empty() ? nullptr : CatalogArt(kShopArt, ecoArt));
  SetText(card.details.get(), details);
  SetText(card.owned.get(), eco);
  SetShown(card.shopOwned.get(), owned);
  // 5. Title, new mark and the end of the sale.
  SetText(card.title.get(), row.name);
  SetShown(card.shopNew.get(), row.isNew);
  SetShown(card.shopDeadlinePlate.get(), row.IsEndTimeExist());
  if (ui::Text* end = card.shopDeadline.get()) {
    SetShown(&end->object(), row.IsEndTimeExist());
    if (row.IsEndTimeExist()) end->set_text(TMBGlobalUtil::GetEndTimeString(CivilOf(row.endTime)));
  }
  // 6. to 8. The icon's scale, whether the card answers and the icon itself.
  if (ui::Image* i = card.icon.get()) {
    // Computed from the stored scale and not the current one. An icon authored at 1 shrinks to 0.8
    // for a decoration and returns to 1 when the card is reused for something else.
    const float s = card.shopIconScale * (kind == ITEM_TYPE_DECORATION ? 0.8f : 1.0f);
    i->transform().set_local_scale({s, s, 1});
  }
  // During the tutorial only its item answers. OnClick repeats the restriction, so it also holds
  // for a card not yet bound again since the restriction began.
  if (ui::Button* b = card.button.get())
    b->set_interactable(!locked && (!restrictShopSelection || row.itemid == ShopTutorialItem));
  SetIcon(card, iconAtlas, item ? item->icon : "");
}

// Sets have no lock, price or owned mark. Opening one is left to the callback given to
// ShowShopSets.
void TMBKilnUIShopFloor::BindSet(Card& card, const TMBShopSetItemData& row) {
  SetText(card.title.get(), row.set_name);
  SetShown(card.shopNew.get(), row.isNew);
  SetShown(card.shopDeadlinePlate.get(), row.IsEndTimeExist());
  if (ui::Text* end = card.shopDeadline.get()) {
    SetShown(&end->object(), row.IsEndTimeExist());
    if (row.IsEndTimeExist()) end->set_text(TMBGlobalUtil::GetEndTimeString(CivilOf(row.endTime)));
  }
  SetIcon(card, row.icon_big_atlas, row.icon_big);
}

void TMBKilnUIShopFloor::OnClick(const Card* card) {
  // The index may be -1 after an unbind, or past the end if the rows were replaced by fewer before
  // the next layout.
  if (!card || card->index < 0 || card->index >= ItemCount()) return;
  if (kind_ == Kind::Production) {
    ChooseProduct(*card);
    return;
  }
  if (kind_ == Kind::Sets) {
    if (restrictShopSelection) return;
    if (openSet) openSet(sets[static_cast<size_t>(card->index)].set_id);
    return;
  }
  const TMBShopData& row = items[static_cast<size_t>(card->index)];
  if (restrictShopSelection && row.itemid != ShopTutorialItem) return;
  // The row is passed by address into the items vector, which the next ShowShop, ShowShopSets or
  // ShowInventory replaces or clears.
  TMBUIShopListItem::TryBuy(&row);
}

// Loads each small picture once per atlas and name. Null results are cached as well, so a missing
// picture is not looked up again on every bind.
std::shared_ptr<engine::Sprite> TMBKilnUIShopFloor::CatalogArt(const std::string& atlas,
                                                               const std::string& name) {
  const auto key = std::make_pair(atlas, name);
  if (auto it = icons.find(key); it != icons.end()) return it->second;
  auto sprite = TMBNativeAtlas::CreateSprite(atlas, name, false);
  icons.emplace(key, sprite);  // a missing sprite is remembered as missing
  return sprite;
}

// SetIcon must have stored the atlas and sprite names on the card first, since the sizing reads
// them. Set pictures are left at the size their template gives them.
void TMBKilnUIShopFloor::ShowSprite(Card& card, const std::shared_ptr<engine::Sprite>& sprite) {
  ui::Image* image = card.icon.get();
  if (!image) return;
  image->set_sprite(sprite);
  image->set_enabled(sprite != nullptr);
  if (sprite && kind_ != Kind::Sets)
    TMBNativeAtlas::ApplyOriginalIconSize(image, card.atlas, card.sprite, card.authoredIconPosition);
}

// Tries the cache, then a directly made icon, then an atlas source already loaded, and only then
// asks for the atlas. The names are stored before anything else because the late answer finds its
// cards by them.
void TMBKilnUIShopFloor::SetIcon(Card& card, const std::string& atlas, const std::string& sprite) {
  card.atlas = atlas;
  card.sprite = sprite;
  if (ui::Image* image = card.icon.get()) {
    // Hidden at once, so a reused card does not show the previous row's picture while the new one
    // loads.
    image->set_sprite(nullptr);
    image->set_enabled(false);
  }
  if (atlas.empty() || sprite.empty()) return;
  const auto key = std::make_pair(atlas, sprite);
  // A cached null does not count as found here, since CatalogArt keeps its misses in the same map.
  // The other sources are still tried.
  if (auto it = icons.find(key); it != icons.end() && it->second) {
    ShowSprite(card, it->second);
    return;
  }
  if (auto made = TMBNativeAtlas::CreateIcon(atlas, sprite)) {
    icons[key] = made;
    ShowSprite(card, made);
    return;
  }
  // Once the atlas source is known, a sprite it lacks stays hidden. Asking for the atlas again
  // would bring nothing new.
  if (auto known = atlases.find(atlas); known != atlases.end()) {
    if (auto s = known->second(sprite)) {
      icons[key] = s;
      ShowSprite(card, s);
    }
    return;
  }
  // One request per atlas at a time. Further cards need none of their own, because the answer goes
  // through the whole pool.
  if (loadingAtlases.count(atlas)) return;
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalAtlasContainer* container = ctx ? ctx->atlasContainer() : nullptr;
  if (!container) return;
  // Marked before the request, so that a callback running at once would find the mark to remove.
  // Marked afterwards, the atlas would look as if it were loading for good.
  loadingAtlases.insert(atlas);
  engine::ObjectRef<TMBKilnUIShopFloor> self(this);
  container->GetNativeIconSource(atlas, [self, atlas](const TMBGlobalAtlasContainer::IconSource& source) {
    TMBKilnUIShopFloor* f = self.get();
    if (!f) return;
    // Removed even when no source came, so a later bind can ask again.
    f->loadingAtlases.erase(atlas);
    if (!source) return;
    f->atlases[atlas] = source;
    for (Card& c : f->cards) {
      // Cards may have been bound to other rows while the atlas loaded. Comparing the names they
      // hold now keeps a late picture off the wrong card.
      if (c.atlas != atlas || c.sprite.empty()) continue;
      const auto key = std::make_pair(atlas, c.sprite);
      auto it = f->icons.find(key);
      std::shared_ptr<engine::Sprite> s = it != f->icons.end() ? it->second : source(c.sprite);
      if (!s) continue;
      f->icons[key] = s;
      f->ShowSprite(c, s);
    }
  });
}

// Finds the item among the cards on the page, not in the whole list: an item scrolled out of the
// pool gives null. The pointer goes into the pool and is good only until the pool grows or is
// discarded.
const TMBKilnUIShopFloor::Card* TMBKilnUIShopFloor::CardOf(int32_t itemId) const {
  if (kind_ != Kind::Items && !IsInventory()) return nullptr;
  for (const Card& c : cards) {
    if (c.index < 0 || c.index >= ItemCount() || !c.rect || !c.rect->object().active_self()) continue;
    const size_t i = static_cast<size_t>(c.index);
    if ((IsInventory() ? inventoryRows[i].itemId : items[i].itemid) == itemId) return &c;
  }
  return nullptr;
}

// The way from a card back to its inventory row. It gives null for an unbound card, a stale index
// or a list that is not an inventory.
const TMBInventoryViewData* TMBKilnUIShopFloor::RowOf(const Card& card) const {
  if (!IsInventory() || card.index < 0 || card.index >= ItemCount()) return nullptr;
  return &inventoryRows[static_cast<size_t>(card.index)];
}

// The same search as CardOf, for sets: hidden cards are passed over because they keep their last
// index.
const TMBKilnUIShopFloor::Card* TMBKilnUIShopFloor::CardOfSet(int32_t setId) const {
  if (kind_ != Kind::Sets) return nullptr;
  for (const Card& c : cards)
    if (c.index >= 0 && c.index < ItemCount() && sets[static_cast<size_t>(c.index)].set_id == setId &&
        c.rect && c.rect->object().active_self())
      return &c;
  return nullptr;
}

// Scrolls the first row with this item into view and returns its card's rectangle. If the item is
// not in the list, the scroll position and the marked item stay as they were.
ui::RectTransform* TMBKilnUIShopFloor::LocateItem(int32_t itemId, bool indicate) {
  if ((kind_ != Kind::Items && !IsInventory()) || !showing || !content || !viewport) return nullptr;
  int found = -1;
  const size_t rows = static_cast<size_t>(ItemCount());
  for (size_t i = 0; i < rows; ++i)
    if ((IsInventory() ? inventoryRows[i].itemId : items[i].itemid) == itemId) {
      found = static_cast<int>(i);
      break;
    }
  if (found < 0) return nullptr;
  indicatedItem = indicate ? itemId : 0;
  // Brings the sizes, the line height and the content's height up to date, since the scroll target
  // below is computed from them.
  ui::Canvas::ForceUpdateCanvases();
  Layout();
  const float limit = std::max(0.0f, content->size().y - viewport->size().y);
  content->set_anchored_position({0, std::min(rowHeight * static_cast<float>(found / Columns()), limit)});
  // Binds the visible cards afresh, because the marked item may have changed even where a card
  // keeps its index. The second Layout also brings the pool to the new scroll position before the
  // search below.
  UnbindAll();
  Layout();
  for (Card& c : cards)
    if (c.index == found) return c.rect.get();
  return nullptr;
}

// Stopping the movement matters as well as switching off scrolling: a list still gliding could
// carry the tutorial's card away. Unbinding makes the next Layout bind the cards again, which
// updates which of them answer.
void TMBKilnUIShopFloor::SetInteriorShopTutorial(bool restrict) {
  if (restrictShopSelection == restrict) return;
  restrictShopSelection = restrict;
  if (ui::ScrollRect* s = scroll.get()) {
    s->set_vertical(!restrict);
    if (restrict) s->StopMovement();
  }
  UnbindAll();
}

// Does not scroll. It gives null until the tutorial's item has an active card, which LocateItem
// can bring about.
ui::RectTransform* TMBKilnUIShopFloor::InteriorShopTutorialTarget() const {
  const Card* c = CardOf(ShopTutorialItem);
  return c ? c->rect.get() : nullptr;
}

}  // namespace tmb
