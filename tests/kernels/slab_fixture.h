#pragma once
// A Slab for tests, built from its three spheres with its true tangent
// triangles, and the few vector helpers the Slab tests share.

#include <cmath>

#include "geometry/vec3.h"

namespace hullkit::fixture {

inline Vec3 add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 scale(double k, const Vec3& a) { return {k * a.x, k * a.y, k * a.z}; }
inline Vec3 unit(const Vec3& a) { return scale(1 / std::sqrt(dot(a, a)), a); }

// Three spheres and the two tangent triangles (f, g) as a caller passes them.
struct Slab {
  Vec3 c[3];
  double r[3];
  Vec3 f[3], g[3];
};

// The two unit normals n with n·c_i + r_i equal for all three spheres: the
// planes of the true tangent triangles. False when there are none (or the
// two nearly coincide).
inline bool tangent_normals(const Vec3 c[3], const double r[3], Vec3 n[2]) {
  const Vec3 a = c[0] - c[1], b = c[0] - c[2];
  const double alpha = r[1] - r[0], beta = r[2] - r[0];  // n·a = α, n·b = β
  const double aa = dot(a, a), ab = dot(a, b), bb = dot(b, b), det = aa * bb - ab * ab;
  const double x = (alpha * bb - beta * ab) / det, y = (beta * aa - alpha * ab) / det;
  const Vec3 n0 = add(scale(x, a), scale(y, b));
  const double rest = 1 - dot(n0, n0);
  if (!(rest > 1e-6)) return false;
  const Vec3 m = unit(cross(a, b));
  n[0] = add(n0, scale(std::sqrt(rest), m));
  n[1] = add(n0, scale(-std::sqrt(rest), m));
  return true;
}

}  // namespace hullkit::fixture
