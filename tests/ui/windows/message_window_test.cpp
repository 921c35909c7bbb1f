/*
 * Opens message windows through a small subclass and checks how they place buttons, wrap text,
 * react to the tutorial's input modes, close, and receive icons. Make sets a window's fields while
 * its object is inactive and then activates it, and the tests read the finished controls from
 * there. Input modes come from a service slot that RefreshInput consults, and closings and touches
 * are observed through router events. The last suite holds bundle loads back in a list, so a test
 * decides when an icon's atlas arrives relative to later requests or the window's end.
 */
#include "ui/windows/framework/message_window.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/atlas_container.h"
#include "data/state/game_context_binder.h"
#include "engine/application.h"
#include "engine/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/tutorial_arrow.h"

namespace tmb::windows_test {
namespace {

using Types = TMBControllerModalWindow::Types;

// The overrides answer from public fields, so a test can change a window's role, type or guidance
// even after it has opened.
class TestMessageWindow : public engine::ComponentOf<TestMessageWindow, TMBKilnUIMessageWindow> {
 public:
  // The modal canvas takes its name from this, with "Canvas" added.
  std::string TypeName() const override { return "TestMessageWindow"; }
  int ConfirmButtonIndex() const override { return confirmIndex; }
  bool GuideDismissal() const override { return guideDismissal; }
  Types WindowType() const override { return type; }
  // Counts and does not close, so the window is still there to inspect after a press.
  void Confirm() override { ++confirms; }
  int confirmIndex = 1;
  bool guideDismissal = false;
  Types type = Types::OkCancel;
  int confirms = 0;
};

class MessageWindow : public WindowTest {
 protected:
  // The object stays inactive until every field is set, because the window is built on activation;
  // fields set afterwards would miss the layout of the footer.
  TestMessageWindow* Make(int buttonCount, int confirmIndex = 1, engine::Vector2 dimension = {500, 300}) {
    engine::SceneObject* o = rt.CreateObject("Window");
    o->SetActive(false);
    auto* w = o->AddComponent<TestMessageWindow>();
    w->dimension = dimension;
    w->confirmIndex = confirmIndex;
    // Differs from every x that the two- and three-button layouts produce, so a test can tell the
    // single-button place apart.
    w->singleButtonX = 7;
    w->messageFontSize = 24;
    w->messageWidth = 300;
    for (int i = 0; i < buttonCount; ++i)
      w->buttons.push_back({"B" + std::to_string(i), "Button" + std::to_string(i)});
    o->SetActive(true);
    return w;
  }
  static engine::Vector2 Pos(engine::ui::Button* b) {
    return engine::ui::RectTransform::Of(b->object())->anchored_position();
  }
  // Null gives an empty name, which lets the tables below write a role that does not exist as "".
  static std::string Name(engine::ui::Button* b) { return b ? b->object().name() : ""; }
};

// The confirm index picks one button; of the rest, the lowest index becomes cancel and the next
// alternate. With three buttons and index 1, cancel is Button0 and alternate Button2.
TEST_F(MessageWindow, FooterButtonsArePlacedByCountAndConfirmIndex) {
  struct Case {
    int count, confirmIndex;
    std::string confirmName, cancelName, alternateName;
    float confirmX, cancelX, alternateX;
  };
  // Places follow the button's index, not its role: three buttons stand at -150, 0 and 150, so
  // confirm is in the middle for index 1 and on the right for index 2. An x of 0 beside an empty
  // name is a filler that the null checks skip.
  const Case cases[] = {
      {1, 1, "Button0", "", "", 7, 0, 0},  // alone: singleButtonX, index not consulted
      {2, 1, "Button1", "Button0", "", 100, -100, 0},
      {2, 0, "Button0", "Button1", "", -100, 100, 0},
      {3, 2, "Button2", "Button0", "Button1", 150, -150, 0},
      {3, 1, "Button1", "Button0", "Button2", 0, -150, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " buttons, confirm " << c.confirmIndex);
    auto* w = Make(c.count, c.confirmIndex);
    EXPECT_EQ(Name(w->ConfirmControl()), c.confirmName);
    EXPECT_EQ(Name(w->CancelControl()), c.cancelName);
    EXPECT_EQ(Name(w->AlternateControl()), c.alternateName);
    EXPECT_FLOAT_EQ(Pos(w->ConfirmControl()).x, c.confirmX);
    // Positions count from the card's centre, so the row lies 45 above the bottom edge: -150 + 45
    // = -105.
    EXPECT_FLOAT_EQ(Pos(w->ConfirmControl()).y, -300 * 0.5f + 45);
    if (w->CancelControl()) {
      EXPECT_FLOAT_EQ(Pos(w->CancelControl()).x, c.cancelX);
    }
    if (w->AlternateControl()) {
      EXPECT_FLOAT_EQ(Pos(w->AlternateControl()).x, c.alternateX);
    }
    // The pointer sits over the confirm button.
    EXPECT_FLOAT_EQ(engine::ui::RectTransform::Of(*w->TutorialPointer())->anchored_position().x, c.confirmX);
  }
}

TEST_F(MessageWindow, ButtonsRunTheirRoles) {
  auto* w = Make(3, 2);
  w->ConfirmControl()->Press();
  EXPECT_EQ(w->confirms, 1);
  // Confirm leaves closing to the window's own override, whereas the alternate role closes without
  // any override.
  EXPECT_TRUE(w->object().active_self());
  w->AlternateControl()->Press();  // Alternate closes by default
  EXPECT_FALSE(w->object().active_self());
}

TEST_F(MessageWindow, LongMessagesBreakWhereTheKitsFontWouldWrap) {
  auto* w = Make(1);
  const float width = w->messageWidth;
  struct Case {
    std::string text;
    bool expectBreak;
  };
  const std::string longWord(60, 'W');
  // Text is broken only if it is too wide and every condition for wrapping holds; otherwise it
  // comes back unchanged. The last row swaps one letter for a space, so its length stays 257, one
  // past the limit.
  const Case cases[] = {
      {"고양이 집", false},                                                       // fits
      {"고양이들이 나무 위의 집에서 함께 살고 있어요 오늘도 즐거운 하루", true},  // too wide, has spaces
      {longWord + " end", false},                                                 // first word alone too wide
      {std::string(257, 'a').replace(100, 1, " "), false},                        // over 256 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out = w->WrapWords(c.text);
    EXPECT_EQ(out.find('\n') != std::string::npos, c.expectBreak);
    if (c.expectBreak) {
      size_t start = 0;
      // Walks the lines by their breaks. The <= lets an empty line after a final break be measured
      // too, and the last line ends the loop through npos.
      while (start <= out.size()) {
        size_t nl = out.find('\n', start);
        std::string line = out.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        EXPECT_LE(w->PreferredWidth(line), width) << line;
        if (nl == std::string::npos) break;
        start = nl + 1;
      }
      // Only spaces were replaced.
      std::string restored = out;
      // The input has no line break of its own, so turning each one back into a space must give
      // the input exactly; a lost or doubled space would show.
      for (char& ch : restored)
        if (ch == '\n') ch = ' ';
      EXPECT_EQ(restored, c.text);
    } else {
      EXPECT_EQ(out, c.text);
    }
  }
}

TEST_F(MessageWindow, MessagesWithMarkupAreNeverWrapped) {
  auto* w = Make(1);
  const std::string plain = "고양이들이 나무 위의 집에서 함께 살고 있어요 오늘도 즐거운 하루";
  w->SetMessage(plain);
  // Shows first that this text is long enough to be broken, so that the unbroken result below is
  // due to the tags alone.
  EXPECT_NE(w->Body()->text().find('\n'), std::string::npos);
  w->SetMessage("<b>" + plain + "</b>");
  EXPECT_EQ(w->Body()->text(), "<b>" + plain + "</b>");
}

TEST_F(MessageWindow, TwoWordsThatDoNotFitTogetherSplitAtTheSpace) {
  auto* w = Make(1);
  const std::string a = "고양이가", b = "좋아요";
  // Halfway between the first word and the whole text: the word fits and the pair does not,
  // whatever the font measures. Widths of 80 and 150, for example, would give 115.
  w->messageWidth = (w->PreferredWidth(a) + w->PreferredWidth(a + " " + b)) / 2;
  // The second word has to fit on a line of its own, or breaking at the space would not be enough.
  ASSERT_LT(w->PreferredWidth(b), w->messageWidth);
  EXPECT_EQ(w->WrapWords(a + " " + b), a + "\n" + b);
}

TEST_F(MessageWindow, SetMessageConvertsMarkupAndAddsLineHeight) {
  auto* w = Make(1);
  // Read when the message is set, so it may change after opening. Left at its default, as in the
  // markup test above, it adds no tag.
  w->messageLineHeight = 34;
  w->SetMessage("[ff0000]빨강[-]");
  EXPECT_EQ(w->Body()->text(), "<line-height=34px><color=#ff0000>빨강</color></line-height>");
}

TEST_F(MessageWindow, DialogHeightMovesTheButtons) {
  auto* w = Make(2);
  float y = Pos(w->ConfirmControl()).y;
  w->SetDialogHeight(300);
  // 300 is the height the window was built with, so nothing moves.
  EXPECT_FLOAT_EQ(Pos(w->ConfirmControl()).y, y);
  w->SetDialogHeight(200);
  // The card shrinks around its centre, so its bottom edge rises by half the difference: (300 -
  // 200) / 2 = 50, taking the row from -105 to -55.
  EXPECT_FLOAT_EQ(Pos(w->ConfirmControl()).y, y + 50);
  EXPECT_FLOAT_EQ(Pos(w->CancelControl()).y, y + 50);
  EXPECT_FLOAT_EQ(w->Card()->size_delta().y, 200);
}

TEST_F(MessageWindow, SingleActionHidesCancelAndMovesConfirm) {
  // Two buttons stand a fifth of the width from the middle. 500 would give a whole 100; 503 gives
  // 100.6 and so brings the rounding into play.
  auto* w = Make(2, 1, {503, 300});
  w->SetSingleAction(true);
  EXPECT_FALSE(w->CancelControl()->object().active_self());
  // With cancel hidden, confirm moves to singleButtonX, as if it had been the only button from the
  // start.
  EXPECT_FLOAT_EQ(Pos(w->ConfirmControl()).x, 7);
  // Going back has to compute the two-button places again, not just show cancel.
  w->SetSingleAction(false);
  EXPECT_TRUE(w->CancelControl()->object().active_self());
  EXPECT_FLOAT_EQ(Pos(w->ConfirmControl()).x, 101);  // 100.6 to the nearest whole number
}

TEST_F(MessageWindow, TutorialInputDecidesWhatReacts) {
  struct Case {
    int mode;
    bool guideDismissal;
    bool confirm, cancel, close, backdrop, pointer;
  };
  const Case cases[] = {
      {0, false, true, true, true, false, false},     // Normal
      {1, false, false, false, false, false, false},  // Blocked
      {2, false, false, false, false, true, false},   // Continue: only the backdrop
      {3, false, true, false, false, false, true},    // Confirm: only confirm, pointer shows
      {3, true, false, true, false, false, true},     // Confirm with dismissal guided: only cancel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " guideDismissal " << c.guideDismissal);
    int mode = c.mode;
    // Filled before Make, so the window finds this mode from its first moment. The mode is
    // captured by value because the slot keeps the function beyond this pass of the loop.
    TMBWindowServices::messageDialogInput.Fill([mode](const TMBKilnUIMessageWindow&) { return mode; });
    auto* w = Make(2);
    w->showTopCloseButton = true;
    w->guideDismissal = c.guideDismissal;
    // The fields above were changed after the window opened, so the controls follow them only once
    // this has run.
    w->RefreshInput();
    EXPECT_EQ(w->ConfirmControl()->interactable(), c.confirm);
    EXPECT_EQ(w->CancelControl()->interactable(), c.cancel);
    EXPECT_EQ(w->CloseControl()->interactable(), c.close);
    EXPECT_EQ(w->BackdropControl()->interactable(), c.backdrop);
    EXPECT_EQ(w->TutorialPointer()->active_self(), c.pointer);
    // The pointer is the tutorial's bobbing hand, shown while the pointer is.
    auto* hand = w->TutorialPointer()->GetComponentInChildren<TMBKilnUITutorialArrow>(true);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->object().active_in_hierarchy(), c.pointer);
    if (c.guideDismissal) {
      // Guided dismissal moves the pointer from confirm at 100 to cancel at -100.
      EXPECT_FLOAT_EQ(engine::ui::RectTransform::Of(*w->TutorialPointer())->anchored_position().x,
                      Pos(w->CancelControl()).x);
    }
  }
}

// While the tutorial waits for a touch, a tap anywhere on the window is one, on the card and on its
// buttons as much as beside them; in the other modes a tap on the card reports none.
TEST_F(MessageWindow, InContinueModeATapAnywhereOnTheWindowIsTheTutorialsTouch) {
  struct Sink : TMBSubscriber {
    int touches = 0;
    void On(TMBKilnUIMessageWindow*) { ++touches; }
  } sink;
  router().evt_TutorialMessageTouched.Register({&sink, &Sink::On});
  // Fixes the screen so that (320, 480) is its middle. Confirm sits at (100, -105) from there,
  // about (420, 375) when one canvas unit is one pixel, which puts the second row's tap on it.
  engine::Application::SetScreenSize(640, 960);
  engine::Input::Reset();
  struct Case {
    int mode;
    engine::Vector2 at;
    int touches;
  };
  const Case cases[] = {
      {2, {320, 480}, 1},  // Continue, the card's middle
      {2, {420, 372}, 1},  // Continue, on the confirm button the mode has made unclickable
      {2, {20, 20}, 1},    // Continue, beside the card
      {0, {320, 480}, 0},  // Normal
      {1, {320, 480}, 0},  // Blocked
      {3, {320, 480}, 0},  // Confirm
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " at " << c.at.x << "," << c.at.y);
    int mode = c.mode;
    TMBWindowServices::messageDialogInput.Fill([mode](const TMBKilnUIMessageWindow&) { return mode; });
    auto* w = Make(2);
    w->RefreshInput();
    // The control that catches these taps is active in Continue mode alone.
    EXPECT_EQ(w->ContinueControl()->object().active_self(), c.mode == 2);
    rt.StepFor(1.0 / 60.0);
    // Cleared after the first frame, so that only the tap below is counted.
    sink.touches = 0;
    engine::Input::MouseMove(c.at);
    engine::Input::MouseDown(0);
    // Press and release fall in separate frames, so the input system sees each of them in turn.
    rt.StepFor(1.0 / 60.0);
    engine::Input::MouseUp(0);
    rt.StepFor(1.0 / 60.0);
    EXPECT_EQ(sink.touches, c.touches);
    EXPECT_EQ(w->confirms, 0) << "the tap confirms nothing";
    // Each window goes before the next case; otherwise it would stay open on the same screen and
    // could take the next tap.
    w->object().Destroy();
    rt.StepFor(1.0 / 60.0);
  }
  // The sink is a local, so it must be unregistered with the same pair before the test returns;
  // the router would otherwise keep a pointer to a dead object.
  router().evt_TutorialMessageTouched.UnRegister({&sink, &Sink::On});
}

