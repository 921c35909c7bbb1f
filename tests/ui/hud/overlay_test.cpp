// The overlay layer's finer rules: icons and their tutorial dimming, lighting reset, control tints and
// sprite swaps, presses, group fades, opacity, standalone cameras, catalogue windows and toolkit
// modals; the HUD graphic's kinds of visual and sizes; tabs; world panels on billboards and during the
// room-unlock show.

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/scene_components.h"
#include "engine/media/particles.h"
#include "engine/media/rendering.h"
#include "engine/physics.h"
#include "engine/resources.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/paths.h"
#include "tests/ui/hud/hud_fixture.h"
#include "ui/hud/navigation.h"
#include "ui/hud/world_panels.h"

namespace tmb::hud_test {
namespace {

using engine::SceneObject;
namespace ui = engine::ui;

// Gives each test an overlay with no seam filled for navigations or world panels. Navigations and
// controls are described first and take shape in the next frame, so tests set fields, run Frame
// and only then use buttons, hit areas or labels.
class Overlay : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    TMBSeamRegistry::Clear("TMBKilnUINavigation.");
    TMBSeamRegistry::Clear("TMBKilnUIWorldPanel.");
  }
  void TearDown() override {
    // The fillings capture locals of the test by reference and must not outlive it.
    TMBSeamRegistry::Clear("TMBKilnUINavigation.");
    TMBSeamRegistry::Clear("TMBKilnUIWorldPanel.");
    HudTest::TearDown();
  }
  // A bare navigation at the origin of root_, with no controls or graphics; a test adds what it
  // needs before the first frame.
  TMBKilnUINavigation* Nav(const std::string& name) {
    return Under(root_, name, {0, 0, 0})->AddComponent<TMBKilnUINavigation>();
  }
};

TEST_F(Overlay, TheTutorialRestrictionDimsWhatItDoesNotHighlightAndLightsItAgainAfter) {
  bool restrict = true;
  // Read again on each call, so flipping the local lifts the restriction from the next frame on.
  TMBKilnUINavigation::shouldRestrictHud.Fill([&] { return restrict; });
  // The tutorial lifts what it highlights onto its layer.
  TMBKilnUINavigation::isTutorialHudHighlight.Fill(
      [](const SceneObject* o) { return o->layer() == engine::LayerMask::NameToLayer("UITutorial"); });
  TMBKilnUINavigation* nav = Nav("Bottom");
  nav->isBottomMenu = true;
  SceneObject* plain = Under(&nav->object(), "Plain", {0, 0, 0});
  SceneObject* lifted = Under(&nav->object(), "Lifted", {50, 0, 0});
  lifted->set_layer(engine::LayerMask::NameToLayer("UITutorial"));
  TMBKilnUINavigation::Icon icon;
  icon.source = plain;
  icon.size = {20, 20};
  icon.color = {1, 0.5f, 1, 0.8f};
  nav->icons.push_back(icon);
  auto* dim = TMBKilnUIHudGraphic::AddText(plain, "Dim", 0, 0, 40, 20, 20, "a", 0);
  auto* lit = TMBKilnUIHudGraphic::AddText(lifted, "Lit", 0, 0, 40, 20, 20, "b", 0);
  // The seam above looks at an object's own layer, not its parent's, so the text's object has to
  // be put on the layer as well.
  lit->object().set_layer(lifted->layer());
  // The navigation lights the graphics in this list, so both texts are entered by hand.
  nav->graphics = {dim, lit};
  nav->AddHitControl(plain, 40, 40, nullptr);
  nav->AddHitControl(lifted, 40, 40, nullptr);
  Frame();
  ASSERT_TRUE(nav->Visible());
  // The icon has no sprite: it is not shown, so its colour stays as it was.
  EXPECT_EQ(dim->Lighting(), TMBKilnUINavigation::tutorialHudDim);
  EXPECT_EQ(lit->Lighting(), engine::Color::white());
  // The dimming reaches the label's actual colour and is not just remembered by the graphic.
  EXPECT_NEAR(dim->Label()->color().g, 0.6f, 1e-5);
  EXPECT_NEAR(dim->Label()->color().a, 1.0f, 1e-5);  // alpha unchanged
  // Only tutorial controls take input while the HUD is restricted.
  EXPECT_FALSE(nav->FindControl(plain)->hitImage->raycast_target());
  EXPECT_TRUE(nav->FindControl(lifted)->hitImage->raycast_target());
  // Nothing is rebuilt for this: the next frame restores both the light and the input.
  restrict = false;
  Frame();
  EXPECT_EQ(dim->Lighting(), engine::Color::white());
  EXPECT_TRUE(nav->FindControl(plain)->hitImage->raycast_target());
}

