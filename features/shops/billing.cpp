#include "features/shops/billing.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/packet_filter.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/mail_container.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/application.h"
#include "engine/base/files.h"
#include "engine/log.h"
#include "platform/store_billing.h"
#include "protocol/front/network.h"
#include "protocol/messages_fwd.tmb.h"

#ifndef TMB_BILLING_KEY
#define TMB_BILLING_KEY ""
#endif

namespace tmb {

namespace {

using Plugin = platform::StoreBillingPlugin;
constexpr const char* kObjectName = "TMBBilling";
// Gift purchases waiting for the server, with the recipient each was bought for: bound to the store's
// order id once the store has answered, unbound before (and in files of older versions).
constexpr const char* kPendingGiftsFile = "billing_gifts.json";

struct PendingGift {
  std::string productId, kakaoId, nickname, message, orderId;
};

std::filesystem::path PendingGiftsPath() {
  return engine::Application::PersistentDataPath() / kPendingGiftsFile;
}

std::vector<PendingGift> LoadPendingGifts() {
  std::vector<PendingGift> gifts;
  std::ifstream in(PendingGiftsPath());
  if (!in) return gifts;
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (!doc.is_array()) return gifts;
  for (const auto& e : doc) {
    if (!e.is_object()) continue;
    // A value that is no text (the file lies on the device, open to change) reads as none: read as a
    // text it would throw and end the game.
    auto text = [&e](const char* key) {
      const auto it = e.find(key);
      return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    PendingGift g{text("productId"), text("kakaoId"), text("nickname"), text("message"), text("orderId")};
    if (!g.productId.empty() && !g.kakaoId.empty()) gifts.push_back(std::move(g));
  }
  return gifts;
}

void SavePendingGifts(const std::vector<PendingGift>& gifts) {
  nlohmann::json doc = nlohmann::json::array();
  for (const PendingGift& g : gifts) {
    nlohmann::json e = {
        {"productId", g.productId}, {"kakaoId", g.kakaoId}, {"nickname", g.nickname}, {"message", g.message}};
    if (!g.orderId.empty()) e["orderId"] = g.orderId;
    doc.push_back(std::move(e));
  }
  std::error_code ec;
  std::filesystem::create_directories(PendingGiftsPath().parent_path(), ec);
  const std::filesystem::path tmp = PendingGiftsPath().string() + ".tmp";
  if (!base::WriteFileAtomically(PendingGiftsPath(), tmp, doc.dump()))
    engine::Log::Warning("The pending gift purchases could not be written");
}

// The record bound to the order, none without one.
std::vector<PendingGift>::iterator BoundTo(std::vector<PendingGift>& gifts, const std::string& orderId) {
  if (orderId.empty()) return gifts.end();
  return std::find_if(gifts.begin(), gifts.end(), [&](const PendingGift& g) { return g.orderId == orderId; });
}

// The oldest or newest record of the product not yet bound to an order.
std::vector<PendingGift>::iterator Unbound(std::vector<PendingGift>& gifts, const std::string& productId,
                                           bool newest) {
  auto match = [&](const PendingGift& g) { return g.orderId.empty() && g.productId == productId; };
  if (!newest) return std::find_if(gifts.begin(), gifts.end(), match);
  auto it = std::find_if(gifts.rbegin(), gifts.rend(), match);
  return it == gifts.rend() ? gifts.end() : std::next(it).base();
}

// Ties the order to its recipient: the purchase just answered is the newest unbound one of its product;
// an order met only at a restore (its answer never read, or a file of an older version) takes the
// oldest. False when the order has no recipient.
bool BindGift(const std::string& orderId, const std::string& productId, bool newest) {
  if (orderId.empty()) return false;
  std::vector<PendingGift> pending = LoadPendingGifts();
  if (BoundTo(pending, orderId) != pending.end()) return true;
  auto it = Unbound(pending, productId, newest);
  if (it == pending.end()) return false;
  it->orderId = orderId;
  SavePendingGifts(pending);
  return true;
}

// Drops the order's recipient: its gift is settled, or refused for good.
void ForgetGift(const std::string& orderId) {
  std::vector<PendingGift> pending = LoadPendingGifts();
  auto it = BoundTo(pending, orderId);
  if (it == pending.end()) return;
  pending.erase(it);
  SavePendingGifts(pending);
}

TMBGlobalCashShopMetaData& CashShop() {
  return state::Tables().cashShopMetaData();
}

std::vector<std::string> Split(const std::string& text, const std::string& by) {
  std::vector<std::string> parts;
  if (by.empty()) return {text};
  size_t from = 0;
  while (true) {
    const size_t at = text.find(by, from);
    parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return parts;
    from = at + by.size();
  }
}

TMBNetwork* Network() {
  TMBGlobalBinder* binder = TMBGlobalBinder::Existing();
  return binder ? binder->Network() : nullptr;
}

}  // namespace

const std::vector<std::string>& TMBBillingProductIds() {
  static const std::vector<std::string> ids = {
      "com.keld.tambletkr.product01", "com.keld.tambletkr.product02", "com.keld.tambletkr.product03",
      "com.keld.tambletkr.product04", "com.keld.tambletkr.product05", "com.keld.tambletkr.product06",
      "com.keld.tambletkr.product11", "com.keld.tambletkr.product21", "com.keld.tambletkr.product22",
      "com.keld.tambletkr.product23", "com.keld.tambletkr.product24", "com.keld.tambletkr.product25",
      "com.keld.tambletkr.product26", "com.keld.tambletkr.product101"};
  return ids;
}

const std::vector<std::string>& TMBBillingSteps() {
  static const std::vector<std::string> steps = {"Purchase", "StoreAnswer", "Receipt", "Reply", "Consume"};
  return steps;
}

// ---- Android ----

TMBBillingAndroid::TMBBillingAndroid() {
  Plugin& plugin = Plugin::Class();
  plugin.RegisterSetupCallback(kObjectName, "SetupCallback");
  plugin.RegisterPurchaseCallback(kObjectName, "PurchaseCallback");
  plugin.RegisterConsumeCallback(kObjectName, "ConsumeCallback");
  plugin.RegisterQueryInventoryCallback(kObjectName, "QueryInventoryCallback");
  RESULT_SUCCESS = plugin.StaticField("RESULT_SUCCESS");
  RESULT_FAILURE = plugin.StaticField("RESULT_FAILURE");
  PARA_DELIMITER = plugin.StaticField("PARA_DELIMITER");
  ELEM_DELIMITER = plugin.StaticField("ELEM_DELIMITER");
}

const std::string& TMBBillingAndroid::BillingKey() {
  static const std::string key = TMB_BILLING_KEY;
  return key;
}

bool TMBBillingAndroid::Succeeded(const std::string& header) const {
  // An empty constant is in every text: it would make every answer a success.
  return !RESULT_SUCCESS.empty() && header.find(RESULT_SUCCESS) != std::string::npos;
}

std::vector<std::string> TMBBillingAndroid::Parts(const std::string& text) const {
  return Split(text, PARA_DELIMITER);
}

void TMBBillingAndroid::Setup() {
  if (ELEM_DELIMITER.empty()) {
    engine::Log::Warning("The store plugin gave no delimiters; the store stays unavailable");
    return;
  }
  std::string products;
  for (const std::string& id : TMBBillingProductIds()) {
    if (!products.empty()) products += ELEM_DELIMITER;
    products += id;
  }
  Plugin::Class().Setup(BillingKey(), products);
}

void TMBBillingAndroid::SetupCallback(const std::string& param) {
  isAvailable = Succeeded(Parts(param).front());
}

void TMBBillingAndroid::Purchase(const std::string& productId) {
  if (!isAvailable) {
    if (TMBGlobalEventRouter* router = ExistingRouter())
      router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                       TMBLocalization::Get("@Billing_FailedToInitialize"), nullptr, false);
    return;
  }
  if (CashShop().IsU2UCashShopData(productId)) {
    // The recipient is kept with the purchase before the store sees it, and tied to its order once
    // the store answers: a receipt that comes back after a restart still goes to the friend it was
    // bought for.
    TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
    TMBGlobalU2UGiftContainer* gift = ctx ? ctx->u2uContainer() : nullptr;
    if (!gift || gift->RecipientKakaoId.empty()) {
      engine::Log::Warning("A gift purchase without a recipient is not started");
      return;
    }
    std::vector<PendingGift> pending = LoadPendingGifts();
    pending.push_back({productId, gift->RecipientKakaoId, gift->RecipientNickname(), gift->Message, {}});
    SavePendingGifts(pending);
  }
  if (TMBGlobalBinder* binder = TMBGlobalBinder::Existing())
    if (TMBGlobalStateMachine* flags = binder->State()) flags->IsPausedByGame = true;
  currentProductId = productId;
  Plugin::Class().Purchase(productId);
  TMBBilling::Announce("Purchase");
}

std::optional<TMBBillingResultParam> TMBBillingAndroid::ParseRecord(const std::string& part) const {
  if (ELEM_DELIMITER.empty()) return std::nullopt;
  const std::vector<std::string> e = Split(part, ELEM_DELIMITER);
  if (e.size() != static_cast<size_t>(ParseIdx::max)) return std::nullopt;
  auto at = [&](ParseIdx i) -> const std::string& { return e[static_cast<size_t>(i)]; };
  const std::string& time = at(ParseIdx::purchaseTime);
  int64_t purchaseTime = 0;
  auto [ptr, ec] = std::from_chars(time.data(), time.data() + time.size(), purchaseTime);
  if (time.empty() || ec != std::errc() || ptr != time.data() + time.size()) {
    engine::Log::Warning("A store record with an unreadable purchase time is skipped");
    return std::nullopt;
  }
  TMBBillingResultParam r;
  r.orderid = at(ParseIdx::orderid);
  r.packageName = at(ParseIdx::packageName);
  r.productId = at(ParseIdx::productId);
  r.purchaseTime = purchaseTime;
  r.purchaseState = at(ParseIdx::purchaseState);
  r.token = at(ParseIdx::token);
  r.signature = at(ParseIdx::signature);
  r.success = true;
  return r;
}

void TMBBillingAndroid::PurchaseCallback(const std::string& param) {
  const std::vector<std::string> parts = Parts(param);
  if (Succeeded(parts.front())) {
    if (parts.size() < 2) return;
    if (std::optional<TMBBillingResultParam> r = ParseRecord(parts[1])) {
      TMBBilling::Announce("StoreAnswer");
      if (CashShop().IsU2UCashShopData(r->productId)) BindGift(r->orderid, r->productId, true);
      Report(*r);
    }
    return;
  }
  TMBBillingResultParam failed;
  failed.packageName = PackageName;
  failed.productId = currentProductId;
  Report(failed);
  if (CashShop().IsU2UCashShopData(currentProductId)) {
    // The recipient of this purchase goes with it: left behind, a later receipt of the product would
    // be sent to that friend instead of the one it was bought for.
    std::vector<PendingGift> pending = LoadPendingGifts();
    auto g = Unbound(pending, currentProductId, true);
    if (g != pending.end()) {
      pending.erase(g);
      SavePendingGifts(pending);
    }
  }
}

void TMBBillingAndroid::QueryInventoryCallback(const std::string& param) {
  const std::vector<std::string> parts = Parts(param);
  for (size_t i = 1; i < parts.size(); ++i) {
    std::optional<TMBBillingResultParam> r = ParseRecord(parts[i]);
    if (!r) continue;
    // One report per purchase and run while the server has not answered it, and none once the
    // server refused it for good.
    if (refused_.count(r->orderid)) continue;
    const bool inFlight = std::any_of(inFlight_.begin(), inFlight_.end(),
                                      [&](const Unsettled& f) { return f.orderId == r->orderid; });
    if (!inFlight) Report(*r);
  }
}

bool TMBBillingAndroid::Report(TMBBillingResultParam result) {
  const TMBCashShopData* row = CashShop().GetUsingProductId(result.productId);
  if (!row) {
    engine::Log::Warning("A store product without a cash shop row is not reported: " + result.productId);
    return false;
  }
  result.cashShopId = row->cash_shop_id;
  TMBNetwork* network = Network();
  if (!network) return true;
  bool sent = false;
  std::string recipient;
  if (CashShop().IsU2UCashShopData(result.productId)) {
    // Each receipt goes to the friend its own purchase was for: the one bound to its order, or, for a
    // purchase the store did not complete, the one of the purchase just tried.
    if (result.success) BindGift(result.orderid, result.productId, false);
    std::vector<PendingGift> pending = LoadPendingGifts();
    auto it = result.success ? BoundTo(pending, result.orderid) : Unbound(pending, result.productId, true);
    if (it == pending.end()) {
      // Sent without its recipient it would go to nobody, or to whoever the gift window shows now.
      engine::Log::Warning("A gift receipt without its recipient stays at the store");
      return true;
    }
    recipient = it->kakaoId;
    sent = network->ReqSendGift(result, it->kakaoId, it->nickname, it->message);
  } else {
    sent = network->ReqBuyGem(result);
  }
  if (sent && result.success)
    inFlight_.push_back({result.productId, result.orderid, result.token, std::move(recipient)});
  if (sent) TMBBilling::Announce("Receipt");
  return true;
}

void TMBBillingAndroid::Settle(const std::string& productId, const std::string& recipient, bool accepted) {
  // Replies come in the order of their reports: the oldest receipt of the product awaiting its reply
  // is the one answered, and of a gift, the one to the friend the reply names.
  auto of = [&](bool byRecipient) {
    return std::find_if(inFlight_.begin(), inFlight_.end(), [&](const Unsettled& f) {
      return f.productId == productId && (!byRecipient || f.recipient == recipient);
    });
  };
  auto it = recipient.empty() ? inFlight_.end() : of(true);
  if (it == inFlight_.end()) it = of(false);
  if (it == inFlight_.end()) {
    // Which purchase the server took is not known: none is let go, and the store reports each again at
    // the next restore, where the server tells its own.
    engine::Log::Warning("A reply for " + productId + " matches no receipt awaiting one; nothing consumed");
    return;
  }
  const Unsettled settled = *it;
  inFlight_.erase(it);
  const bool gift = CashShop().IsU2UCashShopData(productId);
  if (!accepted) {
    // Refused for good: kept at the store, not sent again in this run, and its recipient let go so
    // that no later receipt is sent to that friend.
    refused_.insert(settled.orderId);
    if (gift) ForgetGift(settled.orderId);
    return;
  }
  // The store lets go of this very purchase, not another of the same product still uncredited.
  if (!isAvailable) return;
  Plugin::Class().Consume(productId, settled.token);
  if (gift) ForgetGift(settled.orderId);
  TMBBilling::Announce("Consume");
}

void TMBBillingAndroid::Consume(const std::string& productId) {
  Settle(productId, {}, true);
}

void TMBBillingAndroid::ConsumeCallback(const std::string&) {}

void TMBBillingAndroid::QueryInventory() {
  if (isAvailable) Plugin::Class().QueryInventory();
}

// ---- factory ----

std::unique_ptr<ITMBBillingImpl> TMBBillingImplFactory::Create() {
  switch (engine::Application::platform()) {
    case engine::Platform::kIPhone:
      return std::make_unique<TMBBillingiOS>();
    case engine::Platform::kAndroid:
      return std::make_unique<TMBBillingAndroid>();
    default:
      return std::make_unique<TMBBillingNull>();
  }
}

// ---- facade ----

TMBBilling::TMBBilling() {
  AnswerMessage("SetupCallback", &TMBBilling::SetupCallback);
  AnswerMessage("PurchaseCallback", &TMBBilling::PurchaseCallback);
  AnswerMessage("ConsumeCallback", &TMBBilling::ConsumeCallback);
  AnswerMessage("QueryInventoryCallback", &TMBBilling::QueryInventoryCallback);
}

void TMBBilling::_init() {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  if (TMBGlobalEventRouter* router = binder ? binder->router() : nullptr) {
    subscriptions_.On(router->evt_SceneLoadingAnimationFinished, this, &TMBBilling::RestorePurchase)
        .On(router->evt_SessionRestored, this, &TMBBilling::RestorePurchase)
        .On(router->evt_StorePurchaseSettled, this, &TMBBilling::OnSettled)
        .On(router->evt_ReconnectStarted, this, &TMBBilling::OnReconnectStarted);
  }
  // Several reports may await their replies at once: a restore can hand over many purchases.
  if (TMBGlobalPacketFilter* filter = binder ? binder->PacketFilter() : nullptr) {
    filter->AddExceptList(msgid::M_ReqBuyGem);
    filter->AddExceptList(msgid::M_ReqSendGift);
  }
  object().DontDestroyOnLoad();
}

void TMBBilling::_deinit() {
  subscriptions_.Clear();
}

ITMBBillingImpl& TMBBilling::Impl() {
  if (!impl) impl = TMBBillingImplFactory::Create();
  return *impl;
}

void TMBBilling::Setup() {
  Impl().Setup();
}
void TMBBilling::Purchase(const std::string& productId) {
  Impl().Purchase(productId);
}
void TMBBilling::Consume(const std::string& productId) {
  Impl().Consume(productId);
}
void TMBBilling::QueryInventory() {
  Impl().QueryInventory();
}
bool TMBBilling::IsAvailable() {
  return Impl().IsAvailable();
}

void TMBBilling::RestorePurchase() {
  TMBGlobalUserInfo* info = GlobalUserInfo();
  if (info && info->IsMyScene()) QueryInventory();
}

void TMBBilling::SetupCallback(std::string param) {
  Impl().SetupCallback(param);
}
void TMBBilling::PurchaseCallback(std::string param) {
  Impl().PurchaseCallback(param);
}
void TMBBilling::ConsumeCallback(std::string param) {
  Impl().ConsumeCallback(param);
}
void TMBBilling::QueryInventoryCallback(std::string param) {
  Impl().QueryInventoryCallback(param);
}

void TMBBilling::Announce(const std::string& step) {
  if (TMBGlobalEventRouter* router = ExistingRouter()) router->evt_StorePurchaseStep.Fire(step);
}

void TMBBilling::OnSettled(const std::string& productId, bool accepted) {
  Announce("Reply");
  Impl().Settle(productId, {}, accepted);
}

void TMBBilling::SettleGift(const std::string& productId, const std::string& recipientKakaoId,
                            bool accepted) {
  Announce("Reply");
  Impl().Settle(productId, recipientKakaoId, accepted);
}

void TMBBilling::OnReconnectStarted() {
  // A receipt whose reply was lost with the connection would otherwise wait for it the whole run, and
  // its gems with it; the server takes an order id once, so reporting it again credits nothing twice.
  Impl().ForgetUnanswered();
}

void TMBBilling::SetUpFromBinder(TMBGlobalBinder&) {
  if (TMBBilling* billing = instance()) billing->Setup();
}

}  // namespace tmb
