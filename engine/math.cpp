/*
 * Implements the larger rotation, matrix and ray-test routines, plus stream output for the value
 * types. Rotations convert both ways: Euler angles, axis and angle, or a look direction become
 * quaternions, Matrix4x4::Rotate turns those into matrices, and GetRotation comes back through
 * FromBasis. Degenerate input to the quaternion builders, such as a zero axis or direction, yields
 * identity rather than a division by zero. Functions keep no state between calls.
 */
#include "engine/math.h"

namespace engine {
namespace {

// Rotation of an orthonormal basis given as the columns (right, up, forward).
Quaternion FromBasis(Vector3 r, Vector3 u, Vector3 f) {
  // Names follow (row, column), so each basis vector fills one column.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  // Each branch divides by four times one quaternion component, and the tests pick a component
  // that is well away from zero. For the identity basis the trace is 3, s is 4 and w is 1.
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    // Here s is four times x. A half turn about x has diagonal (1, -1, -1), so the trace is -1, s
    // is 4 and x is 1, where the first branch would have divided by zero.
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return Quaternion::Normalize(q);
}

float Wrap360(float deg) {
  float d = std::fmod(deg, 360.0f);
  if (d < 0) d += 360.0f;
  // Adding 360 to a tiny negative remainder can round to exactly 360, which must become 0 to stay
  // in range.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}

}  // namespace

Quaternion Quaternion::Euler(float x_deg, float y_deg, float z_deg) {
  float hx = x_deg * kDeg2Rad * 0.5f, hy = y_deg * kDeg2Rad * 0.5f, hz = z_deg * kDeg2Rad * 0.5f;
  Quaternion qx(std::sin(hx), 0, 0, std::cos(hx));
  Quaternion qy(0, std::sin(hy), 0, std::cos(hy));
  Quaternion qz(0, 0, std::sin(hz), std::cos(hz));
  // The rightmost factor acts first: z, then x, then y. EulerAngles relies on this same order.
  return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float angle_deg, Vector3 axis) {
  Vector3 n = axis.Normalized();
  // Normalized returns zero for a very short axis, which has no usable direction.
  if (n.SqrMagnitude() == 0.0f) return identity();
  float h = angle_deg * kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.Normalized();
  if (f.SqrMagnitude() == 0.0f) return identity();
  // The order of the operands sets the handedness: up (0, 1, 0) crossed with forward (0, 0, 1)
  // gives right (1, 0, 0).
  Vector3 r = Vector3::Cross(up, f);
  if (r.SqrMagnitude() < 1e-12f) {
    // Up is parallel to forward: any perpendicular right will do; keep it stable.
    r = Vector3::Cross(std::fabs(f.y) < 0.99f ? Vector3::up() : Vector3::forward(), f);
    if (r.SqrMagnitude() < 1e-12f) r = Vector3::right();
  }
  r = r.Normalized();
  // Forward and right are unit length and perpendicular, so this needs no normalising. It replaces
  // the caller's up, which may lean towards forward.
  Vector3 u = Vector3::Cross(f, r);
  return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.Normalized(), b = to.Normalized();
  if (a.SqrMagnitude() == 0.0f || b.SqrMagnitude() == 0.0f) return identity();
  float d = Vector3::Dot(a, b);
  if (d >= 1.0f - 1e-6f) return identity();
  // Opposite vectors leave the cross product near zero, so no axis can be read from it. Any axis
  // perpendicular to the start direction serves for a half turn; the second choice covers a start
  // direction along x.
  if (d <= -1.0f + 1e-6f) {
    Vector3 axis = Vector3::Cross(Vector3::right(), a);
    if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
    return AngleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::Cross(a, b);
  // The cross product with 1 + cos as w is the wanted quaternion before scaling, so no
  // trigonometry is needed. From x to y gives (0, 0, 1, 1), which normalises to 90 degrees about
  // z.
  return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::Normalize(Quaternion q) {
  float m = std::sqrt(Dot(q, q));
  // A quaternion this close to zero holds no rotation, and dividing by its length would blow up.
  if (m < kFloatEpsilon) return identity();
  return {q.x / m, q.y / m, q.z / m, q.w / m};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // The absolute value treats q and -q as one rotation, and the cap keeps rounding from pushing
  // acos out of its domain. Angles under about 0.16 degrees come out as exactly 0.
  float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  float cosom = Dot(a, b);
  if (cosom < 0.0f) {  // shortest path
    cosom = -cosom;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  float k0, k1;
  // For nearly equal rotations sin(omega) approaches zero, so plain linear weights replace the
  // division.
  if (cosom > 1.0f - 1e-6f) {
    k0 = 1.0f - t;
    k1 = t;
  } else {
    float omega = std::acos(cosom);
    float sinom = std::sin(omega);
    k0 = std::sin((1.0f - t) * omega) / sinom;
    k1 = std::sin(t * omega) / sinom;
  }
  return Normalize({a.x * k0 + b.x * k1, a.y * k0 + b.y * k1, a.z * k0 + b.z * k1, a.w * k0 + b.w * k1});
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = Clamp01(t);
  if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  // Blending in a straight line shortens the quaternion, so the result is scaled back to unit
  // length. The turning speed is not quite even over t, unlike SlerpUnclamped.
  return Normalize(
      {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

Vector3 Quaternion::EulerAngles() const {
  // Rotation matrix entries of R = Ry * Rx * Rz.
  Quaternion q = Normalize(*this);
  // In this rotation order the entry is minus the sine of the x angle; the clamp below guards asin
  // against rounding.
  float m12 = 2.0f * (q.y * q.z - q.w * q.x);
  float sx = Clamp(-m12, -1.0f, 1.0f);
  float ex, ey, ez;
  // Within about 0.26 degrees of vertical the cosine of pitch is too small for the general atan2
  // formulas, so pitch snaps to 90 or -90 and z is fixed at 0.
  if (std::fabs(sx) > 0.99999f) {
    // Looking straight up or down: roll folds into yaw.
    ex = sx > 0 ? 90.0f : -90.0f;
    float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    float m20 = 2.0f * (q.x * q.z - q.w * q.y);
    ey = std::atan2(-m20, m00) * kRad2Deg;
    ez = 0.0f;
  } else {
    ex = std::asin(sx) * kRad2Deg;
    float m02 = 2.0f * (q.x * q.z + q.w * q.y);
    float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    float m10 = 2.0f * (q.x * q.y + q.w * q.z);
    float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    ey = std::atan2(m02, m22) * kRad2Deg;
    ez = std::atan2(m10, m11) * kRad2Deg;
  }
  // Negative angles wrap upward, so a pitch of -30 is returned as 330.
  return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

// ---- Matrix4x4 ----

Matrix4x4 Matrix4x4::identity() {
  Matrix4x4 r;
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
  return r;
}

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
  Matrix4x4 r = identity();
  // Elements 12 to 14 are the fourth column, where translation sits for column vectors.
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

// The formulas hold for a unit quaternion; nothing here normalises q.
Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
  Matrix4x4 r = identity();
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r(0, 0) = 1 - 2 * (yy + zz);
  r(0, 1) = 2 * (xy - wz);
  r(0, 2) = 2 * (xz + wy);
  r(1, 0) = 2 * (xy + wz);
  r(1, 1) = 1 - 2 * (xx + zz);
  r(1, 2) = 2 * (yz - wx);
  r(2, 0) = 2 * (xz - wy);
  r(2, 1) = 2 * (yz + wx);
  r(2, 2) = 1 - 2 * (xx + yy);
  return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
  Matrix4x4 r;
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  r.m[15] = 1.0f;
  return r;
}

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
  Matrix4x4 r = Rotate(q);
  // Scaling the rotation's columns equals multiplying by a scale matrix on the right, and avoids
  // two full matrix products.
  for (int row = 0; row < 3; ++row) {
    r(row, 0) *= s.x;
    r(row, 1) *= s.y;
    r(row, 2) *= s.z;
  }
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

Matrix4x4 Matrix4x4::Perspective(float fov_deg, float aspect, float n, float f) {
  Matrix4x4 r;
  float cot = 1.0f / std::tan(fov_deg * kDeg2Rad * 0.5f);
  r(0, 0) = cot / aspect;
  r(1, 1) = cot;
  // These two entries and the -1 below map view z = -n to -1 and z = -f to 1 after the divide by
  // w. The planes must differ, and fov and aspect must be nonzero.
  r(2, 2) = (f + n) / (n - f);
  r(2, 3) = 2.0f * f * n / (n - f);
  r(3, 2) = -1.0f;
  return r;
}

Matrix4x4 Matrix4x4::Ortho(float l, float rt, float b, float t, float n, float f) {
  Matrix4x4 r = identity();
  // Each axis is scaled and shifted to [-1, 1]: with l = 0 and rt = 800, x = 0 maps to -1 and x =
  // 800 to 1. Opposite sides must differ.
  r(0, 0) = 2.0f / (rt - l);
  r(1, 1) = 2.0f / (t - b);
  r(2, 2) = -2.0f / (f - n);
  r(0, 3) = -(rt + l) / (rt - l);
  r(1, 3) = -(t + b) / (t - b);
  r(2, 3) = -(f + n) / (f - n);
  return r;
}

// The product applies b first and then this matrix. Writing to a separate result keeps it right
// when b is this same matrix.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& b) const {
  Matrix4x4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += (*this)(row, k) * b(k, c);
      r(row, c) = s;
    }
  return r;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
          m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
          m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
          m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  Vector4 r = (*this) * Vector4(p, 1.0f);
  // With w at 0 the point has no finite image, so the coordinates are returned undivided.
  float w = r.w != 0.0f ? 1.0f / r.w : 1.0f;
  return {r.x * w, r.y * w, r.z * w};
}

Matrix4x4 Matrix4x4::Inverse() const {
  // Gauss-Jordan with partial pivoting, in double for stability.
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = (*this)(r, c);
      // The right half starts as the identity and receives the same row operations as the left.
      // Once the left half is the identity, the right half is the inverse.
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    // No usable pivot is left in this column, so the matrix counts as singular.
    if (std::fabs(a[pivot][col]) < 1e-12) return zero();
    if (pivot != col)
      for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
    double inv = 1.0 / a[col][col];
    for (int c = 0; c < 8; ++c) a[col][c] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == col || a[r][col] == 0.0) continue;
      // Saved first, because the loop overwrites this element while the factor is still needed.
      double f = a[r][col];
      for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
    }
  }
  Matrix4x4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out(r, c) = static_cast<float>(a[r][c + 4]);
  return out;
}

float Matrix4x4::Determinant() const {
  double a[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) a[r][c] = (*this)(r, c);
  // Elimination makes the matrix triangular, so the determinant is the product of the pivots, with
  // the sign flipped at each row swap.
  double det = 1.0;
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (a[pivot][col] == 0.0) return 0.0f;
    if (pivot != col) {
      for (int c = 0; c < 4; ++c) std::swap(a[pivot][c], a[col][c]);
      det = -det;
    }
    det *= a[col][col];
    for (int r = col + 1; r < 4; ++r) {
      double f = a[r][col] / a[col][col];
      for (int c = col; c < 4; ++c) a[r][c] -= f * a[col][c];
    }
  }
  return static_cast<float>(det);
}

bool Matrix4x4::IsIdentity() const {
  Matrix4x4 i = identity();
  // Exact comparison: a matrix that is off by rounding alone is not the identity.
  for (int k = 0; k < 16; ++k)
    if (m[k] != i.m[k]) return false;
  return true;
}

Quaternion Matrix4x4::GetRotation() const {
  // Normalising the columns strips the scale, leaving the axes FromBasis expects.
  Vector3 r = Vector3(GetColumn(0)).Normalized();
  Vector3 u = Vector3(GetColumn(1)).Normalized();
  Vector3 f = Vector3(GetColumn(2)).Normalized();
  return FromBasis(r, u, f);
}

// Lengths carry no sign, so a scale of -2 on an axis reads as 2.
Vector3 Matrix4x4::GetLossyScale() const {
  return {Vector3(GetColumn(0)).Magnitude(), Vector3(GetColumn(1)).Magnitude(),
          Vector3(GetColumn(2)).Magnitude()};
}

// ---- shapes ----

bool Bounds::IntersectRay(const Ray& ray, float* distance) const {
  // The ray is inside the box where its spans between the three pairs of faces overlap; tmin and
  // tmax hold that overlap so far.
  float tmin = -kInfinity, tmax = kInfinity;
  const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
  const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
  const Vector3 lo = min(), hi = max();
  const float mn[3] = {lo.x, lo.y, lo.z};
  const float mx[3] = {hi.x, hi.y, hi.z};
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < mn[i] || o[i] > mx[i]) return false;  // parallel and outside this slab
      continue;
    }
    float inv = 1.0f / d[i];
    float t1 = (mn[i] - o[i]) * inv, t2 = (mx[i] - o[i]) * inv;
    // A ray in the negative direction meets the far face first in this formula. From x = 5 towards
    // -x, a box from -1 to 1 gives 6 and 4, swapped to 4 and 6.
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return false;
  }
  if (tmax < 0.0f) return false;  // box is behind the ray
  // The pointer is optional here, and a miss leaves its target untouched.
  if (distance) *distance = std::max(tmin, 0.0f);
  return true;
}

