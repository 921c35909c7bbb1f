#include "ui/debug/frame_rate.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/gui.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"

namespace tmb {
namespace {

TEST(FrameRateOverlays, TheLabelShowsRateAndFrameTimeOnceASecond) {
  engine::Runtime rt;
  engine::SceneObject* o = rt.CreateObject("FPS");
  auto* text = o->AddComponent<engine::ui::Text>();
  o->AddComponent<FPSDisplayScript>();
  rt.RunFrames(59, 1.0 / 60);
  EXPECT_EQ(text->text(), "");  // not a second yet
  rt.RunFrames(120, 1.0 / 60);
  EXPECT_EQ(text->text(), "fps: 60 / 16.667 ms");
}

TEST(FrameRateOverlays, TheDebugLineCountsInterfacePasses) {
  engine::Runtime rt;
  engine::SceneObject* o = rt.CreateObject("VisualDebug");
  auto* d = o->AddComponent<TMBControllerVisualDebug>();
  rt.RunFrames(150, 1.0 / 60);
  ASSERT_EQ(engine::GUI::Drawn().size(), 1u);
  const engine::GUI::DrawnLabel& label = engine::GUI::Drawn().front();
  EXPECT_EQ(label.fontSize, 30);
  EXPECT_FLOAT_EQ(label.rect.x, 50);
  EXPECT_EQ(label.text.rfind("AGUID : 0,   ", 0), 0u) << label.text;
  // Two passes a frame at 60 frames a second.
  EXPECT_NEAR(d->fps(), 120, 3);
  EXPECT_NE(label.text.find(" fps,   8."), std::string::npos) << label.text;
}

}  // namespace
}  // namespace tmb
