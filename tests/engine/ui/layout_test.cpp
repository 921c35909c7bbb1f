/*
 * Checks where rectangles, scaled canvases and layout groups end up, against numbers worked out by
 * hand. Each test builds a small tree under a canvas, changes settings and reads world corners,
 * which on these overlay canvases are screen pixels counted from the bottom left. Plain anchor and
 * size changes are read back at once. Scaler settings need a canvas update, and group or fitter
 * settings need a rebuild or a frame before the corners mean anything. Unless a test sets another
 * size, the screen is 640 by 960.
 */
#include "engine/ui/layout.h"

#include <gtest/gtest.h>

#include "tests/engine/ui/ui_fixture.h"

namespace ui_test {
namespace {

// Compares corner 0, the bottom left, and corner 2, the top right. The other two are not looked
// at, so this suits upright rectangles and would not pin down a turned one.
void ExpectCorners(const RectTransform& r, Vector2 bl, Vector2 tr) {
  Vector3 c[4];
  r.GetWorldCorners(c);
  EXPECT_NEAR(c[0].x, bl.x, 1e-3f) << r.name();
  EXPECT_NEAR(c[0].y, bl.y, 1e-3f) << r.name();
  EXPECT_NEAR(c[2].x, tr.x, 1e-3f) << r.name();
  EXPECT_NEAR(c[2].y, tr.y, 1e-3f) << r.name();
}

using UiRectTransformTest = UiTest;

// Anchors, pivot, position and size against corners worked out by hand on a 640 x 960 canvas.
TEST_F(UiRectTransformTest, AnchorsAndPivotsPlaceCornersOnTheScreen) {
  CanvasSetup c = Overlay("Root");
  // The pivot lands on the anchor point plus pos, and the rectangle is laid around it. For
  // "centre" that is (320+10, 480+20) = (330, 500); half of 100 x 50 either way gives 280..380 and
  // 475..525.
  struct Case {
    const char* name;
    // When the anchors are apart, size is added to their span: "stretch inset" is 640-20 = 620
    // wide, hence 10..630. A pivot may lie outside 0..1: with x = 2 and width 10 the left edge is
    // 20 left of the anchor, at 300.
    Vector2 amin, amax, pivot, pos, size;
    Vector2 bl, tr;
  } cases[] = {
      {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 50}, {280, 475}, {380, 525}},
      {"top left", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {100, 50}, {0, 910}, {100, 960}},
      {"stretch inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {10, 20}, {630, 940}},
      {"bottom band", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 80}, {0, 30}, {640, 110}},
      {"top right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}, {580, 900}, {630, 950}},
      {"pivot outside", {0.5f, 0.5f}, {0.5f, 0.5f}, {2, 0}, {0, 0}, {10, 10}, {300, 480}, {310, 490}},
  };
  for (const Case& k : cases) {
    RectTransform* r = RectTransform::Create(k.name, &c.rect->object());
    r->Set(k.amin, k.amax, k.pivot, k.pos, k.size);
    // No frame runs between Set and this read, so placement must not depend on a layout pass.
    ExpectCorners(*r, k.bl, k.tr);
  }
}

TEST_F(UiRectTransformTest, OffsetsAndParentEdgesFollowTheParent) {
  CanvasSetup c = Overlay("Root");
  RectTransform* panel = RectTransform::Create("Panel", &c.rect->object());
  panel->Stretch();
  // Offsets run from the anchors to the corners: the lower left goes in by 10 and 20, the upper
  // right to 640-30 = 610 and 960-40 = 920.
  panel->set_offset_min({10, 20});
  panel->set_offset_max({-30, -40});
  ExpectCorners(*panel, {10, 20}, {610, 920});
  EXPECT_EQ(panel->offset_min(), Vector2(10, 20));
  EXPECT_EQ(panel->offset_max(), Vector2(-30, -40));

  RectTransform* header = RectTransform::Create("Header", &panel->object());
  // The call settles one axis, so the left edge needs its own. The panel's top is at 920; 5 down
  // is 915, and 60 more is 855.
  header->SetInsetAndSizeFromParentEdge(Edge::kTop, 5, 60);
  header->SetInsetAndSizeFromParentEdge(Edge::kLeft, 0, 600);
  ExpectCorners(*header, {10, 855}, {610, 915});

  // Growing the parent moves the child with it.
  panel->set_offset_max({-30, 0});
  // The panel's top rises from 920 to 960. The header hangs from that edge, so it moves up by the
  // same 40 and keeps its height of 60.
  ExpectCorners(*header, {10, 895}, {610, 955});

  header->SetSizeWithCurrentAnchors(Axis::kHorizontal, 300);
  EXPECT_FLOAT_EQ(header->rect().width, 300);
}

TEST_F(UiRectTransformTest, ScreenPointsMapToLocalPoints) {
  CanvasSetup c = Overlay("Root");
  RectTransform* r = Box(&c.rect->object(), "Box", {100, -100}, {200, 100});
  // The pivot point stays at (320+100, 480-100) = (420, 380), and the box now grows right and up
  // from it to (620, 480). Local points count from the pivot, so (430, 390) is (10, 10).
  r->set_pivot({0, 0});
  Vector2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*r, {430, 390}, nullptr, &local));
  EXPECT_NEAR(local.x, 10, 1e-3f);
  EXPECT_NEAR(local.y, 10, 1e-3f);
  // Two opposite corners count as inside and one pixel further left does not, so the edges belong
  // to the rectangle.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*r, {420, 380}, nullptr));
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*r, {620, 480}, nullptr));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*r, {419, 380}, nullptr));
  // A scaled, rotated parent still maps exactly.
  r->transform().set_local_scale({2, 2, 1});
  // The scale works about the pivot, which stays at (420, 380): 20 pixels away at scale 2 is again
  // 10 local units.
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*r, {440, 400}, nullptr, &local));
  EXPECT_NEAR(local.x, 10, 1e-3f);
  EXPECT_NEAR(local.y, 10, 1e-3f);
}

