#include "platform/store_billing.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string_view>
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

// One held purchase of the record; none for an entry that is no purchase. A value of another kind
// (the file lies on the device, open to change) reads as none: read as its own kind it would throw
// halfway, and the next write would drop the purchases after it.
std::optional<StoreBillingPlugin::HeldPurchase> ReadHeld(const nlohmann::json& e) {
  if (!e.is_object()) return std::nullopt;
  auto text = [&e](const char* key) {
    const auto it = e.find(key);
    return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const auto time = e.find("purchaseTime");
  StoreBillingPlugin::HeldPurchase p;
  p.orderId = text("orderId");
  p.packageName = text("packageName");
  p.productId = text("productId");
  p.purchaseTime = time != e.end() && time->is_number_integer() ? time->get<int64_t>() : 0;
  p.token = text("token");
  p.signature = text("signature");
  if (p.orderId.empty() || p.productId.empty()) return std::nullopt;
  return p;
}

// The entries of a record that is not one whole array, read up to its damage: each object of the array
// that is whole, in order, until the first that is not (cut short, or followed by what no array holds).
std::vector<nlohmann::json> WholeEntriesBeforeDamage(std::string_view text) {
  std::vector<nlohmann::json> entries;
  size_t at = 0;
  auto skipSpace = [&] {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
      ++at;
  };
  skipSpace();
  if (at >= text.size() || text[at] != '[') return entries;
  ++at;
  while (true) {
    skipSpace();
    if (at >= text.size() || text[at] != '{') return entries;
    // The object's end, strings and their escapes skipped.
    const size_t begin = at;
    int depth = 0;
    bool inString = false;
    for (; at < text.size(); ++at) {
      const char c = text[at];
      if (inString) {
        if (c == '\\')
          ++at;
        else if (c == '"')
          inString = false;
      } else if (c == '"') {
        inString = true;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && --depth == 0) {
        break;
      }
    }
    if (at >= text.size()) return entries;
    nlohmann::json entry = nlohmann::json::parse(text.substr(begin, at + 1 - begin), nullptr, false);
    if (!entry.is_object()) return entries;
    entries.push_back(std::move(entry));
    ++at;
    skipSpace();
    if (at >= text.size() || text[at] != ',') return entries;
    ++at;
  }
}

// Moves the record to a name beside it that nothing has yet; none when it cannot be moved.
std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& file) {
  for (int n = 1; n <= 1000; ++n) {
    std::filesystem::path aside = file;
    aside += ".damaged-" + std::to_string(n);
    std::error_code ec;
    if (std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found) continue;
    std::filesystem::rename(file, aside, ec);
    if (ec) return std::nullopt;
    return aside;
  }
  return std::nullopt;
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
  recordKept_ = false;
  const std::filesystem::path file = File();
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status)) return;  // nothing bought yet
  // Not a file (a folder, say), or one that cannot be read: what it holds cannot be told, so it is
  // left as it is, and never written over.
  std::optional<std::string> text;
  if (std::filesystem::is_regular_file(status)) text = base::ReadFile(file);
  if (!text) {
    recordKept_ = true;
    engine::Log::Error("The store's purchase record " + file.string() +
                       " is not a file that can be read: it is left as it is, no purchase is held, and "
                       "the purchases of this run are not kept across runs");
    return;
  }
  const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_array()) {
    for (const auto& e : doc)
      if (auto p = ReadHeld(e)) held_.push_back(std::move(*p));
    return;
  }
  // Damaged (cut short, say): the purchases before the damage are still the store's to report, and
  // the record itself goes aside, under a name of its own, so that the next write cannot lose the rest.
  for (const nlohmann::json& e : WholeEntriesBeforeDamage(*text))
    if (auto p = ReadHeld(e)) held_.push_back(std::move(*p));
  const std::optional<std::filesystem::path> aside = KeepAside(file);
  if (!aside) {
    recordKept_ = true;
    engine::Log::Error("The store's purchase record " + file.string() +
                       " is damaged and could not be kept aside: it is left as it is; " +
                       std::to_string(held_.size()) + " whole purchase(s) before the damage are held");
    return;
  }
  engine::Log::Error("The store's purchase record was damaged: it is kept as " + aside->string() + "; " +
                     std::to_string(held_.size()) + " whole purchase(s) before the damage are held");
  Save();
}

void StoreBillingPlugin::Save() const {
  if (recordKept_) return;  // a record that could not be read is not written over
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
