/*
 * Defines small value types for positions, rotations, transforms, shapes and colours, with the
 * scalar helpers they are built on. Vectors and quaternions feed Matrix4x4, whose products and
 * Multiply functions carry points and directions between spaces, while Ray, Bounds and Plane
 * answer hit and distance queries. Short operations are inline here and the longer ones are
 * defined in engine/math.cpp. Fields are public and can be set freely, so rules such as
 * unit-length directions hold only as far as constructors and callers keep them.
 */
#pragma once

// Game math in float. Left-handed, y up, forward = +z. Angles in the public API are degrees unless a
// name says radians. Equality operators on vectors and quaternions are approximate (the way game code
// compares placements); use the members for exact tests.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

namespace engine {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
// The gap between 1 and the next float, about 1.2e-7, not the smallest positive float.
inline constexpr float kFloatEpsilon = std::numeric_limits<float>::epsilon();
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// ---- scalar helpers ----
template <typename T>
constexpr T Clamp(T v, T lo, T hi) {
  // NaN fails both comparisons and passes through unchanged. The range must have lo <= hi.
  return v < lo ? lo : (v > hi ? hi : v);
}
constexpr float Clamp01(float v) {
  return Clamp(v, 0.0f, 1.0f);
}
// Stops at the ends: Lerp(10, 20, 1.5) is 20, where LerpUnclamped gives 25.
constexpr float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
constexpr float LerpUnclamped(float a, float b, float t) {
  return a + (b - a) * t;
}
// 0 when a == b (no division by zero).
constexpr float InverseLerp(float a, float b, float v) {
  // Also works on a falling range: a = 10, b = 0 and v = 2.5 give -7.5 / -10 = 0.75.
  return a != b ? Clamp01((v - a) / (b - a)) : 0.0f;
}
inline float MoveTowards(float current, float target, float max_delta) {
  // Returning the target itself makes the last step land exactly, with no overshoot: from 9
  // towards 10 with a step of 3 gives 10. A negative step moves away from the target instead.
  if (std::fabs(target - current) <= max_delta) return target;
  return current + (target > current ? max_delta : -max_delta);
}
// Close enough for float noise, relative for large values.
inline bool Approximately(float a, float b) {
  // The tolerance is one part in a million, about 0.001 near 1000, with a floor of eight epsilons
  // so that values around zero can still match.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), kFloatEpsilon * 8.0f);
}
// Banker's rounding: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -0.5 -> -0.
inline float RoundHalfToEven(float v) {
  return std::nearbyint(v);
}  // default FE_TONEAREST mode
// The rounded value must fit in an int, since converting a float outside that range is undefined;
// the same holds for FloorToInt and CeilToInt.
inline int RoundToInt(float v) {
  return static_cast<int>(RoundHalfToEven(v));
}
inline int FloorToInt(float v) {
  // Floor goes down for negatives as well, so -1.5 gives -2, where a bare cast would give -1.
  return static_cast<int>(std::floor(v));
}
inline int CeilToInt(float v) {
  return static_cast<int>(std::ceil(v));
}
// Zero counts as positive, so the result is never 0.
constexpr float Sign(float v) {
  return v >= 0.0f ? 1.0f : -1.0f;
}
// t wrapped into [0, length).
inline float Repeat(float t, float length) {
  // Floor makes negative input wrap upward: Repeat(-30, 360) is -30 + 360 = 330. The clamp absorbs
  // rounding just outside the range, and length must be positive.
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}
inline float PingPong(float t, float length) {
  // The doubled period covers one trip up and one back: with t = 5 and length 3, the wrapped value
  // is 5 and the result is 3 - |5 - 3| = 1.
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}
// Shortest signed difference between two angles in degrees, in (-180, 180].
inline float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  // Differences over half a turn go the other way round: from 10 to 350 is 340, returned as -20.
  return d > 180.0f ? d - 360.0f : d;
}
inline float LerpAngle(float a, float b, float t) {
  // The result is not wrapped: halfway from 350 to 10 is 360.
  return a + DeltaAngle(a, b) * Clamp01(t);
}
inline float MoveTowardsAngle(float current, float target, float max_delta) {
  float d = DeltaAngle(current, target);
  if (-max_delta < d && d < max_delta) return target;
  // Aiming at current + d rather than at target takes the short way round: from 350 towards 10
  // with a step of 5 gives 355, not 345.
  return MoveTowards(current, current + d, max_delta);
}
inline float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  // The curve 3t² - 2t³ has zero slope at both ends, so motion eases in and out. At t = 0.25 it
  // gives 0.15625.
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

