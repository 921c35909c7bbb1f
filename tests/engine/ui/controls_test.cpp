/*
 * Exercises buttons, toggles, sliders, scroll views and input fields, largely through simulated
 * mouse and touch input that is handled when a frame runs. Each fixture or test builds an overlay
 * canvas whose centre lies at screen point (320, 480), so element offsets translate directly into
 * pointer positions. Listeners append to counters or vectors, which lets the tests check how often
 * and in what order events arrive as well as the final state. Scroll momentum and text entry are
 * also driven by direct calls, which keeps them independent of pointer timing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ui_test {
namespace {

// A button of 100 by 100 at the canvas centre, covering x from 270 to 370. outside_ lies at x =
// 400, which is 30 pixels past its right edge, and clicks_ counts what the listener receives.
class UiButtonTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Events();
    canvas_ = Overlay("Root");
    image_ = ImageBox(&canvas_.rect->object(), "Button", {}, {100, 100});
    button_ = image_->object().AddComponent<Button>();
    button_->on_click().AddListener([this] { ++clicks_; });
  }
  // Runs a frame for each move, so that a path through several points is seen point by point.
  // Without it, leaving the button and coming back would look like no movement at all.
  void MoveTo(Vector2 p) {
    Input::MouseMove(p);
    Frame();
  }
  CanvasSetup canvas_{};
  Image* image_ = nullptr;
  Button* button_ = nullptr;
  int clicks_ = 0;
  const Vector2 inside_{320, 480}, outside_{320 + 80, 480};
};

TEST_F(UiButtonTest, ClickNeedsPressAndReleaseOnTheButton) {
  struct Case {
    const char* name;
    std::vector<Vector2> path;  // press at the first point, release at the last
    int clicks;
  } cases[] = {
      {"inside", {inside_, inside_}, 1},
      {"released outside", {inside_, outside_}, 0},
      {"pressed outside", {outside_, inside_}, 0},
      {"left and came back", {inside_, outside_, inside_}, 1},
  };
  // The press goes to the object under the first point, and a click follows if the release is over
  // that same object. Where the pointer went in between does not matter, which is why leaving and
  // coming back still counts as 1.
  for (const Case& k : cases) {
    clicks_ = 0;
    MoveTo(k.path.front());
    Input::MouseDown(0);
    Frame();
    for (size_t i = 1; i < k.path.size(); ++i) MoveTo(k.path[i]);
    Input::MouseUp(0);
    Frame();
    EXPECT_EQ(clicks_, k.clicks) << k.name;
    // Parks the pointer away from the button, so the next case starts without a hover or press
    // left over from this one.
    MoveTo({5, 5});
  }
  // Touches work the same way.
  clicks_ = 0;
  Input::TouchBegin(3, inside_);
  Frame();
  Input::TouchEnd(3);
  Frame();
  EXPECT_EQ(clicks_, 1);
}

TEST_F(UiButtonTest, StatesFollowThePointerAndTintTheGraphic) {
  ColorBlock colors;
  colors.pressed_color = {0.5f, 0.5f, 0.5f, 1};
  button_->set_colors(colors);
  EXPECT_EQ(button_->current_selection_state(), SelectionState::kNormal);
  MoveTo(inside_);
  EXPECT_EQ(button_->current_selection_state(), SelectionState::kHighlighted);
  Input::MouseDown(0);
  Frame();
  EXPECT_EQ(button_->current_selection_state(), SelectionState::kPressed);
  EXPECT_EQ(image_->tint(), colors.pressed_color);
  MoveTo(outside_);
  // Still the selection (it took the press), no longer pressed.
  EXPECT_EQ(button_->current_selection_state(), SelectionState::kSelected);
  Input::MouseUp(0);
  Frame();
  // Releasing outside the button gives no click but leaves the selection where the press put it.
  EXPECT_EQ(EventSystem::Current(rt())->current_selected_object(), &button_->object());
  // Pressing on nothing clears the selection.
  Input::MouseDown(0);
  // The pointer is still at outside_, so this press lands on no control and the event system drops
  // its selection.
  Frame();
  Input::MouseUp(0);
  Frame();
  EXPECT_EQ(EventSystem::Current(rt())->current_selected_object(), nullptr);
  EXPECT_EQ(button_->current_selection_state(), SelectionState::kNormal);

  button_->set_interactable(false);
  EXPECT_EQ(button_->current_selection_state(), SelectionState::kDisabled);
  EXPECT_EQ(image_->tint(), colors.disabled_color);
  clicks_ = 0;
  Tap(inside_);
  EXPECT_EQ(clicks_, 0);
  button_->set_interactable(true);
  // A canvas group that is not interactable disables it too.
  image_->object().AddComponent<CanvasGroup>()->set_interactable(false);
  Tap(inside_);
  EXPECT_EQ(clicks_, 0);
  // The button's own flag is true again at this point, so the disabled state comes from the
  // CanvasGroup alone.
  EXPECT_EQ(button_->current_selection_state(), SelectionState::kDisabled);
}

TEST_F(UiButtonTest, SpriteSwapShowsTheStateSprite) {
  auto tex = std::make_shared<Texture>(8, 8);
  auto normal = Sprite::Create(tex, {0, 0, 8, 8});
  auto pressed = Sprite::Create(tex, {0, 0, 4, 4});
  auto disabled = Sprite::Create(tex, {4, 4, 4, 4});
  image_->set_sprite(normal);
  button_->set_transition(Transition::kSpriteSwap);
  // The first entry is shown on hover and the last one when disabled. The first is set to the
  // pressed sprite on purpose, so the hover check below can tell it from the normal one.
  button_->set_sprite_state({pressed, pressed, nullptr, disabled});
  MoveTo(inside_);
  EXPECT_EQ(image_->active_sprite(), pressed);  // highlighted uses the pressed sprite here
  MoveTo({5, 5});
  // The normal state has no entry in the sprite state; it goes back to the sprite set on the image
  // itself.
  EXPECT_EQ(image_->active_sprite(), normal);
  button_->set_interactable(false);
  EXPECT_EQ(image_->active_sprite(), disabled);
}

TEST_F(UiButtonTest, PointerEventsReachATriggerWithIdsAndButtons) {
  auto* trigger = image_->object().AddComponent<EventTrigger>();
  std::vector<std::string> seen;
  // Builds a listener that appends "name:pointer id:button". The label is captured by value,
  // because the returned listener outlives the call to record, while seen is captured by reference
  // and has to live as long as the trigger is used. The cast to PointerEventData holds because the
  // trigger types registered below are pointer and drag events.
  auto record = [&](const char* what) {
    return [&seen, what](BaseEventData& e) {
      auto& p = static_cast<PointerEventData&>(e);
      seen.push_back(std::string(what) + ":" + std::to_string(p.pointer_id) + ":" +
                     std::to_string(static_cast<int>(p.button)));
    };
  };
  trigger->Add(EventTriggerType::kPointerEnter, record("enter"));
  trigger->Add(EventTriggerType::kPointerDown, record("down"));
  trigger->Add(EventTriggerType::kPointerUp, record("up"));
  trigger->Add(EventTriggerType::kPointerClick, record("click"));
  trigger->Add(EventTriggerType::kPointerExit, record("exit"));
  trigger->Add(EventTriggerType::kInitializePotentialDrag, record("potential"));
  trigger->Add(EventTriggerType::kBeginDrag, record("begin"));
  trigger->Add(EventTriggerType::kDrag, record("drag"));
  trigger->Add(EventTriggerType::kEndDrag, record("end"));
  MoveTo(inside_);
  Input::MouseDown(1);
  Frame();
  Input::MouseUp(1);
  Frame();
  // Hovering reports id -1 with button 0, while mouse button 1 reports id -2. A press announces a
  // potential drag straight away, but no begin follows because the pointer does not move.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"enter:-1:0", "down:-2:1", "potential:-2:1", "up:-2:1", "click:-2:1"}));
  seen.clear();
  MoveTo({5, 5});
  Input::TouchBegin(7, inside_);
  Frame();
  Input::TouchMove(7, inside_ + Vector2{0, 5});  // under the 10 pixel threshold
  Frame();
  Input::TouchMove(7, inside_ + Vector2{0, 30});
  Frame();
  Input::TouchEnd(7);
  Frame();
  // The first entry is the mouse leaving the button; the rest carry the touch's own id 7. The move
  // of 5 pixels adds nothing, while the move to 30 sends begin and drag in one frame. The click
  // still arrives because the same object took both the press and the drag; a drag taken over by a
  // ScrollRect cancels the click of a button inside it. A touch that ends also leaves the object,
  // hence the last exit.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"exit:-1:0", "enter:7:0", "down:7:0", "potential:7:0", "begin:7:0",
                                      "drag:7:0", "up:7:0", "click:7:0", "end:7:0", "exit:7:0"}));
}

using UiToggleTest = UiTest;

// Three toggles share a group, with their centres at screen x of 120, 320 and 520. Changes made by
// the group itself are reported like a tap, unless the call that caused them asked for silence.
TEST_F(UiToggleTest, GroupKeepsOneOnAndSilentSetsSendNothing) {
  Events();
  CanvasSetup c = Overlay("Root");
  auto* group = c.rect->object().AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<std::vector<bool>> events(3);
  for (int i = 0; i < 3; ++i) {
    Image* img = ImageBox(&c.rect->object(), "Tab", {-200.0f + 200 * i, 0}, {100, 100});
    Image* check = ImageBox(&img->object(), "Check", {}, {20, 20});
    auto* t = img->object().AddComponent<Toggle>();
    t->set_graphic(check);
    t->set_group(group);
    // Listeners are added after the graphic and group are set, so events holds just what the test
    // does later. The index is captured by value, since i changes with each pass.
    t->on_value_changed().AddListener([&events, i](bool on) { events[i].push_back(on); });
    toggles.push_back(t);
  }
  toggles[0]->set_is_on(true);
  Tap({320, 480});  // the middle tab
  EXPECT_FALSE(toggles[0]->is_on());
  EXPECT_TRUE(toggles[1]->is_on());
  // Toggle 0 hears true from set_is_on and then false when the tap on toggle 1 makes the group
  // turn it off.
  EXPECT_EQ(events[0], (std::vector<bool>{true, false}));
  EXPECT_EQ(events[1], (std::vector<bool>{true}));
  // The check graphic is shown and hidden through its tint's alpha: 1 when on, 0 when off.
  EXPECT_FLOAT_EQ(toggles[1]->graphic()->tint().a, 1);
  EXPECT_FLOAT_EQ(toggles[0]->graphic()->tint().a, 0);
  // Tapping the one that is on keeps it on while switch-off is refused.
  Tap({320, 480});
  EXPECT_TRUE(toggles[1]->is_on());
  EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{toggles[1]}));
  group->set_allow_switch_off(true);
  Tap({320, 480});
  // With switch-off allowed, tapping the toggle that is on turns it off and may leave the group
  // with none on.
  EXPECT_FALSE(group->AnyTogglesOn());

  toggles[2]->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(toggles[2]->is_on());
  EXPECT_TRUE(events[2].empty());
  toggles[0]->SetIsOnWithoutNotify(true);  // the group turns the other off, silently as asked
  EXPECT_FALSE(toggles[2]->is_on());
  EXPECT_TRUE(events[2].empty());
  EXPECT_EQ(group->GetFirstActiveToggle(), toggles[0]);
  group->SetAllTogglesOff(false);
  EXPECT_FALSE(group->AnyTogglesOn());
  // A toggle that leaves the group no longer turns the others off.
  toggles[0]->set_group(nullptr);
  toggles[0]->set_is_on(true);
  toggles[1]->set_is_on(true);
  // Toggle 0 is outside the group now, so turning on toggle 1 leaves it alone and both are on.
  EXPECT_TRUE(toggles[0]->is_on());
}

using UiSliderTest = UiTest;

// Values go through clamping to the range and optional rounding before they are stored and
// reported. The fill rectangle shows the result through its anchors, as a share of the bar.
TEST_F(UiSliderTest, ValueClampsRoundsAndFollowsThePointer) {
  Events();
  CanvasSetup c = Overlay("Root");
  Image* bar = ImageBox(&c.rect->object(), "Slider", {}, {200, 20});
  auto* slider = bar->object().AddComponent<Slider>();
  RectTransform* fill = RectTransform::Create("Fill", &bar->object());
  fill->Stretch();
  // The fill starts out stretched over the whole bar; from here on the slider moves its anchors.
  slider->set_fill_rect(fill);
  slider->set_min_value(0);
  slider->set_max_value(10);
  std::vector<float> values;
  slider->on_value_changed().AddListener([&](float v) { values.push_back(v); });
  slider->set_value(12);
  EXPECT_FLOAT_EQ(slider->value(), 10);
  slider->set_whole_numbers(true);
  slider->set_value(3.4f);
  EXPECT_FLOAT_EQ(slider->value(), 3);
  // 3.4 was rounded to 3, and 3 in the range 0 to 10 puts the fill's right anchor at 0.3.
  EXPECT_FLOAT_EQ(fill->anchor_max().x, 0.3f);
  slider->SetValueWithoutNotify(5);
  // Listeners receive the stored value and not the requested one: 12 arrives as 10 and 3.4 as 3.
  // The silent set to 5 adds no entry.
  EXPECT_EQ(values, (std::vector<float>{10, 3}));
  // Rounding has to be off for the next check, because 7.5 could not be held as a whole number.
  slider->set_whole_numbers(false);
  // Press at three quarters of the bar, then drag to the left end.
  Input::MouseMove({220 + 150, 480});
  Input::MouseDown(0);
  Frame();
  // The bar runs from x = 220 to 420, so a press at 370 is 150 / 200 = 0.75 of the way, or 7.5 out
  // of 10. The press alone sets the value; no movement is needed.
  EXPECT_NEAR(slider->value(), 7.5f, 1e-4f);
  Input::MouseMove({100, 480});
  Frame();
  // x = 100 lies left of the bar, so the value stops at the minimum; the drag keeps following the
  // pointer outside the bar.
  EXPECT_FLOAT_EQ(slider->value(), 0);
  Input::MouseUp(0);
  Frame();
  slider->set_direction(SliderDirection::kRightToLeft);
  slider->set_normalized_value(0.25f);
  // From right to left the fill grows from the right edge, so a value of 0.25 puts its left anchor
  // at 1 - 0.25 = 0.75.
  EXPECT_FLOAT_EQ(fill->anchor_min().x, 0.75f);
}

// A view of 200 by 300 over content 1000 high, scrolling vertically only. The content hangs from
// its top edge, so y() is 0 at the top and 1000 - 300 = 700 at the bottom, and it grows as the
// content is dragged up.
class UiScrollRectTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Events();
    canvas_ = Overlay("Root");
    Image* view = ImageBox(&canvas_.rect->object(), "Viewport", {}, {200, 300});
    view->object().AddComponent<RectMask2D>();
    content_ = RectTransform::Create("Content", &view->object());
    // Anchors and pivot sit on the view's top edge. The width delta of 0 makes the content as wide
    // as the view, and the height is fixed at 1000.
    content_->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1000});
    scroll_ = view->object().AddComponent<ScrollRect>();
    scroll_->set_content(content_);
    scroll_->set_horizontal(false);
    Image* row = ImageBox(&content_->object(), "Row", {0, -150}, {200, 100});
    row->rect_transform().set_anchors({0.5f, 1}, {0.5f, 1});  // 150 below the content's top: mid-view
    button_ = row->object().AddComponent<Button>();
    button_->on_click().AddListener([this] { ++clicks_; });
  }
  // Presses at the first y and visits the other points one frame at a time, leaving the button
  // down. The caller ends the gesture with Release(), or calls Drag again to carry it on.
  void Drag(std::vector<float> ys) {
    Input::MouseMove({320, ys.front()});
    Input::MouseDown(0);
    Frame();
    for (size_t i = 1; i < ys.size(); ++i) {
      Input::MouseMove({320, ys[i]});
      Frame();
    }
  }
  void Release() {
    Input::MouseUp(0);
    Frame();
  }
  float y() const { return content_->anchored_position().y; }
  CanvasSetup canvas_{};
  RectTransform* content_ = nullptr;
  ScrollRect* scroll_ = nullptr;
  Button* button_ = nullptr;
  int clicks_ = 0;
};

TEST_F(UiScrollRectTest, ClampedDragStopsAtTheEndsAndADragIsNoClick) {
  scroll_->set_movement_type(MovementType::kClamped);
  scroll_->set_inertia(false);
  // The drag starts 20 pixels in; content follows from there.
  Drag({480, 500, 600});
  EXPECT_FLOAT_EQ(y(), 100);
  // The mouse is still down, so this continues the same drag: 100 + 800 would be 900, and clamping
  // holds it at 700.
  Drag({600, 1400});
  EXPECT_FLOAT_EQ(y(), 700);  // 1000 of content in a 300 view
  Release();
  // The press landed on the row's button, but the ScrollRect took over the drag, so the release
  // sends no click.
  EXPECT_EQ(clicks_, 0);
  EXPECT_FLOAT_EQ(scroll_->vertical_normalized_position(), 0);
  Drag({480, 400, -500});
  Release();
  // Moving to 400 starts the drag and moving on to -500 pulls 900 down: 700 - 900 = -200, clamped
  // to 0.
  EXPECT_FLOAT_EQ(y(), 0);
  EXPECT_FLOAT_EQ(scroll_->vertical_normalized_position(), 1);
  // A tap on a row inside still clicks it.
  Tap({320, 480});
  // The content is back at the top, so the row's centre is at screen y 480 again.
  EXPECT_EQ(clicks_, 1);
}

TEST_F(UiScrollRectTest, ElasticPullResistsAndSpringsBack) {
  scroll_->set_inertia(false);
  Drag({480, 470, 370});  // pull the top 100 down past its end
  // An elastic pull moves the content less the further it goes. For 100 pixels in a view of 300,
  // 55 / 300 gives 0.1833, and (1 - 1 / 1.1833) * 300 is about 46.5. The sign is negative because
  // the content is pulled below its top position.
  EXPECT_NEAR(y(), -(1 - 1 / (100 * 0.55f / 300 + 1)) * 300, 1e-3f);
  Release();
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_NEAR(y(), 0, 0.5f);
  // An exact zero shows that the spring ends its motion instead of creeping on with a tiny speed.
  EXPECT_EQ(scroll_->velocity(), Vector2());
}

// Calls Step with chosen intervals instead of running frames, so decay and distance can be
// computed exactly.
TEST_F(UiScrollRectTest, MomentumDeceleratesOnTheClockAndStops) {
  scroll_->set_movement_type(MovementType::kClamped);
  content_->set_anchored_position({0, 200});
  scroll_->Step(0.0f);
  scroll_->set_velocity({0, 3000});
  scroll_->Step(0.1f);
  // Speed is multiplied by 0.135 per second, raised to the step's length: 3000 * 0.135^0.1 is
  // about 2456. The content then moves by this reduced speed, not the old one, so it travels about
  // 245.6 in the step.
  const float v1 = 3000 * std::pow(0.135f, 0.1f);
  EXPECT_NEAR(scroll_->velocity().y, v1, 1e-2f);
  EXPECT_NEAR(y(), 200 + v1 * 0.1f, 1e-3f);
  // Keeps going until the end, where clamping takes the speed away.
  for (int i = 0; i < 100; ++i) scroll_->Step(0.1f);
  EXPECT_FLOAT_EQ(y(), 700);
  EXPECT_EQ(scroll_->velocity(), Vector2());
  // Downward, with room to spare: slows to a stop short of the end.
  content_->set_anchored_position({0, 600});
  scroll_->set_velocity({0, -200});
  for (int i = 0; i < 200; ++i) scroll_->Step(0.1f);
  // Decay alone would still leave about 8e-16 after 20 seconds, so this exact comparison relies on
  // Step setting very small speeds to zero. The total travel is about 90, well short of the 600
  // available.
  EXPECT_EQ(scroll_->velocity(), Vector2());
  const float rest = y();
  EXPECT_GT(rest, 0);
  EXPECT_LT(rest, 600);
  scroll_->Step(0.1f);
  EXPECT_FLOAT_EQ(y(), rest);
  // Stop movement halts at once.
  scroll_->set_velocity({0, 500});
  scroll_->StopMovement();
  scroll_->Step(0.1f);
  EXPECT_FLOAT_EQ(y(), rest);
}

TEST_F(UiScrollRectTest, ReleaseAfterADragKeepsTheContentMoving) {
  scroll_->set_movement_type(MovementType::kClamped);
  // Steady steps of 10 pixels per frame give the drag a speed that is still there at release.
  Drag({480, 500, 510, 520, 530});
  Release();
  const float at_release = y();
  Frame();
  Frame();
  EXPECT_GT(y(), at_release);
  // Long enough for the momentum to run out or reach the end of the content; the speed has to be
  // zero in both cases.
  for (int i = 0; i < 600; ++i) Frame();
  EXPECT_EQ(scroll_->velocity(), Vector2());
}

TEST_F(UiScrollRectTest, NormalizedPositionAndValueChanged) {
  std::vector<float> seen;
  scroll_->on_value_changed().AddListener([&](Vector2 p) { seen.push_back(p.y); });
  Frame();
  scroll_->set_vertical_normalized_position(0.5f);
  // Half of the scroll range of 700, not half of the content's height.
  EXPECT_FLOAT_EQ(y(), 350);
  Frame();
  ASSERT_FALSE(seen.empty());
  EXPECT_FLOAT_EQ(seen.back(), 0.5f);
  scroll_->set_normalized_position({0, 0});
  // Vertical 0 is the bottom end, so the content is moved up by the full 700.
  EXPECT_FLOAT_EQ(y(), 700);
  // Content shorter than the view sits at the top and reads 0.
  content_->set_size_delta({0, 100});
  scroll_->set_vertical_normalized_position(0.3f);
  // 100 of content in a view of 300 leaves no range to scroll, so the requested 0.3 has no effect.
  EXPECT_FLOAT_EQ(scroll_->vertical_normalized_position(), 0);
}

using UiInputFieldTest = UiTest;

// Calls the field's editing methods directly, with no event system, and follows one text through
// the whole test. Committed text, the pending composition and the label are checked separately,
// because they differ while a syllable is being composed.
TEST_F(UiInputFieldTest, LimitsLineTypesAndCompositionText) {
  CanvasSetup c = Overlay("Root");
  Image* back = ImageBox(&c.rect->object(), "Field", {}, {300, 60});
  auto* label = Box(&back->object(), "Value", {}, {280, 50})->object().AddComponent<Text>();
  auto* field = back->object().AddComponent<InputField>();
  field->set_text_component(label);
  std::vector<std::string> changes, ends;
  field->on_value_changed().AddListener([&](const std::string& s) { changes.push_back(s); });
  field->on_end_edit().AddListener([&](const std::string& s) { ends.push_back(s); });
  field->set_character_limit(5);

  field->TypeText("ignored");  // not focused
  EXPECT_EQ(field->text(), "");
  field->ActivateInputField();
  field->TypeText("안녕하세요 여러분");
  // The limit counts characters and not bytes: these five syllables take 15 bytes in UTF-8.
  // Backspace below likewise removes a whole syllable.
  EXPECT_EQ(field->text(), "안녕하세요");
  field->Backspace();
  field->Backspace();
  EXPECT_EQ(field->text(), "안녕하");
  // Composition shows but is not text until committed; it is cut to the room left.
  field->SetComposition("ㅎ");
  // Each call replaces the pending composition, so the label shows one added syllable and not
  // both.
  field->SetComposition("하");
  EXPECT_EQ(field->text(), "안녕하");
  EXPECT_EQ(label->text(), "안녕하하");
  field->SetComposition("하세요");
  // Three of five characters are taken, so the composition of three is cut to the two that fit.
  EXPECT_EQ(field->display_text(), "안녕하하세");
  field->Backspace();  // takes from the composition first
  EXPECT_EQ(field->composition_string(), "하세");
  field->CommitComposition();
  EXPECT_EQ(field->text(), "안녕하하세");
  field->SetComposition("요");
  EXPECT_EQ(field->display_text(), "안녕하하세");  // full
  // Return on a single-line field ends editing; the pending syllable does not make it past the limit.
  field->Return();
  EXPECT_FALSE(field->is_focused());
  EXPECT_EQ(field->text(), "안녕하하세");
  // Return sends the end event once, with the committed text.
  EXPECT_EQ(ends, (std::vector<std::string>{"안녕하하세"}));
  EXPECT_EQ(changes.back(), "안녕하하세");

  const size_t before = changes.size();
  field->SetTextWithoutNotify("a\nb");
  EXPECT_EQ(field->text(), "ab");  // single line drops breaks
  EXPECT_EQ(changes.size(), before);
  field->set_text("toolongtext");
  // The limit of 5 applies to text set by code too, and the cut text is reported as a single
  // change.
  EXPECT_EQ(field->text(), "toolo");
  EXPECT_EQ(changes.size(), before + 1);

  // A limit of 0 means no limit, so the text can grow past five characters from here on.
  field->set_character_limit(0);
  field->set_line_type(LineType::kMultiLineNewline);
  field->ActivateInputField();
  field->TypeText("x");
  field->Return();
  field->TypeText("y");
  EXPECT_TRUE(field->is_focused());
  // With this line type, Return inserts a break and keeps the focus. The new characters go after
  // the existing "toolo".
  EXPECT_EQ(field->text(), "toolox\ny");

  field->set_content_type(ContentType::kPassword);
  // One asterisk per character, with the line break counted too: 5 + 1 + 1 + 1 = 8. Only the label
  // is masked; text() keeps the real characters.
  EXPECT_EQ(label->text(), "********");
  field->set_read_only(true);
  field->TypeText("z");
  field->Backspace();
  EXPECT_EQ(field->text(), "toolox\ny");
  field->DeactivateInputField();
  // One end came from Return and one from DeactivateInputField, which reports the end even when
  // the field is read-only.
  EXPECT_EQ(ends.size(), 2u);
}

TEST_F(UiInputFieldTest, TapFocusesAndTappingElsewhereEndsTheEdit) {
  Events();
  CanvasSetup c = Overlay("Root");
  Image* back = ImageBox(&c.rect->object(), "Field", {}, {300, 60});
  auto* field = back->object().AddComponent<InputField>();
  int ended = 0;
  field->on_end_edit().AddListener([&](const std::string&) { ++ended; });
  Tap({320, 480});
  EXPECT_TRUE(field->is_focused());
  field->TypeText("abc");
  // Press and release get a frame each, so the key is seen going down and deletes one character.
  Input::KeyDown(KeyCode::kBackspace);
  Frame();
  Input::KeyUp(KeyCode::kBackspace);
  Frame();
  EXPECT_EQ(field->text(), "ab");
  Tap({10, 10});
  EXPECT_FALSE(field->is_focused());
  // The tap at (10, 10) misses the field, which takes the focus away and ends the edit exactly
  // once.
  EXPECT_EQ(ended, 1);
}

}  // namespace
}  // namespace ui_test
