// The notification strip's list and rows: one icon per identifier (a refused newcomer destroyed, the
// very same item never), order by sort key, the row layout, scrolling from five icons and locating,
// the removal sweep, when the strip may be seen and pressed, taps through the engine's input, the
// pressable square of an icon without a picture, and the badge's states and pulse.

#include "ui/hud/notify_icons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/global_util.h"
#include "engine/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "tests/ui/hud/hud_fixture.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb::hud_test {
namespace {

using engine::SceneObject;
namespace ui = engine::ui;

// An icon that counts what the list does to it.
struct CountingIcon : TMBUINotifyIconItemBase {
  // An identifier of nullopt is a value in its own right here: the list treats two such icons as
  // the same icon, so tests can pass it deliberately.
  CountingIcon(std::optional<std::string> id, int32_t key) {
    Identifier = std::move(id);
    SortKey = key;
    TypeId = "Counting";
  }
  // Counts and nothing more. The tests hold each icon through a shared_ptr, so the counter can
  // still be read after the list has dropped the icon.
  void Destroy() override { ++destroyed; }
  // The base handler runs first and the count comes on top, so the row is shown the way it would
  // be for any icon that does not override this.
  void OnShow(TMBUINotifyIconItemLoader* row) override {
    TMBUINotifyIconItemBase::OnShow(row);
    ++shown;
  }
  void OnHide() override {
    TMBUINotifyIconItemBase::OnHide();
    ++hidden;
  }
  // Replaces the click's effect with a count, so a press that reaches the icon opens nothing.
  void OnButtonClick() override { ++clicks; }
  int destroyed = 0, shown = 0, hidden = 0, clicks = 0;
};

// Builds a live strip for each test: an anchor under root_, a row template, and the list on the
// anchor. Add only puts an icon into the list; rows are laid out by Refresh, or by the strip
// itself as frames pass, so tests call Refresh before asking for RowOf.
class NotifyStrip : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // The seams are static and outlive a test, so fillings under this prefix are dropped before
    // the test as well as after it.
    TMBSeamRegistry::Clear("TMBKilnUINavigation.");
    engine::Input::Reset();
    // The cache is static too; emptied here, it cannot answer a lookup with a sprite found by an
    // earlier test.
    TMBUINotifyIconItemLoader::ClearSpriteCache();
    anchor_ = Under(root_, "NotificationIcons", {-300, 330, 0});
    // The template carries the row size and the loader component before the list gets it, because
    // the rows are made from it.
    SceneObject* row = rt_->CreateTemplateObject("Row");
    ui::RectTransform::Of(*row)->set_size_delta({128, 140});
    row->AddComponent<TMBUINotifyIconItemLoader>();
    list_ = anchor_->AddComponent<TMBUINotifyIconsListLoader>();
    list_->rowTemplate = row;
    // One frame with the template already in place, so the list's first update does not run
    // without it.
    Frame();
  }
  void TearDown() override {
    // Tests fill these seams with lambdas that capture their locals by reference. Left in place,
    // they would be called after those locals are gone.
    TMBSeamRegistry::Clear("TMBKilnUINavigation.");
    engine::Input::Reset();
    HudTest::TearDown();
  }
  std::shared_ptr<CountingIcon> Icon(std::optional<std::string> id, int32_t key = 0) {
    return std::make_shared<CountingIcon>(std::move(id), key);
  }
  // Adds n icons whose sort keys equal their index, so icons[i] is also the i-th in list order.
  // The returned pointers keep the icons readable after the list has removed them.
  std::vector<std::shared_ptr<CountingIcon>> Fill(int n) {
    std::vector<std::shared_ptr<CountingIcon>> icons;
    for (int i = 0; i < n; ++i) {
      icons.push_back(Icon("icon" + std::to_string(i), i));
      list_->Add(icons.back());
    }
    list_->Refresh();
    // Lets the new rows go through one update before a test measures or presses them.
    Frame();
    return icons;
  }
  // Gives the centre of an icon's picture, for use as a pointer position. The icon must have a
  // row: RowOf gives null for one that has not been laid out, and the result is used here without
  // a check.
  engine::Vector2 OnScreen(const TMBUINotifyIconItemBase& item) {
    TMBUINotifyIconItemLoader* row = list_->RowOf(&item);
    engine::Vector3 corners[4];
    ui::RectTransform::Of(row->icon->object())->GetWorldCorners(corners);
    // Corners 0 and 2 are diagonally opposite, so their average is the centre of the square.
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
  }
  // Game time moves at most a third of a second a frame.
  void Wait(double seconds) {
    // Steps of 0.1 stay under that cap, so the whole time counts. The 1e-9 absorbs rounding: ten
    // additions of 0.1 give slightly less than 1.0, and without the margin Wait(1.0) would run an
    // eleventh frame.
    for (double t = 0; t < seconds - 1e-9; t += 0.1) Frame(0.1);
  }
  // The press and the release each get a frame of their own, so the event system sees the finger
  // down before it sees it lifted.
  void Tap(engine::Vector2 at) {
    engine::Input::TouchBegin(0, at);
    Frame();
    engine::Input::TouchEnd(0);
    Frame();
  }

  SceneObject* anchor_ = nullptr;
  TMBUINotifyIconsListLoader* list_ = nullptr;
};

