#pragma once
// Triangle primitives: the closed point-in-triangle test, the clamped
// projection onto a segment with the indices of the feature it lands on, and
// the unnormalised triangle normal. (point_distance lives in vec3.h.)
//
// Indices are 32-bit signed labels supplied by the caller and copied through
// unchanged; the primitives only append to a list, never inspect it.

#include <cstdint>

#include "geometry/index_list.h"
#include "geometry/vec3.h"

namespace hullkit {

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

// (a − b) × (a − c), not normalised: twice the triangle's area in length;
// exactly the zero vector when two corners are equal.
inline Vec3 triangle_normal(const Vec3& a, const Vec3& b, const Vec3& c) {
  return cross(a - b, a - c);
}

}  // namespace hullkit
