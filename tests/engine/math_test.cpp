/*
 * Checks the math types against values worked out by hand. The cases fix the conventions that
 * callers depend on: y is up and z forward in a left-handed space, angles are in degrees, and
 * projections look down -z and map depth to -1..1. Results that may pick up rounding are compared
 * with a tolerance, simple ones exactly. The tests share no state and can run in any order.
 */
#include "engine/math.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// eps is an absolute error per component. Each message prints the whole vector, because a failure
// is reported at these lines and not at the caller's.
void ExpectVectorNear(Vector3 actual, Vector3 expected, float eps = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, eps) << actual;
  EXPECT_NEAR(actual.y, expected.y, eps) << actual;
  EXPECT_NEAR(actual.z, expected.z, eps) << actual;
}

TEST(MathScalar, RoundHalfToEven) {
  struct Case {
    // Ties go to the even neighbour: 0.5 to 0, 1.5 and 2.5 both to 2. Rounding halves away from
    // zero would give 1, 2 and 3.
    float in, out;
  } cases[] = {{0.5f, 0},   {1.5f, 2},   {2.5f, 2}, {3.5f, 4}, {-0.5f, 0},  {-1.5f, -2},
               {-2.5f, -2}, {22.5f, 22}, {2.4f, 2}, {2.6f, 3}, {-2.6f, -3}, {7.0f, 7}};
  for (auto c : cases) {
    EXPECT_EQ(RoundHalfToEven(c.in), c.out) << c.in;
    EXPECT_EQ(RoundToInt(c.in), static_cast<int>(c.out)) << c.in;
  }
  // (5 * 0.1 + 1) * 15 computed in single precision is 22.5 exactly and goes to the even 22.
  EXPECT_EQ(RoundToInt((5 * 0.1f + 1.0f) * 15.0f), 22);
}

TEST(MathScalar, ClampsLerpsAndSteps) {
  EXPECT_EQ(Lerp(10, 20, 1.5f), 20);
  EXPECT_EQ(Lerp(10, 20, -1), 10);
  EXPECT_EQ(LerpUnclamped(10, 20, 1.5f), 25);
  EXPECT_FLOAT_EQ(InverseLerp(10, 20, 12.5f), 0.25f);
  EXPECT_EQ(InverseLerp(10, 20, 30), 1);
  EXPECT_EQ(InverseLerp(5, 5, 5), 0);  // no division by zero
  EXPECT_EQ(MoveTowards(0, 10, 3), 3);
  EXPECT_EQ(MoveTowards(9, 10, 3), 10);
  EXPECT_EQ(MoveTowards(0, -10, 4), -4);
  EXPECT_EQ(Clamp(5, 0, 3), 3);
  EXPECT_EQ(Clamp01(-0.5f), 0);
  // The short way round: 10 - 350 is -340, and a full turn added makes 20.
  EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20);
  // Wraps to a non-negative result, -1 + 3 = 2, where fmod would give -1.
  EXPECT_FLOAT_EQ(Repeat(-1, 3), 2);
  // Up to 3, then one back down.
  EXPECT_FLOAT_EQ(PingPong(4, 3), 2);
  EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Approximately(1.0f, 1.001f));
  // Floats near 100000 are about 0.0078 apart, so this is the next one up. That gap is wider than
  // the 0.001 refused above, so the tolerance has to grow with the operands.
  EXPECT_TRUE(Approximately(100000.0f, 100000.01f));
}

TEST(MathVector, Basics) {
  Vector3 a(1, 2, 3), b(4, 5, 6);
  EXPECT_EQ(Vector3::Dot(a, b), 32);
  EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
  EXPECT_FLOAT_EQ(Vector3(3, 4, 0).Magnitude(), 5);
  EXPECT_EQ(Vector3::zero().Normalized(), Vector3::zero());
  EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::right(), Vector3::forward()), 90);
  ExpectVectorNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 4), {4, 0, 0});
  // The dot product with the normal is -1, and taking away twice that along the normal lifts y
  // from -1 to 1.
  ExpectVectorNear(Vector3::Reflect({1, -1, 0}, Vector3::up()), {1, 1, 0});
  ExpectVectorNear(Vector3::ProjectOnPlane({1, 2, 3}, Vector3::up()), {1, 0, 3});
  EXPECT_FLOAT_EQ(Vector2::Distance({0, 0}, {3, 4}), 5);
}

