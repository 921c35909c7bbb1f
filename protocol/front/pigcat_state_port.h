#pragma once

// What the pig cat's replies write into the pig cat's state and components, own and visited.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/state/records.h"

namespace tmb {

class TMBPigCatStatePort {
 public:
  // The current pig cat's state, the server time it ends and the bells it holds; an end or bells left
  // out keep the ones held (an empty state changes none).
  virtual void SetPigCatState(const std::string&, std::optional<double>, std::optional<int32_t>) {}
  // Pig cat: whether the dish table knows an item, and the current pig cat's components (in the
  // order given), replacing the held list with a new one.
  virtual bool KnowsPigCatDish(int32_t) const { return true; }
  virtual void SetPigCatComponents(const std::vector<TMBPigCatComponentRecord>&) {}
  // The held entry of the record's pcguid takes its values (its place and pcguid stay); false when no
  // entry has that pcguid.
  virtual bool RefreshPigCatComponent(const TMBPigCatComponentRecord&) { return false; }
  // The visited friend's pig cat as the visit stored it under the friend's id: its list replaced, or
  // one entry refreshed. False, changing nothing, when no pig cat of that friend is held (or, for a
  // refresh, no entry has the pcguid).
  virtual bool SetFriendPigCatComponents(const std::string&, const std::vector<TMBPigCatComponentRecord>&) {
    return false;
  }
  virtual bool RefreshFriendPigCatComponent(const std::string&, const TMBPigCatComponentRecord&) {
    return false;
  }
  // The bells a completed visit paid fly from the pig cat beside the tree (from the HUD's reward
  // target without one) to the bell counter; `bell` is the total already written.
  virtual void FlyPigCatBells(int32_t /*delta*/, std::optional<int32_t> /*bell*/) {}

  virtual ~TMBPigCatStatePort() = default;
};

}  // namespace tmb
