#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ui_test
