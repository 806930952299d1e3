#pragma once
// The one Slab fixture of the kernel tests: three spheres and the two
// tangent triangles as a caller passes them, built flat (the triangles at
// c_i ± r_i along z) or from the planes tangent to all three spheres,
// which tangent_normals computes independently of the kernels.

#include <cmath>

#include "geometry/slab_projection.h"
#include "geometry/vec3.h"

namespace hullkit::fixture {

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
  const Vec3 n0 = x * a + y * b;
  const double rest = 1 - dot(n0, n0);
  if (!(rest > 1e-6)) return false;
  const Vec3 m = cross(a, b) / length(cross(a, b));
  n[0] = n0 + std::sqrt(rest) * m;
  n[1] = n0 - std::sqrt(rest) * m;
  return true;
}

// The Slab of the spheres (c_i, r_i) whose triangles touch them along the
// unit normals n[0] (f) and n[1] (g): vertex i at c_i + r_i n.
inline Slab slab_with_normals(const Vec3 c[3], const double r[3], const Vec3 n[2]) {
  Slab k;
  for (int i = 0; i < 3; ++i) {
    k.c[i] = c[i];
    k.r[i] = r[i];
    k.f[i] = c[i] + r[i] * n[0];
    k.g[i] = c[i] + r[i] * n[1];
  }
  return k;
}

// Triangles at c_i ± (0, 0, r_i): the true tangent triangles when the
// centres lie in a plane z = constant and the radii are equal. (Formed as
// c_i + (0, 0, ±r_i), so that a NaN radius leaves x and y as they are.)
inline Slab flat_slab(const Vec3& c1, const Vec3& c2, const Vec3& c3, double r1, double r2,
                      double r3) {
  const Vec3 c[3] = {c1, c2, c3};
  const double r[3] = {r1, r2, r3};
  Slab k;
  for (int i = 0; i < 3; ++i) {
    k.c[i] = c[i];
    k.r[i] = r[i];
    k.f[i] = c[i] + Vec3{0, 0, r[i]};
    k.g[i] = c[i] + Vec3{0, 0, -r[i]};
  }
  return k;
}

// The spheres and the triangles as the kernels take them.
inline Sphere sphere(const Slab& k, int i) { return {k.c[i], k.r[i]}; }
inline SlabFaces faces(const Slab& k) {
  SlabFaces faces{};
  for (int i = 0; i < 3; ++i) faces.f[i] = k.f[i], faces.g[i] = k.g[i];
  return faces;
}

inline SlabGeometry prepare(const Slab& k) {
  return prepare_slab(sphere(k, 0), sphere(k, 1), sphere(k, 2), faces(k));
}

}  // namespace hullkit::fixture
