// The loopback server's general-window rules: the player's experience and the level it makes.

#include "tools/game_server/screen_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "tests/paths.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"

namespace tmb::loopback {
namespace screen_rules_test {

TEST(ScreenRules, ExperienceGainedPastWhat32BitsHoldStaysAtTheTopAndKeepsTheTopLevel) {
  const char* data = TMB_SOURCE_DIR "/tools/sample_data";
  auto farms = std::make_shared<FarmRules>(data, 1.7e9);
  farms->SetPlayer(1, 0, 0);
  ScreenRules screens(data, farms, std::make_shared<CatRules>(data, farms));
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  screens.GainExperience(most);
  screens.GainExperience(most);
  EXPECT_EQ(screens.Experience(), most);
  EXPECT_EQ(screens.Level(), 30) << "the level table's last row";
}

}  // namespace screen_rules_test
}  // namespace tmb::loopback
