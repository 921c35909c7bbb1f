/*
 * Checks how the input controller shares touches and mouse input between interface, world objects
 * and camera. The fixture sets up one target of each kind: a cat before the main camera, a button
 * before a second camera, and a panel on an overlay canvas. Most tests set the simulated input,
 * run a frame and read the events the router delivered; the routing table calls CheckPointer
 * directly instead. Static seams answer for the tutorial and other interface parts, so they are
 * cleared between tests and between table cases. Points are in pixels on a 640 by 960 screen,
 * counted from the bottom left.
 */
#include "world/scene/input_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/options.h"
#include "core/state_machine.h"
#include "engine/application.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/world/world_fixture.h"

namespace tmb {
namespace {

using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;

// An entry with a null object means the event fired with nothing to report under the point. That
// differs from no entry at all, where the touch was kept from listeners, and the tests tell the
// two apart.
struct TouchLog : TMBSubscriber {
  std::vector<std::pair<engine::SceneObject*, TouchPhase>> got;
  void On(engine::SceneObject* o, TouchPhase p) { got.push_back({o, p}); }
};
struct InputCounter : TMBSubscriber {
  int n = 0;
  void On() { ++n; }
};

// Marks an interface panel whose touches stay with the interface.
class FakeApplianceInfoPanel : public engine::ComponentOf<FakeApplianceInfoPanel> {
 public:
  // Nothing else about this component resembles the real panel, so the type name is what the
  // controller can know it by.
  std::string TypeName() const override { return TMBControllerInput::kApplianceInfoPanel; }
};

// Counts the clicks its object hears by name.
class ClickCount : public engine::ComponentOf<ClickCount> {
 public:
  // The handlers are bound to message names, so a count rises only when the object is sent exactly
  // that name.
  ClickCount() {
    AnswerMessage("OnClick", &ClickCount::OnClick);
    AnswerMessage("OnDoubleClick", &ClickCount::OnDoubleClick);
  }
  std::string TypeName() const override { return "ClickCount"; }
  void OnClick() { ++n; }
  void OnDoubleClick() { ++doubles; }
  int n = 0, doubles = 0;
};

class InputTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // The size comes first because the pixel points below depend on it. The Android platform makes
    // the controller read touches; the mouse fixture changes this afterwards.
    engine::Application::SetScreenSize(640, 960);
    engine::Application::SetPlatform(engine::Platform::kAndroid);
    engine::Input::Reset();
    TMBSeamRegistry::Clear("TMBControllerInput.");

    // The world: a cat in front of the main camera.
    cameraController_->_recalculateSceneRange(6);
    // The size is half the view's height, so 960 pixels show 8.8 units, about 109 pixels a unit.
    // Seen from y 10, the cat at y 11 lies near (320, 589) and covers some 55 pixels to each side.
    camera_->set_orthographic_size(4.4f);
    cameraController_->SetPosition({0, 10, 50});
    cat_ = Box("Cat", {0, 11, 60}, {1, 1, 1}, "Default");

    // The world-space interface: its own camera far to the side, drawing only its layer.
    engine::SceneObject* uiCamObj = rt_->CreateObject("UICamera");
    uiCamObj->transform().set_position({100, 0, 0});
    uiCamera_ = uiCamObj->AddComponent<engine::Camera>();
    uiCamera_->set_orthographic(true);
    // Here 960 pixels show 10 units, 96 pixels a unit. The button stands 2 right and 3 up from the
    // camera, so its middle is at (512, 768).
    uiCamera_->set_orthographic_size(5);
    // The mask and the distance keep the two apart: this camera does not see the cat, and the
    // button is far outside the main camera's view.
    uiCamera_->set_culling_mask(engine::LayerMask::Bit(engine::LayerMask::NameToLayer("InGameUI")));
    button_ = Box("Button", {102, 3, 10}, {1, 1, 1}, "InGameUI");

