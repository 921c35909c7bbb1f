/*
 * Builds the two starter pack windows and keeps them in step with the shop tables and the player's
 * flags. In both, Awake lays out the content and subscribes to flag events, Set looks up the offer
 * row and fills what Awake made, and FlagSet closes the window when the pack's flag arrives.
 * Neither Confirm closes its window: the first fires a router event, the second starts the store
 * purchase. Without an offer row CanConfirm is false and Confirm does nothing.
 */
#include "features/shops/starter_pack_windows.h"

#include <memory>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/application.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "features/shops/billing.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/price_rows.h"

namespace tmb {

namespace ui = engine::ui;
using engine::SceneObject;

namespace {

constexpr const char* kEventAtlas = "TMB_Event";
constexpr int32_t kStarterPackFlag = 80;  // FLAG_CODE_BUY_STARTER_PACK

// Adds a child stretched over the window's card and returns it as the parent of the content.
// Without a card it returns null and Awake then creates no labels or images, which is why Set
// tests each label before writing to it.
SceneObject* StarterContent(TMBKilnUIMessageWindow& w, const char* name) {
  ui::RectTransform* card = w.Card();
  if (!card) return nullptr;
  auto* content = ui::RectTransform::Create(name, &card->object());
  TMBKilnUI::Stretch(content);
  return &content->object();
}

ui::Text* StarterLabel(SceneObject* parent, const std::string& name, engine::Vector2 at, engine::Vector2 size,
                       const std::shared_ptr<ui::Font>& font) {
  ui::Text* label = TMBUIPriceRows::Label(parent, name, at, size, font);
  // With rich text off, markup characters in a table's name are shown as typed instead of being
  // interpreted.
  if (label) label->set_rich_text(false);
  return label;
}

// A null sprite leaves the choice for later: the cat and bistro icons are made this way because
// their atlas and sprite depend on the offer row that Set reads.
ui::Image* StarterImage(TMBKilnUIMessageWindow& w, SceneObject* parent, const std::string& name,
                        engine::Vector2 at, engine::Vector2 size, const char* sprite) {
  ui::Image* image =
      TMBKilnUI::Image(TMBKilnUI::Rect(parent, name, at, size), nullptr, engine::Color::white(), false);
  if (image && sprite) image->set_sprite(w.NamedSprite(kEventAtlas, sprite, false));
  return image;
}

bool StarterOnIPhone() {
  return engine::Application::platform() == engine::Platform::kIPhone;
}

// The window's type is deduced, so both windows share this although each has its own FlagSet.
// Without a router nothing is subscribed, and no flag event reaches the window.
void StarterListen(TMBSubscriptions& to, TMBGlobalEventRouter* router, auto* window) {
  if (router) to.On(router->evt_FlagSet, window, &std::remove_pointer_t<decltype(window)>::FlagSet);
}

}  // namespace

const TMBCashShopData* TMBStarterPackOffer() {
  return TMBMetaDataBinder::instance().cashShopMetaData().GetUsingProductId(
      TMBGlobalCashShopMetaData::StarterPackProductId);
}

std::string TMBStarterPackPrice(double price, bool iPhone) {
  // A price of 4.99 reads $4.99 on an iPhone; elsewhere 5500 reads 5,500 after the won sign,
  // without decimals. The sign is written as its UTF-8 bytes, so it does not depend on the source
  // file's encoding.
  return iPhone ? TMBFormat("${0:0.00}", price) : TMBFormat("\xEF\xBF\xA6{0:#,##0}", price);
}

// ---- the pack ----

void TMBUIWindowStarterPack::Awake() {
  TMBKilnUIMessageWindow::Awake();
  SceneObject* c = StarterContent(*this, "StarterPackContent");
  if (c) {
    StarterImage(*this, c, "Banner", {0, 110}, {dimension.x - 40, 90}, "Starter_Top");
    StarterImage(*this, c, "ProductBackground", {0, 0}, {dimension.x - 60, 130}, "Starter_Content");
    catIcon = StarterImage(*this, c, "CatIcon", {-110, 10}, {96, 96}, nullptr);
    catName = StarterLabel(c, "CatName", {-110, -50}, {180, 32}, MessageFont());
    bistroIcon = StarterImage(*this, c, "BistroIcon", {110, 10}, {96, 96}, nullptr);
    bistroName = StarterLabel(c, "BistroName", {110, -50}, {180, 32}, MessageFont());
    StarterImage(*this, c, "GemIcon", {-60, -95}, {36, 36}, "Gem");
    StarterImage(*this, c, "OriginalPriceLine", {40, -95}, {120, 8}, "Starter_Arrow");
    price = StarterLabel(c, "Price", {40, -95}, {200, 36}, MessageFont());
  }
  StarterListen(flagSubscription_, WindowRouter(), this);
}

void TMBUIWindowStarterPack::OnDestroy() {
  // The subscription ends before the base teardown, so a later flag event cannot call into a
  // destroyed window. During shutdown the clearing is skipped.
  if (!TMBGlobalBinder::IsShuttingDown()) flagSubscription_.Clear();
  TMBKilnUIMessageWindow::OnDestroy();
}

void TMBUIWindowStarterPack::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  offer = TMBStarterPackOffer();
  // CanConfirm reads the offer, so the row has to be assigned before the input is refreshed.
  RefreshInput();
  if (!offer) return;
  if (price) price->set_text(TMBStarterPackPrice(offer->buy_price, StarterOnIPhone()));
  const TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  const TMBCatMetaData* cat = tables.itemMetaData().GetCatData(offer->cat_id);
  // The offer names a menu rather than a product: menu_id finds the menu row, and its productId
  // finds the product that has the icon and the name. If either lookup fails, product is null and
  // the bistro side is blanked.
  const TMBBistroMenuMetaData* menu = tables.bistroMenuMetaData().GetBistroMenuData(offer->menu_id);
  const TMBProductMetaData* product = menu ? tables.itemMetaData().GetProductData(menu->productId) : nullptr;
  // A missing row clears its icon and name rather than showing the template's.
  SetAtlasIcon(catIcon.get(), cat ? TMBGlobalAtlasContainer::GetItemAtlasName(cat->itemId) : "",
               cat ? std::string(cat->icon.view()) : "", false);
  SetAtlasIcon(bistroIcon.get(), product ? TMBGlobalAtlasContainer::GetItemAtlasName(product->itemId) : "",
               product ? std::string(product->icon.view()) : "", false);
  if (catName) catName->set_text(cat ? std::string(cat->name.view()) : "");
  if (bistroName) bistroName->set_text(product ? std::string(product->name.view()) : "");
}

