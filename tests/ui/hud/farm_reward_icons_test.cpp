// The icons over furniture drawn on the shared icon canvas: one icon per anchor, following it through
// the billboard's camera, culled outside the screen, and untouchable while something covers the house.

#include "ui/hud/farm_reward_icons.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/scene_components.h"
#include "engine/physics.h"
#include "engine/resources.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "hud_fixture.h"
#include "tests/paths.h"
#include "ui/hud/navigation.h"
#include "ui/hud/world_panels.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb::hud_test {
namespace {

class FarmRewardIconsTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
    TMBNativeAtlas::ResetForTesting();
    // What the game scene's start-up answers; nothing covers the house here.
    TMBKilnUIWorldPanel::isShowingSceneTransition.Fill([] { return false; });
    TMBKilnUIWorldPanel::windowInFront.Fill([] { return false; });
  }
  void TearDown() override {
    TMBSeamRegistry::Clear("TMBKilnUIWorldPanel.");
    TMBSeamRegistry::Clear("TMBKilnUIFarmRewardIcons.");
    HudTest::TearDown();
  }
  // A world icon as the factory makes it: a billboard with an anchor child that carries a collider.
  engine::SceneObject* Anchor(engine::Vector3 at) {
    engine::SceneObject* icon = rt_->CreateObject("Icon");
    icon->transform().set_position(at);
    billboard_ = icon->AddComponent<TMBBillboard>();
    billboard_->camera = mainCamera_;
    engine::SceneObject* anchor = rt_->CreateObject("Anchor");
    anchor->transform().SetParent(&icon->transform(), false);
    anchor->AddComponent<engine::BoxCollider>();
    return anchor;
  }
  const TMBKilnUIFarmRewardIcons::Icon& Only() {
    EXPECT_NE(TMBKilnUIFarmRewardIcons::instance(), nullptr);
    const auto& icons = TMBKilnUIFarmRewardIcons::instance()->Icons();
    EXPECT_EQ(icons.size(), 1u);
    return icons.front();
  }
  TMBBillboard* billboard_ = nullptr;
};

TEST_F(FarmRewardIconsTest, AnAnchorAttachedTwiceKeepsOneIconWithTheSecondSprite) {
  engine::SceneObject* anchor = Anchor({0, 0, 0});
  TMBKilnUIFarmRewardIcons::Attach(&anchor->transform(), billboard_, "Furniture_Harvest");
  TMBKilnUIFarmRewardIcons::Attach(&anchor->transform(), billboard_, "Furniture_Empty");
  const auto& icon = Only();
  auto* icons = TMBKilnUIFarmRewardIcons::instance();
  EXPECT_EQ(icon.image->sprite(), icons->GetSprite("Furniture_Empty"));
  EXPECT_NE(icon.image->sprite(), icons->GetSprite("Furniture_Harvest"));
  Frame();
  EXPECT_TRUE(icon.graphic->object().active_self());
  EXPECT_TRUE(anchor->GetComponent<engine::BoxCollider>()->enabled());
}

TEST_F(FarmRewardIconsTest, AnEmptySpriteHidesTheIconAndAGoneAnchorTakesItsIconAlong) {
  engine::SceneObject* anchor = Anchor({0, 0, 0});
  TMBKilnUIFarmRewardIcons::Attach(&anchor->transform(), billboard_, "");
  Frame();
  engine::SceneObject* graphic = &Only().graphic->object();
  EXPECT_FALSE(graphic->active_self());
  engine::ObjectRef<engine::SceneObject> shown(graphic);
  rt_->DestroyImmediate(anchor);
  Frame();
  EXPECT_TRUE(TMBKilnUIFarmRewardIcons::instance()->Icons().empty());
  Frame();
  EXPECT_FALSE(shown);
}

TEST_F(FarmRewardIconsTest, AnIconBehindTheCameraIsHiddenAndCannotBeTouched) {
  engine::SceneObject* anchor = Anchor({0, 0, -20});  // the camera stands at z = -10, looking along +z
  TMBKilnUIFarmRewardIcons::Attach(&anchor->transform(), billboard_, "Furniture_Harvest");
  Frame();
  EXPECT_FALSE(Only().graphic->object().active_self());
  EXPECT_FALSE(anchor->GetComponent<engine::BoxCollider>()->enabled());
}

TEST_F(FarmRewardIconsTest, WhileSomethingCoversTheHouseNoIconIsPlacedAndNoAnchorTakesTouches) {
  bool window = false, stillCut = false;
  TMBKilnUIWorldPanel::windowInFront.Fill([&] { return window; });
  TMBKilnUIWorldPanel::isStillCutShowing.Fill([&] { return stillCut; });
  engine::SceneObject* anchor = Anchor({0, 0, 0});
  TMBKilnUIFarmRewardIcons::Attach(&anchor->transform(), billboard_, "Furniture_Harvest");
  for (bool* cover : {&window, &stillCut}) {
    *cover = true;
    Frame();
    EXPECT_FALSE(anchor->GetComponent<engine::BoxCollider>()->enabled());
    EXPECT_FALSE(Only().graphic->object().active_self());
    *cover = false;
    Frame();
    EXPECT_TRUE(anchor->GetComponent<engine::BoxCollider>()->enabled());
    EXPECT_TRUE(Only().graphic->object().active_self());
  }
}

