#pragma once

// What a daily quest asks for at a player level: how many products the client draws from each of the two
// daily farms (each wanted one to three times) and from the bistro's daily menus (each wanted once).

#include <cstdint>

namespace tmb {

struct TMBDailyQuestAsks {
  static constexpr int32_t FarmA = 4000003, FarmB = 4000004;
  // The most of one farm product a card asks for; a menu's product is asked for once.
  static constexpr int32_t MostOfAProduct = 3;

  int32_t farmA = 0, farmB = 0, menus = 0;  // the most drawn from each

  static constexpr TMBDailyQuestAsks At(int32_t level) {
    return {level >= 8 ? (level <= 19 ? 3 : 2) : 0, level >= 15 ? 2 : 0,
            level >= 30   ? 2
            : level >= 15 ? 1
                          : 0};
  }
};

}  // namespace tmb