TEST(MathQuaternion, RotatesVectorsLeftHandedYUp) {
  // A quarter turn about up takes forward (+z) to right (+x).
  ExpectVectorNear(Quaternion::AngleAxis(90, Vector3::up()) * Vector3::forward(), Vector3::right());
  ExpectVectorNear(Quaternion::Euler(0, 90, 0) * Vector3::right(), Vector3::back());
  // Pitching down 90 degrees points forward at the ground.
  ExpectVectorNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
  ExpectVectorNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
  // Euler order: z first, then x, then y.
  Quaternion q = Quaternion::Euler(30, 45, 60);
  Quaternion manual = Quaternion::AngleAxis(45, Vector3::up()) * Quaternion::AngleAxis(30, Vector3::right()) *
                      Quaternion::AngleAxis(60, Vector3::forward());
  EXPECT_EQ(q, manual);
  ExpectVectorNear(q.EulerAngles(), {30, 45, 60}, 1e-3f);
  // -30 reads back as 330, so a round trip through Euler angles need not return the numbers that
  // went in.
  ExpectVectorNear(Quaternion::Euler(-30, 0, 0).EulerAngles(), {330, 0, 0}, 1e-3f);
}

TEST(MathQuaternion, InverseDotSlerpLook) {
  Quaternion q = Quaternion::Euler(10, 70, -20);
  Vector3 v(1, 2, 3);
  ExpectVectorNear(Quaternion::Inverse(q) * (q * v), v);
  EXPECT_EQ(q * Quaternion::Inverse(q), Quaternion::identity());
  EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-6f);
  Quaternion half = Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 0.5f);
  EXPECT_NEAR(Quaternion::Angle(half, Quaternion::Euler(0, 45, 0)), 0, 1e-2f);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 90, 0)), 90, 1e-3f);
  Quaternion look = Quaternion::LookRotation({1, 0, 0});
  ExpectVectorNear(look * Vector3::forward(), Vector3::right());
  ExpectVectorNear(look * Vector3::up(), Vector3::up());
  // Forward is parallel to the up axis here, so the roll is left open and just the direction is
  // checked.
  ExpectVectorNear(Quaternion::LookRotation({0, 1, 0}) * Vector3::forward(), Vector3::up());  // degenerate up
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
  ExpectVectorNear(Quaternion::FromToRotation({1, 0, 0}, {0, 1, 0}) * Vector3(1, 0, 0), {0, 1, 0});
  // Opposite directions have a zero cross product, which gives no turning axis, so one has to be
  // found some other way.
  ExpectVectorNear(Quaternion::FromToRotation({1, 0, 0}, {-1, 0, 0}) * Vector3(1, 0, 0), {-1, 0, 0});
}

TEST(MathMatrix, InverseAgainstHandValues) {
  // [[1,2],[3,4]] in the top-left block: its inverse is [[-2,1],[1.5,-0.5]].
  Matrix4x4 m = Matrix4x4::identity();
  m(0, 0) = 1;
  m(0, 1) = 2;
  m(1, 0) = 3;
  m(1, 1) = 4;
  m(0, 3) = 5;  // plus a translation
  Matrix4x4 inv = m.Inverse();
  EXPECT_FLOAT_EQ(inv(0, 0), -2);
  EXPECT_FLOAT_EQ(inv(0, 1), 1);
  EXPECT_FLOAT_EQ(inv(1, 0), 1.5f);
  EXPECT_FLOAT_EQ(inv(1, 1), -0.5f);
  EXPECT_FLOAT_EQ(inv(0, 3), 10);     // -(-2 * 5)
  EXPECT_FLOAT_EQ(inv(1, 3), -7.5f);  // -(1.5 * 5)
  // 1 * 4 - 2 * 3 = -2; the translation column does not enter.
  EXPECT_FLOAT_EQ(m.Determinant(), -2);
  EXPECT_TRUE((Matrix4x4::Scale({1, 0, 1}).Inverse().IsIdentity() == false));
  EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).Inverse()(0, 0), 0);  // singular gives zero
}

TEST(MathMatrix, TrsPointsAndVectors) {
  // Scale applies first, then rotation, then translation.
  Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
  ExpectVectorNear(m.MultiplyPoint3x4({1, 0, 0}), {1, 2, 1});  // (1,2,3) + R * (2,0,0) = (1,2,3) + (0,0,-2)
  ExpectVectorNear(m.MultiplyVector({1, 0, 0}), {0, 0, -2});
  ExpectVectorNear(m.Inverse().MultiplyPoint3x4({1, 2, 1}), {1, 0, 0});
  Matrix4x4 id = m * m.Inverse();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(id(r, c), r == c ? 1 : 0, 1e-5f);
  ExpectVectorNear(m.GetLossyScale(), {2, 2, 2});
  EXPECT_EQ(m.GetRotation(), Quaternion::Euler(0, 90, 0));
  ExpectVectorNear(m.GetPosition(), {1, 2, 3});
}

TEST(MathMatrix, Projections) {
  Matrix4x4 p = Matrix4x4::Perspective(90, 2, 1, 101);
  // The near plane at 1 maps to -1 and the far plane at 101 to 1, after the divide by w.
  EXPECT_NEAR(p.MultiplyPoint({0, 0, -1}).z, -1, 1e-5f);
  EXPECT_NEAR(p.MultiplyPoint({0, 0, -101}).z, 1, 1e-4f);
  // fov 90 -> at depth 1 the top edge is y = 1; aspect 2 -> the right edge is x = 2.
  ExpectVectorNear(p.MultiplyPoint({2, 1, -1}), {1, 1, -1});
  Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -2, 2, 0, 10);
  ExpectVectorNear(o.MultiplyPoint({4, -2, -10}), {1, -1, 1});
  ExpectVectorNear(o.MultiplyPoint({0, 0, 0}), {0, 0, -1});
}

