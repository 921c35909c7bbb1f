/*
 * Checks how raw events become the input state that game code polls. Key, mouse, touch and scroll
 * events wait until BeginFrame turns them into the state of the next frame, and the getters answer
 * from that state until the frame after. The state is static, so the fixture resets it around each
 * test. InputScript feeds the same events from text by frame number, and under a Runtime each step
 * advances the input once, even if BeginFrame is called again within it.
 */
#include "engine/input.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/runtime.h"

namespace engine {
namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }
};

// One button's answers in one frame. A press reads as down and held together; a release reads as
// up with held already false.
struct ButtonEdge {
  bool down, held, up;
};

// Fire1 follows mouse button 0, so a finger that drives the mouse reaches it too.
ButtonEdge Fire1() {
  return {Input::GetButtonDown("Fire1"), Input::GetButton("Fire1"), Input::GetButtonUp("Fire1")};
}

TEST_F(InputTest, ButtonEdgesLastOneFrameAndQuickTapsAreNotLost) {
  Input::SetSimulateMouseWithTouches(false);
  Input::MouseDown(0);
  Input::MouseUp(0);  // both before one frame: down now, up next
  Input::BeginFrame();
  ButtonEdge e = Fire1();
  EXPECT_TRUE(e.down && e.held && !e.up);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  // No new event arrives here: this frame shows the release kept back from the first one.
  Input::BeginFrame();
  e = Fire1();
  EXPECT_TRUE(!e.down && !e.held && e.up);
  Input::BeginFrame();
  e = Fire1();
  EXPECT_TRUE(!e.down && !e.held && !e.up);

  // Held across frames: one down edge only; a repeated press is ignored.
  Input::KeyDown(kBackKey);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::kEscape));
  EXPECT_TRUE(Input::GetButtonDown("Cancel"));
  Input::KeyDown(kBackKey);
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::kEscape));
  EXPECT_TRUE(Input::GetKey(KeyCode::kEscape));
  Input::KeyUp(KeyCode::kEscape);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::kEscape));
  // In the release frame the key no longer counts as held, though GetKeyUp is still true.
  EXPECT_FALSE(Input::AnyKey());
}

TEST_F(InputTest, TouchPhasesAndDeltasFrameByFrame) {
  Input::TouchBegin(3, {100, 200});
  Input::TouchMove(3, {110, 200});  // waits: Began must show for a frame
  Input::BeginFrame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::kBegan);
  // Touches are read by index, not by finger id: finger 3 sits at index 0.
  EXPECT_EQ(Input::GetTouch(0).finger_id, 3);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(100, 200));
  // The first finger drives the mouse too.
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::MousePosition(), Vector3(100, 200, 0));

  Input::TouchMove(3, {115, 205});  // two moves in one frame add up
  Input::TouchBegin(4, {0, 0});
  Input::BeginFrame();
  ASSERT_EQ(Input::TouchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::kMoved);
  // Measured from the position last shown, (100, 200), to (115, 205), so the move that waited is
  // included.
  EXPECT_EQ(Input::GetTouch(0).delta_position, Vector2(15, 5));
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::kBegan);
  EXPECT_EQ(Input::GetAxis("Mouse X"), 15.0f);

  // With no events, a finger stays listed but its delta falls back to zero.
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::kStationary);
  EXPECT_EQ(Input::GetTouch(0).delta_position, Vector2(0, 0));

  Input::TouchEnd(3);
  Input::TouchCancel(4);
  Input::BeginFrame();
  // A finished touch stays readable for one frame, so the count drops to 0 only after the next
  // BeginFrame.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::kEnded);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::kCanceled);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  Input::BeginFrame();
  EXPECT_EQ(Input::TouchCount(), 0);
  EXPECT_EQ(Input::GetTouch(0).finger_id, 0);  // out of range reads as a default touch
}

TEST_F(InputTest, SingleTouchModeIgnoresOtherFingers) {
  Input::SetMultiTouchEnabled(false);
  Input::TouchBegin(1, {1, 1});
  // Dropped while finger 1 is down; it does not take that finger's place.
  Input::TouchBegin(2, {2, 2});
  Input::BeginFrame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).finger_id, 1);
}

