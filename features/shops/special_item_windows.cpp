/*
 * Builds two message windows: one confirms the purchase of a special item, the other chooses the
 * cat or farm to use it on. In both, Awake lays out the parts and Set fills them for the item at
 * hand, so Set must have run before anything can be confirmed. The purchase window copies the shop
 * row and sends its shop id when confirmed. The target window lists one row for each candidate,
 * works out whether the item would be used, extended or put in place of a running boost, and asks
 * for consent before sending the use request. Neither window changes the inventory or the boosts
 * itself; both only send requests.
 */
#include "features/shops/special_item_windows.h"

#include <algorithm>
#include <any>
#include <memory>

#include "core/atlas_container.h"
#include "core/buffs.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/house_records.h"
#include "data/state/inventory.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/shops/purchase_window_parts.h"
#include "protocol/front/network.h"
#include "ui/hud/special_item_indicator.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/price_rows.h"
#include "ui/windows/standard_dialogs.h"
#include "world/furniture/farm.h"

namespace tmb {

namespace ui = engine::ui;
using engine::SceneObject;

namespace {

constexpr const char* kShopAtlas = "TMB_Shop";
constexpr const char* kProductAtlas = "TMB_ProductIcon";
constexpr int32_t kSecondsPerDay = 86400;

// Null for an id the table doesn't hold, which both windows take as having no item to show.
const TMBSpecialItemMetaData* SpecialRow(int32_t itemId) {
  return TMBMetaDataBinder::instance().itemMetaData().GetSpecialItemData(itemId);
}

ui::Text* SpecialLabel(SceneObject* parent, const std::string& name, engine::Vector2 at, engine::Vector2 size,
                       const std::shared_ptr<ui::Font>& font) {
  return TMBUIPriceRows::Label(parent, name, at, size, font);
}

// Null during shutdown as well as before the context exists; the callers then list nothing and
// send nothing.
TMBGameContextBinder* SpecialContext() {
  return TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::Existing();
}

}  // namespace

// ---- purchase confirmation ----

void TMBUIWindowSpecialItemPurchaseConfirm::Awake() {
  TMBKilnUIMessageWindow::Awake();
  SceneObject* c = purchase_parts::CardContent(*this, "SpecialItemContent");
  // Without content the labels and pictures stay empty references, which is why Set tests each one
  // before writing to it.
  if (!c) return;
  itemName = SpecialLabel(c, "ProductLabel", {0, 95}, {dimension.x - 80, 40}, MessageFont());
  itemIcon = purchase_parts::Picture(c, "IconSprite", {-130, 10}, {110, 110});
  auto* panel = TMBKilnUI::Rect(TMBKilnUI::Rect(c, "Info", {60, 10}, {260, 130})->object_ptr(), "LabelPanel",
                                {0, 0}, {260, 130});
  // Three lines share the panel at heights 40, 0 and -40: the effect, the duration and the price.
  // Only the first and last have an icon at their left.
  SceneObject* p = &panel->object();
  abilityIcon = purchase_parts::Picture(p, "AbilitySprite", {-110, 40}, {36, 36});
  ability = SpecialLabel(p, "AbilityLabel", {20, 40}, {220, 36}, MessageFont());
  period = SpecialLabel(p, "PeriodLabel", {20, 0}, {220, 36}, MessageFont());
  costIcon = purchase_parts::Picture(p, "CoinSprite", {-110, -40}, {36, 36});
  cost = SpecialLabel(p, "CoinLabel", {20, -40}, {220, 36}, MessageFont());
}

// Fills the window from the shop row in the window's data. The row is copied into buyingItem, so
// Confirm doesn't depend on the data still being there.
void TMBUIWindowSpecialItemPurchaseConfirm::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  const TMBShopData* row = purchase_parts::FirstDatum<TMBShopData>(datas);
  // Emptied first, so that opening the window without a row can't leave the previous item up for
  // purchase.
  buyingItem.reset();
  if (row) buyingItem = *row;
  // A special item can only be found when a row was given, so every use of buyingItem after the
  // null test on special has a row behind it.
  const TMBSpecialItemMetaData* special = buyingItem ? SpecialRow(buyingItem->itemid) : nullptr;
  // Only the buy types 1 and 2 can be confirmed here; with any other, the item is still displayed
  // but Confirm does nothing.
  canBuy = special && (buyingItem->buy_type == 1 || buyingItem->buy_type == 2);
  // Called ahead of the return below, so that it also runs when the item is unknown and canBuy has
  // just become false.
  RefreshInput();
  if (!special) return;
  if (itemName) itemName->set_text(special->name);
  SetAtlasIcon(itemIcon.get(), kProductAtlas, special->icon, true);
  // A type that is neither of the two boosts gets an empty sprite name, which leads to no picture,
  // a hidden icon and an empty effect text.
  abilitySprite = special->type == SPECIAL_FARM_COOLTIME_PER ? "Special_Time"
                  : special->type == SPECIAL_CAT_EXP_PER     ? "Special_ExpCat"
                                                             : "";
  std::shared_ptr<engine::Sprite> abilityArt =
      abilitySprite.empty() ? nullptr : NamedSprite(kShopAtlas, abilitySprite, false);
  // The icon's object is hidden as well as emptied, and shown again when a later item has a
  // picture.
  if (ui::Image* icon = abilityIcon.get()) {
    icon->set_sprite(abilityArt);
    purchase_parts::Show(&icon->object(), abilityArt != nullptr);
    if (abilityArt) icon->SetNativeSize();
  }
  if (ability) {
    // The cat text is also picked for types that are not boosts, but the missing picture then
    // blanks the label below.
    const char* key = special->type == SPECIAL_FARM_COOLTIME_PER ? "@SpecialItem_Desc_FarmCoolTimePer"
                                                                 : "@SpecialItem_Desc_CatExpPer";
    ability->set_text(abilityArt ? TMBLocalizedFormat(key, special->value) : "");
  }
  // The period is in seconds and the division drops the remainder: 259200 gives 3 days, 100000
  // gives 1, and less than 86400 gives 0.
  if (period) period->set_text(TMBLocalizedFormat("@SpecialItem_Period", special->period / kSecondsPerDay));
  // Buy type 2 is paid in gems. Everything else is drawn with the money icon, including types that
  // canBuy has refused.
  const bool gems = buyingItem->buy_type == 2;
  costSprite = gems ? "Shop_Gem" : "Inte_Money";
  if (ui::Image* icon = costIcon.get()) {
    icon->set_sprite(NamedSprite(kShopAtlas, costSprite, false));
    if (icon->sprite()) icon->SetNativeSize();
  }
  if (cost)
    cost->set_text(TMBGlobalUtil::MakeDividedCount(buyingItem->buy_price) +
                   TMBLocalization::Get(gems ? "@CashCurrencyCode" : "@CurrencyCode"));
}