TEST(MathBounds, RayTestSlab) {
  // Centre and full size, so z runs from 4 to 6 and the first ray enters at 4.
  Bounds box({0, 0, 5}, {2, 2, 2});
  float d = -1;
  ASSERT_TRUE(box.IntersectRay(Ray({0, 0, 0}, {0, 0, 1}), &d));
  EXPECT_FLOAT_EQ(d, 4);
  EXPECT_FALSE(box.IntersectRay(Ray({0, 0, 0}, {0, 0, -1}), &d));  // behind
  EXPECT_FALSE(box.IntersectRay(Ray({0, 3, 0}, {0, 0, 1}), &d));   // parallel, outside the y slab
  ASSERT_TRUE(box.IntersectRay(Ray({0, 0, 5}, {1, 0, 0}), &d));    // origin inside
  // A start inside the box reports 0, not the distance to the exit, which would be 1.
  EXPECT_EQ(d, 0);
  Bounds unit(Vector3::zero(), {2, 2, 2});
  ASSERT_TRUE(unit.IntersectRay(Ray({-3, -3, 0}, {1, 1, 0}), &d));  // enters at the (-1,-1) edge
  // From (-3,-3) to (-1,-1) is sqrt(8), about 2.83; with the direction (1,1) left unnormalised it
  // would be 2.
  EXPECT_NEAR(d, std::sqrt(8.0f), 1e-5f);
  // At x = -1 the ray is already at y = 4, above the top at 1.
  EXPECT_FALSE(unit.IntersectRay(Ray({-3, 0, 0}, {1, 2, 0}), &d));  // passes above
  ASSERT_TRUE(unit.IntersectRay(Ray({1, 5, 0}, {0, -1, 0}), &d));   // grazes the face x = 1
  EXPECT_FLOAT_EQ(d, 4);
}

TEST(MathBounds, EncapsulateIntersectsContains) {
  // A box of zero size is still the point at the origin, so the origin stays inside as it grows.
  Bounds b({0, 0, 0}, {0, 0, 0});
  b.Encapsulate(Vector3(2, -1, 4));
  ExpectVectorNear(b.min(), {0, -1, 0});
  ExpectVectorNear(b.max(), {2, 0, 4});
  ExpectVectorNear(b.center, {1, -0.5f, 2});
  b.Encapsulate(Bounds({-2, 0, 0}, {2, 2, 2}));
  ExpectVectorNear(b.min(), {-3, -1, -1});
  Bounds a({0, 0, 0}, {2, 2, 2});
  EXPECT_TRUE(a.Intersects(Bounds({2, 0, 0}, {2, 2, 2})));  // touching faces
  EXPECT_FALSE(a.Intersects(Bounds({2.01f, 0, 0}, {2, 2, 2})));
  EXPECT_TRUE(a.Contains({1, 1, 1}));
  EXPECT_FALSE(a.Contains({1.01f, 0, 0}));
  // The point is clamped axis by axis: 5 to 1, 0 stays, -5 to -1.
  ExpectVectorNear(a.ClosestPoint({5, 0, -5}), {1, 0, -1});
}

TEST(MathShapes, RectPlaneColor) {
  // Position and size: x runs from 10 to 40, y from 20 to 60.
  Rect r(10, 20, 30, 40);
  EXPECT_TRUE(r.Contains({10, 20}));
  EXPECT_FALSE(r.Contains({40, 20}));  // max edge is outside
  EXPECT_EQ(r.center(), Vector2(25, 40));
  EXPECT_TRUE(r.Overlaps(Rect(39, 59, 5, 5)));
  // Shares just the edge x = 40, which does not count, unlike touching Bounds.
  EXPECT_FALSE(r.Overlaps(Rect(40, 20, 5, 5)));
  Plane ground(Vector3::up(), Vector3(0, 1, 0));
  float enter = 0;
  EXPECT_TRUE(ground.Raycast(Ray({0, 5, 0}, {0, -1, 0}), &enter));
  EXPECT_FLOAT_EQ(enter, 4);
  EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, {1, 0, 0}), &enter));
  EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({3, 3, 3}), 2);
  // 0.5 * 255 = 127.5 rounds to 128; 2 and -1 are clamped to the ends of the byte range.
  EXPECT_EQ(Color32::FromColor(Color(1, 0.5f, 2, -1)), Color32(255, 128, 255, 0));
  EXPECT_EQ(Color32(255, 0, 51, 255).ToColor(), Color(1, 0, 0.2f, 1));
  EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
}

}  // namespace
}  // namespace engine
