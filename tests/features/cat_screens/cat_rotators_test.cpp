// A preview model turned by the player's pointer: a drag across the area turns it a degree a unit the
// way the pointer moves, and a held button turns it at its speed, wrapping within a turn.

#include "features/cat_screens/cat_rotators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/scene_object.h"
#include "engine/transform.h"
#include "tests/engine/ui/ui_fixture.h"

namespace tmb {
namespace {

class CatRotators : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Events();
    canvas_ = Overlay("Screen");
    area_ = ImageBox(&canvas_.rect->object(), "CatArea", {0, 0}, {300, 300});
    drag_ = area_->object().AddComponent<TMBUICatDragRotator>();
    left_ = ImageBox(&canvas_.rect->object(), "RotateLeft", {-250, 0}, {100, 100});
    right_ = ImageBox(&canvas_.rect->object(), "RotateRight", {250, 0}, {100, 100});
    auto* l = left_->object().AddComponent<TMBUICatRotator>();
    auto* r = right_->object().AddComponent<TMBUICatRotator>();
    r->rotateType = UICatRotateType::Right;
    model_ = rt().CreateObject("Model");
    drag_->targetObj = model_;
    l->targetObj = model_;
    r->targetObj = model_;
  }
  float Yaw() const { return model_->transform().euler_angles().y; }
  void Face(float yaw) { model_->transform().set_euler_angles({0, yaw, 0}); }
  void Hold(engine::Vector2 at, int frames) {
    engine::Input::MouseMove(at);
    engine::Input::MouseDown(0);
    for (int i = 0; i < frames; ++i) Frame();
    engine::Input::MouseUp(0);
    Frame();
  }

  ui_test::CanvasSetup canvas_{};
  engine::ui::Image* area_ = nullptr;
  engine::ui::Image *left_ = nullptr, *right_ = nullptr;
  TMBUICatDragRotator* drag_ = nullptr;
  engine::SceneObject* model_ = nullptr;
};

float Turned(float from, float to) {
  return std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
}

TEST_F(CatRotators, ADragAcrossTheAreaTurnsTheModelOneDegreeAUnit) {
  struct Case {
    const char* name;
    // Pointer x in screen pixels: pressed at 320, the drag begins at the second, past the threshold.
    std::vector<float> xs;
    float turned;
  } cases[] = {
      {"to the right turns it back", {320, 340, 360, 400}, -60},
      {"to the left turns it on", {320, 300, 280, 255}, 45},
      {"there and back again", {320, 340, 400, 340}, 0},
  };
  for (const Case& k : cases) {
    Face(90);
    const float before = Yaw();
    engine::Input::MouseMove({k.xs.front(), 480});
    engine::Input::MouseDown(0);
    Frame();
    for (size_t i = 1; i < k.xs.size(); ++i) {
      engine::Input::MouseMove({k.xs[i], 480});
      Frame();
    }
    engine::Input::MouseUp(0);
    Frame();
    EXPECT_NEAR(Turned(before, Yaw()), k.turned, 0.5f) << k.name;
  }
  // A screen that opens again ends the drag under way; without a target nothing turns.
  engine::Input::MouseMove({320, 480});
  engine::Input::MouseDown(0);
  Frame();
  engine::Input::MouseMove({360, 480});
  Frame();
  EXPECT_TRUE(drag_->IsDragging());
  drag_->ResetPosition();
  Face(10);
  engine::Input::MouseMove({400, 480});
  Frame();
  EXPECT_NEAR(Yaw(), 10, 0.01f);
  engine::Input::MouseUp(0);
  Frame();
  drag_->targetObj = nullptr;
  engine::Input::MouseDown(0);
  Frame();
  engine::Input::MouseMove({300, 480});
  Frame();
  engine::Input::MouseUp(0);
  Frame();
  EXPECT_NEAR(Yaw(), 10, 0.01f);
}

TEST_F(CatRotators, AHeldButtonTurnsTheModelAtItsSpeedWithinATurn) {
  // Holding left for a second turns it 100 degrees on; the press and the release frames count.
  Face(0);
  Hold({70, 480}, 60);
  EXPECT_NEAR(Yaw(), 100, 100.0f / 60 * 1.5f);
  // Right from 10 degrees passes 0 and comes down from 360.
  Face(10);
  Hold({570, 480}, 12);
  EXPECT_GT(Yaw(), 330);
  EXPECT_LT(Yaw(), 355);
  // Let go, it stays.
  const float still = Yaw();
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_FLOAT_EQ(Yaw(), still);
}

}  // namespace
}  // namespace tmb
