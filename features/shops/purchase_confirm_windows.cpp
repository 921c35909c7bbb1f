/*
 * Fills the message windows that surround a purchase and turns their buttons into events, a store
 * purchase or a window change. Awake builds the labels and pictures once inside the card, and Set
 * then fills them from the window data, whose first entry is a shop row or an item id where one is
 * needed. The parts are null if there was no card, which is why Set tests them before use. The
 * repurchase window also carries state from Set to Confirm: the table row to hand on and whether
 * it can be bought at all.
 */
#include "features/shops/purchase_confirm_windows.h"

#include <any>
#include <memory>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/shops/billing.h"
#include "features/shops/inventory_window.h"
#include "features/shops/purchase_window_parts.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/price_rows.h"
#include "world/edit/deploy_furniture.h"
#include "world/house/house_checks.h"

namespace tmb {

namespace ui = engine::ui;
using engine::SceneObject;

namespace {

ui::Text* ConfirmLabel(SceneObject* parent, const std::string& name, engine::Vector2 at, engine::Vector2 size,
                       const std::shared_ptr<ui::Font>& font) {
  ui::Text* label = TMBUIPriceRows::Label(parent, name, at, size, font);
  // Item names come from the tables, never read as markup.
  if (label) label->set_rich_text(false);
  return label;
}

// Null before the binder or the user exists; the repurchase window then counts the player as
// holding nothing.
TMBGlobalUserInfo* ConfirmUser() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->UserInfo() : nullptr;
}

}  // namespace

// ---- purchase succeeded ----

void TMBUIWindowBuySucceeded::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  const TMBShopData* row = purchase_parts::FirstDatum<TMBShopData>(datas);
  // Without a shop row the message still appears, with an empty name in it.
  SetMessage(TMBLocalizedFormat("@BuyingSucceededItem", row ? std::string(row->name.view()) : std::string()));
}

// Closes this notice first, then opens the inventory and moves it to the special tab. If the
// inventory does not open, neither the event nor the tab change follows.
void TMBUIWindowBuySucceeded::Confirm() {
  OnClickClose();
  TMBControllerFullScreenWindow* full = TMBControllerFullScreenWindow::instance();
  if (!full || !full->Open(TMBControllerFullScreenWindow::Types::Inventory)) return;
  if (TMBGlobalEventRouter* r = WindowRouter()) r->evt_InventoryOpened.Fire();
  SceneObject* active = full->ActiveWindow();
  // Open reports just success or failure, so the window is fetched from the controller; the tab is
  // selected after the opened event has fired.
  if (auto* inventory = active ? active->GetComponent<TMBUIFSWindowInventory>() : nullptr)
    inventory->SelectTab(kSpecialTab, 0);
}

// ---- deploy constraint ----

void TMBUIWindowDeployConstraint::Awake() {
  TMBKilnUIMessageWindow::Awake();
  SceneObject* c = purchase_parts::CardContent(*this, "DeployConstraintContent");
  if (!c) return;
  SceneObject* item = &TMBKilnUI::Rect(c, "Item", {-120, 10}, {200, 200})->object();
  icon = purchase_parts::Picture(item, "Icon", {0, 20}, {110, 110});
  itemName = ConfirmLabel(item, "NameLabel", {0, -70}, {200, 40}, MessageFont());
  SceneObject* space = &TMBKilnUI::Rect(c, "Space", {110, 10}, {240, 200})->object();
  TMBUIPriceRows::Label(space, "RequirementLabel", {0, 50}, {240, 36}, MessageFont())
      ->set_text(TMBLocalization::Get("@DeployConstraint_Requirement"));
  requirement = ConfirmLabel(space, "RequirementValueLabel", {0, 15}, {240, 36}, MessageFont());
  TMBUIPriceRows::Label(space, "RemainSpaceLabel", {0, -25}, {240, 36}, MessageFont())
      ->set_text(TMBLocalization::Get("@DeployConstraint_RemainSpace"));
  available = ConfirmLabel(space, "RemainSpaceValueLabel", {0, -60}, {240, 36}, MessageFont());
  c->SetActive(true);
}

