#pragma once
// The rules of a prepared triangle that the closest-point query and the
// Slab's faces share, inline so that the Slab's branch-free batch sees them
// whole: barycentric weights, the closed containment test, the projection
// onto the plane and the face test that a sliver cannot fool.

#include "geometry/triangle.h"
#include "geometry/vec3.h"

namespace hullkit {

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
  // the two tests as values first: & of calls reads as a mistaken &&
  const bool inside = weights_in_triangle(b);
  const bool near_rebuilt = dot(miss, miss) <= t.inradius_squared;
  return inside & near_rebuilt;
}

}  // namespace hullkit