TEST_F(MessageWindow, CloseIsIgnoredWhileClosingAndDirectWindowsReportIt) {
  std::vector<Types> closed;
  auto* w = Make(2);
  struct Sink : TMBSubscriber {
    std::vector<Types>* out;
    void On(Types t) { out->push_back(t); }
  } sink;
  sink.out = &closed;
  router().evt_ModalWindowClosed.Register({&sink, &Sink::On});
  EXPECT_EQ(TMBKilnUI::OpenModalCount(), 1);
  w->OnClickClose();
  // The second call finds the window already closing, so the list below holds one entry, not two.
  w->OnClickClose();
  EXPECT_EQ(closed, (std::vector<Types>{Types::OkCancel}));
  EXPECT_FALSE(w->object().active_self());
  EXPECT_FALSE(w->CanvasRect()->object().active_self());
  EXPECT_EQ(TMBKilnUI::OpenModalCount(), 0);

  // A window outside the queue reports None and fires nothing.
  auto* none = Make(1);
  // The type is asked for at closing, so changing it on an open window is enough.
  none->type = Types::None;
  none->OnClickClose();
  EXPECT_EQ(closed.size(), 1u);
  router().evt_ModalWindowClosed.UnRegister({&sink, &Sink::On});
}

TEST_F(MessageWindow, ModalCanvasesStackInOpeningOrder) {
  auto* a = Make(1);
  auto* b = Make(1);
  auto order = [](TMBKilnUIMessageWindow* w) {
    return w->CanvasRect()->object().GetComponent<engine::ui::Canvas>()->sorting_order();
  };
  EXPECT_EQ(order(a), 100);
  EXPECT_EQ(order(b), 101);
  // The name comes from the window's type, not from its object, which Make calls "Window".
  EXPECT_EQ(a->CanvasRect()->object().name(), "TestMessageWindowCanvas");
}