void TMBUIWindowDeployConstraint::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // The pointer form of any_cast gives null for a different type instead of throwing, so the id
  // has to be stored as exactly int32_t. Empty data, a wrong type or an item that is not furniture
  // all end at the return below, with the labels left as they were.
  const int32_t* id = datas.empty() ? nullptr : std::any_cast<int32_t>(&datas[0]);
  const TMBGlobalItemMetaData& items = TMBMetaDataBinder::instance().itemMetaData();
  const auto* furniture = id ? dynamic_cast<const TMBFurnitureMetaDataBase*>(items.GetData(*id)) : nullptr;
  if (!furniture) return;
  if (itemName) itemName->set_text(std::string(furniture->name.view()));
  SetAtlasIcon(icon.get(), TMBGlobalAtlasContainer::GetItemAtlasName(*id),
               std::string(furniture->icon.view()), false);
  // The part decides which free space is measured. Decorations name their own part in their row;
  // the other kinds keep the floor.
  RoomPartType part = ROOM_PARTTYPE_FLOOR;
  switch (TMBGlobalItemMetaData::GetItemType(*id)) {
    case ITEM_TYPE_APPLIANCE:
    case ITEM_TYPE_FARM:
    case ITEM_TYPE_DESIRE:
    case ITEM_TYPE_UTILITY:
      break;
    case ITEM_TYPE_DECORATION:
      if (const auto* deco = dynamic_cast<const TMBDecorationMetaData*>(furniture)) part = deco->roomPart;
      break;
    default:
      // Other kinds have no room part to measure; the floor is what they would stand on.
      break;
  }
  const std::string unit = TMBLocalization::Get("@FurnitureSize");
  // This window compares nothing, it just sets two numbers side by side: a piece of size 4 with a
  // largest free space of 3 reads 4 and 3, each followed by the unit.
  if (requirement) requirement->set_text(std::to_string(furniture->size) + unit);
  if (available) available->set_text(std::to_string(house::GetMaxRoomSpace(part)) + unit);
}

// ---- gem fruit alert ----

void TMBUIWindowGemFruitAlert::Awake() {
  TMBKilnUIMessageWindow::Awake();
  SceneObject* c = purchase_parts::CardContent(*this, "GemFruitContent");
  if (!c) return;
  ConfirmLabel(c, "Description", {0, 40}, {dimension.x - 80, 80}, MessageFont())
      ->set_text(TMBLocalization::Get("@GemFruit_AlertMessage"));
  ui::RectTransform* r = TMBKilnUI::Rect(c, "Toggle", {0, -50}, {320, 44});
  ui::Image* box = TMBKilnUI::Image(r, nullptr, engine::Color::white(), true);
  auto* toggle = r->object().AddComponent<ui::Toggle>();
  toggle->set_target_graphic(box);
  toggle->set_graphic(TMBKilnUI::Image(TMBKilnUI::Rect(&r->object(), "Checkmark", {-140, 0}, {28, 28}),
                                       nullptr, TMBUIWindowRePurchase::Ink, false));
  toggle->set_navigation(ui::NavigationMode::kNone);
  ConfirmLabel(&r->object(), "Label", {20, 0}, {260, 44}, MessageFont())
      ->set_text(TMBLocalization::Get("@GemFruit_AlertHideIcon"));
  // Each change by the player goes straight out as an event with the new state; nothing is stored
  // in the window and Confirm does not look at the switch.
  toggle->on_value_changed().AddListener([this](bool on) {
    if (TMBGlobalEventRouter* router = WindowRouter()) router->evt_CheckShowGemFruitAlert.Fire(on);
  });
  hideIcon = toggle;
  c->SetActive(true);
}

