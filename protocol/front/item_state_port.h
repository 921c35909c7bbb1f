#pragma once

// What the item replies write into the inventory, and read of it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/forward.h"
#include "data/state/house_records.h"
#include "data/state/records.h"
#include "engine/log.h"

namespace tmb {

class TMBItemStatePort {
 public:
  // Inventory. `itemEvent` is the protocol's item event (9: the item list).
  // The count held under an item guid, none when the pile is not held.
  virtual std::optional<int32_t> ItemCount(int64_t) const { return std::nullopt; }
  virtual bool KnowsItem(int32_t) const { return true; }
  // A cat decoration whose shop row sells it for gems.
  virtual bool IsCashCatDeco(int32_t) const { return false; }
  virtual void UpdateItems(const std::vector<TMBItemRecord>&, int32_t) {}
  virtual void RestoreItems(const std::vector<TMBItemRecord>&) {}
  virtual void AddFurnitureToInventory(TMBFurnitureProperty&) {}
  // A sold decoration leaves the inventory and the furniture records; false when no decoration has
  // that guid.
  virtual bool RemoveSoldDecoration(int64_t) { return false; }

  virtual ~TMBItemStatePort() = default;
};

// Whether a reply's stack may be taken: its item is in the tables, or it names no item (id 0) and a
// pile held under its guid, whose item it keeps while its count changes.
inline bool TakesItem(const TMBItemStatePort& state, int32_t itemId, int64_t iguid) {
  return itemId == 0 ? state.ItemCount(iguid).has_value() : state.KnowsItem(itemId);
}

// The reply's item stacks the item tables know: an unknown id is logged and skipped, so that the rest
// of the reply still applies. A stack named without its count is skipped too: read as 0 it would use
// the held pile up.
template <class List>
std::vector<TMBItemRecord> KnownItemRecords(const TMBItemStatePort& state, const List& items,
                                            int32_t replyId) {
  std::vector<TMBItemRecord> out;
  for (const auto& i : items) {
    if (!TakesItem(state, i->Itemid(), i->Iguid())) {
      engine::Log::Warning("Reply " + std::to_string(replyId) + ": item id " + std::to_string(i->Itemid()) +
                           " is not in the item tables; skipped");
      continue;
    }
    if (!i->HasCnt()) {
      engine::Log::Warning("Reply " + std::to_string(replyId) + ": item id " + std::to_string(i->Itemid()) +
                           " comes without its count; skipped");
      continue;
    }
    out.push_back(TMBItemRecord{i->Iguid(), i->Itemid(), i->Cnt()});
  }
  return out;
}

}  // namespace tmb
