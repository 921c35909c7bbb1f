/*
 * Checks the geometry that UI graphics generate, along with their hit areas, animation curves and
 * tweens. The image tests set up a sprite and a rectangle, read mesh() and compare vertex counts,
 * edge positions and covered area with hand-computed values. Area shows gaps or overlaps, while
 * bounds and vertex positions show where the shape lies, so several tests check both. Coordinates
 * in a mesh are relative to the rectangle's centre, whereas raycasts take screen points around
 * (320, 480).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/ui/text.h"
#include "engine/ui/tween.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ui_test {
namespace {

using UiImageTest = UiTest;

// A 30 by 30 sprite with borders of 10 on each side, which makes nine cells of equal size. With
// the default scale, one sprite pixel becomes one canvas unit.
std::shared_ptr<Sprite> BorderedSprite(float ppu = 100) {
  auto tex = std::make_shared<Texture>(30, 30);
  return Sprite::Create(tex, {0, 0, 30, 30}, {0.5f, 0.5f}, ppu, {10, 10, 10, 10});
}

TEST_F(UiImageTest, SlicedImageKeepsBordersAndStretchesTheCentre) {
  CanvasSetup c = Overlay("Root");
  Image* img = ImageBox(&c.rect->object(), "Img", {}, {100, 60});
  img->set_sprite(BorderedSprite());
  img->set_type(ImageType::kSliced);
  const VertexHelper& m = img->mesh();
  ASSERT_EQ(m.current_vert_count(), 36);  // nine quads
  EXPECT_FLOAT_EQ(m.TriangleArea(), 6000);
  std::set<float> xs;
  for (auto& v : m.vertices()) xs.insert(v.position.x);
  // Four distinct x values show that the left and right borders keep their width of 10, while the
  // centre stretches from 20 to 80.
  EXPECT_EQ(xs, (std::set<float>{-50, -40, 40, 50}));
  // The centre quad samples the sprite's inner third.
  const UIVertex& centre_bl = m.vertices()[4 * 4];
  EXPECT_NEAR(centre_bl.uv0.x, 1 / 3.0f, 1e-5f);
  EXPECT_NEAR(centre_bl.uv0.y, 1 / 3.0f, 1e-5f);

  img->set_fill_center(false);
  EXPECT_EQ(img->mesh().current_vert_count(), 32);
  // Eight border quads remain; the hole is 100 - 20 by 60 - 20, or 80 by 40.
  EXPECT_FLOAT_EQ(img->mesh().TriangleArea(), 6000 - 80 * 40);

  // Smaller than its borders: they shrink in proportion and the corners meet.
  img->set_fill_center(true);
  img->rect_transform().set_size_delta({10, 10});
  std::set<float> small;
  for (auto& v : img->mesh().vertices()) small.insert(v.position.x);
  // The two borders need 20 but have 10, so each shrinks to 5 and they meet at 0. The centre has
  // no area left.
  EXPECT_EQ(small, (std::set<float>{-5, 0, 5}));
  EXPECT_FLOAT_EQ(img->mesh().TriangleArea(), 100);
  // Preferred size is the border sum.
  EXPECT_FLOAT_EQ(img->preferred_width(), 20);
}

// However small its pixel scale, a sliced or tiled image is laid out of numbers: its borders grow past
// the rectangle and shrink back to their share of it.
TEST_F(UiImageTest, NearZeroPixelScaleKeepsSlicedGeometryFinite) {
  // Each row drives the border size past what a float can hold. Taken as 10 * reference_ppu /
  // (sprite_ppu * multiplier), the second row gives 1e39, while the largest float is about 3.4e38.
  // An infinite border would then turn into NaN as soon as it is divided by its own sum.
  const struct {
    const char* name;
    float sprite_ppu, reference_ppu, multiplier;
  } cases[] = {
      {"tiny sprite scale", 1e-38f, 100, 0.01f},
      {"huge canvas reference", 100, 1e38f, 0.01f},
      {"endless canvas reference", 100, kInfinity, 1},
  };
  for (const auto& c : cases) {
    for (ImageType type : {ImageType::kSliced, ImageType::kTiled}) {
      // The checks below run once for each case and image type, so the trace names the pair that
      // failed.
      SCOPED_TRACE(std::string(c.name) + (type == ImageType::kSliced ? " sliced" : " tiled"));
      CanvasSetup setup = Overlay("Root");
      setup.scaler->set_reference_pixels_per_unit(c.reference_ppu);
      setup.scaler->Handle();
      Image* img = ImageBox(&setup.rect->object(), "Img", {}, {100, 60});
      auto tex = std::make_shared<Texture>(30, 30);
      // There are borders on the left and right only, and they are equal, so each gets half of the
      // width of 100 and just three x values remain.
      img->set_sprite(Sprite::Create(tex, {0, 0, 30, 30}, {0.5f, 0.5f}, c.sprite_ppu, {10, 0, 10, 0}));
      img->set_pixels_per_unit_multiplier(c.multiplier);
      img->set_type(type);
      const VertexHelper& m = img->mesh();
      ASSERT_GT(m.current_vert_count(), 0);
      std::set<float> xs;
      for (const UIVertex& v : m.vertices()) {
        ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y)) << v.position.x;
        ASSERT_TRUE(std::isfinite(v.uv0.x) && std::isfinite(v.uv0.y)) << v.uv0.x;
        xs.insert(v.position.x);
      }
      EXPECT_EQ(xs, (std::set<float>{-50, 0, 50}));  // the two borders meet in the middle
      EXPECT_TRUE(std::isfinite(img->preferred_width()) && std::isfinite(img->preferred_height()));
      // Removes the whole canvas, so the next pass starts without this one's canvas and image.
      setup.rect->object().Destroy();
    }
  }
}

TEST_F(UiImageTest, FilledImagesCoverTheirFillAmount) {
  CanvasSetup c = Overlay("Root");
  Image* img = ImageBox(&c.rect->object(), "Img", {}, {100, 100});
  img->set_type(ImageType::kFilled);
  // The amounts are picked so that the covered area is an exact share of the square: radial cuts
  // fall on its corners or on the middles of its sides. Bounds are needed as well, since filling
  // from the left or from the right gives the same area of 2500. For example, an eighth of a full
  // turn clockwise from the bottom covers the triangle between the centre, the bottom middle and
  // the bottom-left corner: area 1250 within a 50 by 50 box.
  struct Case {
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    float area;
    Rect bounds;
  } cases[] = {
      {FillMethod::kHorizontal, 0, true, 0.25f, 2500, {-50, -50, 25, 100}},
      {FillMethod::kHorizontal, 1, true, 0.25f, 2500, {25, -50, 25, 100}},
      {FillMethod::kVertical, 1, true, 0.5f, 5000, {-50, 0, 100, 50}},
      {FillMethod::kRadial360, 0, true, 0.125f, 1250, {-50, -50, 50, 50}},
      {FillMethod::kRadial360, 0, true, 0.25f, 2500, {-50, -50, 50, 50}},
      {FillMethod::kRadial360, 0, false, 0.25f, 2500, {0, -50, 50, 50}},
      {FillMethod::kRadial360, 2, true, 0.5f, 5000, {0, -50, 50, 100}},
      {FillMethod::kRadial360, 0, true, 1.0f, 10000, {-50, -50, 100, 100}},
      {FillMethod::kRadial90, 0, true, 0.5f, 5000, {-50, -50, 100, 100}},
      {FillMethod::kRadial180, 0, true, 0.5f, 5000, {-50, -50, 50, 100}},
  };
  for (const Case& k : cases) {
    img->set_fill_method(k.method);
    img->set_fill_origin(k.origin);
    img->set_fill_clockwise(k.clockwise);
    img->set_fill_amount(k.amount);
    const VertexHelper& m = img->mesh();
    EXPECT_NEAR(m.TriangleArea(), k.area, 0.5f) << static_cast<int>(k.method) << " " << k.amount;
    Rect b = m.Bounds();
    EXPECT_NEAR(b.xMin(), k.bounds.xMin(), 1e-3f) << static_cast<int>(k.method) << " " << k.amount;
    EXPECT_NEAR(b.xMax(), k.bounds.xMax(), 1e-3f) << static_cast<int>(k.method) << " " << k.amount;
    EXPECT_NEAR(b.yMin(), k.bounds.yMin(), 1e-3f) << static_cast<int>(k.method) << " " << k.amount;
    EXPECT_NEAR(b.yMax(), k.bounds.yMax(), 1e-3f) << static_cast<int>(k.method) << " " << k.amount;
  }
  img->set_fill_amount(0);
  // An empty fill gives no vertices at all, rather than quads of zero size.
  EXPECT_EQ(img->mesh().current_vert_count(), 0);
}

TEST_F(UiImageTest, TiledCentreRepeatsTheSpriteAndNativeSizeFollowsPixelsPerUnit) {
  CanvasSetup c = Overlay("Root");
  Image* img = ImageBox(&c.rect->object(), "Img", {}, {45, 45});
  img->set_sprite(BorderedSprite());
  img->set_type(ImageType::kTiled);
  // Centre 25 x 25 in tiles of 10: 3 x 3 tiles, the last ones cut to 5.
  EXPECT_EQ(img->mesh().current_vert_count(), (8 + 9) * 4);
  EXPECT_FLOAT_EQ(img->mesh().TriangleArea(), 45 * 45);

  img->set_type(ImageType::kSimple);
  img->set_sprite(Sprite::Create(std::make_shared<Texture>(128, 128), {0, 0, 64, 32}));
  img->SetNativeSize();
  EXPECT_EQ(img->rect_transform().rect().size(), Vector2(64, 32));
  img->set_sprite(Sprite::Create(std::make_shared<Texture>(128, 128), {0, 0, 64, 32}, {0.5f, 0.5f}, 200));
  img->SetNativeSize();
  // At 200 sprite pixels per unit against the canvas's 100, the native size is half the pixel
  // size.
  EXPECT_EQ(img->rect_transform().rect().size(), Vector2(32, 16));
  // Preserve aspect fits the sprite inside the rectangle.
  img->rect_transform().set_size_delta({100, 100});
  img->set_preserve_aspect(true);
  // The sprite is twice as wide as it is high, so it fills the width of 100 and takes a height of
  // 50, centred in the rectangle.
  EXPECT_EQ(img->mesh().Bounds(), Rect(-50, -25, 100, 50));
}

TEST_F(UiImageTest, ShadowAndOutlineCopyTheMeshBelowIt) {
  CanvasSetup c = Overlay("Root");
  Image* img = ImageBox(&c.rect->object(), "Img", {}, {10, 10});
  img->set_color({1, 1, 1, 0.5f});
  auto* shadow = img->object().AddComponent<Shadow>();
  shadow->set_effect_distance({0, -8});
  shadow->set_effect_color({0, 0.2f, 0.5f, 1});
  // Effects change the mesh while it is built, so it is marked for a rebuild after their settings
  // change.
  img->SetVerticesDirty();
  const VertexHelper& m = img->mesh();
  ASSERT_EQ(m.current_vert_count(), 8);
  ASSERT_EQ(m.current_index_count(), 12);
  // The shadow's triangles come first and use the copied vertices.
  EXPECT_GE(m.indices()[0], 4);
  EXPECT_FLOAT_EQ(m.vertices()[4].position.y, m.vertices()[0].position.y - 8);
  // The effect's alpha of 1 times the image's 0.5 is 127.5 out of 255, rounded to 128.
  EXPECT_EQ(m.vertices()[4].color.a, 128);  // the shadow takes the graphic's alpha
  // Removed at once, so the outline's mesh below is not built with the shadow still in place.
  DestroyImmediate(shadow);
  auto* outline = img->object().AddComponent<Outline>();
  outline->set_effect_distance({2, 2});
  img->SetVerticesDirty();
  // An outline adds four shifted copies to the original quad: 5 * 4 = 20 vertices. The shift of 2
  // to each side widens the bounds from 10 to 14.
  EXPECT_EQ(img->mesh().current_vert_count(), 20);
  EXPECT_EQ(img->mesh().Bounds(), Rect(-7, -7, 14, 14));
}

TEST_F(UiImageTest, SoftRectMaskFadesNearItsEdgesAndClipsHits) {
  CanvasSetup c = Overlay("Root");
  RectTransform* view = Box(&c.rect->object(), "View", {}, {100, 100});
  auto* mask = view->object().AddComponent<RectMask2D>();
  mask->set_softness({10, 10});
  Image* inner = ImageBox(&view->object(), "Inner", {}, {300, 300});
  EXPECT_FLOAT_EQ(inner->ClipAlphaAt({0, 0}), 1);
  // The fade runs inwards from the mask's edge at 50: a point at 45 is 5 of 10 units inside,
  // giving 0.5, and one at 48 is 2 inside, giving 0.2.
  EXPECT_FLOAT_EQ(inner->ClipAlphaAt({45, 0}), 0.5f);
  EXPECT_FLOAT_EQ(inner->ClipAlphaAt({0, -48}), 0.2f);
  EXPECT_FLOAT_EQ(inner->ClipAlphaAt({60, 0}), 0);
  Rect clip;
  Vector2 soft;
  ASSERT_TRUE(inner->GetClipRect(&clip, &soft));
  EXPECT_EQ(clip, Rect(-50, -50, 100, 100));
  EXPECT_EQ(soft, Vector2(10, 10));
  // Inside the image but outside the mask: no hit.
  EXPECT_TRUE(inner->Raycast({320, 480}, nullptr));
  EXPECT_FALSE(inner->Raycast({320 + 60, 480}, nullptr));
  mask->set_padding({0, 0, 20, 0});
  // The third padding value moves the right edge in from 50 to 30, so an offset of 40 now misses.
  EXPECT_FALSE(inner->Raycast({320 + 40, 480}, nullptr));
}

TEST_F(UiImageTest, CustomMeshTakesHitsOnItsTrianglesOnly) {
  CanvasSetup c = Overlay("Root");
  RectTransform* r = Box(&c.rect->object(), "Tri", {}, {100, 100});
  auto* g = r->object().AddComponent<CustomMeshGraphic>();
  // The lower-left half of the rectangle.
  g->set_builder([](VertexHelper& vh, const Rect& rect, Color32 col) {
    // The three corners are bottom left, top left and bottom right, so the point up and to the
    // right at (40, 40) is in the rectangle but not in the triangle.
    vh.AddVert({rect.xMin(), rect.yMin(), 0}, col, {0, 0});
    vh.AddVert({rect.xMin(), rect.yMax(), 0}, col, {0, 1});
    vh.AddVert({rect.xMax(), rect.yMin(), 0}, col, {1, 0});
    vh.AddTriangle(0, 1, 2);
  });
  EXPECT_FLOAT_EQ(g->mesh().TriangleArea(), 5000);
  EXPECT_TRUE(g->Raycast({320 + 40, 480 - 40}, nullptr));
  EXPECT_TRUE(g->Raycast({320 + 40, 480 + 40}, nullptr));  // the rectangle is enough by default
  g->set_raycast_on_mesh(true);
  EXPECT_TRUE(g->Raycast({320 - 40, 480 - 40}, nullptr));
  EXPECT_FALSE(g->Raycast({320 + 40, 480 + 40}, nullptr));
}

TEST(UiAnimationCurveTest, HermiteKeysTangentsAndWrapping) {
  AnimationCurve linear = AnimationCurve::Linear(0, 0, 1, 1);
  EXPECT_FLOAT_EQ(linear.Evaluate(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(linear.Evaluate(-1), 0);
  EXPECT_FLOAT_EQ(linear.Evaluate(2), 1);
  AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  // Flat tangents at both ends give 3t^2 - 2t^3, which at 0.25 is 0.1875 - 0.03125 = 0.15625.
  EXPECT_FLOAT_EQ(ease.Evaluate(0.25f), 0.15625f);
  AnimationCurve custom({{0, 0, 0, 2}, {1, 1, 0, 0}});
  // The first key leaves with a slope of 2 and the second arrives with 0. At the middle, the end
  // value adds 0.5 and the slope adds 2 * 0.125, making 0.75.
  EXPECT_FLOAT_EQ(custom.Evaluate(0.5f), 0.75f);
  custom.post_wrap_mode = CurveWrap::kLoop;
  EXPECT_FLOAT_EQ(custom.Evaluate(1.5f), 0.75f);
  custom.post_wrap_mode = CurveWrap::kPingPong;
  // Past the end, ping-pong runs the curve backwards: 1.25 is read at 2 - 1.25 = 0.75.
  EXPECT_NEAR(custom.Evaluate(1.25f), custom.Evaluate(0.75f), 1e-5f);
  // Keys stay sorted; a key at an existing time replaces it.
  AnimationCurve c;
  c.AddKey(1, 10);
  c.AddKey(0, 0);
  // AddKey returns the key's index in time order, so replacing the key at time 1 gives 1 and the
  // length stays 2.
  EXPECT_EQ(c.AddKey(1, 20), 1);
  EXPECT_EQ(c.length(), 2);
  EXPECT_FLOAT_EQ(c.Evaluate(1), 20);
  EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(3), 0);
  // An infinite tangent is a step.
  AnimationCurve step({{0, 1, 0, kInfinity}, {1, 5, 0, 0}});
  EXPECT_FLOAT_EQ(step.Evaluate(0.9f), 1);
}

using UiTweenTest = UiTest;

// Two tweens of one second run on the same object, one on game time and the other on unscaled
// time. Pausing game time half a second into the run shows which clock each of them follows.
TEST_F(UiTweenTest, TweensRunOnGameOrUnscaledTime) {
  CanvasSetup c = Overlay("Root");
  RectTransform* r = Box(&c.rect->object(), "Moving", {0, 0}, {10, 10});
  auto* move = r->object().AddComponent<TweenPosition>();
  move->from = {0, 0, 0};
  move->to = {100, 0, 0};
  move->set_duration(1);
  int finished = 0;
  move->on_finished().AddListener([&] { ++finished; });
  auto* fade = r->object().AddComponent<TweenAlpha>();
  fade->from = 1;
  fade->to = 0;
  fade->set_duration(1);
  fade->set_ignore_time_scale(true);
  auto* group = r->object().AddComponent<CanvasGroup>();
  move->Play();
  fade->Play();
  rt().time().set_time_scale(0);
  for (int i = 0; i < 2; ++i) rt().StepFor(0.25);
  EXPECT_FLOAT_EQ(r->anchored_position().x, 0);  // paused game time
  EXPECT_NEAR(group->alpha(), 0.5f, 1e-4f);      // unscaled time goes on
  rt().time().set_time_scale(1);
  for (int i = 0; i < 2; ++i) rt().StepFor(0.25);
  // The paused half second was not saved up: the move is at 50 after the 0.5 seconds of game time
  // it has had.
  EXPECT_NEAR(r->anchored_position().x, 50, 1e-3f);
  for (int i = 0; i < 4; ++i) rt().StepFor(0.25);
  EXPECT_NEAR(r->anchored_position().x, 100, 1e-3f);
  // 1.5 seconds of game time have passed for a tween of one second; it stays at its end value and
  // reports the finish once.
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(move->playing());
  // Layout passes keep the tweened place.
  Canvas::ForceUpdateCanvases(rt());
  Vector3 corners[4];
  r->GetWorldCorners(corners);
  // The first corner is the bottom-left one: canvas centre 320, plus the tweened 100, minus half
  // the width of 10.
  EXPECT_NEAR(corners[0].x, 320 + 100 - 5, 1e-3f);
}

}  // namespace
}  // namespace ui_test