void TMBUIWindowGemFruitAlert::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  const TMBGlobalGemFruitContainer* fruits = b ? b->GemFruit() : nullptr;
  // Set without notifying, since otherwise showing the saved choice would fire the same event as a
  // touch of the player. Without the container the switch shows off.
  if (ui::Toggle* t = hideIcon.get()) t->SetIsOnWithoutNotify(fruits && fruits->DonShowCheckOption());
}

const TMBCashShopData* TMBUIWindowGemFruitAlert::Offer() {
  return Offer(TMBMetaDataBinder::instance().cashShopMetaData());
}

// Takes the table as an argument so that the choice of row depends on nothing but the table given;
// the overload above passes the loaded one.
const TMBCashShopData* TMBUIWindowGemFruitAlert::Offer(const TMBGlobalCashShopMetaData& table) {
  return table.GetUsingProductId(TMBGlobalCashShopMetaData::GemFruitProductId);
}

// A missing fruit container counts as having no valid fruit, so the purchase goes ahead. The
// window closes whether a purchase started, the offer row was absent or a fruit was already there.
void TMBUIWindowGemFruitAlert::Confirm() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  const TMBGlobalGemFruitContainer* fruits = b ? b->GemFruit() : nullptr;
  // A fruit that arrived while the offer was open needs no purchase.
  if (!fruits || !fruits->GetValidGemFruit()) {
    if (const TMBCashShopData* offer = Offer())
      TMBBilling::instance()->Purchase(*offer->product_id);
    else
      engine::Log::Warning(std::string("Gem fruit offer: the cash shop table holds no row of ") +
                           TMBGlobalCashShopMetaData::GemFruitProductId + " for this store");
  }
  OnClickClose();
}

// ---- repurchase ----

void TMBUIWindowRePurchase::Awake() {
  TMBKilnUIMessageWindow::Awake();
  SceneObject* c = purchase_parts::CardContent(*this, "RePurchaseContent");
  if (!c) return;
  // The two pictures overlap at the same centre; Set shows the one that fits the item, or neither.
  // Both start hidden and without a sprite.
  decorationIcon = purchase_parts::Picture(c, "DecorationIcon", {-130, 20}, {120, 120});
  themeIcon = purchase_parts::Picture(c, "ThemeIcon", {-130, 20}, {150, 110});
  for (ui::Image* i : {decorationIcon.get(), themeIcon.get()}) {
    i->set_sprite(nullptr);
    purchase_parts::Show(&i->object(), false);
  }
  itemName = ConfirmLabel(c, "ItemName", {60, 70}, {260, 40}, MessageFont());
  eco = ConfirmLabel(c, "Eco", {60, 25}, {260, 36}, MessageFont());
  costIcon = purchase_parts::Picture(c, "CostIcon", {-20, -20}, {36, 36});
  cost = ConfirmLabel(c, "Cost", {80, -20}, {200, 36}, MessageFont());
  prompt = ConfirmLabel(c, "Prompt", {0, -80}, {dimension.x - 80, 40}, MessageFont());
  if (prompt) prompt->set_text(TMBLocalization::Get("@AskToRePurchase"));
}

