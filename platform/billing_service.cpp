/*
 * Carries purchases between typed product codes and the store plugin's newline-separated text.
 * Initialize builds the two lookup maps and gives the plugin this object's name and its two answer
 * methods; until it succeeds, purchases, confirms and restores do not reach the plugin. Results do
 * not come back from the calls themselves: the plugin half posts a record to the main thread,
 * which arrives at purchaseDone_ or restoreDone_ to be parsed, checked and handed to the
 * callbacks.
 */
#include "platform/billing_service.h"

#include <charconv>

#include "engine/application.h"
#include "engine/main_thread.h"

namespace platform {

namespace {

using Code = BillingService::PurchaseCode;

// Empty fields are kept, because the reader finds fields by position: "a\n\nb" gives "a", "" and
// "b", and an empty text gives one empty field.
std::vector<std::string> SplitRecord(const std::string& text) {
  std::vector<std::string> fields;
  size_t from = 0;
  while (true) {
    const size_t at = text.find('\n', from);
    fields.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return fields;
    from = at + 1;
  }
}

// The number must fill the whole text: "12x", " 5", "+5", an empty text and values outside 32 bits
// all give nullopt.
std::optional<int32_t> WholeInt(const std::string& text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// Guards the cast to PurchaseResult in purchaseDone_; a value added to that enum must be added
// here too, or its records are answered as INVALID.
bool IsPurchaseResult(int32_t v) {
  return v == 0 || v == 1 || v == 2 || v == 98 || v == 99;
}

bool IsRestoreResult(int32_t v) {
  return v == 0 || v == 98 || v == 99;
}

// The warning keeps the record's shape, never its order, confirmation or receipt.
std::string RedactedRecord(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += "\\n";
    // Index 3 is the order id, 5 the confirm id, and 6 onwards the receipt. Empty fields stay
    // empty, so the warning still shows which were missing.
    out += (i == 3 || i >= 5) && !fields[i].empty() ? "<redacted>" : fields[i];
  }
  return out;
}

}  // namespace

// Both lookup maps are filled from this table, so each product id and each code may appear in one
// row only; a repeat would overwrite the earlier entry.
const std::vector<BillingService::PurchaseItemInfo>& BillingService::purchaseCodes() {
  static const std::vector<PurchaseItemInfo> table{
      {"10_toven_gem", Code::BUY_GEM_0099},        {"60_toven_gem", Code::BUY_GEM_0499},
      {"130_toven_gem", Code::BUY_GEM_0999},       {"420_toven_gem", Code::BUY_GEM_2999},
      {"750_toven_gem", Code::BUY_GEM_4999},       {"35_toven_gem", Code::BUY_GEM_0299},
      {"10_toven_gift_gem", Code::GIFT_GEM_0099},  {"60_toven_gift_gem_1", Code::GIFT_GEM_0499},
      {"130_toven_gift_gem", Code::GIFT_GEM_0999}, {"420_toven_gift_gem", Code::GIFT_GEM_2999},
      {"750_toven_gift_gem", Code::GIFT_GEM_4999}, {"35_toven_gift_gem", Code::GIFT_GEM_0299},
  };
  return table;
}

BillingService::BillingService() {
  AnswerMessage(PurchaseMethod, &BillingService::purchaseDone_);
  AnswerMessage(RestoreMethod, &BillingService::restoreDone_);
}

void BillingService::Setup() {
  ++setupCount_;
  Initialize();
}

bool BillingService::Initialize() {
  if (doneInit) return true;
  if (engine::Application::platform() != engine::Platform::kAndroid) return false;
  // An attempt the plugin refused leaves the maps filled and doneInit false, so a later call
  // starts them afresh and asks the plugin again.
  codeToID.clear();
  idToCode.clear();
  for (const PurchaseItemInfo& info : purchaseCodes()) {
    codeToID[info.Code] = info.ProductID;
    idToCode[info.ProductID] = info.Code;
  }
  doneInit = BillingPlugin::Class().Initialize(object().name(), PurchaseMethod, RestoreMethod);
  return doneInit;
}

// True means the request went to the plugin, not that the purchase succeeded; that arrives later
// in purchaseDone_. INVALID has no table row and gives false.
bool BillingService::Purchase(PurchaseCode code, const std::string& arg) {
  if (!doneInit) return false;
  auto it = codeToID.find(code);
  if (it == codeToID.end()) return false;
  BillingPlugin::Class().Purchase(it->second, arg);
  return true;
}

void BillingService::Confirm(const std::string& confirmID) {
  if (doneInit) BillingPlugin::Class().Confirm(confirmID);
}

bool BillingService::Restore() {
  if (!doneInit) return false;
  BillingPlugin::Class().Restore();
  return true;
}

void BillingService::purchaseDone_(std::string record) {
  std::vector<std::string> f = SplitRecord(record);
  // The fields are product id, argument, result, order id, order time, confirm id and two receipt
  // parts. Padding lets a short record be indexed; if its result or time is missing, the empty
  // text fails WholeInt and the record is rejected.
  if (f.size() < 8) f.resize(8);
  auto code = idToCode.find(f[0]);
  const std::optional<int32_t> result = WholeInt(f[2]);
  const std::optional<int32_t> orderTime = WholeInt(f[4]);
  if (code == idToCode.end() || !result || !IsPurchaseResult(*result) || !orderTime) {
    // Split again so that the warning shows the fields that came, without the padding.
    engine::Log::Warning("failed to process purchaseDone_ : " + RedactedRecord(SplitRecord(record)));
    if (PurchaseCallback)
      PurchaseCallback(PurchaseCode::INVALID, "", PurchaseResult::RESULT_INTERNAL_FAIL, "", "", 0, "", "");
    return;
  }
  const std::string receipt = f[6] + "\n" + f[7];
  const auto r = static_cast<PurchaseResult>(*result);
  // A callback that returns true has taken the purchase; if it returns false or is unset, the
  // pending callback gets the same values.
  if (PurchaseCallback && PurchaseCallback(code->second, f[1], r, f[0], f[3], *orderTime, f[5], receipt))
    return;
  if (PendingPurchaseCallback)
    PendingPurchaseCallback(code->second, f[1], r, f[0], f[3], *orderTime, f[5], receipt);
}

void BillingService::restoreDone_(std::string record) {
  // The whole record is the result number; anything else is dropped without a callback.
  const std::optional<int32_t> result = WholeInt(record);
  if (RestoreCallback && result && IsRestoreResult(*result))
    RestoreCallback(static_cast<RestoreResult>(*result));
}

void BillingService::OnDestroy() {
  if (doneInit) BillingPlugin::Class().Finalize();
  doneInit = false;
}

// ---- the plugin stand-in ----

BillingPlugin& BillingPlugin::Class() {
  static BillingPlugin plugin;
  return plugin;
}

bool BillingPlugin::Initialize(const std::string& objectName, const std::string& purchaseMethod,
                               const std::string& restoreMethod) {
  Record("Initialize", {objectName, purchaseMethod, restoreMethod});
  objectName_ = objectName;
  purchaseMethod_ = purchaseMethod;
  restoreMethod_ = restoreMethod;
  return acceptSetup;
}

void BillingPlugin::Purchase(const std::string& productId, const std::string& arg) {
  Record("Purchase", {productId, arg});
  // Failed purchases use up a number too, so a success after one failure gets "confirm-2" and time
  // 1700000002.
  const int n = ++orders_;
  std::string record = productId + "\n" + arg + "\n" + std::to_string(nextPurchaseResult);
  if (nextPurchaseResult == 0) {
    const std::string confirm = "confirm-" + std::to_string(n);
    unconfirmed_.push_back(confirm);
    record += "\nGPA.0000-" + std::to_string(n) + "\n" + std::to_string(1700000000 + n) + "\n" + confirm +
              "\n{\"productId\":\"" + productId + "\"}\nsignature-" + std::to_string(n);
  } else {
    // Completes the eight fields with empty ids and receipt. The time must be "0" rather than
    // empty, or purchaseDone_ would reject the record and lose the real result.
    record += "\n\n0\n\n\n";
  }
  SendPurchaseRecord(record);
}

void BillingPlugin::Confirm(const std::string& confirmId) {
  Record("Confirm", {confirmId});
  std::erase(unconfirmed_, confirmId);
}

void BillingPlugin::Restore() {
  Record("Restore", {});
  SendRestoreRecord(std::to_string(nextRestoreResult));
}

void BillingPlugin::Finalize() {
  Record("Finalize", {});
}

// The plugin answers later, on the main thread, through the engine's message delivery.
void DeliverPluginAnswer(const std::string& objectName, const std::string& method, const std::string& text) {
  // The strings are captured by copy, since the caller's may be gone when this runs, and the
  // object is looked up only then.
  engine::MainThread::Post([objectName, method, text] {
    engine::Runtime* rt = engine::Runtime::Current();
    if (engine::SceneObject* o = rt ? rt->Find(objectName) : nullptr) o->SendMessage(method, text);
  });
}

void BillingPlugin::SendPurchaseRecord(const std::string& record) {
  DeliverPluginAnswer(objectName_, purchaseMethod_, record);
}

void BillingPlugin::SendRestoreRecord(const std::string& record) {
  DeliverPluginAnswer(objectName_, restoreMethod_, record);
}

void BillingPlugin::Reset() {
  *this = BillingPlugin();
}

}  // namespace platform