void TMBUIWindowSpecialItemPurchaseConfirm::Confirm() {
  // canBuy is tested again here, whatever state the button is in.
  if (!canBuy || !buyingItem) return;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBNetwork* front = b ? b->Network() : nullptr;
  // Held back behind a purchase still unanswered, or without a connection, nothing was bought: the
  // window stays for another try.
  if (front && front->ReqBuyItem(buyingItem->shop_id)) OnClickClose();
}

// ---- target selection ----

void TMBUIWindowSpecialItemTargetSelect::Awake() {
  TMBKilnUIMessageWindow::Awake();
  SceneObject* c = purchase_parts::CardContent(*this, "SpecialItemTargets");
  if (!c) return;
  selectedIcon = purchase_parts::Picture(c, "SelectedIcon",
                                         {-dimension.x * 0.5f + 70, dimension.y * 0.5f - 100}, {72, 72});
  notice = SpecialLabel(c, "Notice", {40, dimension.y * 0.5f - 100}, {dimension.x - 180, 60}, MessageFont());
  // The notice contains an item's name, and with rich text off any markup characters in it are
  // shown as they are.
  if (ui::Text* n = notice.get()) n->set_rich_text(false);
  const engine::Vector2 listSize{dimension.x - 60, dimension.y - 260};
  // Pairs each list member with its object name, and through the pointer the loop fills the member
  // itself. Both lists share the same place and start hidden; Set shows at most one of them.
  for (auto [list, name] : {std::pair{&catList, "CatList"}, std::pair{&farmList, "FarmList"}}) {
    ui::RectTransform* viewport = TMBKilnUI::Rect(c, name, {0, -20}, listSize);
    *list = TMBKilnUI::VerticalList(viewport);
    viewport->object().SetActive(false);
  }
}

bool TMBUIWindowSpecialItemTargetSelect::CatListShown() const {
  return catList && catList->object().active_self();
}

bool TMBUIWindowSpecialItemTargetSelect::FarmListShown() const {
  return farmList && farmList->object().active_self();
}