TEST_F(Overlay, AGuideAllowsOnlyItsControlAndItsGraphicsStayLit) {
  TMBKilnUINavigation* nav = Nav("Menu");
  SceneObject* a = Under(&nav->object(), "A", {0, 0, 0});
  SceneObject* b = Under(&nav->object(), "B", {100, 0, 0});
  // A adds 1 and B adds 10, so the total tells whose action ran: 10 means B alone, and 11 means A
  // once more after the guide ends.
  int clicks = 0;
  nav->AddHitControl(a, 40, 40, [&] { ++clicks; });
  nav->AddHitControl(b, 40, 40, [&] { clicks += 10; });
  Frame();
  // Leaves B as the only control the guide accepts.
  nav->RestrictTutorialInput(true, b);
  EXPECT_FALSE(nav->GuideAllows(a));
  EXPECT_TRUE(nav->GuideAllows(b));
  // Presses the button directly, past any ray casting, so the refusal has to come from the click
  // handling itself.
  nav->FindControl(a)->button->Press();
  nav->FindControl(b)->button->Press();
  EXPECT_EQ(clicks, 10);
  nav->RestrictTutorialInput(false, nullptr);
  nav->FindControl(a)->button->Press();
  EXPECT_EQ(clicks, 11);
}

// What a relay on a control's object does: hears the control's click by name.
class ClickEar : public engine::ComponentOf<ClickEar> {
 public:
  // Registers the handler under the name the control sends; without this the message would find no
  // answer here.
  ClickEar() { AnswerMessage("OnClick", &ClickEar::OnClick); }
  std::string TypeName() const override { return "ClickEar"; }
  void OnClick() { heard->push_back(object().name()); }
  // Points to the test's list and must be set before the first click, since the handler uses it
  // unchecked.
  std::vector<std::string>* heard = nullptr;
};

TEST_F(Overlay, AClickReachesTheControlsObjectByNameBeforeItsActionWhenTheControlTakesIt) {
  TMBKilnUINavigation* nav = Nav("Menu");
  SceneObject* a = Under(&nav->object(), "A", {0, 0, 0});
  SceneObject* b = Under(&nav->object(), "B", {100, 0, 0});
  std::vector<std::string> heard;
  // Both ears and the action write into one list, which makes the order between them visible.
  for (SceneObject* o : {a, b}) o->AddComponent<ClickEar>()->heard = &heard;
  nav->AddHitControl(a, 40, 40, [&] { heard.push_back("action"); });
  // B has no action, which shows that the message to its object does not depend on having one.
  nav->AddHitControl(b, 40, 40, nullptr);
  Frame();
  nav->RestrictTutorialInput(true, b);
  nav->FindControl(a)->button->Press();
  EXPECT_TRUE(heard.empty()) << "a control the guide shuts hears nothing";
  nav->RestrictTutorialInput(false, nullptr);
  nav->FindControl(a)->button->Press();
  nav->FindControl(b)->button->Press();
  // For A the message comes before the action. B adds only its name.
  EXPECT_EQ(heard, (std::vector<std::string>{"A", "action", "B"}));
}

