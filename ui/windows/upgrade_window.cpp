/*
 * Offers the next level of a piece of furniture for coins or for gems. Set takes the furniture
 * from the data array, checks it against its farm table row and fills in the slot counts, the
 * required level, the prices and the skill indicator. The coin button leads straight to
 * OnUpgradeHandler if the balance suffices, the gem button only after a further confirmation.
 * OnUpgradeHandler sends the request and, once it is accepted for sending, marks the furniture
 * busy and closes the window. Coin and gem events recolour the saved prices in between.
 */
#include "ui/windows/upgrade_window.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "protocol/front/network.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/price_rows.h"
#include "ui/windows/standard_dialogs.h"
#include "world/base/tables.h"
#include "world/house/delay_progress.h"
#include "world/house/furniture_base.h"
#include "world/house/house_checks.h"

namespace tmb {

namespace {

engine::ui::Text* UpgradeLabel(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                               const std::shared_ptr<engine::ui::Font>& font) {
  return TMBUIPriceRows::Label(parent, name, at, {220, 40}, font);
}

// Yields null for missing furniture, for furniture without a property and for an id without farm
// data, so callers need just one test.
const TMBFarmMetaData* UpgradeRow(const TMBFurnitureBase* f) {
  return f && f->property ? world::Items().GetFarmData(f->property->id) : nullptr;
}

// Shutdown is checked before the binder is looked up. A null result is normal and means that no
// skill applies.
const TMBGlobalCatSkillContainer* UpgradeSkills() {
  TMBGameContextBinder* ctx =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::Existing();
  return ctx ? ctx->catSkillContainer() : nullptr;
}

}  // namespace

void TMBUIWindowUpgrade::Awake() {
  TMBKilnUIMessageWindow::Awake();
  if (engine::ui::RectTransform* card = Card()) {
    auto* content = engine::ui::RectTransform::Create("UpgradeContent", &card->object());
    TMBKilnUI::Stretch(content);
    engine::SceneObject* c = &content->object();
    icon = TMBKilnUI::Image(TMBKilnUI::Rect(c, "icon", {-dimension.x * 0.5f + 70, 90}, {80, 80}), nullptr,
                            engine::Color::white(), false);
    skillIndicator =
        TMBKilnUI::Rect(c, "SkillIndicator", {dimension.x * 0.5f - 70, 90}, {60, 40})->object_ptr();
    nameLabel = UpgradeLabel(c, "name", {0, 90}, MessageFont());
    currentLevel = UpgradeLabel(c, "currentLevelLabel", {-110, 40}, MessageFont());
    nextLevel = UpgradeLabel(c, "nextLevelLabel", {110, 40}, MessageFont());
    levelCaption = UpgradeLabel(c, "LevelStatic", {-60, -10}, MessageFont());
    requiredLevelLabel = UpgradeLabel(c, "RequiredLevel", {90, -10}, MessageFont());
    moneyCost = UpgradeLabel(c, "MoneyCostLabel", {-110, -60}, MessageFont());
    gemCost = UpgradeLabel(c, "GemCostLabel", {110, -60}, MessageFont());
    // The button callbacks and the gem confirmation can run after the window is gone, so they hold
    // a handle and test it on each call.
    engine::ObjectRef<TMBUIWindowUpgrade> self(this);
    // Measured up from the card's lower edge: a height of 400 gives -200 + 45 = -155.
    const float y = -dimension.y * 0.5f + 45;
    moneyButton = CreateMessageButton(&card->object(), "MoneyOpenBtn", -110, y, "@UpgradeWithMoney", [self] {
      if (TMBUIWindowUpgrade* w = self.get()) w->OnClickMoneyOpen();
    });
    gemButton = CreateMessageButton(&card->object(), "GemOpenBtn", 110, y, "@UpgradeWithGem", [self] {
      if (TMBUIWindowUpgrade* w = self.get()) w->OnClickGemOpen();
    });
  }
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  router = b ? b->router() : nullptr;
  if (router) {
    subscriptions_.On(router->evt_GameInfoMoneyChanged, this, &TMBUIWindowUpgrade::UpdateInfo);
    subscriptions_.On(router->evt_GameInfoCashChanged, this, &TMBUIWindowUpgrade::UpdateInfo);
  }
}

void TMBUIWindowUpgrade::OnDestroy() {
  // The events are touched only while the binder that supplied the router is not shutting down.
  if (router && !TMBGlobalBinder::IsShuttingDown()) {
    subscriptions_.Clear();
  }
  router = nullptr;
  TMBKilnUIMessageWindow::OnDestroy();
}

void TMBUIWindowUpgrade::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // The slot must hold exactly a TMBFurnitureBase pointer. One stored as a derived type does not
  // match and counts as no furniture.
  TMBFurnitureBase* const* f = datas.empty() ? nullptr : std::any_cast<TMBFurnitureBase*>(&datas[0]);
  furniture = f ? *f : nullptr;
  TMBFurnitureBase* fur = furniture.get();
  // The live test comes first, so IsMaxLevel is not asked about furniture that is gone. At the top
  // level there is no next step to sell, and both buttons are switched off.
  if (!TMBFurnitureBase::IsLive(fur) || house::IsMaxLevel(fur)) {
    SetClickable(moneyButton.get(), false);
    SetClickable(gemButton.get(), false);
    return;
  }
  const int32_t level = house::GetLevel(fur);
  const TMBFarmMetaData* row = UpgradeRow(fur);
  // Levels count from 1 and the table columns from 0, so level 3 reads index 2 and needs at least
  // three entries in each column. Testing for less than 1 first keeps a negative level from
  // turning into a huge unsigned number.
  if (!row || level < 1 || static_cast<size_t>(level) > row->upgradeLevels.size() ||
      static_cast<size_t>(level) > row->upgradePrices.size() ||
      static_cast<size_t>(level) > row->upgradeCashes.size())
    return;
  SetAtlasIcon(icon.get(), TMBGlobalAtlasContainer::GetItemAtlasName(row->itemId),
               std::string(row->icon.view()), true);
  if (nameLabel && fur->property)
    nameLabel->set_text(TMBFormat("{0} Lv.{1}", fur->property->furnitureName, level));
  // Table figures: worked out in 64 bits and held to 32, as a large row would overflow them.
  const int32_t slotsNow =
      TMBBalanceSum(row->defaultSlotCount, static_cast<int64_t>(row->upgradeIncrease) * (level - 1));
  if (currentLevel) currentLevel->set_text(TMBLocalizedFormat("@DescFarmLevel", slotsNow));
  if (nextLevel)
    nextLevel->set_text(TMBLocalizedFormat("@DescFarmLevel", TMBBalanceSum(slotsNow, row->upgradeIncrease)));
  const size_t i = static_cast<size_t>(level - 1);
  const int32_t requiredLevel = row->upgradeLevels[i];
  requiredCash = row->upgradeCashes[i];
  // The coin price is worked out with the cat skills, while the gem price above comes straight
  // from the table. ShowSkill gets the full table price, as the bonus is computed from that.
  requiredMoney = reckon::UpgradeMoneyPrice(row->upgradePrices[i], UpgradeSkills());
  ShowSkill(row->upgradePrices[i]);
  TMBGlobalUserInfo::MyInfoProperty* me = TMBUIPriceRows::Player();
  const bool levelOk = me && me->Level() >= requiredLevel;
  // The player's level holds back only the coin button; gems can be chosen at any level.
  SetClickable(moneyButton.get(), levelOk);
  SetClickable(gemButton.get(), true);
  if (levelCaption) {
    levelCaption->set_text(TMBLocalization::Get("@RequiredUserLevel"));
    levelCaption->set_color(levelOk ? TMBGlobalUtil::DefaultLabelColor : TMBGlobalUtil::LimitLabelColor);
  }
  if (requiredLevelLabel) requiredLevelLabel->set_text(std::to_string(requiredLevel));
  TMBUIPriceRows::SetPrices(moneyCost.get(), gemCost.get(), requiredMoney, requiredCash);
  UpdateInfo(0);
}