// Empties the list before it is filled anew. A row whose object is already gone is passed over,
// since its reference then yields null.
void TMBUIWindowSpecialItemTargetSelect::ClearRows() {
  for (Row& r : rows) {
    if (ui::Image* icon = r.icon.get()) icon->set_sprite(nullptr);
    if (SceneObject* o = r.object.get()) {
      // Hidden before being destroyed, so that an old row can't show among the new ones even if
      // its object lingers for a while.
      o->SetActive(false);
      o->Destroy();
    }
  }
  rows.clear();
}

// Turns the item's type into a list of targets: cats for the experience boost, farms for the
// cooldown boost. Any other type, or an unknown item, leaves both lists hidden and the rows empty.
void TMBUIWindowSpecialItemTargetSelect::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // The pointer form of any_cast gives null for a value of another type instead of throwing, and
  // the id then falls back to 0.
  const int32_t* id = datas.empty() ? nullptr : std::any_cast<int32_t>(&datas[0]);
  SelectedSpecialItemId = id ? *id : 0;
  item = SpecialRow(SelectedSpecialItemId);
  // Comes before the early returns, so that no row of an earlier item can still be selected.
  ClearRows();
  if (item) SetAtlasIcon(selectedIcon.get(), kProductAtlas, item->icon, true);
  if (notice) notice->set_text("");
  const bool cats = item && item->type == SPECIAL_CAT_EXP_PER;
  const bool farms = item && item->type == SPECIAL_FARM_COOLTIME_PER;
  if (catList) catList->object().SetActive(cats);
  if (farmList) farmList->object().SetActive(farms);
  if (!cats && !farms) return;
  ui::ScrollRect* list = cats ? catList.get() : farmList.get();
  // Has to be set before the loops, because AddRow puts its rows into it and does nothing without
  // it.
  targetContent = list ? list->content() : nullptr;
  if (!targetContent) return;
  TMBGameContextBinder* ctx = SpecialContext();
  if (cats) {
    if (notice) notice->set_text(TMBLocalizedFormat("@SpecialItem_NoticeSelectCat", item->name));
    TMBGlobalCatContainer* container = ctx ? ctx->catContainer() : nullptr;
    if (container)
      for (const TMBCatPropertyPtr& cat : container->CatProperties()) {
        // Cats put into storage are not offered as targets.
        if (!cat || cat->isStored) continue;
        // The name comes from the cat itself, so a cat without a table row is still listed, only
        // without a picture.
        AddRow(cat->Name(), TMBMetaDataBinder::instance().itemMetaData().GetCatData(cat->catId),
               cat->buffContainer.GetBuffs(), cat->cuid, true);
      }
  } else {
    if (notice) notice->set_text(TMBLocalizedFormat("@SpecialItem_NoticeSelectFarm", item->name));
    TMBGlobalFurnitureContainer* container = ctx ? ctx->furnitureContainer() : nullptr;
    if (container)
      for (TMBFurnitureBase* f : container->GetFurnitures(FURNITURE_TYPE_FARM)) {
        auto* farm = dynamic_cast<TMBFurnitureFarm*>(f);
        // A farm needs both parts: the property gives its table id and guid, the derived property
        // its running buffs.
        if (!TMBFurnitureBase::IsLive(farm) || !farm->property || !farm->derivedProperty) continue;
        const TMBFarmMetaData* row =
            TMBMetaDataBinder::instance().itemMetaData().GetFarmData(farm->property->id);
        // Unlike a cat, a farm takes its displayed name from the table, so one without a table row
        // can't be listed.
        if (!row) continue;
        AddRow(row->name, row, farm->derivedProperty->buffContainer.GetBuffs(), farm->property->fguid, false);
      }
  }
  // The list may still be gliding from the last time it was scrolled; it is stopped before being
  // put back at its start.
  if (list) list->StopMovement();
  // The height follows the number of rows really added, not the number of candidates, so it is set
  // after the loops: 5 rows make it 5 times kRowHeight.
  targetContent->set_size_delta({0, kRowHeight * static_cast<float>(rows.size())});
  targetContent->set_anchored_position({0, 0});
}