// The same relay hears a control's double click: the second of two quick clicks on it, not one after a
// click on another control, nor one long after.
class DoubleClickEar : public engine::ComponentOf<DoubleClickEar> {
 public:
  DoubleClickEar() { AnswerMessage("OnDoubleClick", &DoubleClickEar::OnDoubleClick); }
  std::string TypeName() const override { return "DoubleClickEar"; }
  // The suffix tells a double click from a plain one in the shared list.
  void OnDoubleClick() { heard->push_back(object().name() + " twice"); }
  std::vector<std::string>* heard = nullptr;
};

TEST_F(Overlay, ASecondQuickClickOnAControlAlsoReachesItsObjectAsADoubleClick) {
  TMBKilnUINavigation* nav = Nav("Menu");
  SceneObject* a = Under(&nav->object(), "A", {0, 0, 0});
  SceneObject* b = Under(&nav->object(), "B", {100, 0, 0});
  std::vector<std::string> heard;
  for (SceneObject* o : {a, b}) {
    // Each object gets both ears, so the list shows whether a double click replaces the second
    // click or is added to it.
    o->AddComponent<ClickEar>()->heard = &heard;
    o->AddComponent<DoubleClickEar>()->heard = &heard;
  }
  nav->AddHitControl(a, 40, 40, nullptr);
  nav->AddHitControl(b, 40, 40, nullptr);
  Frame(1);
  // Each press is followed by a short frame, so two presses fall in different frames but close
  // together in time.
  auto press = [&](SceneObject* o) {
    nav->FindControl(o)->button->Press();
    Frame();
  };
  press(a);
  press(a);
  // The second click is still delivered as a click, with the double click after it.
  EXPECT_EQ(heard, (std::vector<std::string>{"A", "A", "A twice"}));
  heard.clear();
  // A full second passes, so the next click on A starts afresh and does not pair with the previous
  // ones.
  Frame(1);
  press(a);
  press(b);
  // Quick enough after the first click on A, but the click on B in between breaks the pair.
  press(a);
  Frame(1);
  // The same control again, but a second later, which is too long. So the four presses give four
  // plain clicks.
  press(a);
  EXPECT_EQ(heard, (std::vector<std::string>{"A", "B", "A", "A"}));
}

TEST_F(Overlay, APressRunsOnThePointerGoingDownWhenTheControlTakesInput) {
  TMBKilnUINavigation* nav = Nav("Menu");
  SceneObject* a = Under(&nav->object(), "A", {0, 0, 0});
  nav->AddHitControl(a, 40, 40, nullptr);
  int presses = 0;
  // The control already exists with no action; the last argument makes the bound action run when
  // the pointer goes down instead of on a click.
  nav->BindAction(
      a, [&] { ++presses; }, true);
  Frame();
  TMBKilnUINavigation::Control* c = nav->FindControl(a);
  ASSERT_TRUE(c->pressHandlerAttached);
  ui::PointerEventData down(ui::EventSystem::Current());
  // The handlers are called directly and no release ever follows, so a count of 1 shows that the
  // action does not wait for one.
  for (auto* h : c->hitArea->object().GetComponents<ui::IPointerDownHandler>()) h->OnPointerDown(down);
  EXPECT_EQ(presses, 1);
  // The same event with the right button must not count.
  down.button = ui::InputButton::kRight;
  for (auto* h : c->hitArea->object().GetComponents<ui::IPointerDownHandler>()) h->OnPointerDown(down);
  EXPECT_EQ(presses, 1);
  // No frame runs before the next press, so the handler has to check the control's state at that
  // moment.
  nav->SetInteractable(a, false);
  down.button = ui::InputButton::kLeft;
  for (auto* h : c->hitArea->object().GetComponents<ui::IPointerDownHandler>()) h->OnPointerDown(down);
  EXPECT_EQ(presses, 1);
}

