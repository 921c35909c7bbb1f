/*
 * Checks the window frame that windows borrow instead of owning one. Attach moves the frame's
 * surface under the borrower's overlay and sends button presses to the borrower as messages by
 * name; Detach moves the surface back and cuts that link. The frame needs its template and atlas
 * files, which the fixture writes into a temporary resource folder before a test makes a frame.
 * The last test follows the whole path, with a dialog that takes a frame from the pool and returns
 * it when dismissed.
 */
#include "ui/windows/framework/window_frame.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/object_pool.h"

namespace tmb::windows_test {
namespace {

// Keeps the received message names in order, so a test can check both which button reached it and
// when.
class Borrower : public engine::ComponentOf<Borrower> {
 public:
  Borrower() {
    AnswerMessage("Dismiss", &Borrower::Dismiss);
    AnswerMessage("Confirm", &Borrower::Confirm);
  }
  void Dismiss() { got.push_back("Dismiss"); }
  void Confirm() { got.push_back("Confirm"); }
  std::vector<std::string> got;
};

class QuestDialog : public engine::ComponentOf<QuestDialog, TMBKilnUIMessageWindow> {
 public:
  std::string TypeName() const override { return "QuestDialog"; }
  std::optional<std::string> QuestActionKey() const override { return std::string("@BtnText_Accept"); }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::None;
  }
  // Only counts, so the dialog stays open after a confirm and the test can go on to dismiss it.
  void Confirm() override { ++confirms; }
  int confirms = 0;
};

class WindowFrame : public WindowTest {
 protected:
  // The base SetUp runs first because it points the resources at the game's own folder. The first
  // WriteResource then switches them to a temporary one, where only files written by the test are
  // found.
  void SetUp() override {
    WindowTest::SetUp();
    // Both atlases use the same texture, so the two icons differ only by atlas path and region
    // name.
    WriteResource("UI/NativeAtlasRegions.json", R"({"atlases": [
        {"path": "UI/Atlas/TMB_Quest", "texture": "UI/Atlas/Q", "regions": [{"name": "Quest_TitleIcon", "width": 8, "height": 8}]},
        {"path": "UI/Atlas/TMB_Pig", "texture": "UI/Atlas/Q", "regions": [{"name": "Pig_Face", "width": 8, "height": 8}]}]})");
    WriteResource("UI/Atlas/Q.asset.json", R"({"type": "texture", "width": 64, "height": 64})");
    // The game's own frame template, beside the test's atlases.
    for (const char* name : {"PooledWindowFrame", "ClassicListFooterButton"}) {
      const std::string path = std::string("Prefabs/UI/KilnUI/") + name + ".template.json";
      // Read straight from the source tree, since the resource root no longer points there.
      std::ifstream in(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources" / path);
      WriteResource(path, std::string(std::istreambuf_iterator<char>(in), {}));
    }
  }
  TMBUIWindowFrame* MakeFrame(engine::SceneObject* parent = nullptr) {
    return rt.CreateObject("Frame", parent)->AddComponent<TMBUIWindowFrame>();
  }
  static float X(engine::ui::Button* b) {
    return engine::ui::RectTransform::Of(b->object())->anchored_position().x;
  }
};

TEST_F(WindowFrame, ActionsSpreadByCount) {
  struct Case {
    int count;
    std::vector<float> xs;  // of the shown actions
  };
  // The positions mirror each other around the centre: two actions sit at 118 on either side,
  // three at 189 with one in the middle. Four have no layout, and then no action is shown at all.
  for (const Case& c : {Case{1, {0}}, Case{2, {-118, 118}}, Case{3, {-189, 0, 189}}, Case{4, {}}}) {
    SCOPED_TRACE(c.count);
    auto* frame = MakeFrame();
    for (int i = 0; i < c.count; ++i) frame->buttons.push_back({"B" + std::to_string(i), "F"});
    auto* overlay = TMBKilnUI::Rect(rt.CreateObject("overlay"), "o", {0, 0}, {640, 960});
    frame->Attach(rt.CreateObject("owner"), overlay);
    int shown = 0;
    for (int i = 0; i < TMBUIWindowFrame::kActionCount; ++i)
      if (frame->Action(i)->object().active_self()) {
        // Stops the test when more buttons show than expected, before the index runs past the end
        // of xs.
        ASSERT_LT(static_cast<size_t>(shown), c.xs.size());
        EXPECT_FLOAT_EQ(X(frame->Action(i)), c.xs[static_cast<size_t>(shown)]);
        ++shown;
      }
    EXPECT_EQ(shown, static_cast<int>(c.xs.size()));
    EXPECT_EQ(frame->Surface()->object().parent(), &overlay->object());
    // Detach returns the surface to the frame's own object, so it does not stay under the overlay
    // of a window that no longer uses it.
    frame->Detach();
    EXPECT_EQ(frame->Surface()->object().parent(), &frame->object());
  }
}

