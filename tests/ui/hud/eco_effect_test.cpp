// The eco-point effect: the digits it shows and the copies it makes past the template's two, its
// rise and fade, and its life of one second.

#include "ui/hud/eco_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/ui/hud/hud_fixture.h"
#include "ui/hud/navigation.h"

namespace tmb::hud_test {
namespace {

class EcoEffectTest : public HudTest {
 protected:
  std::vector<std::string> Shown(TMBUIEcoPlusEffect* e) {
    std::vector<std::string> out;
    for (const auto& g : e->visible) out.push_back(g ? g->object().name() + "=" + g->spriteName : "none");
    return out;
  }
};

TEST_F(EcoEffectTest, TheNumberIsThePlusSignAndOneGraphicPerDigit) {
  struct Case {
    int32_t points;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {7, {"Plus=Money_Plus", "Num00=Money_Num7"}},
      {1234,
       {"Plus=Money_Plus", "Num00=Money_Num1", "Num01=Money_Num2", "Num02=Money_Num3", "Num03=Money_Num4"}},
      {0, {}},
  };
  for (const Case& c : cases) {
    TMBUIEcoPlusEffect* e = TMBUIEcoPlusEffect::Create({0, 0, 0}, c.points);
    ASSERT_NE(e, nullptr);
    Frame();
    EXPECT_EQ(Shown(e), c.shown) << c.points;
    if (c.points == 1234) {
      // The copies continue the template's row, one step apart.
      const float step =
          e->digits[1]->transform().local_position().x - e->digits[0]->transform().local_position().x;
      const float x3 = e->origins[4].x, x2 = e->origins[3].x, x1 = e->origins[2].x;
      EXPECT_FLOAT_EQ(x2 - x1, step);
      EXPECT_FLOAT_EQ(x3 - x2, step);
    }
    e->object().Destroy();
    Frame();
  }
}

TEST_F(EcoEffectTest, ItRisesAndFadesInSevenTenthsAndGoesAfterASecond) {
  TMBUIEcoPlusEffect* e = TMBUIEcoPlusEffect::Create({1, 2, 0}, 5);
  Frame();
  ASSERT_EQ(e->visible.size(), 2u);
  // It stands on the interface layer where the main camera sees the point.
  const engine::Vector3 expected =
      uiCamera_->ViewportToWorldPoint(mainCamera_->WorldToViewportPoint({1, 2, 0}));
  EXPECT_NEAR(e->transform().position().x, expected.x, 1e-4);
  EXPECT_NEAR(e->transform().position().y, expected.y, 1e-4);
  engine::ObjectRef<engine::SceneObject> alive(e->object_ptr());
  const engine::Vector3 start = e->visible[1]->transform().local_position();
  for (int i = 0; i < 20; ++i) Frame(0.04);  // 0.8 s after the start frame: risen, not yet gone
  EXPECT_NEAR(e->visible[1]->transform().local_position().y - start.y, 30, 1e-3);
  EXPECT_NEAR(e->visible[1]->color.a, 0, 1e-4);
  ASSERT_TRUE(alive);
  Frame(0.3);
  EXPECT_FALSE(alive) << "the effect lives one second";
}

}  // namespace
}  // namespace tmb::hud_test