TEST_F(Overlay, TintsSwapSpritesOrColoursAndFadedSourcesLoseTheirHitAreas) {
  TMBKilnUINavigation* nav = Nav("Menu");
  SceneObject* receiver = Under(root_, "Receiver", {0, 0, 0});
  // The button registers its own graphics with the navigation, unlike the plain control below,
  // whose background is pushed by hand.
  nav->AddMenuButton("Move", 0, 0, nullptr, "이동", "UI/Atlas/TMB_Bot2", "Bot_Icon_Move", receiver, "OnMove");
  SceneObject* plain = Under(&nav->object(), "Plain", {0, 200, 0});
  // Without an atlas and sprite name there is nothing to swap, so this control falls back to
  // tinting by colour.
  auto* plainBg = TMBKilnUIHudGraphic::AddSprite(plain, "Bg", 0, 0, 40, 40, "", "", 0);
  nav->graphics.push_back(plainBg);
  nav->AddHitControl(plain, 40, 40, nullptr);
  // back() is the control added on the line before. Tint and caption are set ahead of the frame
  // that builds the hit area from them.
  nav->controls.back().tint = plainBg->object_ptr();
  nav->controls.back().caption = "글";
  // The group sits on the source object, not on the hit area, so the navigation has to carry its
  // fade over.
  auto* group = plain->AddComponent<ui::CanvasGroup>();
  Frame();
  // The object is found through the message its control sends.
  SceneObject* move = nav->ControlSource("OnMove");
  ASSERT_NE(move, nullptr);
  TMBKilnUINavigation::Control* m = nav->FindControl(move);
  EXPECT_EQ(m->button->transition(), ui::Transition::kSpriteSwap);
  // The swap acts on the background, so the icon and caption do not change with it.
  EXPECT_EQ(m->button->target_graphic(),
            move->FindChild("Background")->GetComponent<TMBKilnUIHudGraphic>()->Image());
  TMBKilnUINavigation::Control* p = nav->FindControl(plain);
  EXPECT_EQ(p->button->transition(), ui::Transition::kColorTint);
  EXPECT_EQ(p->hitArea->object().FindChild("Caption")->GetComponent<ui::Text>()->text(), "글");
  EXPECT_TRUE(p->hitArea->object().active_self());
  // A source that has faded out completely must stop taking presses, so its hit area is switched
  // off in the next frame.
  group->set_alpha(0);
  Frame();
  EXPECT_FALSE(p->hitArea->object().active_self());
  // A menu button's caption is the third graphic, drawn above its background and icon.
  EXPECT_EQ(nav->graphics.size(), 4u);
}

TEST_F(Overlay, OpacityIsClampedAndAppliedOnceTheCanvasExists) {
  TMBKilnUINavigation* nav = Nav("Menu");
  nav->AddHitControl(&nav->object(), 10, 10, nullptr);
  // No frame has run yet, so the value is clamped when it is stored and not when it is applied: -2
  // reads back as 0 at once.
  nav->SetOpacity(-2);
  EXPECT_FLOAT_EQ(nav->Opacity(), 0);
  // Also set ahead of the canvas; the frame creates the canvas and must hand it this value.
  nav->SetOpacity(0.4f);
  Frame();
  auto* fade = nav->CanvasRect()->object().GetComponent<ui::CanvasGroup>();
  ASSERT_NE(fade, nullptr);
  EXPECT_FLOAT_EQ(fade->alpha(), 0.4f);
  // The canvas exists now, so the change takes effect without another frame, cut from 3 to 1.
  nav->SetOpacity(3);
  EXPECT_FLOAT_EQ(fade->alpha(), 1);
}