TEST_F(NotifyStrip, OneIconPerIdentifierTheRefusedNewcomerDestroyedTheSameItemNever) {
  // Two pairs that clash: two icons called "a" and two with no identifier at all.
  auto a = Icon("a"), again = Icon("a"), none = Icon(std::nullopt), otherNone = Icon(std::nullopt);
  EXPECT_TRUE(list_->Add(a));
  EXPECT_FALSE(list_->Add(again));
  EXPECT_EQ(again->destroyed, 1);
  // Also refused, but the list has to compare the object and not just the identifier: destroying
  // this newcomer would destroy the icon it still holds.
  EXPECT_FALSE(list_->Add(a)) << "the very same item";
  EXPECT_EQ(a->destroyed, 0);
  EXPECT_TRUE(list_->Add(none));
  EXPECT_FALSE(list_->Add(otherNone)) << "two absent identifiers are the same icon";
  EXPECT_EQ(otherNone->destroyed, 1);
  EXPECT_EQ(list_->Items().size(), 2u);
  EXPECT_TRUE(list_->ContainsType("Counting"));
  // The return value is the number removed: a and none, both of type "Counting". Each is destroyed
  // on the way out, as the next two checks show.
  EXPECT_EQ(list_->RemoveAllType("Counting"), 2);
  EXPECT_EQ(a->destroyed, 1);
  EXPECT_EQ(none->destroyed, 1);
  // The list is empty by now, so removing by identifier finds nothing and says so.
  EXPECT_FALSE(list_->Remove("a"));
}

TEST_F(NotifyStrip, RowsFollowTheSortKeysAndCloseUpWhenAnIconLeaves) {
  // Added in the order 700, 0, 300, so neither the order of adding nor the names can produce the
  // expected order by chance.
  auto late = Icon("late", 700), early = Icon("early", 0), middle = Icon("middle", 300);
  for (const auto& i : {late, early, middle}) list_->Add(i);
  list_->Refresh();
  ASSERT_EQ(list_->Items().size(), 3u);
  EXPECT_EQ(list_->Items()[0], early);
  EXPECT_EQ(list_->Items()[2], late);
  // Returns the whole anchored position of the row that shows the icon, not just its x.
  auto x = [&](const TMBUINotifyIconItemBase& i) {
    return ui::RectTransform::Of(list_->RowOf(&i)->object())->anchored_position();
  };
  // Slots are 130 apart starting at 60: 60, 60 + 130 = 190, 60 + 260 = 320. The keys 0, 300 and
  // 700 decide the order only; their gaps do not affect the spacing.
  EXPECT_EQ(x(*early), (engine::Vector2{60, -70}));
  EXPECT_EQ(x(*middle), (engine::Vector2{190, -70}));
  EXPECT_EQ(x(*late), (engine::Vector2{320, -70}));
  // Rows are anchored to the top left corner, which is why x grows to the right and y is negative.
  EXPECT_EQ(ui::RectTransform::Of(list_->RowOf(late.get())->object())->anchor_min(), (engine::Vector2{0, 1}));
  EXPECT_EQ(early->shown, 1);
  // Fetched before the removal, since afterwards the icon no longer leads to its row.
  TMBUINotifyIconItemLoader* middleRow = list_->RowOf(middle.get());
  ASSERT_TRUE(list_->Remove("middle"));
  list_->Refresh();
  EXPECT_EQ(middle->hidden, 1);
  EXPECT_EQ(middle->destroyed, 1);
  EXPECT_FALSE(middleRow->object().active_self()) << "pooled";
  EXPECT_EQ(x(*late), (engine::Vector2{190, -70})) << "the gap closes at once";
  // The next icon shown takes the pooled row.
  auto next = Icon("next", 900);
  list_->Add(next);
  list_->Refresh();
  // The same row object comes back although the new icon stands last and the old one stood in the
  // middle: a pooled row is not tied to a slot.
  EXPECT_EQ(list_->RowOf(next.get()), middleRow);
  EXPECT_TRUE(middleRow->object().active_self());
  // Refresh has run three times by now, so it must leave a row alone when its icon is already
  // showing.
  EXPECT_EQ(early->shown, 1) << "a shown icon is shown once";
}

