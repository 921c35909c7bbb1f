// The tutorial's pointer and talk box on their own: the pointer lands on a target wherever that
// target is drawn, the talk box moves onto its overlay once and back to exactly where it was, a run
// of a cat's pages goes to the cat in one go, and the hand bobs on unscaled time.

#include "features/quests/tutorial_view.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/subscriptions.h"
#include "engine/camera.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "features/quests/quest_collection.h"
#include "tests/paths.h"
#include "ui/hud/world_panels.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/tutorial_arrow.h"
#include "ui/windows/window_components.h"

namespace tmb {
namespace {

namespace ui = engine::ui;
using engine::SceneObject;
using engine::Vector3;

// Puts the tutorial's pointer, hand and talk box into a bare runtime and checks them by what they
// leave behind: positions, parents, page text and the lines sent to the cat. SetUp renews the
// binder and registers the components before a test instantiates the talk box template from the
// app's resources. The pointer tests build their own cameras and compare places through them. The
// paging test also listens on the router, since a cat's pages leave the box as an event.
class TutorialView : public ::testing::Test {
 protected:
  void SetUp() override {
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBKilnUI::ResetForTesting();
    ASSERT_NE(TMBGlobalBinder::instance(), nullptr);
    RegisterWindowComponents();
    RegisterTutorialViewComponents();
    // The talk box template is read from the source tree's resources. TearDown sets the root back
    // to an empty path, so this setting does not reach later tests.
    engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
  }
  void TearDown() override {
    engine::Resources::SetRoot({});
    TMBGlobalBinder::ResetSingletonForTesting();
  }
  // The talk box from its template.
  TMBUITutorialViewLoader* TalkBox() {
    // The result is null when the template cannot be instantiated or its root object has no
    // loader, so callers assert on it before use.
    SceneObject* o = engine::ObjectTemplate::Instantiate("Prefabs/UI/Tutorial/TMBUITutorialViewDesc");
    return o ? o->GetComponent<TMBUITutorialViewLoader>() : nullptr;
  }

  // The clip range of 0.1 to 100 takes in what the tests place: the pointer starts 7 in front of
  // the interface camera and the farm stands 18 in front of the main one.
  engine::Camera* MakeCamera(const std::string& name, Vector3 at, bool orthographic) {
    SceneObject* o = rt.CreateObject(name);
    o->transform().set_position(at);
    auto* camera = o->AddComponent<engine::Camera>();
    camera->set_orthographic(orthographic);
    camera->set_orthographic_size(5);
    camera->set_near_clip_plane(0.1f);
    camera->set_far_clip_plane(100);
    return camera;
  }

