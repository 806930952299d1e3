#pragma once
// Projection of a 3-D point onto a Slab, the convex hull of three spheres
// (c1, r1), (c2, r2), (c3, r3), whose two flat faces are tangent triangles
// (f1, f2, f3) and (g1, g2, g3) supplied by the caller, and whose curved
// sides are the three edge Capsules (c1, c2), (c2, c3), (c1, c3), in that
// order. The tangent triangles are used as given: that they touch the
// spheres is the caller's responsibility.
//
// The rules are written once, as inline functions in
// geometry/internal/slab_rules.h, for the single-point kernel and the
// branch-free batch of slab_distance_batch.h alike.

#include "geometry/capsule_projection.h"
#include "geometry/far_point.h"
#include "geometry/slab_faces.h"
#include "geometry/sphere.h"
#include "geometry/triangle.h"
#include "geometry/vec3.h"

namespace hullkit {

// The feature of the Slab that answered a projection.
enum class SlabFeature { near_face, far_face, edge1, edge2, edge3 };

// The spheres (0-based) of the edge Capsules, in their fixed order: edge1 is
// (c1, c2), edge2 (c2, c3), edge3 (c1, c3).
constexpr int kSlabEdgeSpheres[3][2] = {{0, 1}, {1, 2}, {0, 2}};

// A Slab's planes, face tests and edge Capsules, which do not depend on the
// query point: prepared once for many points.
struct SlabGeometry {
  PreparedTriangle faces[2];   // the tangent triangles (f1, f2, f3) and (g1, g2, g3)
  PreparedTriangle centres;    // (c1, c2, c3)
  int centres_side[2];         // side of each face plane the centres lie on (that of the farthest): ±1, or 0
  bool beyond_if_negative[2];  // p is beyond face i when on its negative side (centres_side 1) …
  bool beyond_if_positive[2];  // … or on its positive side (centres_side −1)
  PreparedCapsule edges[3];    // (c1, c2), (c2, c3), (c1, c3)
  // Inputs of extreme magnitude are prepared scaled by a power of two
  // (scale_range.h): query points are multiplied by to_scaled and results by
  // from_scaled, both exact; 1 when no scaling is needed.
  double to_scaled;
  double from_scaled;
  FarField far;  // points this far are answered from their stand-ins (far_point.h)
};

// The Slab of the spheres s1, s2, s3 (c1, r1 … c3, r3) with the tangent
// triangles faces.f (f1, f2, f3) and faces.g (g1, g2, g3), vertex i on
// sphere i; faces.normal is not read.
SlabGeometry prepare_slab(const Sphere& s1, const Sphere& s2, const Sphere& s3,
                          const SlabFaces& faces);

// Projects p onto the Slab: the skeleton point s, the surface point t, and
// the feature that answered.
//   - near_face: the nearer tangent plane (the second on a tie or NaN) has p
//     projecting into its closed triangle (face_answers: on a sliver only
//     where that is right). t is the foot on that plane, s the projection of
//     p onto the centres' plane.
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
// Capsule projection places t at that radius). Slabs of extreme magnitude
// are scaled for the computation (SlabGeometry::to_scaled); a point far
// from the Slab (SlabGeometry::far) is answered from its stand-in nearer
// by, its points s and t those of the stand-in, which are the far point's
// to rounding; finite points never give NaN or Inf. Degenerate geometry follows
// IEEE arithmetic: collinear centres give a NaN s on the face paths. No heap
// allocation.
struct SlabProjection {
  SlabFeature feature;
  Vec3 skeleton_point;
  Vec3 surface_point;
};

SlabProjection project_onto_slab(const SlabGeometry& slab, const Vec3& p);
// The same for a point already in the Slab's frame (multiplied by
// slab.to_scaled, or a far point's stand-in), its points in the frame's
// units.
SlabProjection project_onto_slab_in_frame(const SlabGeometry& slab, const Vec3& p);
SlabProjection project_onto_slab(const Sphere& s1, const Sphere& s2, const Sphere& s3,
                                 const SlabFaces& faces, const Vec3& p);

// Signed distance of p to the Slab: d = |p − t| from project_onto_slab, +d
// for a far_face answer (p is beyond a tangent plane), otherwise
// signed_by_radius(|p − s|, |t − s|, d). A far point takes the sign of its
// stand-in and |p − t| formed at any magnitude.
double slab_signed_distance(const SlabGeometry& slab, const Vec3& p);
// The same, and the projection that decided it, in the Slab's frame (of p's
// stand-in for a far point): project_onto_slab_in_frame's.
double slab_signed_distance(const SlabGeometry& slab, const Vec3& p, SlabProjection& in_frame);
double slab_signed_distance(const Sphere& s1, const Sphere& s2, const Sphere& s3,
                            const SlabFaces& faces, const Vec3& p);

}  // namespace hullkit