    // An overlay canvas holding the appliance info panel at the bottom of the screen.
    engine::ui::EnsureEventSystem(*rt_);
    engine::ui::CanvasSetup canvas = engine::ui::CreateCanvas(*rt_, "Canvas");
    canvas.canvas->UpdateCanvas();
    engine::ui::RectTransform* panel = engine::ui::RectTransform::Create("Panel", &canvas.rect->object());
    // Measured from the middle of the screen, this puts the panel's centre at (320, 100), covering
    // x 220 to 420 and y 20 to 180. The label covers x 270 to 370 of it, so kPanelPoint at x 240
    // misses the label.
    panel->set_anchored_position({0, -380});
    panel->set_size_delta({200, 160});
    panel->object().AddComponent<engine::ui::Image>();
    panel->object().AddComponent<FakeApplianceInfoPanel>();
    engine::ui::RectTransform* label = engine::ui::RectTransform::Create("Label", &panel->object());
    label->set_size_delta({100, 40});
    label->object().AddComponent<engine::ui::Image>();

    engine::SceneObject* inputObj = rt_->CreateObject("Input");
    input_ = inputObj->AddComponent<TMBControllerInput>();
    input_->uiCamera = uiCamera_;
    router_->evt_GameObjectTouched.Register({&log_, &TouchLog::On});
    router_->evt_CameraZoomStarted.Register({&zooms_, &InputCounter::On});
    router_->evt_CameraDragFinished.Register({&dragEnds_, &InputCounter::On});
    // The first frame lets the new component run once; whatever it reports is dropped so that
    // tests start with an empty log.
    Frame();
    log_.got.clear();
  }
  void TearDown() override {
    // The router points at members of this fixture, so they are taken out before the fixture goes.
    router_->evt_GameObjectTouched.UnRegister({&log_, &TouchLog::On});
    router_->evt_CameraZoomStarted.UnRegister({&zooms_, &InputCounter::On});
    router_->evt_CameraDragFinished.UnRegister({&dragEnds_, &InputCounter::On});
    TMBSeamRegistry::Clear("TMBControllerInput.");
    engine::Input::Reset();
    WorldTest::TearDown();
  }

  // Makes an object that can be hit but not seen: a collider alone is enough for the raycasts, and
  // the layer decides which camera's ray may find it.
  engine::SceneObject* Box(const std::string& name, Vector3 at, Vector3 size, const char* layer) {
    engine::SceneObject* o = rt_->CreateObject(name);
    o->transform().set_position(at);
    o->set_layer(engine::LayerMask::NameToLayer(layer));
    o->AddComponent<engine::BoxCollider>()->set_size(size);
    return o;
  }
  void Frame() { rt_->StepFor(0.02); }
  // Projects with the camera as it stands at the call. A point kept from before a camera move no
  // longer lies on the object.
  Vector2 OnScreen(const engine::SceneObject* o, const engine::Camera* cam) const {
    const Vector3 s = cam->WorldToScreenPoint(o->transform().position());
    return {s.x, s.y};
  }
  Vector2 CatPoint() const { return OnScreen(cat_, camera_); }
  Vector2 ButtonPoint() const { return OnScreen(button_, uiCamera_); }
  static constexpr Vector2 kPanelPoint{240, 100};  // inside the panel, off its label
  static constexpr Vector2 kSkyPoint{600, 900};

  engine::SceneObject* cat_ = nullptr;
  engine::SceneObject* button_ = nullptr;
  engine::Camera* uiCamera_ = nullptr;
  TMBControllerInput* input_ = nullptr;
  TouchLog log_;
  InputCounter zooms_, dragEnds_;
};