// ---- vectors ----
struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
  static constexpr Vector2 up() { return {0, 1}; }
  static constexpr Vector2 right() { return {1, 0}; }

  float SqrMagnitude() const { return x * x + y * y; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  Vector2 Normalized() const {
    float m = Magnitude();
    // Vectors no longer than 1e-5 become zero instead of being divided by a tiny length, so
    // callers can test for a zero result to detect a missing direction.
    return m > 1e-5f ? Vector2(x / m, y / m) : zero();
  }
  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y).Magnitude(); }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
  static Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  static Vector2 MoveTowards(Vector2 current, Vector2 target, float max_delta) {
    Vector2 d(target.x - current.x, target.y - current.y);
    float m = d.Magnitude();
    // The separate zero test matters for a negative max_delta, which would otherwise reach the
    // division with m at 0.
    if (m <= max_delta || m == 0.0f) return target;
    // Moves along the unit direction: from (0, 0) towards (3, 4) with a step of 1 gives (0.6,
    // 0.8).
    return {current.x + d.x / m * max_delta, current.y + d.y / m * max_delta};
  }
  static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  static Vector2 Min(Vector2 a, Vector2 b) { return {std::min(a.x, b.x), std::min(a.y, b.y)}; }
  static Vector2 Max(Vector2 a, Vector2 b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { return *this = *this + o; }
  Vector2& operator-=(Vector2 o) { return *this = *this - o; }
  Vector2& operator*=(float s) { return *this = *this * s; }
  // Equal means less than 1e-5 apart. This is not transitive, so it does not suit hashing or the
  // removal of duplicates by key.
  bool operator==(Vector2 o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
  bool operator!=(Vector2 o) const { return !(*this == o); }
};
constexpr Vector2 operator*(float s, Vector2 v) {
  return v * s;
}

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: implicit like the 2D/3D mix in game code
  // Explicit because it drops z, while the widening from Vector2 loses nothing.
  constexpr explicit operator Vector2() const { return {x, y}; }

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }

  float SqrMagnitude() const { return x * x + y * y + z * z; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  Vector3 Normalized() const {
    float m = Magnitude();
    return m > 1e-5f ? Vector3(x / m, y / m, z / m) : zero();
  }
  // A vector too short to have a direction becomes zero, so the result is not always unit length.
  void Normalize() { *this = Normalized(); }

  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Swapping the operands flips the sign. Cross(right, up) is forward, and code that builds a
  // basis depends on that order.
  static Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z).Magnitude(); }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  // Reaches the target exactly once it is within max_delta, so repeated calls settle instead of
  // jittering around it.
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float max_delta) {
    Vector3 d(target.x - current.x, target.y - current.y, target.z - current.z);
    float m = d.Magnitude();
    if (m <= max_delta || m == 0.0f) return target;
    float k = max_delta / m;
    return {current.x + d.x * k, current.y + d.y * k, current.z + d.z * k};
  }
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vector3 Min(Vector3 a, Vector3 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
  }
  static Vector3 Max(Vector3 a, Vector3 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
  }
  static Vector3 Project(Vector3 v, Vector3 on_normal) {
    // Dividing by the squared length lets on_normal have any length. Near-zero input gives zero
    // instead of a huge result.
    float sq = Dot(on_normal, on_normal);
    if (sq < kFloatEpsilon) return zero();
    float d = Dot(v, on_normal) / sq;
    return {on_normal.x * d, on_normal.y * d, on_normal.z * d};
  }
  // Removes the part of v along the normal. If the normal is too short for Project, v comes back
  // unchanged.
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 plane_normal) {
    Vector3 p = Project(v, plane_normal);
    return {v.x - p.x, v.y - p.y, v.z - p.z};
  }
  static Vector3 Reflect(Vector3 dir, Vector3 normal) {
    // The normal must be unit length. For dir (1, -1, 0) and normal up, f is 2 and the result is
    // (1, 1, 0).
    float f = -2.0f * Dot(normal, dir);
    return {f * normal.x + dir.x, f * normal.y + dir.y, f * normal.z + dir.z};
  }
  // Unsigned angle in degrees, [0, 180].
  static float Angle(Vector3 from, Vector3 to) {
    float den = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    if (den < 1e-15f) return 0.0f;
    // Rounding can leave the cosine of parallel vectors slightly above 1, where acos would return
    // NaN; the clamp prevents that.
    return std::acos(Clamp(Dot(from, to) / den, -1.0f, 1.0f)) * kRad2Deg;
  }
  static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    float a = Angle(from, to);
    // The axis decides which way is positive: from right to up about forward is +90, and about
    // back it is -90. If the cross product is perpendicular to the axis, the angle stays positive.
    return Dot(axis, Cross(from, to)) < 0 ? -a : a;
  }
  static Vector3 ClampMagnitude(Vector3 v, float max_length) {
    float sq = v.SqrMagnitude();
    // Comparing squares avoids the square root for vectors already within the limit, which also
    // covers the zero vector when max_length is 0.
    if (sq <= max_length * max_length) return v;
    float k = max_length / std::sqrt(sq);
    return {v.x * k, v.y * k, v.z * k};
  }

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { return *this = *this + o; }
  Vector3& operator-=(Vector3 o) { return *this = *this - o; }
  Vector3& operator*=(float s) { return *this = *this * s; }
  Vector3& operator/=(float s) { return *this = *this / s; }
  // Tolerant in the same way as Vector2: the points must be less than 1e-5 apart.
  bool operator==(Vector3 o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
  bool operator!=(Vector3 o) const { return !(*this == o); }
};
constexpr Vector3 operator*(float s, Vector3 v) {
  return v * s;
}

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  // With a matrix, w = 1 makes v a point that translation moves, and w = 0 makes it a direction
  // that translation leaves alone.
  constexpr Vector4(Vector3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
  // Simply drops w. Use Matrix4x4::MultiplyPoint where a projected result needs the divide.
  constexpr explicit operator Vector3() const { return {x, y, z}; }

  static constexpr Vector4 zero() { return {0, 0, 0, 0}; }
  static constexpr Vector4 one() { return {1, 1, 1, 1}; }
  float SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static Vector4 Lerp(Vector4 a, Vector4 b, float t) {
    t = Clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
  }
  constexpr Vector4 operator+(Vector4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr Vector4 operator-(Vector4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
  bool operator==(Vector4 o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
  bool operator!=(Vector4 o) const { return !(*this == o); }
};

struct Vector2Int {
  int x = 0, y = 0;
  // Integer cells compare exactly, unlike the float vectors.
  constexpr bool operator==(const Vector2Int&) const = default;
};

// ---- rotation ----
struct Quaternion {
  // The default value is the identity rotation, not all zeros, which would be no rotation at all.
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  // Rotation about z, then x, then y (the usual order for game euler angles), degrees.
  static Quaternion Euler(float x_deg, float y_deg, float z_deg);
  // The components are angles about x, y and z, not an axis.
  static Quaternion Euler(Vector3 deg) { return Euler(deg.x, deg.y, deg.z); }
  static Quaternion AngleAxis(float angle_deg, Vector3 axis);
  // Rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
  // A zero forward gives identity.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  // For unit quaternions this is the cosine of half the angle between them. The sign can be
  // negative for nearby rotations, because q and -q mean the same one.
  static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Inverse of a unit quaternion (its conjugate).
  static Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
  static Quaternion Normalize(Quaternion q);
  // Angle in degrees between two rotations.
  static float Angle(Quaternion a, Quaternion b);
  // Clamps t, so it never turns past b; SlerpUnclamped does so for t above 1.
  static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);

  // Euler angles in degrees, each in [0, 360).
  Vector3 EulerAngles() const;
  Quaternion Normalized() const { return Normalize(*this); }

  // As with matrices, a * b rotates by b first and then by a, so the order matters. Rounding
  // builds up over long chains of products; Normalize restores unit length.
  constexpr Quaternion operator*(Quaternion b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
            w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  // Rotates a vector.
  constexpr Vector3 operator*(Vector3 v) const {
    // v' = v + 2w(q×v) + 2 q×(q×v)
    float tx = 2.0f * (y * v.z - z * v.y);
    // The t vector is twice the cross product of the quaternion's vector part with v. Reusing it
    // avoids building a matrix or two quaternion products; the quaternion must be unit length.
    float ty = 2.0f * (z * v.x - x * v.z);
    float tz = 2.0f * (x * v.y - y * v.x);
    return {v.x + w * tx + (y * tz - z * ty), v.y + w * ty + (z * tx - x * tz),
            v.z + w * tz + (x * ty - y * tx)};
  }
  // Same rotation (q and -q) compares equal.
  bool operator==(Quaternion o) const { return std::fabs(Dot(*this, o)) > 1.0f - 1e-6f; }
  // For unit quaternions the tolerance is about 0.16 degrees, so smaller turns do not register as
  // a change.
  bool operator!=(Quaternion o) const { return !(*this == o); }
};

// ---- matrix ----
// Column vectors: p' = M * p. Stored column-major; access with (row, col).
struct Matrix4x4 {
  // Starts as all zeros, not the identity. Column 3, elements 12 to 14, holds the translation.
  float m[16] = {0};

  // Element (row 1, col 3) is m[3 * 4 + 1] = m[13], the y translation. Indices are not
  // range-checked.
  float& operator()(int row, int col) { return m[col * 4 + row]; }
  float operator()(int row, int col) const { return m[col * 4 + row]; }

  static Matrix4x4 identity();
  static Matrix4x4 zero() { return Matrix4x4(); }
  static Matrix4x4 Translate(Vector3 t);
  // Expects a unit quaternion; any other length distorts the matrix.
  static Matrix4x4 Rotate(Quaternion q);
  static Matrix4x4 Scale(Vector3 s);
  // Translate * Rotate * Scale.
  static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
  // Projection for a view space that looks along -z (clip z in [-1, 1]); vertical fov in degrees.
  static Matrix4x4 Perspective(float fov_deg, float aspect, float near_plane, float far_plane);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float near_plane, float far_plane);

  // General inverse; a singular matrix gives the zero matrix.
  Matrix4x4 Inverse() const;
  float Determinant() const;
  bool IsIdentity() const;

  Vector4 GetColumn(int c) const { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]}; }
  // Elements of a row lie four apart, because the storage runs down the columns.
  Vector4 GetRow(int r) const { return {m[r], m[4 + r], m[8 + r], m[12 + r]}; }
  void SetColumn(int c, Vector4 v) {
    m[c * 4] = v.x;
    m[c * 4 + 1] = v.y;
    m[c * 4 + 2] = v.z;
    m[c * 4 + 3] = v.w;
  }
  Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }
  // Rotation of an orthogonal (possibly scaled) matrix.
  Quaternion GetRotation() const;
  // Column lengths.
  Vector3 GetLossyScale() const;

  // Full projective transform (divides by w).
  Vector3 MultiplyPoint(Vector3 p) const;
  // Affine transform (ignores the bottom row).
  Vector3 MultiplyPoint3x4(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  }
  // Leaves out the translation, so it suits directions and offsets. Rotation and scale still
  // apply, and the length may change.
  Vector3 MultiplyVector(Vector3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
  }
  // A * B applies B first, so a parent's matrix goes on the left of its child's.
  Matrix4x4 operator*(const Matrix4x4& b) const;
  Vector4 operator*(Vector4 v) const;
};