void TMBUIWindowStarterPack::Confirm() {
  if (!offer) return;
  if (TMBGlobalEventRouter* r = WindowRouter()) r->evt_StarterPackPurchaseRequested.Fire();
}

void TMBUIWindowStarterPack::FlagSet(int32_t code) {
  // The event carries the code of whichever flag was set, so codes other than the pack's must
  // leave the window open.
  if (code == kStarterPackFlag) OnClickClose();
}

// ---- the question ----

void TMBUIWindowStarterPackAskPurchase::Awake() {
  TMBKilnUIMessageWindow::Awake();
  SceneObject* c = StarterContent(*this, "StarterPackPurchaseContent");
  if (c) {
    StarterImage(*this, c, "Icon", {-120, 20}, {110, 110}, "Starter_Icon");
    StarterImage(*this, c, "Name", {60, 50}, {220, 50}, "Starter_Text");
    StarterImage(*this, c, "PriceBackground", {60, 0}, {220, 44}, "Starter_Cost");
    price = StarterLabel(c, "Price", {60, 0}, {200, 36}, MessageFont());
    description = StarterLabel(c, "PurchasePrompt", {0, -70}, {dimension.x - 80, 40}, MessageFont());
  }
  StarterListen(flagSubscription_, WindowRouter(), this);
}

void TMBUIWindowStarterPackAskPurchase::OnDestroy() {
  if (!TMBGlobalBinder::IsShuttingDown()) flagSubscription_.Clear();
  TMBKilnUIMessageWindow::OnDestroy();
}

void TMBUIWindowStarterPackAskPurchase::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  offer = TMBStarterPackOffer();
  RefreshInput();
  if (offer && price) price->set_text(TMBStarterPackPrice(offer->buy_price, StarterOnIPhone()));
  // The prompt does not depend on the offer and is set even when no row was found; the price label
  // is then left as it was.
  if (description) description->set_text(TMBLocalization::Get("@AskToPurchase"));
}

void TMBUIWindowStarterPackAskPurchase::Confirm() {
  // The window stays: the purchase's flag closes it once the server has the store's receipt.
  if (offer) TMBBilling::instance()->Purchase(TMBGlobalCashShopMetaData::StarterPackProductId);
}

void TMBUIWindowStarterPackAskPurchase::FlagSet(int32_t code) {
  if (code == kStarterPackFlag) OnClickClose();
}

}  // namespace tmb
