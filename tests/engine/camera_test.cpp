#include "engine/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "engine/application.h"
#include "engine/runtime.h"

namespace engine {
namespace {

constexpr float kEps = 1e-4f;

void ExpectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, kEps) << actual << " vs " << expected;
  EXPECT_NEAR(actual.y, expected.y, kEps) << actual << " vs " << expected;
  EXPECT_NEAR(actual.z, expected.z, kEps) << actual << " vs " << expected;
}

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override { Application::SetScreenSize(800, 600); }
  void TearDown() override { Application::Reset(); }
  Camera* MakeCamera(const char* name, Vector3 position, const char* tag = "Untagged") {
    SceneObject* o = rt_.CreateObject(name);
    o->set_tag(tag);
    o->transform().set_position(position);
    return o->AddComponent<Camera>();
  }
  Runtime rt_;
};

TEST_F(CameraTest, OrthographicConversions) {
  Camera* cam = MakeCamera("Cam", {0, 0, -10});
  cam->set_orthographic(true);
  cam->set_orthographic_size(5);  // view 10 high, 40/3 wide at aspect 4/3
  EXPECT_NEAR(cam->aspect(), 4.0f / 3.0f, kEps);

  ExpectNear(cam->WorldToViewportPoint({0, 0, 0}), {0.5f, 0.5f, 10});
  ExpectNear(cam->WorldToViewportPoint({10.0f / 3.0f, 2.5f, 5}), {0.75f, 0.75f, 15});
  ExpectNear(cam->WorldToScreenPoint({10.0f / 3.0f, 2.5f, 5}), {600, 450, 15});
  ExpectNear(cam->ScreenToWorldPoint({0, 0, 10}), {-20.0f / 3.0f, -5, 0});
  ExpectNear(cam->ViewportToWorldPoint({1, 1, 3}), {20.0f / 3.0f, 5, -7});
  ExpectNear(cam->ScreenToViewportPoint({200, 150, 1}), {0.25f, 0.25f, 1});
  ExpectNear(cam->ViewportToScreenPoint({0.25f, 0.25f, 1}), {200, 150, 1});

  Ray ray = cam->ScreenPointToRay({600, 450, 0});
  ExpectNear(ray.origin, {10.0f / 3.0f, 2.5f, -10 + 0.3f});
  ExpectNear(ray.direction, {0, 0, 1});

  // A camera turned to look along +x: its right is -z.
  cam->transform().set_rotation(Quaternion::Euler(0, 90, 0));
  cam->transform().set_position({0, 0, 0});
  ExpectNear(cam->WorldToViewportPoint({4, 0, -10.0f / 3.0f}), {0.75f, 0.5f, 4});
  ExpectNear(cam->ViewportToWorldPoint({0.75f, 0.5f, 4}), {4, 0, -10.0f / 3.0f});
}

TEST_F(CameraTest, PerspectiveConversions) {
  Camera* cam = MakeCamera("Cam", {0, 0, 0});
  cam->set_field_of_view(90);  // at depth z the view is 2z high and 8z/3 wide

  ExpectNear(cam->WorldToViewportPoint({2, 1, 4}), {0.6875f, 0.625f, 4});
  ExpectNear(cam->WorldToScreenPoint({2, 1, 4}), {550, 375, 4});
  ExpectNear(cam->ViewportToWorldPoint({1, 1, 2}), {8.0f / 3.0f, 2, 2});
  ExpectNear(cam->ScreenToWorldPoint({550, 375, 4}), {2, 1, 4});

  // Through the top right corner: from the near plane, away from the camera.
  Ray ray = cam->ScreenPointToRay({800, 600, 0});
  ExpectNear(ray.origin, {0.4f, 0.3f, 0.3f});
  const float len = std::sqrt(0.4f * 0.4f + 0.3f * 0.3f + 0.3f * 0.3f);
  ExpectNear(ray.direction, {0.4f / len, 0.3f / len, 0.3f / len});

  // The world-to-view and projection matrices agree with the direct conversion.
  Vector3 clip = (cam->projection_matrix() * cam->world_to_camera_matrix()).MultiplyPoint({2, 1, 4});
  EXPECT_NEAR((clip.x + 1) / 2, 0.6875f, kEps);
  EXPECT_NEAR((clip.y + 1) / 2, 0.625f, kEps);

  // A camera on the right half of the screen: pixel rect 400..800, aspect 2/3 from it.
  cam->set_rect(Rect(0.5f, 0, 0.5f, 1));
  EXPECT_EQ(cam->pixel_rect(), Rect(400, 0, 400, 600));
  EXPECT_NEAR(cam->aspect(), 2.0f / 3.0f, kEps);
  ExpectNear(cam->WorldToScreenPoint({0, 0, 5}), {600, 300, 5});
  cam->set_aspect(2);
  EXPECT_EQ(cam->aspect(), 2.0f);
  cam->ResetAspect();
  EXPECT_NEAR(cam->aspect(), 2.0f / 3.0f, kEps);
}