// ---- shapes ----
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }
  // Width and height may be negative, so the edges are sorted here: x = 10 with width -4 gives
  // xMin 6 and xMax 10. Contains and Overlaps build on these and work for either sign.
  constexpr float xMin() const { return std::min(x, x + width); }
  constexpr float xMax() const { return std::max(x, x + width); }
  constexpr float yMin() const { return std::min(y, y + height); }
  constexpr float yMax() const { return std::max(y, y + height); }
  constexpr Vector2 position() const { return {x, y}; }
  constexpr Vector2 size() const { return {width, height}; }
  constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
  constexpr Vector2 min() const { return {xMin(), yMin()}; }
  constexpr Vector2 max() const { return {xMax(), yMax()}; }
  // Min edges inclusive, max edges exclusive.
  constexpr bool Contains(Vector2 p) const {
    return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax();
  }
  constexpr bool Overlaps(const Rect& o) const {
    // Strict comparisons mean that rectangles which only share an edge do not overlap, unlike
    // Bounds::Intersects.
    return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
  }
  // Compares the stored floats exactly, so two rectangles covering the same area with opposite
  // width signs are unequal.
  constexpr bool operator==(const Rect&) const = default;
};

struct Ray {
  Vector3 origin;
  Vector3 direction = Vector3::forward();  // unit length
  Ray() = default;
  // Normalising lets distances along the ray be read as world units. A near-zero d leaves a zero
  // direction, and assigning the field directly skips this step.
  Ray(Vector3 o, Vector3 d) : origin(o), direction(d.Normalized()) {}
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Bounds {
  Vector3 center;
  Vector3 extents;  // half the size
  Bounds() = default;
  // Takes the full size but stores half of it: a size of 2 reaches 1 either side of the centre.
  Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

  Vector3 size() const { return extents * 2.0f; }
  void set_size(Vector3 s) { extents = s * 0.5f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  void SetMinMax(Vector3 mn, Vector3 mx) {
    extents = (mx - mn) * 0.5f;
    // Uses the extents set on the line above, so the order matters. Corners (0, 0, 0) and (4, 2,
    // 2) give extents (2, 1, 1) and the same centre. Each part of mn must not exceed that of mx,
    // or the extents turn negative.
    center = mn + extents;
  }
  // Grows the box just enough to reach p. A default Bounds is a single point at the origin, so
  // start from the first real point or the origin will be included.
  void Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
  void Encapsulate(const Bounds& b) {
    // Two opposite corners are enough, since the box is aligned to the axes.
    Encapsulate(b.center - b.extents);
    Encapsulate(b.center + b.extents);
  }
  // The amount is added to the full size, so each face moves out by half of it.
  void Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
  // Touching boxes intersect.
  bool Intersects(const Bounds& b) const {
    Vector3 a0 = min(), a1 = max(), b0 = b.min(), b1 = b.max();
    // The boxes meet only if their ranges overlap on all three axes; one gap is enough to part
    // them.
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
  }
  // Points on the surface are inside.
  bool Contains(Vector3 p) const {
    Vector3 a0 = min(), a1 = max();
    return p.x >= a0.x && p.x <= a1.x && p.y >= a0.y && p.y <= a1.y && p.z >= a0.z && p.z <= a1.z;
  }
  // Clamps p to the box on each axis. A point inside comes back unchanged, which makes SqrDistance
  // 0.
  Vector3 ClosestPoint(Vector3 p) const { return Vector3::Max(min(), Vector3::Min(max(), p)); }
  float SqrDistance(Vector3 p) const { return (ClosestPoint(p) - p).SqrMagnitude(); }
  // Slab test. On a hit sets *distance to the entry distance along the ray (0 when the origin is inside).
  bool IntersectRay(const Ray& ray, float* distance = nullptr) const;
  bool operator==(const Bounds& o) const { return center == o.center && extents == o.extents; }
};

struct Plane {
  Vector3 normal = Vector3::up();  // unit length
  float distance = 0;              // dot(normal, p) + distance == 0 on the plane
  Plane() = default;
  // The distance is computed from the member normal, already normalised, not from the parameter.
  // This depends on normal being declared before distance, since members are initialised in
  // declaration order.
  Plane(Vector3 n, Vector3 point) : normal(n.Normalized()), distance(-Vector3::Dot(normal, point)) {}
  // Only n is normalised and d is kept as given, so d must already be measured for a unit normal.
  Plane(Vector3 n, float d) : normal(n.Normalized()), distance(d) {}
  float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
  // Points exactly on the plane are not on the positive side.
  bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0.0f; }
  // Steps back along the normal by the signed distance, which works from either side: a point 3
  // below the plane moves up 3.
  Vector3 ClosestPointOnPlane(Vector3 p) const { return p - normal * GetDistanceToPoint(p); }
  // True when the ray hits in front of its origin; *enter gets the distance (negative behind, 0 parallel).
  bool Raycast(const Ray& ray, float* enter) const;
};

// ---- colour ----
struct Color32;

struct Color {
  // Channels are floats that nothing here clamps, so sums and products may leave [0, 1] until
  // Color32::FromColor. The default is opaque black.
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  // A warmer shade than plain (1, 1, 0), so comparing it with that colour fails.
  static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }

