#include <gtest/gtest.h>

#include "engine/runtime.h"

namespace engine {
namespace {

void ExpectNear(Vector3 a, Vector3 e, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, e.x, eps) << a;
  EXPECT_NEAR(a.y, e.y, eps) << a;
  EXPECT_NEAR(a.z, e.z, eps) << a;
}

class TransformTest : public ::testing::Test {
 protected:
  TransformTest() {
    parent = rt.CreateObject("parent");
    parent->transform().set_local_position({1, 0, 0});
    parent->transform().set_local_rotation(Quaternion::Euler(0, 90, 0));
    parent->transform().set_local_scale({2, 2, 2});
    child = rt.CreateObject("child", parent);
    child->transform().set_local_position({0, 0, 1});
  }
  Runtime rt;
  SceneObject* parent;
  SceneObject* child;
};

TEST_F(TransformTest, WorldFromLocal) {
  Transform& t = child->transform();
  // (1,0,0) + R_y90 * (2 * (0,0,1)) = (1,0,0) + (2,0,0)
  ExpectNear(t.position(), {3, 0, 0});
  ExpectNear(t.forward(), {1, 0, 0});
  ExpectNear(t.right(), {0, 0, -1});
  ExpectNear(t.up(), {0, 1, 0});
  ExpectNear(t.lossy_scale(), {2, 2, 2});
  ExpectNear(t.euler_angles(), {0, 90, 0}, 1e-3f);
  ExpectNear(parent->transform().TransformPoint({0, 0, 1}), {3, 0, 0});
  ExpectNear(parent->transform().TransformDirection({0, 0, 1}), {1, 0, 0});
  ExpectNear(parent->transform().TransformVector({0, 0, 1}), {2, 0, 0});
  ExpectNear(parent->transform().InverseTransformPoint({3, 0, 0}), {0, 0, 1});
  ExpectNear(parent->transform().InverseTransformDirection({1, 0, 0}), {0, 0, 1});
  ExpectNear(parent->transform().InverseTransformVector({2, 0, 0}), {0, 0, 1});
  ExpectNear(t.local_to_world_matrix().MultiplyPoint3x4(Vector3::zero()), {3, 0, 0});
  ExpectNear(t.world_to_local_matrix().MultiplyPoint3x4({3, 0, 0}), Vector3::zero());
}

TEST_F(TransformTest, SettingWorldValuesUnderAParent) {
  Transform& t = child->transform();
  t.set_position({1, 4, 2});
  ExpectNear(t.position(), {1, 4, 2});
  ExpectNear(t.local_position(), {-1, 2, 0});  // R_y90^-1 * ((0,4,2) / 2)
  t.set_rotation(Quaternion::identity());
  EXPECT_EQ(t.local_rotation(), Quaternion::Euler(0, -90, 0));
}

TEST_F(TransformTest, ReparentKeepingWorldOrLocal) {
  SceneObject* other = rt.CreateObject("other");
  other->transform().set_position({0, 10, 0});
  child->SetParent(other, true);
  ExpectNear(child->transform().position(), {3, 0, 0});
  ExpectNear(child->transform().local_position(), {3, -10, 0});
  ExpectNear(child->transform().lossy_scale(), {2, 2, 2});
  ExpectNear(child->transform().forward(), {1, 0, 0});

  child->SetParent(parent, false);  // local values kept: the world placement moves
  ExpectNear(child->transform().local_position(), {3, -10, 0});
  ExpectNear(child->transform().position(),
             Vector3(1, 0, 0) + Quaternion::Euler(0, 90, 0) * Vector3(6, -20, 0));

  child->transform().SetParent(nullptr);  // detach to the root keeps the world placement
  EXPECT_EQ(child->parent(), nullptr);
  ExpectNear(child->transform().position(),
             Vector3(1, 0, 0) + Quaternion::Euler(0, 90, 0) * Vector3(6, -20, 0));
  ExpectNear(child->transform().local_scale(), {4, 4, 4});  // local 2 under a parent of scale 2
}

TEST_F(TransformTest, TranslateRotateLookAt) {
  SceneObject* o = rt.CreateObject("o");
  Transform& t = o->transform();
  t.set_rotation(Quaternion::Euler(0, 90, 0));
  t.Translate({0, 0, 1});  // along its own forward, which is +x
  ExpectNear(t.position(), {1, 0, 0});
  t.Translate({0, 0, 1}, Space::kWorld);
  ExpectNear(t.position(), {1, 0, 1});
  t.Rotate({0, 90, 0});
  ExpectNear(t.forward(), {0, 0, -1});
  t.Rotate(Vector3::right(), 90, Space::kWorld);
  ExpectNear(t.forward(), {0, 1, 0});
  t.set_position(Vector3::zero());
  t.LookAt({0, 0, -5});
  ExpectNear(t.forward(), {0, 0, -1});
  ExpectNear(t.up(), {0, 1, 0});
  t.LookAt({3, 0, 0});
  ExpectNear(t.euler_angles(), {0, 90, 0}, 1e-3f);
  t.set_position({1, 0, 0});
  t.RotateAround(Vector3::zero(), Vector3::up(), 90);
  ExpectNear(t.position(), {0, 0, -1});
}

}  // namespace
}  // namespace engine
