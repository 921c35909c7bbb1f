#pragma once

// What the sample world's sources share. Only they include this.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/game_server/pigcat_rules.h"
#include "tools/game_server/sample_world.h"

namespace tmb::loopback::sample_parts {

// The first of the three theme piles (roof, wall, floor) of the room at `index` of the house's rooms.
int64_t ThemePile(size_t index);

// A pig cat's visit as the pig cat's rules keep it, from the world's rows of its components.
PigCatRules::Visit PigCatVisit(const std::string& state, double expireTime, int32_t bell,
                               const std::vector<SampleWorld::PigCatRow>& rows);

}  // namespace tmb::loopback::sample_parts
