#include "geometry/slab_faces.h"

#include <cmath>

#include "geometry/internal/scale_range.h"

namespace hullkit {
namespace {

Vec3 times(double k, const Vec3& a) { return {k * a.x, k * a.y, k * a.z}; }
Vec3 sum(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// slab_tangent_triangles on spheres whose products of four coordinates stay
// in range (|m|² and α (b × m) are such products).
bool triangles_in_range(const Vec3& c1, const Vec3& c2, const Vec3& c3, double r1, double r2,
                        double r3, SlabFaces& faces) {
  const Vec3 a = c2 - c1, b = c3 - c1;
  const Vec3 m = cross(a, b);
  const double mm = dot(m, m);
  // collinear or coincident centres: no plane of the centres
  if (!(mm > 0) || !std::isfinite(mm)) return false;
  // n0 = (α (b × m) − β (a × m)) / |m|², with α = r1 − r2, β = r1 − r3:
  // (b × m)·a = |m|², (b × m)·b = 0, (a × m)·a = 0, (a × m)·b = −|m|², so
  // n0·a = α, n0·b = β, and n0 lies in the centres' plane.
  const double alpha = r1 - r2, beta = r1 - r3;
  const Vec3 bm = cross(b, m), am = cross(a, m);
  const Vec3 n0 = {(alpha * bm.x - beta * am.x) / mm, (alpha * bm.y - beta * am.y) / mm,
                   (alpha * bm.z - beta * am.z) / mm};
  const double rest = 1 - dot(n0, n0);
  // |n0| ≥ 1 (or NaN): no tangent plane leaves the centres' plane
  if (!(rest > 0) || !std::isfinite(r1 + r2 + r3)) return false;
  const Vec3 lift = times(std::sqrt(rest) / std::sqrt(mm), m);  // λ m
  const Vec3 up = sum(n0, lift), down = n0 - lift;
  const Vec3* centres[3] = {&c1, &c2, &c3};
  const double radii[3] = {r1, r2, r3};
  faces.normal[0] = up;
  faces.normal[1] = down;
  for (int i = 0; i < 3; ++i) {
    faces.f[i] = sum(*centres[i], times(radii[i], up));
    faces.g[i] = sum(*centres[i], times(radii[i], down));
  }
  return true;
}

}  // namespace

bool slab_tangent_triangles(const Sphere& s1, const Sphere& s2, const Sphere& s3,
                            SlabFaces& faces) {
  const Vec3 &c1 = s1.centre, &c2 = s2.centre, &c3 = s3.centre;
  const double r1 = s1.radius, r2 = s2.radius, r3 = s3.radius;
  MagnitudeRange range;
  range.add(c1), range.add(c2), range.add(c3), range.add(r1), range.add(r2), range.add(r3);
  const int e = scale_exponent(range, 4);
  if (e == 0) return triangles_in_range(c1, c2, c3, r1, r2, r3, faces);
  // Extreme magnitudes: the spheres scaled by 2^e (exact), the vertices
  // scaled back; the normals have no unit.
  if (!triangles_in_range(scaled(c1, e), scaled(c2, e), scaled(c3, e), scaled(r1, e),
                          scaled(r2, e), scaled(r3, e), faces)) {
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    faces.f[i] = scaled(faces.f[i], -e);
    faces.g[i] = scaled(faces.g[i], -e);
  }
  return true;
}

}  // namespace hullkit