bool Plane::Raycast(const Ray& ray, float* enter) const {
  float vdot = Vector3::Dot(ray.direction, normal);
  // Solves dot(origin + t * direction, normal) + distance = 0 for t. From height 5 straight down
  // onto the ground plane, ndot is -5, vdot is -1 and t is 5. The enter pointer is written on
  // every path, so it must not be null.
  float ndot = -Vector3::Dot(ray.origin, normal) - distance;
  if (std::fabs(vdot) < 1e-12f) {
    *enter = 0.0f;
    return false;
  }
  *enter = ndot / vdot;
  // A ray that starts exactly on the plane gives 0 and returns false.
  return *enter > 0.0f;
}

// ---- printing ----

std::ostream& operator<<(std::ostream& os, Vector2 v) {
  return os << "(" << v.x << ", " << v.y << ")";
}
std::ostream& operator<<(std::ostream& os, Vector3 v) {
  return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
std::ostream& operator<<(std::ostream& os, Vector4 v) {
  return os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
std::ostream& operator<<(std::ostream& os, Quaternion q) {
  return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
std::ostream& operator<<(std::ostream& os, const Bounds& b) {
  // Prints the half size as stored, not the full size.
  return os << "Center: " << b.center << ", Extents: " << b.extents;
}
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(x:" << r.x << ", y:" << r.y << ", width:" << r.width << ", height:" << r.height << ")";
}
std::ostream& operator<<(std::ostream& os, Color c) {
  return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

}  // namespace engine
