#include "ui/windows/upgrade_window.h"

#include <memory>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "protocol/front/network.h"
#include "ui/windows/kiln_ui.h"
#include "ui/windows/standard_dialogs.h"
#include "world/delay_progress.h"
#include "world/furniture_base.h"
#include "world/house_checks.h"
#include "world/tables.h"

namespace tmb {

namespace {

constexpr int32_t kGameMoneyType = 1, kCashType = 2;

engine::ui::Text* UpgradeLabel(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                               const std::shared_ptr<engine::ui::Font>& font) {
  auto* rect = TMBKilnUI::Rect(parent, name, at, {220, 40});
  return TMBKilnUI::Text(rect, font, "", 24, TMBUIWindowUpgrade::NormalColor(),
                         engine::ui::TextAnchor::kMiddleCenter);
}

TMBGlobalUserInfo::MyInfoProperty* UpgradePlayer() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalUserInfo* u = b ? b->UserInfo() : nullptr;
  return u ? &u->MyInfo : nullptr;
}

const TMBFarmMetaData* UpgradeRow(const TMBFurnitureBase* f) {
  return f && f->property ? world::Items().GetFarmData(f->property->id) : nullptr;
}

}  // namespace

void TMBUIWindowUpgrade::Awake() {
  TMBKilnUIMessageWindow::Awake();
  if (engine::ui::RectTransform* card = Card()) {
    auto* content = engine::ui::RectTransform::Create("UpgradeContent", &card->object());
    TMBKilnUI::Stretch(content);
    engine::SceneObject* c = &content->object();
    nameLabel = UpgradeLabel(c, "name", {0, 90}, MessageFont());
    currentLevel = UpgradeLabel(c, "currentLevelLabel", {-110, 40}, MessageFont());
    nextLevel = UpgradeLabel(c, "nextLevelLabel", {110, 40}, MessageFont());
    levelCaption = UpgradeLabel(c, "LevelStatic", {-60, -10}, MessageFont());
    requiredLevelLabel = UpgradeLabel(c, "RequiredLevel", {90, -10}, MessageFont());
    moneyCost = UpgradeLabel(c, "MoneyCostLabel", {-110, -60}, MessageFont());
    gemCost = UpgradeLabel(c, "GemCostLabel", {110, -60}, MessageFont());
    engine::ObjectRef<TMBUIWindowUpgrade> self(this);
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
    router->evt_GameInfoMoneyChanged.Register({this, &TMBUIWindowUpgrade::UpdateInfo});
    router->evt_GameInfoCashChanged.Register({this, &TMBUIWindowUpgrade::UpdateInfo});
  }
}

void TMBUIWindowUpgrade::OnDestroy() {
  if (router && !TMBGlobalBinder::IsShuttingDown()) {
    router->evt_GameInfoMoneyChanged.UnRegister({this, &TMBUIWindowUpgrade::UpdateInfo});
    router->evt_GameInfoCashChanged.UnRegister({this, &TMBUIWindowUpgrade::UpdateInfo});
  }
  router = nullptr;
  TMBKilnUIMessageWindow::OnDestroy();
}

void TMBUIWindowUpgrade::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  TMBFurnitureBase* const* f = datas.empty() ? nullptr : std::any_cast<TMBFurnitureBase*>(&datas[0]);
  furniture = f ? *f : nullptr;
  TMBFurnitureBase* fur = furniture.get();
  if (!TMBFurnitureBase::IsLive(fur) || house::IsMaxLevel(fur)) {
    SetClickable(moneyButton.get(), false);
    SetClickable(gemButton.get(), false);
    return;
  }
  const int32_t level = house::GetLevel(fur);
  const TMBFarmMetaData* row = UpgradeRow(fur);
  if (!row || level < 1 || static_cast<size_t>(level) > row->upgradeLevels.size()) return;
  if (nameLabel && fur->property)
    nameLabel->set_text(TMBFormat("{0} Lv.{1}", fur->property->furnitureName, level));
  const int32_t slotsNow = row->defaultSlotCount + row->upgradeIncrease * (level - 1);
  if (currentLevel) currentLevel->set_text(TMBLocalizedFormat("@DescFarmLevel", slotsNow));
  if (nextLevel) nextLevel->set_text(TMBLocalizedFormat("@DescFarmLevel", slotsNow + row->upgradeIncrease));
  const size_t i = static_cast<size_t>(level - 1);
  const int32_t requiredLevel = row->upgradeLevels[i];
  requiredCash = row->upgradeCashes[i];
  requiredMoney = row->upgradePrices[i];
  TMBGlobalUserInfo::MyInfoProperty* me = UpgradePlayer();
  const bool levelOk = me && me->Level() >= requiredLevel;
  SetClickable(moneyButton.get(), levelOk);
  SetClickable(gemButton.get(), true);
  if (levelCaption) {
    levelCaption->set_text(TMBLocalization::Get("@RequiredUserLevel"));
    levelCaption->set_color(levelOk ? NormalColor() : ShortColor());
  }
  if (requiredLevelLabel) requiredLevelLabel->set_text(std::to_string(requiredLevel));
  if (moneyCost)
    moneyCost->set_text(TMBGlobalUtil::MakeDividedCount(requiredMoney) +
                        TMBLocalization::Get("@CurrencyCode"));
  if (gemCost)
    gemCost->set_text(TMBGlobalUtil::MakeDividedCount(requiredCash) +
                      TMBLocalization::Get("@CashCurrencyCode"));
  UpdateInfo(0);
}

