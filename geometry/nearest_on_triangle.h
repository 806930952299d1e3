#pragma once
// The closest point of a filled triangle to a query point, and the model
// vertex indices of the feature it lies on.

#include <cstdint>

#include "geometry/index_list.h"
#include "geometry/vec3.h"

namespace hullkit {

// The point of the filled triangle (A, B, C), whose corners are the model's
// vertices iA, iB, iC, closest to p, and the indices of the feature it lies
// on:
//   - the face: iA, iB, iC, when the projection of p onto the plane passes
//     the closed inside_triangle test (points above an edge or a corner
//     included) and that test can be trusted (face_answers: on a sliver,
//     whose determinant is rounding noise, the boundary answers instead);
//   - otherwise the nearest of the edge candidates of AB (iA, iB),
//     AC (iA, iC) and BC (iB, iC), tried in that order with strict
//     comparisons, so a tie goes to the earlier edge: corner A comes from
//     AB, B from AB, C from AC. An edge's candidate lists the edge's start
//     and end for its interior, or the one corner it was clamped to.
// The orientation of the corners does not change `out`; the indices follow
// the order of the arguments.
//
// Degenerate input:
//   - a zero-length edge (|end − start|² == 0) has no segment projection; it
//     contributes its single corner, listed with its start's index, as its
//     candidate (unless p is NaN, whose distance to it is undefined);
//   - distinct collinear corners with an exactly zero normal: the face test
//     fails and the nearest edge candidate answers; corners collinear up to
//     rounding, or a sliver too thin for its weights, likewise: the result
//     then lies on the boundary, within the inradius of the closest point;
//   - NaN input: candidates that receive no projection stay NaN points with
//     empty lists, so the point is NaN and the feature may be empty; nothing
//     left unwritten is ever read.
// Inputs of extreme magnitude are scaled for the call (scale_range.h).
struct TrianglePoint {
  Vec3 point;
  IndexList<std::int32_t> feature;
};

TrianglePoint nearest_on_triangle(const Vec3& A, const Vec3& B, const Vec3& C, std::int32_t iA,
                                  std::int32_t iB, std::int32_t iC, const Vec3& p);

}  // namespace hullkit
