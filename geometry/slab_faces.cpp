#include "geometry/slab_faces.h"

#include <cmath>

namespace hullkit {
namespace {

Vec3 scaled(double k, const Vec3& a) { return {k * a.x, k * a.y, k * a.z}; }
Vec3 sum(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

}  // namespace

bool slab_tangent_triangles(const Vec3& c1, const Vec3& c2, const Vec3& c3, double r1, double r2,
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
  const Vec3 lift = scaled(std::sqrt(rest) / std::sqrt(mm), m);  // λ m
  const Vec3 up = sum(n0, lift), down = n0 - lift;
  const Vec3* centres[3] = {&c1, &c2, &c3};
  const double radii[3] = {r1, r2, r3};
  faces.normal[0] = up;
  faces.normal[1] = down;
  for (int i = 0; i < 3; ++i) {
    faces.f[i] = sum(*centres[i], scaled(radii[i], up));
    faces.g[i] = sum(*centres[i], scaled(radii[i], down));
  }
  return true;
}

}  // namespace hullkit