// The first buff that comes from the selected item or is of its kind decides. Take a selected item
// of value 20: a running boost of the same kind is extended if its value is also 20 and replaced
// if it is 10, while one of another kind is passed over. With no match the item is simply used.
// The second result is the running boost's item, null for a plain use.
std::pair<TMBUIWindowSpecialItemTargetSelect::Action, const TMBSpecialItemMetaData*>
TMBUIWindowSpecialItemTargetSelect::ChooseAction(const TMBSpecialItemMetaData& selected,
                                                 std::vector<TMBSpecialItemBuffInfo>& buffs,
                                                 double* expireTime) {
  for (const TMBSpecialItemBuffInfo& buff : buffs) {
    const TMBSpecialItemMetaData* existing = SpecialRow(buff.itemId);
    // A buff whose item is not in the table has no value to compare, so it can't decide the
    // action.
    if (!existing) continue;
    if (existing->itemId != selected.itemId && buff.type != static_cast<int32_t>(selected.type)) continue;
    // Written only on a match; the caller's value stays as it was when the item is simply used.
    if (expireTime) *expireTime = buff.expireTime;
    if (existing->itemId == selected.itemId || existing->value == selected.value)
      return {Action::Extend, existing};
    return {Action::Replace, existing};
  }
  return {Action::Use, nullptr};
}

// Builds one row, with its action fixed from the buffs as they are now. The current number of rows
// serves as the object's name, its position and its index, so the row is appended only at the very
// end.
void TMBUIWindowSpecialItemTargetSelect::AddRow(const std::string& name, const TMBItemMetaDataBase* tableRow,
                                                std::vector<TMBSpecialItemBuffInfo>& buffs, int64_t guid,
                                                bool cat) {
  if (!item || !targetContent) return;
  // Set gives the content a width of 0 after filling it, so a later filling takes the fallback,
  // which equals the width of the list made in Awake.
  const float width = targetContent->size_delta().x > 0 ? targetContent->size_delta().x : dimension.x - 60;
  // Rows are placed by their centres going down: the first at half a row height, the third at two
  // and a half. Each is 6 shorter than its slot, which leaves the gap between them.
  auto* rowRect =
      TMBKilnUI::Rect(targetContent->object_ptr(), "TargetRow" + std::to_string(rows.size()),
                      {0, -kRowHeight * (static_cast<float>(rows.size()) + 0.5f)}, {width, kRowHeight - 6});
  SceneObject* r = &rowRect->object();
  Row row;
  row.object = r;
  row.guid = guid;
  row.cat = cat;
  ui::Image* icon = purchase_parts::Picture(r, "IconSprite", {-width * 0.5f + 50, 0}, {80, 80});
  // Cleared first, so that a target without a table row has an empty picture.
  icon->set_sprite(nullptr);
  icon->object().transform().set_local_scale({0.6f, 0.6f, 1});
  if (tableRow)
    SetAtlasIcon(icon, TMBGlobalAtlasContainer::GetItemAtlasName(tableRow->itemId), tableRow->icon, true);
  row.icon = icon;
  double expireTime = 0;
  auto [action, existing] = ChooseAction(*item, buffs, &expireTime);
  row.action = action;
  // Only the id is kept; ConfirmText looks the item up again when it needs the name.
  row.existingItemId = existing ? existing->itemId : 0;
  const char* actionText = action == Action::Use      ? "@SpecialItem_Use"
                           : action == Action::Extend ? "@SpecialItem_TimeExtension"
                                                      : "@SpecialItem_Replace";
  row.name = SpecialLabel(r, "Name", {-40, 0}, {220, 40}, MessageFont());
  // Turned off before the text is set, so that a cat's name containing markup characters is
  // displayed literally.
  row.name->set_rich_text(false);
  row.name->set_text(name);
  SceneObject* effectGroup = TMBKilnUI::Rect(r, "Effect", {20, 18}, {200, 30})->object_ptr();
  SceneObject* remainGroup = TMBKilnUI::Rect(r, "RemainTime", {20, -18}, {200, 30})->object_ptr();
  row.effect = SpecialLabel(effectGroup, "Label", {0, 0}, {200, 30}, MessageFont());
  row.remainTime = SpecialLabel(remainGroup, "Label", {0, 0}, {200, 30}, MessageFont());
  // A target without a matching boost shows neither the effect nor the remaining time.
  purchase_parts::Show(effectGroup, existing != nullptr);
  purchase_parts::Show(remainGroup, existing != nullptr);
  if (existing) {
    // The name moves left, from -40 to -101, to make room for the effect and time beside it.
    ui::RectTransform::Of(row.name->object())->set_anchored_position({-101, -1});
    // This is the value of the boost already running, not of the item about to be used, so the
    // player sees what would be extended or replaced.
    row.effect->set_text(TMBLocalizedFormat(
        cat ? "@SpecialItem_Desc_CatExpPer_Short" : "@SpecialItem_Desc_FarmCoolTimePer_Short",
        existing->value));
    // A buff with just the item and end time, enough to ask for the seconds left. The result is
    // held between 0 and 2147483647, the largest int32_t, so the cast below can't overflow, and a
    // boost that ended 5 seconds ago shows 0.
    TMBSpecialItemBuffInfo shown;
    shown.itemId = existing->itemId;
    shown.expireTime = expireTime;
    // Buffs end by the server's clock, as the server sets them.
    const double left = std::clamp(TMBSpecialItemSecondsLeft(shown), 0.0, 2147483647.0);
    row.remainTime->set_text(TMBLocalizedFormat("@SpecialItem_RemainTime",
                                                TMBGlobalUtil::MakeTimeString(static_cast<int32_t>(left))));
  }
  // The button holds a reference that empties when the window goes, plus the row's index. A
  // pointer to the row would not do, since the vector may move its rows as more are added.
  engine::ObjectRef<TMBUIWindowSpecialItemTargetSelect> self(this);
  const size_t index = rows.size();
  row.select = CreateMessageButton(r, "SelectBtn", width * 0.5f - 90, 0, actionText, [self, index] {
    if (TMBUIWindowSpecialItemTargetSelect* w = self.get()) w->Select(index);
  });
  // Should the button have several texts, the last one found is kept.
  if (ui::Button* b = row.select.get())
    for (ui::Text* t : b->object().GetComponentsInChildren<ui::Text>()) row.selectLabel = t;
  rows.push_back(std::move(row));
}

