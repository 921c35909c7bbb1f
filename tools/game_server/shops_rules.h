#pragma once
// The loopback game server's shop, with a real server's rules: goods sold back only from what the
// player holds and does not use, at the tables' sell prices; store purchases credited only for a
// receipt the store signed, for a product of the cash shop table, and once per order id; gem-priced
// money and hearts only for gems the player has; paid gifts only to a friend, at the level that may
// give them, within the day's count, once a day to one friend and not into a full gift box; a gift sent
// while a gift event runs brings its sender the event's scissors. Every order credited and every gift
// sent is kept for the tests.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "net/message.h"

namespace tmb {
class M_ReqSellItem;
class M_RpySellItem;
class M_ReqBuyGem;
class M_RpyBuyGem;
class M_ReqBuyWithGem;
class M_RpyBuyWithGem;
class M_ReqSendGift;
class M_RpySendGift;
class M_ReqCheckSendGift;
class M_RpyCheckSendGift;
}  // namespace tmb

namespace tmb::loopback {

class FarmRules;
class GameServer;
class HouseEditRules;

class ShopsRules {
 public:
  struct Gift {
    int32_t cashShopId = 0;
    std::string kakaoId, nickname, message, orderId;
  };
  // Who may receive paid gifts and how many the day allows: the player's friends, the gifts each
  // friend's box holds already and the most it takes, the recipients of the day's gifts so far.
  struct GiftRoad {
    std::map<std::string, std::string> friends;  // kakao id -> nickname
    std::map<std::string, int32_t> boxes;        // gifts a friend's box holds
    int32_t boxLimit = 30;
    int32_t dailyLimit = 5;
    std::vector<std::string> sentToday;
    int64_t nextMailGuid = 1;
    // An event that gives the sender of each paid gift scissors while it runs, from `start` up to
    // (not including) `end`, in the server's seconds.
    struct Event {
      int32_t eventId = 0;
      double start = 0, end = 0;
      int32_t scissors = 0;
    };
    std::vector<Event> events;
  };
  static constexpr int32_t kScissorItem = 11000100;

  // `signingKey`: the key the store stand-in signs receipts with.
  ShopsRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> wallet,
             std::shared_ptr<HouseEditRules> house, std::string signingKey);

  MsgPtr<M_RpySellItem> Sell(const M_ReqSellItem& req);
  MsgPtr<M_RpyBuyGem> BuyGem(const M_ReqBuyGem& req);
  MsgPtr<M_RpyBuyWithGem> BuyWithGem(const M_ReqBuyWithGem& req);
  MsgPtr<M_RpySendGift> SendGift(const M_ReqSendGift& req);
  MsgPtr<M_RpyCheckSendGift> CheckSendGift(const M_ReqCheckSendGift& req);
  void SetGiftRoad(GiftRoad road);
  // Whom the player follows now: a gift goes only to a friend of the road who is still followed.
  void SetFriendCheck(std::function<bool(const std::string&)> isFriend);

  // What a store purchase brings other than gems, the world's to hand over: the starter pack goes
  // into the gift box with its gems, cat and bistro menu (its gift's id back), the period product
  // grows a fruit (its id and expiry).
  struct Deliveries {
    std::function<int64_t(int32_t cashShopId, int32_t catId, int32_t menuId, int32_t gems)> packGift;
    std::function<std::pair<int64_t, double>(int32_t cashShopId, int32_t days)> plantFruit;
  };
  void SetDeliveries(Deliveries deliveries);
  // Whether the player has bought the starter pack already (its flag): a second one is refused.
  void SetStarterPackBought(bool bought);
  // The player's flags as the rest of the server keeps them, to which the first gem purchase adds the
  // flag that its bonus is used (one character a flag).
  void SetPlayerFlags(std::string flags);
  // `flags` with those the shop has set since.
  std::string WithShopFlags(std::string flags) const;
  // Sets `flag` for good (a quest that opens a building), once: the player's whole flag text after it.
  std::string AddFlag(char flag);

  // A drill: the next `count` paid gifts, each found good, fail to be written, as when the server's
  // store fails: RESULT_FAIL_UPDATE, nothing credited or sent.
  void FailGiftWrites(int32_t count);
  // The friend's gift box holds that many gifts from now on (she opened some, or more came).
  void SetGiftBox(const std::string& kakaoId, int32_t count);

  // For the tests: the order ids credited, in order, and the gifts sent.
  std::vector<std::string> CreditedOrders() const;
  std::vector<Gift> GiftsSent() const;
  // The gifts sent and the friends' boxes, as JSON text {"sent": [{"cashshopid", "kakaoid",
  // "nickname", "message", "order"}], "boxes": {kakaoid: count}, "today": count}.
  std::string GiftsJson() const;

 private:
  struct CashRow {
    int32_t moneyType = 0, amount = 0, buyType = 0;
    double price = 0;
    std::string productId;
    int32_t catId = 0, period = 0, eventValue = 0, monthlyStart = 0, monthlyEnd = 0;  // period: days a
    // period product lasts; catId: the cat a pack brings
    int64_t eventStart = 0, eventEnd = 0;  // local civil seconds since 1970
    int32_t menuId = 0;                    // the bistro menu a pack brings
  };
  static constexpr int32_t kStarterPackRow = 30001;
  static constexpr char kStarterPackFlag = 80;
  // The gems a pack brings now: its amount with the first-purchase and event bonuses in whole per cent.
  int32_t GemsOf(const CashRow& row, bool firstPurchase) const;
  std::string FlagsLocked() const;
  // Whether a receipt is the store's own for this row: the package, product and signature.
  bool Genuine(const CashRow& row, const std::string& packageName, const std::string& productId,
               const std::string& orderId, int64_t purchaseTime, const std::string& token,
               const std::string& signature) const;
  static bool IsGiftRow(int32_t cashShopId) { return cashShopId > 21000 && cashShopId < 22000; }
  // The check of 614, again at 612: RESULT_SUCCESS (1) or the refusal's code of 615.
  int32_t GiftRefusal(const std::string& kakaoId) const;

  mutable std::mutex mutex_;
  std::shared_ptr<FarmRules> wallet_;
  std::shared_ptr<HouseEditRules> house_;
  std::string signingKey_;
  std::map<int32_t, CashRow> cashRows_;
  std::map<int32_t, int32_t> sellPrices_;  // by item id; a missing or 0 price cannot be sold
  std::map<int32_t, std::pair<int32_t, int32_t>> sellBonuses_;  // product id -> (bonus type, per piece)
  std::set<std::string> orders_;
  std::string playerFlags_;
  std::string shopFlags_;  // set during play: the first purchase's, a building's a quest opened
  int32_t firstBuyPercent_ = 0;
  std::vector<std::string> credited_;
  std::vector<Gift> gifts_;
  Deliveries deliveries_;
  bool starterPackBought_ = false;
  int32_t giftWriteFailures_ = 0;
  GiftRoad road_;
  std::function<bool(const std::string&)> isFriend_;
};

// Answers 604, 608, 610, 612 and 614 with the rules.
void InstallShopsRules(GameServer& server, const std::shared_ptr<ShopsRules>& rules);

}  // namespace tmb::loopback
