/*
 * Builds and fills the popup for one chosen offer, then acts on the player's answer. Awake lays
 * out the icons and labels inside the card, Set copies the offer row out of the window data and
 * writes its texts, icons and price, and Confirm works from that copy alone. Gem offers are handed
 * to billing by product id, while money and heart offers become a gem purchase request once the
 * player's gems cover the price.
 */
#include "features/shops/exchange_confirm.h"

#include <any>
#include <memory>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "data/tables/table_common.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "features/shops/billing.h"
#include "features/shops/exchange_center.h"
#include "protocol/front/network.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/price_rows.h"

namespace tmb {

namespace ui = engine::ui;
using engine::SceneObject;

namespace {

using CfMoney = TMBCashShopData::MoneyType;
using CfBuy = TMBCashShopData::BuyType;

constexpr const char* kExchangeConfirmAtlas = "TMB_Shop";

void ShowExchangeConfirmPart(SceneObject* o, bool shown) {
  if (o && o->active_self() != shown) o->SetActive(shown);
}

ui::Image* ExchangeConfirmImage(SceneObject* parent, const std::string& name, engine::Vector2 at,
                                engine::Vector2 size) {
  return TMBKilnUI::Image(TMBKilnUI::Rect(parent, name, at, size), nullptr, engine::Color::white(), false);
}

// What each currency's offer says of itself: title, description and confirm button.
struct OfferTexts {
  const char* title;
  const char* description;
  const char* button;
};

// The texts are static, so the returned pointer stays valid after the call. Null means a currency
// without texts, and Set then leaves the title, amount, description and button as they are.
const OfferTexts* TextsOf(CfMoney money) {
  static constexpr OfferTexts kMoney{"@ExchangePurchaseConfirmTitle_GameMoney", "@AskToChangeGemToGameMoney",
                                     "@ExchangeBtnTextGameMoney"};
  static constexpr OfferTexts kHeart{"@ExchangePurchaseConfirmTitle_Heart", "@AskToPurchaseHeart",
                                     "@ExchangeBtnTextHeart"};
  static constexpr OfferTexts kGem{"@ExchangePurchaseConfirmTitle_Gem", "@AskToPurchase",
                                   "@ExchangeBtnTextGem"};
  switch (money) {
    case CfMoney::gameMoney:
      return &kMoney;
    case CfMoney::heart:
      return &kHeart;
    case CfMoney::cash:
      return &kGem;
    default:
      return nullptr;
  }
}

}  // namespace

void TMBUIWindowConfirmPurchase::Awake() {
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* cardRect = Card();
  // Without a card the labels and icons are never made, which is why Set tests the labels before
  // writing to them.
  if (!cardRect) return;
  auto* content = ui::RectTransform::Create("Content", &cardRect->object());
  TMBKilnUI::Stretch(content);
  SceneObject* c = &content->object();
  ui::Image* product = ExchangeConfirmImage(c, "ProductBackground", {0, 40}, {dimension.x - 60, 150});
  product->set_sprite(NamedSprite(kExchangeConfirmAtlas, "Shop_PopupBox01", true));
  ui::Image* price = ExchangeConfirmImage(c, "PriceBackground", {0, -80}, {dimension.x - 60, 60});
  price->set_sprite(NamedSprite(kExchangeConfirmAtlas, "Shop_PopupBox02", true));
  bigIconSprite = ExchangeConfirmImage(c, "PackIcon", {-150, 50}, {110, 110});
  smallIconSprite = ExchangeConfirmImage(c, "CurrencyIcon", {-20, 20}, {36, 36});
  gemPriceSprite = ExchangeConfirmImage(c, "GemPriceIcon", {-40, -80}, {36, 36});
  std::shared_ptr<engine::Sprite> gem = NamedSprite(kExchangeConfirmAtlas, "Beauty_Gem", false);
  gemPriceSprite->set_sprite(gem);
  // A missing gem sprite disables the image instead of leaving an empty one on the price line.
  gemPriceSprite->set_enabled(gem != nullptr);
  nameLabel = TMBUIPriceRows::Label(c, "PackName", {60, 70}, {260, 40}, MessageFont());
  amountLabel = TMBUIPriceRows::Label(c, "Amount", {80, 20}, {220, 40}, MessageFont());
  // This label and the gem price share the price band at height -80. The gem label sits 30 to the
  // right to make room for its icon at -40; Set shows one kind of price and hides the other.
  priceLabel = TMBUIPriceRows::Label(c, "Price", {0, -80}, {260, 40}, MessageFont());
  gemPriceLabel = TMBUIPriceRows::Label(c, "GemPrice", {30, -80}, {200, 40}, MessageFont());
  descriptionLabel =
      TMBUIPriceRows::Label(c, "Description", {0, -140}, {dimension.x - 60, 40}, MessageFont());
}

void TMBUIWindowConfirmPurchase::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // The first entry must hold exactly a TMBCashShopData*. The pointer form of any_cast gives null
  // for any other type, a pointer to const included, instead of throwing.
  TMBCashShopData* const* row = datas.empty() ? nullptr : std::any_cast<TMBCashShopData*>(&datas[0]);
  // Cleared first, so an earlier offer cannot survive a call without a row. The row is then
  // copied, and Confirm does not depend on the caller's pointer staying valid.
  data.reset();
  if (row && *row) data = **row;
  if (!data) return;
  if (nameLabel) nameLabel->set_text(data->name.value_or(""));
  SetAtlasIcon(bigIconSprite.get(), kExchangeConfirmAtlas, data->icon.value_or(""), false);
  if (ui::Image* big = bigIconSprite.get()) big->set_enabled(big->sprite() != nullptr);
  if (const OfferTexts* texts = TextsOf(data->money_type)) {
    title = texts->title;
    if (ui::Image* small = smallIconSprite.get()) {
      small->set_sprite(data->money_type == CfMoney::heart
                            ? NamedSprite(kExchangeConfirmAtlas, "Heart_small", false)
                            : NamedShopCurrencySprite(data->money_type == CfMoney::cash));
      small->set_enabled(small->sprite() != nullptr);
    }
    // Gems are shown with the bonuses that hold at server time when the window is filled; money
    // and hearts show the row's plain amount.
    const int32_t amount =
        data->money_type == CfMoney::cash
            ? TMBExchangeOffers::GemAmount(*data, TMBExchangeOffers::PlayerHoldsFirstBuyFlag(),
                                           TMBTableEnv::ServerDateTime())
            : data->amount;
    if (amountLabel)
      amountLabel->set_text(TMBLocalizedFormat(TMBExchangeOffers::AmountKey(data->money_type), amount));
    if (descriptionLabel) descriptionLabel->set_text(TMBLocalization::Get(texts->description));
    // Entry 1 is the confirm button. Its text has to be stored before SetButtonLabels below passes
    // both entries on.
    if (buttons.size() >= 2) buttons[1].buttonText = texts->button;
  }
  // Each price kind has its own widgets, so the flags both choose which are visible and which
  // label gets the text.
  const bool gemPrice = data->buy_type == CfBuy::cash;
  const bool storePrice = data->buy_type == CfBuy::android || data->buy_type == CfBuy::ios;
  if (gemPrice || storePrice) {
    if (priceLabel) ShowExchangeConfirmPart(&priceLabel->object(), storePrice);
    if (gemPriceLabel) ShowExchangeConfirmPart(&gemPriceLabel->object(), gemPrice);
    if (gemPriceSprite) ShowExchangeConfirmPart(&gemPriceSprite->object(), gemPrice);
    ui::Text* shown = gemPrice ? gemPriceLabel.get() : priceLabel.get();
    if (shown) shown->set_text(TMBExchangeOffers::PriceText(*data));
  }
  SetMessage("");
  if (buttons.size() >= 2) SetButtonLabels(buttons[0].buttonText, buttons[1].buttonText);
}