TEST_F(NotifyStrip, FourIconsFitFiveScrollAndLocatingTheLastScrollsFullyRight) {
  std::vector<std::shared_ptr<CountingIcon>> icons = Fill(4);
  ui::ScrollRect* scroll = list_->Scroll();
  ASSERT_NE(scroll, nullptr);
  // Four slots need 4 x 130 = 520, less than 600, so the content stays at 600 and there is nothing
  // to scroll.
  EXPECT_EQ(scroll->content()->size_delta().x, 600);
  EXPECT_FALSE(scroll->horizontal());
  // Continues Fill's numbering, so this icon comes last.
  auto fifth = Icon("icon4", 4);
  list_->Add(fifth);
  list_->Refresh();
  // 5 x 130 = 650, which is 50 more than the 600 in view. That 50 is the scrollable distance
  // Locate divides by.
  EXPECT_EQ(scroll->content()->size_delta().x, 650);
  EXPECT_TRUE(scroll->horizontal());
  SceneObject* located = list_->Locate("icon4");
  ASSERT_NE(located, nullptr);
  EXPECT_EQ(located, list_->RowOf(fifth.get())->object_ptr());
  // The icon at index 4 starts at 520, and 520 / 50 = 10.4 is cut to 1.
  EXPECT_FLOAT_EQ(scroll->horizontal_normalized_position(), 1.0f) << "4 x 130 / 50, at most 1";
  // Index 0 gives 0 / 50 = 0, so the strip goes all the way back to the left.
  EXPECT_NE(list_->Locate("icon0"), nullptr);
  EXPECT_FLOAT_EQ(scroll->horizontal_normalized_position(), 0.0f);
  EXPECT_EQ(list_->Locate("nowhere"), nullptr) << "an unknown icon is none, and logged";
  // Back to four icons: the content fits again, so Refresh has to switch scrolling off and leave
  // the strip at its left end.
  ASSERT_TRUE(list_->Remove("icon4"));
  list_->Refresh();
  EXPECT_FALSE(scroll->horizontal());
  EXPECT_FLOAT_EQ(scroll->horizontal_normalized_position(), 0.0f);
}

TEST_F(NotifyStrip, TheSweepTakesOneIconThatAsksToLeaveEachInterval) {
  std::vector<std::shared_ptr<CountingIcon>> icons = Fill(3);
  // Marked in the reverse of list order, so the result shows that the sweep goes by position and
  // not by which icon asked first.
  icons[2]->DeleteMe = true;
  icons[0]->DeleteMe = true;
  // At 1.1 s one sweep has run; at 1.4 s it is still one; at 2.4 s the second has taken the other
  // icon.
  Wait(1.1);
  ASSERT_EQ(list_->Items().size(), 2u);
  EXPECT_EQ(icons[0]->destroyed, 1) << "the first in list order first";
  EXPECT_EQ(icons[2]->destroyed, 0);
  Wait(0.3);
  EXPECT_EQ(list_->Items().size(), 2u) << "one a sweep";
  Wait(1.0);
  EXPECT_EQ(list_->Items().size(), 1u);
  // The survivor has moved from the second slot, 190, to the first, 60, without the test calling
  // Refresh: the sweep closes the gap itself.
  EXPECT_EQ(ui::RectTransform::Of(list_->RowOf(icons[1].get())->object())->anchored_position().x, 60);
}

