/*
 * Checks how local placement, world placement and parenting combine, using expected points that
 * can be worked out by hand. The fixture gives the parent an offset, a quarter turn and a scale at
 * once, so leaving out one of them or applying them in the wrong order changes the result. The
 * later tests write world values, move the child between parents and apply relative moves, and
 * then read both sides back. Steps within a test build on the placement left by the steps before
 * them.
 */
#include <gtest/gtest.h>

#include "engine/runtime.h"

namespace engine {
namespace {

// Compares per axis with an absolute tolerance, since rotations leave small float errors. A
// failure prints the whole actual vector, not just the axis that is off.
void ExpectPlacementNear(Vector3 a, Vector3 e, float eps = 1e-4f) {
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
  ExpectPlacementNear(t.position(), {3, 0, 0});
  ExpectPlacementNear(t.forward(), {1, 0, 0});
  ExpectPlacementNear(t.right(), {0, 0, -1});
  ExpectPlacementNear(t.up(), {0, 1, 0});
  ExpectPlacementNear(t.lossy_scale(), {2, 2, 2});
  ExpectPlacementNear(t.euler_angles(), {0, 90, 0}, 1e-3f);
  ExpectPlacementNear(parent->transform().TransformPoint({0, 0, 1}), {3, 0, 0});
  // The three kinds of transform differ in what they apply: a point gets scale, rotation and
  // offset, giving (3,0,0); a direction gets rotation alone and keeps its length of 1; a vector
  // gets rotation and scale, giving length 2.
  ExpectPlacementNear(parent->transform().TransformDirection({0, 0, 1}), {1, 0, 0});
  ExpectPlacementNear(parent->transform().TransformVector({0, 0, 1}), {2, 0, 0});
  ExpectPlacementNear(parent->transform().InverseTransformPoint({3, 0, 0}), {0, 0, 1});
  ExpectPlacementNear(parent->transform().InverseTransformDirection({1, 0, 0}), {0, 0, 1});
  ExpectPlacementNear(parent->transform().InverseTransformVector({2, 0, 0}), {0, 0, 1});
  ExpectPlacementNear(t.local_to_world_matrix().MultiplyPoint3x4(Vector3::zero()), {3, 0, 0});
  ExpectPlacementNear(t.world_to_local_matrix().MultiplyPoint3x4({3, 0, 0}), Vector3::zero());
}

TEST_F(TransformTest, SettingWorldValuesUnderAParent) {
  Transform& t = child->transform();
  t.set_position({1, 4, 2});
  ExpectPlacementNear(t.position(), {1, 4, 2});
  ExpectPlacementNear(t.local_position(), {-1, 2, 0});  // R_y90^-1 * ((0,4,2) / 2)
  t.set_rotation(Quaternion::identity());
  // The parent adds a turn of 90 about y, so a world rotation of identity needs -90 locally.
  EXPECT_EQ(t.local_rotation(), Quaternion::Euler(0, -90, 0));
}

TEST_F(TransformTest, ReparentKeepingWorldOrLocal) {
  SceneObject* other = rt.CreateObject("other");
  other->transform().set_position({0, 10, 0});
  child->SetParent(other, true);
  ExpectPlacementNear(child->transform().position(), {3, 0, 0});
  ExpectPlacementNear(child->transform().local_position(), {3, -10, 0});
  // The new parent has no scale of its own, so the inherited factor of 2 is now written into the
  // child's local scale.
  ExpectPlacementNear(child->transform().lossy_scale(), {2, 2, 2});
  ExpectPlacementNear(child->transform().forward(), {1, 0, 0});

  child->SetParent(parent, false);  // local values kept: the world placement moves
  ExpectPlacementNear(child->transform().local_position(), {3, -10, 0});
  // The local (3,-10,0) is scaled by 2 to (6,-20,0), turned to (0,-20,-6) and then offset by the
  // parent to (1,-20,-6).
  ExpectPlacementNear(child->transform().position(),
                      Vector3(1, 0, 0) + Quaternion::Euler(0, 90, 0) * Vector3(6, -20, 0));

  child->transform().SetParent(nullptr);  // detach to the root keeps the world placement
  EXPECT_EQ(child->parent(), nullptr);
  ExpectPlacementNear(child->transform().position(),
                      Vector3(1, 0, 0) + Quaternion::Euler(0, 90, 0) * Vector3(6, -20, 0));
  ExpectPlacementNear(child->transform().local_scale(), {4, 4, 4});  // local 2 under a parent of scale 2
}

TEST_F(TransformTest, TranslateRotateLookAt) {
  SceneObject* o = rt.CreateObject("o");
  Transform& t = o->transform();
  t.set_rotation(Quaternion::Euler(0, 90, 0));
  t.Translate({0, 0, 1});  // along its own forward, which is +x
  ExpectPlacementNear(t.position(), {1, 0, 0});
  t.Translate({0, 0, 1}, Space::kWorld);
  ExpectPlacementNear(t.position(), {1, 0, 1});
  t.Rotate({0, 90, 0});
  // Rotate turns about the object's own axes by default: 90 + 90 = 180 about y, so forward points
  // along -z.
  ExpectPlacementNear(t.forward(), {0, 0, -1});
  t.Rotate(Vector3::right(), 90, Space::kWorld);
  ExpectPlacementNear(t.forward(), {0, 1, 0});
  t.set_position(Vector3::zero());
  t.LookAt({0, 0, -5});
  ExpectPlacementNear(t.forward(), {0, 0, -1});
  ExpectPlacementNear(t.up(), {0, 1, 0});
  t.LookAt({3, 0, 0});
  ExpectPlacementNear(t.euler_angles(), {0, 90, 0}, 1e-3f);
  t.set_position({1, 0, 0});
  t.RotateAround(Vector3::zero(), Vector3::up(), 90);
  // A positive quarter turn about y takes +x to -z, the same mapping that gives right() as
  // (0,0,-1) in WorldFromLocal.
  ExpectPlacementNear(t.position(), {0, 0, -1});
}

}  // namespace
}  // namespace engine
