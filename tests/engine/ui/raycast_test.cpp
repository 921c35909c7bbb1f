#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/camera.h"
#include "engine/physics.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ui_test {
namespace {

using UiRaycastTest = UiTest;

std::vector<std::string> Names(const std::vector<RaycastResult>& hits) {
  std::vector<std::string> out;
  for (auto& h : hits) out.push_back(h.object->name());
  return out;
}

TEST_F(UiRaycastTest, TopmostFirstAcrossCanvasesAndWithinOne) {
  EventSystem* es = Events();
  CanvasSetup low = Overlay("Low", 0);
  CanvasSetup high = Overlay("High", 5);
  ImageBox(&low.rect->object(), "LowBack", {}, {200, 200});
  Image* panel = ImageBox(&high.rect->object(), "Panel", {}, {200, 200});
  ImageBox(&panel->object(), "Child", {}, {50, 50});
  ImageBox(&high.rect->object(), "Sibling", {10, 0}, {50, 50});  // later sibling: over the child
  const Vector2 centre{320, 480};
  EXPECT_EQ(Names(es->RaycastAll(centre)),
            (std::vector<std::string>{"Sibling", "Child", "Panel", "LowBack"}));
  EXPECT_EQ(Names(es->RaycastAll({320 + 80, 480})), (std::vector<std::string>{"Panel", "LowBack"}));
  EXPECT_TRUE(es->RaycastAll({10, 10}).empty());

  // Sorting order decides between canvases; equal orders go by which canvas came later.
  low.canvas->set_sorting_order(10);
  EXPECT_EQ(es->RaycastAll(centre).front().object->name(), "LowBack");
  low.canvas->set_sorting_order(5);
  EXPECT_EQ(es->RaycastAll(centre).front().object->name(), "Sibling");

  // Groups that do not block, a switched-off ray caster, and non-targets let hits through.
  auto* group = panel->object().AddComponent<CanvasGroup>();
  group->set_blocks_raycasts(false);
  EXPECT_EQ(Names(es->RaycastAll(centre)), (std::vector<std::string>{"Sibling", "LowBack"}));
  group->set_blocks_raycasts(true);
  group->set_interactable(false);  // interactable has nothing to do with hits
  EXPECT_EQ(es->RaycastAll(centre).size(), 4u);
  high.rect->object().GetComponent<GraphicRaycaster>()->set_enabled(false);
  EXPECT_EQ(Names(es->RaycastAll(centre)), (std::vector<std::string>{"LowBack"}));
  high.rect->object().GetComponent<GraphicRaycaster>()->set_enabled(true);
  panel->set_raycast_target(false);
  EXPECT_EQ(Names(es->RaycastAll({320 + 80, 480})), (std::vector<std::string>{"LowBack"}));
  // Inactive objects are never hit.
  low.rect->object().SetActive(false);
  EXPECT_TRUE(es->RaycastAll({320 + 80, 480}).empty());
}

TEST_F(UiRaycastTest, PaddingAndNestedCanvasesWithOverrideSorting) {
  EventSystem* es = Events();
  CanvasSetup root = Overlay("Root", 0);
  RectTransform* nested = Box(&root.rect->object(), "Nested", {}, {300, 300});
  auto* inner = nested->object().AddComponent<Canvas>();
  nested->object().AddComponent<GraphicRaycaster>();
  Image* top = ImageBox(&nested->object(), "InNested", {}, {100, 100});
  Image* after = ImageBox(&root.rect->object(), "AfterNested", {}, {100, 100});
  // Without override sorting the nested canvas shares the root's order and its graphics sort by
  // canvas; with it, a higher order puts it on top.
  inner->set_override_sorting(true);
  inner->set_sorting_order(3);
  EXPECT_EQ(Names(es->RaycastAll({320, 480})), (std::vector<std::string>{"InNested", "AfterNested"}));
  inner->set_sorting_order(-3);
  EXPECT_EQ(Names(es->RaycastAll({320, 480})), (std::vector<std::string>{"AfterNested", "InNested"}));
  // Padding shrinks the area that takes hits (left, bottom, right, top).
  after->set_raycast_padding({0, 0, 20, 0});
  EXPECT_EQ(Names(es->RaycastAll({320 + 40, 480})), (std::vector<std::string>{"InNested"}));
  after->set_raycast_padding({0, 0, -20, 0});
  EXPECT_EQ(Names(es->RaycastAll({320 + 65, 480})), (std::vector<std::string>{"AfterNested"}));
  (void)top;
}

TEST_F(UiRaycastTest, OverlayIsAboveCameraCanvasesAndPhysicsHitsReportTheirKind) {
  EventSystem* es = Events();
  SceneObject* cam_obj = rt().CreateObject("Camera");
  auto* cam = cam_obj->AddComponent<Camera>();
  cam->set_orthographic(true);
  cam->set_orthographic_size(4.8f);
  cam_obj->transform().set_position({0, 0, -10});
  cam_obj->AddComponent<PhysicsRaycaster>();
  auto* box = rt().CreateObject("Crate")->AddComponent<BoxCollider>();
  box->object().transform().set_position({0, 0, 200});

  CanvasSetup world = CreateCanvas(rt(), "CameraCanvas", RenderMode::kScreenSpaceCamera);
  world.canvas->set_world_camera(cam);
  world.canvas->set_plane_distance(50);
  world.canvas->set_sorting_order(100);
  world.canvas->UpdateCanvas();
  ImageBox(&world.rect->object(), "CameraImage", {}, {100, 100});
  CanvasSetup overlay = Overlay("Overlay", 0);
  ImageBox(&overlay.rect->object(), "OverlayImage", {}, {100, 100});

  auto hits = es->RaycastAll({320, 480});
  ASSERT_EQ(Names(hits), (std::vector<std::string>{"OverlayImage", "CameraImage", "Crate"}));
  EXPECT_EQ(hits[0].kind, RaycasterKind::kGraphic);
  EXPECT_EQ(hits[1].kind, RaycasterKind::kGraphic);
  EXPECT_EQ(hits[2].kind, RaycasterKind::kPhysics);
  EXPECT_NEAR(hits[1].distance, 50, 1e-3f);
  // The camera canvas fills the view: its image is 100 reference units = 100 pixels on a 1:1 screen.
  EXPECT_EQ(Names(es->RaycastAll({320 + 45, 480 + 45})),
            (std::vector<std::string>{"OverlayImage", "CameraImage", "Crate"}));
  EXPECT_EQ(Names(es->RaycastAll({320 + 55, 480})), (std::vector<std::string>{}));
}

// The ray caster works placements out on its way down the tree; its hits must be those of each
// graphic's own test, on a tree of turned, tilted, scaled and stretched rectangles, in groups.
TEST_F(UiRaycastTest, HitsAreThoseOfEachGraphicsOwnTest) {
  EventSystem* es = Events();
  for (const bool camera : {false, true}) {
    SCOPED_TRACE(camera ? "camera canvas" : "overlay");
    CanvasSetup c = Overlay(camera ? "WithCamera" : "Plain");
    if (camera) {
      SceneObject* eye = rt().CreateObject("Eye");
      Camera* cam = eye->AddComponent<Camera>();
      eye->transform().set_position({0, 0, -10});
      c.canvas->set_render_mode(RenderMode::kScreenSpaceCamera);
      c.canvas->set_world_camera(cam);
      c.canvas->UpdateCanvas();
    }
    Image* a = ImageBox(&c.rect->object(), "A", {-60, 40}, {300, 200});
    a->transform().set_local_rotation(Quaternion::Euler({0, 0, 30}));
    a->transform().set_local_scale({1.5f, 0.75f, 1});
    Image* b = ImageBox(&a->object(), "B", {20, -10}, {120, 90});
    b->rect_transform().set_pivot({0, 1});
    b->transform().set_local_rotation(Quaternion::Euler({25, -15, 10}));
    Image* d = ImageBox(&b->object(), "D", {5, 5}, {40, 60});
    d->set_raycast_padding({-8, 4, 2, -6});
    RectTransform* holder = Box(&c.rect->object(), "Holder", {100, -120}, {200, 260});
    holder->transform().set_local_scale({2, 2, 1});
    holder->object().AddComponent<CanvasGroup>()->set_blocks_raycasts(true);
    Image* e = ImageBox(&holder->object(), "E", {}, {0, 0});
    e->rect_transform().set_anchors({0.25f, 0}, {1, 0.5f});
    auto* off = e->object().AddComponent<CanvasGroup>();
    Image* f = ImageBox(&e->object(), "F", {10, 10}, {30, 30});
    auto* through = f->object().AddComponent<CanvasGroup>();
    through->set_ignore_parent_groups(true);
    c.canvas->UpdateCanvas();
    const std::vector<Image*> all{a, b, d, e, f};
    std::set<std::string> seen;  // every graphic is hit somewhere
    for (int round = 0; round < 2; ++round) {
      off->set_blocks_raycasts(round == 0);  // the second round: E blocks nothing, F ignores that
      for (float x = 0; x <= 640; x += 16) {
        for (float y = 0; y <= 960; y += 16) {
          std::vector<std::string> own;
          for (Image* g : all)
            if (CanvasGroup::AllowsRaycasts(g->object()) && g->Raycast({x, y}, c.canvas->event_camera()))
              own.push_back(g->object().name());
          std::vector<std::string> hit = Names(es->RaycastAll({x, y}));
          std::sort(own.begin(), own.end());
          std::sort(hit.begin(), hit.end());
          ASSERT_EQ(hit, own) << "at " << x << ", " << y;
          seen.insert(hit.begin(), hit.end());
        }
      }
    }
    EXPECT_EQ(seen.size(), all.size());
    c.rect->object().SetActive(false);
  }
}

}  // namespace
}  // namespace ui_test
