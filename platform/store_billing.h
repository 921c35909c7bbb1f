#pragma once

// The stand-in of the store's billing plugin class ("com.keld.billing.Billing"): the static calls
// the store bridge makes, recorded, and the store's answers, sent as the plugin sends them to the
// scene object and methods that the bridge registered.
//
// Like the store, it keeps every bought purchase until it is consumed, in the device folder, so a
// purchase cut short by the game's end is still held at the next start. A record that cannot be read
// is left as it is; a damaged one is kept aside under a new name, and its whole purchases before the
// damage are still held. It can refuse the set-up, cancel the next purchase or answer it with a
// malformed record.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/plugin_calls.h"

namespace platform {

class StoreBillingPlugin : public PluginCallRecord {
 public:
  static constexpr const char* ClassName = "com.keld.billing.Billing";
  static constexpr const char* PackageName = "com.keld.tambletkr";
  // The signing key a new stand-in uses; a test may set another on both sides.
  static constexpr const char* DefaultSigningKey = "loopback-store-signing";

  // One purchase the store holds, in the element order of its record.
  struct HeldPurchase {
    std::string itemType = "inapp", orderId, packageName, productId;
    int64_t purchaseTime = 0;
    std::string purchaseState = "0", developerPayload, token, signature;
  };

  static StoreBillingPlugin& Class();

  // The plugin's static string fields; empty for a name it lacks.
  std::string StaticField(const std::string& name);

  void RegisterSetupCallback(const std::string& objectName, const std::string& method);
  void RegisterPurchaseCallback(const std::string& objectName, const std::string& method);
  void RegisterConsumeCallback(const std::string& objectName, const std::string& method);
  void RegisterQueryInventoryCallback(const std::string& objectName, const std::string& method);

  // `products`: the product ids joined by the element delimiter.
  void Setup(const std::string& key, const std::string& products);
  void Purchase(const std::string& productId);
  // Lets go of the purchase of that token, or without one the oldest of the product.
  void Consume(const std::string& productId, const std::string& purchaseToken = {});
  void QueryInventory();

  // The receipt's signature as the store makes it and a server checks it: HMAC-SHA-256 in hex over
  // the order id, product id, purchase time and token, under `key`.
  static std::string Sign(const std::string& key, const std::string& orderId, const std::string& productId,
                          int64_t purchaseTime, const std::string& token);
  // The record of one purchase, as the answers carry it.
  std::string RecordOf(const HeldPurchase& p) const;

  // Bought and not yet consumed, oldest first.
  const std::vector<HeldPurchase>& Held() const { return held_; }
  // Forgets the calls, the switches and what was read of the device folder (the folder itself stays,
  // as a device's does).
  void Reset();

  // The store's switches: refuse the next set-up; cancel the next purchase; answer the next purchase
  // with a record of eight elements (the purchase is still held, as a store that garbles its answer
  // would hold it).
  bool failSetup = false;
  bool cancelNext = false;
  bool malformNext = false;
  // The key the store signs with; the loopback game server checks with the same.
  std::string signingKey = DefaultSigningKey;
  // Where the held purchases are kept; empty: the application's persistent data folder.
  std::filesystem::path folder;

 private:
  std::filesystem::path File() const;
  void Load();
  void Save() const;
  void Answer(const std::string& which, const std::string& text) const;

  struct Target {
    std::string object, method;
  };
  Target setup_, purchase_, consume_, query_;
  std::vector<std::string> products_;
  std::vector<HeldPurchase> held_;
  bool loaded_ = false;
  // The record on the device could not be read, or a damaged one not kept aside: it stays as it is.
  bool recordKept_ = false;
};

}  // namespace platform
