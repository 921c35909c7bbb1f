// The HUD's bottom menu and badges, the interface camera's culling in staged moments, world panels
// and viewport anchors, bitmap digits and the screen scales.

#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/state_machine.h"
#include "data/state/game_context_binder.h"
#include "data/state/mail_container.h"
#include "data/state/social_containers.h"
#include "engine/resources.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "tests/ui/hud/hud_fixture.h"
#include "ui/hud/global_menu.h"
#include "ui/hud/navigation.h"
#include "ui/hud/ui_camera.h"
#include "ui/hud/world_panels.h"
#include "ui/windows/framework/bitmap_digits.h"

namespace tmb::hud_test {
namespace {

using engine::LayerMask;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;
using T = TMBUIGlobalMenuButton_Types;

// The camera's mask is set before the controller is added, because the controller takes the mask
// it finds as its default. That default is what the end of a staged moment puts back, so a mask
// set afterwards would not be the one restored.
TEST_F(HudTest, TheInterfaceCameraKeepsOnlyTheLayersOfAStagedMoment) {
  const uint32_t start = LayerMask::GetMask({"UI", "UIPopup", "UIEvent", "UIEffect", "UITutorial"});
  uiCamera_->set_culling_mask(start);
  auto* c = uiCamera_->object().AddComponent<TMBControllerUICamera>();
  EXPECT_EQ(c->DefaultCullingMask(), start);
  // Three of the moments below, the cat's birth, the mini game and the pig cat, narrow the view to
  // these same two layers, so popups can still be seen during them.
  const uint32_t event = LayerMask::GetMask({"UIEvent", "UIPopup"});
  struct Step {
    const char* name;
    std::function<void()> fire;
    uint32_t mask;
  };
  // The steps are one continuous story, not separate cases: each starts from the state the one
  // before it left. "deployment done" brings back the whole default although no overview exit has
  // fired, and the next deployment then drops only UIEffect, where the one within the overview
  // also went without UIEvent. Likewise the final overview exit is what ends the pig cat's moment.
  // Moving or removing a step changes what the later ones must expect.
  const std::vector<Step> steps = {
      {"overview", [&] { router_->evt_OverviewEnter.Fire(); },
       LayerMask::GetMask({"UI", "UIPopup", "UITutorial"})},
      {"deployment within the overview", [&] { router_->evt_DeploymentStart.Fire(); },
       LayerMask::GetMask({"UI", "UIPopup", "UITutorial"})},
      {"deployment done", [&] { router_->evt_DeploymentDone.Fire(); }, start},
      {"deployment alone", [&] { router_->evt_DeploymentStart.Fire(); },
       start & ~LayerMask::GetMask({"UIEffect"})},
      {"a cat born", [&] { router_->evt_CatBornStarted.Fire(nullptr); }, event},
      {"born", [&] { router_->evt_CatBornFinished.Fire(nullptr); }, start},
      {"mini game", [&] { router_->evt_MiniGameEnter.Fire(7); }, event},
      {"mini game over", [&] { router_->evt_MiniGameExit.Fire(7); }, start},
      {"concert", [&] { router_->evt_ConcertStarted.Fire(); }, LayerMask::GetMask({"Concert"})},
      {"group concert end", [&] { router_->evt_GroupConcertEnded.Fire(); }, start},
      {"pig cat", [&] { router_->evt_PigCatFocusStarted.Fire(); }, event},
      {"overview exit", [&] { router_->evt_OverviewExit.Fire(); }, start},
  };
  // No frame runs between firing and checking, so the mask has to change within the event itself.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.fire();
    EXPECT_EQ(uiCamera_->culling_mask(), s.mask);
  }
  // A concert also lifts the camera from the fixture's depth 1 to 2, and its end must bring that
  // back. The tree's expansion works differently: it switches the whole camera off and on.
  router_->evt_ConcertStarted.Fire();
  EXPECT_EQ(uiCamera_->depth(), 2);
  router_->evt_GroupConcertEnded.Fire();
  EXPECT_EQ(uiCamera_->depth(), 1);
  router_->evt_TreeExpandingStarted.Fire();
  EXPECT_FALSE(uiCamera_->enabled());
  router_->evt_TreeExpandingEnded.Fire();
  EXPECT_TRUE(uiCamera_->enabled());
}

// All three handlers write to one list, so a test can check the order in which different events
// arrive and not just that they came.
struct Clicks : TMBSubscriber {
  std::vector<std::string> seen;
  void Sky() { seen.push_back("sky"); }
  void Click(T t) { seen.push_back("click " + std::to_string(static_cast<int>(t))); }
  void Collapse() { seen.push_back("collapse"); }
};

// The menu is put together while its object is inactive and is woken only when both fold buttons,
// the item list and each item's type are filled in. The types are the numbers 0 to 3 in item
// order, so a click on items[1] is recorded as "click 1".
struct MenuFixture : HudTest {
  TMBUIGlobalMenu* menu = nullptr;
  std::vector<SceneObject*> items;
  Clicks clicks;
  void SetUp() override {
    HudTest::SetUp();
    SceneObject* o = Under(root_, "GlobalMenu", {0, 0, 0});
    o->SetActive(false);
    menu = o->AddComponent<TMBUIGlobalMenu>();
    menu->expandButton = Under(o, "Expand", {0, 0, 0});
    menu->collapseButton = Under(o, "Collapse", {0, 0, 0});
    for (int i = 0; i < 4; ++i) {
      SceneObject* item = Under(o, "Item" + std::to_string(i), {0, 0, 0});
      item->AddComponent<TMBUIGlobalMenuButton>()->type = static_cast<T>(i);
      menu->items.push_back(item);
      items.push_back(item);
    }
    // Activation comes after the loop because the menu and its buttons wake here and must find
    // their fields set. The frame at the end lets them start before a test acts on them.
    o->SetActive(true);
    router_->evt_SkyTouched.Register({&clicks, &Clicks::Sky});
    router_->evt_GlobalMenuButtonClick.Register({&clicks, &Clicks::Click});
    router_->evt_CollapseAllGlobalMenu.Register({&clicks, &Clicks::Collapse});
    Frame();
  }
};

TEST_F(MenuFixture, UnfoldsAndFoldsItsButtons) {
  EXPECT_FALSE(menu->expanded());
  EXPECT_TRUE(menu->expandButton->active_self());
  EXPECT_FALSE(menu->collapseButton->active_self());
  for (SceneObject* i : items) EXPECT_FALSE(i->active_self());
  // Expand reports both events and flips expanded() at once; only the movement takes frames. The
  // menu hears its own request to collapse all menus here and must still end up unfolded.
  menu->Expand();
  EXPECT_EQ(clicks.seen, (std::vector<std::string>{"sky", "collapse"}));
  EXPECT_TRUE(menu->expanded());
  EXPECT_TRUE(menu->collapseButton->active_self());
  // The loop gives the movement at most 10 frames of 0.03 s, that is 0.3 s. The check after it
  // fails if the animation is still running then, so a stuck animation cannot hang the test.
  for (int f = 0; f < 10 && menu->animating(); ++f) Frame(0.03);
  EXPECT_FALSE(menu->animating());
  // The last of four travels 400 units up and is opaque at the end.
  EXPECT_NEAR(items[3]->transform().local_position().y, 400, 1e-3);
  EXPECT_NEAR(items[3]->GetComponent<engine::ui::CanvasGroup>()->alpha(), 1, 1e-6);
  EXPECT_TRUE(items[3]->active_self());
  menu->Expand();  // a second unfold does nothing
  EXPECT_EQ(clicks.seen.size(), 2u);
  // Any button folds the menu, closing any world-object menu before the feature reacts.
  items[1]->GetComponent<TMBUIGlobalMenuButton>()->Click();
  EXPECT_EQ(clicks.seen, (std::vector<std::string>{"sky", "collapse", "sky", "click 1"}));
  // The state is folded straight after the click, but the buttons are looked at only once the
  // animation is over, when they must be both inactive and back at height 0.
  EXPECT_FALSE(menu->expanded());
  for (int f = 0; f < 10 && menu->animating(); ++f) Frame(0.03);
  for (SceneObject* i : items) EXPECT_FALSE(i->active_self());
  EXPECT_NEAR(items[3]->transform().local_position().y, 0, 1e-3);
  // Opening a window folds it too.
  menu->Expand();
  router_->evt_WindowOpened.Fire("Options");
  EXPECT_FALSE(menu->expanded());
  // The lookup goes by type: items[2] was given type 2 in SetUp, which is the value of Guest. It
  // must also find the button while the menu is folding.
  EXPECT_EQ(TMBUIGlobalMenuButton::Get(T::Guest), items[2]->GetComponent<TMBUIGlobalMenuButton>());
}

// The slide lasts 0.1 s. Position follows an ease while alpha runs evenly, so at 0.05 s alpha is
// about 0.5 but the part has already passed -100, the middle of its way.
TEST_F(HudTest, AHudPartSlidesAwayAndBackFromWhereverItIs) {
  SceneObject* o = Under(root_, "Bottom", {0, 0, 0});
  auto* d = o->AddComponent<TMBUIGlobalUIDisappear>();
  d->sourcePosition = {0, 0, 0};
  d->targetPosition = {0, -200, 0};
  Frame();
  router_->evt_IdleEnter.Fire();
  Frame(0.05);  // half-way in time
  const float halfWay = o->transform().local_position().y;
  EXPECT_LT(halfWay, -100);  // the ease runs ahead at first
  EXPECT_GT(halfWay, -200);
  EXPECT_NEAR(d->Alpha(), 0.5f, 0.02f);
  router_->evt_IdleExit.Fire();  // back from where it is, with the whole duration
  EXPECT_NEAR(o->transform().local_position().y, halfWay, 1e-3);
  // The way back started with a fresh 0.1 s. After 0.05 s it must still be moving, which it would
  // not be if only the time already spent were played back; 0.11 s in total is past the end.
  Frame(0.05);
  EXPECT_TRUE(d->animating());
  Frame(0.06);
  EXPECT_FALSE(d->animating());
  EXPECT_NEAR(o->transform().local_position().y, 0, 1e-3);
  EXPECT_NEAR(d->Alpha(), 1, 1e-3);
}

TEST_F(HudTest, BadgesMarkWhatIsNew) {
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  auto button = [&](T type) {
    SceneObject* b = Under(root_, "Button", {0, 0, 0});
    b->SetActive(false);  // as a template builds it: the type is set before the button wakes
    b->AddComponent<TMBUIGlobalMenuButton>()->type = type;
    Under(b, "NewBadge", {0, 0, 0})->SetActive(false);
    b->SetActive(true);
    return b;
  };
  SceneObject* mail = button(T::Mail);
  SceneObject* guest = button(T::Guest);
  SceneObject* expand = Under(root_, "Expand", {0, 0, 0});
  Under(expand, "NewBadge", {0, 0, 0})->SetActive(false);
  // The expand button has no menu button component, so it is handed over through the interface
  // binder, before the badge controller is created.
  binder_->myBottomExpandButton = expand;
  auto* badges = rt_->CreateObject("Controller")->AddComponent<TMBControllerUINewBadge>();
  // The badge is the only child of each of these objects, which is why child 0 is enough; adding
  // another child before it would break this helper.
  auto badge = [](SceneObject* o) { return o->GetChild(0)->active_self(); };
  // The count is stored first and the event fired second, because the event carries no number. The
  // expand button sums up the others: its badge is lit with mail alone, goes out when that is
  // read, and is lit again by the guest comments.
  context->mailContainer()->SetUnreadMailCount(1);
  router_->evt_UnreadMailCountUpdated.Fire();
  EXPECT_TRUE(badge(mail));
  EXPECT_FALSE(badge(guest));
  EXPECT_TRUE(badge(expand));
  context->mailContainer()->SetUnreadMailCount(0);
  router_->evt_UnreadMailCountUpdated.Fire();
  EXPECT_FALSE(badge(mail));
  EXPECT_FALSE(badge(expand));
  context->visitorBookContainer()->SetUnReadNewCommentCount(2);
  router_->evt_UnReadCommentCountUpdated.Fire();
  EXPECT_TRUE(badge(guest));
  EXPECT_TRUE(badge(expand));
  EXPECT_TRUE(badges->newBadgeExist);
}

TEST_F(HudTest, ScreenSizesAndScales) {
  struct Case {
    int w, h;
    Vector2 size;
    float rootScale, kilnScale;
  };
  // The 640 x 960 reference always fits inside the result. 1080 x 1920 is narrower, so the width
  // stays 640 and the height becomes 640 * 1920 / 1080 = 1137.78; 1536 x 2048 is wider, so the
  // height stays 960 and the width becomes 960 * 1536 / 2048 = 720. The two scales are written
  // differently but agree: 0.84375 is 960 / 1137.78.
  const std::vector<Case> cases = {
      {1080, 1920, {640, 1137.78f}, 2 / 1137.78f, 0.84375f * 2 / 960},
      {1536, 2048, {720, 960}, 2.0f / 960, 2.0f / 960},
      {640, 960, {640, 960}, 2.0f / 960, 2.0f / 960},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    engine::Application::SetScreenSize(c.w, c.h);
    const Vector2 s = TMBUIRootScale::ScreenSize();
    EXPECT_NEAR(s.x, c.size.x, 0.01f);
    EXPECT_NEAR(s.y, c.size.y, 0.01f);
    SceneObject* a = rt_->CreateObject("A");
    a->AddComponent<TMBUIRootScale>();
    SceneObject* b = rt_->CreateObject("B");
    b->AddComponent<TMBKilnUIRootScale>();
    Frame();
    EXPECT_NEAR(a->transform().local_scale().x, c.rootScale, 1e-6);
    EXPECT_NEAR(b->transform().local_scale().y, c.kilnScale, 1e-6);
    rt_->DestroyImmediate(a);
    rt_->DestroyImmediate(b);
  }
  // On this screen the interface is 720 units wide, and the margin is taken off once in total, not
  // per side: 720 - 40 = 680. The fields are set while the object is inactive, since the size is
  // worked out on activation, without a frame.
  engine::Application::SetScreenSize(1536, 2048);
  engine::ui::RectTransform* rect = engine::ui::RectTransform::Create("Full", nullptr);
  rect->object().SetActive(false);
  auto* full = rect->object().AddComponent<TMBUIFullScreenScale>();
  full->width = true;
  full->marginWidth = 40;
  rect->object().SetActive(true);
  EXPECT_NEAR(rect->size_delta().x, 680, 1e-3);
}

TEST_F(HudTest, BitmapDigitsParseTheirGlyphsAndDrawCentred) {
  const auto glyphs = TMBKilnUIBitmapDigits::ParseGlyphs(
      "info face=\"digits\" size=32\n"
      "char id=49 x=0 y=0 width=10 height=20 xoffset=-1 yoffset=2 xadvance=12\n"
      "char id=50 x=10 y=0 width=12 height=20 xoffset=0 yoffset=0 xadvance=14\n"
      "char id=51 x=-5 y=0 width=12 height=20 xoffset=0 yoffset=0 xadvance=14\n"
      "kerning first=49 second=50 amount=-1\n");
  ASSERT_EQ(glyphs.size(), 2u);  // the line with a negative x is no glyph
  EXPECT_EQ(glyphs.at(u'1').offset.x, -1);
  // Long runs of digits or blanks in a bundle's definition are read, not the end of the stack.
  const std::string fields = "x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n";
  const std::string longId = "char id=" + std::string(200000, '1') + " " + fields;  // too long: no glyph
  const std::string longBlank = "char id=52" + std::string(200000, ' ') + fields;
  EXPECT_EQ(TMBKilnUIBitmapDigits::ParseGlyphs(longId + longBlank).size(), 1u);
  engine::ui::RectTransform* rect = engine::ui::RectTransform::Create("Digits", nullptr);
  auto* digits = rect->object().AddComponent<TMBKilnUIBitmapDigits>();
  auto atlas = std::make_shared<engine::Texture>(64, 32);
  auto definition = std::make_shared<engine::TextAsset>(
      "char id=49 x=0 y=0 width=10 height=20 xoffset=-1 yoffset=2 xadvance=12\n"
      "char id=50 x=10 y=0 width=12 height=20 xoffset=0 yoffset=0 xadvance=14\n");
  // The last argument is the line height, 20, so the line's top lies at 10 above the centre.
  digits->Bind(atlas, definition, 20);
  digits->SetText("123");  // '3' has no glyph: two quads, centred on 12 + 14
  const auto& mesh = digits->mesh();
  // Each quad has four vertices and six indices, starting at the bottom left and going on to the
  // top left. The missing '3' adds neither vertices nor width, otherwise the pen would not start
  // at -13.
  ASSERT_EQ(mesh.vertices().size(), 8u);
  EXPECT_EQ(mesh.indices().size(), 12u);
  EXPECT_NEAR(mesh.vertices()[0].position.x, -13 - 1, 1e-4);  // pen at -26 / 2, then the offset
  EXPECT_NEAR(mesh.vertices()[1].position.y, 10 - 2, 1e-4);   // the line's top less the y offset
  EXPECT_NEAR(mesh.vertices()[4].position.x, -13 + 12, 1e-4);
  // Glyph rows count down from the atlas's top while v counts up, so the bottom edge of a 20 px
  // glyph in a 32 px atlas is at 0.375. Vertex 6 is on the right edge of the '2': 10 + 12 = 22 px
  // of 64.
  EXPECT_NEAR(mesh.vertices()[0].uv0.y, 1 - 20.0f / 32, 1e-5);
  EXPECT_NEAR(mesh.vertices()[6].uv0.x, 22.0f / 64, 1e-5);
}

TEST_F(HudTest, WorldPanelsShareCanvasesAndBob) {
  // Order and camera choice decide which canvas a panel joins, so they are set before the panel
  // wakes.
  auto panel = [&](const char* name, int order, bool ui) {
    SceneObject* o = Under(root_, name, {0, 0, 0});
    o->SetActive(false);
    auto* p = o->AddComponent<TMBKilnUIWorldPanel>();
    p->sortingOrder = order;
    p->useUiCamera = ui;
    o->SetActive(true);
    return p;
  };
  TMBKilnUIWorldPanel* a = panel("A", 5, false);
  TMBKilnUIWorldPanel* b = panel("B", 5, true);
  TMBKilnUIWorldPanel* c = panel("C", 5, false);
  Frame();
  auto canvasOf = [](TMBKilnUIWorldPanel* p) { return p->Group()->object().parent(); };
  EXPECT_EQ(canvasOf(a), canvasOf(c));
  EXPECT_NE(canvasOf(a), canvasOf(b));
  // Both canvases carry the same name, as it holds only the sorting order. Panels with the same
  // order but another camera must still be kept apart, so the name cannot serve as the key.
  EXPECT_EQ(canvasOf(a)->name(), "WorldActorsCanvas5");
  EXPECT_EQ(canvasOf(b)->name(), "WorldActorsCanvas5");
  // A bob of one second each way with a linear curve.
  SceneObject* o = Under(root_, "Bobbing", {0, 0, 0});
  SceneObject* part = Under(o, "Part", {1, 1, 0});
  o->SetActive(false);
  auto* p = o->AddComponent<TMBKilnUIWorldPanel>();
  p->movingPart = part;
  p->movement = {0, 10, 0};
  p->halfPeriod = 1;
  o->SetActive(true);
  // A frame of no length starts the bob without moving it. The movement is added to the part's own
  // position: from y = 1 up to 1 + 10 = 11 after one second, and back to 1 after two.
  Frame(0);
  EXPECT_NEAR(part->transform().local_position().y, 1, 1e-3);
  Frame(1);
  EXPECT_NEAR(part->transform().local_position().y, 11, 1e-3);
  Frame(1);
  EXPECT_NEAR(part->transform().local_position().y, 1, 1e-3);
  EXPECT_TRUE(p->Shown());
  // Hidden while a window is in front.
  TMBKilnUIWorldPanel::windowInFront.Fill([] { return true; });
  Frame();
  EXPECT_FALSE(p->Shown());
  EXPECT_FALSE(p->Group()->object().active_self());
  // The answer is shared by all panels and outlives this test's world, so it is cleared here. The
  // checks above are EXPECTs, which let a failing test still reach this line.
  TMBKilnUIWorldPanel::windowInFront.Clear();
}

TEST_F(HudTest, AViewportAnchorSnapsToWholePixels) {
  engine::Application::SetScreenSize(1081, 1921);
  SceneObject* o = Under(root_, "Anchored", {0, 0, 0});
  auto* anchor = o->AddComponent<TMBKilnUIViewportAnchor>();
  anchor->uiCamera = uiCamera_;
  Frame();
  const Vector3 screen = uiCamera_->WorldToScreenPoint(o->transform().position());
  EXPECT_NEAR(screen.x, 540, 1e-2);  // 540.5 to the even 540
  EXPECT_NEAR(screen.y, 960, 1e-2);  // 960.5 to the even 960
  // Changing the side alone must not move the object: x stays 540 through the next frame and
  // becomes 1081 only after it is switched off and on.
  anchor->side = TMBKilnUIViewportAnchor::Side::TopRight;
  Frame();  // placed once per enabling
  EXPECT_NEAR(uiCamera_->WorldToScreenPoint(o->transform().position()).x, 540, 1e-2);
  o->SetActive(false);
  o->SetActive(true);
  Frame();
  EXPECT_NEAR(uiCamera_->WorldToScreenPoint(o->transform().position()).x, 1081, 1e-2);
}

// On a screen overlay an anchor keeps to the overlay's side: the one it is given, else the one it
// lives on, where no camera's view applies. A template names its side and offsets.
TEST_F(HudTest, AViewportAnchorOnAScreenOverlayKeepsToThatOverlaysSide) {
  engine::Application::SetScreenSize(1080, 2340);
  SceneObject* home = rt_->CreateObject("Home");
  home->AddComponent<engine::ui::Canvas>();
  auto* content = engine::ui::RectTransform::Create("Content", home);
  content->set_size_delta({600, 240});
  auto* anchor = content->object().AddComponent<TMBKilnUIViewportAnchor>();
  ASSERT_TRUE(TMBKilnUIViewportAnchor::SetField(*anchor, "side", "Bottom"));
  ASSERT_TRUE(TMBKilnUIViewportAnchor::SetField(*anchor, "pixelOffset", nlohmann::json::array({0, 10})));
  // A refused value, whether an unknown number or an unknown name, returns false and leaves the
  // side as it was.
  EXPECT_FALSE(TMBKilnUIViewportAnchor::SetField(*anchor, "side", 9));
  EXPECT_FALSE(TMBKilnUIViewportAnchor::SetField(*anchor, "side", "Middle"));
  EXPECT_EQ(anchor->side, TMBKilnUIViewportAnchor::Side::Bottom);
  Frame();
  Frame();
  // Bottom is the middle of the lower edge: 1080 / 2 = 540 across and 0 + 10 up. The content's own
  // size of 600 x 240 does not enter into it.
  EXPECT_NEAR(content->transform().position().x, 540, 1e-2);
  EXPECT_NEAR(content->transform().position().y, 10, 1e-2) << "the overlay it lives on: pixels";

  SceneObject* given = rt_->CreateObject("Given");
  auto* overlay = given->AddComponent<engine::ui::Canvas>();
  overlay->set_scale_factor(2);
  // The content still lives under Home, but the overlay given to it now decides. No switching off
  // and on is needed here. The offset is not multiplied by the overlay's scale of 2: y is 2350,
  // not 2360.
  anchor->side = TMBKilnUIViewportAnchor::Side::TopRight;
  anchor->SetOverlayCanvas(overlay);
  Frame();
  Frame();
  EXPECT_NEAR(content->transform().position().x, 1080, 1e-2);
  EXPECT_NEAR(content->transform().position().y, 2340 + 10, 1e-2)
      << "the pixel offset in the overlay's units";
}

}  // namespace
}  // namespace tmb::hud_test
