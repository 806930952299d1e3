#pragma once
// Projection of a 3-D point onto a Slab, the convex hull of three spheres
// (c1, r1), (c2, r2), (c3, r3), whose two flat faces are tangent triangles
// (f1, f2, f3) and (g1, g2, g3) supplied by the caller, and whose curved
// sides are the three edge Capsules (c1, c2), (c2, c3), (c1, c3), in that
// order. The tangent triangles are used as given: that they touch the
// spheres is the caller's responsibility.

#include "geometry/capsule_projection.h"
#include "geometry/vec3.h"

namespace hullkit {

// The feature of the Slab that answered a projection.
enum class SlabFeature { near_face, far_face, edge1, edge2, edge3 };

// The orthogonal projection of x onto the plane through a, b, c (normal
// (a − b) × (a − c), normalised), not clamped to the triangle. Collinear
// corners give NaN in every component.
void project_onto_plane(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& x, Vec3& out);

// Projects p onto the Slab: writes the skeleton point s and the surface
// point t, and returns the feature that answered.
//   - near_face: the nearer tangent plane (the second on a tie or NaN) has p
//     projecting into its closed triangle. t is the foot on that plane, s the
//     projection of p onto the centres' plane.
//   - far_face: the nearer face's triangle misses p's projection, but the
//     farther one holds it and p lies strictly beyond the farther plane, on
//     the side away from the centres (judged by the centre farthest from the
//     plane: one of a small or zero radius lies on or next to it). The
//     whole Slab lies on the centres' side of a tangent plane, so its foot t
//     is the closest point and p is outside; s is as for near_face.
//   - edge1..edge3: otherwise the edge Capsules decide. An edge contains p
//     when |t_k − s_k| ≥ |p − s_k| (NaN: not contained). Two containing
//     edges are compared by re-projecting the later edge's surface point onto
//     the earlier edge's Capsule: the earlier wins only when that point lies
//     strictly inside it. With all three containing, the winner of (1, 2) is
//     then compared with edge 3 the same way. Every edge Capsule lies inside
//     the Slab, so p lies at least as deep in the Slab as in any of them: a
//     containing edge in which p lies strictly deeper (|t_k − s_k| −
//     |p − s_k| larger) than in the pair's winner replaces it, the deepest
//     one first. This matters near an edge's axis, where the direction of
//     the surface point, and with it the pair comparison, is arbitrary. With
//     one containing edge it wins; with none, the edge whose surface point is
//     nearest to p (ties to the lower number). s and t are that edge's
//     skeleton and surface points.
// A point on an edge's axis is contained by it at the local radius (the
// Capsule projection places t at that radius). Degenerate geometry follows
// IEEE arithmetic: collinear centres give a NaN s on the face paths. No heap
// allocation.
SlabFeature project_onto_slab(const Vec3& c1, const Vec3& c2, const Vec3& c3, double r1,
                              double r2, double r3, const Vec3& f1, const Vec3& f2,
                              const Vec3& f3, const Vec3& g1, const Vec3& g2, const Vec3& g3,
                              const Vec3& p, Vec3& skeleton_point, Vec3& surface_point);

// A Slab's planes, triangle tests and edge Capsules, which do not depend on
// the query point: prepared once for many points.
struct SlabTriangle {
  Vec3 a;                      // origin corner
  Vec3 normal;                 // (a − b) × (a − c)
  Vec3 unit;                   // normal / |normal|
  Vec3 e1, e2;                 // b − a, c − a
  double d11, d12, d22, den;   // the normal equations of the barycentric weights
};

struct SlabGeometry {
  SlabTriangle faces[2];  // the tangent triangles (f1, f2, f3) and (g1, g2, g3)
  SlabTriangle centres;   // (c1, c2, c3)
  int centres_side[2];    // side of each face plane the centres lie on (that of the farthest): ±1, or 0
  CapsuleAxis edges[3];   // (c1, c2), (c2, c3), (c1, c3)
};

// project_onto_plane(a, b, c, x) for a prepared triangle.
inline Vec3 project_onto_plane(const SlabTriangle& t, const Vec3& x) {
  const double d = dot(x - t.a, t.unit);
  return {x.x - d * t.unit.x, x.y - d * t.unit.y, x.z - d * t.unit.z};
}

// inside_triangle(p, a, b, c) for a prepared triangle. The bounds are
// combined with & rather than && so that a loop over points needs no branch.
inline bool inside_triangle(const SlabTriangle& t, const Vec3& p) {
  const Vec3 r = p - t.a;
  const double r1 = dot(r, t.e1);
  const double r2 = dot(r, t.e2);
  const double u = (r1 * t.d22 - r2 * t.d12) / t.den;  // weight of b
  const double v = (r2 * t.d11 - r1 * t.d12) / t.den;  // weight of c
  const double w = (1 - u) - v;                        // weight of a
  return (u >= 0) & (u <= 1) & (v >= 0) & (v <= 1) & (w >= 0) & (w <= 1);
}

SlabGeometry prepare_slab(const Vec3& c1, const Vec3& c2, const Vec3& c3, double r1, double r2,
                          double r3, const Vec3& f1, const Vec3& f2, const Vec3& f3,
                          const Vec3& g1, const Vec3& g2, const Vec3& g3);

// project_onto_slab and slab_signed_distance on a prepared Slab: the same
// values, bit for bit.
SlabFeature project_onto_slab(const SlabGeometry& slab, const Vec3& p, Vec3& skeleton_point,
                              Vec3& surface_point);
double slab_signed_distance(const SlabGeometry& slab, const Vec3& p);

// Signed distance of p to the Slab: d = |p − t| from project_onto_slab, +d
// for a far_face answer (p is beyond a tangent plane), otherwise +d when
// |p − s| ≥ |t − s| (outside or on the boundary; a tie gives +) and −d when
// |p − s| < |t − s| or either is NaN.
double slab_signed_distance(const Vec3& c1, const Vec3& c2, const Vec3& c3, double r1,
                            double r2, double r3, const Vec3& f1, const Vec3& f2,
                            const Vec3& f3, const Vec3& g1, const Vec3& g2, const Vec3& g3,
                            const Vec3& p);

}  // namespace hullkit
