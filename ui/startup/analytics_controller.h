#pragma once

// Turns milestones of play and paid purchases into the marketing-analytics events: a retention event
// for a cat won, a bistro menu opened with gems, a cat at its top level, the pig cat's visit done,
// the mini-game milestone, lucky boxes, gem-paid upgrades, unlocks and finish-nows, and shop
// purchases; a purchase event, labelled by product, for gems and gifts. It also opens the SDK's offer
// wall and promotions.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/forward.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBCatAI;
class TMBCatRewardInfo;
class TMBCashShopData;
class Item;

class TMBControllerIgaw : public engine::ComponentOf<TMBControllerIgaw> {
 public:
  static constexpr const char* FirstGemProduct = "com.keld.tambletkr.product101";
  static constexpr int32_t MiniGameMilestone = 500;
  // The profile flag of a player who has not bought gems yet.
  static constexpr int32_t FirstPurchaseFlag = 71;
  static constexpr const char* InstallIdKey = "TMBInstallId";

  static TMBControllerIgaw* Instance() { return instance.get(); }

  void Awake() override;
  void OnDestroy() override;

  void OpenOfferwall();
  void OpenPromotion(const std::string& name);
  void HidePromotion();
  // An install id of this app, not the phone's hardware id.
  std::string GetDeviceId() const;

  bool miniGameRewardedMore = false;

  // Router handlers.
  void OnCatBornStarted(TMBCatAI* cat);
  void OnBistroMenuCashOpened(int32_t menuId);
  void OnCatLevelChanged(TMBCatProperty* cat);
  void OnPigCatCompleted();
  void OnCatRewarded(TMBCatAI* cat, const std::shared_ptr<TMBCatRewardInfo>& info);
  void OnLuckyBoxTransactionEnded(const M_RpyGiveLuckyBox* reply);
  void OnFurnitureUpgradeSucceeded(TMBFurnitureBase* furniture, int32_t moneyChange, int32_t gemChange);
  void OnUnlockTransactionEnded(int32_t result, int32_t unlockfloor, int64_t rguid, int32_t treeNo,
                                int32_t roof, int32_t wall, int32_t floor, int32_t moneyChange,
                                int32_t gemChange);
  void OnBuyGemCompleted(const M_RpyBuyGem* reply);
  void OnSendGift(const M_RpySendGift* reply);
  void OnPigCatFeedSucceeded(int64_t pcguid, const std::optional<int32_t>& money, int32_t moneyChange,
                             int32_t bells, int32_t bellChange, int32_t gems, int32_t gemChange);
  void OnPigCatFriendFeedSucceeded(int64_t pcguid, int32_t money, int32_t moneyChange, int32_t bells,
                                   int32_t bellChange, int32_t gems, int32_t gemChange,
                                   const std::vector<const Item*>& items);
  void OnStoreBuyingTransactionEnded(const M_RpyBuyItem* reply);

  // The label of a gem purchase, "starterPack", "gem_<product>" and its first-purchase and sale forms.
  static std::string GemPurchaseLabel(int32_t cashShopId, const std::string& productId, int64_t starterPack);
  // Whether the cash-shop row of a purchase (by its id, else by its product id) is in its sale event.
  static bool InSaleEvent(int32_t cashShopId, const std::string& productId);

 private:
  void Register(bool on);
  TMBGlobalEventRouter* router_ = nullptr;
  static inline engine::ObjectRef<TMBControllerIgaw> instance;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
