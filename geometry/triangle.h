#pragma once
// Triangle primitives: the closed point-in-triangle test, the clamped
// projection onto a segment with the indices of the feature it lands on, and
// the unnormalised triangle normal (point_distance lives in vec3.h), and a
// triangle prepared once for many plane projections and face tests, shared
// by nearest_on_triangle and the Slab.
//
// Indices are 32-bit signed labels supplied by the caller and copied through
// unchanged; the primitives only append to a list, never inspect it.

#include <cstdint>

#include "geometry/index_list.h"
#include "geometry/vec3.h"

namespace hullkit {

// (a − b) × (a − c), not normalised: twice the triangle's area in length;
// exactly the zero vector when two corners are equal.
inline Vec3 triangle_normal(const Vec3& a, const Vec3& b, const Vec3& c) {
  return cross(a - b, a - c);
}

// The quantities of a triangle (a, b, c) that do not depend on the query
// point, with a as the origin corner.
struct PreparedTriangle {
  Vec3 a;                     // origin corner
  Vec3 normal;                // (a − b) × (a − c)
  Vec3 unit;                  // normal / |normal|: NaN for collinear corners
  Vec3 e1, e2;                // b − a, c − a
  double d11, d12, d22, den;  // the normal equations of the barycentric weights
  double inradius_squared;    // (|normal| / perimeter)²: no point of the
                              // triangle lies farther from its boundary
};

PreparedTriangle prepare_triangle(const Vec3& a, const Vec3& b, const Vec3& c);

// True when the orthogonal projection of p onto the plane of (a, b, c) lies
// in the closed triangle: the barycentric weights u (of b), v (of c) and
// w = 1 − u − v (of a), solved from the normal equations with a as origin,
// all lie in [0, 1]. Points on an edge or at a corner count as inside. No
// tolerance. Degenerate corners (two equal, or collinear with an exactly
// cancelling determinant) make the weights NaN or infinite, and NaN input
// makes them NaN: the answer is then false for every p.
bool inside_triangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c);

// The point of segment ab closest to p, written into `out`, and the indices
// of the feature it lies on appended to `feature`: index_a for t ≤ 0 (the
// start), index_a then index_b for 0 < t < 1 (the interior), index_b for
// t ≥ 1 (the end), t = ((p − a)·(b − a)) / |b − a|². When t is NaN (a
// zero-length segment, or NaN or infinite coordinates) `out` is left as it
// was and nothing is appended.
void project_onto_segment(const Vec3& a, const Vec3& b, const Vec3& p, std::int32_t index_a,
                          std::int32_t index_b, Vec3& out, IndexList<std::int32_t>& feature);

}  // namespace hullkit
