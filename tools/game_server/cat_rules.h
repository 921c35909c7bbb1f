#pragma once
// The loopback game server's cats, on the farms' clock and with the farms' purse (money, gems and
// item piles are one account): a wish is rewarded only for a cat the player owns, once its cool time
// has passed, and a hungry cat only for a feed the player holds, which it eats; a fur tuft is cleaned
// once a run of the client, and a day pays only so many; an order starts only for an order the cat's kind
// takes, at its level, with the hearts it costs and an appliance of its kind standing in the house; an
// order's reward is paid only once it has ended. An order's time and pay are the row's after the player's
// skills, as the client shows them.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net/message.h"
#include "tools/game_server/farm_rules.h"
#include "tools/game_server/game_server.h"

namespace tmb {
class M_ReqInteractCat;
class M_RpyInteractCat;
class M_ReqOrderCat;
class M_RpyOrderCat;
class M_ReqRewardCat;
class M_RpyRewardCat;
}  // namespace tmb

namespace tmb::loopback {

class CatRules {
 public:
  // Seconds a cat waits between two rewarded wishes.
  static constexpr double kInteractCoolTime = 10;
  // A day's fur tufts: at most this many are paid.
  static constexpr int32_t kMaxFurTufts = 24;
  static constexpr int32_t kFurExp = 2, kFurMoney = 5;
  static constexpr int32_t kWishMoney = 10, kWishCatExp = 5;

  struct OrderRow {
    int32_t id = 0, appliance = 0, unlockCatLevel = 0, heart = 0, coolTime = 0, exp = 0, catExp = 0,
            money = 0;
  };
  struct CatState {
    int64_t cguid = 0;
    int32_t catId = 0, lev = 1, exp = 0;
    int32_t orderId = 0, orderBuffItemId = 0;
    double coolTime = 0;        // server time at which the order ends
    double giftExpireTime = 0;  // server time until which no daily gift is offered
    double lastWish = -1e18;    // server time of the last rewarded wish
    // What the cat keeping rules change: the name, the storage and the dress (head, face, front, back).
    std::string name{};
    int32_t dayCount = 0;
    bool stored = false;
    std::array<int32_t, 4> deco{};
    double concertExpireTime = 0;  // server time until which the cat gives no concert
    float orderBuffPercent = 0;    // the cat experience boost of `orderBuffItemId`
  };
  // What the cats add to the player beside the farms' purse, bells and hearts.
  struct Player {
    int32_t exp = 0, heartTime = 0;
    double heartCoolTime = 0;
  };
  struct Appliance {
    int64_t apguid = 0;
    int32_t furnitureId = 0, map = 0;
  };

  // Order rows, the cats' orders, level steps and the wish's experience come from the sample data.
  CatRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms);

  // What an order pays and the seconds it takes for a cat at a level, after the skills of the player's
  // cats. The rule is asked under these rules' lock, so it must not call back into them.
  struct OrderPay {
    int32_t money = 0, exp = 0, catExp = 0;
    double seconds = 0;
  };
  using OrderPayRule =
      std::function<OrderPay(const OrderRow& row, int32_t catLevel, const std::vector<CatState>& cats)>;
  // Unset, an order pays and takes its row's own.
  void SetOrderPay(OrderPayRule rule);
  // The cat's running boost of its experience (item and per cent; none, item 0) as an order starts: the
  // order keeps it and its cat experience is raised by it, as the client shows both. The rule is asked
  // outside these rules' lock, and may ask them.
  struct OrderBoost {
    int32_t itemId = 0;
    float percent = 0;
  };
  void SetOrderBoost(std::function<OrderBoost(int64_t cguid)> rule);
  // A wish's experience for the player after the skills of the player's cats, from its table's own; the
  // rule is asked under these rules' lock, so it must not call back into them. Unset, the table's counts.
  using InteractExpRule = std::function<int32_t(int32_t base, const std::vector<CatState>& cats)>;
  void SetInteractExp(InteractExpRule rule);

  void SetPlayer(Player player);
  // The hearts' clock of the rules that bring hearts back: the heart time and the server time the
  // next heart comes (0: none is coming), read after the hearts a request spends. Without one the
  // player's own fields answer.
  struct HeartTimes {
    int32_t heartTime = 0;
    double heartCoolTime = 0;
  };
  void SetHeartClock(std::function<HeartTimes()> clock);
  HeartTimes HeartsNow() const;
  void AddCat(CatState cat);
  void AddAppliance(Appliance appliance);
  // A layout change the house took: the appliance stands where it now is (0: stored), and one the
  // cats did not know of yet (a lucky box's) joins.
  void MoveAppliance(Appliance appliance);

  // The client signed in (it started anew): it numbers its fur tufts from 0 again.
  void ClientSignedIn();
  MsgPtr<M_RpyInteractCat> Interact(const M_ReqInteractCat& req);
  MsgPtr<M_RpyOrderCat> Order(const M_ReqOrderCat& req);
  MsgPtr<M_RpyRewardCat> Reward(const M_ReqRewardCat& req);

  // Runs `change` on the cat under the rules' lock; false when there is no such cat.
  bool Edit(int64_t cguid, const std::function<void(CatState&)>& change);
  // Every cat, in the order added.
  std::vector<CatState> CatsNow() const;

  // For the tests and the run command: the state as it stands.
  std::optional<CatState> CatNow(int64_t cguid) const;
  Player PlayerNow() const;
  const FarmRules& Farms() const { return *farms_; }
  // Experience other rules grant the player (quest rewards); answers the new total.
  int32_t AddPlayerExp(int32_t exp);
  // The level a cat of the kind has with that experience, by its kind's steps.
  int32_t LevelOf(int32_t catId, int32_t exp) const { return LevelFor(catId, exp); }
  // Whether the id is a cat kind of Cat.xml.
  bool IsKind(int32_t catId) const;
  // A new cat of the kind at level 1 under the next free id (a quest that rewards the kind).
  CatState Adopt(int32_t catId);

 private:
  CatState* Find(int64_t cguid);
  const OrderRow* Row(int32_t orderId) const;
  // The cat's level for its experience, by its kind's steps.
  int32_t LevelFor(int32_t catId, int32_t exp) const;
  HeartTimes HeartsLocked() const;
  OrderPay PayLocked(const OrderRow& row, const CatState& cat) const;

  mutable std::mutex mutex_;
  std::shared_ptr<FarmRules> farms_;
  std::map<int32_t, OrderRow> orders_;
  std::map<int32_t, std::vector<int32_t>> kindOrders_;  // cat kind -> the orders it takes
  std::map<int32_t, std::vector<int32_t>> kindSteps_;   // cat kind -> exp for levels 2, 3, ...
  int32_t wishExp_ = 5;
  std::vector<CatState> cats_;
  std::vector<Appliance> appliances_;
  std::set<int64_t> cleanedTufts_;  // the client's numbers paid since it signed in, this day
  int32_t tuftsPaid_ = 0;           // of the day `tuftDay_` (server days since the epoch)
  int64_t tuftDay_ = -1;
  Player player_;
  std::function<HeartTimes()> heartClock_;
  OrderPayRule orderPay_;
  InteractExpRule interactExp_;
  std::function<OrderBoost(int64_t)> orderBoost_;
};

// Answers the interaction, order and order-reward requests on `server` by these rules.
void InstallCatRules(GameServer& server, const std::shared_ptr<CatRules>& cats);

}  // namespace tmb::loopback