// Each row names a point and the seams filled for it, then the expected result, event and pointer
// ownership. Rows that fill several seams fix the order in which the controller asks them.
TEST_F(InputTest, RoutingTable) {
  engine::SceneObject* listTarget = rt_->CreateObject("InventorySlot");
  engine::SceneObject* navTarget = rt_->CreateObject("NavButton");
  engine::SceneObject* tutorialTarget = rt_->CreateObject("TutorialHand");
  auto tutorial = [] { TMBControllerInput::tutorialExists.Fill([] { return true; }); };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    Vector2 point;
    TouchResult result;
    // With 0 here the row's object is not compared, since there is no event to hold one.
    int events;  // evt_GameObjectTouched fired
    engine::SceneObject* object;
    bool owned;  // the pointer stays with the interface
  };
  const Case cases[] = {
      {"empty sky", [] {}, kSkyPoint, TouchResult::None, 1, nullptr, false},
      {"cat", [] {}, CatPoint(), TouchResult::World, 1, cat_, false},
      {"world-space button", [] {}, ButtonPoint(), TouchResult::UI, 1, button_, false},
      {"navigation target before the world",
       [&] { TMBControllerInput::navigationTarget.Fill([&](Vector3) { return navTarget; }); }, CatPoint(),
       TouchResult::UI, 1, navTarget, false},
      {"inventory list before navigation",
       [&] {
         // Both seams offer a target for the same point, so the result shows which is asked first.
         TMBControllerInput::navigationTarget.Fill([&](Vector3) { return navTarget; });
         TMBControllerInput::deploymentInventoryTarget.Fill([&](Vector3) { return listTarget; });
       },
       CatPoint(), TouchResult::UI, 1, listTarget, false},
      {"target seam with nothing under the point",
       [&] {
         // A filled seam that returns null does not end the search; the touch goes on to the cat.
         TMBControllerInput::notifyIconsTarget.Fill([](Vector3) -> engine::SceneObject* { return nullptr; });
       },
       CatPoint(), TouchResult::World, 1, cat_, false},
      {"overview hits no world object",
       [&] { cameraController_->SetModeImmediate(TMBControllerCamera::Modes::OverView); }, CatPoint(),
       TouchResult::None, 1, nullptr, false},
      {"tutorial furniture guide swallows the touch",
       [&] {
         // The guide seams count only while a tutorial exists, as the row without one shows
         // further down.
         tutorial();
         TMBControllerInput::isCatFurnitureDeploymentGuide.Fill([] { return true; });
       },
       CatPoint(), TouchResult::UI, 0, nullptr, false},
      {"tutorial furniture dialogue step reports an empty touch",
       [&] {
         tutorial();
         TMBControllerInput::isCatFurnitureDeploymentGuide.Fill([] { return true; });
         // This one answer turns the swallowed touch of the row above into an event with a null
         // object.
         TMBControllerInput::isCatFurnitureDialogueStep.Fill([] { return true; });
       },
       CatPoint(), TouchResult::UI, 1, nullptr, false},
      {"guide questions without a tutorial are not asked",
       [&] { TMBControllerInput::isCatFurnitureDeploymentGuide.Fill([] { return true; }); }, CatPoint(),
       TouchResult::World, 1, cat_, false},
      {"interior shop dialogue takes the pointer",
       [&] {
         tutorial();
         TMBControllerInput::isInteriorShopIntroDialogue.Fill([] { return true; });
       },
       CatPoint(), TouchResult::UI, 1, nullptr, true},
      {"tutorial world target wins over physics",
       [&] {
         tutorial();
         TMBControllerInput::tutorialRaycastWorldInputTarget.Fill(
             [&](const engine::Ray&, float, engine::RaycastHit* hit) {
               // Physics would find the cat at this point. The event names the object that owns
               // the collider written into the hit, so the collider goes on tutorialTarget.
               hit->collider = tutorialTarget->AddComponent<engine::BoxCollider>();
               return true;
             });
       },
       CatPoint(), TouchResult::World, 1, tutorialTarget, false},
      {"appliance info panel takes the pointer", [] {}, kPanelPoint, TouchResult::UI, 0, nullptr, true},
      {"a child of the panel counts as the panel", [] {}, Vector2{320, 100}, TouchResult::UI, 0, nullptr,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMBSeamRegistry::Clear("TMBControllerInput.");
    // The overview row leaves the camera in that mode, where world objects are not hit.
    if (cameraController_->Mode() != TMBControllerCamera::Modes::Play)
      cameraController_->SetModeImmediate(TMBControllerCamera::Modes::Play);
    // The rows' points were computed once, when the table was built, so the camera has to stand
    // where it stood then.
    camera_->set_orthographic_size(4.4f);
    cameraController_->SetPosition({0, 10, 50});
    // No finger is lifted in this test, so the pointer a row gave to the interface has to be
    // released by hand.
    input_->uiOwnedPointers.clear();
    log_.got.clear();
    c.arrange();
    const TouchResult r = input_->CheckPointer({c.point.x, c.point.y, 0}, TouchPhase::kBegan, 3);
    EXPECT_EQ(r, c.result);
    // Stops the test on a mismatch, because the entry is read by index just below.
    ASSERT_EQ(static_cast<int>(log_.got.size()), c.events);
    if (c.events) {
      EXPECT_EQ(log_.got[0].first, c.object);
      EXPECT_EQ(log_.got[0].second, TouchPhase::kBegan);
    }
    EXPECT_EQ(input_->uiOwnedPointers.contains(3), c.owned);
  }
}

