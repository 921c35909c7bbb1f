#pragma once

// The gem-fruit container as the list tests see it; its header cannot meet the protocol's messages.

#include <cstdint>
#include <vector>

namespace tmb::testing {

struct HeldFruit {
  int64_t guid = 0;
  int32_t cashShopId = 0;
  double expireTime = 0;
  int32_t remainCount = 0;
};

std::vector<HeldFruit> HeldFruits();

}  // namespace tmb::testing