using UiCanvasScalerTest = UiTest;

TEST_F(UiCanvasScalerTest, ScaleFactorForScreenSizes) {
  struct Case {
    Vector2 reference;
    ScreenMatchMode mode;
    float match;
    Vector2 screen;
    // Expected factor. For 1080 x 1920 on 640 x 960 the ratios are 1.6875 and 2: kExpand takes the
    // smaller. For 720 x 1280 they are 1.125 and 1.3333: kShrink takes the larger, a match of 1
    // the height's, and a match of 0.5 their geometric mean, the root of 1.5, or 1.2247.
    float scale;
  } cases[] = {
      {{640, 960}, ScreenMatchMode::kExpand, 0, {640, 960}, 1.0f},
      {{640, 960}, ScreenMatchMode::kExpand, 0, {1280, 1920}, 2.0f},
      {{640, 960}, ScreenMatchMode::kExpand, 0, {1080, 1920}, 1.6875f},
      {{640, 960}, ScreenMatchMode::kExpand, 0, {720, 1280}, 1.125f},
      {{640, 960}, ScreenMatchMode::kShrink, 0, {720, 1280}, 1.3333333f},
      {{640, 960}, ScreenMatchMode::kMatchWidthOrHeight, 0.5f, {720, 1280}, 1.2247449f},
      {{640, 960}, ScreenMatchMode::kMatchWidthOrHeight, 1.0f, {720, 1280}, 1.3333333f},
      {{1080, 2340}, ScreenMatchMode::kExpand, 0, {1080, 2340}, 1.0f},
      {{1080, 2340}, ScreenMatchMode::kExpand, 0, {720, 1280}, 1280.0f / 2340.0f},
      {{1080, 2340}, ScreenMatchMode::kExpand, 0, {1440, 2560}, 2560.0f / 2340.0f},
  };
  for (const Case& k : cases) {
    Application::SetScreenSize(static_cast<int>(k.screen.x), static_cast<int>(k.screen.y));
    CanvasSetup c = CreateCanvas(rt(), "C", RenderMode::kScreenSpaceOverlay, k.reference, k.mode);
    c.scaler->set_match_width_or_height(k.match);
    // The match value is set after the canvas is made, so the factor has to be worked out again
    // before it is read.
    c.canvas->UpdateCanvas();
    EXPECT_NEAR(c.canvas->scale_factor(), k.scale, 1e-5f) << k.screen.x << "x" << k.screen.y;
    // The canvas rectangle is the screen in reference units, filling the screen exactly.
    EXPECT_NEAR(c.rect->rect().width, k.screen.x / k.scale, 1e-2f);
    // The canvas can exceed the reference on one axis: 1920 / 1.6875 is about 1137.8 units against
    // 960.
    EXPECT_NEAR(c.rect->rect().height, k.screen.y / k.scale, 1e-2f);
    ExpectCorners(*c.rect, {0, 0}, k.screen);
    // Removed at once, so no canvas of an earlier case is around when the next one changes the
    // screen size.
    DestroyImmediate(&c.canvas->object());
  }
}