// A message button given sprites shows them in white, sliced under a bordered sprite; without one it
// keeps the kit's pink.
TEST_F(MessageWindow, LabelledButtonsTakeTheirSprites) {
  auto* w = Make(1);
  auto texture = std::make_shared<engine::Texture>(64, 64);
  // The border of 4 on each side is what makes the button's image sliced.
  auto bordered = engine::Sprite::Create(texture, {0, 0, 32, 32}, {0.5f, 0.5f}, 100, {4, 4, 4, 4});
  auto pressed = engine::Sprite::Create(texture, {32, 0, 32, 32});
  engine::ui::Button* b = w->LabelledButton(
      &w->Card()->object(), "Labelled", 10, 20, "@BtnText_OK", [] {}, bordered, pressed, nullptr);
  EXPECT_EQ(b->object().name(), "Labelled");
  EXPECT_EQ(Pos(b), (engine::Vector2{10, 20}));
  EXPECT_EQ(b->image()->sprite(), bordered);
  EXPECT_EQ(b->image()->type(), engine::ui::ImageType::kSliced);
  EXPECT_EQ(b->target_graphic()->color(), engine::Color::white());
  EXPECT_EQ(b->sprite_state().pressed_sprite, pressed);
  engine::ui::Button* plain = w->LabelledButton(
      &w->Card()->object(), "Plain", 0, 0, "@BtnText_OK", [] {}, nullptr, nullptr, nullptr);
  EXPECT_EQ(plain->target_graphic()->color(), (engine::Color{1, 176.0f / 255.0f, 178.0f / 255.0f, 1}));
  EXPECT_NE(plain->image()->type(), engine::ui::ImageType::kSliced);
}

