#pragma once

// What the network front hands the bistro controller itself rather than by an event: an order of the
// own bistro that the server has accepted or refused at the player's word. The controller implements
// it; the front reaches it through TMBNetwork::bistroOrderTaker, which the bistro's install fills.

#include "data/state/records.h"

namespace tmb {

class BistroOrder;

// An order of a reply as the player state takes it.
TMBBistroOrderRecord BistroOrderRecordOf(const BistroOrder& o);

class TMBBistroOrderTaker {
 public:
  virtual ~TMBBistroOrderTaker() = default;
  // The own order entry under the order's boguid takes its state.
  virtual void AcceptBistroOrder(const TMBBistroOrderRecord& order) = 0;
  // The own order entry under the order's boguid takes its state and leaves the list.
  virtual void RefuseBistroOrder(const TMBBistroOrderRecord& order) = 0;
};

}  // namespace tmb
