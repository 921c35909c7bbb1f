/*
 * Copies the fruits held by the global gem-fruit container into plain HeldFruit records, in the
 * container's order, or returns an empty list when there is no container.
 */
#include "list_probe.h"

#include "core/global_binder.h"
#include "data/state/house_containers.h"

namespace tmb::testing {

std::vector<HeldFruit> HeldFruits() {
  std::vector<HeldFruit> out;
  TMBGlobalGemFruitContainer* g = TMBGlobalBinder::instance()->GemFruit();
  if (!g) return out;
  for (const TMBGemFruitProperty& f : g->Fruits())
    out.push_back({f.guid, f.cashShopId, f.expireTime, f.remainCount});
  return out;
}

}  // namespace tmb::testing