TEST_F(WindowFrame, ClicksGoToTheBorrowerByName) {
  auto* frame = MakeFrame();
  engine::SceneObject* owner = rt.CreateObject("owner");
  auto* borrower = owner->AddComponent<Borrower>();
  frame->buttons = {{"@BtnText_Close", "Dismiss"}, {"OK", "Confirm"}};
  frame->Attach(owner, TMBKilnUI::Rect(rt.CreateObject("overlay"), "o", {0, 0}, {640, 960}));
  // The second button is pressed first, so a mix-up between button index and function name would
  // show in the recorded order.
  frame->Action(1)->Press();
  frame->Action(0)->Press();
  frame->buttons[1].functionName = "Dismiss";  // looked up at click time
  frame->Action(1)->Press();
  EXPECT_EQ(borrower->got, (std::vector<std::string>{"Confirm", "Dismiss", "Dismiss"}));
  frame->Detach();
  frame->Action(1)->Press();  // no borrower: dropped
  EXPECT_EQ(borrower->got.size(), 3u);
}

TEST_F(WindowFrame, TitleIconComesFromTheQuestOrPigAtlas) {
  auto* frame = MakeFrame();
  auto* overlay = TMBKilnUI::Rect(rt.CreateObject("overlay"), "o", {0, 0}, {640, 960});
  auto* owner = rt.CreateObject("owner");
  // Each icon name exists in only one of the two atlases, so the frame has to look in both to find
  // them.
  frame->titleIconSpriteName = "Pig_Face";
  frame->Attach(owner, overlay);
  auto iconImage = frame->Surface()->object().FindChild("Icon")->GetComponent<engine::ui::Image>();
  auto first = iconImage->sprite();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(iconImage->enabled());
  // Attaching again without a Detach is allowed, and it reads the icon name anew.
  frame->Attach(owner, overlay);
  EXPECT_EQ(iconImage->sprite(), first);  // same name: the sprite is kept
  frame->titleIconSpriteName = "Quest_TitleIcon";
  frame->Attach(owner, overlay);
  EXPECT_NE(iconImage->sprite(), nullptr);
  EXPECT_NE(iconImage->sprite(), first);
  frame->titleIconSpriteName = "";
  frame->Attach(owner, overlay);
  EXPECT_FALSE(iconImage->enabled());
}

TEST_F(WindowFrame, HighlightPulsesFromWhenItWasSwitchedOn) {
  auto* frame = MakeFrame();
  frame->buttons = {{"a", "A"}, {"b", "B"}};
  frame->Attach(rt.CreateObject("owner"),
                TMBKilnUI::Rect(rt.CreateObject("overlay"), "o", {0, 0}, {640, 960}));
  Step();
  frame->SetActionHighlighted(1, true);
  // The pulse falls from 1 by 0.25 in a quarter second, which gives 0.75. Counted from before the
  // extra frame of 1/30 second it would be about 0.717, outside the tolerance of 0.02.
  rt.StepFor(0.25);
  float alpha = frame->Highlight(1)->color().a;
  EXPECT_NEAR(alpha, 0.75f, 0.02f);
  // A restarted pulse would read 0.75 again a quarter second later instead of the 0.5 checked
  // below.
  frame->SetActionHighlighted(1, true);  // already on: the pulse goes on
  rt.StepFor(0.25);
  EXPECT_NEAR(frame->Highlight(1)->color().a, 0.5f, 0.02f);
  // Disabling an action also takes its highlight away, so a button that cannot be pressed does not
  // keep pulsing.
  frame->SetActionEnabled(1, false);
  EXPECT_FALSE(frame->Highlight(1)->enabled());
  EXPECT_FALSE(frame->Action(1)->interactable());
}

TEST_F(WindowFrame, QuestDialogBorrowsAPooledFrameWhileShown) {
  engine::SceneObject* poolObject = rt.CreateObject("Pool");
  auto* pool = poolObject->AddComponent<TMBUIObjectPool>();
  // Made under the pool's object before the first frame, because the pool takes in its children
  // when it starts. A frame added there later would not be counted.
  auto* frame = MakeFrame(poolObject);
  Step();
  ASSERT_EQ(pool->Count(), 1u);

  engine::SceneObject* o = rt.CreateObject("quest");
  // The object is active, so the dialog is enabled as soon as the component is added and takes the
  // frame at once; the pool's count drops from 1 to 0.
  auto* w = o->AddComponent<QuestDialog>();
  ASSERT_EQ(w->PooledFrame(), frame);
  EXPECT_EQ(pool->Count(), 0u);
  // The dialog has no confirm and cancel buttons of its own here: they are the frame's actions 1
  // and 0.
  EXPECT_EQ(w->ConfirmControl(), frame->Action(1));
  EXPECT_EQ(w->CancelControl(), frame->Action(0));
  EXPECT_TRUE(frame->Highlight(1)->enabled());  // confirmable
  EXPECT_EQ(frame->Surface()->object().parent(), &w->Card()->object());

  frame->Action(1)->Press();
  EXPECT_EQ(w->confirms, 1);
  frame->Action(0)->Press();  // Dismiss closes
  EXPECT_FALSE(o->active_self());
  // Closing must undo the loan completely: the dialog forgets the frame, the pool counts it again
  // and the surface is back under the frame. Otherwise the next dialog would find the pool empty.
  EXPECT_EQ(w->PooledFrame(), nullptr);
  EXPECT_EQ(pool->Count(), 1u);
  EXPECT_EQ(frame->Surface()->object().parent(), &frame->object());
}

}  // namespace
}  // namespace tmb::windows_test
