#pragma once

// The store billing bridge: maps the gem products to store product ids, starts purchases, confirms
// (consumes) them and restores earlier ones through the store's Android plugin, and turns the
// plugin's text answers into typed callbacks. `Setup` is the global binder's set-up of it.
//
// The plugin stand-in (BillingPlugin) plays the store: it records every call and answers each
// purchase and restore as the store would, by a message to the bridge's scene object.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/plugin_calls.h"
#include "platform/plugin_singleton.h"

namespace platform {

class BillingService : public PluginSingleton<BillingService> {
 public:
  static constexpr const char* PluginClass = "com.keldgames.plugins.billing.Billing";
  static constexpr const char* PurchaseMethod = "purchaseDone_";
  static constexpr const char* RestoreMethod = "restoreDone_";

  enum class PurchaseCode : int32_t {
    BUY_GEM_0099 = 0,
    BUY_GEM_0499 = 1,
    BUY_GEM_0999 = 2,
    BUY_GEM_2999 = 3,
    BUY_GEM_4999 = 4,
    BUY_GEM_0299 = 5,
    GIFT_GEM_0099 = 10,
    GIFT_GEM_0499 = 11,
    GIFT_GEM_0999 = 12,
    GIFT_GEM_2999 = 13,
    GIFT_GEM_4999 = 14,
    GIFT_GEM_0299 = 15,
    INVALID = 99,
  };
  enum class PurchaseResult : int32_t {
    RESULT_SUCCESS = 0,
    RESULT_ALREADY_PURCHASED = 1,
    RESULT_CANCELLED = 2,
    RESULT_INTERNAL_FAIL = 98,
    RESULT_FAIL = 99,
  };
  enum class RestoreResult : int32_t { RESULT_SUCCESS = 0, RESULT_FAIL_INTERNAL = 98, RESULT_FAIL = 99 };

  struct PurchaseItemInfo {
    std::string ProductID;
    PurchaseCode Code;
  };
  static const std::vector<PurchaseItemInfo>& purchaseCodes();

  using PurchaseDelegate =
      std::function<bool(PurchaseCode code, const std::string& arg, PurchaseResult result,
                         const std::string& productID, const std::string& orderID, int32_t orderTime,
                         const std::string& confirmID, const std::string& receipt)>;
  using RestoreDelegate = std::function<void(RestoreResult result)>;

  BillingService();
  void OnDestroy() override;

  // The global binder's set-up: the bridge is made and initialised.
  void Setup();
  int SetupCount() const { return setupCount_; }

  bool Initialize();
  bool Purchase(PurchaseCode code, const std::string& arg);
  void Confirm(const std::string& confirmID);
  bool Restore();
  bool Initialized() const { return doneInit; }

  // The plugin's answers, by message to this object.
  void purchaseDone_(std::string record);
  void restoreDone_(std::string record);

  PurchaseDelegate PurchaseCallback;
  PurchaseDelegate PendingPurchaseCallback;
  RestoreDelegate RestoreCallback;

 private:
  std::map<PurchaseCode, std::string> codeToID;
  std::map<std::string, PurchaseCode> idToCode;
  bool doneInit = false;
  int setupCount_ = 0;
};

// The stand-in of the store's Android plugin class: the static methods the bridge calls, recorded,
// and the store's answers. A purchase is answered with `nextPurchaseResult` (success by default) and
// a restore with `nextRestoreResult`, each as the plugin's text record sent to the bridge's object.
class BillingPlugin : public PluginCallRecord {
 public:
  static BillingPlugin& Class();

  bool Initialize(const std::string& objectName, const std::string& purchaseMethod,
                  const std::string& restoreMethod);
  void Purchase(const std::string& productId, const std::string& arg);
  void Confirm(const std::string& confirmId);
  void Restore();
  void Finalize();

  // The store's side: a raw record to the bridge's purchase or restore method, as the plugin sends it.
  void SendPurchaseRecord(const std::string& record);
  void SendRestoreRecord(const std::string& record);

  // Confirm ids the store handed out and not yet confirmed.
  const std::vector<std::string>& Unconfirmed() const { return unconfirmed_; }
  void Reset();

  bool acceptSetup = true;
  int32_t nextPurchaseResult = 0;
  int32_t nextRestoreResult = 0;

 private:
  std::vector<std::string> unconfirmed_;
  std::string objectName_, purchaseMethod_, restoreMethod_;
  int orders_ = 0;
};

}  // namespace platform