void TMBUIWindowUpgrade::ShowSkill(int32_t fullPrice) {
  const TMBGlobalCatSkillContainer* skills = UpgradeSkills();
  skillShown_ = skills && skills->IsContainPassiveSkill(kUpgradeSkill);
  // Cleared on every call, so furniture shown later does not inherit an earlier line.
  skillLine_.clear();
  if (skillShown_) {
    const TMBPassiveSkillMetaData* meta =
        TMBMetaDataBinder::instance().passiveSkillMetaData().GetData(kUpgradeSkill);
    // The sign is dropped for display, so a bonus of -50 appears as 50 in the description.
    const float bonus = skills->GetSkillValue(kUpgradeSkill, static_cast<float>(fullPrice));
    // The table's rate times a cat's level may take off more than 32 bits carry: held to them, as
    // converting it would be undefined.
    if (meta && !meta->additionalDescription.empty())
      skillLine_ = TMBFormat(TMBLocalization::Get(meta->additionalDescription), TMBWhole32(std::fabs(bonus)));
  }
  // Also called when the skill is absent, with an empty type list and an empty line, so the
  // indicator gets both outcomes.
  if (engine::SceneObject* slot = skillIndicator.get())
    Seams::showSkillIndicator(
        slot, skillShown_ ? std::vector<PassiveType>{kUpgradeSkill} : std::vector<PassiveType>{},
        std::vector<std::string>{skillLine_});
}