// Icons of atlases that come in bundles are not in the catalogue: the atlas container's source answers
// later, and only the latest request of an image that still waits takes its sprite.
class MessageWindowBundleIcons : public MessageWindow {
 protected:
  // The order matters: old singletons and seams are cleared first, then the flag and both
  // overrides are put in place, and only then does instance() bring the atlas container up, so
  // that it starts with them.
  void SetUp() override {
    MessageWindow::SetUp();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBSeamRegistry::Clear("TMBGlobalAtlasContainer.");
    TMBAssetSources::isUseAssetBundleForEditor = true;
    // Records the bundle's name and keeps the callback instead of calling it, so a load stays
    // unfinished until FinishLoads.
    loads_.emplace(TMBAssetSources::loadBundle, [this](const std::string& name, std::function<void()> done) {
      asked_.push_back(name);
      pending_.push_back(std::move(done));
    });
    // Serves one atlas and returns an empty source for others. Each sprite made is noted by name,
    // so a test can tell a request that was dropped from one that was answered.
    resources_.emplace(TMBGlobalAtlasContainer::readResourceIcons,
                       [this](const std::string& atlas) -> TMBGlobalAtlasContainer::IconSource {
                         if (atlas != "TMB_Emoticon") return nullptr;
                         return [this](const std::string& icon) -> std::shared_ptr<engine::Sprite> {
                           if (icon == "Missing") return nullptr;
                           made_.push_back(icon);
                           return engine::Sprite::Create(texture_, {0, 0, 48, 48});
                         };
                       });
    ASSERT_NE(TMBGameContextBinder::instance()->atlasContainer(), nullptr);
  }
  // Undoes SetUp, overrides first, because their functions hold this fixture's address and must
  // not outlive it.
  void TearDown() override {
    resources_.reset();
    loads_.reset();
    TMBAssetSources::isUseAssetBundleForEditor = false;
    TMBSeamRegistry::Clear("TMBGlobalAtlasContainer.");
    TMBGameContextBinder::ResetSingletonForTesting();
    MessageWindow::TearDown();
  }
  // The bundle loads in turn end (the catalogue then serves the atlas).
  void FinishLoads() {
    // The list is moved out before the calls, since a finished load may ask for another and append
    // to pending_ while the loop runs.
    auto pending = std::move(pending_);
    for (auto& done : pending) done();
  }
  engine::ui::Image* NewImage(TMBKilnUIMessageWindow* w, const std::string& name) {
    return TMBKilnUI::Image(TMBKilnUI::Rect(&w->Card()->object(), name, {5, 6}, {40, 40}), nullptr,
                            engine::Color::white(), false);
  }

