/*
 * Passes game events on to the analytics SDK as named labels. Awake takes the global router and
 * Register ties its events to the handlers; OnDestroy undoes both. A handler checks what it was
 * given, drops the cases that do not count, builds a label and hands it to Retention or
 * PurchaseEvent. Purchase labels also draw on the cash-shop table, the server time and the
 * player's profile flags, so the same product can be reported under different labels at different
 * moments.
 */
#include "ui/startup/analytics_controller.h"

#include <algorithm>
#include <random>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/mini_game_context.h"
#include "data/state/pigcat_container.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "engine/application.h"
#include "engine/settings.h"
#include "platform/analytics.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/shop.tmb.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"

namespace tmb {

namespace {

platform::Analytics* Sdk() {
  return platform::Analytics::Instance();
}

// With no SDK instance the event is dropped silently, so the handlers need no check of their own.
void Retention(const std::string& name) {
  if (platform::Analytics* sdk = Sdk()) sdk->Retention(name);
}

void PurchaseEvent(const std::string& label) {
  if (platform::Analytics* sdk = Sdk()) sdk->Purchase(label);
}

// The id wins when both are given: id 5 with a product id looks up row 5 and does not try the
// product. With id 0 and an empty product id the result is null, so callers must check the row.
const TMBCashShopData* PurchaseRow(int32_t cashShopId, const std::string& productId) {
  const TMBGlobalCashShopMetaData& shop = TMBMetaDataBinder::instance().cashShopMetaData();
  if (cashShopId != 0) return shop.GetUsingCashShopId(cashShopId);
  if (!productId.empty()) return shop.GetUsingProductId(productId);
  return nullptr;
}

// Reads the flag at the moment of the call. Without a binder or user info the answer is false, and
// the purchase then gets a label without "_first".
bool FirstPurchase() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalUserInfo* info = b ? b->UserInfo() : nullptr;
  return info && info->MyInfo.FlagsAsSet().count(TMBControllerIgaw::FirstPurchaseFlag) > 0;
}

bool HasComponent(const std::vector<TMBPigCatComponentEntry>& entries, int64_t pcguid) {
  return std::any_of(entries.begin(), entries.end(), [pcguid](const auto& e) { return e.pcguid == pcguid; });
}

TMBGlobalPigCatContainer* PigCats() {
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  return context ? context->pigcatContainer() : nullptr;
}

}  // namespace

// router_ must be set before Register runs, because Register returns early while it is null.
void TMBControllerIgaw::Awake() {
  router_ = GlobalRouter();
  Register(true);
  instance = this;
}

// Register(false) needs router_, so the pointer is cleared after it. The shared instance is reset
// only while it still points here; a controller destroyed late does not wipe out a newer one that
// took its place.
void TMBControllerIgaw::OnDestroy() {
  if (!TMBGlobalBinder::IsShuttingDown()) Register(false);
  router_ = nullptr;
  if (instance.get() == this) instance.reset();
}

// Clearing comes first for both values of on, so a second Register(true) replaces the
// subscriptions instead of doubling each event. With no router nothing is touched, not even the
// old subscriptions.
void TMBControllerIgaw::Register(bool on) {
  TMBGlobalEventRouter* r = router_;
  if (!r) return;
  subscriptions_.Clear();
  if (!on) return;
  using C = TMBControllerIgaw;
  subscriptions_.On(r->evt_CatBornStarted, this, &C::OnCatBornStarted);
  subscriptions_.On(r->evt_BistroMenuCashOpened, this, &C::OnBistroMenuCashOpened);
  subscriptions_.On(r->evt_CatLevelChanged, this, &C::OnCatLevelChanged);
  subscriptions_.On(r->evt_PigCatCompleted, this, &C::OnPigCatCompleted);
  subscriptions_.On(r->evt_CatRewarded, this, &C::OnCatRewarded);
  subscriptions_.On(r->evt_LuckyBoxTransactionEnded, this, &C::OnLuckyBoxTransactionEnded);
  subscriptions_.On(r->evt_FurnitureUpgradeSucceeded, this, &C::OnFurnitureUpgradeSucceeded);
  subscriptions_.On(r->evt_UnlockTransactionEnded, this, &C::OnUnlockTransactionEnded);
  subscriptions_.On(r->evt_NetworkBuyGemTransactionCompleted, this, &C::OnBuyGemCompleted);
  subscriptions_.On(r->evt_NetworkRpySendGift, this, &C::OnSendGift);
  subscriptions_.On(r->evt_PigCatFeedSucceeded, this, &C::OnPigCatFeedSucceeded);
  subscriptions_.On(r->evt_PigCatFriendFeedSucceeded, this, &C::OnPigCatFriendFeedSucceeded);
  subscriptions_.On(r->evt_StoreBuyingTransactionEnded, this, &C::OnStoreBuyingTransactionEnded);
}