TEST_F(Overlay, AStandaloneNavigationScalesWithItsCameraAndIgnoresToolkitModals) {
  SceneObject* camObject = rt_->CreateObject("OwnCamera");
  auto* own = camObject->AddComponent<engine::Camera>();
  engine::Application::SetScreenSize(640, 1080);
  TMBKilnUINavigation* nav = Nav("Standalone");
  nav->standaloneCamera = own;
  // The two limits bound the height that the scale is divided by.
  nav->minimumViewportHeight = 720;
  nav->maximumViewportHeight = 960;
  SceneObject* a = Under(&nav->object(), "A", {0, 0, 0});
  nav->AddHitControl(a, 10, 10, nullptr);
  // The same kind of navigation without a camera of its own, so any difference under the modal
  // comes from standaloneCamera.
  TMBKilnUINavigation* normal = Nav("Normal");
  normal->AddHitControl(&normal->object(), 10, 10, nullptr);
  SceneObject* modal = rt_->CreateObject("Modal");
  TMBKilnUI::BeginModal(modal, nullptr);
  Frame();
  // The divisor is the upper limit, 960; the lower one would give 2 / 720.
  EXPECT_NEAR(nav->transform().local_scale().x, 2.0f / 960.0f, 1e-7);
  EXPECT_TRUE(nav->Visible());
  EXPECT_FALSE(nav->BlocksProjectedInput());
  EXPECT_TRUE(normal->Visible());  // shown under a toolkit modal, but no input
  EXPECT_TRUE(normal->BlocksProjectedInput());
  // Ends the shared modal state so that it does not reach the next test.
  TMBKilnUI::EndModal(modal);
}

// Passes for the inventory window by its type name alone, so the catalogue check has to go by that
// name.
struct CatalogueWindowStandIn : engine::ComponentOf<CatalogueWindowStandIn> {
  std::string TypeName() const override { return "TMBUIFSWindowInventory"; }
};

TEST_F(Overlay, CatalogueWindowsKeepTheNavigationsThatAskForIt) {
  SceneObject* window = rt_->CreateObject("Inventory");
  // A full-screen window is open from the first frame, before it counts as a catalogue.
  TMBKilnUINavigation::activeFullScreenWindow.Fill([&] { return window; });
  TMBKilnUINavigation* keeps = Nav("Keeps");
  keeps->keepVisibleInProductionCatalog = true;
  keeps->AddHitControl(&keeps->object(), 10, 10, nullptr);
  TMBKilnUINavigation* hides = Nav("Hides");
  hides->AddHitControl(&hides->object(), 10, 10, nullptr);
  Frame();
  EXPECT_FALSE(keeps->Visible());  // a window that is no catalogue hides both
  // The seam still returns the same window; only the added component turns it into a catalogue,
  // and the next frame has to notice.
  window->AddComponent<CatalogueWindowStandIn>();
  Frame();
  EXPECT_TRUE(keeps->Visible());
  EXPECT_FALSE(hides->Visible());
}

TEST_F(Overlay, CullingMaskAndGetCatRulesHideNavigations) {
  bool getCat = false;
  TMBKilnUINavigation::currentPopupIsGetCat.Fill([&] { return getCat; });
  TMBKilnUINavigation* masked = Nav("Masked");
  // Each navigation carries one flag, so when the mask and the popup change together below, this
  // one answers for the mask and the bottom menu for the popup.
  masked->respectCameraCullingMask = true;
  masked->AddHitControl(&masked->object(), 10, 10, nullptr);
  TMBKilnUINavigation* bottom = Nav("Bottom");
  bottom->isBottomMenu = true;
  bottom->AddHitControl(&bottom->object(), 10, 10, nullptr);
  Frame();
  EXPECT_TRUE(masked->Visible());
  EXPECT_TRUE(bottom->Visible());
  uiCamera_->set_culling_mask(0);
  getCat = true;
  Frame();
  EXPECT_FALSE(masked->Visible());
  EXPECT_FALSE(bottom->Visible());
}

// ---- HUD graphics ----