  std::shared_ptr<engine::Texture> texture_ = std::make_shared<engine::Texture>(96, 96);
  std::vector<std::string> asked_, made_;
  std::vector<std::function<void()>> pending_;
  // Optional because an override takes effect when built and ends when destroyed; SetUp and
  // TearDown choose those moments.
  std::optional<decltype(TMBAssetSources::loadBundle)::Override> loads_;
  std::optional<decltype(TMBGlobalAtlasContainer::readResourceIcons)::Override> resources_;
};

TEST_F(MessageWindowBundleIcons, AnIconArrivesWhenItsAtlasHasLoaded) {
  auto* w = Make(1);
  engine::ui::Image* image = NewImage(w, "Icon");
  // The window may already own sprites of its own, so the counts below are compared with this one.
  const size_t owned = w->OwnedSpriteCount();
  w->SetAtlasIcon(image, "TMB_Emoticon", "Emo_Bell", false);
  // While the atlas is on its way the image is switched off, so no blank white box is drawn.
  EXPECT_EQ(image->sprite(), nullptr);
  EXPECT_FALSE(image->enabled());
  // The bundle's name is the atlas path with underscores: UI_Atlas_Icon_ and then the atlas.
  ASSERT_EQ(asked_, (std::vector<std::string>{"UI_Atlas_Icon_TMB_Emoticon"}));
  FinishLoads();
  ASSERT_NE(image->sprite(), nullptr);
  EXPECT_TRUE(image->enabled());
  EXPECT_EQ(made_, (std::vector<std::string>{"Emo_Bell"}));
  EXPECT_EQ(w->OwnedSpriteCount(), owned + 1) << "the window owns the sprite it showed";

  // The atlas is kept: the next icon of it comes at once, in place of the first.
  w->SetAtlasIcon(image, "TMB_Emoticon", "Emo_Gem", false);
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(image->enabled());
  EXPECT_EQ(made_.back(), "Emo_Gem");
  // Still one more than at the start: the window let go of the first icon's sprite when the second
  // took its place.
  EXPECT_EQ(w->OwnedSpriteCount(), owned + 1);
  // An icon the source lacks leaves the image off.
  w->SetAtlasIcon(image, "TMB_Emoticon", "Missing", false);
  EXPECT_EQ(image->sprite(), nullptr);
  EXPECT_FALSE(image->enabled());
}

