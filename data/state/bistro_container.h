#pragma once

// The player's bistro (menus, orders placed in it), the player's orders at friends, and friends'
// bistros as seen on visits.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/state/records.h"
#include "engine/component.h"

namespace tmb {

class TMBBistroMenuMetaData;

class TMBBistroMenuEntry {
 public:
  explicit TMBBistroMenuEntry(int32_t menuId);
  int32_t MenuId() const { return _menuId; }
  const TMBBistroMenuMetaData* MenuData() const { return _menuData; }
  bool IsOpened() const { return _isOpened; }
  void SetOpened(bool v) { _isOpened = v; }
  double ExpireTime() const { return _expireTime; }
  void SetExpireTime(double v) { _expireTime = v; }
  // Opens the menu until `expireTime` (server time). Without one, a menu that runs for a period keeps
  // an end still to come, else runs its period from now, as the server counts a purchase.
  void Open(std::optional<double> expireTime);
  bool isValid() const;

 private:
  int32_t _menuId;
  const TMBBistroMenuMetaData* _menuData;
  bool _isOpened = false;
  double _expireTime = 0;
};

class TMBBistroOrderEntry {
 public:
  explicit TMBBistroOrderEntry(const TMBBistroOrderRecord& r) { Set(r); }
  // The record's fields over the held ones: a field it leaves out keeps its value.
  void Set(const TMBBistroOrderRecord& r);
  int32_t DisplayOrder() const { return state == "A" ? 1 : 0; }
  int64_t boguid = 0;
  int32_t menuid = 0;
  std::string order_kakaoid, order_nickname, order_url, order_message, state;
};

struct TMBBistroMyOrderEntry {
  std::string kakaoid;
  int32_t menuid = 0;
};

using TMBBistroMenuPtr = std::shared_ptr<TMBBistroMenuEntry>;
using TMBBistroOrderPtr = std::shared_ptr<TMBBistroOrderEntry>;
using TMBBistroOrderMatch = std::function<bool(const TMBBistroOrderEntry&)>;

// Orders sorted by boguid, smaller first.
class TMBBistroOrderList {
 public:
  const std::vector<TMBBistroOrderPtr>& OrderEntries() const { return _orderEntries; }
  void InitOrderEntries(const std::vector<TMBBistroOrderRecord>& orders);
  void AddOrderEntry(const TMBBistroOrderRecord& order);
  // The order takes the values of the entry held under its boguid, or joins the list when none is.
  void PutOrderEntry(const TMBBistroOrderRecord& order);
  // The orders of one menu as a list reply delivers them: those held for the menu and not listed go,
  // then each order refills the first entry under its boguid (of any menu) or joins the list.
  void ReplaceMenuOrders(int32_t menuId, const std::vector<TMBBistroOrderRecord>& orders);
  void RemoveOrderEntry(const TMBBistroOrderEntry* entry);
  void RemoveOrderEntry(const TMBBistroOrderMatch& match);
  TMBBistroOrderPtr GetOrderEntry(const TMBBistroOrderMatch& match) const;
  std::vector<TMBBistroOrderPtr> GetOrderEnties(const TMBBistroOrderMatch& match) const;
  void ClearOrderEntry() { _orderEntries.clear(); }
  // Orders of the menu in state "A".
  int32_t GetAcceptCnt(int32_t menuId) const;
  bool HasWaitingOrder() const;
  // The menu has taken as many accepted orders as it accepts (or more: the server's count wins).
  bool IsFullyAccepted(const TMBBistroMenuMetaData& menu) const;
  // Accepted orders the menu still takes, never below 0.
  int32_t StockLeft(const TMBBistroMenuMetaData& menu) const;
  // Some menu of `menus` is open, valid and not fully accepted: the bistro takes orders.
  bool HasMenuStock(const std::vector<TMBBistroMenuPtr>& menus) const;

 protected:
  void SortOrders();
  std::vector<TMBBistroOrderPtr> _orderEntries;
};

class TMBBistroFriendMenuInfo : public TMBBistroOrderList {
 public:
  std::string kakaoid;
  double expireTime = 0;
  const std::vector<TMBBistroMenuPtr>& MenuEntries() const { return _menuEntries; }
  void SetInfo(const TMBFriendDataRecord& friendData);
  TMBBistroMenuPtr GetMenuEntry(int32_t menuId) const;
  bool HasMenuStock() const { return TMBBistroOrderList::HasMenuStock(_menuEntries); }

 private:
  std::vector<TMBBistroMenuPtr> _menuEntries;
};

enum class MyOrderState : int32_t {
  Avaiable = 0,
  Complete = 1,
  NoRemainMyOrderCnt = 2,
  AlreadyOrder = 3,
  NoStock = 4,
  LevelLimit = 5,
  ExceedMaxOrderCnt = 6,
  Invalid = 7,
};

class TMBGlobalBistroContainer : public engine::ComponentOf<TMBGlobalBistroContainer>,
                                 public TMBBistroOrderList {
 public:
  static inline const std::string NPC_ID = "npc_01";

  double ExpireTime = 0;

  // Filled with one closed entry per menu row when read empty.
  const std::vector<TMBBistroMenuPtr>& MenuEntries();
  TMBBistroMenuPtr GetMenuEntry(int32_t menuId) const;
  void AddMenuEntry(const TMBBistroMenuPtr& entry) {
    if (entry) _menuEntries.push_back(entry);
  }
  bool HasMenuStock() { return TMBBistroOrderList::HasMenuStock(MenuEntries()); }

  const std::vector<TMBBistroMyOrderEntry>& MyOrderList() const { return _myOrderEntries; }
  // One order a day at each friend's: a friend named again takes the menu named last.
  void AddMyOrder(const std::string& kakaoId, int32_t menuId);
  void RemoveMyOrder(const TMBBistroMyOrderEntry* entry);
  void ClearMyOrder() { _myOrderEntries.clear(); }
  const TMBBistroMyOrderEntry* GetMyOrder(const std::string& kakaoId) const;
  int32_t MaxOrderCount() const;
  int32_t RemainOrderCnt() const { return MaxOrderCount() - static_cast<int32_t>(_myOrderEntries.size()); }

  std::shared_ptr<TMBBistroFriendMenuInfo> GetFriendMenuInfo(const std::string& kakaoId) const;
  void AddFriendMenuInfo(const std::shared_ptr<TMBBistroFriendMenuInfo>& info);
  bool isFriendBistroEnabled(const std::string& kakaoId) const;
  MyOrderState GetMyOrderState(const std::string& kakaoId, int32_t menuId) const;

  void Clear();

 private:
  std::vector<TMBBistroMenuPtr> _menuEntries;
  std::vector<TMBBistroMyOrderEntry> _myOrderEntries;
  std::map<std::string, std::shared_ptr<TMBBistroFriendMenuInfo>> _friendMenuInfos;
};

}  // namespace tmb