// A finger that goes down and comes up on the same collider clicks it, when its object hears clicks:
// in the world or on the world-space interface; a finger let go elsewhere, one that came onto it from
// elsewhere, or one the device took back clicks nothing.
TEST_F(InputTest, AFingerDownAndUpOnAColliderThatHearsClicksClicksIt) {
  struct Case {
    const char* name;
    engine::SceneObject* target;
    bool hears;
    Vector2 down, up;
    bool cancelled;
    int clicks;
  };
  const Case cases[] = {
      {"a tap on the world object", cat_, true, CatPoint(), CatPoint(), false, 1},
      {"a tap on the world-space button", button_, true, ButtonPoint(), ButtonPoint(), false, 1},
      {"a collider that does not hear clicks", cat_, false, CatPoint(), CatPoint(), false, 0},
      {"let go in the sky", cat_, true, CatPoint(), kSkyPoint, false, 0},
      {"down in the sky, up on it", cat_, true, kSkyPoint, CatPoint(), false, 0},
      {"taken back by the device", button_, true, ButtonPoint(), ButtonPoint(), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMBSeamRegistry::Clear("TMBControllerInput.");
    // Drops the finger of the row before. The frame that follows lets the controller see that no
    // finger is down.
    engine::Input::Reset();
    // A finger that slides to or from the sky can drag the camera, and the rows' points hold only
    // for this position.
    cameraController_->SetPosition({0, 10, 50});
    Frame();
    auto* count = c.target->AddComponent<ClickCount>();
    engine::SceneObject* target = c.target;
    const bool hears = c.hears;
    // The seam answers for this row's target alone, so a row with hears false leaves no object
    // that hears clicks.
    TMBControllerInput::hearsClicks.Fill([=](const engine::SceneObject* o) { return hears && o == target; });
    // Down, move and lift each get a frame of their own. In the tap rows the move goes to the same
    // point and must not spoil the click.
    engine::Input::TouchBegin(4, c.down);
    Frame();
    engine::Input::TouchMove(4, c.up);
    Frame();
    if (c.cancelled)
      engine::Input::TouchCancel(4);
    else
      engine::Input::TouchEnd(4);
    Frame();
    EXPECT_EQ(count->n, c.clicks);
    // The counter goes before the next row, which may add a new one to the same object; the frame
    // gives the removal time to happen.
    engine::Destroy(count);
    Frame();
  }
}

// Two quick taps on a collider that hears clicks click it twice and double-click it once; a tap long
// after, or a tap on another collider between, makes no double click.
TEST_F(InputTest, ASecondQuickTapOnAColliderThatHearsClicksAlsoDoubleClicksIt) {
  auto* cat = cat_->AddComponent<ClickCount>();
  auto* button = button_->AddComponent<ClickCount>();
  TMBControllerInput::hearsClicks.Fill(
      [&](const engine::SceneObject* o) { return o == cat_ || o == button_; });
  // A tap takes two frames, so taps made one after the other begin 0.04 s apart.
  auto tap = [&](Vector2 at) {
    engine::Input::TouchBegin(4, at);
    Frame();
    engine::Input::TouchEnd(4);
    Frame();
  };
  rt_->StepFor(1);
  tap(CatPoint());
  tap(CatPoint());
  EXPECT_EQ(cat->n, 2);
  EXPECT_EQ(cat->doubles, 1);
  // A second of quiet separates the groups, so the last tap of one does not pair with the first
  // tap of the next.
  rt_->StepFor(1);
  tap(CatPoint());
  rt_->StepFor(1);
  tap(CatPoint());
  EXPECT_EQ(cat->n, 4);
  EXPECT_EQ(cat->doubles, 1) << "taps a second apart";
  rt_->StepFor(1);
  // The cat's two taps begin only 0.08 s apart here, so it is the button's tap, not the time, that
  // prevents a second double click.
  tap(CatPoint());
  tap(ButtonPoint());
  tap(CatPoint());
  EXPECT_EQ(cat->n, 6);
  EXPECT_EQ(button->n, 1);
  EXPECT_EQ(cat->doubles + button->doubles, 1) << "a tap on the button between breaks the cat's pair";
}

// Where the finger goes down decides who has it for the whole gesture. It starts on the panel and
// then leaves it, first to (320, 300), above the panel's top edge at 180, then onto the cat, and
// still neither world nor camera hears of it.
TEST_F(InputTest, APanelTouchNeverReachesTheWorldOrTheCamera) {
  const Vector3 start = cameraController_->transform().position();
  engine::Input::TouchBegin(0, kPanelPoint);
  Frame();
  engine::Input::TouchMove(0, {320, 300});
  Frame();
  engine::Input::TouchMove(0, CatPoint());
  Frame();
  EXPECT_TRUE(log_.got.empty());
  EXPECT_EQ(cameraController_->transform().position(), start);
  EXPECT_FALSE(cameraController_->IsDragging());
  engine::Input::TouchEnd(0);
  Frame();
  EXPECT_TRUE(log_.got.empty());
  // Ownership ends with the lift; if it stayed, the next touch with this finger id would be lost
  // to the world.
  EXPECT_FALSE(input_->uiOwnedPointers.contains(0));
  // The next gesture of the same finger is the world's again.
  engine::Input::TouchBegin(0, CatPoint());
  Frame();
  ASSERT_EQ(log_.got.size(), 1u);
  EXPECT_EQ(log_.got[0].first, cat_);
}

TEST_F(InputTest, TwoFingersWithOneOnTheInterfaceDoNotZoom) {
  // Spreads the fingers by 20 pixels a side in each of three frames, so the first pair goes from
  // 360 to 480 pixels apart.
  auto pinch = [&](Vector2 a, Vector2 b) {
    engine::Input::TouchBegin(0, a);
    engine::Input::TouchBegin(1, b);
    Frame();
    for (int i = 1; i <= 3; ++i) {
      engine::Input::TouchMove(0, {a.x - 20.0f * i, a.y});
      engine::Input::TouchMove(1, {b.x + 20.0f * i, b.y});
      Frame();
    }
  };
  pinch({200, 900}, {560, 900});  // both on empty sky
  // Shows that this gesture does zoom, which gives the zero at the end its meaning.
  EXPECT_GT(zooms_.n, 0);
  engine::Input::TouchEnd(0);
  engine::Input::TouchEnd(1);
  Frame();
  engine::Input::Reset();
  Frame();
  zooms_.n = 0;
  // The second finger moves from x 240 to 300 and so stays on the panel throughout.
  pinch({200, 900}, kPanelPoint);
  EXPECT_EQ(zooms_.n, 0);
}

TEST_F(InputTest, TheFrameAFingerLiftsReachesTheCamera) {
  // Drag the world, slide onto a world-space button, lift there.
  engine::Input::TouchBegin(0, {300, 500});
  Frame();
  engine::Input::TouchMove(0, {300, 560});
  Frame();
  engine::Input::TouchMove(0, {300, 620});
  Frame();
  ASSERT_TRUE(cameraController_->IsDragging());
  const Vector3 held = cameraController_->transform().position();
  // Sliding onto the button stops the camera but does not end the drag; only the lift does. If
  // that lift went to the interface alone, the camera would go on believing it was dragged.
  engine::Input::TouchMove(0, ButtonPoint());
  Frame();
  EXPECT_EQ(cameraController_->transform().position(), held);  // the interface has the finger now
  EXPECT_EQ(dragEnds_.n, 0);
  engine::Input::TouchEnd(0);
  Frame();
  EXPECT_EQ(dragEnds_.n, 1);
  EXPECT_FALSE(cameraController_->IsDragging());
}

TEST_F(InputTest, WhileTheCameraDragsWorldObjectsGetNoTouch) {
  // The finger starts 200 pixels below the cat and stops 100 below, outside its collider, so the
  // drag belongs to the camera from the start.
  engine::Input::TouchBegin(0, {CatPoint().x, CatPoint().y - 200});
  Frame();
  engine::Input::TouchMove(0, {CatPoint().x, CatPoint().y - 100});
  Frame();
  ASSERT_TRUE(cameraController_->IsDragging());
  log_.got.clear();
  // CatPoint is worked out again with the moved camera, so the point really lies on the cat. The
  // event still fires, but without an object.
  input_->CheckPointer({CatPoint().x, CatPoint().y, 0}, TouchPhase::kMoved, 0);
  ASSERT_EQ(log_.got.size(), 1u);
  EXPECT_EQ(log_.got[0].first, nullptr);
}

// Two separate reasons to block are tried in turn: the general seam, then a tutorial step. The
// seams are cleared between them so that each is seen to work alone.
TEST_F(InputTest, BlockedFramesFireNothing) {
  TMBControllerInput::blocksInput.Fill([] { return true; });
  engine::Input::TouchBegin(0, CatPoint());
  Frame();
  EXPECT_TRUE(log_.got.empty());
  TMBSeamRegistry::Clear("TMBControllerInput.");
  TMBControllerInput::tutorialExists.Fill([] { return true; });
  TMBControllerInput::isCatHobbyMenuActionStep.Fill([] { return true; });
  engine::Input::TouchMove(0, CatPoint());
  Frame();
  EXPECT_TRUE(log_.got.empty());
  TMBSeamRegistry::Clear("TMBControllerInput.");
  engine::Input::TouchEnd(0);
  Frame();
  // The touch's beginning is not sent late: listeners get an end with no begin before it.
  ASSERT_EQ(log_.got.size(), 1u);
  EXPECT_EQ(log_.got[0].second, TouchPhase::kEnded);
}

class MouseInputTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // This has to follow the base SetUp, which chooses Android and creates the controller that is
    // switched to the mouse here.
    engine::Application::SetPlatform(engine::Platform::kLinuxEditor);
    input_->SetUseMouse(true);
  }
};