TEST_F(NotifyStrip, TheStripShowsOnlyWhenNothingStandsBeforeIt) {
  Fill(2);
  // Stands for whichever window a seam reports; what matters to the strip here is that the pointer
  // is not null.
  SceneObject* window = rt_->CreateObject("Window");
  bool transition = false, stillCut = false, pigCat = false;
  SceneObject *fullScreen = nullptr, *modal = nullptr;
  // The fillings read the locals at the time of the call, so changing a local is enough to change
  // what the strip finds in the next frame.
  TMBKilnUINavigation::isShowingSceneTransition.Fill([&] { return transition; });
  TMBKilnUINavigation::isStillCutShowing.Fill([&] { return stillCut; });
  TMBKilnUINavigation::activeFullScreenWindow.Fill([&] { return fullScreen; });
  TMBKilnUINavigation::activeModalWindow.Fill([&] { return modal; });
  // This seam belongs to the list loader and is set through Replace; pig holds what it returns
  // until the test ends.
  auto pig = TMBUINotifyIconsListLoader::pigCatWindowOpen.Replace([&] { return pigCat; });
  struct Case {
    const char* what;
    std::function<void()> set;
    bool shown;
  };
  const Case cases[] = {
      {"nothing in front", [] {}, true},
      {"a scene transition", [&] { transition = true; }, false},
      {"a still cut", [&] { stillCut = true; }, false},
      {"a pig-cat window", [&] { pigCat = true; }, false},
      {"a full-screen window", [&] { fullScreen = window; }, false},
      {"a queued modal window", [&] { modal = window; }, false},
      {"the camera draws other layers", [&] { uiCamera_->set_culling_mask(0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Everything goes back to the open state before c.set() runs, so each case differs from the
    // first in a single condition.
    transition = stillCut = pigCat = false;
    fullScreen = modal = nullptr;
    uiCamera_->set_culling_mask(engine::LayerMask::Bit(engine::LayerMask::kUI));
    c.set();
    Frame();
    EXPECT_EQ(list_->Shown(), c.shown);
  }
  // Under a toolkit modal the strip shows but takes no press.
  modal = window;
  // The last case left the mask at 0, which alone would hide the strip.
  uiCamera_->set_culling_mask(engine::LayerMask::Bit(engine::LayerMask::kUI));
  // In the table above, the same window reported as the active modal hid the strip. Once the
  // toolkit has begun a modal for it, the strip is shown.
  TMBKilnUI::BeginModal(window, nullptr);
  Frame();
  EXPECT_TRUE(list_->Shown());
  SceneObject* target = nullptr;
  // Aims at the middle of the first icon, so a miss can only come from the modal and not from the
  // position.
  EXPECT_FALSE(list_->TryGetPointerTarget({OnScreen(*list_->Items()[0]).x, OnScreen(*list_->Items()[0]).y, 0},
                                          &target));
  // The modal state is shared through static calls, so each BeginModal is paired with an EndModal.
  TMBKilnUI::EndModal(window);
  modal = nullptr;
  // No icons, no strip.
  list_->Clear();
  Frame();
  EXPECT_FALSE(list_->Shown());
}

TEST_F(NotifyStrip, AnInactiveStripLaysNothingOutUntilItIsEnabledAgain) {
  // Switched off before the icon is added, so the Refresh below runs on an inactive strip and must
  // not create a row.
  anchor_->SetActive(false);
  auto a = Icon("a");
  list_->Add(a);
  list_->Refresh();
  EXPECT_EQ(a->shown, 0);
  EXPECT_EQ(list_->RowOf(a.get()), nullptr);
  anchor_->SetActive(true);
  // Checked before any frame runs: enabling the strip performs the layout that was put off.
  EXPECT_EQ(a->shown, 1);
  Frame();
  EXPECT_TRUE(list_->Shown());
}

TEST_F(NotifyStrip, ATapReachesTheIconItsRowShowsAndAHiddenItemHearsNothing) {
  std::vector<std::shared_ptr<CountingIcon>> icons = Fill(3);
  const engine::Vector2 at = OnScreen(*icons[1]);
  SceneObject* target = nullptr;
  ASSERT_TRUE(list_->TryGetPointerTarget({at.x, at.y, 0}, &target));
  // The target is the object of the row, not the icon item or the picture within it.
  EXPECT_EQ(target, list_->RowOf(icons[1].get())->object_ptr());
  Tap(at);
  EXPECT_EQ(icons[1]->clicks, 1);
  // Counts never go below zero, so a sum of 0 means that neither neighbour was clicked.
  EXPECT_EQ(icons[0]->clicks + icons[2]->clicks, 0);
  // The row an item left is another's now: a press reaches only the new one.
  TMBUINotifyIconItemLoader* row = list_->RowOf(icons[1].get());
  ASSERT_TRUE(list_->Remove("icon1"));
  auto next = Icon("next", 10);
  list_->Add(next);
  list_->Refresh();
  ASSERT_EQ(list_->RowOf(next.get()), row);
  // Presses the button directly, without a position, so this checks just which icon the reused row
  // passes its click to.
  row->Button()->Press();
  EXPECT_EQ(icons[1]->clicks, 1);
  EXPECT_EQ(next->clicks, 1);
  EXPECT_FALSE(list_->TryGetPointerTarget({5, 5, 0}, &target)) << "away from every icon";
}

TEST_F(NotifyStrip, AnIconWithoutItsPictureKeepsItsSquareAndStaysPressable) {
  std::vector<std::shared_ptr<CountingIcon>> icons = Fill(1);
  TMBUINotifyIconItemLoader* row = list_->RowOf(icons[0].get());
  // Neither name exists, so the lookup yields no sprite.
  row->SetIcon("NoSuchAtlas", "Nothing_normal");
  EXPECT_EQ(row->icon->sprite(), nullptr);
  // Hidden by alpha and not by switching the image off, which leaves it able to receive the tap
  // below.
  EXPECT_EQ(row->icon->color().a, 0) << "no picture shows";
  EXPECT_EQ(ui::RectTransform::Of(row->icon->object())->size_delta(), (engine::Vector2{128, 128}));
  Frame();
  Tap(OnScreen(*icons[0]));
  EXPECT_EQ(icons[0]->clicks, 1);
}

TEST_F(NotifyStrip, TheBadgeShowsItsStateAndItsPulseRunsForItsSecondsOrWithoutEnd) {
  std::vector<std::shared_ptr<CountingIcon>> icons = Fill(1);
  TMBUINotifyIconItemLoader* row = list_->RowOf(icons[0].get());
  using B = TMBUINotifyIconItemLoader::QuestBadge;
  // None comes last, so it is set on a badge that is already showing and has to hide it and clear
  // its region.
  const std::pair<B, const char*> states[] = {
      {B::New, "Quest_New"}, {B::Progress, "Quest_Progress"}, {B::Complete, "Quest_Complete"}, {B::None, ""}};
  for (const auto& [state, region] : states) {
    row->SetQuestBadge(state);
    EXPECT_EQ(row->BadgeShown(), state != B::None) << region;
    EXPECT_EQ(row->BadgeRegion(), region);
  }
  row->SetQuestBadge(B::Complete);
  row->BadgeEffectOn(3);
  EXPECT_TRUE(row->Pulsing());
  // The frames add up to 0.5, then 2.0, then 3.5 seconds, so the three-second pulse is still
  // running at the second check and over at the third. With game time capped per frame they would
  // come to one second at most, so the pulse follows a clock without that cap.
  Frame(0.5);
  const float scale = row->badgeObject()->transform().local_scale().x;
  EXPECT_GE(scale, 1.0f);
  EXPECT_LE(scale, 1.1f + 1e-5f) << "the badge breathes between 1 and 1.1";
  Frame(1.5);
  EXPECT_TRUE(row->Pulsing());
  Frame(1.5);
  EXPECT_FALSE(row->Pulsing()) << "three seconds of rings";
  // Zero seconds stands for no end: effectEnd becomes infinity, and ten more seconds do not stop
  // the pulse.
  row->BadgeEffectOn(0);
  for (int i = 0; i < 5; ++i) Frame(2);
  EXPECT_TRUE(row->Pulsing()) << "an endless pulse";
  EXPECT_TRUE(std::isinf(row->effectEnd));
  // The reset has to end even an endless pulse; otherwise a row handed to another icon would go on
  // pulsing.
  row->ResetVisuals();
  EXPECT_FALSE(row->Pulsing());
  EXPECT_FALSE(row->BadgeShown());
  EXPECT_EQ(row->IconRegion(), "Quest_Btn05_normal") << "the reset picture";
}

}  // namespace
}  // namespace tmb::hud_test