void TMBUIWindowRePurchase::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  TMBShopData* row = purchase_parts::FirstDatum<TMBShopData>(datas);
  // Cleared first, so data without a row leaves nothing from an earlier Set. The copy serves the
  // lookups here, while the pointer keeps the table's own row for the confirm event.
  buyingItem.reset();
  buyingRow = row;
  if (row) buyingItem = *row;
  // The placement counts as buying again only from here on, so a window that never opens leaves
  // nothing stuck.
  if (row) TMBControllerDeployFurniture::instance().EnterRepurchase(row->itemid);
  const TMBGlobalItemMetaData& items = TMBMetaDataBinder::instance().itemMetaData();
  const TMBItemMetaDataBase* data = buyingItem ? items.GetData(buyingItem->itemid) : nullptr;
  // The price comes from the shop container's row for this item id, not from the row that was
  // passed in, and without such a row nothing can be bought.
  const TMBShopData* price =
      buyingItem ? TMBMetaDataBinder::instance().shopItemContainer().GetUsingItemId(buyingItem->itemid)
                 : nullptr;
  const auto* deco = dynamic_cast<const TMBDecorationMetaData*>(data);
  const auto* theme = dynamic_cast<const TMBRoomThemeMetaData*>(data);
  // Buying needs a decoration or a room theme, plus a price in one of the two currencies handled
  // below: type 2 is paid in gems, type 1 in money.
  canBuy = (deco || theme) && price && (price->buy_type == 1 || price->buy_type == 2);
  // Has to follow the line above, because CanConfirm answers with canBuy.
  RefreshInput();
  purchase_parts::Show(decorationIcon ? &decorationIcon->object() : nullptr, canBuy && deco);
  purchase_parts::Show(themeIcon ? &themeIcon->object() : nullptr, canBuy && theme);
  if (!canBuy) return;
  if (itemName) itemName->set_text(std::string(data->name.view()));
  SetAtlasIcon(deco ? decorationIcon.get() : themeIcon.get(),
               TMBGlobalAtlasContainer::GetItemAtlasName(buyingItem->itemid), std::string(data->icon.view()),
               false);
  // Decorations and themes keep their points in different fields; 12 points read +12 for either.
  if (eco) eco->set_text("+" + std::to_string(deco ? deco->decoPoint : theme->deco_point));
  gems = price->buy_type == 2;
  // In float, as the server reckons it: a price near the 32-bit top becomes 2^31, held to what they carry.
  float p = static_cast<float>(price->buy_price);
  std::string text;
  if (gems) {
    text = std::to_string(TMBWhole32(p));
  } else {
    // The cats' skill changes money prices alone; a gem price is shown as it stands in the table.
    // Without a game context the money price stays unchanged too.
    TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
    if (const TMBGlobalCatSkillContainer* skills = ctx ? ctx->catSkillContainer() : nullptr)
      skills->ApplySkillValue(PASSIVE_BUY_DECORATION_MONEY_PER, p);
    text = deco ? TMBGlobalUtil::MakeDividedCount(TMBWhole32(p)) : std::to_string(TMBWhole32(p));
  }
  const TMBGlobalUserInfo* user = ConfirmUser();
  const int32_t held = !user ? 0 : gems ? user->MyInfo.Cash() : user->MyInfo.Money();
  if (cost) {
    cost->set_text(text + TMBLocalization::Get(gems ? "@CashCurrencyCode" : "@CurrencyCode"));
    // Holding exactly the price is enough: at a price of 500, 500 held keeps the normal ink and
    // 499 gets the limit colour. A short balance changes the colour only, not canBuy.
    cost->set_color(held < TMBWhole32(p) ? TMBGlobalUtil::LimitLabelColor : Ink);
  }
  if (ui::Image* i = costIcon.get()) {
    i->set_sprite(NamedShopCurrencySprite(gems));
    // Sized to the sprite only when one was found.
    if (i->sprite()) i->SetNativeSize();
  }
}

void TMBUIWindowRePurchase::Confirm() {
  // canBuy is tested here as well, so a confirm that arrives despite the disabled input sends no
  // event.
  if (!canBuy || !buyingRow) return;
  if (TMBGlobalEventRouter* r = WindowRouter()) r->evt_RepurchaseConfirm.Fire(buyingRow);
  OnClickClose();
}

// The cancel event fires even if the item could not be bought, because Set enters the repurchase
// state for any row it receives.
void TMBUIWindowRePurchase::Dismiss() {
  if (TMBGlobalEventRouter* r = WindowRouter()) r->evt_RepurchaseCancel.Fire();
  OnClickClose();
}

}  // namespace tmb