// The same turn of the wheel is made over the button and over the sky. Over the button it is
// reported as a stationary touch and the camera is left alone; over the sky it zooms once.
TEST_F(MouseInputTest, WheelOverTheInterfaceDoesNotZoom) {
  engine::Input::MouseMove(ButtonPoint());
  engine::Input::Scroll(1);
  Frame();
  EXPECT_EQ(zooms_.n, 0);
  ASSERT_EQ(log_.got.size(), 1u);
  EXPECT_EQ(log_.got[0].first, button_);
  EXPECT_EQ(log_.got[0].second, TouchPhase::kStationary);
  engine::Input::MouseMove(kSkyPoint);
  engine::Input::Scroll(1);
  Frame();
  EXPECT_EQ(zooms_.n, 1);
}

// The mouse counterpart of the lifted finger: the drag lasts while the pointer is over the button,
// and the release both ends it and reaches the button as the last event.
TEST_F(MouseInputTest, ReleasingOverTheInterfaceReachesTheCamera) {
  engine::Input::MouseMove({300, 500});
  engine::Input::MouseDown(0);
  Frame();
  engine::Input::MouseMove({300, 560});
  Frame();
  engine::Input::MouseMove({300, 620});
  Frame();
  ASSERT_TRUE(cameraController_->IsDragging());
  engine::Input::MouseMove(ButtonPoint());
  Frame();
  EXPECT_TRUE(cameraController_->IsDragging());
  engine::Input::MouseUp(0);
  Frame();
  EXPECT_EQ(dragEnds_.n, 1);
  ASSERT_FALSE(log_.got.empty());
  EXPECT_EQ(log_.got.front().second, TouchPhase::kBegan);
  EXPECT_EQ(log_.got.back().first, button_);
  EXPECT_EQ(log_.got.back().second, TouchPhase::kEnded);
}

// Resting on the cat without a button or the wheel is no touch, so hovering fires no event.
TEST_F(MouseInputTest, AnIdleMouseFiresNothing) {
  engine::Input::MouseMove(CatPoint());
  Frame();
  Frame();
  EXPECT_TRUE(log_.got.empty());
}

}  // namespace
}  // namespace tmb
