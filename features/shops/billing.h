#pragma once

// The store purchase bridge, the only road by which real money enters the game. `TMBBilling` is the
// facade the game calls; it forwards to one platform implementation that the factory picks. On
// Android the implementation drives the store's billing plugin, turns each purchase the store reports
// into a receipt for the game server (608, or 612 for a gift) and consumes it at the store only once
// the server has taken it or holds it already, so a purchase the server has not confirmed is still
// held by the store at the next restore and is reported again.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/singleton.h"
#include "core/subscriptions.h"
#include "protocol/front/billing_result.h"

namespace tmb {

class TMBGlobalBinder;

class ITMBBillingImpl {
 public:
  virtual ~ITMBBillingImpl() = default;
  virtual void Setup() = 0;
  virtual bool IsAvailable() const = 0;
  virtual void Purchase(const std::string& productId) = 0;
  virtual void Consume(const std::string& productId) = 0;
  virtual void QueryInventory() = 0;
  virtual void SetupCallback(const std::string& param) = 0;
  virtual void PurchaseCallback(const std::string& param) = 0;
  virtual void ConsumeCallback(const std::string& param) = 0;
  virtual void QueryInventoryCallback(const std::string& param) = 0;
  // The server's reply to a receipt of this product (of a gift, to that recipient): accepted, the store
  // lets go of that purchase; refused for good, it stays at the store and is not sent again until the
  // next start.
  virtual void Settle(const std::string& productId, const std::string& /*recipient*/, bool accepted) {
    if (accepted) Consume(productId);
  }
  // The connection the receipts went on is gone, and their replies with it: the store's next answer
  // reports them again.
  virtual void ForgetUnanswered() {}
};

// The store's product ids, in the order the set-up hands them to the plugin.
const std::vector<std::string>& TMBBillingProductIds();

// A purchase's steps, in their order: the order handed to the store, the store's answer read, the
// receipt sent to the server, the server's reply applied, the purchase handed back to the store.
const std::vector<std::string>& TMBBillingSteps();

class TMBBillingAndroid : public ITMBBillingImpl {
 public:
  enum class ParseIdx : int32_t {
    itemtype = 0,
    orderid = 1,
    packageName = 2,
    productId = 3,
    purchaseTime = 4,
    purchaseState = 5,
    developerPayload = 6,
    token = 7,
    signature = 8,
    max = 9,
  };
  static constexpr const char* PackageName = "com.keld.tambletkr";

  TMBBillingAndroid();

  void Setup() override;
  bool IsAvailable() const override { return isAvailable; }
  void Purchase(const std::string& productId) override;
  void QueryInventory() override;
  void SetupCallback(const std::string& param) override;
  void PurchaseCallback(const std::string& param) override;
  void ConsumeCallback(const std::string& param) override;
  void QueryInventoryCallback(const std::string& param) override;
  // Lets go of the oldest receipt of the product awaiting its reply, as the server accepted it.
  void Consume(const std::string& productId) override;
  void Settle(const std::string& productId, const std::string& recipient, bool accepted) override;
  void ForgetUnanswered() override { inFlight_.clear(); }

  // The store's public key for the application, from the build's configuration.
  static const std::string& BillingKey();

 private:
  bool Succeeded(const std::string& header) const;
  std::vector<std::string> Parts(const std::string& text) const;
  // The record's elements, none unless it has exactly nine and a decimal purchase time.
  std::optional<TMBBillingResultParam> ParseRecord(const std::string& part) const;
  bool Report(TMBBillingResultParam result);

  std::string RESULT_SUCCESS, RESULT_FAILURE, PARA_DELIMITER, ELEM_DELIMITER;
  bool isAvailable = false;
  std::string currentProductId;
  // A receipt reported in this run whose reply has not come: its purchase (the token the store lets
  // go of it by) and, for a gift, its recipient.
  struct Unsettled {
    std::string productId, orderId, token, recipient;
  };
  // Oldest first; and the order ids the server refused for good.
  std::vector<Unsettled> inFlight_;
  std::set<std::string> refused_;
};

// The iPhone's store is not reached: every operation does nothing.
class TMBBillingiOS : public ITMBBillingImpl {
 public:
  void Setup() override {}
  bool IsAvailable() const override { return true; }
  void Purchase(const std::string&) override {}
  void Consume(const std::string&) override {}
  void QueryInventory() override {}
  void SetupCallback(const std::string&) override {}
  void PurchaseCallback(const std::string&) override {}
  void ConsumeCallback(const std::string&) override {}
  void QueryInventoryCallback(const std::string&) override {}
};

// Desktops and the editor have no store.
class TMBBillingNull : public ITMBBillingImpl {
 public:
  void Setup() override {}
  bool IsAvailable() const override { return false; }
  void Purchase(const std::string&) override {}
  void Consume(const std::string&) override {}
  void QueryInventory() override {}
  void SetupCallback(const std::string&) override {}
  void PurchaseCallback(const std::string&) override {}
  void ConsumeCallback(const std::string&) override {}
  void QueryInventoryCallback(const std::string&) override {}
};

class TMBBillingImplFactory {
 public:
  static std::unique_ptr<ITMBBillingImpl> Create();
};

class TMBBilling : public TMBSingleton<TMBBilling> {
 public:
  TMBBilling();

  void Setup();
  void Purchase(const std::string& productId);
  void Consume(const std::string& productId);
  void QueryInventory();
  bool IsAvailable();
  // Asks the store for what it still holds, in the player's own house only.
  void RestorePurchase();
  // The server's reply to a gift's receipt for that recipient: accepted (sent, or held already), the
  // store lets go of that purchase; refused, it stays at the store, unsent until the next start.
  void SettleGift(const std::string& productId, const std::string& recipientKakaoId, bool accepted);

  // The plugin's answers, by message to this object.
  void SetupCallback(std::string param);
  void PurchaseCallback(std::string param);
  void ConsumeCallback(std::string param);
  void QueryInventoryCallback(std::string param);

  // The global binder's set-up step.
  static void SetUpFromBinder(TMBGlobalBinder& binder);

  // Tells the router each step of a purchase as it is taken: the drill that ends the game between two
  // of them watches there.
  static void Announce(const std::string& step);

 protected:
  void _init() override;
  void _deinit() override;

 private:
  ITMBBillingImpl& Impl();
  void OnSettled(const std::string& productId, bool accepted);
  void OnReconnectStarted();

  std::unique_ptr<ITMBBillingImpl> impl;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