TEST_F(MessageWindowBundleIcons, ALaterRequestClearingOrClosingDiscardsAnAnswerStillOnItsWay) {
  auto* w = Make(1);
  engine::ui::Image* replaced = NewImage(w, "Replaced");
  engine::ui::Image* cleared = NewImage(w, "Cleared");
  // Two images wait for one atlas. The first is asked for twice, so its earlier request lapses;
  // the second is then cleared with empty names, so its request lapses as well.
  w->SetAtlasIcon(replaced, "TMB_Emoticon", "Emo_Bell", true);
  w->SetAtlasIcon(replaced, "TMB_Emoticon", "Emo_Heart", true);
  w->SetAtlasIcon(cleared, "TMB_Emoticon", "Emo_Gem", false);
  w->SetAtlasIcon(cleared, "", "", false);
  FinishLoads();
  // Lapsed requests do not even create a sprite, so there is none to release.
  EXPECT_EQ(made_, (std::vector<std::string>{"Emo_Heart"})) << "only the latest request is served";
  EXPECT_NE(replaced->sprite(), nullptr);
  EXPECT_EQ(cleared->sprite(), nullptr);
  EXPECT_FALSE(cleared->enabled());

  // An answer after the window went is dropped.
  auto* gone = Make(1);
  engine::ui::Image* icon = NewImage(gone, "Icon");
  // Makes the container forget the atlas loaded above. Otherwise the icon would come at once and
  // no answer would be on its way when the window goes.
  TMBGameContextBinder::instance()->atlasContainer()->Clear();
  gone->SetAtlasIcon(icon, "TMB_Emoticon", "Emo_Bell", false);
  gone->object().Destroy();
  // Lets the destruction take effect before the load ends.
  rt.StepFor(1.0 / 60.0);
  FinishLoads();
  // Still just Emo_Heart from before: no sprite was made for the window that had gone.
  EXPECT_EQ(made_.size(), 1u);
}

}  // namespace
}  // namespace tmb::windows_test