  static Color Lerp(Color x, Color y, float t) {
    t = Clamp01(t);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
  // Multiplies channel by channel, as for a tint: white leaves the other colour unchanged.
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  // Alpha is scaled too, so dimming a colour this way also makes it more transparent.
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  bool operator==(Color o) const {
    // The tolerance is far below one 8-bit step, about 0.0039, so colours from different Color32
    // values stay different.
    return std::fabs(r - o.r) < 1e-5f && std::fabs(g - o.g) < 1e-5f && std::fabs(b - o.b) < 1e-5f &&
           std::fabs(a - o.a) < 1e-5f;
  }
  bool operator!=(Color o) const { return !(*this == o); }
};

struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  constexpr Color32() = default;
  constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}
  // Channels clamped to [0, 1], then scaled and rounded.
  static Color32 FromColor(Color c) {
    // Clamping before the cast keeps the value within 0 to 255, where a byte can hold it. A
    // channel of 0.5 becomes 127.5, which lround takes to 128.
    auto ch = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
  }
  // Converting back with FromColor restores the same bytes, since rounding cancels the tiny error
  // of the division.
  constexpr Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
  constexpr bool operator==(const Color32&) const = default;
};

// ---- printing, for test failure messages and the scene dump ----
std::ostream& operator<<(std::ostream& os, Vector2 v);
std::ostream& operator<<(std::ostream& os, Vector3 v);
std::ostream& operator<<(std::ostream& os, Vector4 v);
std::ostream& operator<<(std::ostream& os, Quaternion q);
std::ostream& operator<<(std::ostream& os, const Bounds& b);
std::ostream& operator<<(std::ostream& os, const Rect& r);
std::ostream& operator<<(std::ostream& os, Color c);

}  // namespace engine
