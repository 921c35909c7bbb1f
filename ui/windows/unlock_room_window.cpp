/*
 * Shows what a locked room asks for and gives, and passes the player's choice of payment on. Awake
 * builds the labels, the reward list with its hidden template row, and the two buttons; Set then
 * fills them from four numbers and from the locked room's table row. The prices saved by Set are
 * shared with UpdateInfo, which recolours them whenever coins or gems change, and with the click
 * handlers, which compare them with the balance. A payment leaves as evt_UnlockYesConfirmed on the
 * router, with false for coins and true for gems.
 */
#include "ui/windows/unlock_room_window.h"

#include <memory>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/small_tables.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/price_rows.h"
#include "world/base/tables.h"
#include "world/base/world_services.h"
#include "world/scene/room_unlock.h"

namespace tmb {

namespace {

// Used for the template's width, the spacing of the rows and the width of the scrolled content, so
// the three stay in step.
constexpr float kRewardRowWidth = 150;
constexpr int32_t kUnlockClickClip = 1;  // the sound controller's global click

engine::ui::Text* UnlockLabel(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                              const std::shared_ptr<engine::ui::Font>& font) {
  return TMBUIPriceRows::Label(parent, name, at, {200, 40}, font);
}

}  // namespace

void TMBUIWindowUnlockRoom::Awake() {
  // The base goes first, since the card and the message font used below come from it. Without a
  // card nothing is built, which is why the other methods test their handles.
  TMBKilnUIMessageWindow::Awake();
  if (engine::ui::RectTransform* card = Card()) {
    auto* content = engine::ui::RectTransform::Create("UnlockRoomContent", &card->object());
    TMBKilnUI::Stretch(content);
    engine::SceneObject* c = &content->object();
    auto* cell0 = TMBKilnUI::Rect(c, "Cell00", {0, 100}, {500, 100});
    levelCaption = UnlockLabel(&cell0->object(), "LevelStatic", {-170, 20}, MessageFont());
    levelLabel = UnlockLabel(&cell0->object(), "LevelLabel", {-60, 20}, MessageFont());
    ecoCaption = UnlockLabel(&cell0->object(), "EcoStatic", {60, 20}, MessageFont());
    ecoLabel = UnlockLabel(&cell0->object(), "EcoLabel", {170, 20}, MessageFont());
    if (levelCaption) levelCaption->set_text(TMBLocalization::Get("@RequiredUserLevel"));
    if (ecoCaption) ecoCaption->set_text(TMBLocalization::Get("@RequiredDecoPoint"));
    auto* cell1 = TMBKilnUI::Rect(c, "Cell01", {0, 10}, {500, 110});
    engine::ui::ScrollRect* list = TMBKilnUI::HorizontalList(cell1, 480, 110);
    if (list) {
      list->object().set_name("RewardList");
      rewards = list;
    }
    // The row every reward copies: an icon and the item's name.
    auto* row = TMBKilnUI::Rect(c, "RewardListItem", {0, 0}, {kRewardRowWidth, 110});
    // AddReward finds these children by the paths Icons/IconSprite and Name, so renaming one here
    // means changing it there too.
    auto* icons = TMBKilnUI::Rect(&row->object(), "Icons", {0, 15}, {80, 80});
    auto* sprite = TMBKilnUI::Rect(&icons->object(), "IconSprite", {0, 0}, {80, 80});
    TMBKilnUI::Image(sprite, nullptr, {1, 1, 1, 1}, false);
    UnlockLabel(&row->object(), "Name", {0, -40}, MessageFont());
    // The template stays inactive and outside the list. AddReward switches its copies on after
    // filling them.
    row->object().SetActive(false);
    rewardTemplate = &row->object();
    // Placed from the card's lower edge: at a height of 600 the row's centre lies at -300 + 45 =
    // -255, with the price labels 50 above the buttons.
    auto* cell2 = TMBKilnUI::Rect(c, "Cell02", {0, -dimension.y * 0.5f + 45}, {500, 120});
    moneyCostLabel = UnlockLabel(&cell2->object(), "MoneyCostLabel", {-110, 50}, MessageFont());
    gemCostLabel = UnlockLabel(&cell2->object(), "GemCostLabel", {110, 50}, MessageFont());
    engine::ObjectRef<TMBUIWindowUnlockRoom> self(this);
    moneyButton = CreateMessageButton(&cell2->object(), "MoneyOpenBtn", -110, 0, "@UnlockWithMoney", [self] {
      if (TMBUIWindowUnlockRoom* w = self.get()) w->OnClickMoneyOpen();
    });
    gemButton = CreateMessageButton(&cell2->object(), "GemOpenBtn", 110, 0, "@UnlockWithGem", [self] {
      if (TMBUIWindowUnlockRoom* w = self.get()) w->OnClickGemOpen();
    });
  }
  // Three is the number of furniture columns that Set reads from the room's row.
  rewardItems.reserve(3);
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  router = b ? b->router() : nullptr;
  if (router) {
    subscriptions_.On(router->evt_GameInfoMoneyChanged, this, &TMBUIWindowUnlockRoom::UpdateInfo);
    subscriptions_.On(router->evt_GameInfoCashChanged, this, &TMBUIWindowUnlockRoom::UpdateInfo);
  }
}

void TMBUIWindowUnlockRoom::OnDestroy() {
  // Unsubscribing touches the router's events, and during shutdown the router may already be gone.
  if (router && !TMBGlobalBinder::IsShuttingDown()) {
    subscriptions_.Clear();
  }
  router = nullptr;
  TMBKilnUIMessageWindow::OnDestroy();
}

void TMBUIWindowUnlockRoom::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // The order is gems, coins, level, decoration points. The cast matches int32_t exactly and
  // converts nothing, so a missing slot or one of another integer type reads as 0.
  auto value = [&datas](size_t i) {
    const int32_t* v = i < datas.size() ? std::any_cast<int32_t>(&datas[i]) : nullptr;
    return v ? *v : 0;
  };
  requiredCash = value(0);
  requiredMoney = value(1);
  requiredLevel = value(2);
  requiredEcoPoint = value(3);
  if (levelLabel) levelLabel->set_text(std::to_string(requiredLevel));
  if (ecoLabel) ecoLabel->set_text(std::to_string(requiredEcoPoint));
  TMBGlobalUserInfo::MyInfoProperty* me = TMBUIPriceRows::Player();
  // Meeting the figure exactly is enough: for a required level of 5, level 5 passes and level 4
  // fails. Without a player record both checks fail.
  const bool levelOk = me && me->Level() >= requiredLevel;
  const bool ecoOk = me && me->EcoPoint() >= requiredEcoPoint;
  if (levelCaption)
    levelCaption->set_color(levelOk ? TMBGlobalUtil::DefaultLabelColor : TMBGlobalUtil::LimitLabelColor);
  if (ecoLabel) ecoLabel->set_color(ecoOk ? TMBGlobalUtil::EcoLabelColor : TMBGlobalUtil::LimitLabelColor);
  if (ecoCaption)
    ecoCaption->set_color(ecoOk ? TMBGlobalUtil::EcoLabelColor : TMBGlobalUtil::LimitLabelColor);
  // Only level and decoration points block the buttons. A short balance leaves them clickable,
  // because the click then offers the exchange.
  SetClickable(moneyButton.get(), levelOk && ecoOk);
  SetClickable(gemButton.get(), levelOk && ecoOk);
  TMBUIPriceRows::SetPrices(moneyCostLabel.get(), gemCostLabel.get(), requiredMoney, requiredCash);
  UpdateInfo(0);
  // Counts the rows in use. AddReward advances it by reference, so an empty column leaves no gap
  // in the list.
  int32_t index = 0;
  if (const TMBRoomTable* row = world::RoomTables().GetRoomTable(TMBControllerUnLock::LockedRoomNumber())) {
    AddReward(row->furnitureId, index);
    AddReward(row->furnitureId2, index);
    AddReward(row->furnitureId3, index);
  }
  // Rows left from an earlier, longer list are hidden and kept for reuse. If three rows exist and
  // this room gives two, the third is switched off.
  for (size_t i = static_cast<size_t>(index); i < rewardItems.size(); ++i)
    if (engine::SceneObject* o = rewardItems[i].get()) o->SetActive(false);
  if (engine::ui::ScrollRect* list = rewards.get()) {
    list->StopMovement();
    if (engine::ui::RectTransform* content = list->content()) {
      // Three rewards give 3 * 150 = 450. The size and layout are settled before the scroll
      // position is reset, so the reset applies to the new width.
      content->set_size_delta({kRewardRowWidth * static_cast<float>(index), content->size_delta().y});
      engine::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(*content);
    }
    list->set_horizontal_normalized_position(0);
  }
  TMBWorldSound::PlayClip(kUnlockClickClip);
}