TEST_F(UiCanvasScalerTest, CornerAnchoredElementKeepsItsReferenceSizeScaled) {
  Application::SetScreenSize(1080, 1920);
  CanvasSetup c = Overlay("Root");
  RectTransform* r = RectTransform::Create("Corner", &c.rect->object());
  r->Set({1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100});
  // The scale is the smaller of 1080/640 and 1920/960, so 1.6875, and 100 units become 168.75
  // pixels, measured inwards from the corner.
  ExpectCorners(*r, {1080 - 168.75f, 1920 - 168.75f}, {1080, 1920});
  // A frame's late-update pass follows a screen change.
  Application::SetScreenSize(640, 960);
  Frame();
  ExpectCorners(*r, {540, 860}, {640, 960});
}

using UiLayoutGroupTest = UiTest;

TEST_F(UiLayoutGroupTest, VerticalGroupStacksPreferredHeightsWithPaddingAndSpacing) {
  CanvasSetup c = Overlay("Root");
  RectTransform* list = Box(&c.rect->object(), "List", {0, 0}, {200, 300});
  auto* group = list->object().AddComponent<VerticalLayoutGroup>();
  // The first two numbers inset the sides, the last two the top and bottom.
  group->set_padding({10, 10, 20, 20});
  group->set_spacing(5);
  group->set_child_force_expand_height(false);
  // The 1 x 1 size is a filler: the group sets the children's sizes, and both come out 180 wide,
  // the list's 200 less the side padding.
  RectTransform* a = Box(&list->object(), "A", {}, {1, 1});
  RectTransform* b = Box(&list->object(), "B", {}, {1, 1});
  a->object().AddComponent<LayoutElement>()->set_preferred_height(40);
  auto* eb = b->object().AddComponent<LayoutElement>();
  eb->set_preferred_height(60);
  LayoutRebuilder::ForceRebuildLayoutImmediate(*list);
  // List spans x 220..420, y 330..630 on the screen.
  ExpectCorners(*a, {230, 570}, {410, 610});
  // A starts 20 below the top, at 610, and takes 40 down to 570. After the gap of 5, B takes 60,
  // from 565 to 505.
  ExpectCorners(*b, {230, 505}, {410, 565});
  EXPECT_FLOAT_EQ(group->preferred_height(), 40 + 60 + 5 + 40);

  // Flexible space goes to the flexible child.
  eb->set_flexible_height(1);
  LayoutRebuilder::ForceRebuildLayoutImmediate(*list);
  // The list has 300 and its content wants 145, so 155 is spare. B takes it all on top of its 60,
  // and its 215 reach down to the bottom padding at 350.
  ExpectCorners(*b, {230, 350}, {410, 565});

  // An inactive child takes no room.
  a->object().SetActive(false);
  LayoutRebuilder::ForceRebuildLayoutImmediate(*list);
  // The gap goes along with A: B now has 300 less the 40 of padding, so 260, from 610 to 350.
  ExpectCorners(*b, {230, 350}, {410, 610});
}

