/*
 * Stateless helpers shared by windows that sell for either currency. A window creates its labels,
 * writes the prices, then colours them against the current balances. The two questions go out
 * through the router, and their OK procedures check that the binder still exists before acting.
 */
#include "ui/windows/price_rows.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "engine/ui/text.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb {

engine::ui::Text* TMBUIPriceRows::Label(engine::SceneObject* parent, const std::string& name,
                                        engine::Vector2 at, engine::Vector2 size,
                                        const std::shared_ptr<engine::ui::Font>& font) {
  auto* rect = TMBKilnUI::Rect(parent, name, at, size);
  return TMBKilnUI::Text(rect, font, "", 24, TMBGlobalUtil::DefaultLabelColor,
                         engine::ui::TextAnchor::kMiddleCenter);
}

void TMBUIPriceRows::SetPrices(engine::ui::Text* money, engine::ui::Text* gem, int32_t requiredMoney,
                               int32_t requiredCash) {
  // Either label may be null, so a window that shows only one currency can pass just that one.
  if (money)
    money->set_text(TMBGlobalUtil::MakeDividedCount(requiredMoney) + TMBLocalization::Get("@CurrencyCode"));
  if (gem)
    gem->set_text(TMBGlobalUtil::MakeDividedCount(requiredCash) + TMBLocalization::Get("@CashCurrencyCode"));
}

void TMBUIPriceRows::Recolour(engine::ui::Text* money, engine::ui::Text* gem, int32_t requiredMoney,
                              int32_t requiredCash) {
  TMBGlobalUserInfo::MyInfoProperty* me = Player();
  if (!me) return;
  auto colour = [](bool short_) {
    return short_ ? TMBGlobalUtil::LimitLabelColor : TMBGlobalUtil::DefaultLabelColor;
  };
  // The comparison is strict, so a balance equal to the price counts as enough: at a price of
  // 1,500, a balance of 1,500 keeps the default colour and 1,499 gets the limit colour. Call this
  // again whenever a balance changes, as nothing here listens for it.
  if (money) money->set_color(colour(me->Money() < requiredMoney));
  if (gem) gem->set_color(colour(me->Cash() < requiredCash));
}

// The pointer leads into the binder's user record and is null without one. Fetch it at each use
// rather than storing it.
TMBGlobalUserInfo::MyInfoProperty* TMBUIPriceRows::Player() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalUserInfo* u = b ? b->UserInfo() : nullptr;
  return u ? &u->MyInfo : nullptr;
}

void TMBUIPriceRows::AskExchange(TMBGlobalEventRouter* router, const char* key, int32_t moneyType) {
  if (!router) return;
  auto toBooth = std::make_shared<TMBUIOKProcedure>([router, moneyType] {
    // The router is captured as a bare pointer, so the binder is checked at the moment OK is
    // pressed, before the router is touched.
    if (TMBGlobalBinder::Existing())
      router->evt_GotoExchangeBoothConfirmed.Fire(static_cast<TMBCashShopData_MoneyType>(moneyType));
  });
  router->evt_OKCancelPopupShow.Fire("@GlobalOKCancelTitle", key, toBooth,
                                     TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), false);
}

void TMBUIPriceRows::AskToPay(TMBGlobalEventRouter* router, const char* key, std::function<void()> pay) {
  if (!router) return;
  // The payment function is moved into the procedure, which owns it until the player answers. An
  // empty function is tolerated and does nothing.
  auto ok = std::make_shared<TMBUIOKProcedure>([pay = std::move(pay)] {
    if (TMBGlobalBinder::Existing() && pay) pay();
  });
  router->evt_OKCancelPopupShow.Fire("@GlobalOKCancelTitle", key, ok, TMBUIWindowOKCancel_AutoCloseTag::None,
                                     std::any(), false);
}

}  // namespace tmb