// One handler serves both the coin and the gem event, so the event's number is ignored and both
// prices are recoloured.
void TMBUIWindowUnlockRoom::UpdateInfo(int32_t) {
  TMBUIPriceRows::Recolour(moneyCostLabel.get(), gemCostLabel.get(), requiredMoney, requiredCash);
}

void TMBUIWindowUnlockRoom::AddReward(int32_t itemId, int32_t& index) {
  // Zero marks an unused furniture column.
  if (itemId == 0) return;
  engine::ui::ScrollRect* list = rewards.get();
  engine::ui::RectTransform* content = list ? list->content() : nullptr;
  engine::SceneObject* templ = rewardTemplate.get();
  if (!content || !templ) return;
  // The index never passes the vector's size, as it grows by one only after a row was found or
  // made. Equality therefore means that no row is left to reuse.
  if (static_cast<size_t>(index) == rewardItems.size()) {
    engine::SceneObject* row = object().runtime().Instantiate(*templ, &content->object());
    if (!row) return;
    rewardItems.emplace_back(row);
  }
  engine::SceneObject* row = rewardItems[static_cast<size_t>(index)].get();
  if (!row) return;
  auto* rect = engine::ui::RectTransform::Of(*row);
  // The half step centres each row in its own slot: x is 75, 225 and 375 for the first three.
  if (rect) rect->set_anchored_position({kRewardRowWidth * (static_cast<float>(index) + 0.5f), -55});
  // An item missing from the tables still takes a row, with an empty name and an empty icon name.
  const TMBItemMetaDataBase* item = world::Items().GetData(itemId);
  if (engine::SceneObject* icon = row->FindChild("Icons/IconSprite"))
    SetAtlasIcon(icon->GetComponent<engine::ui::Image>(), TMBGlobalAtlasContainer::GetItemAtlasName(itemId),
                 item ? item->icon : std::string(), true);
  if (engine::SceneObject* name = row->FindChild("Name"))
    if (auto* text = name->GetComponentInChildren<engine::ui::Text>(true))
      text->set_text(item ? item->name : "");
  row->SetActive(true);
  ++index;
}