// Words the question to fit the row's action. Extending tells the time to be added, which is the
// selected item's whole period; replacing names the old item and the new one; plain use differs
// only between cat and farm.
std::string TMBUIWindowSpecialItemTargetSelect::ConfirmText(const TMBSpecialItemMetaData& selected,
                                                            const Row& row) {
  switch (row.action) {
    case Action::Extend:
      return TMBLocalizedFormat("@SpecialItem_NoticeTimeExtensionConfirm",
                                TMBGlobalUtil::MakeTimeString(selected.period));
    case Action::Replace: {
      const TMBSpecialItemMetaData* existing = SpecialRow(row.existingItemId);
      // If the running item can't be found any more, its name is left blank and the question is
      // still asked.
      return TMBLocalizedFormat("@SpecialItem_NoticeReplaceConfirm", existing ? existing->name : "",
                                TMBGlobalUtil::AddKoreanEURORO(selected.name));
    }
    case Action::Use:
      break;
  }
  return TMBLocalizedFormat(
      row.cat ? "@SpecialItem_NoticeUseConfirmCat" : "@SpecialItem_NoticeUseConfirmFarm",
      TMBGlobalUtil::AddKoreanEULREUL(selected.name), selected.name);
}

void TMBUIWindowSpecialItemTargetSelect::Select(size_t index) {
  // Ignores a press that arrives without an item or for a row that is no longer there.
  if (!item || index >= rows.size()) return;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalEventRouter* router = b ? b->router() : nullptr;
  if (!router) return;
  const Row& row = rows[index];
  engine::ObjectRef<TMBUIWindowSpecialItemTargetSelect> self(this);
  // The target's guid and kind are copied, because the rows may be rebuilt while the question is
  // open. If the window has gone by then, agreeing does nothing.
  auto ok = std::make_shared<TMBUIOKProcedure>([self, guid = row.guid, cat = row.cat] {
    if (TMBUIWindowSpecialItemTargetSelect* w = self.get()) w->UseOn(guid, cat);
  });
  router->evt_OKCancelPopupShow.Fire("@GlobalOKCancelTitle", ConfirmText(*item, row), ok,
                                     TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), false);
}

// Sends the use request once the player has agreed. The inventory is asked only now for the guid
// of an item with the selected id, because the last one may have gone while the question was open.
void TMBUIWindowSpecialItemTargetSelect::UseOn(int64_t guid, bool cat) {
  TMBGameContextBinder* ctx = SpecialContext();
  TMBGlobalInventory* inventory = ctx ? ctx->inventory() : nullptr;
  const int64_t iguid = inventory ? inventory->GetItemGuidUsingItemId(SelectedSpecialItemId) : 0;
  // Used up meanwhile: nothing goes out, and the window stays for another choice.
  if (iguid == 0) return;
  OnClickClose();
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  // Exactly one of the two target ids is filled and the other is 0: for guid 77, a cat sends 77
  // and 0, a farm 0 and 77.
  if (TMBNetwork* front = b ? b->Network() : nullptr)
    front->ReqUseItem(iguid, cat ? guid : 0, cat ? 0 : guid);
}

}  // namespace tmb
