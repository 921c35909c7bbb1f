#pragma once

// What the network front hands the seed controller itself rather than by an event: the player's seeds
// as the server names them, asked for or pushed. The controller implements it; the front reaches it
// through TMBNetwork::controllerSeed, which the house's install fills.

#include <vector>

#include "data/state/house_records.h"

namespace tmb {

class Seed;

// A seed record as the server's lists carry it: its slot is the generation point's remainder by five.
TMBSeedPropertyPtr SeedRecordOf(const Seed& s);

class TMBSeedKeeper {
 public:
  virtual ~TMBSeedKeeper() = default;
  // The server's whole list of the player's seeds: held ones grow, new ones are planted, and one the
  // list no longer names has been opened.
  virtual void OnSeedsReceived(const std::vector<TMBSeedPropertyPtr>& seeds) = 0;
};

}  // namespace tmb
