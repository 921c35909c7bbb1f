#pragma once
// The loopback game server's bistros, on the farms' clock and purse as a real server keeps them: the
// player's own bistro (its menus, free ones open by level and gem ones bought for their period, and
// the orders friends place in it) and the friends' bistros the player orders at. A bistro day ends at
// the clock's midnight: the day's orders and the player's orders of the day go, and time-limited
// openings that ran out close. Pushes wait on the clock until their time and then go out with the
// next answer.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/message.h"
#include "tools/game_server/game_server.h"

namespace tmb {
class M_ReqGetBistrolist;
class M_ReqGetBistroOrderlist;
class M_ReqGetFriendBistroOrderlist;
class M_ReqOpenMenu;
class M_ReqOrderMenu;
class M_ReqAcceptOrder;
class M_ReqRefuseOrder;
class M_RpyGetBistrolist;
class M_RpyGetBistroOrderlist;
class M_RpyGetFriendBistroOrderlist;
class M_RpyOpenMenu;
class M_RpyOrderMenu;
class M_RpyRefuseOrder;
}  // namespace tmb

namespace tmb::loopback {

class FarmRules;

class BistroRules {
 public:
  static constexpr double DaySeconds = 86400;
  static constexpr size_t MaxOrders = 20;         // orders one menu holds in a day
  static constexpr size_t MaxMessageLength = 32;  // characters of an order's message
  static constexpr int32_t DailyOrders = 3;       // orders the player places in a day
  static inline const std::string NpcId = "npc_01";

  struct MenuRow {
    int32_t menuId = 0, productId = 0, limitLevel = 0, catId = 0, cash = 0, acceptCnt = 0;
    int32_t rewardCnt = 0, rewardCntFriend = 0, period = 0;
    double saleStart = 0, saleEnd = 0;  // server time; 0: unset
    bool IsDefault() const { return catId == 0 && cash == 0 && period == 0; }
  };
  struct Order {
    int64_t boguid = 0;
    int32_t menuId = 0;
    std::string fromKakaoid, fromNickname, fromUrl, message;
    std::string state = "O";  // "O" waiting, "A" accepted
  };
  struct Bistro {
    int32_t level = 1;
    bool open = true;                 // "R" among the owner's flags
    std::map<int32_t, double> menus;  // bought or granted openings: menu id -> end (0: no end)
    std::vector<Order> orders;
  };

  // Menu rows from the sample data folder's BistroMenuTable.xml.
  BistroRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms);

  void SetPlayer(std::string kakaoid, std::string nickname, bool open);
  // The player as the log-in names them: the orders the player placed go with the name.
  void SetPlayerId(const std::string& kakaoid);
  void OpenOwnMenu(int32_t menuId, double expireTime);
  void AddOwnOrder(Order order);
  void AddFriend(const std::string& kakaoid, Bistro bistro);
  // Whom the player follows now: an order goes only to a friend's bistro (every bistro held without it).
  void SetFriendCheck(std::function<bool(const std::string&)> isFriend);
  void AddMyOrder(const std::string& friendId, int32_t menuId);
  // A friend's order that reaches the own bistro at `at`; and the acceptance, at `at`, of the order
  // the player placed at `friendId` (none goes out while there is no such order of the day).
  void PushOrderAt(double at, Order order);
  void PushAcceptanceAt(double at, const std::string& friendId);

  // The end of the bistro day under way.
  double DayEnd() const;

  MsgPtr<M_RpyGetBistrolist> List(const M_ReqGetBistrolist& req);
  MsgPtr<M_RpyGetBistroOrderlist> Orders(const M_ReqGetBistroOrderlist& req);
  MsgPtr<M_RpyGetFriendBistroOrderlist> FriendOrders(const M_ReqGetFriendBistroOrderlist& req);
  MsgPtr<M_RpyOpenMenu> Open(const M_ReqOpenMenu& req);
  MsgPtr<M_RpyOrderMenu> Place(const M_ReqOrderMenu& req);
  GameFrame Accept(const M_ReqAcceptOrder& req);
  MsgPtr<M_RpyRefuseOrder> Refuse(const M_ReqRefuseOrder& req);
  // The pushes whose time has come, in order; each goes once.
  std::vector<GameFrame> DuePushes();

  // The state as the run command tells it, JSON: {"own": [{"boguid", "menuid", "state", "from"}],
  // "mine": [{"kakaoid", "menuid"}], "open": [menu ids], "cash", "day_end"}.
  std::string StateJson() const;
  // For the tests: the state as it stands.
  std::vector<Order> OwnOrders() const;
  std::optional<Bistro> FriendBistro(const std::string& kakaoid) const;
  std::vector<std::pair<std::string, int32_t>> MyOrders() const;
  bool IsOpen(int32_t menuId) const;

 private:
  struct Pending {
    double at = 0;
    bool acceptance = false;
    Order order;
    std::string friendId;
  };
  const MenuRow* Row(int32_t menuId) const;
  // Rolls the day over as often as the clock has passed its end.
  void Roll(double now);
  bool InSale(const MenuRow& row, double now) const;
  // Whether a bistro of `level` with `menus` has the menu open now (free ones by level).
  bool OpenIn(const Bistro& b, const MenuRow& row, double now) const;
  static size_t Accepted(const std::vector<Order>& orders, int32_t menuId);

  mutable std::mutex mutex_;
  std::shared_ptr<FarmRules> farms_;
  std::map<int32_t, MenuRow> rows_;
  std::string player_, nickname_;
  Bistro own_;
  std::map<std::string, Bistro> friends_;
  std::function<bool(const std::string&)> isFriend_;
  std::vector<std::pair<std::string, int32_t>> myOrders_;
  std::vector<Pending> pending_;
  double dayEnd_ = 0;
  int64_t nextBoguid_ = 8001, nextMguid_ = 8501;
};

// Answers the bistro's requests on `server` by these rules; the due pushes follow each answer.
void InstallBistroRules(GameServer& server, const std::shared_ptr<BistroRules>& bistro);

}  // namespace tmb::loopback