TEST_F(Overlay, TextGraphicsShrinkAndOutlineByTheirSettings) {
  struct Case {
    int size;
    float minimum;
    float expectMin;
  };
  SceneObject* canvasObject = rt_->CreateObject("Canvas");
  ui::RectTransform* canvas = ui::RectTransform::Of(*canvasObject);
  // With a minimum of 0 the graphic picks its own: 22 for size 40 and 5 for size 8. A minimum
  // above the size is cut to it, so 30 becomes 26, and one below it, such as 12, is used as given.
  for (const Case& c : {Case{40, 0, 22}, Case{8, 0, 5}, Case{26, 30, 26}, Case{40, 12, 12}}) {
    auto* g = TMBKilnUIHudGraphic::AddText(canvasObject, "T", 0, 0, 100, 30, c.size, "x", 0);
    // Set before Bind, which creates the label from these fields.
    g->shrinkText = true;
    g->minimumFontSize = c.minimum;
    g->Bind(canvas);
    EXPECT_FLOAT_EQ(g->Label()->best_fit_min_size(), c.expectMin) << c.size << " " << c.minimum;
    // The upper bound is the font size itself, so fitting can shrink a text but not enlarge it.
    EXPECT_FLOAT_EQ(g->Label()->best_fit_max_size(), static_cast<float>(c.size));
  }
  auto* heavy = TMBKilnUIHudGraphic::AddText(canvasObject, "Heavy", 0, 0, 100, 30, 20, "x", 0);
  heavy->font = ui::Font::Default();
  // The same effect number takes two forms. This text, with a font and no distance set, is
  // outlined through its font material; the one below, with a distance of (1, -1), gets an Outline
  // component.
  heavy->textEffect = 2;
  heavy->textEffectColor = {0, 0, 0, 1};
  heavy->Bind(canvas);
  ASSERT_NE(heavy->Label()->material(), nullptr);
  EXPECT_FLOAT_EQ(heavy->Label()->material()->GetFloat(ui::Font::kOutlineWidth), 0.18f);
  auto* offset = TMBKilnUIHudGraphic::AddText(canvasObject, "Offset", 0, 0, 100, 30, 20, "x", 0);
  offset->textEffect = 2;
  offset->textEffectDistance = {1, -1};
  offset->Bind(canvas);
  ASSERT_NE(offset->Label(), nullptr);
  EXPECT_NE(offset->Label()->object().GetComponent<ui::Outline>(), nullptr);
}

TEST_F(Overlay, SizesIconSourcesTexturesAndBounds) {
  SceneObject* canvasObject = rt_->CreateObject("Canvas");
  ui::RectTransform* canvas = ui::RectTransform::Of(*canvasObject);
  auto* g = TMBKilnUIHudGraphic::AddSprite(canvasObject, "S", 0, 0, 50, 20, "", "", 0);
  g->offset = {10, 4};
  // The offset scales with the width: 100 / 50 = 2, so 10 becomes 20.
  g->SetWidth(100);
  EXPECT_FLOAT_EQ(g->size.x, 100);
  EXPECT_FLOAT_EQ(g->offset.x, 20);
  // A width of 0 leaves no ratio to scale by.
  g->size.x = 0;
  g->SetWidth(30);
  EXPECT_FLOAT_EQ(g->offset.x, 20);  // from a width of 0 the offset stays
  g->size = {50, 20};
  g->spriteName = "Icon";
  g->Bind(canvas);
  // The request is kept and carried out when BindIconSource supplies the sprite, which is why the
  // size changes only then.
  g->UseNativeSize();  // no sprite yet: only the flag
  EXPECT_FLOAT_EQ(g->size.x, 50);
  auto texture = std::make_shared<engine::Texture>(64, 64);
  g->BindIconSource([texture](const std::string& name) {
    // The native size is that of the sprite's rectangle, 32 x 16, not of the 64 x 64 texture.
    // Other names get no sprite.
    return name == "Icon" ? engine::Sprite::Create(texture, engine::Rect(0, 0, 32, 16)) : nullptr;
  });
  EXPECT_FLOAT_EQ(g->size.x, 32);
  EXPECT_FLOAT_EQ(g->size.y, 16);
  // The offset follows the width here too: 20 x 32 / 50 = 12.8.
  EXPECT_FLOAT_EQ(g->offset.x, 20 * 32 / 50.0f);
  auto* raw = TMBKilnUIHudGraphic::AddSprite(canvasObject, "R", 0, 0, 10, 10, "", "", 0);
  raw->graphicType = TMBKilnUIHudGraphic::GraphicType::Texture;
  raw->Bind(canvas);
  // A texture graphic with nothing to draw stays hidden; setting the texture shows it at once,
  // without a frame.
  EXPECT_FALSE(raw->Shown());
  raw->SetTexture(texture);
  EXPECT_TRUE(raw->Shown());
  auto* box = TMBKilnUIHudGraphic::AddSprite(canvasObject, "Box", 5, 0, 10, 4, "", "", 0);
  box->offset = {1, 0};
  // The centre is the graphic's position plus its offset, 5 + 1 = 6, and the size is that of the
  // graphic, 10 x 4.
  const engine::Bounds b = box->GetLocalBounds(canvasObject->transform());
  EXPECT_NEAR(b.center.x, 6, 1e-5);
  EXPECT_NEAR(b.size().x, 10, 1e-5);
  EXPECT_NEAR(b.size().y, 4, 1e-5);
}