void TMBUIWindowUpgrade::UpdateInfo(int32_t) {
  TMBGlobalUserInfo::MyInfoProperty* me = UpgradePlayer();
  if (!me) return;
  if (moneyCost) moneyCost->set_color(me->Money() < requiredMoney ? ShortColor() : NormalColor());
  if (gemCost) gemCost->set_color(me->Cash() < requiredCash ? ShortColor() : NormalColor());
}

void TMBUIWindowUpgrade::AskExchange(const char* key, int32_t moneyType) {
  if (!router) return;
  TMBGlobalEventRouter* r = router;
  auto toBooth = std::make_shared<TMBUIOKProcedure>([r, moneyType] {
    if (TMBGlobalBinder::Existing())
      r->evt_GotoExchangeBoothConfirmed.Fire(static_cast<TMBCashShopData_MoneyType>(moneyType));
  });
  router->evt_OKCancelPopupShow.Fire("@GlobalOKCancelTitle", key, toBooth,
                                     TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), false);
}

void TMBUIWindowUpgrade::OnClickMoneyOpen() {
  TMBGlobalUserInfo::MyInfoProperty* me = UpgradePlayer();
  if (me && me->Money() >= requiredMoney)
    OnUpgradeHandler(0);
  else
    AskExchange("@AskGoToExchangeBooth", kGameMoneyType);
}

void TMBUIWindowUpgrade::OnClickGemOpen() {
  TMBFurnitureBase* fur = furniture.get();
  const TMBFarmMetaData* row = UpgradeRow(fur);
  const int32_t level = TMBFurnitureBase::IsLive(fur) ? house::GetLevel(fur) : 0;
  if (!row || level < 1 || static_cast<size_t>(level) > row->upgradeCashes.size()) return;
  const int32_t cash = row->upgradeCashes[static_cast<size_t>(level - 1)];
  TMBGlobalUserInfo::MyInfoProperty* me = UpgradePlayer();
  if (!me || me->Cash() < cash) {
    AskExchange("@AskGoToExchangeBoothGemVersion", kCashType);
    return;
  }
  if (!router) return;
  engine::ObjectRef<TMBUIWindowUpgrade> self(this);
  auto pay = std::make_shared<TMBUIOKProcedure>([self] {
    if (TMBUIWindowUpgrade* w = self.get()) w->OnUpgradeHandler(1);
  });
  router->evt_OKCancelPopupShow.Fire("@GlobalOKCancelTitle", "@UpgradeFurnitureWithGem", pay,
                                     TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), false);
}

void TMBUIWindowUpgrade::OnUpgradeHandler(int32_t useCash) {
  TMBFurnitureBase* fur = furniture.get();
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBNetwork* front = b ? b->Network() : nullptr;
  if (!TMBFurnitureBase::IsLive(fur) || !fur->property || !front) return;
  if (!front->ReqUpgradeFurniture(fur->property->type, fur->property->fguid, useCash)) return;
  ITMBIconProvider* holder = fur->IconProvider();
  if (TMBUIDelayProgress* bar = TMBUIDelayProgress::Create(fur->object_ptr())) {
    if (holder) holder->progress = bar->object_ptr();
    engine::ObjectRef<TMBFurnitureBase> ref(fur);
    bar->SetFinishCall([ref] {
      if (TMBFurnitureBase* f = ref.get(); TMBFurnitureBase::IsLive(f)) f->isDonTouchMe = false;
    });
  }
  fur->isDonTouchMe = true;
  if (holder)
    if (engine::SceneObject* icon = holder->icon.get()) {
      icon->Destroy();
      holder->icon = nullptr;
    }
  OnClickClose();
}

}  // namespace tmb