TEST_F(CameraTest, MainCameraIsTheFirstEnabledTaggedOne) {
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera* ui = MakeCamera("UICamera", {0, 0, 0});
  ui->set_depth(5);
  Camera* off = MakeCamera("Off", {0, 0, 0}, "MainCamera");
  off->set_enabled(false);
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera* main = MakeCamera("Main", {0, 0, 0}, "MainCamera");
  main->set_depth(-1);
  EXPECT_EQ(Camera::Main(), main);
  off->set_enabled(true);
  EXPECT_EQ(Camera::Main(), off);  // scene order
  off->object().SetActive(false);
  EXPECT_EQ(Camera::Main(), main);

  auto all = Camera::AllCameras();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], main);  // by depth
  EXPECT_EQ(all[1], ui);
}

// The cameras are kept between calls while nothing comes, goes or changes activity: every such change,
// a tag set since and another runtime's cameras in the same place are all seen, as a walk would see them.
TEST_F(CameraTest, KeptCamerasFollowEveryChangeOfTheScene) {
  Camera* main = MakeCamera("Main", {0, 0, 0}, "MainCamera");
  Camera* ui = MakeCamera("UICamera", {0, 0, 0});
  ui->set_depth(5);
  EXPECT_EQ(Camera::AllCameras().size(), 2u);
  EXPECT_EQ(Camera::Main(), main);

  SceneObject* holder = rt_.CreateObject("Holder");
  ui->object().SetParent(holder, false);
  holder->SetActive(false);  // the camera's object stays active itself
  EXPECT_EQ(Camera::AllCameras(), std::vector<Camera*>{main});
  holder->SetActive(true);
  EXPECT_EQ(Camera::AllCameras().size(), 2u);

  ui->object().set_tag("MainCamera");  // no change of structure: read at each call
  main->object().set_tag("Untagged");
  EXPECT_EQ(Camera::Main(), ui);

  Camera* extra = holder->AddComponent<Camera>();
  extra->set_depth(9);
  EXPECT_EQ(Camera::AllCameras().back(), extra);
  rt_.DestroyImmediate(extra);
  EXPECT_EQ(Camera::AllCameras().back(), ui);
  rt_.DestroyImmediate(&ui->object());
  EXPECT_EQ(Camera::AllCameras(), std::vector<Camera*>{main});
  EXPECT_EQ(Camera::Main(), nullptr);

  // Runtimes made one after another in the same room, each brought to the same point before it is
  // asked: none may be handed the one before's cameras.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::optional<Runtime> other;
    other.emplace();
    Runtime::Scope scope(&*other);
    SceneObject* o = other->CreateObject("Main");
    o->set_tag("MainCamera");
    Camera* c = o->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), c);
    EXPECT_EQ(Camera::AllCameras(), std::vector<Camera*>{c});
  }
}

}  // namespace
}  // namespace engine