// The tutorial's interior-shop guide leaves the icons drawn where they are but takes their touches, and
// gives them back when it ends.
TEST_F(FarmRewardIconsTest, TheInteriorShopGuideKeepsTheIconsShownButUntouchable) {
  bool guide = false;
  TMBKilnUIFarmRewardIcons::isInteriorShopGuide.Fill([&] { return guide; });
  engine::SceneObject* anchor = Anchor({0, 0, 0});
  TMBKilnUIFarmRewardIcons::Attach(&anchor->transform(), billboard_, "Furniture_Harvest");
  auto* collider = anchor->GetComponent<engine::BoxCollider>();
  for (bool on : {true, false, true}) {
    SCOPED_TRACE(on ? "guided" : "free");
    guide = on;
    Frame();
    const auto& icon = Only();
    EXPECT_EQ(collider->enabled(), !on);
    EXPECT_TRUE(icon.graphic->object().active_self());
    EXPECT_FALSE(icon.culled);
    EXPECT_TRUE(icon.image->enabled());
  }
}

// The viewport margin: an icon of 20 x 20 px has a margin of 22 px around the screen.
TEST_F(FarmRewardIconsTest, TheViewportMarginIsHalfTheIconsSidesAndTwoPixels) {
  const engine::Rect screen{0, 0, 640, 960};
  struct Case {
    float x, y;
    bool inside;
  } cases[] = {
      {320, 480, true},  {-22, 480, true}, {-23, 480, false}, {662, 480, true},
      {663, 480, false}, {320, 982, true}, {320, 983, false}, {320, -22, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
    const engine::Vector3 centre{c.x, c.y, 1};
    EXPECT_EQ(
        TMBKilnUIFarmRewardIcons::TouchesViewport(screen, centre, {c.x + 20, c.y, 1}, {c.x, c.y + 20, 1}),
        c.inside);
  }
}

TEST_F(FarmRewardIconsTest, AnIconJustOffScreenIsCulledButStaysTouchable) {
  // The orthographic main camera shows 10 world units over 960 px: 96 px a unit. An anchor scaled so that
  // its 2 local units span 20 px stands 23 px left of the screen's edge.
  const float unitsPerPixel = 10.0f / 960.0f;
  const float halfWidth = 320 * unitsPerPixel;
  engine::SceneObject* anchor = Anchor({-halfWidth - 23 * unitsPerPixel, 0, 0});
  anchor->transform().set_local_scale({10 * unitsPerPixel, 10 * unitsPerPixel, 1});
  TMBKilnUIFarmRewardIcons::Attach(&anchor->transform(), billboard_, "Furniture_Harvest");
  Frame();
  const auto& icon = Only();
  EXPECT_TRUE(icon.graphic->object().active_self());
  EXPECT_TRUE(icon.culled);
  EXPECT_FALSE(icon.image->enabled());
  EXPECT_TRUE(anchor->GetComponent<engine::BoxCollider>()->enabled());
  // Two pixels nearer it is drawn again.
  anchor->transform().set_position({-halfWidth - 21 * unitsPerPixel, 0, 0});
  Frame();
  EXPECT_FALSE(icon.culled);
  EXPECT_TRUE(icon.image->enabled());
}

// The icons' canvas is drawn by the render camera: an icon stands on the screen where its anchor does,
// as large as the anchor's two local units there.
TEST_F(FarmRewardIconsTest, AnIconStandsOnScreenWhereItsAnchorIs) {
  const float unitsPerPixel = 10.0f / 960.0f;
  // 96 px right of the screen's centre and 192 px above it.
  engine::SceneObject* anchor = Anchor({1, 2, 0});
  anchor->transform().set_local_scale({10 * unitsPerPixel, 10 * unitsPerPixel, 1});
  TMBKilnUIFarmRewardIcons::Attach(&anchor->transform(), billboard_, "Furniture_Harvest");
  // The canvas takes the render camera in the first frame and stands before it from the next.
  Frame();
  Frame();
  const auto& icon = Only();
  ASSERT_TRUE(icon.graphic->object().active_self());
  const engine::Vector2 at =
      engine::ui::RectTransformUtility::WorldToScreenPoint(mainCamera_, icon.graphic->transform().position());
  const engine::Vector2 anchorAt =
      engine::ui::RectTransformUtility::WorldToScreenPoint(mainCamera_, anchor->transform().position());
  EXPECT_NEAR(at.x, anchorAt.x, 0.5f);
  EXPECT_NEAR(at.y, anchorAt.y, 0.5f);
  // Its corner, half its size up and right, is 10 px off on the screen.
  engine::Vector3 corners[4];
  icon.graphic->GetWorldCorners(corners);
  const engine::Vector2 topRight =
      engine::ui::RectTransformUtility::WorldToScreenPoint(mainCamera_, corners[2]);
  EXPECT_NEAR(topRight.x - at.x, 10, 0.5f);
  EXPECT_NEAR(topRight.y - at.y, 10, 0.5f);
}

}  // namespace
}  // namespace tmb::hud_test