int32_t TMBUIWindowUnlockRoom::ShownRewardCount() const {
  int32_t n = 0;
  for (const auto& r : rewardItems)
    if (r && r->active_self()) ++n;
  return n;
}

void TMBUIWindowUnlockRoom::OnClickMoneyOpen() {
  TMBGlobalUserInfo::MyInfoProperty* me = TMBUIPriceRows::Player();
  // The balance is read again at the click, since it may have changed after the window opened.
  if (me && me->Money() >= requiredMoney) {
    if (router) router->evt_UnlockYesConfirmed.Fire(false);
    return;
  }
  TMBUIPriceRows::AskExchange(router, "@AskGoToExchangeBooth", TMBUIPriceRows::kGameMoney);
}

void TMBUIWindowUnlockRoom::OnClickGemOpen() {
  TMBGlobalUserInfo::MyInfoProperty* me = TMBUIPriceRows::Player();
  if (!me || me->Cash() < requiredCash) {
    TMBUIPriceRows::AskExchange(router, "@AskGoToExchangeBoothGemVersion", TMBUIPriceRows::kCash);
    return;
  }
  TMBGlobalEventRouter* r = router;
  // Gems need a second confirmation, and the event fires only from its callback. The callback
  // holds the router and not the window, so it does not depend on the window still being there.
  TMBUIPriceRows::AskToPay(router, "@UnlockRoomWithGem", [r] { r->evt_UnlockYesConfirmed.Fire(true); });
}

}  // namespace tmb