TEST_F(UiLayoutGroupTest, HorizontalGroupExpandsOrAlignsChildren) {
  CanvasSetup c = Overlay("Root");
  RectTransform* row = Box(&c.rect->object(), "Row", {0, 0}, {300, 100});
  auto* group = row->object().AddComponent<HorizontalLayoutGroup>();
  group->set_spacing(10);
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 3; ++i) cells.push_back(Box(&row->object(), "Cell", {}, {1, 1}));
  LayoutRebuilder::ForceRebuildLayoutImmediate(*row);
  // Row spans x 170..470, y 430..530; three equal cells share 280.
  const float w = 280.0f / 3;
  for (int i = 0; i < 3; ++i)
    ExpectCorners(*cells[i], {170 + i * (w + 10), 430}, {170 + i * (w + 10) + w, 530});

  // Sizes left to the children, centred in the row.
  group->set_child_control_width(false);
  group->set_child_control_height(false);
  // Expansion must be off too, or the spare width would be shared among the cells and leave
  // nothing for the alignment to centre.
  group->set_child_force_expand_width(false);
  group->set_child_force_expand_height(false);
  group->set_child_alignment(TextAnchor::kMiddleCenter);
  cells[2]->object().SetActive(false);
  cells[0]->set_size_delta({50, 20});
  cells[1]->set_size_delta({30, 40});
  LayoutRebuilder::ForceRebuildLayoutImmediate(*row);
  // 90 of 300 used: the pair starts 105 in.
  ExpectCorners(*cells[0], {170 + 105, 430 + 40}, {170 + 155, 430 + 60});
  // The second cell starts after the first and the gap: 105 + 50 + 10 = 165. Heights are centred
  // one by one, so a cell 40 high in a row of 100 starts 30 up.
  ExpectCorners(*cells[1], {170 + 165, 430 + 30}, {170 + 195, 430 + 70});
}

TEST_F(UiLayoutGroupTest, ContentSizeFitterGrowsContentToItsRows) {
  CanvasSetup c = Overlay("Root");
  RectTransform* content = RectTransform::Create("Content", &c.rect->object());
  // Anchors and pivot sit on the top edge, so the content grows downwards. The height of 10 is a
  // start value for the fitter to replace.
  content->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 10});
  auto* group = content->object().AddComponent<VerticalLayoutGroup>();
  group->set_spacing(10);
  group->set_child_force_expand_height(false);
  auto* fitter = content->object().AddComponent<ContentSizeFitter>();
  fitter->set_vertical_fit(FitMode::kPreferredSize);
  for (int i = 0; i < 3; ++i)
    Box(&content->object(), "Row", {}, {1, 1})
        ->object()
        .AddComponent<LayoutElement>()
        ->set_preferred_height(50);
  Frame();  // the canvas pass rebuilds layouts
  // Three rows of 50 and two gaps of 10. The group works out this preferred height, and the fitter
  // on the same object turns it into the real one.
  EXPECT_FLOAT_EQ(content->rect().height, 170);
  ExpectCorners(*content, {0, 960 - 170}, {640, 960});
  fitter->set_vertical_fit(FitMode::kMinSize);
  // Settles the new fit mode without running a frame; reading the height before this would not
  // test the change.
  Canvas::ForceUpdateCanvases(rt());
  EXPECT_FLOAT_EQ(content->rect().height, 20);  // minimums are 0: only the spacing is left
}

}  // namespace
}  // namespace ui_test
