#pragma once
// The rules of a Slab projection, inline so that the single-point kernel
// (slab_projection.cpp) and the branch-free batch (slab_distance_batch.cpp)
// evaluate the same ones: the face rules, and the choice among the edges
// (slab_projection.h describes the Slab and the order of its rules).

#include "geometry/internal/batch_attributes.h"
#include "geometry/internal/constants.h"
#include "geometry/internal/triangle_rules.h"
#include "geometry/slab_projection.h"
#include "geometry/vec3.h"

namespace hullkit {

// The face rules for one point, branch-free. The nearer tangent plane is
// the first one only when its foot is strictly nearer, or on an exact tie
// when only the first one's triangle holds p's projection (both feet are
// equally near, and only a foot inside its triangle lies on the Slab; points
// on the centres' plane tie whenever the radii differ, as it bisects the two
// tangent planes). `near` when that face's triangle holds the projection;
// else `far` when the farther face's triangle does and p lies strictly
// beyond the farther plane. The surface point is the foot on the face that
// answers (on the nearer face when none does), the skeleton point p's
// projection onto the centres' plane; surface_distance is |p − t|, the
// distance from p to that foot (formed as p's distance to the plane).
struct SlabFaceAnswer {
  Vec3 skeleton_point;
  Vec3 surface_point;
  double surface_distance;
  bool near;
  bool far;
};

HULLKIT_INLINE SlabFaceAnswer slab_face_rules(const SlabGeometry& slab, const Vec3& p) {
  const PreparedTriangle& f = slab.faces[0];
  const PreparedTriangle& g = slab.faces[1];
  const Vec3 pf = project_onto_plane(f, p);
  const Vec3 pg = project_onto_plane(g, p);
  const bool in_f = face_answers(f, barycentric_weights(f, p), pf);
  const bool in_g = face_answers(g, barycentric_weights(g, p), pg);
  const double distance_f = point_distance(pf, p), distance_g = point_distance(pg, p);
  const bool first_nearer = (distance_f < distance_g) | ((distance_f == distance_g) & in_f & !in_g);
  // Choices between bools are written with & and |: the vectoriser takes no
  // select of bools.
  const bool near = (first_nearer & in_f) | ((!first_nearer) & in_g);
  const double side_f = dot(f.normal, p - f.a);
  const double side_g = dot(g.normal, p - g.a);
  const bool beyond_f = (slab.beyond_if_negative[0] & (side_f < 0)) |
                        (slab.beyond_if_positive[0] & (side_f > 0));
  const bool beyond_g = (slab.beyond_if_negative[1] & (side_g < 0)) |
                        (slab.beyond_if_positive[1] & (side_g > 0));
  const bool far = (!near) & ((first_nearer & in_g & beyond_g) | ((!first_nearer) & in_f & beyond_f));
  // the first face's foot: the nearer one that answers or fails, or the
  // farther one that answers
  const bool first_foot = first_nearer ^ far;
  // |pf − p| has the bits of |p − pf|: each difference only changes sign
  return {project_onto_plane(slab.centres, p), select(first_foot, pf, pg),
          first_foot ? distance_f : distance_g, near, far};
}

// The nearest of three edges by the distances of their surface points to p:
// a running choice from edge 1 with the bound set to the largest double,
// taken only when strictly below the bound, so ties go to the lower number
// and edge 1 wins when no distance is finite. Returns the winner's `value`
// (its number for the single-point kernel, its signed distance for the
// batch, which then selects between doubles only).
template <class T>
HULLKIT_INLINE T nearest_edge(double d1, double d2, double d3, T value1, T value2, T value3) {
  const bool nearer1 = d1 < kLargestDouble;
  const double bound1 = nearer1 ? d1 : kLargestDouble;
  const bool nearer2 = d2 < bound1;
  const double bound2 = nearer2 ? d2 : bound1;
  const bool nearer3 = d3 < bound2;
  return nearer3 ? value3 : nearer2 ? value2 : value1;
}

// The one containing edge of three, scanning from edge 1: its `value`.
template <class T>
HULLKIT_INLINE T first_containing(bool contains1, bool contains2, T value1, T value2, T value3) {
  return contains1 ? value1 : contains2 ? value2 : value3;
}

// The pair rule between two containing edges: the later edge's surface
// point, re-projected onto the earlier edge's Capsule, decides. The earlier
// edge wins only when that point lies strictly inside it; equality and NaN
// go to the later edge.
inline int pair_winner(const SlabGeometry& slab, const Vec3 surface[3], int earlier, int later) {
  const CapsulePoints onto_earlier = project_onto_capsule(slab.edges[earlier], surface[later]);
  const Vec3& u = onto_earlier.skeleton_point;
  return point_distance(onto_earlier.surface_point, u) > point_distance(surface[later], u)
             ? earlier
             : later;
}

// The edge that answers when two or three edges contain p, from each edge's
// surface point and depth |t − s| − |p − s|: the pair rule over (1, 2),
// its winner against edge 3 when all three contain p, or the one pair that
// does; then any containing edge in which p lies strictly deeper than in
// the winner replaces it (p lies at least as deep in the Slab as in each
// edge Capsule, so the deeper one is nearer to the truth).
inline int containing_edges_winner(const SlabGeometry& slab, const bool contains[3],
                                   const Vec3 surface[3], const double depth[3]) {
  int winner;
  if (contains[0] && contains[1]) {
    winner = pair_winner(slab, surface, 0, 1);
    if (contains[2]) winner = pair_winner(slab, surface, winner, 2);
  } else if (contains[0]) {
    winner = pair_winner(slab, surface, 0, 2);
  } else {
    winner = pair_winner(slab, surface, 1, 2);
  }
  for (int k = 0; k < 3; ++k) {
    if (contains[k] && depth[k] > depth[winner]) winner = k;
  }
  return winner;
}

}  // namespace hullkit