void TMBUIWindowConfirmPurchase::Confirm() {
  if (!data) {
    OnClickClose();
    return;
  }
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  switch (data->money_type) {
    case CfMoney::gameMoney:
    case CfMoney::heart: {
      TMBGlobalUserInfo* user = b ? b->UserInfo() : nullptr;
      // Without a binder or user info the player counts as holding 0 gems, so a positive price
      // leads to the exchange question and no request is sent.
      const int32_t gems = user ? user->MyInfo.Cash() : 0;
      // A balance equal to the price is enough: a price of 30 goes through with 30 gems and asks
      // for more with 29.
      if (data->buy_price > static_cast<double>(gems)) {
        TMBUIPriceRows::AskExchange(b ? b->router() : nullptr, "@AskGoToCashExchangeBooth",
                                    static_cast<int32_t>(CfMoney::cash));
      } else if (TMBNetwork* front = b ? b->Network() : nullptr) {
        // Held back behind a purchase still unanswered, or without a connection, nothing was bought:
        // the window stays for another try.
        if (!front->ReqBuyWithGem(data->cash_shop_id)) return;
      }
      break;
    }
    case CfMoney::cash:
      // A row without a product id starts no purchase, and the window closes all the same.
      if (data->product_id && !data->product_id->empty()) TMBBilling::instance()->Purchase(*data->product_id);
      break;
    default:
      break;
  }
  OnClickClose();
}

}  // namespace tmb