  // Built with the fixture, before SetUp, and destroyed with it, after TearDown.
  engine::Runtime rt;
};

// Compares the axes one by one within 0.001, so a failure shows which axis is off and what names
// the case it belongs to.
void ExpectNear(Vector3 a, Vector3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

TEST_F(TutorialView, ThePointerLandsOnItsTargetWhereverTheTargetIsDrawn) {
  engine::Camera* uiCamera = MakeCamera("UICamera", {0, 0, -10}, true);
  engine::Camera* main = MakeCamera("Main", {20, 5, -30}, false);
  // Follow is handed only the interface camera. The world-object case below relies on this tag to
  // mark the other camera as the main one.
  main->object().set_tag("MainCamera");
  SceneObject* pointer = rt.CreateObject("Pointer");
  const float depth = 7;
  // The interface camera stands at z -10, so z -3 puts the pointer exactly 7 in front of it.
  pointer->transform().set_position({0, 0, depth - 10});

  // On a screen overlay the target's world place is a screen point: the pointer goes under that
  // point at its own depth in the interface camera.
  SceneObject* overlay = rt.CreateObject("Overlay");
  overlay->AddComponent<ui::Canvas>()->set_render_mode(ui::RenderMode::kScreenSpaceOverlay);
  SceneObject* control = rt.CreateObject("Control", overlay);
  control->transform().set_position({120, 200, 0});
  // The flag is false, yet the target is not treated as a world object, because it sits under an
  // overlay canvas. The offset counts in screen units here: y 200 + 10 gives 210.
  TMBKilnUITutorialArrow::Follow(pointer->transform(), control, uiCamera, false, {0, 10, 0});
  const Vector3 screen = uiCamera->WorldToScreenPoint(pointer->transform().position());
  ExpectNear(screen, {120, 210, depth}, "overlay");

  // Drawn by the interface camera itself: the pointer stands at the target's point.
  SceneObject* uiObject = rt.CreateObject("Button");
  uiObject->transform().set_position({1.5f, -2, 3});
  // With the flag true the offset is in world units, so y -2 + 1 gives -1. The pointer also takes
  // the target's z of 3 and does not keep its own depth.
  TMBKilnUITutorialArrow::Follow(pointer->transform(), uiObject, uiCamera, true, {0, 1, 0});
  ExpectNear(pointer->transform().position(), {1.5f, -1, 3}, "interface camera");

  // A world object: where the main camera sees it, on the interface camera, the pointer's depth kept.
  SceneObject* farm = rt.CreateObject("Farm");
  farm->transform().set_position({23, 4, -12});
  // This is 3, left by the case before, and no longer the -3 the pointer started with.
  const float keptZ = pointer->transform().position().z;
  TMBKilnUITutorialArrow::Follow(pointer->transform(), farm, uiCamera, false, {0, 0, 0});
  // The farm is (3, -1, 18) away from the main camera. Viewport coordinates let the two cameras be
  // compared although one is perspective and the other orthographic; only x and y must agree, as
  // the depths differ.
  const Vector3 seen = main->WorldToViewportPoint(farm->transform().position());
  const Vector3 shown = uiCamera->WorldToViewportPoint(pointer->transform().position());
  EXPECT_NEAR(shown.x, seen.x, 1e-4f);
  EXPECT_NEAR(shown.y, seen.y, 1e-4f);
  EXPECT_FLOAT_EQ(pointer->transform().position().z, keptZ);

  // Without a target or a camera nothing moves.
  const Vector3 before = pointer->transform().position();
  // The two calls leave out one thing each: first the target, then the camera.
  TMBKilnUITutorialArrow::Follow(pointer->transform(), nullptr, uiCamera, false, {});
  TMBKilnUITutorialArrow::Follow(pointer->transform(), uiObject, nullptr, true, {});
  ExpectNear(pointer->transform().position(), before, "nothing to follow");
}

// A target on the tutorial's layers is placed through the interface camera when it stands in the
// interface with that camera; a world object a step lifted to those layers stays where the main camera
// sees it.
TEST_F(TutorialView, ThePointerTakesTheInterfaceCameraOnlyForTargetsInTheInterface) {
  SceneObject* interface = rt.CreateObject("UIRoot");
  engine::Camera* uiCamera = MakeCamera("UICamera", {0, 0, -10}, true);
  // The camera and the interface targets share UIRoot as their parent, which is what sets those
  // targets apart from the ones under Tree.
  uiCamera->object().SetParent(interface, true);
  uiCamera->object().set_layer(engine::LayerMask::kUI);
  SceneObject* world = rt.CreateObject("Tree");
  auto* pointer = rt.CreateObject("Pointer")->AddComponent<TMBUITutorialIndicator>();
  pointer->uiCamera = uiCamera;
  struct Case {
    const char* name;
    SceneObject* parent;
    const char* layer;
    bool usesUiCamera;
  };
  // The same two tutorial layers appear under both parents with opposite results, so the layer
  // alone cannot decide. A change that looked only at the layer would fail the two world rows.
  const Case cases[] = {
      {"a lifted control of the interface", interface, "UITutorial", true},
      {"a shown-only control of the interface", interface, "UITutorialDisplayOnly", true},
      {"a lifted world object", world, "UITutorial", false},
      {"a shown-only world object", world, "UITutorialDisplayOnly", false},
      {"a world object", world, "Default", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* target = rt.CreateObject("Target", c.parent);
    target->set_layer(engine::LayerMask::NameToLayer(c.layer));
    // The flag is read back with no frame in between, so it is worked out inside set_target, and
    // uiCamera has to be assigned before this call. One pointer serves all the cases, so a true
    // left by an earlier target must be replaced.
    pointer->set_target(target);
    EXPECT_EQ(pointer->targetUsesUiCamera, c.usesUiCamera);
  }
}

TEST_F(TutorialView, TheTalkBoxMovesOntoTheOverlayOnceAndBackToExactlyWhereItWas) {
  SceneObject* holder = rt.CreateObject("TutorialRoot");
  SceneObject* view = rt.CreateObject("TalkBox", holder);
  SceneObject* box = rt.CreateObject("Box", view);
  ui::RectTransform* rect = ui::RectTransform::Of(*box);
  // Anchors, position, depth and scale are all given values the overlay does not use, so the
  // checks after the move back cannot pass by accident.
  rect->set_anchors({0.2f, 0.3f}, {0.2f, 0.3f});
  rect->set_pivot({0.5f, 0.25f});
  rect->set_size_delta({600, 240});
  rect->set_anchored_position({10, 20});
  engine::Transform& placed = box->transform();
  // Depth is set on its own, since the anchored position above covers only x and y.
  placed.set_local_position({placed.local_position().x, placed.local_position().y, 3});
  placed.set_local_scale({2, 2, 1});
  SceneObject* hidden = rt.CreateObject("Corner", box);
  auto* anchor = hidden->AddComponent<TMBKilnUIViewportAnchor>();
  hidden->SetActive(false);
  auto* loader = view->AddComponent<TMBUITutorialViewLoader>();
  // Nothing here assigns rootGO: the loader has already found the box by the time it is added,
  // which is why the box is created first.
  ASSERT_EQ(loader->rootGO.get(), box);

  loader->SetCatalogOverlay(true);
  ui::RectTransform* overlay = loader->catalogOverlay.get();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->object().name(), TMBUITutorialViewLoader::OverlayName);
  auto* canvas = overlay->object().GetComponent<ui::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->sorting_order(), 10001);
  EXPECT_EQ(box->parent(), &overlay->object());
  EXPECT_EQ(rect->anchor_min(), engine::Vector2(0.5f, 0));
  EXPECT_EQ(rect->anchor_max(), engine::Vector2(0.5f, 0));
  // The pivot lies a quarter of the way up a box 240 high, so raising it by 60 puts the lower edge
  // on the overlay's bottom. Anchor and pivot are both 0.5 across, which centres it.
  EXPECT_EQ(rect->anchored_position(), engine::Vector2(0, 240 * 0.25f)) << "centred on the bottom edge";
  EXPECT_EQ(placed.local_scale(), Vector3::one());
  EXPECT_EQ(anchor->OverlayCanvas(), canvas) << "inactive anchors too";

  // A repeated call must not record the overlay placement as the place to return to, or the checks
  // after the move back would find the bottom-edge values.
  loader->SetCatalogOverlay(true);
  EXPECT_EQ(loader->catalogOverlay.get(), overlay) << "a second move does nothing";
  EXPECT_EQ(box->parent(), &overlay->object());

  loader->SetCatalogOverlay(false);
  EXPECT_EQ(box->parent(), view);
  EXPECT_EQ(rect->anchor_min(), engine::Vector2(0.2f, 0.3f));
  EXPECT_EQ(rect->anchor_max(), engine::Vector2(0.2f, 0.3f));
  EXPECT_EQ(rect->anchored_position(), engine::Vector2(10, 20));
  EXPECT_FLOAT_EQ(placed.local_position().z, 3);
  EXPECT_EQ(placed.local_scale(), Vector3(2, 2, 1));
  EXPECT_EQ(loader->catalogOverlay.get(), nullptr);
  EXPECT_EQ(anchor->OverlayCanvas(), nullptr);
  // The loader lets go of the overlay at once, but the object itself is looked for only after a
  // frame has run.
  rt.Step();
  EXPECT_EQ(rt.Find(TMBUITutorialViewLoader::OverlayName, true), nullptr) << "the overlay is gone";
  // With no overlay up, a further move back must leave the parent as it is.
  loader->SetCatalogOverlay(false);
  EXPECT_EQ(box->parent(), view);
}

// Keeps one entry per event, so the shape of said shows how the lines were sent: two lines in one
// event give one entry of two, not two entries of one.
struct CatTalk : TMBSubscriber {
  std::vector<std::vector<std::string>> said;
  void Heard(TMBCatAI*, const std::vector<std::string>& lines) { said.push_back(lines); }
};

// In the second case the first touch hides the box and sends both cat lines together. When the cat
// has finished, the box returns with the page after the run, and the last touch finds no page
// left.
TEST_F(TutorialView, TalkPagesTurnOneATouchAndACatsRunOfPagesGoesToTheCatAtOnce) {
  const auto Plain = TMBNpcProperty::Popoki00;
  const auto Cat = TMBNpcProperty::Cat;
  // What the box does at each turn: "text" a page shown, "cat" the cat talks, "end" no page left.
  struct Case {
    const char* name;
    std::vector<std::pair<TMBNpcProperty::Types, std::string>> pages;
    std::vector<std::string> turns;  // "next" (a touch) or "catdone" (the cat finished)
    // Read by the same index as turns, so the two lists must have equal length.
    std::vector<std::string> expected;
    std::vector<std::vector<std::string>> catLines;
  };
  const std::vector<Case> cases = {
      {"three plain pages",
       {{Plain, "하나"}, {Plain, "둘"}, {Plain, "셋"}},
       {"next", "next", "next"},
       {"text:둘", "text:셋", "end"},
       {}},
      {"plain, cat, cat, plain",
       {{Plain, "하나"}, {Cat, "야옹"}, {Cat, "냐옹"}, {Plain, "끝"}},
       {"next", "catdone", "next"},
       {"cat", "text:끝", "end"},
       {{"야옹", "냐옹"}}},
      {"ending on the cat's pages",
       {{Plain, "하나"}, {Cat, "야옹"}},
       {"next", "catdone"},
       {"cat", "end"},
       {{"야옹"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CatTalk talk;
    // Declared after talk and therefore destroyed before it when a case ends.
    TMBSubscriptions heard;
    heard.On(TMBGlobalBinder::instance()->router()->evt_FocusedCatTalk, &talk, &CatTalk::Heard);
    TMBUITutorialViewLoader* loader = TalkBox();
    ASSERT_NE(loader, nullptr);
    SceneObject* view = &loader->object();
    SceneObject* box = loader->rootGO.get();
    std::vector<TMBQuestView> views;
    for (const auto& [portrait, text] : c.pages) views.emplace_back(portrait, 0, text, true);
    loader->Set(views);
    EXPECT_EQ(loader->Text(), c.pages.front().second);
    EXPECT_TRUE(loader->ShowingDescriptions());
    EXPECT_FALSE(loader->LastView());
    for (size_t i = 0; i < c.turns.size(); ++i) {
      // Both calls answer whether the talk goes on: true for a new page or a talking cat, false
      // once the pages are used up.
      const bool more = c.turns[i] == "next" ? loader->Next() : loader->OnFocusedCatTalkFinished(nullptr);
      const std::string& want = c.expected[i];
      if (want == "end") {
        EXPECT_FALSE(more) << i;
        // This holds for the case ending on the cat's page too, where the box was hidden a turn
        // earlier and has to come back.
        EXPECT_TRUE(box->active_self()) << i;
      } else if (want == "cat") {
        EXPECT_TRUE(more) << i;
        EXPECT_FALSE(loader->ShowingDescriptions()) << i;
        EXPECT_FALSE(box->active_self()) << "the box waits while the cat talks";
      } else {
        EXPECT_TRUE(more) << i;
        EXPECT_TRUE(box->active_self()) << i;
        EXPECT_EQ("text:" + loader->Text(), want) << i;
        // It stays false even on the final page, such as 셋, so LastView does not mean that the
        // pages are nearly over; a step's text is what makes it true.
        EXPECT_FALSE(loader->LastView()) << i;
      }
    }
    EXPECT_EQ(talk.said, c.catLines);
    // Takes this case's box away, with a frame to carry it out, before the next case instantiates
    // its own.
    view->Destroy();
    rt.Step();
  }
}

TEST_F(TutorialView, AStepTextIsTheLastViewAndIsNotPaged) {
  TMBUITutorialViewLoader* loader = TalkBox();
  ASSERT_NE(loader, nullptr);
  // This overload takes a portrait number and a single text instead of a list of pages.
  loader->Set(static_cast<int32_t>(TMBNpcProperty::Popoki00), "텃밭을 눌러 보세요.");
  EXPECT_TRUE(loader->LastView());
  EXPECT_TRUE(loader->ShowingDescriptions());
  EXPECT_EQ(loader->Text(), "텃밭을 눌러 보세요.");
  EXPECT_FALSE(loader->Next()) << "a step's text has no pages to turn";
}

TEST_F(TutorialView, TheHandBobsOnUnscaledTimeLowestAndWidestAtTheCycleEnds) {
  // Game time stands still: the hand keeps moving.
  rt.time().set_time_scale(0);
  SceneObject* hand = rt.CreateObject("Hand");
  hand->transform().set_local_position({5, 50, 0});
  hand->transform().set_local_scale({2, 3, 1});
  // Added after position and scale are set, because y 50 and x scale 2 are the rest pose that the
  // expected values are measured from.
  auto* arrow = hand->AddComponent<TMBKilnUITutorialArrow>();
  const float start = arrow->animationStart;
  struct Pose {
    double at;
    float y, scaleX;
  };
  // 0.1 s frames; at the cycle's ends 20 below rest and 10 % wider, at rest in its middle.
  const std::vector<Pose> poses = {{0.3, 50, 2}, {0.6, 30, 2.2f}, {0.9, 50, 2}, {1.2, 30, 2.2f}};
  double now = 0;
  for (const Pose& p : poses) {
    // The margin absorbs rounding in the summed frames. Nine additions of 0.1 come to slightly
    // less than 0.9, and without it a tenth frame would run before the pose is checked.
    while (now < p.at - 1e-6) {
      rt.StepFor(0.1);
      now += 0.1;
    }
    SCOPED_TRACE(p.at);
    // Confirms first that unscaled time has moved on by the expected amount while the time scale
    // is 0, so a wrong pose below is not a matter of timing.
    EXPECT_NEAR(rt.time().unscaled_time() - start, p.at, 1e-3);
    EXPECT_NEAR(hand->transform().local_position().y, p.y, 0.05f);
    EXPECT_FLOAT_EQ(hand->transform().local_position().x, 5);
    EXPECT_NEAR(hand->transform().local_scale().x, p.scaleX, 0.005f);
    EXPECT_FLOAT_EQ(hand->transform().local_scale().y, 3);
  }
  // Poses the hand for the cycle's start without a frame. It already hangs at 30 from the check at
  // 1.2 s, and staying at 30 instead of dropping to 10 shows that the pose is taken from rest, not
  // from the present place.
  arrow->Pose(0);
  EXPECT_FLOAT_EQ(hand->transform().local_position().y, 30);
  EXPECT_FLOAT_EQ(hand->transform().local_scale().x, 2.2f);
}

}  // namespace
}  // namespace tmb
