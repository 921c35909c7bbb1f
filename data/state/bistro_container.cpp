#include "data/state/bistro_container.h"

#include <algorithm>
#include <unordered_map>

#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"

namespace tmb {

TMBBistroMenuEntry::TMBBistroMenuEntry(int32_t menuId)
    : _menuId(menuId), _menuData(state::Tables().bistroMenuMetaData().GetBistroMenuData(menuId)) {}

void TMBBistroMenuEntry::Open(std::optional<double> expireTime) {
  _isOpened = true;
  if (expireTime) {
    _expireTime = *expireTime;
  } else if (_menuData && _menuData->period >= 1 && state::CoolTime(_expireTime) <= 0) {
    _expireTime = TMBClock::GetServerTime() + _menuData->period;
  }
}

bool TMBBistroMenuEntry::isValid() const {
  if (!_menuData) return false;
  if (_menuData->period < 1 || !_isOpened) return _menuData->IsInSaleTime();
  return state::CoolTime(_expireTime) > 0;
}

void TMBBistroOrderEntry::Set(const TMBBistroOrderRecord& r) {
  boguid = r.boguid;
  if (r.menuid) menuid = *r.menuid;
  if (r.order_kakaoid) order_kakaoid = *r.order_kakaoid;
  if (r.order_nickname) order_nickname = *r.order_nickname;
  if (r.order_url) order_url = *r.order_url;
  if (r.message) order_message = *r.message;
  if (r.state) state = *r.state;
}

void TMBBistroOrderList::SortOrders() {
  std::stable_sort(
      _orderEntries.begin(), _orderEntries.end(),
      [](const TMBBistroOrderPtr& a, const TMBBistroOrderPtr& b) { return a->boguid < b->boguid; });
}

void TMBBistroOrderList::InitOrderEntries(const std::vector<TMBBistroOrderRecord>& orders) {
  std::vector<TMBBistroOrderPtr> before;
  before.swap(_orderEntries);
  // An order the list names twice is held once, as its records say in turn: a second entry would count
  // its acceptance twice against the menu's stock. One held before keeps what the list leaves out.
  std::unordered_map<int64_t, TMBBistroOrderEntry*> held;
  for (const auto& o : orders) {
    if (auto it = held.find(o.boguid); it != held.end()) {
      it->second->Set(o);
      continue;
    }
    auto was = std::find_if(before.begin(), before.end(),
                            [&](const TMBBistroOrderPtr& e) { return e->boguid == o.boguid; });
    if (was != before.end()) {
      _orderEntries.push_back(std::make_shared<TMBBistroOrderEntry>(**was));
      _orderEntries.back()->Set(o);
    } else {
      _orderEntries.push_back(std::make_shared<TMBBistroOrderEntry>(o));
    }
    held.emplace(o.boguid, _orderEntries.back().get());
  }
  SortOrders();
}

void TMBBistroOrderList::AddOrderEntry(const TMBBistroOrderRecord& order) {
  _orderEntries.push_back(std::make_shared<TMBBistroOrderEntry>(order));
  SortOrders();
}

void TMBBistroOrderList::PutOrderEntry(const TMBBistroOrderRecord& order) {
  if (TMBBistroOrderPtr held =
          GetOrderEntry([&](const TMBBistroOrderEntry& e) { return e.boguid == order.boguid; }))
    held->Set(order);
  else
    AddOrderEntry(order);
}

void TMBBistroOrderList::ReplaceMenuOrders(int32_t menuId, const std::vector<TMBBistroOrderRecord>& orders) {
  // An order of the menu listed again stays, to keep what its record leaves out.
  RemoveOrderEntry([&](const TMBBistroOrderEntry& e) {
    return e.menuid == menuId &&
           std::none_of(orders.begin(), orders.end(),
                        [&](const TMBBistroOrderRecord& o) { return o.boguid == e.boguid; });
  });
  for (const auto& o : orders) PutOrderEntry(o);
}

int32_t TMBBistroOrderList::GetAcceptCnt(int32_t menuId) const {
  return static_cast<int32_t>(
      std::count_if(_orderEntries.begin(), _orderEntries.end(),
                    [menuId](const auto& e) { return e->menuid == menuId && e->state == "A"; }));
}

bool TMBBistroOrderList::HasWaitingOrder() const {
  return std::any_of(_orderEntries.begin(), _orderEntries.end(),
                     [](const auto& e) { return e->state == "O"; });
}

bool TMBBistroOrderList::IsFullyAccepted(const TMBBistroMenuMetaData& menu) const {
  return GetAcceptCnt(menu.menuId) >= menu.acceptCnt;
}

int32_t TMBBistroOrderList::StockLeft(const TMBBistroMenuMetaData& menu) const {
  // Worked out past 32 bits: a table's accept count near their bottom would overflow the subtraction.
  return std::max(0, TMBBalanceChange(menu.acceptCnt, GetAcceptCnt(menu.menuId)));
}

bool TMBBistroOrderList::HasMenuStock(const std::vector<TMBBistroMenuPtr>& menus) const {
  return std::any_of(menus.begin(), menus.end(), [this](const TMBBistroMenuPtr& m) {
    return m && m->IsOpened() && m->isValid() && m->MenuData() && !IsFullyAccepted(*m->MenuData());
  });
}

void TMBBistroOrderList::RemoveOrderEntry(const TMBBistroOrderEntry* entry) {
  std::erase_if(_orderEntries, [entry](const TMBBistroOrderPtr& e) { return e.get() == entry; });
}

void TMBBistroOrderList::RemoveOrderEntry(const TMBBistroOrderMatch& match) {
  std::erase_if(_orderEntries, [&](const TMBBistroOrderPtr& e) { return match(*e); });
}

TMBBistroOrderPtr TMBBistroOrderList::GetOrderEntry(const TMBBistroOrderMatch& match) const {
  for (const auto& e : _orderEntries)
    if (match(*e)) return e;
  return nullptr;
}

std::vector<TMBBistroOrderPtr> TMBBistroOrderList::GetOrderEnties(const TMBBistroOrderMatch& match) const {
  std::vector<TMBBistroOrderPtr> out;
  for (const auto& e : _orderEntries)
    if (match(*e)) out.push_back(e);
  return out;
}

void TMBBistroFriendMenuInfo::SetInfo(const TMBFriendDataRecord& f) {
  kakaoid = f.kakaoid;
  expireTime = f.bistro_expire_time;
  _menuEntries.clear();
  const auto& table = state::Tables().bistroMenuMetaData();
  for (const auto& row : table.GetBistroMenuDataList()) {
    if (!row->IsDefaultMenu() || row->limitLevel == 0 || row->limitLevel > f.lev) continue;
    auto entry = std::make_shared<TMBBistroMenuEntry>(row->menuId);
    entry->SetOpened(true);
    _menuEntries.push_back(entry);
  }
  for (const auto& m : f.bistro_menu) {
    if (GetMenuEntry(m.menuid) || !table.GetBistroMenuData(m.menuid)) continue;
    auto entry = std::make_shared<TMBBistroMenuEntry>(m.menuid);
    entry->SetOpened(true);
    entry->SetExpireTime(m.expire_time);
    _menuEntries.push_back(entry);
  }
  InitOrderEntries(f.bistro_order);
}

TMBBistroMenuPtr TMBBistroFriendMenuInfo::GetMenuEntry(int32_t menuId) const {
  for (const auto& e : _menuEntries)
    if (e->MenuId() == menuId) return e;
  return nullptr;
}

const std::vector<TMBBistroMenuPtr>& TMBGlobalBistroContainer::MenuEntries() {
  if (_menuEntries.empty()) {
    for (const auto& row : state::Tables().bistroMenuMetaData().GetBistroMenuDataList())
      _menuEntries.push_back(std::make_shared<TMBBistroMenuEntry>(row->menuId));
  }
  return _menuEntries;
}

TMBBistroMenuPtr TMBGlobalBistroContainer::GetMenuEntry(int32_t menuId) const {
  for (const auto& e : _menuEntries)
    if (e->MenuId() == menuId) return e;
  return nullptr;
}

void TMBGlobalBistroContainer::AddMyOrder(const std::string& kakaoId, int32_t menuId) {
  // A second entry of one friend would use up one more of the day's orders.
  for (auto& e : _myOrderEntries)
    if (e.kakaoid == kakaoId) {
      e.menuid = menuId;
      return;
    }
  _myOrderEntries.push_back({kakaoId, menuId});
}

void TMBGlobalBistroContainer::RemoveMyOrder(const TMBBistroMyOrderEntry* entry) {
  auto it = std::find_if(_myOrderEntries.begin(), _myOrderEntries.end(),
                         [entry](const auto& e) { return &e == entry; });
  if (it != _myOrderEntries.end()) _myOrderEntries.erase(it);
}

const TMBBistroMyOrderEntry* TMBGlobalBistroContainer::GetMyOrder(const std::string& kakaoId) const {
  for (const auto& e : _myOrderEntries)
    if (e.kakaoid == kakaoId) return &e;
  return nullptr;
}

int32_t TMBGlobalBistroContainer::MaxOrderCount() const {
  const float base = state::Tables().constTableMetaData().GetConstantFloat("DEFAULT_MAX_BISTRO_ORDER_COUNT");
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  float bonus = 0;
  if (context && context->catSkillContainer())
    bonus = context->catSkillContainer()->GetSkillValue(PASSIVE_MAX_BISTRO_ORDER_COUNT, base);
  return state::LimitOf(base, bonus);
}

std::shared_ptr<TMBBistroFriendMenuInfo> TMBGlobalBistroContainer::GetFriendMenuInfo(
    const std::string& kakaoId) const {
  auto it = _friendMenuInfos.find(kakaoId);
  return it == _friendMenuInfos.end() ? nullptr : it->second;
}

void TMBGlobalBistroContainer::AddFriendMenuInfo(const std::shared_ptr<TMBBistroFriendMenuInfo>& info) {
  if (info) _friendMenuInfos.emplace(info->kakaoid, info);
}

bool TMBGlobalBistroContainer::isFriendBistroEnabled(const std::string& kakaoId) const {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  TMBGlobalUserInfo* info = binder ? binder->UserInfo() : nullptr;
  if (!info || info->IsMyScene()) return false;
  TMBFriendPtr f = info->MyInfo.FindFriend(kakaoId);
  return f && f->isBistroEnabled();
}

MyOrderState TMBGlobalBistroContainer::GetMyOrderState(const std::string& kakaoId, int32_t menuId) const {
  const TMBBistroMenuMetaData* row = state::Tables().bistroMenuMetaData().GetBistroMenuData(menuId);
  auto info = GetFriendMenuInfo(kakaoId);
  if (!row || !info) return MyOrderState::Invalid;
  const auto orders =
      info->GetOrderEnties([menuId](const TMBBistroOrderEntry& e) { return e.menuid == menuId; });
  if (const TMBBistroMyOrderEntry* mine = GetMyOrder(kakaoId))
    return mine->menuid == menuId ? MyOrderState::Complete : MyOrderState::AlreadyOrder;
  if (RemainOrderCnt() < 1) return MyOrderState::NoRemainMyOrderCnt;
  if (kakaoId == NPC_ID) return MyOrderState::Avaiable;
  if (info->IsFullyAccepted(*row)) return MyOrderState::NoStock;
  return orders.size() > 19 ? MyOrderState::ExceedMaxOrderCnt : MyOrderState::Avaiable;
}

void TMBGlobalBistroContainer::Clear() {
  ExpireTime = 0;
  _menuEntries.clear();
  _orderEntries.clear();
  _myOrderEntries.clear();
  _friendMenuInfos.clear();
}

}  // namespace tmb