void TMBUIWindowUpgrade::UpdateInfo(int32_t) {
  // Uses the prices saved by Set, so a balance change recolours them without reading the table
  // again.
  TMBUIPriceRows::Recolour(moneyCost.get(), gemCost.get(), requiredMoney, requiredCash);
}

void TMBUIWindowUpgrade::OnClickMoneyOpen() {
  TMBGlobalUserInfo::MyInfoProperty* me = TMBUIPriceRows::Player();
  // Zero asks for payment in coins; the gem path passes 1.
  if (me && me->Money() >= requiredMoney)
    OnUpgradeHandler(0);
  else
    TMBUIPriceRows::AskExchange(router, "@AskGoToExchangeBooth", TMBUIPriceRows::kGameMoney);
}

void TMBUIWindowUpgrade::OnClickGemOpen() {
  TMBFurnitureBase* fur = furniture.get();
  const TMBFarmMetaData* row = UpgradeRow(fur);
  // The level and the gem price are read afresh, because the furniture may have changed or gone
  // since Set. Level 0 stands for furniture that is not live and ends the click at the next test.
  const int32_t level = TMBFurnitureBase::IsLive(fur) ? house::GetLevel(fur) : 0;
  if (!row || level < 1 || static_cast<size_t>(level) > row->upgradeCashes.size()) return;
  const int32_t cash = row->upgradeCashes[static_cast<size_t>(level - 1)];
  TMBGlobalUserInfo::MyInfoProperty* me = TMBUIPriceRows::Player();
  if (!me || me->Cash() < cash) {
    TMBUIPriceRows::AskExchange(router, "@AskGoToExchangeBoothGemVersion", TMBUIPriceRows::kCash);
    return;
  }
  engine::ObjectRef<TMBUIWindowUpgrade> self(this);
  TMBUIPriceRows::AskToPay(router, "@UpgradeFurnitureWithGem", [self] {
    if (TMBUIWindowUpgrade* w = self.get()) w->OnUpgradeHandler(1);
  });
}

void TMBUIWindowUpgrade::OnUpgradeHandler(int32_t useCash) {
  TMBFurnitureBase* fur = furniture.get();
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBNetwork* front = b ? b->Network() : nullptr;
  if (!TMBFurnitureBase::IsLive(fur) || !fur->property || !front) return;
  // Nothing on the furniture changes until the request has been taken. If it is refused, the
  // window stays open.
  if (!front->ReqUpgradeFurniture(fur->property->type, fur->property->fguid, useCash)) return;
  ITMBIconProvider* holder = fur->IconProvider();
  if (TMBUIDelayProgress* bar = TMBUIDelayProgress::Create(fur->object_ptr())) {
    // The bar is recorded with the icon provider, where there is one, so it can be reached from
    // the furniture.
    if (holder) holder->progress = bar->object_ptr();
    engine::ObjectRef<TMBFurnitureBase> ref(fur);
    // Clears the flag set below once the bar ends. The furniture may be gone by then, hence the
    // handle and the live test.
    bar->SetFinishCall([ref] {
      if (TMBFurnitureBase* f = ref.get(); TMBFurnitureBase::IsLive(f)) f->isDonTouchMe = false;
    });
  }
  fur->isDonTouchMe = true;
  if (holder)
    if (engine::SceneObject* icon = holder->icon.get()) {
      // The icon is destroyed and its handle emptied together, so the provider does not keep
      // pointing at a dead object.
      icon->Destroy();
      holder->icon = nullptr;
    }
  // Closing comes last, after the furniture has been marked, and is reached only when a request
  // was sent.
  OnClickClose();
}

}  // namespace tmb