void TMBControllerIgaw::OpenOfferwall() {
  // The closed page needs nothing of the game.
  if (platform::Analytics* sdk = Sdk()) sdk->OpenOfferwall([] {});
}

void TMBControllerIgaw::OpenPromotion(const std::string& name) {
  if (platform::Analytics* sdk = Sdk()) sdk->ShowPromotion(name);
}

void TMBControllerIgaw::HidePromotion() {
  if (platform::Analytics* sdk = Sdk()) sdk->HidePromotion();
}

std::string TMBControllerIgaw::GetDeviceId() const {
  // Made once per install and kept in the settings: nothing of the phone itself is read.
  engine::Settings& s = engine::Settings::Game();
  std::string id = s.GetString(InstallIdKey, "");
  // A stored id is accepted by its length alone; a missing one reads as empty and falls through to
  // a new one.
  if (id.size() == 32) return id;
  std::random_device rd;
  static constexpr char kHex[] = "0123456789abcdef";
  id.clear();
  // 32 digits of 4 bits each give 128 random bits. The count must match the length tested above,
  // or a new id would be made on every call.
  for (int i = 0; i < 32; ++i) id += kHex[rd() % 16];
  s.SetString(InstallIdKey, id);
  s.Save();
  return id;
}

void TMBControllerIgaw::OnCatBornStarted(TMBCatAI* cat) {
  if (cat && cat->property) Retention("getCat_" + std::to_string(cat->property->catId));
}

void TMBControllerIgaw::OnBistroMenuCashOpened(int32_t menuId) {
  Retention("bistroMenuOpened_" + std::to_string(menuId));
}

// A level change that leaves the cat below its maximum sends nothing.
void TMBControllerIgaw::OnCatLevelChanged(TMBCatProperty* cat) {
  if (cat && cat->IsMaxLevel()) Retention("maxCatLevel_" + std::to_string(cat->catId));
}

void TMBControllerIgaw::OnPigCatCompleted() {
  Retention("pigcatCompleted");
}

// Sends the milestone once per controller: with a catGameCount of 499 nothing happens, at 500
// "miniGameRewardedMore500" goes out and the flag stops later rewards from repeating it. The flag
// is set only after the event is sent, so rewards below the milestone leave it open.
void TMBControllerIgaw::OnCatRewarded(TMBCatAI*, const std::shared_ptr<TMBCatRewardInfo>&) {
  if (miniGameRewardedMore) return;
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  TMBGlobalMiniGameContext* games = context ? context->miniGameContext() : nullptr;
  if (!games || games->ResultReward().catGameCount < MiniGameMilestone) return;
  Retention("miniGameRewardedMore" + std::to_string(MiniGameMilestone));
  miniGameRewardedMore = true;
}

// The two changes are tested separately: a reply that carries both a bell and a cash change sends
// two events, and one with neither sends none.
void TMBControllerIgaw::OnLuckyBoxTransactionEnded(const M_RpyGiveLuckyBox* reply) {
  if (!reply || reply->Result() != M_RpyGiveLuckyBox::Types::Result::RESULT_SUCCESS) return;
  if (reply->DeltaBell() != 0) Retention(TMBFormat("luckyBoxOpenedByBell_{0}", reply->Boxid()));
  if (reply->DeltaCash() != 0) Retention(TMBFormat("luckyBoxOpenedByCash_{0}", reply->Boxid()));
}

// A negative gemChange means gems were spent; an upgrade with gemChange 0 is not reported. The
// unlock and feed handlers use the same test.
void TMBControllerIgaw::OnFurnitureUpgradeSucceeded(TMBFurnitureBase* furniture, int32_t, int32_t gemChange) {
  if (gemChange < 0 && furniture && furniture->property)
    Retention("farmUpgradedByCash_" + std::to_string(furniture->property->id));
}

void TMBControllerIgaw::OnUnlockTransactionEnded(int32_t, int32_t unlockfloor, int64_t, int32_t, int32_t,
                                                 int32_t, int32_t, int32_t, int32_t gemChange) {
  if (gemChange < 0) Retention("roomUnlockedByCash_" + std::to_string(unlockfloor));
}

