#pragma once

// The exchange center: the full-screen shop where gems are bought at the store and money and hearts
// for gems, with a coupon page. Every offer is a cash shop row; the window lists the rows of a page's
// currency that this platform can pay for, marks the first-purchase and timed event bonuses, and hands
// the chosen row to the purchase confirmation. Its controller opens it on the page of whatever currency
// a screen found short.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/subscriptions.h"
#include "data/tables/shop_tables.h"
#include "engine/application.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"
#include "enums/common.tmb.h"
#include "ui/windows/framework/kiln_full_screen_window.h"

namespace engine {
class Sprite;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;

// What an offer gives, costs and earns on top, as the window and the confirmation both show it and the
// server grants it.
struct TMBExchangeOffers {
  using MoneyType = TMBCashShopData::MoneyType;
  using BuyType = TMBCashShopData::BuyType;
  // The flag a player carries once the first-purchase bonus is used.
  static constexpr int32_t FirstBuyFlag = 71;
  static constexpr int32_t GiftRowFirst = 21001, GiftRowLast = 21999;

  // Whether a row paid this way can be bought on this platform.
  static bool Compatible(BuyType buy, engine::Platform platform);
  // Whether a row belongs on the page selling `currency`: not a cat pack, not a period product, not a
  // gift's product, and payable here.
  static bool Listed(const TMBCashShopData& row, MoneyType currency, engine::Platform platform);
  // Whether the row's event runs at `now`: strictly inside its period, or on a day of the month of its
  // monthly event; never without an event value.
  static bool EventApplies(const TMBCashShopData& row, TMBTableDateTime now);
  // The first-purchase bonus in whole per cent for a player without the flag, else 0.
  static int32_t FirstBuyPercent(bool flagHeld);
  // The player's own: flag 71 read from the player's flags.
  static bool PlayerHoldsFirstBuyFlag();
  // amount × (100 + per cent) / 100, floored: the whole per cent the server grants.
  static int32_t BonusAmount(int32_t amount, int32_t percent);
  // The gems a gem offer brings with every bonus that applies to this player now.
  static int32_t GemAmount(const TMBCashShopData& row, bool flagHeld, TMBTableDateTime now);
  // The price as the row's buy kind writes it: won, dollars or gems.
  static std::string PriceText(const TMBCashShopData& row);
  // The amount format of a currency.
  static const char* AmountKey(MoneyType money);
};

// Opens the exchange center on the page of the currency that a screen sends the player for.
class TMBControllerExchangeBooth : public engine::ComponentOf<TMBControllerExchangeBooth> {
 public:
  TMBControllerExchangeBooth();
  void Awake() override;
  void OnDestroy() override;

  void ShowGemShop();
  void ShowMoneyShop();
  void ShowHeartShop();

 private:
  void Evt_GotoExchangeBoothConfirmed(TMBCashShopData_MoneyType money);
  bool Open();

  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

class TMBUIFSWindowExchangeCenter
    : public engine::ComponentOf<TMBUIFSWindowExchangeCenter, TMBKilnUIFullScreenWindow> {
 public:
  static constexpr const char* Identifier = "TMBUIFSWindowExchangeCenter";
  static constexpr const char* ShopAtlas = "UI/Atlas/TMB_Shop";
  static constexpr int kPageCount = 4, kListCount = 3, kCouponPage = 3;
  static constexpr float RowHeight = 122;
  static constexpr float kBannerOffset = 66, kPlainOffset = 6;
  static constexpr float kEventBesideFirstBuyX = 60, kEventAloneX = 212;
  // The currency each list page sells: gems, money, hearts.
  static constexpr std::array<TMBCashShopData::MoneyType, kListCount> currencies{
      TMBCashShopData::MoneyType::cash, TMBCashShopData::MoneyType::gameMoney,
      TMBCashShopData::MoneyType::heart};

  // One offer row as the player sees it.
  struct Offer {
    const TMBCashShopData* row = nullptr;
    engine::ObjectRef<engine::ui::RectTransform> rect;
    engine::ObjectRef<engine::ui::Image> bigIcon, smallIcon;
    engine::ObjectRef<engine::ui::Text> name, amount, changedCount, firstBuyLabel, eventLabel, price;
    engine::ObjectRef<engine::SceneObject> changed, firstBuy, event;
    engine::ObjectRef<engine::ui::Button> choose;
  };

  TMBUIFSWindowExchangeCenter() = default;
  TMBUIFSWindowExchangeCenter(const TMBUIFSWindowExchangeCenter& o);
  std::string TitleAtlas() const override { return "TMB_Shop"; }
  std::string FullScreenFrameResource() const override { return "Prefabs/UI/KilnUI/ClassicListFrame"; }

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void Update() override;

  void OpenPage(int page);
  void ShowGemPage() { OpenPage(0); }
  void ShowMoneyPage() { OpenPage(1); }
  void ShowHeartPage() { OpenPage(2); }
  void RefreshOffers();

  // What the player sees.
  int ActivePage() const { return activePage; }
  const std::vector<Offer>& Offers() const { return offers; }
  const Offer* OfferOf(int32_t cashShopId) const;
  engine::ui::Button* TabButton(int page) const;
  bool BannerShown() const;
  engine::ui::Text* Banner() const { return bonus.get(); }
  float GemViewportBottom() const;
  bool PageShown(int page) const;
  engine::SceneObject* Coupons() const { return coupons.get(); }

 private:
  void Build();
  void AddOffer(engine::ui::RectTransform* content, const TMBCashShopData& row);
  std::shared_ptr<engine::Sprite> ShopIcon(const std::string& name);
  void Evt_FlagSet(int32_t flag);

  std::vector<Offer> offers;
  std::map<std::string, std::shared_ptr<engine::Sprite>> icons;
  std::array<engine::ObjectRef<engine::ui::Button>, kPageCount> tabs;
  std::array<engine::ObjectRef<engine::ui::ScrollRect>, kListCount> lists;
  std::array<engine::ObjectRef<engine::SceneObject>, kListCount> pages;
  engine::ObjectRef<engine::ui::Text> bonus;
  engine::ObjectRef<engine::SceneObject> coupons;
  TMBGlobalEventRouter* router = nullptr;
  int activePage = -1;
  double nextRefresh = 0;
  bool built_ = false;
  TMBSubscriptions subscriptions_;
};

// The coupon page: the install's own identifier for the player to quote, the advertising SDK's coupon
// entry, its offer wall and its promotion.
class TMBUIExchangeCenterCoupon : public engine::ComponentOf<TMBUIExchangeCenterCoupon> {
 public:
  static constexpr const char* PromotionName = "connection";

  void Start() override;

  static void OpenCouponDialog();
  void OpenOfferwall();
  void OpenPromotion();

  engine::ObjectRef<engine::ui::Text> deviceId;
};

}  // namespace tmb
