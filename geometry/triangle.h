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

// Barycentric weights of p's orthogonal projection onto the plane: u of b,
// v of c, w = (1 − u) − v of a, solved from the normal equations. Both u and
// v are divided by den; no reciprocal, so the rounding matches the normal
// equations' solution.
struct BarycentricWeights {
  double u, v, w;
};

inline BarycentricWeights barycentric_weights(const PreparedTriangle& t, const Vec3& p) {
  const Vec3 r = p - t.a;
  const double r1 = dot(r, t.e1);
  const double r2 = dot(r, t.e2);
  const double u = (r1 * t.d22 - r2 * t.d12) / t.den;  // weight of b
  const double v = (r2 * t.d11 - r1 * t.d12) / t.den;  // weight of c
  return {u, v, (1 - u) - v};                          // w: weight of a
}

// All three weights in [0, 1], bounds inclusive; NaN weights answer false.
// The bounds are combined with & rather than && so that a loop over points
// needs no branch.
inline bool weights_in_triangle(const BarycentricWeights& b) {
  return (b.u >= 0) & (b.u <= 1) & (b.v >= 0) & (b.v <= 1) & (b.w >= 0) & (b.w <= 1);
}

// inside_triangle(p, a, b, c) for a prepared triangle.
inline bool inside_triangle(const PreparedTriangle& t, const Vec3& p) {
  return weights_in_triangle(barycentric_weights(t, p));
}

// The orthogonal projection of x onto the triangle's plane, not clamped to
// the triangle: x − ((x − a)·unit)·unit. Collinear corners give NaN.
inline Vec3 project_onto_plane(const PreparedTriangle& t, const Vec3& x) {
  const double d = dot(x - t.a, t.unit);
  return x - d * t.unit;
}

// The face test of a closest-point query, trusted only where it is right: p
// projects into the closed triangle (weights_in_triangle) and `foot`, p's
// computed projection onto the plane, lies within the triangle's inradius of
// the point a + u·e1 + v·e2 rebuilt from the weights, itself a point of the
// triangle. On an ordinary triangle the two differ by rounding only, far
// below the inradius, so the answer is the plain test's. On a sliver the
// determinant den is rounding noise and the weights can call a point far
// beyond its ends inside; there the foot misses the rebuilt point, and
// answering from the boundary instead errs by at most the inradius (no point
// of the triangle is farther than that from its edges), while the foot could
// be off the triangle by as much as it misses the rebuilt point.
inline bool face_answers(const PreparedTriangle& t, const BarycentricWeights& b,
                         const Vec3& foot) {
  const Vec3 miss = (foot - t.a) - (b.u * t.e1 + b.v * t.e2);
  return weights_in_triangle(b) & (dot(miss, miss) <= t.inradius_squared);
}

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