// Both ends of the period are exclusive: for a sale from 10:00 to 12:00, 11:00 counts, but 10:00
// sharp and 12:00 sharp do not. A row whose event_value is 0 is not on sale whatever its dates
// say.
bool TMBControllerIgaw::InSaleEvent(int32_t cashShopId, const std::string& productId) {
  const TMBCashShopData* row = PurchaseRow(cashShopId, productId);
  if (!row || row->event_value == 0) return false;
  const TMBTableDateTime now = TMBTableEnv::ServerDateTime();
  return row->event_start < now && now < row->event_end;
}

// The order of the tests decides the label. A nonzero starterPack hides the product altogether,
// and FirstGemProduct gets its plain label even in a sale. For another product "p2", a first
// purchase during a sale gives "gem_p2_first_event", a first purchase alone "gem_p2_first", a sale
// alone "gem_p2_event".
std::string TMBControllerIgaw::GemPurchaseLabel(int32_t cashShopId, const std::string& productId,
                                                int64_t starterPack) {
  if (starterPack != 0) return "starterPack";
  if (productId == FirstGemProduct) return "gem_" + productId;
  const bool first = FirstPurchase();
  const bool sale = InSaleEvent(cashShopId, productId);
  if (first && sale) return "gem_" + productId + "_first_event";
  if (first) return "gem_" + productId + "_first";
  if (sale) return "gem_" + productId + "_event";
  return "gem_" + productId;
}

// Gguid goes in as the starterPack argument, so a nonzero one yields "starterPack" whatever the
// product.
void TMBControllerIgaw::OnBuyGemCompleted(const M_RpyBuyGem* reply) {
  if (!reply) return;
  PurchaseEvent(GemPurchaseLabel(reply->Cashshopid(), reply->Productid(), reply->Gguid()));
}

// Gifts know the sale ending but not the first-purchase one: product "p2" in a sale gives
// "gift_p2_event".
void TMBControllerIgaw::OnSendGift(const M_RpySendGift* reply) {
  if (!reply || reply->Result() != M_RpySendGift::Types::Result::RESULT_SUCCESS) return;
  const bool sale = InSaleEvent(reply->Cashshopid(), reply->Productid());
  PurchaseEvent("gift_" + reply->Productid() + (sale ? "_event" : ""));
}

// The fed component must belong to the player's own current quest; a pcguid not found there sends
// nothing.
void TMBControllerIgaw::OnPigCatFeedSucceeded(int64_t pcguid, const std::optional<int32_t>&, int32_t, int32_t,
                                              int32_t, int32_t, int32_t gemChange) {
  TMBGlobalPigCatContainer* pig = PigCats();
  if (gemChange < 0 && pig && HasComponent(pig->CurrentQuest.ComponentEntries, pcguid))
    Retention("pigcatComponentFinishNow");
}

// Same label as for the player's own pig cat, but the component is looked up in the friend's visit
// being shown, whose entry list may be absent.
void TMBControllerIgaw::OnPigCatFriendFeedSucceeded(int64_t pcguid, int32_t, int32_t, int32_t, int32_t,
                                                    int32_t, int32_t gemChange,
                                                    const std::vector<const Item*>&) {
  TMBGlobalPigCatContainer* pig = PigCats();
  TMBFriendPigCatInfo* visit = pig ? pig->CurrentVisitInfo() : nullptr;
  if (gemChange < 0 && visit && visit->ComponentEntries && HasComponent(*visit->ComponentEntries, pcguid))
    Retention("pigcatComponentFinishNow");
}

// An item without a shop row is not reported. Trees and special items are reported with their id
// whatever their buy_type; the four furniture types need buy_type 2 and share one label without an
// id.
void TMBControllerIgaw::OnStoreBuyingTransactionEnded(const M_RpyBuyItem* reply) {
  if (!reply || reply->Result() != M_RpyBuyItem::Types::Result::RESULT_SUCCESS) return;
  const TMBShopData* row = TMBMetaDataBinder::instance().shopItemContainer().GetUsingItemId(reply->Itemid());
  if (!row) return;
  const ItemType type = TMBGlobalItemMetaData::GetItemType(row->itemid);
  if (type == ITEM_TYPE_TREE)
    Retention("treeItemPurchased_" + std::to_string(row->itemid));
  else if (type == ITEM_TYPE_SPECIAL)
    Retention("specialItemPurchased_" + std::to_string(row->itemid));
  else if (row->buy_type == 2 && (type == ITEM_TYPE_APPLIANCE || type == ITEM_TYPE_FARM ||
                                  type == ITEM_TYPE_DECORATION || type == ITEM_TYPE_DESIRE))
    Retention("cashFurniturePurchased");
}

}  // namespace tmb