TEST_F(Overlay, SelectingATabUnselectsItsGroupWithoutTheirChanges) {
  std::vector<TMBKilnUIHudTab*> tabs;
  std::vector<int> changed(3, 0);
  for (int i = 0; i < 3; ++i) {
    SceneObject* o = Under(root_, "Tab" + std::to_string(i), {0, 0, 0});
    auto* t = o->AddComponent<TMBKilnUIHudTab>();
    t->indicator = Under(o, "Selected", {0, 0, 0});
    t->Changed = [&changed, i] { ++changed[static_cast<size_t>(i)]; };
    tabs.push_back(t);
  }
  // A tab knows its group only through this list, so each gets all the others, after all three
  // have been created.
  for (auto* t : tabs)
    for (auto* o : tabs)
      if (o != t) t->alternatives.push_back(o);
  tabs[0]->SetSelected(true);
  tabs[1]->SetSelected(true);
  EXPECT_FALSE(tabs[0]->Selected());
  EXPECT_TRUE(tabs[1]->Selected());
  EXPECT_FALSE(tabs[0]->indicator->active_self());
  // Tab 0 counts its own selection but not its unselection by tab 1, so the group settles without
  // a chain of callbacks.
  EXPECT_EQ(changed, (std::vector<int>{1, 1, 0}));
  // Toggling a selected tab does nothing until allowToggleOff is set, so a group keeps its
  // selection by default.
  tabs[1]->Toggle();  // no toggling off
  EXPECT_TRUE(tabs[1]->Selected());
  tabs[1]->allowToggleOff = true;
  tabs[1]->Toggle();
  EXPECT_FALSE(tabs[1]->Selected());
}

