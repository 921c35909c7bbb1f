#pragma once

// What the bistro replies write into the own bistro and the friends' bistros a visit stored.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/state/records.h"

namespace tmb {

class TMBBistroStatePort {
 public:
  // The bistro: the player's own and the friends' as visits stored them. Menu ids the bistro menu
  // table lacks are for the caller to leave out.
  virtual bool KnowsBistroMenu(int32_t) const { return true; }
  virtual void SetBistroExpireTime(double) {}
  // Marks an own menu open until `expireTime` (server time; without one, as TMBBistroMenuEntry::Open
  // says); a menu not held is added when `add`, else nothing changes. True when a menu was marked.
  virtual bool OpenBistroMenu(int32_t /*menuId*/, std::optional<double> /*expireTime*/, bool /*add*/) {
    return false;
  }
  // Marks an own menu open, keeping its expiry; false when the menu is not held.
  virtual bool MarkBistroMenuOpened(int32_t /*menuId*/) { return false; }
  // Rebuilds the own bistro's orders, sorted by boguid.
  virtual void InitBistroOrders(const std::vector<TMBBistroOrderRecord>&) {}
  // Rebuilds the orders the player placed in friends' bistros today.
  virtual void SetMyBistroOrders(const std::vector<TMBBistroMyOrderRecord>&) {}
  // The orders of one menu of the own bistro (an empty friend id) or of a friend's as stored on a
  // visit: the held ones of the menu go, then each order refills the entry held under its boguid or
  // joins. False, changing nothing, when no bistro of that friend is held.
  virtual bool ReplaceBistroMenuOrders(const std::string& /*friendId*/, int32_t /*menuId*/,
                                       const std::vector<TMBBistroOrderRecord>&) {
    return false;
  }
  // A new order in the own bistro; one held under the same boguid takes its values instead.
  virtual void PutBistroOrder(const TMBBistroOrderRecord&) {}
  // An order the player placed at a friend's bistro: it joins the day's own orders, and its record
  // (when the reply carried one) goes into that friend's bistro if a visit stored it.
  virtual void AddMyBistroOrder(const std::string& /*friendId*/, int32_t /*menuId*/,
                                const std::optional<TMBBistroOrderRecord>& /*order*/) {}

  virtual ~TMBBistroStatePort() = default;
};

}  // namespace tmb