TEST_F(InputTest, AxesScrollAndUnknownNames) {
  Input::KeyDown(KeyCode::kRightArrow);
  Input::KeyDown(KeyCode::kS);
  Input::Scroll(0.5f);
  Input::Scroll(0.25f);
  Input::BeginFrame();
  EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
  EXPECT_EQ(Input::GetAxis("Vertical"), -1.0f);
  // Scrolls within a frame are summed, 0.5 + 0.25, and last for that frame only, while held keys
  // carry over.
  EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.75f);
  Input::KeyDown(KeyCode::kLeftArrow);
  Input::BeginFrame();
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);  // both ways cancel out
  EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);
  // Seen without another BeginFrame. The two held arrows cancel to 0, so the -0.5 comes from the
  // virtual axis alone.
  Input::SetVirtualAxis("Horizontal", -0.5f);
  EXPECT_EQ(Input::GetAxis("Horizontal"), -0.5f);

  ScopedLogCapture log;
  EXPECT_FALSE(Input::GetButton("NoSuchButton"));
  EXPECT_FALSE(Input::GetButtonDown("NoSuchButton"));
  EXPECT_EQ(Input::GetAxis("NoSuchAxis"), 0.0f);
  // Two different getters asked for this name, and they share the one report.
  EXPECT_EQ(log.Count(LogLevel::kError, "NoSuchButton"), 1u);  // reported once, not every frame
  EXPECT_EQ(log.Count(LogLevel::kError, "NoSuchAxis"), 1u);
}

TEST_F(InputTest, ScriptFeedsEventsByFrame) {
  InputScript script;
  std::string error;
  ASSERT_TRUE(script.Parse(R"(
    # a tap, then the back key
    1 tap 320 480
    3 key-down Escape
    4 key-up Escape
  )",
                           &error))
      << error;
  ButtonEdge seen[6];
  bool escape_down[6];
  for (int frame = 0; frame < 6; ++frame) {
    // Feeding comes before BeginFrame so that a line takes effect in the frame it names. The tap
    // on frame 1 reads as down in 1 and up in 2; Escape goes down in 3 and is released in 4.
    script.Feed(frame);
    Input::BeginFrame();
    seen[frame] = Fire1();
    escape_down[frame] = Input::GetKeyDown(KeyCode::kEscape);
  }
  EXPECT_TRUE(seen[1].down);
  EXPECT_EQ(Input::MousePosition(), Vector3(320, 480, 0));
  EXPECT_TRUE(seen[2].up);
  EXPECT_FALSE(seen[0].down || seen[3].down || seen[3].up);
  EXPECT_TRUE(escape_down[3]);
  EXPECT_FALSE(escape_down[4]);
  EXPECT_TRUE(script.Finished());

  // In turn: a frame that is no number, an unknown action, an unknown key, too few values, too
  // many values and a negative frame.
  const char* bad[] = {"x tap 1 2", "1 jump", "1 key-down Nope", "1 tap 1", "1 tap 1 2 3", "-1 scroll 1"};
  for (const char* text : bad) {
    InputScript s;
    EXPECT_FALSE(s.Parse(text, &error)) << text;
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
  }
}

TEST_F(InputTest, AdvancesOncePerFrameOfTheRuntime) {
  Runtime rt;
  int hook_reads = 0;
  bool down_in_update = false;
  // A second caller in the same frame must not eat the edge.
  rt.AddHook(FramePhase::kPreUpdate, [&] {
    Input::BeginFrame();
    ++hook_reads;
    down_in_update = Input::GetKeyDown(kBackKey);
  });
  Input::KeyDown(kBackKey);
  // Both events precede the first step. The press shows in step 1, inside the hook and after it,
  // the release in step 2, and nothing in step 3. If the hook's call advanced the input again, the
  // release would already show in step 1.
  Input::KeyUp(kBackKey);
  rt.Step();
  EXPECT_TRUE(down_in_update);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::kEscape));
  rt.Step();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::kEscape));
  EXPECT_FALSE(Input::GetKey(KeyCode::kEscape));
  rt.Step();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::kEscape));
  EXPECT_EQ(hook_reads, 3);
}

TEST(KeyCodeTest, NamesRoundTrip) {
  // Starts at 1 and stops before kCount, so a key added between them is covered without a change
  // here, and one whose name does not lead back to it fails.
  for (int k = 1; k < static_cast<int>(KeyCode::kCount); ++k) {
    auto key = static_cast<KeyCode>(k);
    EXPECT_EQ(KeyCodeFromName(KeyCodeName(key)), key) << KeyCodeName(key);
  }
  // Names that match no key give kNone, and a lowercase letter is such a name.
  EXPECT_EQ(KeyCodeFromName("F13"), KeyCode::kNone);
  EXPECT_EQ(KeyCodeFromName("a"), KeyCode::kNone);
}

}  // namespace
}  // namespace engine