TEST_F(Overlay, HudEffectsAreFilmedApartAndLeaveNothingBehind) {
  // The effects need resources from the source tree; the root is emptied again on the last line.
  engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
  TMBKilnUINavigation* nav = Nav("Menu");
  auto* g = TMBKilnUIHudGraphic::AddText(&nav->object(), "Label", 0, 0, 100, 30, 20, "x", 0);
  nav->graphics.push_back(g);
  // Left out of nav->graphics on purpose, so the frame gives it no visual.
  auto* loose = TMBKilnUIHudGraphic::AddText(&nav->object(), "Loose", 0, 0, 100, 30, 20, "x", 0);
  Frame();
  auto effect = [&](const char* name) {
    SceneObject* e = Under(root_, name, {0, 0, 0});
    e->AddComponent<engine::ParticleSystem>();
    e->AddComponent<engine::MeshRenderer>();
    return e;
  };
  SceneObject* unbound = effect("Unbound");
  loose->ProjectHudEffect(unbound, 1);  // no visual, no canvas: nothing happens
  EXPECT_EQ(unbound->parent(), root_);
  // The index is static and may have moved in earlier tests, so the check is on its growth by one
  // per capture and not on its value.
  const int before = TMBKilnUIHudGraphic::HudEffectCaptureIndex();
  SceneObject* a = effect("A");
  SceneObject* b = effect("B");
  g->ProjectHudEffect(a, 0.5f);
  g->ProjectHudEffect(b, 0.5f);
  EXPECT_EQ(TMBKilnUIHudGraphic::HudEffectCaptureIndex(), before + 2);
  // The effect has been taken from root_ and hung under a camera of its own.
  ASSERT_NE(a->parent(), root_);
  EXPECT_EQ(a->parent()->name(), "HUD Effect Camera");
  const float da = (a->parent()->transform().position() - uiCamera_->transform().position()).Magnitude();
  const float db = (b->parent()->transform().position() - uiCamera_->transform().position()).Magnitude();
  // The two captures stand at clearly different distances from the interface camera, so effects
  // shown together are kept apart in space.
  EXPECT_GT(std::fabs(da - db), 1.0f);
  EXPECT_EQ(a->GetComponent<engine::MeshRenderer>()->shared_material()->shader()->shader_name(),
            TMBKilnUIHudGraphic::HudEffectShader);
  EXPECT_NE(nav->CanvasRect()->object().FindChild("HUD Effect"), nullptr);
  // The raw pointer says nothing about whether the object still exists; this reference turns false
  // once it is destroyed.
  engine::ObjectRef<SceneObject> aRef(a);
  // Enough frames to outlast both half-second effects, after which the object and its picture on
  // the canvas must be gone.
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_FALSE(aRef);
  EXPECT_EQ(nav->CanvasRect()->object().FindChild("HUD Effect"), nullptr);
  engine::Resources::SetRoot({});
}

// ---- world panels ----

TEST_F(Overlay, ABillboardPanelStaysUnderAToolkitModalAndTheUnlockShowHidesForeignLayers) {
  bool unlocking = false;
  TMBKilnUIWorldPanel::currentPopupIsUnlockRoom.Fill([&] { return unlocking; });
  // Makes two panels that differ only in having a billboard, attached before the first frame.
  auto make = [&](const char* name, bool billboard) {
    SceneObject* o = rt_->CreateObject(name);
    auto* panel = o->AddComponent<TMBKilnUIWorldPanel>();
    panel->AddGraphic(TMBKilnUIHudGraphic::AddText(o, "Digits", 0, 0, 40, 20, 20, "7", 0));
    if (billboard) panel->billboardProjection = o->AddComponent<TMBBillboard>();
    return panel;
  };
  TMBKilnUIWorldPanel* onBillboard = make("OnBillboard", true);
  TMBKilnUIWorldPanel* plain = make("Plain", false);
  Frame();
  EXPECT_TRUE(onBillboard->Shown());
  EXPECT_TRUE(plain->Shown());
  SceneObject* modal = rt_->CreateObject("Modal");
  TMBKilnUI::BeginModal(modal, nullptr);
  Frame();
  // The toolkit modal hides the plain panel, while the one projected through a billboard stays.
  EXPECT_TRUE(onBillboard->Shown());
  EXPECT_FALSE(plain->Shown());
  TMBKilnUI::EndModal(modal);
  Frame(), Frame();
  EXPECT_TRUE(plain->Shown());
  // The room-unlock show: a layer that neither the main nor the interface camera draws is hidden.
  unlocking = true;
  // The main camera still draws the panel's layer, so the show by itself does not hide it.
  Frame();
  EXPECT_TRUE(plain->Shown());
  // Drawn by another camera only: shown, except during the show.
  rt_->CreateObject("OtherCamera")->AddComponent<engine::Camera>()->set_depth(-5);
  // From here the main camera draws the interface layer alone, which leaves the panel's layer to
  // the camera added above.
  mainCamera_->set_culling_mask(engine::LayerMask::Bit(engine::LayerMask::kUI));
  unlocking = false;
  Frame();
  EXPECT_TRUE(plain->Shown());
  // Nothing but the flag differs from the check before, so hiding the panel is the show's doing.
  unlocking = true;
  Frame();
  EXPECT_FALSE(plain->Shown());
}

}  // namespace
}  // namespace tmb::hud_test
