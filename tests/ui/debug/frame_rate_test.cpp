/*
 * Runs the two debug overlays on a simulated clock of 60 frames a second and checks what they
 * write. The rate script is tried with a text, with an overlay graphic, and with both on one
 * object; the debug line is read back from the labels drawn through the GUI. Scripts are added
 * after the component they write to.
 */
#include "ui/debug/frame_rate.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/gui.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "ui/hud/navigation.h"

namespace tmb {
namespace {

TEST(FrameRateOverlays, TheLabelShowsRateAndFrameTimeOnceASecond) {
  engine::Runtime rt;
  engine::SceneObject* o = rt.CreateObject("FPS");
  auto* text = o->AddComponent<engine::ui::Text>();
  o->AddComponent<FPSDisplayScript>();
  // 59 frames last 0.983 seconds, just short of the first update.
  rt.RunFrames(59, 1.0 / 60);
  EXPECT_EQ(text->text(), "");  // not a second yet
  // 179 frames in all, 2.98 seconds, so the label has been written; 1000 / 60 gives the 16.667 ms.
  rt.RunFrames(120, 1.0 / 60);
  EXPECT_EQ(text->text(), "fps: 60 / 16.667 ms");
}

// On an object with an overlay graphic beside its text, the rate goes to the graphic and is drawn there;
// the text is left as it was.
TEST(FrameRateOverlays, AnOverlayGraphicTakesTheRateInPlaceOfTheText) {
  engine::Runtime rt;
  engine::SceneObject* canvasObject = rt.CreateObject("Canvas");
  engine::ui::RectTransform* canvas = engine::ui::RectTransform::Of(*canvasObject);
  for (const bool withText : {true, false}) {
    SCOPED_TRACE(withText ? "graphic and text" : "graphic alone");
    auto* graphic = TMBKilnUIHudGraphic::AddText(canvasObject, "FPS", 0, 0, 200, 30, 20, "", 0);
    engine::SceneObject* o = &graphic->object();
    auto* text = withText ? o->AddComponent<engine::ui::Text>() : nullptr;
    graphic->Bind(canvas);
    auto* fps = o->AddComponent<FPSDisplayScript>();
    rt.RunFrames(180, 1.0 / 60);
    EXPECT_EQ(graphic->DrawnText(), "fps: 60 / 16.667 ms");
    if (text) {
      EXPECT_EQ(text->text(), "") << "only the graphic is written";
    }
    EXPECT_EQ(fps->label.get(), nullptr) << "no text is looked for beside a graphic";
    // Removed at once, so the second round does not run beside the first one's object.
    rt.DestroyImmediate(o);
  }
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
  // rfind from position 0 tests for a prefix.
  EXPECT_EQ(label.text.rfind("AGUID : 0,   ", 0), 0u) << label.text;
  // Two passes a frame at 60 frames a second.
  EXPECT_NEAR(d->fps(), 120, 3);
  EXPECT_NE(label.text.find(" fps,   8."), std::string::npos) << label.text;
}

}  // namespace
}  // namespace tmb
