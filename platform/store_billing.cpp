#include "platform/store_billing.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/base/files.h"
#include "engine/base/hash.h"
#include "engine/log.h"

namespace platform {

namespace {

constexpr const char* kSuccess = "BILLING_OK";
constexpr const char* kFailure = "BILLING_FAIL";
constexpr const char* kPara = "|";
constexpr const char* kElem = "^";
constexpr const char* kFileName = "store_billing.json";

std::vector<std::string> Split(const std::string& text, const std::string& by) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (true) {
    const size_t at = text.find(by, from);
    parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return parts;
    from = at + by.size();
  }
}

}  // namespace

StoreBillingPlugin& StoreBillingPlugin::Class() {
  static StoreBillingPlugin plugin;
  return plugin;
}

std::string StoreBillingPlugin::StaticField(const std::string& name) {
  Record("GetStatic", {name});
  if (name == "RESULT_SUCCESS") return kSuccess;
  if (name == "RESULT_FAILURE") return kFailure;
  if (name == "PARA_DELIMITER") return kPara;
  if (name == "ELEM_DELIMITER") return kElem;
  return {};
}

void StoreBillingPlugin::RegisterSetupCallback(const std::string& objectName, const std::string& method) {
  Record("RegisterSetupCallback", {objectName, method});
  setup_ = {objectName, method};
}

void StoreBillingPlugin::RegisterPurchaseCallback(const std::string& objectName, const std::string& method) {
  Record("RegisterPurchaseCallback", {objectName, method});
  purchase_ = {objectName, method};
}

void StoreBillingPlugin::RegisterConsumeCallback(const std::string& objectName, const std::string& method) {
  Record("RegisterConsumeCallback", {objectName, method});
  consume_ = {objectName, method};
}

void StoreBillingPlugin::RegisterQueryInventoryCallback(const std::string& objectName,
                                                        const std::string& method) {
  Record("RegisterQueryInventoryCallback", {objectName, method});
  query_ = {objectName, method};
}

void StoreBillingPlugin::Setup(const std::string& key, const std::string& products) {
  // The key is the application's public key: no secret, but long; the record keeps whether one came.
  Record("Setup", {key.empty() ? "" : "<key>", products});
  Load();
  products_ = Split(products, kElem);
  const bool ok = !failSetup;
  failSetup = false;
  Answer("setup", std::string(ok ? kSuccess : kFailure) + kPara + (ok ? "ready" : "billing unavailable"));
}

void StoreBillingPlugin::Purchase(const std::string& productId) {
  Record("Purchase", {productId});
  Load();
  const bool known = std::find(products_.begin(), products_.end(), productId) != products_.end();
  if (cancelNext || !known) {
    cancelNext = false;
    Answer("purchase", std::string(kFailure) + kPara + (known ? "user cancelled" : "unknown product"));
    return;
  }
  // A store serial for the order: time-based so that orders of different runs never meet.
  static int serial = 0;
  const int64_t now = static_cast<int64_t>(std::time(nullptr)) * 1000;
  HeldPurchase p;
  p.orderId = "GPA." + std::to_string(now) + "-" + std::to_string(++serial);
  p.packageName = PackageName;
  p.productId = productId;
  p.purchaseTime = now;
  p.token = "token." + base::Sha256Hex(p.orderId).substr(0, 24);
  p.signature = Sign(signingKey, p.orderId, p.productId, p.purchaseTime, p.token);
  held_.push_back(p);
  Save();
  std::string record = RecordOf(p);
  if (malformNext) {
    malformNext = false;
    record = record.substr(0, record.rfind(kElem));  // the signature lost: eight elements
  }
  Answer("purchase", std::string(kSuccess) + kPara + record);
}

void StoreBillingPlugin::Consume(const std::string& productId, const std::string& purchaseToken) {
  Record("Consume", {productId});
  Load();
  auto it = std::find_if(held_.begin(), held_.end(), [&](const HeldPurchase& p) {
    return p.productId == productId && (purchaseToken.empty() || p.token == purchaseToken);
  });
  const bool found = it != held_.end();
  if (found) {
    held_.erase(it);
    Save();
  }
  Answer("consume", std::string(found ? kSuccess : kFailure) + kPara + productId);
}

void StoreBillingPlugin::QueryInventory() {
  Record("QueryInventory");
  Load();
  std::string text = kSuccess;
  for (const HeldPurchase& p : held_) text += kPara + RecordOf(p);
  Answer("query", text);
}

std::string StoreBillingPlugin::Sign(const std::string& key, const std::string& orderId,
                                     const std::string& productId, int64_t purchaseTime,
                                     const std::string& token) {
  const std::string text = orderId + "\n" + productId + "\n" + std::to_string(purchaseTime) + "\n" + token;
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &size))
    return {};
  return base::HexLower(std::span<const uint8_t>(mac, size));
}

std::string StoreBillingPlugin::RecordOf(const HeldPurchase& p) const {
  std::string r;
  for (const std::string* part : {&p.itemType, &p.orderId, &p.packageName, &p.productId}) r += *part + kElem;
  r += std::to_string(p.purchaseTime);
  for (const std::string* part : {&p.purchaseState, &p.developerPayload, &p.token, &p.signature})
    r += kElem + *part;
  return r;
}

void StoreBillingPlugin::Reset() {
  const std::filesystem::path keep = folder;
  *this = StoreBillingPlugin();
  folder = keep;
}

std::filesystem::path StoreBillingPlugin::File() const {
  return (folder.empty() ? engine::Application::PersistentDataPath() : folder) / kFileName;
}

void StoreBillingPlugin::Load() {
  if (loaded_) return;
  loaded_ = true;
  held_.clear();
  std::ifstream in(File());
  if (!in) return;
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (!doc.is_array()) {
    engine::Log::Warning("The store's purchase record is unreadable; starting empty");
    return;
  }
  for (const auto& e : doc) {
    if (!e.is_object()) continue;
    // A value of another kind (the file lies on the device, open to change) reads as none: read as
    // its own kind it would throw halfway, and the next write would drop the purchases after it.
    auto text = [&e](const char* key) {
      const auto it = e.find(key);
      return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto time = e.find("purchaseTime");
    HeldPurchase p;
    p.orderId = text("orderId");
    p.packageName = text("packageName");
    p.productId = text("productId");
    p.purchaseTime = time != e.end() && time->is_number_integer() ? time->get<int64_t>() : 0;
    p.token = text("token");
    p.signature = text("signature");
    if (!p.orderId.empty() && !p.productId.empty()) held_.push_back(std::move(p));
  }
}

void StoreBillingPlugin::Save() const {
  nlohmann::json doc = nlohmann::json::array();
  for (const HeldPurchase& p : held_)
    doc.push_back({{"orderId", p.orderId},
                   {"packageName", p.packageName},
                   {"productId", p.productId},
                   {"purchaseTime", p.purchaseTime},
                   {"token", p.token},
                   {"signature", p.signature}});
  std::error_code ec;
  std::filesystem::create_directories(File().parent_path(), ec);
  // Written beside and moved over, so that an end mid-write leaves the old record whole.
  const std::filesystem::path tmp = File().string() + ".tmp";
  if (!base::WriteFileAtomically(File(), tmp, doc.dump()))
    engine::Log::Warning("The store's purchase record could not be written");
}

void StoreBillingPlugin::Answer(const std::string& which, const std::string& text) const {
  const Target& t = which == "setup"      ? setup_
                    : which == "purchase" ? purchase_
                    : which == "consume"  ? consume_
                                          : query_;
  if (!t.object.empty()) DeliverPluginAnswer(t.object, t.method, text);
}

}  // namespace platform
